/*
 * One full redraw of the canvas picture (the grid, then every element with
 * the handles of the picked ones) into a 1024 x 768 back buffer, drawn by
 * cairo in the client, antialiased.
 *
 * Beside it, in the same iterations, the same shapes are drawn by the X
 * server's core primitives into a pixmap, by a plain loop of GDK calls that
 * reuses one graphics context and already holds the pixel coordinates,
 * including the wait for the server to finish: the floor, what the canvas
 * cost when the server drew it, aliased.  Each iteration reports the
 * redraw's time; the counters give the floor's time per redraw (floor_ms)
 * and how many times slower the redraw is (vs_floor).  The second argument
 * is the number of threads that draw the picture's bands (0: one per core).
 */
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <gtk/gtk.h>
#include <random>
#include <vector>

#include "model/CElem.h"
#include "main.h"
#include "picture/bands.h"
#include "picture/paint.h"

namespace
{

const int buffer_width = 1024, buffer_height = 768; /* pixels */

/* ---- the drawing ---- */

tColor random_colour(std::mt19937 &random)
{
    std::uniform_int_distribution<int> channel(0, 65535);
    return {uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random))};
}

/* A mix of kinds and styles: some wide, filled or dashed, a tenth picked. */
CElem *make_element(int index, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(0, buffer_width), y(0, buffer_height);
    std::uniform_real_distribution<double> spread(-60, 60);
    std::uniform_int_distribution<int> vertices(2, 7);
    CElem *elem = nullptr;
    double cx = x(random), cy = y(random);
    switch (index % 3) {
    case 0:
        elem = new CElemLines(0);
        for (int i = vertices(random); i > 0; i--)
            elem->addPoint(0, cx + spread(random), cy + spread(random));
        break;
    case 1:
        elem = new CElemPolygon(0);
        for (int i = vertices(random) + 1; i > 0; i--)
            elem->addPoint(0, cx + spread(random), cy + spread(random));
        break;
    default:
        elem = new CElemEllipse();
        elem->addPoint(0, cx, cy);
        elem->addPoint(1, cx + spread(random), cy + spread(random));
        break;
    }
    elem->fg = random_colour(random);
    elem->bg = random_colour(random);
    elem->width = index % 8 == 0 ? 6 + index % 7 : 1;
    elem->dash = index % 5 != 0 ? CElem::DASH_SOLID : CElem::DASH_DASHED;
    elem->filled = index % 2 == 0 && elem->kind != CElem::KIND_LINES;
    elem->selected = index % 10 == 0;
    elem->group = index % 20 == 0 ? 1 : 0;
    return elem;
}

void make_drawing(int count)
{
    std::mt19937 random(20060526);
    for (int i = 0; i < count; i++)
        elems.push_back(make_element(i, random));
}

void release_drawing()
{
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
}

/* The redraw cycle without queueing the canvas, which has no window here. */
void redraw_picture()
{
    draw_grid();
    draw_elements(elems);
    cairo_surface_flush(bbuf);
}

/* Lets the X server finish everything sent so far, so that the floor's drawing counts. */
void wait_for_server()
{
    gdk_flush();
    gdk_display_sync(gdk_display_get_default());
}

/* ---- the floor: the same picture from a list of shapes in pixels ---- */

GdkPixmap *floor_pixmap = nullptr; /* where the floor draws */

enum ShapeKind { GRID_LINE, SEGMENTS, POLYGON, ELLIPSE, HANDLES };

struct Shape {
    ShapeKind kind;
    std::vector<GdkPoint> points; /* picture; an ellipse's box is corner, then size */
    GdkColor outline, fill;
    int pen;
    bool solid, filled, major;
};

GdkColor gdk_colour(tColor c)
{
    return {0, c.red, c.green, c.blue};
}

std::vector<GdkPoint> picture_points(const CElem::tPoint *points, unsigned count)
{
    std::vector<GdkPoint> pixels(count);
    for (unsigned i = 0; i < count; i++)
        world_to_picture(points[i].x, points[i].y, &pixels[i].x, &pixels[i].y);
    return pixels;
}

