/*
 * The element drawing shared by the canvas and the exports.  Every element
 * is traced in device coordinates, which this module computes itself from
 * the view, so that the context's matrix stays the identity and a pixel
 * view can put vertices on pixels (RenderView tells how).
 *
 * cairo holds path coordinates as 24.8 fixed-point numbers, which wrap
 * round some eight million units from the origin.  A shape that reaches
 * beyond device_limit is therefore cut down to its part within it before
 * cairo sees it: polygons (and ellipses, as polygons) by Sutherland-Hodgman,
 * outlines segment by segment, each dashed as it would have been from its
 * first end.  The edges that clipping adds run along the limit, far from any
 * surface, so they never show.
 *
 * Start reading at render_elements() at the end.
 */
#include "picture/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <mutex>
#include <pango/pangocairo.h>

#include "model/CElem.h"
#include "model/CElemForeign.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/arrowhead.h"
#include "model/dash_lengths.h"
#include "model/geometry.h"
#include "model/paint_server.h"
#include "picture/gradient_paint.h"
#include "picture/path_trace.h"
#include "picture/render_foreign.h"

namespace
{

/* Device units from the origin beyond which shapes are clipped; far from any surface. */
const double device_limit = 1 << 20;

/* Handle colours of picked elements, 16-bit channels. */
const tColor HANDLE_GROUPED = {19200, 34816, 51968};
const tColor HANDLE_UNGROUPED = {10000, 55000, 10000};

using Point = std::array<double, 2>; /* device x, y */

void set_colour(cairo_t *cr, tColor c)
{
    cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

void set_paint(cairo_t *cr, tColor c, double opacity)
{
    cairo_set_source_rgba(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, opacity);
}

void set_fill(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    if (elem.fill_gradient)
        gradient_set_source(cr, *elem.fill_gradient, elem.fill_opacity, paint_box(elem), view);
    else
        set_paint(cr, elem.bg, elem.fill_opacity);
}

/* On pixel surfaces a pen is at least one pixel wide, so that thin outlines
 * still show when the view is zoomed far out. */
double pen_width(const CElem &elem, const RenderView &view)
{
    double width = elem.width * view.scale;
    return view.on_pixels ? std::max(width, 1.0) : width;
}

/* A pen widened to one pixel paints at its share of that pixel, so that it
 * covers as much as the thin outline would: as light as other programs draw it. */
double outline_opacity(const CElem &elem, const RenderView &view)
{
    double width = elem.width * view.scale;
    return view.on_pixels && width < 1 ? elem.stroke_opacity * width : elem.stroke_opacity;
}

/* The outline's paint, which its arrowheads take too. */
void set_outline_paint(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    double opacity = outline_opacity(elem, view);
    if (elem.stroke_gradient)
        gradient_set_source(cr, *elem.stroke_gradient, opacity, paint_box(elem), view);
    else
        set_paint(cr, elem.fg, opacity);
}

/* ---- device geometry ---- */

/* How far, in device units, the element's paint may reach beyond its points. */
double paint_reach(const CElem &elem, const RenderView &view)
{
    return std::max(pen_width(elem, view), elem.paintReach() * view.scale) + 1;
}

/* Half a pixel for outlines whose width is not an even number of pixels (see RenderView).
 * Without an outline the vertices stay on pixel corners, so that a fill ends at whole pixels. */
double pen_offset(const CElem &elem, const RenderView &view)
{
    if (!view.on_pixels || !elem.stroked)
        return 0;
    return std::fmod(pen_width(elem, view), 2.0) == 0 ? 0 : 0.5;
}

/* A device point; `offset` is added after the vertex is put on its pixel. */
Point device_point(double x, double y, const RenderView &view, double offset)
{
    return {render_to_device(x, view.origin_x, view) + offset,
            render_to_device(y, view.origin_y, view) + offset};
}

std::vector<Point> device_points(const CElem &elem, const RenderView &view, double offset)
{
    std::vector<Point> points; /* as many as the list holds, whatever npoints claims */
    const tPointNode *node = elem.points;
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next)
        points.push_back(device_point(node->x, node->y, view, offset));
    return points;
}

bool within_limit(const Point &p)
{
    return std::abs(p[0]) <= device_limit && std::abs(p[1]) <= device_limit;
}

bool all_within_limit(const std::vector<Point> &points)
{
    return std::all_of(points.begin(), points.end(), within_limit);
}

/* Whether the box of the points, `reach` around, meets the clip. */
bool meets_clip(cairo_t *cr, const std::vector<Point> &points, double reach)
{
    double left, top, right, bottom;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const Point &p : points) {
        min_x = std::min(min_x, p[0]);
        min_y = std::min(min_y, p[1]);
        max_x = std::max(max_x, p[0]);
        max_y = std::max(max_y, p[1]);
    }
    return min_x - reach <= right && max_x + reach >= left && min_y - reach <= bottom &&
           max_y + reach >= top;
}

