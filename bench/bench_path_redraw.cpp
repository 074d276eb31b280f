/*
 * Redrawing a path of 10,000 cubic segments against a polyline of 10,000
 * points, both outlines only, each alone on a 1000 x 1000 picture at zoom
 * 0.1 (the whole outline in view), through the renderer that the canvas
 * uses.  The path should take at most twice the polyline's time.
 */
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "model/CElem.h"
#include "model/CElemPath.h"
#include "picture/render.h"

namespace
{

const int POINTS = 10000;
const double CENTRE = 5000, RADIUS = 4000, WOBBLE = 0.5;

Point on_circle(double angle, double radius)
{
    return {CENTRE + radius * std::cos(angle), CENTRE + radius * std::sin(angle)};
}

double step()
{
    return 2 * M_PI / POINTS;
}

void style(CElem &elem)
{
    elem.fg = {0, 0, 0};
    elem.width = 2;
}

/* One subpath of cubics round the circle, its control points swinging in and out by up to
 * WOBBLE world units: a gently wavy outline. */
CElem *wavy_path()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> swing(-WOBBLE, WOBBLE);
    auto *path = new CElemPath();
    path->moveTo(on_circle(0, RADIUS));
    for (int i = 0; i < POINTS; i++) {
        double angle = step() * i;
        path->cubicTo(on_circle(angle + step() / 3, RADIUS + swing(random)),
                      on_circle(angle + 2 * step() / 3, RADIUS + swing(random)),
                      on_circle(angle + step(), RADIUS));
    }
    style(*path);
    return path;
}

/* A polyline through the same nodes. */
CElem *polyline()
{
    auto *polyline = new CElemLines(0);
    for (int i = 0; i <= POINTS; i++) {
        Point p = on_circle(step() * i, RADIUS);
        polyline->addPoint(0, p.x, p.y);
    }
    style(*polyline);
    return polyline;
}

void redraw(benchmark::State &state, CElem *elem)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1000, 1000);
    cairo_t *cr = cairo_create(surface);
    std::vector<CElem *> list = {elem};
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        render_elements(cr, list, 0, 1, RenderView{0.1, 0, 0, true}, false);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    delete elem;
}

void BM_RedrawPathOf10000Cubics(benchmark::State &state)
{
    redraw(state, wavy_path());
}

void BM_RedrawPolylineOf10000Points(benchmark::State &state)
{
    redraw(state, polyline());
}

} // namespace

BENCHMARK(BM_RedrawPathOf10000Cubics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPolylineOf10000Points)->Unit(benchmark::kMillisecond);