/* The grid of zoom 1 at scroll 0: a line every 16 pixels, a major one every 80. */
void add_grid(std::vector<Shape> &shapes)
{
    for (int x = 0; x < buffer_width; x += 16)
        shapes.push_back(
            {GRID_LINE, {{x, 0}, {x, buffer_height}}, {}, {}, 0, false, false, x % 80 == 0});
    for (int y = 0; y < buffer_height; y += 16)
        shapes.push_back(
            {GRID_LINE, {{0, y}, {buffer_width, y}}, {}, {}, 0, false, false, y % 80 == 0});
}

Shape element_shape(const CElem &elem)
{
    Shape shape{SEGMENTS,
                {},
                gdk_colour(elem.fg),
                gdk_colour(elem.bg),
                zoom_thickness(elem.width),
                elem.dash == CElem::DASH_SOLID,
                elem.filled != 0,
                false};
    std::vector<CElem::tPoint> points(elem.npoints);
    for (unsigned i = 0; i < elem.npoints; i++)
        elem.getPoint(i, &points[i].x, &points[i].y);
    if (elem.kind == CElem::KIND_ELLIPSE) {
        double rx = points[1].x - points[0].x, ry = points[1].y - points[0].y;
        CElem::tPoint corners[] = {{points[0].x - rx, points[0].y - ry},
                                   {points[0].x + rx, points[0].y + ry}};
        shape.kind = ELLIPSE;
        shape.points = picture_points(corners, 2);
        GdkPoint &a = shape.points[0], &b = shape.points[1];
        GdkPoint box = {std::min(a.x, b.x), std::min(a.y, b.y)};
        shape.points = {box, {std::max(a.x, b.x) - box.x, std::max(a.y, b.y) - box.y}};
    } else {
        shape.kind = elem.kind == CElem::KIND_POLYGON ? POLYGON : SEGMENTS;
        shape.points = picture_points(points.data(), elem.npoints);
    }
    return shape;
}

Shape handles_shape(const CElem &elem)
{
    unsigned count = 0;
    CElem::tPoint *points = elem.boundary(&count);
    tColor colour = elem.group != 0 ? tColor{19200, 34816, 51968} : tColor{10000, 55000, 10000};
    Shape shape{HANDLES, picture_points(points, count), {}, gdk_colour(colour), 1, true, false,
                false};
    delete[] points;
    return shape;
}

std::vector<Shape> picture_shapes()
{
    std::vector<Shape> shapes;
    add_grid(shapes);
    for (const CElem *elem : elems) {
        shapes.push_back(element_shape(*elem));
        if (elem->selected)
            shapes.push_back(handles_shape(*elem));
    }
    return shapes;
}

void set_pen(GdkGC *gc, const Shape &shape)
{
    gdk_gc_set_line_attributes(gc, shape.pen, shape.solid ? GDK_LINE_SOLID : GDK_LINE_ON_OFF_DASH,
                               GDK_CAP_ROUND, GDK_JOIN_ROUND);
    gdk_gc_set_rgb_fg_color(gc, &shape.outline);
}

void draw_grid_line(GdkGC *gc, const Shape &line)
{
    static const GdkColor grey = {0, 50000, 50000, 50000};
    gdk_gc_set_line_attributes(gc, line.major ? 2 : 1,
                               line.major ? GDK_LINE_SOLID : GDK_LINE_ON_OFF_DASH, GDK_CAP_BUTT,
                               GDK_JOIN_MITER);
    gdk_gc_set_rgb_fg_color(gc, &grey);
    const GdkPoint *p = line.points.data();
    gdk_draw_line(floor_pixmap, gc, p[0].x, p[0].y, p[1].x, p[1].y);
}

