/*
 * Rendering: the mapping between world coordinates (doubles) and picture
 * coordinates (integer canvas pixels), grid snapping, the back buffer with
 * its grid, and the primitives that draw into it.
 *
 * Every primitive takes world coordinates and a world line width and
 * converts them itself; nothing here draws into the window directly.
 */
#ifndef PENTARI_PAINT_H
#define PENTARI_PAINT_H

#include <gtk/gtk.h>
#include <pango/pango.h>

#include "model/CElem.h"

extern GdkPixmap *bbuf; /* the back buffer: the whole current picture */

/*
 * Sends the primitives and draw_grid to another drawable of the back buffer's
 * size (a cached layer); null sends them back to bbuf.  On a 1-bit drawable
 * they draw pixel 1 whatever the colour: the mask of the pixels they cover.
 */
void set_paint_target(GdkDrawable *drawable);

/* picture = (world - scroll) * zoom, truncated toward zero */
void world_to_picture(double wx, double wy, int *px, int *py);
void picture_to_world(int px, int py, double *wx, double *wy);
/* Rounds to the 16-unit grid; the inputs may be the outputs. */
void snapToGrid(double wx, double wy, double *sx, double *sy);
/* Pen width in pixels for a width in world units, at least 1. */
int zoom_thickness(int width);

void draw_points(const CElem::tPoint *points, int count, guint16 red, guint16 green, guint16 blue);
void draw_line(double x1, double y1, double x2, double y2, guint16 red, guint16 green, guint16 blue,
               int width, int solid);
void draw_multiline(const CElem::tPoint *points, int count, guint16 red, guint16 green,
                    guint16 blue, int width, int solid);
void draw_polygon(const CElem::tPoint *points, int count, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled);
void draw_arch(double cx, double cy, double rx, double ry, double start_angle, double end_angle,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int width, int solid, int filled);
void draw_ellipse(double cx, double cy, double rx, double ry, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled);
/*
 * A laid-out text whose units are `scale` world units, its top-left corner at
 * the world anchor (x, y) and its box width x height world units; scaled by
 * the zoom.  Filled, the box is painted in the fill colour first.  Brings the
 * layout's context up to the zoom, so the layout must belong to a pango-cairo
 * context.
 */
void draw_text(PangoLayout *layout, double scale, double x, double y, double width, double height,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int filled);

/* White background and the 16-unit grid over the whole back buffer. */
void draw_grid();
/* Queues the canvas for repainting from the back buffer. */
void repaint();

#endif
