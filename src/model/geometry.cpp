/*
 * Plane geometry for curved outlines.  The two approximations here come
 * with bounds that hold for every input rather than rules of thumb:
 * flattening picks its number of pieces from the control polygon, and arcs
 * their number of cubics from the known error of one cubic on a circle.
 */
#include "model/geometry.h"

#include <algorithm>
#include <cmath>

namespace
{

const double PI = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * (PI / 180);
}

Point lerp(Point p, Point q, double t)
{
    return p + t * (q - p);
}

double largest_magnitude(const Affine &m)
{
    return std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
}

/* Entries that differ from zero by rounding alone, as in a quarter turn's cosine. */
bool near(double value, double target, double scale)
{
    return std::fabs(value - target) <= 1e-9 * scale;
}

} // namespace

void Bounds::add(Point p)
{
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
}

void Bounds::add(const Bounds &other)
{
    if (other.empty())
        return;
    add(Point{other.min_x, other.min_y});
    add(Point{other.max_x, other.max_y});
}

Affine affine_translate(double dx, double dy)
{
    return {1, 0, 0, 1, dx, dy};
}

Affine affine_scale(double sx, double sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

Affine affine_rotate(double degrees)
{
    double cosine = std::cos(radians(degrees)), sine = std::sin(radians(degrees));
    return {cosine, sine, -sine, cosine, 0, 0};
}

Affine affine_rotate_about(double degrees, Point centre)
{
    return affine_translate(centre.x, centre.y) * affine_rotate(degrees) *
           affine_translate(-centre.x, -centre.y);
}

Affine affine_skew_x(double degrees)
{
    return {1, 0, std::tan(radians(degrees)), 1, 0, 0};
}

Affine affine_skew_y(double degrees)
{
    return {1, std::tan(radians(degrees)), 0, 1, 0, 0};
}

Affine operator*(const Affine &outer, const Affine &inner)
{
    return {outer.a * inner.a + outer.c * inner.b,
            outer.b * inner.a + outer.d * inner.b,
            outer.a * inner.c + outer.c * inner.d,
            outer.b * inner.c + outer.d * inner.d,
            outer.a * inner.e + outer.c * inner.f + outer.e,
            outer.b * inner.e + outer.d * inner.f + outer.f};
}

std::optional<Affine> affine_inverse(const Affine &m)
{
    double det = m.a * m.d - m.b * m.c;
    /* Measured against its own terms, so that a tiny but sound map still inverts. */
    if (!(std::fabs(det) > 1e-12 * (std::fabs(m.a * m.d) + std::fabs(m.b * m.c))))
        return std::nullopt;
    Affine inverse = {m.d / det,
                      -m.b / det,
                      -m.c / det,
                      m.a / det,
                      (m.c * m.f - m.d * m.e) / det,
                      (m.b * m.e - m.a * m.f) / det};
    for (double entry : {inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f})
        if (!std::isfinite(entry))
            return std::nullopt;
    return inverse;
}

Point affine_apply(const Affine &m, Point p)
{
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

Point affine_apply_to_vector(const Affine &m, Point v)
{
    return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y};
}

bool affine_keeps_upright(const Affine &m)
{
    double scale = largest_magnitude(m);
    bool axes_kept = near(m.b, 0, scale) && near(m.c, 0, scale);
    bool axes_swapped = near(m.a, 0, scale) && near(m.d, 0, scale);
    return axes_kept || axes_swapped;
}

bool affine_is_similarity(const Affine &m)
{
    double scale = largest_magnitude(m);
    bool turned = near(m.a, m.d, scale) && near(m.b, -m.c, scale);
    bool mirrored = near(m.a, -m.d, scale) && near(m.b, m.c, scale);
    return turned || mirrored;
}

Point cubic_point(const Cubic &curve, double t)
{
    double s = 1 - t;
    return (s * s * s) * curve.p0 + (3 * s * s * t) * curve.p1 + (3 * s * t * t) * curve.p2 +
           (t * t * t) * curve.p3;
}

CubicHalves cubic_split(const Cubic &curve, double t)
{
    Point p01 = lerp(curve.p0, curve.p1, t), p12 = lerp(curve.p1, curve.p2, t),
          p23 = lerp(curve.p2, curve.p3, t);
    Point p012 = lerp(p01, p12, t), p123 = lerp(p12, p23, t);
    Point middle = lerp(p012, p123, t);
    return {{curve.p0, p01, p012, middle}, {middle, p123, p23, curve.p3}};
}

namespace
{

/* Parameters strictly between 0 and 1 where a coordinate of a curve turns back. */
struct TurningParameters {
    double t[4];
    int count = 0;

    void keep(double candidate)
    {
        if (candidate > 0 && candidate < 1)
            t[count++] = candidate;
    }
};

/* Keeps the solutions of a t^2 + b t + c = 0, by the form that loses no
 * precision when b^2 dwarfs 4 a c. */
void keep_roots(double a, double b, double c, TurningParameters &turns)
{
    if (a == 0) {
        if (b != 0)
            turns.keep(-c / b);
        return;
    }
    double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return;
    double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    turns.keep(q / a);
    if (q != 0)
        turns.keep(c / q);
}

/* The derivative of one coordinate is 3 times a quadratic in t. */
void keep_turns(double p0, double p1, double p2, double p3, TurningParameters &turns)
{
    keep_roots(-p0 + 3 * p1 - 3 * p2 + p3, 2 * (p0 - 2 * p1 + p2), p1 - p0, turns);
}

} // namespace

Bounds cubic_bounds(const Cubic &curve)
{
    TurningParameters turns;
    keep_turns(curve.p0.x, curve.p1.x, curve.p2.x, curve.p3.x, turns);
    keep_turns(curve.p0.y, curve.p1.y, curve.p2.y, curve.p3.y, turns);
    Bounds bounds;
    bounds.add(curve.p0);
    bounds.add(curve.p3);
    for (int i = 0; i < turns.count; i++)
        bounds.add(cubic_point(curve, turns.t[i]));
    return bounds;
}

namespace
{

/*
 * The number of equal parameter steps whose chords stay within tolerance of
 * the curve.  A chord over a step h strays from the curve by at most
 * h^2 / 8 times the largest second derivative, and the second derivative is
 * 6 times a blend of the control polygon's two second differences, so it is
 * at most 6 times the longer of them.
 */
int flattening_pieces(const Cubic &curve, double tolerance)
{
    if (!(tolerance > 0))
        return CUBIC_MAX_PIECES;
    double bend = std::sqrt(std::max(squared_length(curve.p0 - 2 * curve.p1 + curve.p2),
                                     squared_length(curve.p1 - 2 * curve.p2 + curve.p3)));
    double pieces = std::ceil(std::sqrt(0.75 * bend / tolerance));
    if (!(pieces <= CUBIC_MAX_PIECES)) /* also when not a number */
        return CUBIC_MAX_PIECES;
    return std::max(1, int(pieces));
}

} // namespace

void cubic_flatten(const Cubic &curve, double tolerance, std::vector<Point> &out)
{
    int pieces = flattening_pieces(curve, tolerance);
    for (int i = 1; i <= pieces; i++)
        out.push_back(cubic_point(curve, double(i) / pieces));
}

Cubic quadratic_to_cubic(Point p0, Point p1, Point p2)
{
    return {p0, lerp(p0, p1, 2.0 / 3), lerp(p2, p1, 2.0 / 3), p2};
}

namespace
{

Cubic straight_cubic(Point from, Point to)
{
    return {from, lerp(from, to, 1.0 / 3), lerp(from, to, 2.0 / 3), to};
}

/* An arc in centre form: the part of the unit circle from angle start (in
 * radians) through extent, carried onto the ellipse by placement. */
struct CentredArc {
    Affine placement;
    double start = 0, extent = 0;
    double larger_radius = 0;
};

/* The angle from the x axis to v, in radians. */
double direction(Point v)
{
    return std::atan2(v.y, v.x);
}

/* Radii too small to span the half chord grow, keeping their ratio, until
 * they just do. */
void grow_to_reach(Point half, double &rx, double &ry)
{
    double lambda = half.x * half.x / (rx * rx) + half.y * half.y / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
}

/* The centre relative to the chord's middle, in the ellipse's own axes, on
 * the side from which the arc that runs the sweep's way is as large as asked. */
Point centre_from_middle(Point half, double rx, double ry, bool large_arc, bool sweep)
{
    double rx2 = rx * rx, ry2 = ry * ry, hx2 = half.x * half.x, hy2 = half.y * half.y;
    /* Rounding may leave just below zero what is zero for radii that just reach. */
    double offset =
        std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * hy2 - ry2 * hx2) / (rx2 * hy2 + ry2 * hx2)));
    if (large_arc == sweep)
        offset = -offset;
    return {offset * rx * half.y / ry, -offset * ry * half.x / rx};
}

