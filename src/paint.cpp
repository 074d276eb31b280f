/*
 * Rendering: the view transform between world coordinates (doubles) and
 * picture coordinates (integer pixels of the canvas and of the back buffer),
 * grid snapping, the grid that forms the background of every picture, and
 * the primitives that draw handles, lines, polygons and arcs into the back
 * buffer.
 *
 * Callers speak world coordinates and world line widths; every primitive
 * converts them itself through world_to_picture and zoom_thickness.  Nothing
 * here draws into the window: repaint() only queues the canvas, whose expose
 * handler copies from bbuf.  Each drawing call makes its own graphics context
 * and releases it before it returns, so no call depends on another.
 */
#include "paint.h"

#include <cstdlib>
#include <utility>

#include "algebra.h"
#include "interface.h"
#include "main.h"

GdkPixmap *bbuf = nullptr; /* the back buffer; made by every configure of the canvas */

static const double grid_spacing = 16.0; /* world units between grid lines */
static const int major_every = 5;        /* every fifth grid line is a major one */

/* ---- view transform ---- */

void world_to_picture(double wx, double wy, int *px, int *py)
{
    /* The conversion to int truncates toward zero: world -0.5 at zoom 1 is pixel 0. */
    *px = static_cast<int>((wx - scroll[0]) * zoom);
    *py = static_cast<int>((wy - scroll[1]) * zoom);
}

void picture_to_world(int px, int py, double *wx, double *wy)
{
    *wx = px / zoom + scroll[0];
    *wy = py / zoom + scroll[1];
}

void snapToGrid(double wx, double wy, double *sx, double *sy)
{
    /* Both results are computed before either is stored, so a point may snap in place. */
    double snapped_x = roundto(wx, grid_spacing);
    double snapped_y = roundto(wy, grid_spacing);
    *sx = snapped_x;
    *sy = snapped_y;
}

int zoom_thickness(int width)
{
    int pixels = static_cast<int>(width * zoom);
    return pixels > 0 ? pixels : 1;
}

/* ---- graphics context set-up ---- */

static void set_colour(GdkGC *gc, guint16 red, guint16 green, guint16 blue)
{
    GdkColor colour = {0, red, green, blue};
    gdk_gc_set_rgb_fg_color(gc, &colour);
}

/* An outline pen: width in world units, solid or dashed with the default dashes. */
static void set_pen(GdkGC *gc, int width, int solid)
{
    gdk_gc_set_line_attributes(gc, zoom_thickness(width),
                               solid ? GDK_LINE_SOLID : GDK_LINE_ON_OFF_DASH, GDK_CAP_ROUND,
                               GDK_JOIN_ROUND);
}

static GdkGC *new_pen_gc(guint16 red, guint16 green, guint16 blue, int width, int solid)
{
    GdkGC *gc = gdk_gc_new(bbuf);
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    return gc;
}

/* Handles keep a one-pixel pen at every zoom. */
static GdkGC *new_handle_gc(guint16 red, guint16 green, guint16 blue)
{
    GdkGC *gc = gdk_gc_new(bbuf);
    gdk_gc_set_line_attributes(gc, 1, GDK_LINE_SOLID, GDK_CAP_ROUND, GDK_JOIN_ROUND);
    set_colour(gc, red, green, blue);
    return gc;
}

/* ---- primitives ---- */

void draw_points(const CElem::tPoint *points, int count, guint16 red, guint16 green, guint16 blue)
{
    if (bbuf == nullptr)
        return;
    GdkGC *fill_gc = new_handle_gc(red, green, blue);
    GdkGC *frame_gc = new_handle_gc(0, 0, 0);
    for (int i = 0; i < count; i++) {
        int px, py;
        world_to_picture(points[i].x, points[i].y, &px, &py);
        /* A handle is ten pixels square at every zoom: 8 x 8 of colour in a black frame. */
        gdk_draw_rectangle(bbuf, fill_gc, TRUE, px - 4, py - 4, 8, 8);
        gdk_draw_rectangle(bbuf, frame_gc, FALSE, px - 5, py - 5, 9, 9);
    }
    g_object_unref(fill_gc);
    g_object_unref(frame_gc);
}

void draw_line(double x1, double y1, double x2, double y2, guint16 red, guint16 green, guint16 blue,
               int width, int solid)
{
    if (bbuf == nullptr)
        return;
    int px1, py1, px2, py2;
    world_to_picture(x1, y1, &px1, &py1);
    world_to_picture(x2, y2, &px2, &py2);
    GdkGC *gc = new_pen_gc(red, green, blue, width, solid);
    gdk_draw_line(bbuf, gc, px1, py1, px2, py2);
    g_object_unref(gc);
}

void draw_multiline(const CElem::tPoint *points, int count, guint16 red, guint16 green,
                    guint16 blue, int width, int solid)
{
    if (bbuf == nullptr || count <= 1)
        return;
    int prev_x, prev_y;
    world_to_picture(points[0].x, points[0].y, &prev_x, &prev_y);
    GdkGC *gc = new_pen_gc(red, green, blue, width, solid);
    /*
     * One request per segment: the corners are formed by the round caps, and
     * a dashed line starts its pattern anew in every segment.
     */
    for (int i = 1; i < count; i++) {
        int px, py;
        world_to_picture(points[i].x, points[i].y, &px, &py);
        gdk_draw_line(bbuf, gc, prev_x, prev_y, px, py);
        prev_x = px;
        prev_y = py;
    }
    g_object_unref(gc);
}