/*
 * Points along an ellipse, once round.  A chord over the angle h strays at
 * most r * h * h / 8 from an ellipse whose larger radius is r: the steps keep
 * that under half a device unit up to a radius of some four hundred million.
 */
std::vector<Point> ellipse_points(Point centre, double rx, double ry)
{
    int steps = std::clamp(int(std::ceil(G_PI * std::sqrt(std::max(rx, ry)))), 8, 1 << 16);
    std::vector<Point> points;
    points.reserve(steps);
    for (int i = 0; i < steps; i++) {
        double angle = 2 * G_PI * i / steps;
        points.push_back({centre[0] + rx * std::cos(angle), centre[1] + ry * std::sin(angle)});
    }
    return points;
}

/* ---- clipping to the limit ---- */

/* Cuts the segment a-b down to its part within the limit (Liang-Barsky); false when none is. */
bool clip_segment(Point &a, Point &b)
{
    double dx = b[0] - a[0], dy = b[1] - a[1];
    /* Per edge of the limit: how fast the segment heads out across it, how far inside it starts. */
    const double outward[4] = {-dx, dx, -dy, dy};
    const double room[4] = {device_limit + a[0], device_limit - a[0], device_limit + a[1],
                            device_limit - a[1]};
    double enter = 0, leave = 1; /* the part within, as fractions of the way from a to b */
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
    Point start = a;
    a = {start[0] + enter * dx, start[1] + enter * dy};
    b = {start[0] + leave * dx, start[1] + leave * dy};
    return true;
}

/* The part of a polygon on the inner side of the limit's edge where coordinate
 * `axis` is side * device_limit: one step of Sutherland-Hodgman. */
std::vector<Point> clip_at_edge(const std::vector<Point> &polygon, int axis, double side)
{
    const double edge = side * device_limit;
    auto inside = [&](const Point &p) { return side * p[axis] <= device_limit; };
    std::vector<Point> kept;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Point &from = polygon[i == 0 ? polygon.size() - 1 : i - 1];
        const Point &to = polygon[i];
        if (inside(from) != inside(to)) {
            double t = (edge - from[axis]) / (to[axis] - from[axis]);
            Point crossing = {from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1])};
            crossing[axis] = edge;
            kept.push_back(crossing);
        }
        if (inside(to))
            kept.push_back(to);
    }
    return kept;
}

std::vector<Point> clip_polygon(std::vector<Point> polygon)
{
    for (int axis = 0; axis < 2; axis++)
        for (double side : {-1.0, 1.0})
            polygon = clip_at_edge(polygon, axis, side);
    return polygon;
}

/* ---- tracing and stroking ---- */

void trace(cairo_t *cr, const std::vector<Point> &points, bool closed)
{
    for (size_t i = 0; i < points.size(); i++) {
        if (i == 0)
            cairo_move_to(cr, points[i][0], points[i][1]);
        else
            cairo_line_to(cr, points[i][0], points[i][1]);
    }
    if (closed)
        cairo_close_path(cr);
}

/* An outline's dashes in device units: the lengths on and off, none for a solid
 * outline, and where the outline starts in them. */
struct DeviceDashes {
    std::vector<double> lengths;
    double offset = 0;

    double period() const { return std::accumulate(lengths.begin(), lengths.end(), 0.0); }
};

/* The element's dashes.  A kind's scale with the width the element has, not with the
 * pen a pixel view widens; a file's own lengths are world units. */
