/*
 * The main window: its widget tree and the globals through which the
 * handlers reach its controls, the three icon toggles, the zoom limits and
 * the wiring of every signal and accelerator.
 */
#ifndef PENTARI_INTERFACE_H
#define PENTARI_INTERFACE_H

#include <gtk/gtk.h>
#include <optional>
#include <string>

#include "window/style.h"

extern GtkWidget *canvas;
extern GtkWidget *hscr, *vscr;
extern GtkObject *hsa, *vsa;
extern GtkWidget *zoom_in1, *zoom_out1, *zoom_reset1;
extern GtkWidget *undo1, *redo1, *tool_undo, *tool_redo;
extern GtkWidget *tool_zoomin, *tool_zoomout, *tool_zoom100;
extern GtkWidget *zoom_fit1, *tool_zoomfit;
extern GtkWidget *align_to_first1; /* Object > Relative to First Picked */
extern GtkWidget *scale_widths1;   /* Object > Scale Line Widths: the handles scale widths too */
extern GtkWidget *pick_color_fg, *pick_color_bg;
extern GtkWidget *pick_font;
extern GtkWidget *spin_width;
extern GtkWidget *toolbutton_whole, *toolbutton_stroked, *toolbutton_filled, *toolbutton_dashed;
/* Icon pairs of the four toggles: slot 0 inactive, slot 1 active. */
extern GtkWidget *whole_img[2], *stroked_img[2], *filled_img[2], *dashed_img[2];

GtkWidget *create_main_window();

void switch_stroked_icon(GtkToggleToolButton *button, gpointer data);
void switch_filled_icon(GtkToggleToolButton *button, gpointer data);
void switch_dashed_icon(GtkToggleToolButton *button, gpointer data);
void switch_whole_icon(GtkToggleToolButton *button, gpointer data);
/* Pixels per world unit, inclusive. */
constexpr double ZOOM_MIN = 0.125, ZOOM_MAX = 8.0;

/* Sets the toolbar's controls of the fields (style_field_bit()s) to the style, and the font
 * button to the font when there is one, without running their handlers: nothing is
 * restyled and no step recorded.  The dashed toggle shows any dashes, dotted too. */
void show_style_in_controls(const ElementStyle &style, unsigned fields,
                            const std::optional<std::string> &font);

/* Clamps zoom to 0.125 .. 8 and greys the zoom controls at the limits. */
void check_zoom_gray();
/* Names the next undo and redo steps on their controls and greys out the idle ones. */
void check_undo_gray();

#endif