/* The conversion from endpoint to centre form of SVG's implementation notes,
 * for radii that are positive. */
CentredArc centre_form(const SvgArc &arc, double rx, double ry)
{
    double degrees = std::fmod(arc.x_axis_rotation, 360);
    /* The half chord in the ellipse's own axes. */
    Point half = affine_apply_to_vector(affine_rotate(-degrees), 0.5 * (arc.from - arc.to));
    grow_to_reach(half, rx, ry);
    Point centre = centre_from_middle(half, rx, ry, arc.large_arc, arc.sweep);

    CentredArc result;
    result.placement =
        affine_translate(0.5 * (arc.from.x + arc.to.x), 0.5 * (arc.from.y + arc.to.y)) *
        affine_rotate(degrees) * affine_translate(centre.x, centre.y) * affine_scale(rx, ry);
    result.start = direction({(half.x - centre.x) / rx, (half.y - centre.y) / ry});
    double end = direction({(-half.x - centre.x) / rx, (-half.y - centre.y) / ry});
    result.extent = end - result.start;
    if (arc.sweep && result.extent < 0)
        result.extent += 2 * PI;
    else if (!arc.sweep && result.extent > 0)
        result.extent -= 2 * PI;
    result.larger_radius = std::max(rx, ry);
    return result;
}