DeviceDashes dash_pattern(const CElem &elem, const RenderView &view)
{
    DeviceDashes dashes;
    if (elem.dash == CElem::DASH_SOLID)
        return dashes;
    if (elem.dash == CElem::DASH_DASHED && elem.dash_lengths) {
        for (double length : elem.dash_lengths->lengths)
            dashes.lengths.push_back(length * view.scale);
        dashes.offset = elem.dash_lengths->offset * view.scale;
        return dashes;
    }
    const double *widths = elem.dash == CElem::DASH_DOTTED ? DOTTED_WIDTHS : DASHED_WIDTHS;
    for (int i = 0; i < 2; i++)
        dashes.lengths.push_back(widths[i] * elem.width * view.scale);
    return dashes;
}

void set_dashes(cairo_t *cr, const DeviceDashes &dashes, double offset)
{
    cairo_set_dash(cr, dashes.lengths.data(), int(dashes.lengths.size()), offset);
}

cairo_line_cap_t cairo_cap(uint8_t cap)
{
    switch (cap) {
    case CElem::CAP_BUTT:
        return CAIRO_LINE_CAP_BUTT;
    case CElem::CAP_SQUARE:
        return CAIRO_LINE_CAP_SQUARE;
    default:
        return CAIRO_LINE_CAP_ROUND;
    }
}

cairo_line_join_t cairo_join(uint8_t join)
{
    switch (join) {
    case CElem::JOIN_MITER:
        return CAIRO_LINE_JOIN_MITER;
    case CElem::JOIN_BEVEL:
        return CAIRO_LINE_JOIN_BEVEL;
    default:
        return CAIRO_LINE_JOIN_ROUND;
    }
}

void set_pen(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    cairo_set_line_width(cr, pen_width(elem, view));
    cairo_set_line_cap(cr, cairo_cap(elem.cap));
    cairo_set_line_join(cr, cairo_join(elem.join));
    cairo_set_miter_limit(cr, elem.miter_limit);
    DeviceDashes dashes = dash_pattern(elem, view);
    set_dashes(cr, dashes, dashes.offset);
    set_outline_paint(cr, elem, view);
}

/* Strokes the current path with the element's pen, or drops it when the outline is off. */
void stroke_outline(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    if (!elem.stroked) {
        cairo_new_path(cr);
        return;
    }
    set_pen(cr, elem, view);
    cairo_stroke(cr);
}

/*
 * An outline that reaches beyond the limit, one segment at a time: each
 * clipped segment starts its dashes where the whole outline would have them
 * at that place.  The round caps make the corners.
 */
void stroke_clipped(cairo_t *cr, const CElem &elem, const RenderView &view,
                    const std::vector<Point> &points, bool closed)
{
    if (!elem.stroked)
        return;
    set_pen(cr, elem, view);
    DeviceDashes dashes = dash_pattern(elem, view);
    double travelled = 0; /* along the outline to the current segment's first end */
    size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; i++) {
        Point a = points[i], b = points[(i + 1) % points.size()];
        double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        Point start = a;
        if (clip_segment(a, b)) {
            if (!dashes.lengths.empty()) {
                double skipped = std::hypot(a[0] - start[0], a[1] - start[1]);
                set_dashes(cr, dashes,
                           std::fmod(dashes.offset + travelled + skipped, dashes.period()));
            }
            cairo_move_to(cr, a[0], a[1]);
            cairo_line_to(cr, b[0], b[1]);
            cairo_stroke(cr);
        }
        travelled += length;
    }
}

/* ---- arrowheads ---- */

void trace_corners(cairo_t *cr, const CElem::tPoint (&corners)[3], bool closed)
{
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (int i = 1; i < 3; i++)
        cairo_line_to(cr, corners[i].x, corners[i].y);
    if (closed)
        cairo_close_path(cr);
}

/* One head at `end`, pointing along `angle`, in widths of the pen (arrowhead.h). */
void draw_arrowhead(cairo_t *cr, uint8_t arrowhead, Point end, double angle, double pen)
{
    cairo_save(cr);
    cairo_translate(cr, end[0], end[1]);
    cairo_rotate(cr, angle);
    cairo_scale(cr, pen, pen);
    switch (arrowhead) {
    case CElem::ARROWHEAD_ARROW:
        trace_corners(cr, ARROW_TRIANGLE, true);
        cairo_fill(cr);
        break;
    case CElem::ARROWHEAD_OPEN:
        trace_corners(cr, OPEN_ARROW_CHEVRON, false);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_width(cr, OPEN_ARROW_PEN);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        break;
    case CElem::ARROWHEAD_CIRCLE:
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, ARROWHEAD_CIRCLE_RADIUS, 0, 2 * G_PI);
        cairo_fill(cr);
        break;
    default:
        break;
    }
    cairo_restore(cr);
}