void draw_handles(GdkGC *gc, const Shape &handles)
{
    static const GdkColor black = {0, 0, 0, 0};
    gdk_gc_set_line_attributes(gc, 1, GDK_LINE_SOLID, GDK_CAP_ROUND, GDK_JOIN_ROUND);
    for (const GdkPoint &p : handles.points) {
        gdk_gc_set_rgb_fg_color(gc, &handles.fill);
        gdk_draw_rectangle(floor_pixmap, gc, TRUE, p.x - 4, p.y - 4, 8, 8);
        gdk_gc_set_rgb_fg_color(gc, &black);
        gdk_draw_rectangle(floor_pixmap, gc, FALSE, p.x - 5, p.y - 5, 9, 9);
    }
}

void draw_shape(GdkGC *gc, const Shape &shape)
{
    const std::vector<GdkPoint> &p = shape.points;
    GdkPoint *corners = const_cast<GdkPoint *>(p.data());
    if (shape.filled)
        gdk_gc_set_rgb_fg_color(gc, &shape.fill); /* the fill goes first, as in the primitives */
    switch (shape.kind) {
    case GRID_LINE:
        draw_grid_line(gc, shape);
        break;
    case HANDLES:
        draw_handles(gc, shape);
        break;
    case SEGMENTS:
        set_pen(gc, shape);
        for (size_t i = 1; i < p.size(); i++)
            gdk_draw_line(floor_pixmap, gc, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
        break;
    case POLYGON:
        if (shape.filled)
            gdk_draw_polygon(floor_pixmap, gc, TRUE, corners, int(p.size()));
        set_pen(gc, shape);
        gdk_draw_polygon(floor_pixmap, gc, FALSE, corners, int(p.size()));
        break;
    case ELLIPSE:
        if (shape.filled)
            gdk_draw_arc(floor_pixmap, gc, TRUE, p[0].x, p[0].y, p[1].x, p[1].y, 0, 360 * 64);
        set_pen(gc, shape);
        gdk_draw_arc(floor_pixmap, gc, FALSE, p[0].x, p[0].y, p[1].x, p[1].y, 0, 360 * 64);
        break;
    }
}

void draw_floor(GdkGC *gc, const std::vector<Shape> &shapes)
{
    static const GdkColor white = {0, 65535, 65535, 65535};
    gdk_gc_set_rgb_fg_color(gc, &white);
    gdk_draw_rectangle(floor_pixmap, gc, TRUE, 0, 0, buffer_width, buffer_height);
    for (const Shape &shape : shapes)
        draw_shape(gc, shape);
}

/* ---- the benchmark ---- */

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_full_redraw(benchmark::State &state)
{
    zoom = 1.0;
    scroll[0] = scroll[1] = 0.0;
    paint_resize_buffer(buffer_width, buffer_height);
    floor_pixmap = gdk_pixmap_new(gdk_get_default_root_window(), buffer_width, buffer_height, -1);
    can_width = buffer_width;
    can_height = buffer_height;
    make_drawing(int(state.range(0)));
    bands_set_threads(unsigned(state.range(1)));
    std::vector<Shape> shapes = picture_shapes();
    GdkGC *floor_gc = gdk_gc_new(floor_pixmap);

    double redraw_total = 0, floor_total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        redraw_picture();
        double redraw_seconds = seconds_since(start);

        start = std::chrono::steady_clock::now();
        draw_floor(floor_gc, shapes);
        wait_for_server();
        floor_total += seconds_since(start);

        redraw_total += redraw_seconds;
        state.SetIterationTime(redraw_seconds);
    }
    if (floor_total > 0) {
        state.counters["floor_ms"] =
            benchmark::Counter(floor_total * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["vs_floor"] = redraw_total / floor_total;
    }
    state.counters["threads"] = bands_threads();
    bands_set_threads(0);

    g_object_unref(floor_gc);
    release_drawing();
    g_object_unref(floor_pixmap);
    floor_pixmap = nullptr;
    cairo_surface_destroy(bbuf);
    bbuf = nullptr;
}

BENCHMARK(BM_full_redraw)
    ->ArgNames({"elements", "threads"})
    ->ArgsProduct({{100, 1000, 10000}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
