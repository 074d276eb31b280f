/*
 * Rendering: the view transform between world coordinates (doubles) and
 * picture coordinates (integer pixels of the canvas and of the back buffer),
 * grid snapping, the grid that forms the background of every picture, and
 * the primitives that draw handles, lines, polygons and arcs into the back
 * buffer (or into a cached layer of the picture, see set_paint_target).
 *
 * Callers speak world coordinates and world line widths; every primitive
 * converts them itself through world_to_picture and zoom_thickness, and clips
 * in picture coordinates what reaches far beyond the canvas (picture_limit
 * tells why).  Nothing here draws into the window: repaint() only queues the
 * canvas, whose expose handler copies from bbuf.  Each drawing call makes its
 * own graphics context and releases it before it returns, so no call depends
 * on another.
 */
#include "picture/paint.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <pango/pangocairo.h>
#include <vector>

#include "model/algebra.h"
#include "window/interface.h"
#include "main.h"

GdkPixmap *bbuf = nullptr; /* the back buffer; made by every configure of the canvas */
static GdkDrawable *redirected_target = nullptr; /* set_paint_target's drawable, or null */

static const double grid_spacing = 16.0; /* world units between grid lines */
static const int major_every = 5;        /* every fifth grid line is a major one */

/*
 * The X protocol carries drawing coordinates as 16-bit integers (arc sizes as
 * unsigned 16-bit ones): a pixel beyond about +-32767 wraps round and lands
 * somewhere else.  Shapes reaching beyond this many pixels from the origin are
 * clipped to it before they are sent; the margin left up to the protocol's
 * limit takes the widest pen (160 pixels) and the handle squares.
 */
static const int picture_limit = 16000;

/* ---- view transform ---- */

/*
 * A double beyond the range of int has no defined conversion to it: far
 * points stop at half that range, which leaves room for the difference of two.
 */
static int to_picture(double pixels)
{
    const double reach = INT_MAX / 2;
    return static_cast<int>(std::clamp(pixels, -reach, reach));
}