/* How far the usual cubic for a unit circle arc of this angle strays from
 * the circle at most (the cubic's control arms being 4/3 tan(angle / 4)). */
double unit_arc_error(double angle)
{
    double sine = std::sin(angle / 4), cosine = std::cos(angle / 4);
    return 2 * std::pow(sine, 6) / (27 * cosine * cosine);
}

/* At most a quarter turn each, and enough that the error on the circle,
 * stretched at most by the larger radius, stays within tolerance. */
int arc_pieces(const CentredArc &arc, double tolerance)
{
    double turn = std::fabs(arc.extent);
    int pieces = std::max(1, int(std::ceil(turn / (PI / 2))));
    while (pieces < ARC_MAX_PIECES && arc.larger_radius * unit_arc_error(turn / pieces) > tolerance)
        pieces++;
    return pieces;
}

Cubic unit_arc_cubic(double from, double to)
{
    double arm = 4.0 / 3 * std::tan((to - from) / 4);
    Point start = {std::cos(from), std::sin(from)}, end = {std::cos(to), std::sin(to)};
    Point start_tangent = {-start.y, start.x}, end_tangent = {-end.y, end.x};
    return {start, start + arm * start_tangent, end - arm * end_tangent, end};
}

Cubic placed(const Affine &m, const Cubic &curve)
{
    return {affine_apply(m, curve.p0), affine_apply(m, curve.p1), affine_apply(m, curve.p2),
            affine_apply(m, curve.p3)};
}

