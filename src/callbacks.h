/*
 * The signal handlers: the canvas (redraw cycle and pointer interaction),
 * the tool buttons, the menu commands and the style controls.
 */
#ifndef PENTARI_CALLBACKS_H
#define PENTARI_CALLBACKS_H

#include <gtk/gtk.h>

extern double lx, ly;       /* world anchor of a Select or Move drag; -1 when none */
extern int clicked_points;  /* left releases counted for the element under construction */
extern int left_mouse_hold; /* 1 between a left press on the canvas and its release */

void redraw();
void redraw_elements();
gboolean canvas_configure(GtkWidget *widget, GdkEventConfigure *event, gpointer data);
gboolean canvas_expose(GtkWidget *widget, GdkEventExpose *event, gpointer data);

void tool_toggled(GtkToolButton *button, gpointer data);
void check_elem_completion();
void unselect_all();

gboolean canvas_mouse_down(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean canvas_mouse_up(GtkWidget *widget, GdkEventButton *event, gpointer data);
gboolean canvas_mouse_move(GtkWidget *widget, GdkEventMotion *event, gpointer data);

void menu_new_clicked(GtkWidget *widget, gpointer data);
void menu_delete_clicked(GtkWidget *widget, gpointer data);
void menu_quit_clicked(GtkWidget *widget, gpointer data);
void menu_about_clicked(GtkWidget *widget, gpointer data);
void tool_font_set(GtkFontButton *button, gpointer data);
void tool_grid_toggled(GtkToggleToolButton *button, gpointer data);
void tool_group_clicked(GtkWidget *widget, gpointer data);
void zoom_clicked(GtkWidget *widget, gpointer data);
void tool_color_set(GtkColorButton *button, gpointer data);
void toggle_filled(int flag);
void toggle_dashed(int flag);
void spin_width_change(GtkSpinButton *button, gpointer data);
gboolean scroll_change(GtkRange *range, GtkScrollType type, gdouble value, gpointer data);
/* Lets a focused text field take its editing keys before the accelerators. */
gboolean main_window_key_press(GtkWidget *window, GdkEventKey *event, gpointer data);

#endif