void world_to_picture(double wx, double wy, int *px, int *py)
{
    /* The conversion to int truncates toward zero: world -0.5 at zoom 1 is pixel 0. */
    *px = to_picture((wx - scroll[0]) * zoom);
    *py = to_picture((wy - scroll[1]) * zoom);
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

/* ---- where the drawing goes ---- */

void set_paint_target(GdkDrawable *drawable)
{
    redirected_target = drawable;
}

static GdkDrawable *target()
{
    return redirected_target != nullptr ? redirected_target : GDK_DRAWABLE(bbuf);
}

/* ---- graphics context set-up ---- */

/* On a 1-bit target every colour is pixel 1: the mask of what is drawn. */
static void set_colour(GdkGC *gc, guint16 red, guint16 green, guint16 blue)
{
    if (gdk_drawable_get_depth(target()) == 1) {
        GdkColor covered = {1, 0, 0, 0};
        gdk_gc_set_foreground(gc, &covered);
        return;
    }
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
    GdkGC *gc = gdk_gc_new(target());
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    return gc;
}

/* Handles keep a one-pixel pen at every zoom. */
static GdkGC *new_handle_gc(guint16 red, guint16 green, guint16 blue)
{
    GdkGC *gc = gdk_gc_new(target());
    gdk_gc_set_line_attributes(gc, 1, GDK_LINE_SOLID, GDK_CAP_ROUND, GDK_JOIN_ROUND);
    set_colour(gc, red, green, blue);
    return gc;
}

/* ---- clipping to the reach of the protocol (picture coordinates) ---- */

static bool within_limit(double x, double y)
{
    return std::abs(x) <= picture_limit && std::abs(y) <= picture_limit;
}

static int to_pixel(double picture)
{
    return static_cast<int>(std::lround(picture));
}

struct Segment {
    double x1, y1, x2, y2; /* picture, not yet rounded */
};

/* Cuts the segment down to its part within the limit (Liang-Barsky); false when none is. */
static bool clip_segment(Segment &s)
{
    double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    /* Per edge of the limit: how fast the segment heads out across it, how far inside it starts. */
    const double outward[4] = {-dx, dx, -dy, dy};
    const double room[4] = {picture_limit + s.x1, picture_limit - s.x1, picture_limit + s.y1,
                            picture_limit - s.y1};
    double enter = 0, leave = 1; /* the part within, as fractions of the way from end 1 to 2 */
    for (int edge = 0; edge < 4; edge++) {
        if (outward[edge] == 0) {
            if (room[edge] < 0)
                return false;
        } else if (outward[edge] < 0) {
            enter = std::max(enter, room[edge] / outward[edge]);
        } else {
            leave = std::min(leave, room[edge] / outward[edge]);
        }
    }
    if (enter > leave)
        return false;
    s = Segment{s.x1 + enter * dx, s.y1 + enter * dy, s.x1 + leave * dx, s.y1 + leave * dy};
    return true;
}

/*
 * The dash pattern of every pen: the X default of 4 pixels on, 4 off.  The
 * offset is how far into the pattern a line starts.
 */
static void set_dash_offset(GdkGC *gc, long offset)
{
    static gint8 dashes[2] = {4, 4};
    gdk_gc_set_dashes(gc, static_cast<gint>(offset % (dashes[0] + dashes[1])), dashes, 2);
}

/* A clipped line keeps the dashes it would have had if drawn from its first end. */
static void draw_clipped_segment(GdkGC *gc, Segment s)
{
    const double start_x = s.x1, start_y = s.y1;
    if (!clip_segment(s))
        return;
    int x1 = to_pixel(s.x1), y1 = to_pixel(s.y1);
    double skipped = std::hypot(x1 - start_x, y1 - start_y);
    set_dash_offset(gc, std::lround(skipped));
    gdk_draw_line(target(), gc, x1, y1, to_pixel(s.x2), to_pixel(s.y2));
    set_dash_offset(gc, 0);
}

/* One line request between two pixels. */
static void draw_segment(GdkGC *gc, int x1, int y1, int x2, int y2)
{
    if (within_limit(x1, y1) && within_limit(x2, y2))
        gdk_draw_line(target(), gc, x1, y1, x2, y2);
    else
        draw_clipped_segment(gc, {double(x1), double(y1), double(x2), double(y2)});
}

using PicturePoint = std::array<double, 2>; /* x, y in picture coordinates, not yet rounded */

/*
 * The part of a polygon on the inner side of one edge of the limit, the line
 * where coordinate axis (0 for x, 1 for y) is side * picture_limit: one step
 * of Sutherland-Hodgman.
 */
static std::vector<PicturePoint> clip_at_edge(const std::vector<PicturePoint> &polygon, int axis,
                                              double side)
{
    const double edge = side * picture_limit;
    auto inside = [&](const PicturePoint &p) { return side * p[axis] <= picture_limit; };
    std::vector<PicturePoint> kept;
    for (size_t i = 0; i < polygon.size(); i++) {
        const PicturePoint &from = polygon[i == 0 ? polygon.size() - 1 : i - 1];
        const PicturePoint &to = polygon[i];
        if (inside(from) != inside(to)) {
            double t = (edge - from[axis]) / (to[axis] - from[axis]);
            PicturePoint crossing = {from[0] + t * (to[0] - from[0]),
                                     from[1] + t * (to[1] - from[1])};
            crossing[axis] = edge;
            kept.push_back(crossing);
        }
        if (inside(to))
            kept.push_back(to);
    }
    return kept;
}

/*
 * One polygon request for the part of a polygon within the limit.  The edges
 * that clipping adds run along the limit, far from any canvas, so they never
 * show, not even in a wide outline.
 */
static void draw_clipped_polygon(GdkGC *gc, gboolean filled, std::vector<PicturePoint> polygon)
{
    for (int axis = 0; axis < 2; axis++)
        for (double side : {-1.0, 1.0})
            polygon = clip_at_edge(polygon, axis, side);
    if (polygon.empty())
        return;
    std::vector<GdkPoint> corners;
    corners.reserve(polygon.size());
    for (const PicturePoint &p : polygon)
        corners.push_back({to_pixel(p[0]), to_pixel(p[1])});
    gdk_draw_polygon(target(), gc, filled, corners.data(), int(corners.size()));
}

/* One polygon request through pixel corners: the outline closes back to the first one. */
static void draw_picture_polygon(GdkGC *gc, gboolean filled, GdkPoint *corners, int count)
{
    auto fits = [](const GdkPoint &p) { return within_limit(p.x, p.y); };
    if (std::all_of(corners, corners + count, fits)) {
        gdk_draw_polygon(target(), gc, filled, corners, count);
        return;
    }
    std::vector<PicturePoint> polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; i++)
        polygon.push_back({double(corners[i].x), double(corners[i].y)});
    draw_clipped_polygon(gc, filled, std::move(polygon));
}