bool finite_arc(const SvgArc &arc)
{
    for (double value :
         {arc.from.x, arc.from.y, arc.to.x, arc.to.y, arc.rx, arc.ry, arc.x_axis_rotation})
        if (!std::isfinite(value))
            return false;
    return true;
}

bool finite_centred_arc(const CentredArc &arc)
{
    const Affine &m = arc.placement;
    for (double value : {m.a, m.b, m.c, m.d, m.e, m.f, arc.start, arc.extent})
        if (!std::isfinite(value))
            return false;
    return true;
}

} // namespace

void arc_to_cubics(const SvgArc &arc, std::vector<Cubic> &out, double tolerance)
{
    if (!finite_arc(arc) || (arc.from.x == arc.to.x && arc.from.y == arc.to.y))
        return;
    double rx = std::fabs(arc.rx), ry = std::fabs(arc.ry);
    if (rx == 0 || ry == 0) {
        out.push_back(straight_cubic(arc.from, arc.to));
        return;
    }
    CentredArc centred = centre_form(arc, rx, ry);
    if (!finite_centred_arc(centred)) /* overflow in the centre's search */
        return;
    int pieces = arc_pieces(centred, tolerance);
    size_t first = out.size();
    for (int i = 0; i < pieces; i++) {
        double from = centred.start + centred.extent * i / pieces;
        double to = centred.start + centred.extent * (i + 1) / pieces;
        out.push_back(placed(centred.placement, unit_arc_cubic(from, to)));
    }
    /* The ends exactly, not as rounding left them, so that the path stays joined. */
    out[first].p0 = arc.from;
    out.back().p3 = arc.to;
}

double squared_distance_to_segment(Point p, Point a, Point b)
{
    Point along = b - a;
    double length2 = squared_length(along);
    double t = length2 > 0 ? std::clamp(dot(p - a, along) / length2, 0.0, 1.0) : 0;
    return squared_length(p - (a + t * along));
}

namespace
{

/*
 * The root s of (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1 between z1 - 1 and
 * |(r0 z0, z1)| - 1, by bisection down to the last bit; g is the left side
 * at s = 0, minus 1.  The function falls as s grows, so the root is unique.
 */
double ellipse_root(double r0, double z0, double z1, double g)
{
    double n0 = r0 * z0;
    double s0 = z1 - 1, s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1;
    double s = 0;
    for (int i = 0; i < 1100; i++) { /* more halvings than a double has bits to lose */
        s = 0.5 * (s0 + s1);
        if (s == s0 || s == s1)
            break;
        double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1);
        g = ratio0 * ratio0 + ratio1 * ratio1 - 1;
        if (g > 0)
            s0 = s;
        else if (g < 0)
            s1 = s;
        else
            break;
    }
    return s;
}

/*
 * The squared distance from (x0, y0), both at least 0, to the ellipse with
 * the semi-axes e0 >= e1 > 0 about the origin.  The nearest point lies in
 * the same quadrant, where the normal through it passes through the point;
 * ellipse_root() finds where along that normal.
 */
double quadrant_distance(double e0, double e1, double x0, double y0)
{
    if (y0 > 0) {
        if (x0 > 0) {
            double z0 = x0 / e0, z1 = y0 / e1;
            double g = z0 * z0 + z1 * z1 - 1;
            if (g == 0)
                return 0;
            double r0 = (e0 / e1) * (e0 / e1);
            double s = ellipse_root(r0, z0, z1, g);
            double x = r0 * x0 / (s + r0), y = y0 / (s + 1);
            return (x - x0) * (x - x0) + (y - y0) * (y - y0);
        }
        return (y0 - e1) * (y0 - e1);
    }
    /* On the long axis: inside its evolute the nearest point is off the axis. */
    double numerator = e0 * x0, denominator = e0 * e0 - e1 * e1;
    if (numerator < denominator) {
        double xde0 = numerator / denominator;
        double x = e0 * xde0, y = e1 * std::sqrt(1 - xde0 * xde0);
        return (x - x0) * (x - x0) + y * y;
    }
    return (x0 - e0) * (x0 - e0);
}

} // namespace

