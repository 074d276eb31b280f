/*
 * The canvas's picture.  The back buffer is a cairo image surface in the
 * client: render.h draws the elements into it antialiased, and the grid,
 * the handles, the selection rectangle and the caret are drawn here without
 * antialiasing; the grid and the handles lie on the pixels where the renderer
 * puts vertices, so that a snapped point, its grid line and its handle share
 * their pixels.
 * The expose handler copies the back buffer to the window as an image: the
 * X server is never asked to draw a line.
 */
#include "picture/paint.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/algebra.h"
#include "window/interface.h"
#include "main.h"
#include "picture/bands.h"

cairo_surface_t *bbuf = nullptr; /* made by every configure of the canvas */

static const double grid_spacing = 16.0; /* world units between grid lines */
static const int major_every = 5;        /* every fifth grid line is a major one */
static const int grid_dash = 4;          /* pixels on, then as many off, along a minor line */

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

int zoom_thickness(double width)
{
    int pixels = static_cast<int>(width * zoom);
    return pixels > 0 ? pixels : 1;
}

RenderView canvas_view()
{
    return {zoom, scroll[0], scroll[1], true};
}

/* ---- the back buffer and the window ---- */

void paint_resize_buffer(int width, int height)
{
    if (bbuf != nullptr)
        cairo_surface_destroy(bbuf);
    bbuf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
}

void paint_window(GdkWindow *window, const GdkRectangle &area)
{
    if (bbuf == nullptr)
        return;
    cairo_surface_flush(bbuf);
    cairo_t *cr = gdk_cairo_create(window);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, bbuf, 0, 0);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void repaint()
{
    gtk_widget_queue_draw(canvas);
}

/* ---- furniture: whole pixels ---- */

static void set_colour(cairo_t *cr, guint16 red, guint16 green, guint16 blue)
{
    cairo_set_source_rgb(cr, red / 65535.0, green / 65535.0, blue / 65535.0);
}

/* A context on the back buffer for furniture: no antialiasing; null without a buffer. */
static cairo_t *furniture_context()
{
    if (bbuf == nullptr)
        return nullptr;
    cairo_t *cr = cairo_create(bbuf);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

/* The pixel of a world coordinate along one axis as the renderer puts vertices on pixels,
 * rounded down, kept just around the canvas so that far positions stay in range. */
static int canvas_pixel(double world, double origin, int extent)
{
    RenderView view = canvas_view();
    double pixel = render_to_device(world, origin, view);
    return static_cast<int>(std::clamp(pixel, -2.0, double(extent) + 2));
}

/*
 * The grid lines across one axis of the target, at the pixels where the
 * renderer puts vertices at their world coordinates, so that a snapped point
 * lies exactly on its line.  origin is the scroll offset of that axis (world),
 * extent the target's size along the axis and reach its size across it
 * (pixels).  A line whose world coordinate is a multiple of
 * major_every * grid_spacing is solid and two pixels wide (the pixels before
 * and at its position), the others one pixel wide and dashed from the edge.
 */
static void trace_grid_lines(cairo_t *cr, double origin, int extent, int reach, bool vertical)
{
    auto pixels = [&](double along, double across, double length, double breadth) {
        if (vertical)
            cairo_rectangle(cr, along, across, breadth, length);
        else
            cairo_rectangle(cr, across, along, length, breadth);
    };
    /* From the last grid line at or left of the edge; a count, so that far
     * scroll offsets, where adding a spacing changes no double, still end. */
    double first = std::floor(origin / grid_spacing);
    int count = static_cast<int>(extent / (grid_spacing * zoom)) + 3;
    for (int i = 0; i < count; i++) {
        double index = first + i; /* world coordinate in grid spacings */
        int pos = canvas_pixel(index * grid_spacing, origin, extent);
        if (pos >= extent)
            break;
        if (pos < -1)
            continue;
        if (std::fmod(index, major_every) == 0) {
            pixels(pos - 1, 0, reach, 2);
            continue;
        }
        for (int dash = 0; dash < reach; dash += 2 * grid_dash)
            pixels(pos, dash, grid_dash, 1);
    }
}

static const Page *(*page_source)() = nullptr;

void paint_set_page_source(const Page *(*source)())
{
    page_source = source;
}

/* The page's rectangle in picture pixels: its edge lies on the pixels of its corners. */
static void trace_page(cairo_t *cr, const Page &page)
{
    WorldRect r = page_world_rect(page);
    double x0 = canvas_pixel(r.x0, scroll[0], can_width),
           x1 = canvas_pixel(r.x1, scroll[0], can_width);
    double y0 = canvas_pixel(r.y0, scroll[1], can_height);
    double y1 = canvas_pixel(r.y1, scroll[1], can_height);
    cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0);
}