/* An arc as gdk_draw_arc takes it. */
struct PictureArc {
    int left, top, width, height; /* the box of the ellipse, pixels */
    int start, extent;            /* 64ths of a degree, counter-clockwise from three o'clock */
};

/*
 * Points along the arc, from its start to its end.  A chord over the angle h
 * strays at most r * h * h / 8 from an ellipse whose larger radius is r: the
 * steps keep that under half a pixel, up to a radius of well over a million.
 */
static std::vector<PicturePoint> arc_points(const PictureArc &arc)
{
    double rx = arc.width / 2.0, ry = arc.height / 2.0;
    double cx = arc.left + rx, cy = arc.top + ry;
    double start = arc.start / 64.0 * G_PI / 180;
    double sweep = std::clamp(arc.extent / 64.0, -360.0, 360.0) * G_PI / 180;
    int steps_per_turn = std::clamp(int(std::ceil(G_PI * std::sqrt(std::max(rx, ry)))), 8, 4096);
    int steps = std::max(1, int(std::ceil(steps_per_turn * std::abs(sweep) / (2 * G_PI))));
    std::vector<PicturePoint> points;
    for (int i = 0; i <= steps; i++) {
        double angle = start + sweep * i / steps;
        points.push_back({cx + rx * std::cos(angle), cy - ry * std::sin(angle)}); /* y grows down */
    }
    return points;
}

/*
 * An arc too large for the protocol, as a polygon: the whole ellipse, or a
 * part of one as a line along it and, filled, as the pie slice that
 * gdk_draw_arc fills.
 */
static void draw_far_arc(GdkGC *gc, gboolean filled, const PictureArc &arc)
{
    std::vector<PicturePoint> curve = arc_points(arc);
    if (std::abs(arc.extent) >= 360 * 64) {
        curve.pop_back(); /* the start again */
        draw_clipped_polygon(gc, filled, std::move(curve));
    } else if (filled) {
        curve.push_back({arc.left + arc.width / 2.0, arc.top + arc.height / 2.0});
        draw_clipped_polygon(gc, TRUE, std::move(curve));
    } else {
        for (size_t i = 1; i < curve.size(); i++)
            draw_clipped_segment(gc, {curve[i - 1][0], curve[i - 1][1], curve[i][0], curve[i][1]});
    }
}

