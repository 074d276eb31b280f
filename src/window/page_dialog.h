/*
 * File > Document Properties...: a modal dialog that sets the document's
 * page (width, height and their unit) or removes it.  OK applies; the page
 * is kept by files/document.h, outside the undo history.
 */
#ifndef PENTARI_PAGE_DIALOG_H
#define PENTARI_PAGE_DIALOG_H

#include <gtk/gtk.h>

/* The names of the dialog's controls (gtk_widget_get_name), for the tests. */
extern const char PAGE_DIALOG_WIDTH[], PAGE_DIALOG_HEIGHT[], PAGE_DIALOG_UNIT[],
    PAGE_DIALOG_NO_PAGE[];

/* Runs the dialog over the main window; true when OK changed the page. */
bool page_dialog_run(GtkWidget *main_window);

#endif