/* The canvas outside the page, a shade darker than the page's white. */
static void tint_outside_page(cairo_t *cr, const Page &page)
{
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, can_width, can_height);
    trace_page(cr, page);
    set_colour(cr, 61000, 61000, 62000);
    cairo_fill(cr);
    cairo_restore(cr);
}

/* A one-pixel line along the page's edge, over the grid. */
static void stroke_page_edge(cairo_t *cr, const Page &page)
{
    trace_page(cr, page);
    cairo_set_line_width(cr, 1);
    set_colour(cr, 20000, 20000, 26000);
    cairo_stroke(cr);
}

void draw_grid_into(cairo_t *cr)
{
    const Page *page = page_source ? page_source() : nullptr;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set_colour(cr, 65535, 65535, 65535);
    cairo_paint(cr);
    if (page)
        tint_outside_page(cr, *page);
    trace_grid_lines(cr, scroll[0], can_width, can_height, true);
    trace_grid_lines(cr, scroll[1], can_height, can_width, false);
    set_colour(cr, 50000, 50000, 50000);
    cairo_fill(cr);
    if (page)
        stroke_page_edge(cr, *page);
    cairo_restore(cr);
}

void draw_grid()
{
    if (bbuf == nullptr)
        return;
    draw_in_bands(bbuf, draw_grid_into);
}

void draw_elements(const std::vector<CElem *> &list, size_t from, size_t to)
{
    if (bbuf == nullptr)
        return;
    RenderView view = canvas_view();
    draw_in_bands(bbuf, [&](cairo_t *cr) { render_elements(cr, list, from, to, view, true); });
}

void draw_points(const CElem::tPoint *points, int count, guint16 red, guint16 green, guint16 blue)
{
    cairo_t *cr = furniture_context();
    if (cr == nullptr)
        return;
    render_handle_squares(cr, points, unsigned(std::max(count, 0)), tColor{red, green, blue},
                          canvas_view());
    cairo_destroy(cr);
}

/* The picture point of a world point, or false when it lies far off the canvas. */
static bool furniture_point(CElem::tPoint point, int *px, int *py)
{
    world_to_picture(point.x, point.y, px, py);
    return std::abs(*px) < (1 << 20) && std::abs(*py) < (1 << 20);
}

