/*
 * The canvas's picture: the mapping between world coordinates (doubles) and
 * picture coordinates (integer canvas pixels), grid snapping, and the back
 * buffer, a client-side image that holds the whole current picture: the
 * grid, the elements (drawn by render.h) and the furniture over them
 * (handles, the selection rectangle, the text caret), which stay sharp,
 * pixel for pixel, at every zoom.  The window is painted from the back
 * buffer only, so that nothing reaches the X server but finished pixels.
 *
 * Every function takes world coordinates and converts them itself.
 */
#ifndef PENTARI_PAINT_H
#define PENTARI_PAINT_H

#include <cairo.h>
#include <cstdint>
#include <gtk/gtk.h>
#include <vector>

#include "model/CElem.h"
#include "model/page.h"
#include "model/points.h"
#include "picture/render.h"

extern cairo_surface_t *bbuf; /* the back buffer: an RGB image of the canvas's size */

/* Replaces the back buffer by one of the given size (at least 1 x 1), not yet painted. */
void paint_resize_buffer(int width, int height);
/* Copies the area of the back buffer to the same place in the window. */
void paint_window(GdkWindow *window, const GdkRectangle &area);

/* picture = (world - scroll) * zoom, truncated toward zero */
void world_to_picture(double wx, double wy, int *px, int *py);
void picture_to_world(int px, int py, double *wx, double *wy);
/* Rounds to the 16-unit grid; the inputs may be the outputs. */
void snapToGrid(double wx, double wy, double *sx, double *sy);
/* A width in world units in whole pixels, at least 1: how far a pen reaches, for boxes. */
int zoom_thickness(double width);
/* The view of the canvas for render.h: the zoom and scroll, vertices on pixels. */
RenderView canvas_view();

/* Where the grid finds the document's page, shown by its edge; the function returns null
   while there is none.  Without a source no page is shown. */
void paint_set_page_source(const Page *(*source)());
/* White background, a light tint outside the page, the 16-unit grid and the page's edge over
   the whole target (of the canvas's size). */
void draw_grid_into(cairo_t *cr);
void draw_grid();
/* list[from, to) into the back buffer, each picked element's handles after it. */
void draw_elements(const std::vector<CElem *> &list, size_t from = 0, size_t to = SIZE_MAX);
/* Handles at the world points in the colour (16-bit channels). */
void draw_points(const CElem::tPoint *points, int count, guint16 red, guint16 green, guint16 blue);
/* The handles around the picks' common box at canvas pixels: squares to scale, rings to
 * turn.  Every one lies within BOX_HANDLE_REACH pixels of its point, and so does the
 * centre cross. */
enum BoxHandleLook { BOX_HANDLE_SQUARE, BOX_HANDLE_RING };
static const int BOX_HANDLE_REACH = 7;
void draw_box_handles(const GdkPoint *points, int count, BoxHandleLook look);
/* The cross at the centre that the picks turn about. */
void draw_centre_cross(CElem::tPoint centre);
/* The points of the element under point editing: a node as a square of NODE_SQUARE pixels,
 * a handle as a smaller one with a one-pixel line from its node; picked[i] fills point i. */
enum { NODE_SQUARE = 7, HANDLE_SQUARE = 5 };
void draw_edit_points(const std::vector<EditPoint> &points, const std::vector<bool> &picked);
/* The dashed one-pixel rectangle of the Select drag between two world corners. */
void draw_rubber_band(double x1, double y1, double x2, double y2);
/* The text caret: a one-pixel line between two world points. */
void draw_caret(CElem::tPoint top, CElem::tPoint bottom, tColor colour);

/* Queues the canvas for repainting from the back buffer. */
void repaint();

#endif