double squared_distance_to_ellipse(Point p, const Ellipse &ellipse)
{
    double a = std::fabs(ellipse.rx), b = std::fabs(ellipse.ry);
    double x = std::fabs(p.x - ellipse.centre.x), y = std::fabs(p.y - ellipse.centre.y);
    if (a == 0 || b == 0) /* drawn as the line between its ends */
        return squared_distance_to_segment({x, y}, {0, 0}, {a, b});
    return a >= b ? quadrant_distance(a, b, x, y) : quadrant_distance(b, a, y, x);
}

bool point_in_ellipse(Point p, const Ellipse &ellipse)
{
    if (ellipse.rx == 0 || ellipse.ry == 0)
        return false;
    double u = (p.x - ellipse.centre.x) / ellipse.rx, v = (p.y - ellipse.centre.y) / ellipse.ry;
    return u * u + v * v <= 1;
}

double normalized_degrees(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    double turn = std::fmod(degrees, 360.0); /* exact */
    if (turn > 180)
        turn -= 360;
    else if (turn <= -180)
        turn += 360;
    return turn;
}

Point unit_direction(double degrees)
{
    double turn = normalized_degrees(degrees);
    if (turn == 0)
        return {1, 0};
    if (turn == 90)
        return {0, 1};
    if (turn == 180)
        return {-1, 0};
    if (turn == -90)
        return {0, -1};
    return {std::cos(radians(turn)), std::sin(radians(turn))};
}

double direction_degrees(Point v)
{
    if (v.y == 0) /* the axes exactly */
        return v.x >= 0 ? 0 : 180;
    if (v.x == 0)
        return v.y > 0 ? 90 : -90;
    return normalized_degrees(std::atan2(v.y, v.x) * 180 / PI);
}

Point turned(Point v, double degrees)
{
    Point u = unit_direction(degrees);
    return {u.x * v.x - u.y * v.y, u.y * v.x + u.x * v.y};
}

Bounds turned_ellipse_bounds(const TurnedEllipse &ellipse)
{
    Point u = unit_direction(ellipse.degrees);
    double rx = std::fabs(ellipse.rx), ry = std::fabs(ellipse.ry);
    double half_width = std::hypot(rx * u.x, ry * u.y);
    double half_height = std::hypot(rx * u.y, ry * u.x);
    Bounds box;
    box.add(ellipse.centre - Point{half_width, half_height});
    box.add(ellipse.centre + Point{half_width, half_height});
    return box;
}

std::vector<Cubic> turned_ellipse_cubics(const TurnedEllipse &ellipse)
{
    const double arm = 0.5522847498307936; /* 4/3 (sqrt 2 - 1): the usual quarter circle */
    Point x_axis = turned({ellipse.rx, 0}, ellipse.degrees);
    Point y_axis = turned({0, ellipse.ry}, ellipse.degrees);
    Point ends[5] = {x_axis, y_axis, -1 * x_axis, -1 * y_axis, x_axis};
    Point arms[5] = {y_axis, -1 * x_axis, -1 * y_axis, x_axis, y_axis};
    std::vector<Cubic> quarters;
    for (int i = 0; i < 4; i++) {
        Point from = ellipse.centre + ends[i], to = ellipse.centre + ends[i + 1];
        quarters.push_back({from, from + arm * arms[i], to - arm * arms[i + 1], to});
    }
    return quarters;
}

