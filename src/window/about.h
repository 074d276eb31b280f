/* Help > About: the program's about dialog, at most one at a time. */
#ifndef PENTARI_ABOUT_H
#define PENTARI_ABOUT_H

#include <gtk/gtk.h>

/* Shows the dialog over `parent`, or raises it when it is already open. */
void about_show(GtkWidget *parent);

#endif