static void draw_picture_arc(GdkGC *gc, gboolean filled, const PictureArc &arc)
{
    if (within_limit(arc.left, arc.top) && within_limit(arc.left + arc.width, arc.top + arc.height))
        gdk_draw_arc(target(), gc, filled, arc.left, arc.top, arc.width, arc.height, arc.start,
                     arc.extent);
    else
        draw_far_arc(gc, filled, arc);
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
        if (!within_limit(px - 5, py - 5) || !within_limit(px + 4, py + 4))
            continue; /* far off the canvas; sent, its square would wrap round onto it */
        /* A handle is ten pixels square at every zoom: 8 x 8 of colour in a black frame. */
        gdk_draw_rectangle(target(), fill_gc, TRUE, px - 4, py - 4, 8, 8);
        gdk_draw_rectangle(target(), frame_gc, FALSE, px - 5, py - 5, 9, 9);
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
    draw_segment(gc, px1, py1, px2, py2);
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
        draw_segment(gc, prev_x, prev_y, px, py);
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

    GdkGC *gc = gdk_gc_new(target());
    /* The fill first, so that a wide outline covers its rim. */
    if (filled) {
        gdk_gc_set_fill(gc, GDK_SOLID);
        set_colour(gc, fill_red, fill_green, fill_blue);
        draw_picture_polygon(gc, TRUE, corners, count);
    }
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    draw_picture_polygon(gc, FALSE, corners, count);

    free(corners);
    g_object_unref(gc);
}

static PictureArc picture_arc(double cx, double cy, double rx, double ry, double start_angle,
                              double end_angle)
{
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
    return {left, top, right - left, bottom - top, arc_start, arc_extent};
}

void draw_arch(double cx, double cy, double rx, double ry, double start_angle, double end_angle,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int width, int solid, int filled)
{
    if (bbuf == nullptr)
        return;
    PictureArc arc = picture_arc(cx, cy, rx, ry, start_angle, end_angle);
    GdkGC *gc = gdk_gc_new(target());
    if (filled) {
        gdk_gc_set_fill(gc, GDK_SOLID);
        set_colour(gc, fill_red, fill_green, fill_blue);
        draw_picture_arc(gc, TRUE, arc);
    }
    set_pen(gc, width, solid);
    set_colour(gc, red, green, blue);
    draw_picture_arc(gc, FALSE, arc);
    g_object_unref(gc);
}

void draw_ellipse(double cx, double cy, double rx, double ry, guint16 fill_red, guint16 fill_green,
                  guint16 fill_blue, guint16 red, guint16 green, guint16 blue, int width, int solid,
                  int filled)
{
    draw_arch(cx, cy, rx, ry, 0.0, 360.0, fill_red, fill_green, fill_blue, red, green, blue, width,
              solid, filled);
}

/* Letters whose em is taller than this many pixels are drawn as outlines:
 * the toolkit's fonts do not come that large. */
static const double largest_font_pixels = 512;

/* The layout's em in its own units. */
static double layout_em(PangoLayout *layout)
{
    const PangoFontDescription *font = pango_layout_get_font_description(layout);
    return font != nullptr ? double(pango_font_description_get_size(font)) / PANGO_SCALE : 16.0;
}

/*
 * Only the lines between top and bottom (layout units) are drawn, so that a
 * long text costs what shows of it.  As outlines, they are filled together.
 */
static void show_lines_between(cairo_t *cr, PangoLayout *layout, double top, double bottom,
                               bool as_outlines)
{
    PangoLayoutIter *line = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(line, nullptr, &logical);
        if (double(logical.y) / PANGO_SCALE > bottom)
            break;
        if (double(logical.y + logical.height) / PANGO_SCALE < top)
            continue;
        cairo_move_to(cr, double(logical.x) / PANGO_SCALE,
                      double(pango_layout_iter_get_baseline(line)) / PANGO_SCALE);
        if (as_outlines)
            pango_cairo_layout_line_path(cr, pango_layout_iter_get_line_readonly(line));
        else
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(line));
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    if (as_outlines)
        cairo_fill(cr);
}

/*
 * Through cairo, which takes the text's coordinates as doubles and clips them
 * itself, so a text far off the canvas needs no clipping of ours; one wholly
 * outside the canvas is not sent at all.
 */