namespace
{

/* p in the ellipse's own frame, where it stands upright about its centre. */
Point into_ellipse_frame(Point p, const TurnedEllipse &ellipse)
{
    return ellipse.centre + turned(p - ellipse.centre, -ellipse.degrees);
}

} // namespace

double squared_distance_to_turned_ellipse(Point p, const TurnedEllipse &ellipse)
{
    return squared_distance_to_ellipse(into_ellipse_frame(p, ellipse),
                                       {ellipse.centre, ellipse.rx, ellipse.ry});
}

bool point_in_turned_ellipse(Point p, const TurnedEllipse &ellipse)
{
    return point_in_ellipse(into_ellipse_frame(p, ellipse),
                            {ellipse.centre, ellipse.rx, ellipse.ry});
}

/* The flattened curve is within tolerance of the curve both ways, so the
 * distance to it is within tolerance of the distance to the curve. */
double squared_distance_to_cubic(Point p, const Cubic &curve, double tolerance)
{
    int pieces = flattening_pieces(curve, tolerance);
    double nearest = squared_length(p - curve.p0);
    Point previous = curve.p0;
    for (int i = 1; i <= pieces; i++) {
        Point next = cubic_point(curve, double(i) / pieces);
        nearest = std::min(nearest, squared_distance_to_segment(p, previous, next));
        previous = next;
    }
    return nearest;
}

namespace
{

/*
 * What the edge from a to b adds to the winding number of p: +1 or -1 when
 * it crosses the ray from p to the right downwards or upwards, 0 when it
 * misses.  An end on the ray counts as lying below it, so that two edges
 * meeting there count once.
 */
int winding_of_edge(Point p, Point a, Point b)
{
    if ((a.y <= p.y) == (b.y <= p.y))
        return 0;
    double crossing_x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (crossing_x <= p.x)
        return 0;
    return b.y > a.y ? 1 : -1;
}

bool inside_by_rule(int winding, FillRule rule)
{
    return rule == FillRule::nonzero ? winding != 0 : winding % 2 != 0;
}

Bounds control_bounds(const Cubic &curve)
{
    Bounds bounds;
    for (Point p : {curve.p0, curve.p1, curve.p2, curve.p3})
        bounds.add(p);
    return bounds;
}

/*
 * What the curve adds to the winding number of p.  Outside the box of its
 * control points the curve winds round p as its chord does (curve and chord
 * close a loop inside the box), so only curves near p need flattening.
 */
int winding_of_cubic(Point p, const Cubic &curve, double tolerance, std::vector<Point> &scratch)
{
    if (!control_bounds(curve).contains(p))
        return winding_of_edge(p, curve.p0, curve.p3);
    scratch.clear();
    cubic_flatten(curve, tolerance, scratch);
    int winding = 0;
    Point previous = curve.p0;
    for (Point next : scratch) {
        winding += winding_of_edge(p, previous, next);
        previous = next;
    }
    return winding;
}

} // namespace

bool point_in_polygon(Point p, const std::vector<Point> &polygon, FillRule rule)
{
    if (polygon.empty())
        return false;
    int winding = 0;
    Point previous = polygon.back();
    for (Point next : polygon) {
        winding += winding_of_edge(p, previous, next);
        previous = next;
    }
    return inside_by_rule(winding, rule);
}

Cubic segment_cubic(Point from, const PathSegment &segment)
{
    return {from, segment.control1, segment.control2, segment.end};
}

bool point_in_path(Point p, const Path &path, FillRule rule, double tolerance)
{
    std::vector<Point> scratch;
    int winding = 0;
    for (const Subpath &subpath : path) {
        Point from = subpath.start;
        for (const PathSegment &segment : subpath.segments) {
            winding += segment.curve
                           ? winding_of_cubic(p, segment_cubic(from, segment), tolerance, scratch)
                           : winding_of_edge(p, from, segment.end);
            from = segment.end;
        }
        winding += winding_of_edge(p, from, subpath.start);
    }
    return inside_by_rule(winding, rule);
}