/* The direction in which the outline leaves through the end at points[at]: from
 * the nearest point before it (walking by `step`) that lies elsewhere; +x when none does. */
double outward_angle(const std::vector<Point> &points, size_t at, int step)
{
    const Point &end = points[at];
    for (size_t i = at + step; i < points.size(); i += step)
        if (points[i] != end)
            return std::atan2(end[1] - points[i][1], end[0] - points[i][0]);
    return 0;
}

/* The heads of an open outline whose device points run from its start to its end. */
void draw_arrowheads(cairo_t *cr, const CElem &elem, const RenderView &view,
                     const std::vector<Point> &start_to_end)
{
    if (!elem.stroked || start_to_end.size() < 2)
        return;
    set_outline_paint(cr, elem, view);
    double pen = pen_width(elem, view);
    size_t last = start_to_end.size() - 1;
    if (elem.arrow_start != CElem::ARROWHEAD_NONE && within_limit(start_to_end[0]))
        draw_arrowhead(cr, elem.arrow_start, start_to_end[0], outward_angle(start_to_end, 0, 1),
                       pen);
    if (elem.arrow_end != CElem::ARROWHEAD_NONE && within_limit(start_to_end[last]))
        draw_arrowhead(cr, elem.arrow_end, start_to_end[last],
                       outward_angle(start_to_end, last, -1), pen);
}

/* A closed shape through device points: the fill first, so that the outline covers its rim. */
void draw_closed(cairo_t *cr, const CElem &elem, const RenderView &view,
                 const std::vector<Point> &points)
{
    if (all_within_limit(points)) {
        trace(cr, points, true);
        if (elem.filled) {
            set_fill(cr, elem, view);
            cairo_fill_preserve(cr);
        }
        stroke_outline(cr, elem, view);
        return;
    }
    if (elem.filled) {
        trace(cr, clip_polygon(points), true);
        set_fill(cr, elem, view);
        cairo_fill(cr);
    }
    stroke_clipped(cr, elem, view, points, true);
}

/* ---- one function per kind ---- */

void draw_lines(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    if (elem.npoints < 2)
        return;
    std::vector<Point> points = device_points(elem, view, pen_offset(elem, view));
    if (!meets_clip(cr, points, paint_reach(elem, view)))
        return;
    if (!all_within_limit(points))
        stroke_clipped(cr, elem, view, points, false);
    else {
        trace(cr, points, false);
        stroke_outline(cr, elem, view);
    }
    /* The list runs from the newest point: the last placed is the end. */
    std::reverse(points.begin(), points.end());
    draw_arrowheads(cr, elem, view, points);
}

void draw_polygon(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    if (elem.npoints < 3)
        return;
    std::vector<Point> points = device_points(elem, view, pen_offset(elem, view));
    if (meets_clip(cr, points, paint_reach(elem, view)))
        draw_closed(cr, elem, view, points);
}

/*
 * Point 0 is the centre, point 1 a corner of the box; the box's corners are
 * put on pixels like any vertex.  An ellipse of zero width or height is the
 * line between its ends.
 */