void draw_text(PangoLayout *layout, double scale, double x, double y, double width, double height,
               guint16 fill_red, guint16 fill_green, guint16 fill_blue, guint16 red, guint16 green,
               guint16 blue, int filled)
{
    if (bbuf == nullptr)
        return;
    int px, py;
    world_to_picture(x, y, &px, &py);
    /* Letters may reach a little beyond their box (italics, accents): one box height. */
    double margin = height * zoom;
    if (px - margin > can_width || py - margin > can_height || px + width * zoom + margin < 0 ||
        py + height * zoom + margin < 0)
        return;
    cairo_t *cr = gdk_cairo_create(target());
    cairo_translate(cr, px, py);
    cairo_scale(cr, zoom, zoom); /* world units from here */
    if (filled) {
        cairo_set_source_rgb(cr, fill_red / 65535.0, fill_green / 65535.0, fill_blue / 65535.0);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
    }
    cairo_scale(cr, scale, scale); /* layout units from here */
    cairo_set_source_rgb(cr, red / 65535.0, green / 65535.0, blue / 65535.0);
    double pixels_per_unit = zoom * scale, em = layout_em(layout);
    bool as_outlines = em * pixels_per_unit > largest_font_pixels;
    if (!as_outlines)
        pango_cairo_update_layout(cr, layout);
    show_lines_between(cr, layout, -py / pixels_per_unit - em,
                       (can_height - py) / pixels_per_unit + em, as_outlines);
    cairo_destroy(cr);
}

/* ---- grid and redraw ---- */

/*
 * The grid lines across one axis of the back buffer, at the pixels where
 * world_to_picture puts their world coordinates, so that a snapped point lies
 * exactly on its line.  origin is the scroll offset of that axis (world),
 * extent the buffer's size along the axis and reach its size across it
 * (pixels).  A line whose world coordinate is a multiple of
 * major_every * grid_spacing gets the major pen.
 */
static void draw_grid_lines(GdkGC *minor_gc, GdkGC *major_gc, double origin, int extent, int reach,
                            bool vertical)
{
    /* From the last grid line at or left of the edge; a count, so that far
     * scroll offsets, where adding a spacing changes no double, still end. */
    double first = std::floor(origin / grid_spacing);
    int count = static_cast<int>(extent / (grid_spacing * zoom)) + 3;
    for (int i = 0; i < count; i++) {
        double index = first + i; /* world coordinate in grid spacings */
        int px, py;
        world_to_picture(index * grid_spacing, index * grid_spacing, &px, &py);
        int pos = vertical ? px : py;
        if (pos >= extent)
            break;
        GdkGC *gc = std::fmod(index, major_every) == 0 ? major_gc : minor_gc;
        if (vertical)
            gdk_draw_line(target(), gc, pos, 0, pos, reach);
        else
            gdk_draw_line(target(), gc, 0, pos, reach, pos);
    }
}

void draw_grid()
{
    if (bbuf == nullptr)
        return;
    GdkGC *minor_gc = gdk_gc_new(target());
    GdkGC *major_gc = gdk_gc_new(target());

    set_colour(minor_gc, 65535, 65535, 65535);
    gdk_draw_rectangle(target(), minor_gc, TRUE, 0, 0, can_width, can_height);

    /* Grid pens are pixels wide and do not follow the zoom. */
    gdk_gc_set_line_attributes(minor_gc, 1, GDK_LINE_ON_OFF_DASH, GDK_CAP_BUTT, GDK_JOIN_MITER);
    gdk_gc_set_line_attributes(major_gc, 2, GDK_LINE_SOLID, GDK_CAP_BUTT, GDK_JOIN_MITER);
    set_colour(minor_gc, 50000, 50000, 50000);
    set_colour(major_gc, 50000, 50000, 50000);

    /* Vertical lines first: the horizontal ones lie over them. */
    draw_grid_lines(minor_gc, major_gc, scroll[0], can_width, can_height, true);
    draw_grid_lines(minor_gc, major_gc, scroll[1], can_height, can_width, false);

    g_object_unref(minor_gc);
    g_object_unref(major_gc);
}

void repaint()
{
    gtk_widget_queue_draw(canvas);
}
