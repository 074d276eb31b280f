/*
 * Plane geometry for curved outlines: points, affine maps, cubic Bezier
 * segments, SVG elliptical arcs turned into cubics, distances and inside
 * tests.  Plain numbers only: nothing here draws, reads files or keeps
 * state.
 *
 * Coordinates are world coordinates (x to the right, y downwards), so a
 * positive angle turns from the x axis towards the y axis: clockwise on the
 * screen, as in SVG.  Angles are in degrees.
 */
#ifndef PENTARI_GEOMETRY_H
#define PENTARI_GEOMETRY_H

#include <limits>
#include <optional>
#include <vector>

/* A point, or a vector between two points. */
struct Point {
    double x = 0, y = 0;
};

inline Point operator+(Point p, Point q)
{
    return {p.x + q.x, p.y + q.y};
}
inline Point operator-(Point p, Point q)
{
    return {p.x - q.x, p.y - q.y};
}
inline Point operator*(double s, Point p)
{
    return {s * p.x, s * p.y};
}
inline double dot(Point p, Point q)
{
    return p.x * q.x + p.y * q.y;
}
inline double squared_length(Point v)
{
    return dot(v, v);
}

/* An axis-aligned box; the default one is empty and grows by add(). */
struct Bounds {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();

    bool empty() const { return min_x > max_x; }
    bool contains(Point p) const
    {
        return min_x <= p.x && p.x <= max_x && min_y <= p.y && p.y <= max_y;
    }
    void add(Point p);
    void add(const Bounds &other);
};

/*
 * The affine map (x, y) -> (a x + c y + e, b x + d y + f): the six numbers of
 * SVG's matrix(a b c d e f).  The default one is the identity.
 */
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

Affine affine_translate(double dx, double dy);
Affine affine_scale(double sx, double sy);
Affine affine_rotate(double degrees);
Affine affine_rotate_about(double degrees, Point centre);
Affine affine_skew_x(double degrees);
Affine affine_skew_y(double degrees);

/*
 * The matrix product: outer * inner maps a point by inner first, then by
 * outer, which is the order of SVG's transform="outer inner".
 */
Affine operator*(const Affine &outer, const Affine &inner);

/* The map that undoes m; nothing when m flattens the plane onto a line or
 * a point (or has a number that is not finite). */
std::optional<Affine> affine_inverse(const Affine &m);

Point affine_apply(const Affine &m, Point p);
/* A difference of two points: the translation does not apply. */
Point affine_apply_to_vector(const Affine &m, Point v);

/*
 * Whether the horizontal and the vertical directions go to the horizontal
 * and the vertical directions (in either order): an upright ellipse stays
 * an upright ellipse.  Scales, mirrors and quarter turns do; skews and other
 * turns do not.
 */
bool affine_keeps_upright(const Affine &m);

/*
 * Whether m is a rotation with a uniform scale (mirrored or not) and a
 * translation: it keeps angles and proportions, so any ellipse, however
 * turned, stays an ellipse with the same ratio of radii.  A skew or a
 * non-uniform scale after a rotation is not.
 */
bool affine_is_similarity(const Affine &m);

/* A cubic Bezier segment from p0 to p3 with the control points p1 and p2. */
struct Cubic {
    Point p0, p1, p2, p3;
};

/* The point at parameter t, 0 at p0 and 1 at p3. */
Point cubic_point(const Cubic &curve, double t);

/* The two halves at parameter t: first runs from p0 to the point at t, second
 * from there to p3, each the exact same curve as its part of the whole. */
struct CubicHalves {
    Cubic first, second;
};
CubicHalves cubic_split(const Cubic &curve, double t);

/* The smallest box around the curve itself (not its control points). */
Bounds cubic_bounds(const Cubic &curve);

/* Most pieces flattening gives one cubic, whatever the tolerance. */
enum { CUBIC_MAX_PIECES = 4096 };

/*
 * Appends to out the polyline that follows the curve within tolerance:
 * every point of the curve lies within tolerance of the polyline and every
 * point of the polyline within tolerance of the curve.  p0 is left out and
 * p3 comes last, so that the pieces of a path chain without repeats.  A
 * curve that would need more than CUBIC_MAX_PIECES pieces (a tolerance
 * tiny beside its size) gets that many.
 */
void cubic_flatten(const Cubic &curve, double tolerance, std::vector<Point> &out);

/* The quadratic Bezier segment from p0 to p2 with the control point p1 as the
 * same curve written as a cubic. */
Cubic quadratic_to_cubic(Point p0, Point p1, Point p2);

/*
 * An elliptical arc as SVG's path data gives it: from the current point to
 * `to` on an ellipse with radii rx and ry whose x axis is turned by
 * x_axis_rotation; of the (up to) four arcs that fit, large_arc picks one
 * over 180 degrees and sweep one that runs in the positive angle direction.
 */
