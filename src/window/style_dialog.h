/*
 * The Style dialog (Object > Style...): every style field of an element in
 * one window that stays open beside the canvas.  Like the toolbar's
 * controls it shows the current style, which follows the picks, and a change
 * of any control restyles the picks as one step and gives the next elements
 * their style.
 */
#ifndef PENTARI_STYLE_DIALOG_H
#define PENTARI_STYLE_DIALOG_H

#include <gtk/gtk.h>

#include "window/style.h"

/* Opens the dialog over the main window, or brings it to the front. */
void style_dialog_open(GtkWidget *main_window);
/* Sets the dialog's controls to the style without restyling anything; nothing while it is
 * not open. */
void style_dialog_show(const ElementStyle &style);
/* The dialog while it exists, for the tests; null otherwise. */
GtkWidget *style_dialog_window();

#endif