void draw_ellipse(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    if (elem.npoints < 2)
        return;
    const tPointNode *centre = elem.points, *corner = centre->next;
    double rx = std::fabs(corner->x - centre->x), ry = std::fabs(corner->y - centre->y);
    double offset = pen_offset(elem, view);
    Point a = device_point(centre->x - rx, centre->y - ry, view, offset);
    Point b = device_point(centre->x + rx, centre->y + ry, view, offset);
    if (!meets_clip(cr, {a, b}, paint_reach(elem, view)))
        return;
    Point middle = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
    double device_rx = (b[0] - a[0]) / 2, device_ry = (b[1] - a[1]) / 2;
    if (device_rx == 0 || device_ry == 0) {
        std::vector<Point> ends = {a, b};
        if (!all_within_limit(ends)) {
            stroke_clipped(cr, elem, view, ends, false);
            return;
        }
        trace(cr, ends, false);
        stroke_outline(cr, elem, view);
        return;
    }
    if (!within_limit(a) || !within_limit(b)) {
        draw_closed(cr, elem, view, ellipse_points(middle, device_rx, device_ry));
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, middle[0], middle[1]);
    cairo_scale(cr, device_rx, device_ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
    cairo_close_path(cr);
    cairo_restore(cr); /* the path stays; the pen is not scaled with it */
    if (elem.filled) {
        set_fill(cr, elem, view);
        cairo_fill_preserve(cr);
    }
    stroke_outline(cr, elem, view);
}

/*
 * A turned ellipse lies where its centre is, without pixel snapping: its outline has no
 * corners to put on pixels.  Far out, it is a polygon clipped to the limit.
 */
void draw_turned_ellipse(cairo_t *cr, const CElemEllipse &elem, const RenderView &view)
{
    TurnedEllipse e = elem.shape();
    Bounds box = turned_ellipse_bounds(e);
    Point a = device_point(box.min_x, box.min_y, view, 0);
    Point b = device_point(box.max_x, box.max_y, view, 0);
    if (!meets_clip(cr, {a, b}, paint_reach(elem, view)))
        return;
    Point centre = {(e.centre.x - view.origin_x) * view.scale,
                    (e.centre.y - view.origin_y) * view.scale};
    double rx = std::fabs(e.rx) * view.scale, ry = std::fabs(e.ry) * view.scale;
    if (!within_limit(a) || !within_limit(b)) {
        std::vector<Point> outline = ellipse_points({0, 0}, rx, ry);
        ::Point axis = unit_direction(e.degrees);
        for (Point &p : outline)
            p = {centre[0] + axis.x * p[0] - axis.y * p[1],
                 centre[1] + axis.y * p[0] + axis.x * p[1]};
        draw_closed(cr, elem, view, outline);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, centre[0], centre[1]);
    cairo_rotate(cr, e.degrees * G_PI / 180);
    if (rx == 0 || ry == 0) { /* the line between its ends */
        cairo_move_to(cr, -rx, -ry);
        cairo_line_to(cr, rx, ry);
    } else {
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
        cairo_close_path(cr);
    }
    cairo_restore(cr); /* the path stays; the pen is not scaled with it */
    if (elem.filled && rx != 0 && ry != 0) {
        set_fill(cr, elem, view);
        cairo_fill_preserve(cr);
    }
    stroke_outline(cr, elem, view);
}

/* Letters whose em is taller than this many device units are drawn as outlines:
 * the toolkit's fonts do not come that large. */
const double largest_font_pixels = 512;

/* The layout's em in its own units. */
double layout_em(PangoLayout *layout)
{
    const PangoFontDescription *font = pango_layout_get_font_description(layout);
    return font != nullptr ? double(pango_font_description_get_size(font)) / PANGO_SCALE : 16.0;
}

/* Only the lines between top and bottom (layout units) are drawn, so that a long
 * text costs what shows of it.  As outlines, they are filled together. */
void show_lines_between(cairo_t *cr, PangoLayout *layout, double top, double bottom,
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

/* The box in the fill colour when filled, then the letters, block by block. */
void draw_text(cairo_t *cr, const CElemText &text, const RenderView &view)
{
    if (text.points == nullptr)
        return;
    CElem::tPoint anchor = text.anchor();
    double box_width = text.boxWidth(), box_height = text.boxHeight(); /* lays the text out */
    Point corner = device_point(anchor.x, anchor.y, view, 0);
    /* Letters may reach a little beyond their box (italics, accents): one box height. */
    double margin = box_height * view.scale;
    Bounds box = text.bounds();
    Point near_corner = device_point(box.min_x, box.min_y, view, 0);
    Point far_corner = device_point(box.max_x, box.max_y, view, 0);
    if (!meets_clip(cr, {near_corner, far_corner}, margin) || !within_limit(corner))
        return;
    double top = -INFINITY, bottom = INFINITY; /* a turned text's lines all count */
    if (text.angle() == 0)
        cairo_clip_extents(cr, nullptr, &top, nullptr, &bottom);
    cairo_save(cr);
    cairo_translate(cr, corner[0], corner[1]);
    cairo_rotate(cr, text.angle() * G_PI / 180);
    cairo_scale(cr, view.scale, view.scale); /* world units from here */
    if (text.filled) {
        set_colour(cr, text.bg);
        cairo_rectangle(cr, 0, 0, box_width, box_height);
        cairo_fill(cr);
    }
    double scale = text.layoutScale(), units = view.scale * scale; /* device per layout unit */
    cairo_scale(cr, scale, scale);                                 /* layout units from here */
    set_colour(cr, text.fg);
    for (const CElemText::ShownBlock &block : text.shownBlocks()) {
        double em = layout_em(block.layout);
        bool as_outlines = em * units > largest_font_pixels;
        cairo_save(cr);
        cairo_translate(cr, 0, block.top);
        if (!as_outlines)
            pango_cairo_update_layout(cr, block.layout);
        double block_top = corner[1] + block.top * units;
        show_lines_between(cr, block.layout, (top - block_top) / units - em,
                           (bottom - block_top) / units + em, as_outlines);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

/* Held while a text is drawn: Pango layouts must not be used by two threads at once. */
std::mutex text_layouts;

/* ---- the path ---- */

/* A path is drawn where it lies: its curves have no vertices to put on pixels. */
Point path_device_point(const ::Point &p, const RenderView &view)
{
    return {(p.x - view.origin_x) * view.scale, (p.y - view.origin_y) * view.scale};
}

/* Whether an open outline of the element carries a head: flattening a long path for
 * heads it does not have would cost more than drawing it. */
bool has_arrowheads(const CElem &elem)
{
    return elem.isOpen() && elem.stroked &&
           (elem.arrow_start != CElem::ARROWHEAD_NONE || elem.arrow_end != CElem::ARROWHEAD_NONE);
}

/* A subpath as device points along its curves, within a quarter of a device unit. */
std::vector<Point> flattened_subpath(const Subpath &subpath, const RenderView &view)
{
    std::vector<::Point> world = {subpath.start};
    double tolerance = 0.25 / view.scale;
    for (const PathSegment &segment : subpath.segments) {
        if (segment.curve)
            cubic_flatten(segment_cubic(world.back(), segment), tolerance, world);
        else
            world.push_back(segment.end);
    }
    std::vector<Point> device;
    for (const ::Point &p : world)
        device.push_back(path_device_point(p, view));
    return device;
}

/* A path that reaches beyond the limit: flattened and clipped subpath by subpath, the fill
 * still under its rule, the outlines as the other kinds' far outlines. */
void draw_far_path(cairo_t *cr, const CElemPath &elem, const Path &path, const RenderView &view)
{
    std::vector<std::vector<Point>> outlines;
    for (const Subpath &subpath : path)
        outlines.push_back(flattened_subpath(subpath, view));
    if (elem.filled) {
        for (const std::vector<Point> &outline : outlines)
            trace(cr, clip_polygon(outline), true);
        set_fill(cr, elem, view);
        cairo_fill(cr);
    }
    for (size_t i = 0; i < outlines.size(); i++)
        if (outlines[i].size() > 1)
            stroke_clipped(cr, elem, view, outlines[i], path[i].closed);
}

/* The curves stay inside the box of their nodes and control points. */
bool path_meets_clip(cairo_t *cr, const DevicePath &device, double reach)
{
    return meets_clip(cr, {{device.min_x, device.min_y}, {device.max_x, device.max_y}}, reach);
}

bool path_within_limit(const DevicePath &device)
{
    return within_limit({device.min_x, device.min_y}) && within_limit({device.max_x, device.max_y});
}

void draw_path(cairo_t *cr, const CElemPath &elem, const RenderView &view)
{
    DevicePath device = path_at_view(elem, view);
    if (device.at.empty() || !path_meets_clip(cr, device, paint_reach(elem, view)))
        return;
    cairo_set_fill_rule(cr, elem.fillRule() == FillRule::even_odd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                  : CAIRO_FILL_RULE_WINDING);
    if (!path_within_limit(device)) {
        draw_far_path(cr, elem, elem.subpaths(), view);
    } else {
        trace_device_path(cr, elem.roles(), device,
                          !elem.stroked || elem.dash == CElem::DASH_SOLID);
        if (elem.filled) {
            set_fill(cr, elem, view);
            cairo_fill_preserve(cr);
        }
        stroke_outline(cr, elem, view);
        if (has_arrowheads(elem))
            draw_arrowheads(cr, elem, view, flattened_subpath(elem.subpaths().front(), view));
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void draw_element(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    switch (elem.kind) {
    case CElem::KIND_LINES:
        draw_lines(cr, elem, view);
        break;
    case CElem::KIND_POLYGON:
        draw_polygon(cr, elem, view);
        break;
    case CElem::KIND_ELLIPSE:
        if (static_cast<const CElemEllipse &>(elem).angle() != 0 && elem.npoints >= 2)
            draw_turned_ellipse(cr, static_cast<const CElemEllipse &>(elem), view);
        else
            draw_ellipse(cr, elem, view);
        break;
    case CElem::KIND_PATH:
        draw_path(cr, static_cast<const CElemPath &>(elem), view);
        break;
    case CElem::KIND_FOREIGN:
        render_foreign(cr, static_cast<const CElemForeign &>(elem), view);
        break;
    case CElem::KIND_TEXT: {
        /* A text's layouts belong to the element, so one thread at a time draws texts. */
        std::lock_guard<std::mutex> one_at_a_time(text_layouts);
        cairo_t *own = render_context_of_its_own(cr);
        draw_text(own, static_cast<const CElemText &>(elem), view);
        cairo_destroy(own);
        break;
    }
    default:
        break;
    }
}

void draw_handles(cairo_t *cr, const CElem &elem, const RenderView &view)
{
    unsigned count = 0;
    CElem::tPoint *handles = elem.boundary(&count);
    if (handles == nullptr)
        return;
    render_handle_squares(cr, handles, count, elem.group != 0 ? HANDLE_GROUPED : HANDLE_UNGROUPED,
                          view);
    delete[] handles;
}

} // namespace

/*
 * A new context on the same surface, with the same matrix and clip.  An error inside
 * cairo (a font that FreeType cannot load at a size, say) stops every later
 * drawing through the context it happens on; a text drawn through a context
 * of its own can then lose only its own letters.  The clip is a union of
 * rectangles wherever this module is used (exposed areas, bands, pages).
 */
cairo_t *render_context_of_its_own(cairo_t *cr)
{
    cairo_t *own = cairo_create(cairo_get_target(cr));
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_set_matrix(own, &matrix);
    cairo_rectangle_list_t *clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles; i++) {
            const cairo_rectangle_t &r = clip->rectangles[i];
            cairo_rectangle(own, r.x, r.y, r.width, r.height);
        }
        cairo_clip(own);
    }
    cairo_rectangle_list_destroy(clip);
    return own;
}

double render_to_device(double world, double origin, const RenderView &view)
{
    double device = (world - origin) * view.scale;
    if (!view.on_pixels)
        return device;
    /* The pixel the point falls in, rounded down on both sides of the origin, so that a shift
     * by whole pixels moves every vertex by as many; far points stop far out. */
    return std::floor(std::clamp(device, -1e9, 1e9));
}

void render_handle_squares(cairo_t *cr, const CElem::tPoint *points, unsigned count, tColor colour,
                           const RenderView &view)
{
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (unsigned i = 0; i < count; i++) {
        double x = render_to_device(points[i].x, view.origin_x, view);
        double y = render_to_device(points[i].y, view.origin_y, view);
        if (std::abs(x) > device_limit || std::abs(y) > device_limit)
            continue;
        /* Ten pixels square at every zoom: 8 x 8 of colour in a black frame. */
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, x - 5, y - 5, 10, 10);
        cairo_fill(cr);
        set_colour(cr, colour);
        cairo_rectangle(cr, x - 4, y - 4, 8, 8);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void render_elements(cairo_t *cr, const std::vector<CElem *> &list, size_t from, size_t to,
                     const RenderView &view, bool handles)
{
    to = std::min(to, list.size());
    for (size_t i = from; i < to; i++) {
        const CElem &elem = *list[i];
        if (!elem.visible)
            continue;
        draw_element(cr, elem, view);
        if (handles && elem.selected)
            draw_handles(cr, elem, view);
    }
}
