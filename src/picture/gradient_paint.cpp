/*
 * Gradients as cairo patterns.  The pattern is built in the gradient's own
 * space; its matrix maps device coordinates back there, through the world:
 * device = view * gradient_to_world * gradient space.
 */
#include "picture/gradient_paint.h"

#include <algorithm>
#include <cmath>

namespace
{

cairo_pattern_t *new_pattern(const Gradient &g)
{
    if (g.kind == GRADIENT_LINEAR)
        return cairo_pattern_create_linear(g.x1, g.y1, g.x2, g.y2);
    /* A focus outside the circle is moved onto it (just inside), as SVG 1.1 has it. */
    double fx = g.fx, fy = g.fy;
    double reach = std::hypot(fx - g.cx, fy - g.cy), limit = g.r * 0.999;
    if (reach > limit) {
        fx = g.cx + (fx - g.cx) * limit / reach;
        fy = g.cy + (fy - g.cy) * limit / reach;
    }
    return cairo_pattern_create_radial(fx, fy, 0, g.cx, g.cy, g.r);
}

cairo_extend_t extend_of(GradientSpread spread)
{
    switch (spread) {
    case SPREAD_REFLECT:
        return CAIRO_EXTEND_REFLECT;
    case SPREAD_REPEAT:
        return CAIRO_EXTEND_REPEAT;
    default:
        return CAIRO_EXTEND_PAD;
    }
}

/* The map from the gradient's space to the device, as a cairo matrix. */
cairo_matrix_t to_device(const Gradient &g, const Bounds &box, const RenderView &view)
{
    Affine world = gradient_to_world(g, box);
    Affine device = Affine{view.scale,
                           0,
                           0,
                           view.scale,
                           -view.origin_x * view.scale,
                           -view.origin_y * view.scale} *
                    world;
    cairo_matrix_t m;
    cairo_matrix_init(&m, device.a, device.b, device.c, device.d, device.e, device.f);
    return m;
}

bool spans_area(const Gradient &g, const Bounds &box)
{
    return g.units == GRADIENT_USER ||
           (!box.empty() && box.max_x > box.min_x && box.max_y > box.min_y);
}

} // namespace

void gradient_set_source(cairo_t *cr, const Gradient &g, double opacity, const Bounds &box,
                         const RenderView &view)
{
    cairo_matrix_t m = to_device(g, box, view);
    if (!spans_area(g, box) || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        return;
    }
    cairo_pattern_t *pattern = new_pattern(g);
    for (const GradientStop &stop : g.stops)
        cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.color.red / 65535.0,
                                          stop.color.green / 65535.0, stop.color.blue / 65535.0,
                                          stop.opacity * opacity);
    cairo_pattern_set_extend(pattern, extend_of(g.spread));
    cairo_pattern_set_matrix(pattern, &m);
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS)
        cairo_set_source(cr, pattern);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_pattern_destroy(pattern);
}