Bounds polyline_bounds(const std::vector<Point> &points)
{
    Bounds bounds;
    for (Point p : points)
        bounds.add(p);
    return bounds;
}

Bounds path_bounds(const Path &path)
{
    Bounds bounds;
    for (const Subpath &subpath : path) {
        Point from = subpath.start;
        bounds.add(from);
        for (const PathSegment &segment : subpath.segments) {
            if (segment.curve)
                bounds.add(cubic_bounds(segment_cubic(from, segment)));
            else
                bounds.add(segment.end);
            from = segment.end;
        }
    }
    return bounds;
}

bool segment_meets_bounds(Point a, Point b, const Bounds &box)
{
    /* Clips the parameter range [0, 1] of a + t (b - a) to each side in turn:
     * the point crosses a side where its gap to it, shrinking at the rate as t
     * grows, reaches 0. */
    Point along = b - a;
    const double rate[4] = {-along.x, along.x, -along.y, along.y};
    const double gap[4] = {a.x - box.min_x, box.max_x - a.x, a.y - box.min_y, box.max_y - a.y};
    double enter = 0, leave = 1;
    for (int side = 0; side < 4; side++) {
        if (rate[side] == 0) {
            if (gap[side] < 0)
                return false;
            continue;
        }
        double t = gap[side] / rate[side];
        if (rate[side] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    return true;
}

namespace
{

/* Calls visit(from, piece) for each piece of the outline, a subpath without
 * segments giving a line of no length at its start. */
template <typename Visit> void for_each_outline_piece(const Path &path, Visit visit)
{
    for (const Subpath &subpath : path) {
        Point from = subpath.start;
        for (const PathSegment &segment : subpath.segments) {
            visit(from, segment);
            from = segment.end;
        }
        if (subpath.closed || subpath.segments.empty())
            visit(from, PathSegment{false, {}, {}, subpath.start});
    }
}

double squared_distance_to_bounds(Point p, const Bounds &box)
{
    double dx = std::max({box.min_x - p.x, 0.0, p.x - box.max_x});
    double dy = std::max({box.min_y - p.y, 0.0, p.y - box.max_y});
    return dx * dx + dy * dy;
}

bool bounds_meet(const Bounds &a, const Bounds &b)
{
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

bool polyline_meets_bounds(Point from, const std::vector<Point> &points, const Bounds &box)
{
    for (Point next : points) {
        if (segment_meets_bounds(from, next, box))
            return true;
        from = next;
    }
    return false;
}

} // namespace

/* A curve lies in the box of its control points, so only curves whose box
 * comes nearer than the nearest piece so far need measuring. */
double squared_distance_to_path(Point p, const Path &path, double tolerance)
{
    double nearest = std::numeric_limits<double>::infinity();
    for_each_outline_piece(path, [&](Point from, const PathSegment &piece) {
        if (!piece.curve) {
            nearest = std::min(nearest, squared_distance_to_segment(p, from, piece.end));
            return;
        }
        Cubic curve = segment_cubic(from, piece);
        if (squared_distance_to_bounds(p, control_bounds(curve)) < nearest)
            nearest = std::min(nearest, squared_distance_to_cubic(p, curve, tolerance));
    });
    return nearest;
}

bool path_outline_meets(const Path &path, const Bounds &box, double tolerance)
{
    bool meets = false;
    std::vector<Point> flattened;
    for_each_outline_piece(path, [&](Point from, const PathSegment &piece) {
        if (meets)
            return;
        if (!piece.curve) {
            meets = segment_meets_bounds(from, piece.end, box);
            return;
        }
        Cubic curve = segment_cubic(from, piece);
        if (!bounds_meet(control_bounds(curve), box))
            return;
        flattened.clear();
        cubic_flatten(curve, tolerance, flattened);
        meets = polyline_meets_bounds(from, flattened, box);
    });
    return meets;
}