void draw_polygon(const CElem::tPoint *points, int count, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled)
{
    if (bbuf == nullptr || count <= 2)
        return;
    GdkPoint *corners = static_cast<GdkPoint *>(malloc(count * sizeof(GdkPoint)));
    if (corners == nullptr)
        error(1, "paint", 195);
    for (int i = 0; i < count; i++)
        world_to_picture(points[i].x, points[i].y, &corners[i].x, &corners[i].y);

    GdkGC *gc = gdk_gc_new(bbuf);
    /* The fill first, so that a wide outline covers its rim. */
    if (filled) {
        gdk_gc_set_fill(gc, GDK_SOLID);
        set_colour(gc, fill_red, fill_green, fill_blue);
        gdk_draw_polygon(bbuf, gc, TRUE, corners, count);
    }
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    gdk_draw_polygon(bbuf, gc, FALSE, corners, count);

    free(corners);
    g_object_unref(gc);
}

void draw_arch(double cx, double cy, double rx, double ry, double start_angle, double end_angle,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int width, int solid, int filled)
{
    if (bbuf == nullptr)
        return;
    /* Picture corners of the bounding box, put in order so that negative radii draw the same. */
    int left, top, right, bottom;
    world_to_picture(cx - rx, cy - ry, &left, &top);
    world_to_picture(cx + rx, cy + ry, &right, &bottom);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    /* GDK counts angles in 64ths of a degree and takes the extent, not the end. */
    double start = start_angle * 64.0;
    double end = end_angle * 64.0;
    int arc_start = static_cast<int>(start);
    int arc_extent = static_cast<int>(end - start);

    GdkGC *gc = gdk_gc_new(bbuf);
    if (filled) {
        gdk_gc_set_fill(gc, GDK_SOLID);
        set_colour(gc, fill_red, fill_green, fill_blue);
        gdk_draw_arc(bbuf, gc, TRUE, left, top, right - left, bottom - top, arc_start, arc_extent);
    }
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    gdk_draw_arc(bbuf, gc, FALSE, left, top, right - left, bottom - top, arc_start, arc_extent);
    g_object_unref(gc);
}

void draw_ellipse(double cx, double cy, double rx, double ry, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled)
{
    draw_arch(cx, cy, rx, ry, 0.0, 360.0, fill_red, fill_green, fill_blue, red, green, blue, width,
              solid, filled);
}

/* ---- grid and redraw ---- */

/*
 * The grid lines across one axis of the back buffer.  origin is the scroll
 * offset of that axis (world), extent the buffer's size along the axis and
 * reach its size across it (pixels).  The line whose world coordinate is a
 * multiple of major_every * grid_spacing gets the major pen.
 */
static void draw_grid_lines(GdkGC *minor_gc, GdkGC *major_gc, int step, double origin, int extent,
                            int reach, bool vertical)
{
    double offset = origin * zoom; /* picture pixels from world 0 to the buffer's edge */
    int whole_offset = static_cast<int>(offset);
    /* Truncated remainders: the first line lies in (-step, 0] or, scrolled left, [0, step). */
    int line = static_cast<int>(offset / step) % major_every;
    for (int pos = -(whole_offset % step); pos < extent; pos += step, line++) {
        GdkGC *gc = line % major_every == 0 ? major_gc : minor_gc;
        if (vertical)
            gdk_draw_line(bbuf, gc, pos, 0, pos, reach);
        else
            gdk_draw_line(bbuf, gc, 0, pos, reach, pos);
    }
}

void draw_grid()
{
    if (bbuf == nullptr)
        return;
    int step = static_cast<int>(grid_spacing * zoom); /* pixels between grid lines */
    GdkGC *minor_gc = gdk_gc_new(bbuf);
    GdkGC *major_gc = gdk_gc_new(bbuf);

    set_colour(minor_gc, 65535, 65535, 65535);
    gdk_draw_rectangle(bbuf, minor_gc, TRUE, 0, 0, can_width, can_height);

    /* Grid pens are pixels wide and do not follow the zoom. */
    gdk_gc_set_line_attributes(minor_gc, 1, GDK_LINE_ON_OFF_DASH, GDK_CAP_BUTT, GDK_JOIN_MITER);
    gdk_gc_set_line_attributes(major_gc, 2, GDK_LINE_SOLID, GDK_CAP_BUTT, GDK_JOIN_MITER);
    set_colour(minor_gc, 50000, 50000, 50000);
    set_colour(major_gc, 50000, 50000, 50000);

    /* Vertical lines first: the horizontal ones lie over them. */
    draw_grid_lines(minor_gc, major_gc, step, scroll[0], can_width, can_height, true);
    draw_grid_lines(minor_gc, major_gc, step, scroll[1], can_height, can_width, false);

    g_object_unref(minor_gc);
    g_object_unref(major_gc);
}

void repaint()
{
    gtk_widget_queue_draw(canvas);
}