struct SvgArc {
    Point from, to;
    double rx = 0, ry = 0, x_axis_rotation = 0;
    bool large_arc = false, sweep = false;
};

/* Most cubics one arc gives, whatever the tolerance. */
enum { ARC_MAX_PIECES = 256 };

/*
 * Appends to out a run of cubics from arc.from to arc.to that stays within
 * tolerance of the true arc.  Out-of-range parameters are taken as SVG's
 * implementation notes say: equal end points give nothing, a zero radius
 * gives a straight line (one cubic), negative radii count as positive,
 * radii too small to reach from one end to the other are scaled up just
 * enough, and the angle counts modulo 360.  Numbers that are not finite
 * give nothing.
 */
void arc_to_cubics(const SvgArc &arc, std::vector<Cubic> &out, double tolerance = 0.01);

/* The squared distance from p to the nearest point of the segment a b. */
double squared_distance_to_segment(Point p, Point a, Point b);

/* The squared distance from p to the curve, the distance itself right to
 * within tolerance. */
double squared_distance_to_cubic(Point p, const Cubic &curve, double tolerance);

/* An upright ellipse: its centre and its two radii, of either sign. */
struct Ellipse {
    Point centre;
    double rx = 0, ry = 0;
};

/* The squared distance from p to the nearest point of the ellipse's outline.  An
 * ellipse without width or height is the line between its ends. */
double squared_distance_to_ellipse(Point p, const Ellipse &ellipse);

/* Whether p lies inside the ellipse or on it; never for one without width or height. */
bool point_in_ellipse(Point p, const Ellipse &ellipse);

/* The angle in (-180, 180] degrees that is the same turn as degrees; 0 for one that is
 * not finite. */
double normalized_degrees(double degrees);
/* The unit vector at the angle from the x axis; exact at multiples of 90 degrees. */
Point unit_direction(double degrees);
/* The angle of the vector from the x axis, in (-180, 180]; 0 for the zero vector. */
double direction_degrees(Point v);
/* v turned by the angle, exactly at multiples of 90 degrees. */
Point turned(Point v, double degrees);

/* An ellipse turned about its centre: rx lies along the direction at `degrees`, ry at
 * right angles to it, clockwise on the screen. */
struct TurnedEllipse {
    Point centre;
    double rx = 0, ry = 0, degrees = 0;
};

/* The smallest box around the outline. */
Bounds turned_ellipse_bounds(const TurnedEllipse &ellipse);
/* The outline as four cubics, one per quarter, from the end of the rx axis through the
 * end of the ry axis; each meets the ellipse at its ends and strays from it by less
 * than 0.03 % of the larger radius. */
std::vector<Cubic> turned_ellipse_cubics(const TurnedEllipse &ellipse);
double squared_distance_to_turned_ellipse(Point p, const TurnedEllipse &ellipse);
bool point_in_turned_ellipse(Point p, const TurnedEllipse &ellipse);

/* How a point is found inside outlines that overlap or cross themselves. */
enum class FillRule { nonzero, even_odd };

/* Whether p is inside the polygon through the points (closed from the last
 * back to the first).  Points exactly on an edge may count either way. */
bool point_in_polygon(Point p, const std::vector<Point> &polygon, FillRule rule);

/* One piece of a subpath: a line, or a cubic with two control points, from
 * where the piece before ended to `end`. */
struct PathSegment {
    bool curve = false;
    Point control1, control2; /* for a curve only */
    Point end;
};

/* A run of pieces from `start`.  The outline of a closed subpath runs on from
 * its last end back to start; the fill closes every subpath either way. */
struct Subpath {
    Point start;
    std::vector<PathSegment> segments;
    bool closed = true;
};

typedef std::vector<Subpath> Path;

/* The cubic that a curved piece stands for, given where it starts. */
Cubic segment_cubic(Point from, const PathSegment &segment);

/* Whether p is inside the filled path; points within tolerance of a curve
 * may count either way. */
bool point_in_path(Point p, const Path &path, FillRule rule, double tolerance);

Bounds polyline_bounds(const std::vector<Point> &points);
/* The smallest box around the path's outline, curves tightly. */
Bounds path_bounds(const Path &path);

/* Whether the segment a b has a point in the box, its sides included. */
bool segment_meets_bounds(Point a, Point b, const Bounds &box);

/*
 * The outline of a path is its segments, the closing line of each closed
 * subpath, and the start of a subpath without segments.  The squared
 * distance from p to it (+inf for no subpaths), and whether it has a point
 * in the box, both right to within tolerance at the curves.
 */
double squared_distance_to_path(Point p, const Path &path, double tolerance);
bool path_outline_meets(const Path &path, const Bounds &box, double tolerance);

#endif
