/*
 * The signal handlers: the canvas (redraw cycle and pointer interaction),
 * the tool buttons, the menu commands and the style controls.
 */
#ifndef PENTARI_CALLBACKS_H
#define PENTARI_CALLBACKS_H

#include <gtk/gtk.h>

#include "window/tools/tools.h" /* the tools' state and the tool table */

void redraw();
void redraw_elements();
gboolean canvas_configure(GtkWidget *widget, GdkEventConfigure *event, gpointer data);
gboolean canvas_expose(GtkWidget *widget, GdkEventExpose *event, gpointer data);

void tool_toggled(GtkToolButton *button, gpointer data);

gboolean canvas_mouse_down(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean canvas_mouse_up(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean canvas_mouse_move(GtkWidget *widget, GdkEventMotion *event, gpointer data);
/* During a Move drag, the pointer leaving the canvas scrolls the view towards it. */
gboolean canvas_pointer_left(GtkWidget *widget, GdkEventCrossing *event, gpointer data);
/* The wheel: scrolls, with Shift sideways, with Ctrl zooms about the pointer. */
gboolean canvas_scroll(GtkWidget *widget, GdkEventScroll *event, gpointer data);
/* Keys on the focused canvas: the tool keys, Escape, Return, the arrows that nudge;
 * TRUE when the key is used up. */
gboolean canvas_key_press(GtkWidget *widget, GdkEventKey *event, gpointer data);

void menu_new_clicked(GtkWidget *widget, gpointer data);
void menu_delete_clicked(GtkWidget *widget, gpointer data);
void menu_undo_clicked(GtkWidget *widget, gpointer data);
void menu_redo_clicked(GtkWidget *widget, gpointer data);
void menu_cut_clicked(GtkWidget *widget, gpointer data);
void menu_copy_clicked(GtkWidget *widget, gpointer data);
void menu_paste_clicked(GtkWidget *widget, gpointer data);
void menu_duplicate_clicked(GtkWidget *widget, gpointer data);
void menu_select_all_clicked(GtkWidget *widget, gpointer data);
/* data: the StackMove of edit.h */
void menu_stack_clicked(GtkWidget *widget, gpointer data);
/* data: the ArrangeCommand of edit.h */
void menu_arrange_clicked(GtkWidget *widget, gpointer data);
void menu_quit_clicked(GtkWidget *widget, gpointer data);
void menu_about_clicked(GtkWidget *widget, gpointer data);
/* The File menu; each asks about unsaved changes where the drawing would go. */
void menu_file_new(GtkWidget *widget, gpointer data);
void menu_file_open(GtkWidget *widget, gpointer data);
void menu_file_save(GtkWidget *widget, gpointer data); /* data 0: Save, 1: Save As */
void menu_file_export(GtkWidget *widget, gpointer data);
void menu_document_properties(GtkWidget *widget, gpointer data);
void menu_quit_activate(GtkWidget *widget, gpointer data);
gboolean main_window_delete(GtkWidget *widget, GdkEvent *event, gpointer data);
void tool_font_set(GtkFontButton *button, gpointer data);
void tool_grid_toggled(GtkToggleToolButton *button, gpointer data);
void tool_group_clicked(GtkWidget *widget, gpointer data);
/* The user data of zoom_clicked(). */
enum ZoomStep { ZOOM_RESET = 0, ZOOM_OUT = 1, ZOOM_IN = 2 };
void zoom_clicked(GtkWidget *widget, gpointer data);
void zoom_fit_clicked(GtkWidget *widget, gpointer data);
void tool_color_set(GtkColorButton *button, gpointer data);
void toggle_stroked(int flag);
void toggle_filled(int flag);
void toggle_dashed(int flag);
void spin_width_change(GtkSpinButton *button, gpointer data);
/* Object > Style...: the Style dialog, opened or brought to the front. */
void menu_style_clicked(GtkMenuItem *item, gpointer data);
void spin_width_activate(GtkEntry *entry, gpointer data);
gboolean scroll_change(GtkRange *range, GtkScrollType type, gdouble value, gpointer data);
void scroll_settled(GtkAdjustment *adjustment, gpointer data);
/* Lets a focused text field take its editing keys before the accelerators. */
gboolean main_window_key_press(GtkWidget *window, GdkEventKey *event, gpointer data);

#endif