void draw_box_handles(const GdkPoint *points, int count, BoxHandleLook look)
{
    cairo_t *cr = furniture_context();
    if (cr == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        int px = points[i].x, py = points[i].y;
        /* White inside a black frame, apart from the coloured squares of the elements. */
        if (look == BOX_HANDLE_SQUARE)
            cairo_rectangle(cr, px - 5, py - 5, 11, 11);
        else
            cairo_arc(cr, px + 0.5, py + 0.5, 6, 0, 2 * M_PI);
        set_colour(cr, 0, 0, 0);
        cairo_fill_preserve(cr);
        cairo_new_path(cr);
        if (look == BOX_HANDLE_SQUARE)
            cairo_rectangle(cr, px - 3, py - 3, 7, 7);
        else
            cairo_arc(cr, px + 0.5, py + 0.5, 4, 0, 2 * M_PI);
        set_colour(cr, 65535, 65535, 65535);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
}

void draw_centre_cross(CElem::tPoint centre)
{
    cairo_t *cr = furniture_context();
    int px, py;
    if (cr == nullptr)
        return;
    if (furniture_point(centre, &px, &py)) {
        set_colour(cr, 0, 0, 0);
        cairo_rectangle(cr, px - 6, py, 13, 1);
        cairo_rectangle(cr, px, py - 6, 1, 13);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, px + 0.5, py + 0.5, 3.5, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
}

/* A one-pixel line through the centres of the pixels of the world points, which
 * lie near the canvas: the callers' points are under the pointer or on a text. */
static void stroke_pixel_path(cairo_t *cr, const CElem::tPoint *points, int count, bool closed)
{
    for (int i = 0; i < count; i++) {
        int px, py;
        world_to_picture(points[i].x, points[i].y, &px, &py);
        px = std::clamp(px, -(1 << 20), 1 << 20);
        py = std::clamp(py, -(1 << 20), 1 << 20);
        if (i == 0)
            cairo_move_to(cr, px + 0.5, py + 0.5);
        else
            cairo_line_to(cr, px + 0.5, py + 0.5);
    }
    if (closed)
        cairo_close_path(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void draw_rubber_band(double x1, double y1, double x2, double y2)
{
    cairo_t *cr = furniture_context();
    if (cr == nullptr)
        return;
    const double dashes[2] = {grid_dash, grid_dash};
    cairo_set_dash(cr, dashes, 2, 0);
    set_colour(cr, 15000, 15000, 15000);
    const CElem::tPoint corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    stroke_pixel_path(cr, corners, 4, true);
    cairo_destroy(cr);
}

void draw_caret(CElem::tPoint top, CElem::tPoint bottom, tColor colour)
{
    cairo_t *cr = furniture_context();
    if (cr == nullptr)
        return;
    set_colour(cr, colour.red, colour.green, colour.blue);
    const CElem::tPoint ends[2] = {top, bottom};
    stroke_pixel_path(cr, ends, 2, false);
    cairo_destroy(cr);
}

/* The fill of a picked point and the colour of the handle lines. */
static const tColor point_colour = {0x3d3d, 0x8686, 0xd9d9};

/* A square of `size` pixels centred on the world point's pixel: a black frame around
 * white, or around the picked colour. */
static void draw_point_square(cairo_t *cr, Point at, int size, bool picked)
{
    int px, py;
    world_to_picture(at.x, at.y, &px, &py);
    if (px < -size || py < -size || px > can_width + size || py > can_height + size)
        return;
    int half = size / 2;
    set_colour(cr, 0, 0, 0);
    cairo_rectangle(cr, px - half, py - half, size, size);
    cairo_fill(cr);
    if (picked)
        set_colour(cr, point_colour.red, point_colour.green, point_colour.blue);
    else
        set_colour(cr, 65535, 65535, 65535);
    cairo_rectangle(cr, px - half + 1, py - half + 1, size - 2, size - 2);
    cairo_fill(cr);
}

void draw_edit_points(const std::vector<EditPoint> &points, const std::vector<bool> &picked)
{
    cairo_t *cr = furniture_context();
    if (cr == nullptr)
        return;
    set_colour(cr, point_colour.red, point_colour.green, point_colour.blue);
    for (const EditPoint &point : points) {
        if (!point.handle)
            continue;
        const CElem::tPoint line[2] = {{point.node.x, point.node.y}, {point.at.x, point.at.y}};
        stroke_pixel_path(cr, line, 2, false);
    }
    for (size_t i = 0; i < points.size(); i++)
        draw_point_square(cr, points[i].at, points[i].handle ? HANDLE_SQUARE : NODE_SQUARE,
                          i < picked.size() && picked[i]);
    cairo_destroy(cr);
}
