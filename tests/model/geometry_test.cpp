/*
 * The plane geometry: affine maps, cubic curves, arcs and inside tests.
 * Approximations are checked against the true curves sampled densely, never
 * against a restatement of the code's own bounds.
 */
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "model/geometry.h"

// Stands outside the unnamed namespace so that gtest's message templates, which look in the
// namespace of the argument's type, can print a Point.
std::ostream &operator<<(std::ostream &out, Point p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

namespace
{

const double PI = 3.14159265358979323846;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Both coordinates are checked even if the first fails, since EXPECT does not stop the test. A
// margin of 0 asks for equal values.
void expect_near_point(Point actual, Point expected, double margin)
{
    EXPECT_NEAR(actual.x, expected.x, margin) << "actual " << actual << ", expected " << expected;
    EXPECT_NEAR(actual.y, expected.y, margin) << "actual " << actual << ", expected " << expected;
}

double distance(Point p, Point q)
{
    return std::sqrt(squared_length(p - q));
}

double distance_to_polyline(Point p, const std::vector<Point> &polyline)
{
    // Starting from the first point makes a polyline of one point work; an empty one is not
    // allowed. Squares are compared throughout and the root is taken once at the end.
    double nearest = squared_length(p - polyline.front());
    for (size_t i = 1; i < polyline.size(); i++)
        nearest = std::min(nearest, squared_distance_to_segment(p, polyline[i - 1], polyline[i]));
    return std::sqrt(nearest);
}

/* The curve at count + 1 equally spaced parameters. */
std::vector<Point> dense_samples(const Cubic &curve, int count)
{
    std::vector<Point> samples;
    // The last step divides count by itself, which is exactly 1, so the curve's end is among the
    // samples. count must be positive.
    for (int i = 0; i <= count; i++)
        samples.push_back(cubic_point(curve, double(i) / count));
    return samples;
}

/* The curve as the polyline that flattening gives, its start included. */
std::vector<Point> flattened(const Cubic &curve, double tolerance)
{
    // cubic_flatten() appends the points after the start and not the start itself, so it is put in
    // first. The number of chords is therefore size() - 1, which later tests rely on.
    std::vector<Point> polyline = {curve.p0};
    cubic_flatten(curve, tolerance, polyline);
    return polyline;
}

struct NamedCubic {
    const char *name;
    Cubic curve;
};

/* Shapes that stress the curve code: turns in both axes, a loop, a cusp, a
 * straight curve that runs back over itself, a point. */
const NamedCubic CURVES[] = {
    {"s-bend", {{0, 0}, {100, 0}, {0, 100}, {100, 100}}},
    {"arch", {{0, 0}, {30, -80}, {70, -80}, {100, 0}}},
    {"loop", {{0, 0}, {200, 100}, {-100, 100}, {100, 0}}},
    {"cusp", {{0, 0}, {100, 100}, {0, 100}, {100, 0}}},
    {"straight, running back", {{0, 0}, {100, 0}, {-50, 0}, {50, 0}}},
    {"tilted and off the origin", {{-300, 40}, {-250, -10}, {-120, 90}, {-200, 150}}},
    {"a point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
};

TEST(Affine, MapsPointsAsSvgTransformsDo)
{
    // The six numbers run column by column: {1, 2, 3, 4, 5, 6} takes (1, 1) to x = 1 + 3 + 5 = 9
    // and y = 2 + 4 + 6 = 12. Read row by row, they would give another point.
    struct Case {
        const char *name;
        Affine map;
        Point in, out;
    } cases[] = {
        {"identity", Affine(), {3, 4}, {3, 4}},
        {"matrix", {1, 2, 3, 4, 5, 6}, {1, 1}, {9, 12}},
        {"translate", affine_translate(3, -2), {1, 1}, {4, -1}},
        {"scale", affine_scale(2, -3), {1, 1}, {2, -3}},
        {"rotate turns x towards y", affine_rotate(90), {1, 0}, {0, 1}},
        {"rotate", affine_rotate(-30), {2, 0}, {std::sqrt(3.0), -1}},
        {"rotate about a point", affine_rotate_about(90, {1, 1}), {2, 1}, {1, 2}},
        {"rotate about keeps the centre", affine_rotate_about(37, {4, -9}), {4, -9}, {4, -9}},
        {"skewX", affine_skew_x(45), {0, 1}, {1, 1}},
        {"skewY", affine_skew_y(45), {1, 0}, {1, 1}},
        {"skewX leaves the x axis", affine_skew_x(30), {7, 0}, {7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_near_point(affine_apply(c.map, c.in), c.out, 1e-12);
    }
}

TEST(Affine, ProductAppliesTheInnerMapFirst)
{
    Point p = {1, 1};
    // Scaling first gives (2, 2) and then (12, 2); on the next line moving first gives (11, 1) and
    // then (22, 2). Whole numbers this small are exact in doubles, so the margin is 0.
    expect_near_point(affine_apply(affine_translate(10, 0) * affine_scale(2, 2), p), {12, 2}, 0);
    expect_near_point(affine_apply(affine_scale(2, 2) * affine_translate(10, 0), p), {22, 2}, 0);

    const Affine maps[] = {affine_rotate(30),
                           affine_skew_x(20),
                           {1, 2, 3, 4, 5, 6},
                           affine_translate(-7, 3),
                           affine_scale(0.5, 4)};
    // All 25 ordered pairs are tried, a map with itself included, so a product with its factors
    // swapped cannot pass by a lucky choice of maps that commute.
    for (const Affine &outer : maps)
        for (const Affine &inner : maps)
            expect_near_point(affine_apply(outer * inner, {3, -5}),
                              affine_apply(outer, affine_apply(inner, {3, -5})), 1e-12);
}

TEST(Affine, VectorsIgnoreTheTranslation)
{
    Affine m = affine_translate(100, 200) * affine_rotate(90) * affine_scale(2, 3);
    // (1, 1) is scaled to (2, 3) and turned to (-3, 2). Adding the translation would give (97,
    // 202).
    expect_near_point(affine_apply_to_vector(m, {1, 1}), {-3, 2}, 1e-12);
    Point a = {4, 5}, b = {-1, 7};
    // The difference of two mapped points loses the translation by itself, which gives an
    // independent value to compare with.
    expect_near_point(affine_apply_to_vector(m, a - b), affine_apply(m, a) - affine_apply(m, b),
                      1e-12);
}

TEST(Affine, InverseUndoesTheMap)
{
    // The scale by 1e-8 and 3e-8 has a determinant of only 3e-16 and yet a good inverse, so a
    // fixed threshold on the determinant would wrongly reject it.
    const Affine maps[] = {
        Affine(),
        affine_translate(-40, 12.5),
        affine_rotate_about(123, {50, -20}),
        affine_skew_x(60) * affine_skew_y(-20),
        affine_scale(1e-8, 3e-8),
        affine_scale(1e8, -1e7) * affine_rotate(10),
        {1, 2, 3, 4, 5, 6},
    };
    const Point points[] = {{0, 0}, {1, -1}, {250, 1e3}};
    for (const Affine &m : maps) {
        std::optional<Affine> inverse = affine_inverse(m);
        // ASSERT stops here on a missing inverse, since the lines below dereference it.
        ASSERT_TRUE(inverse.has_value());
        for (Point p : points) {
            SCOPED_TRACE(testing::Message() << "point " << p);
            // The margin grows with the point's distance from the origin, as rounding does: about
            // 1e-6 for (250, 1000) and 1e-9 at the origin itself.
            expect_near_point(affine_apply(*inverse, affine_apply(m, p)), p,
                              1e-9 * (1 + distance(p, {})));
            // Checks the other order, the inverse first and the map after it, by way of the
            // product.
            expect_near_point(affine_apply(m * *inverse, p), p, 1e-9 * (1 + distance(p, {})));
        }
    }
}

TEST(Affine, MapsOntoALineOrAPointHaveNoInverse)
{
    // For {1, 2, 2, 4} the determinant is 1 * 4 - 2 * 2 = 0. For {3, 0.3, 7, 0.7} rounding may
    // leave a tiny remainder of 2.1 - 2.1, so singularity has to be judged relative to the size of
    // the products. 1e-200 squared is 1e-400, which a double holds as 0.
    struct Case {
        const char *name;
        Affine map;
    } cases[] = {
        {"no width", affine_scale(0, 1)},
        {"no height", affine_scale(1, 0)},
        {"parallel columns", {1, 2, 2, 4, 9, 9}},
        {"parallel columns apart by rounding alone", {3, 0.3, 7, 0.7, 0, 0}},
        {"everything to one point", {0, 0, 0, 0, 5, 5}},
        {"a determinant that underflows", affine_scale(1e-200, 1e-200)},
        {"not a number", {NaN, 0, 0, 1, 0, 0}},
        {"infinite translation", {1, 0, 0, 1, INF, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(affine_inverse(c.map).has_value());
    }
}

TEST(Affine, TellsWhenAnEllipseStaysUprightOrKeepsItsShape)
{
    struct Case {
        const char *name;
        Affine map;
        // upright means that an ellipse with axes along x and y still has them so; similarity
        // means that all directions are scaled alike, mirroring allowed. A quarter turn of the
        // scale (2, 3) just swaps the axes: upright, but no similarity. A turn by 30 degrees is
        // the reverse.
        bool upright, similarity;
    } cases[] = {
        {"identity", Affine(), true, true},
        {"translate", affine_translate(5, 6), true, true},
        {"uniform scale", affine_scale(3, 3), true, true},
        {"mirror", affine_scale(-2, 2), true, true},
        {"non-uniform scale", affine_scale(2, 3), true, false},
        {"quarter turn", affine_rotate(90), true, true},
        {"quarter turn of a non-uniform scale", affine_rotate(-90) * affine_scale(2, 3), true,
         false},
        {"turn", affine_rotate(30), false, true},
        {"turn about a point", affine_rotate_about(45, {5, 5}), false, true},
        {"turn, mirrored", affine_scale(-1, 1) * affine_rotate(30), false, true},
        {"non-uniform scale after a turn", affine_scale(2, 3) * affine_rotate(30), false, false},
        {"turn after a non-uniform scale", affine_rotate(30) * affine_scale(2, 3), false, false},
        {"skewX", affine_skew_x(20), false, false},
        {"skewY", affine_skew_y(-5), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(affine_keeps_upright(c.map), c.upright);
        EXPECT_EQ(affine_is_similarity(c.map), c.similarity);
    }
}

TEST(Cubic, SplitHalvesJoinAndFollowTheWholeCurve)
{
    for (const NamedCubic &named : CURVES) {
        // At 0 and 1 one half shrinks to a point and the other is the whole curve, so the ends of
        // the range are covered too.
        for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
            SCOPED_TRACE(testing::Message() << named.name << " at " << t);
            const Cubic &curve = named.curve;
            CubicHalves halves = cubic_split(curve, t);
            // The join is compared for equality, not nearness: a gap of one rounding error would
            // still be a gap between the halves.
            EXPECT_EQ(halves.first.p3.x, halves.second.p0.x);
            EXPECT_EQ(halves.first.p3.y, halves.second.p0.y);
            expect_near_point(halves.first.p0, curve.p0, 0);
            expect_near_point(halves.second.p3, curve.p3, 0);
            // Steps of 1/8 are exact in binary, so the loop does reach s = 1.
            for (double s = 0; s <= 1; s += 0.125) {
                // The parameter s of the first half stands for s * t on the whole curve, and s of
                // the second for t + s * (1 - t). With t = 0.3 and s = 0.5 these are 0.15 and
                // 0.65.
                expect_near_point(cubic_point(halves.first, s), cubic_point(curve, s * t), 1e-10);
                expect_near_point(cubic_point(halves.second, s),
                                  cubic_point(curve, t + s * (1 - t)), 1e-10);
            }
        }
    }
}

TEST(Cubic, BoundsAreTheTightBoxOfTheCurve)
{
    for (const NamedCubic &named : CURVES) {
        SCOPED_TRACE(named.name);
        Bounds sampled = polyline_bounds(dense_samples(named.curve, 100000));
        Bounds bounds = cubic_bounds(named.curve);
        /* The samples lie on the curve, so they may only fall short of its
         * extremes, by the square of the tiny sampling step (or pass them by
         * rounding). */
        EXPECT_NEAR(bounds.min_x, sampled.min_x, 1e-6);
        EXPECT_NEAR(bounds.min_y, sampled.min_y, 1e-6);
        EXPECT_NEAR(bounds.max_x, sampled.max_x, 1e-6);
        EXPECT_NEAR(bounds.max_y, sampled.max_y, 1e-6);
        // The checks above would accept a box slightly too small. These four ask that it hold the
        // samples but for rounding, so a box that cuts into the curve fails.
        EXPECT_LE(bounds.min_x, sampled.min_x + 1e-12);
        EXPECT_LE(bounds.min_y, sampled.min_y + 1e-12);
        EXPECT_GE(bounds.max_x, sampled.max_x - 1e-12);
        EXPECT_GE(bounds.max_y, sampled.max_y - 1e-12);
    }
}

TEST(Cubic, FlatteningStaysWithinTheToleranceBothWays)
{
    for (const NamedCubic &named : CURVES) {
        /* The reference polyline strays from the curve by well under 1e-5. */
        std::vector<Point> curve = dense_samples(named.curve, 5000);
        for (double tolerance : {0.01, 0.3, 5.0}) {
            SCOPED_TRACE(testing::Message() << named.name << ", tolerance " << tolerance);
            std::vector<Point> polyline = flattened(named.curve, tolerance);
            // The end must be the curve's own last point, bit for bit, so that a following segment
            // starts where this one stops.
            EXPECT_EQ(polyline.back().x, named.curve.p3.x);
            EXPECT_EQ(polyline.back().y, named.curve.p3.y);
            // First direction: no part of the curve may lie far from the chords, which catches a
            // bend that was cut off. Curve points are measured against the polyline itself, so the
            // bare tolerance applies.
            double worst = 0;
            for (Point p : curve)
                worst = std::max(worst, distance_to_polyline(p, polyline));
            EXPECT_LE(worst, tolerance);
            worst = 0;
            // Second direction: no chord may wander from the curve. Chord ends alone would not
            // show it, so three points between them are measured. The reference is itself only a
            // polyline, hence the extra 1e-5.
            for (size_t i = 1; i < polyline.size(); i++)
                for (double s : {0.25, 0.5, 0.75})
                    worst = std::max(
                        worst, distance_to_polyline(
                                   polyline[i - 1] + s * (polyline[i] - polyline[i - 1]), curve));
            EXPECT_LE(worst, tolerance + 1e-5);
        }
    }
}

TEST(Cubic, FlatteningIsNotWasteful)
{
    /* The usual cubic for a quarter circle of radius 100: the fewest chords
     * that keep within 0.01 of the circle are 56. */
    double arm = 100 * 4.0 / 3 * std::tan(PI / 8);
    Cubic quarter = {{100, 0}, {100, arm}, {arm, 100}, {0, 100}};
    // The bound of 70 leaves a quarter more than the least possible 56, so the flattening need not
    // be optimal but cannot simply use its maximum or halve far too often.
    EXPECT_LE(flattened(quarter, 0.01).size() - 1, 70u);

    // The control points divide the line evenly, so the curve does not leave its chord and one
    // piece has to do.
    Cubic straight = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    EXPECT_EQ(flattened(straight, 0.01).size() - 1, 1u);
}

TEST(Cubic, FlatteningIsBoundedWhateverTheTolerance)
{
    const Cubic &curve = CURVES[0].curve;
    // No number of chords meets these tolerances, and comparisons with NaN are false. Each must
    // end at the cap, neither looping on nor falling back to one chord.
    for (double tolerance : {1e-300, 0.0, -1.0, NaN}) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
        EXPECT_EQ(flattened(curve, tolerance).size() - 1, size_t(CUBIC_MAX_PIECES));
    }
    // The square of 1e300 overflows to infinity, so an error estimate built on squared lengths may
    // be infinite or NaN here; the piece count must still come out as the cap.
    Cubic huge = {{0, 0}, {1e300, 0}, {-1e300, 1e300}, {0, 1}};
    EXPECT_EQ(flattened(huge, 1).size() - 1, size_t(CUBIC_MAX_PIECES));
}

TEST(Cubic, QuadraticBecomesTheSameCurve)
{
    // The last one starts with two equal points, so its direction at the start is zero, which the
    // conversion must not stumble over.
    struct Quadratic {
        Point p0, p1, p2;
    } quadratics[] = {
        {{0, 0}, {50, 100}, {100, 0}},
        {{-20, 5}, {300, -40}, {10, 10}},
        {{1, 1}, {1, 1}, {9, 1}},
    };
    for (const Quadratic &q : quadratics) {
        Cubic cubic = quadratic_to_cubic(q.p0, q.p1, q.p2);
        // A step of 1/16 is exact in binary, so t = 1 is reached and the end point is checked.
        for (double t = 0; t <= 1; t += 1.0 / 16) {
            SCOPED_TRACE(testing::Message() << "quadratic through " << q.p1 << " at " << t);
            // The quadratic written out with its own weights. For the first one at t = 0.5 they
            // are 1/4, 1/2 and 1/4, which gives (50, 50).
            Point expected = (1 - t) * (1 - t) * q.p0 + 2 * t * (1 - t) * q.p1 + t * t * q.p2;
            expect_near_point(cubic_point(cubic, t), expected, 1e-12);
        }
    }
}

TEST(Distance, ToASegmentIsToItsNearestPoint)
{
    struct Case {
        Point p, a, b;
        // The squared distance: (-3, 4) is 3 and 4 away from a, so 9 + 16 = 25. For the slanted
        // segment the nearest point is (0, 2), which gives 1 + 1 = 2. A segment that is a point
        // has length 0, so its length cannot be divided by.
        double expected;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 9},    /* beside the middle */
        {{-3, 4}, {0, 0}, {10, 0}, 25},  /* past a */
        {{13, -4}, {0, 0}, {10, 0}, 25}, /* past b */
        {{7, 0}, {0, 0}, {10, 0}, 0},    /* on it */
        {{0, 0}, {1, 1}, {3, 3}, 2},     /* beyond a, along its line */
        {{4, 5}, {1, 1}, {1, 1}, 25},    /* a segment that is a point */
        {{1, 1}, {-1, 1}, {1, 3}, 2},    /* slanted */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " to " << c.a << " " << c.b);
        EXPECT_NEAR(squared_distance_to_segment(c.p, c.a, c.b), c.expected, 1e-12);
        // Swapping the ends must change nothing; it also sends each case that lies past a through
        // the branch for b.
        EXPECT_NEAR(squared_distance_to_segment(c.p, c.b, c.a), c.expected, 1e-12);
    }
}

TEST(Distance, ToACubicIsRightWithinTheTolerance)
{
    for (const NamedCubic &named : CURVES) {
        std::vector<Point> curve = dense_samples(named.curve, 20000);
        Bounds box = cubic_bounds(named.curve);
        // Two probes lie on the curve, where the distance is 0 and any error of the approximation
        // shows in full.
        std::vector<Point> probes = {cubic_point(named.curve, 0.37), cubic_point(named.curve, 1)};
        // A grid of 7 by 7 probes in and around the curve's box. The added 10 keeps the grid from
        // collapsing when the box has no width or height: for the curve that is one point at (5,
        // 5) it still runs from 2.5 to 17.5.
        for (double u = -0.25; u <= 1.25; u += 0.25)
            for (double v = -0.25; v <= 1.25; v += 0.25)
                probes.push_back({box.min_x + u * (box.max_x - box.min_x + 10),
                                  box.min_y + v * (box.max_y - box.min_y + 10)});
        for (double tolerance : {0.01, 1.0}) {
            for (Point p : probes) {
                SCOPED_TRACE(testing::Message()
                             << named.name << " from " << p << ", tolerance " << tolerance);
                double found = std::sqrt(squared_distance_to_cubic(p, named.curve, tolerance));
                // The flattened curve may lie on either side of the true one, so the distance may
                // be too large or too small by the tolerance; 1e-5 covers the reference's own
                // chords.
                EXPECT_NEAR(found, distance_to_polyline(p, curve), tolerance + 1e-5);
            }
        }
    }
}

/* An arc given by its centre form, and so known exactly: the ellipse's
 * centre, radii and turn, and the angles (in degrees) it runs over before
 * the ellipse is turned. */
struct KnownArc {
    Point centre;
    double rx, ry, rotation, start, extent;

    // Takes the unit circle to the ellipse. Read from the right: stretch by the radii, turn, then
    // move to the centre. The turn must come after the stretch, or it would only slide points
    // along the circle.
    Affine placement() const
    {
        return affine_translate(centre.x, centre.y) * affine_rotate(rotation) *
               affine_scale(rx, ry);
    }
    // The angle is the one on the unit circle, not the direction seen from the centre. On radii of
    // 80 and 30 about (10, 20), 45 degrees gives about (66.6, 41.2), which is seen at only about
    // 21 degrees.
    Point at(double degrees) const
    {
        double angle = degrees * PI / 180;
        return affine_apply(placement(), {std::cos(angle), std::sin(angle)});
    }
    SvgArc endpoint_form() const
    {
        SvgArc arc;
        arc.from = at(start);
        arc.to = at(start + extent);
        arc.rx = rx;
        arc.ry = ry;
        arc.x_axis_rotation = rotation;
        // At exactly 180 degrees the flag is false, which does no harm: both arcs between the ends
        // are then half of the ellipse.
        arc.large_arc = std::fabs(extent) > 180;
        // Angles grow from x towards y, so a growing angle is a positive sweep.
        arc.sweep = extent > 0;
        return arc;
    }
};

const KnownArc ARCS[] = {
    {{0, 0}, 50, 50, 0, 0, 90},         {{0, 0}, 50, 50, 0, 0, -90},
    {{10, 20}, 80, 30, 0, 45, 270},     {{10, 20}, 80, 30, 0, 45, -270},
    {{-5, 5}, 40, 90, 30, 200, 100},    {{-5, 5}, 40, 90, 30, 200, -100},
    {{100, 0}, 60, 20, -45, 10, 300},   {{100, 0}, 60, 20, -45, 10, -300},
    {{0, 0}, 25, 25, 0, 180, 180},      {{0, 0}, 25, 25, 0, 180, -180},
    {{3, 4}, 1e5, 3e4, 15, -20, 350},   {{3, 4}, 0.2, 0.1, 75, 0, 5},
    {{0, 0}, 500, 200, 120, 90, 359.5}, {{0, 0}, 500, 200, 120, 90, -359.5},
};

/* The angle in degrees before the ellipse is turned of the ellipse point
 * that p stands for, and the distance from p to that point: never less than
 * the distance from p to the ellipse. */
struct EllipsePosition {
    double angle, distance;
};

EllipsePosition position_on(const KnownArc &known, Point p)
{
    // Undoes the placement, so that p is judged against the unit circle, where its angle can be
    // read off. The inverse is dereferenced unchecked, so both radii must be other than zero.
    Point unit = affine_apply(*affine_inverse(known.placement()), p);
    double angle = std::atan2(unit.y, unit.x) * 180 / PI;
    // at() puts that angle back on the true ellipse. The distance found can only overstate the
    // real one, so a check against the tolerance is strict.
    return {angle, distance(p, known.at(angle))};
}

/* The change from one angle to the next, taken the short way round. */
double angle_step(double from, double to)
{
    // The result lies between -180 and 180: from 170 to -170 the difference is -340, which becomes
    // 20. This also joins a start given as 200 to the -160 that atan2 finds at the same place, as
    // a step of 0.
    return std::remainder(to - from, 360.0);
}

TEST(Arc, CubicsFollowTheTrueArcWithinTheTolerance)
{
    for (const KnownArc &known : ARCS) {
        for (double tolerance : {0.01, 0.5}) {
            SCOPED_TRACE(testing::Message()
                         << "from " << known.start << " through " << known.extent << " on "
                         << known.rx << " by " << known.ry << " turned " << known.rotation
                         << ", tolerance " << tolerance);
            SvgArc arc = known.endpoint_form();
            std::vector<Cubic> cubics;
            arc_to_cubics(arc, cubics, tolerance);
            ASSERT_FALSE(cubics.empty());
            // The arc's own end points must come back unchanged. Computing them again from the
            // centre would leave rounding gaps to the neighbouring segments.
            EXPECT_EQ(cubics.front().p0.x, arc.from.x);
            EXPECT_EQ(cubics.front().p0.y, arc.from.y);
            EXPECT_EQ(cubics.back().p3.x, arc.to.x);
            EXPECT_EQ(cubics.back().p3.y, arc.to.y);

            /* Walking along the cubics never strays from the ellipse and
             * turns the arc's way, by the arc's whole angle. */
            double turned = 0, worst = 0, previous = known.start;
            for (size_t i = 0; i < cubics.size(); i++) {
                if (i > 0)
                    expect_near_point(cubics[i].p0, cubics[i - 1].p3, 0);
                // t = 0 is left out because the point is the previous cubic's end, already
                // visited. Steps of 1/64 keep the change of angle far below 180 degrees, where the
                // short way round would be ambiguous.
                for (double t = 1.0 / 64; t <= 1; t += 1.0 / 64) {
                    EllipsePosition position = position_on(known, cubic_point(cubics[i], t));
                    double step = angle_step(previous, position.angle);
                    // The product is negative just when the step goes against the extent,
                    // whichever sign the extent has; a step of zero is accepted.
                    EXPECT_GE(step * known.extent, 0) << "turns back at cubic " << i;
                    turned += step;
                    previous = position.angle;
                    worst = std::max(worst, position.distance);
                }
            }
            EXPECT_LE(worst, tolerance);
            // The sum tells the large arc from the small one: with an extent of 270 the wrong
            // choice would still follow an ellipse through both ends but would not add up to 270.
            EXPECT_NEAR(turned, known.extent, 1e-6);
        }
    }
}

TEST(Arc, AngleCountsModulo360)
{
    KnownArc known = {{10, -10}, 70, 20, 40, 30, 135};
    std::vector<Cubic> reference;
    arc_to_cubics(known.endpoint_form(), reference);
    /* The last one is exact as a double but its product with pi / 180 is not. */
    for (double rotation : {400.0, -320.0, 760.0, 360 * std::ldexp(1.0, 45) + 40}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        SvgArc arc = known.endpoint_form();
        // 360 * 2^45 + 40 is about 1.27e16, where doubles lie 2 apart, so it is held exactly and
        // its remainder by 360 is 40. Converting to radians before taking the remainder would lose
        // that 40.
        arc.x_axis_rotation = rotation;
        std::vector<Cubic> cubics;
        arc_to_cubics(arc, cubics);
        // Equal counts are asserted first because the loop indexes both vectors with the same i.
        ASSERT_EQ(cubics.size(), reference.size());
        for (size_t i = 0; i < cubics.size(); i++) {
            expect_near_point(cubics[i].p1, reference[i].p1, 1e-9);
            expect_near_point(cubics[i].p2, reference[i].p2, 1e-9);
            expect_near_point(cubics[i].p3, reference[i].p3, 1e-9);
        }
    }
}

TEST(Arc, NegativeRadiiCountAsPositive)
{
    KnownArc known = {{0, 0}, 60, 25, 10, 0, 220};
    std::vector<Cubic> reference;
    arc_to_cubics(known.endpoint_form(), reference);
    // All four pairs of signs are tried; the pair (1, 1) repeats the reference and so checks the
    // comparison itself.
    for (double sx : {1, -1})
        for (double sy : {1, -1}) {
            SvgArc arc = known.endpoint_form();
            arc.rx *= sx;
            arc.ry *= sy;
            std::vector<Cubic> cubics;
            arc_to_cubics(arc, cubics);
            ASSERT_EQ(cubics.size(), reference.size());
            for (size_t i = 0; i < cubics.size(); i++)
                expect_near_point(cubics[i].p1, reference[i].p1, 0);
        }
}

TEST(Arc, RadiiTooSmallAreScaledUpToAHalfEllipse)
{
    /* From (0, 0) to (10, 0) radii of 1 to 2 cannot reach: scaled to 5 by
     * 10, the arc is half of the ellipse about (5, 0), upwards on the
     * screen when it sweeps the positive way. */
    struct Case {
        // The scale is 5 / |rx|: 4.9 by 9.8 grows a little and 0.1 by 0.2 fifty times, both to 5
        // by 10. The large_arc flag varies without changing far_y, since after scaling both arcs
        // are halves.
        double rx;
        bool sweep, large_arc;
        double far_y;
    } cases[] = {{1, true, false, -10},
                 {3, true, true, -10},
                 {4.9, false, false, 10},
                 {0.1, false, true, 10},
                 {-2, true, false, -10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rx " << c.rx << ", sweep " << c.sweep << ", large " << c.large_arc);
        SvgArc arc;
        arc.from = {0, 0};
        arc.to = {10, 0};
        arc.rx = c.rx;
        arc.ry = 2 * c.rx;
        arc.sweep = c.sweep;
        arc.large_arc = c.large_arc;
        std::vector<Cubic> cubics;
        arc_to_cubics(arc, cubics);
        ASSERT_FALSE(cubics.empty());
        // 180 degrees is the start (0, 0). Going up to 360 passes 270, which is (5, -10); going
        // down to 0 passes 90, which is (5, 10).
        KnownArc known = {{5, 0}, 5, 10, 0, 180, c.sweep ? 180.0 : -180.0};
        Bounds reach;
        for (const Cubic &cubic : cubics) {
            reach.add(cubic_bounds(cubic));
            for (double t = 0; t <= 1; t += 1.0 / 32)
                EXPECT_LE(position_on(known, cubic_point(cubic, t)).distance, 0.01);
        }
        // The distance check above holds for either half of the ellipse, so the far side tells
        // which half was drawn.
        EXPECT_NEAR(c.far_y < 0 ? reach.min_y : reach.max_y, c.far_y, 0.01);
    }
}

TEST(Arc, DegenerateArcsGiveALineOrNothing)
{
    // Already in the output before the call, to show that arc_to_cubics() appends and leaves what
    // was there alone, also when it gives nothing. Its end is where the arcs below start, except
    // the last.
    Cubic earlier = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    struct Case {
        const char *name;
        SvgArc arc;
        // True where a single straight cubic is expected, false where nothing may be added. In
        // "beyond doubles" both ends are finite, but their difference of 2e308 overflows to
        // infinity.
        bool line;
    } cases[] = {
        {"equal end points", {{4, 4}, {4, 4}, 10, 10, 0, true, true}, false},
        {"zero rx", {{4, 4}, {10, -2}, 0, 10, 30, true, false}, true},
        {"zero ry", {{4, 4}, {10, -2}, 10, 0, 30, false, true}, true},
        {"not a number", {{4, 4}, {10, -2}, NaN, 10, 0, false, true}, false},
        {"infinite end", {{4, 4}, {INF, -2}, 10, 10, 0, false, true}, false},
        {"infinite angle", {{4, 4}, {10, -2}, 10, 10, INF, false, true}, false},
        {"beyond doubles", {{-1e308, 0}, {1e308, 0}, 1, 1, 0, false, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cubic> out = {earlier};
        arc_to_cubics(c.arc, out);
        // ASSERT, because out[1] is read below when a line is expected.
        ASSERT_EQ(out.size(), c.line ? 2u : 1u);
        expect_near_point(out[0].p3, earlier.p3, 0);
        if (!c.line)
            continue;
        const Cubic &line = out[1];
        expect_near_point(line.p0, c.arc.from, 0);
        expect_near_point(line.p3, c.arc.to, 0);
        // A cubic runs straight and stays between its ends when both control points lie on the
        // segment. The limit is on the squared distance, so 1e-20 allows 1e-10.
        for (Point control : {line.p1, line.p2})
            EXPECT_NEAR(squared_distance_to_segment(control, c.arc.from, c.arc.to), 0, 1e-20);
    }
}

TEST(Arc, PiecesAreBoundedWhateverTheTolerance)
{
    // Picked by its place in ARCS: the almost full ellipse of 359.5 degrees. Reordering that table
    // would change which arc is tested here.
    SvgArc arc = ARCS[12].endpoint_form();
    std::vector<Cubic> coarse, fine, zero;
    arc_to_cubics(arc, coarse, 1);
    arc_to_cubics(arc, fine, 1e-6);
    arc_to_cubics(arc, zero, 0);
    EXPECT_GT(fine.size(), coarse.size());
    // A tolerance of 0 cannot be met by cubics, so the count must stop at exactly the cap.
    EXPECT_EQ(zero.size(), size_t(ARC_MAX_PIECES));
}

TEST(PointInPolygon, FollowsTheFillRule)
{
    const std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Point> square_reversed = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const std::vector<Point> diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    const std::vector<Point> u_shape = {{0, 0}, {3, 0},  {3, 7},   {7, 7},
                                        {7, 0}, {10, 0}, {10, 10}, {0, 10}};
    /* Drawn in one stroke, so that its middle is wound twice. */
    const std::vector<Point> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    // A ray level with a corner meets two edges at once. From (2, 5) in the diamond the corner at
    // (10, 5) has to count as one crossing; from (-2, 5) two corners are passed and must cancel.
    // Level with the top, the two edges must count as both or neither.
    struct Case {
        const char *name;
        // A reference, so the polygons have to be named variables that outlive the table.
        const std::vector<Point> &polygon;
        Point p;
        // The rules differ just in the star's middle: a winding of 2 is not zero, so it is inside,
        // but it is even, so it is outside. In a tip the winding is 1 and both agree.
        bool nonzero, even_odd;
    } cases[] = {
        {"square, middle", square, {5, 5}, true, true},
        {"square, right", square, {15, 5}, false, false},
        {"square, left", square, {-1, 5}, false, false},
        {"square, above", square, {5, -1}, false, false},
        {"square the other way, middle", square_reversed, {5, 5}, true, true},
        {"diamond, level with a corner", diamond, {2, 5}, true, true},
        {"diamond, level with a corner, outside", diamond, {-2, 5}, false, false},
        {"diamond, level with the top", diamond, {3, 0}, false, false},
        {"u, in the notch", u_shape, {5, 3}, false, false},
        {"u, in an arm", u_shape, {1, 3}, true, true},
        {"u, in the base", u_shape, {5, 9}, true, true},
        {"star, middle", star, {50, 50}, true, false},
        {"star, a point", star, {50, 10}, true, true},
        {"star, outside", star, {5, 80}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(point_in_polygon(c.p, c.polygon, FillRule::nonzero), c.nonzero);
        EXPECT_EQ(point_in_polygon(c.p, c.polygon, FillRule::even_odd), c.even_odd);
    }
    // An empty polygon holds nothing, and no first or last point may be read from it.
    EXPECT_FALSE(point_in_polygon({0, 0}, {}, FillRule::nonzero));
}

// Leaves out the edge from the last point back to the first. A segment that begins with false is a
// straight line, so its two control points stay at their defaults. The list must not be empty.
Subpath polygon_subpath(const std::vector<Point> &points)
{
    Subpath subpath;
    subpath.start = points.front();
    for (size_t i = 1; i < points.size(); i++)
        subpath.segments.push_back({false, {}, {}, points[i]});
    return subpath;
}

/* A circle as two arcs, clockwise on the screen or not. */
Subpath circle_subpath(Point centre, double radius, bool clockwise)
{
    Point left = {centre.x - radius, centre.y}, right = {centre.x + radius, centre.y};
    std::vector<Cubic> cubics;
    // From left to right with a positive sweep the arc passes over the top of the screen, and the
    // second call returns along the bottom: clockwise. Both calls append to the same vector, so
    // the order of the calls is the order of the outline.
    arc_to_cubics({left, right, radius, radius, 0, false, clockwise}, cubics);
    arc_to_cubics({right, left, radius, radius, 0, false, clockwise}, cubics);
    Subpath subpath;
    subpath.start = left;
    for (const Cubic &cubic : cubics)
        subpath.segments.push_back({true, cubic.p1, cubic.p2, cubic.p3});
    return subpath;
}

// The ring is inside and the outside is not under either fill rule; only for IN_HOLE does the
// answer depend on the rule and on the directions of the outlines.
enum Place { IN_HOLE, IN_RING, OUTSIDE };

struct Probe {
    Point p;
    Place place;
};

/* Points around a ring about (50, 50) of inner radius 20 and outer radius
 * 50, in several directions, close to both outlines. */
std::vector<Probe> ring_probes()
{
    // 19.9 and 20.1, like 49.9 and 50.1, lie 0.1 from an outline: ten times the tolerance of 0.01
    // used by the test, so flattening cannot move a probe to the other side.
    const struct {
        double radius;
        Place place;
    } distances[] = {{0, IN_HOLE},  {10, IN_HOLE},   {19.9, IN_HOLE}, {20.1, IN_RING},
                     {35, IN_RING}, {49.9, IN_RING}, {50.1, OUTSIDE}, {80, OUTSIDE}};
    std::vector<Probe> probes;
    // At 0 degrees the probes are level with the centre, where the two arcs of each circle join,
    // so a joint counted twice or missed would show.
    for (double degrees : {0.0, 45.0, 100.0, 200.0, 270.0})
        for (const auto &d : distances) {
            double angle = degrees * PI / 180;
            probes.push_back(
                {{50 + d.radius * std::cos(angle), 50 + d.radius * std::sin(angle)}, d.place});
        }
    return probes;
}

TEST(PointInPath, HolesFollowTheFillRule)
{
    /* The squares are left open: closing them is the fill's part. */
    const Subpath outer_square = polygon_subpath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const std::vector<Probe> square_probes = {
        {{50, 50}, IN_HOLE},  {{26, 70}, IN_HOLE},  {{24, 70}, IN_RING}, {{5, 95}, IN_RING},
        {{50, 0.5}, IN_RING}, {{50, 110}, OUTSIDE}, {{-5, 50}, OUTSIDE}, {{100.5, 50}, OUTSIDE},
    };
    struct Shape {
        const char *name;
        Path path;
        std::vector<Probe> probes;
        // Same directions wind the hole 1 + 1 = 2 times, which nonzero fills; opposite ones give 1
        // - 1 = 0, which it leaves empty. Even-odd sees two outlines either way and leaves the
        // hole empty.
        bool hole_counts_under_nonzero;
    } shapes[] = {
        {"squares the same way",
         {outer_square, polygon_subpath({{25, 25}, {75, 25}, {75, 75}, {25, 75}})},
         square_probes,
         true},
        {"squares opposite ways",
         {outer_square, polygon_subpath({{25, 25}, {25, 75}, {75, 75}, {75, 25}})},
         square_probes,
         false},
        {"circles the same way",
         {circle_subpath({50, 50}, 50, true), circle_subpath({50, 50}, 20, true)},
         ring_probes(),
         true},
        {"circles opposite ways",
         {circle_subpath({50, 50}, 50, true), circle_subpath({50, 50}, 20, false)},
         ring_probes(),
         false},
    };
    for (const Shape &shape : shapes) {
        for (const Probe &probe : shape.probes) {
            SCOPED_TRACE(testing::Message() << shape.name << " at " << probe.p);
            // The expected answer under nonzero: the ring in any case, the hole only if both
            // outlines run the same way.
            bool nonzero = probe.place == IN_RING ||
                           (probe.place == IN_HOLE && shape.hole_counts_under_nonzero);
            EXPECT_EQ(point_in_path(probe.p, shape.path, FillRule::nonzero, 0.01), nonzero);
            EXPECT_EQ(point_in_path(probe.p, shape.path, FillRule::even_odd, 0.01),
                      probe.place == IN_RING);
        }
    }
    EXPECT_FALSE(point_in_path({0, 0}, {}, FillRule::nonzero, 0.01));
}

TEST(PointInPath, ACurveThatCrossesTheRayOftenCountsEachCrossing)
{
    /* A curve that runs down, back up and down again on its way to the
     * lower right, closed below: the ray to the right from a point level
     * with its middle crosses it up to three times. */
    Subpath wave;
    wave.start = {0, 0};
    // At the height 50 the curve passes x of about 1.3, 50 and 98.7. With the unwritten closing
    // edge at x = 0, the inside at that height is 0 to 1.3 and 50 to 98.7.
    wave.segments = {{true, {0, 300}, {100, -200}, {100, 100}},
                     {false, {}, {}, {100, 120}},
                     {false, {}, {}, {0, 120}}};
    struct Case {
        Point p;
        // From (0.5, 50) a ray to the right crosses three times and from (70, 50) once, so both
        // are inside. From (20, 50) it crosses twice and from (-5, 50) four times, the closing
        // edge included, so both are outside.
        bool inside;
    } cases[] = {{{-5, 50}, false},   {{0.5, 50}, true}, {{20, 50}, false}, {{70, 50}, true},
                 {{99.5, 50}, false}, {{50, 110}, true}, {{50, -5}, false}};
    // The same outline as a plain polygon, its curve flattened a hundred times finer than in the
    // calls under test.
    std::vector<Point> reference = flattened(segment_cubic(wave.start, wave.segments[0]), 1e-4);
    reference.push_back({100, 120});
    reference.push_back({0, 120});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p);
        // Checks the table itself against the polygon first, so a failure below points to the
        // handling of the path and not to a wrong expected value.
        ASSERT_EQ(point_in_polygon(c.p, reference, FillRule::even_odd), c.inside);
        EXPECT_EQ(point_in_path(c.p, {wave}, FillRule::even_odd, 0.01), c.inside);
        // The crossings alternate in direction, so the winding here is 0 or one turn and both
        // rules must agree.
        EXPECT_EQ(point_in_path(c.p, {wave}, FillRule::nonzero, 0.01), c.inside);
    }
}

TEST(Bounds, OfAPathHoldItsCurvesTightlyAndOfAPolylineItsPoints)
{
    Subpath arch;
    arch.start = {0, 0};
    arch.segments = {{true, {30, -80}, {70, -80}, {100, 0}}, {false, {}, {}, {100, 20}}};
    Subpath dot;
    // A subpath with no segments still counts by its start: this point alone sets min_x to -5.
    dot.start = {-5, 7};
    Bounds bounds = path_bounds({arch, dot});
    EXPECT_DOUBLE_EQ(bounds.min_x, -5);
    EXPECT_DOUBLE_EQ(bounds.min_y, -60); /* the arch's top, short of its control points */
    EXPECT_DOUBLE_EQ(bounds.max_x, 100);
    EXPECT_DOUBLE_EQ(bounds.max_y, 20);

    Bounds line = polyline_bounds({{3, 9}, {-2, 4}, {8, -1}});
    EXPECT_EQ(line.min_x, -2);
    EXPECT_EQ(line.min_y, -1);
    EXPECT_EQ(line.max_x, 8);
    EXPECT_EQ(line.max_y, 9);

    EXPECT_TRUE(path_bounds({}).empty());
    EXPECT_TRUE(polyline_bounds({}).empty());
    // A box around one point has no width or height but is not empty; empty() means that nothing
    // was added.
    EXPECT_FALSE(polyline_bounds({{0, 0}}).empty());
}

TEST(Bounds, ASegmentMeetsABoxWhereAnyOfItsPointsLiesInIt)
{
    Bounds box;
    box.add(Point{0, 0});
    box.add(Point{10, 10});
    // Sides and corners belong to the box. For "passing by a corner" the segment's own box
    // overlaps this one, yet at x = 0 the segment is already at y of about -1.3, so comparing
    // boxes is not enough. Segments of length 0 are included as points.
    struct Case {
        const char *what;
        Point a, b;
        bool meets;
    } cases[] = {
        {"inside", {2, 2}, {8, 8}, true},
        {"one end inside", {5, 5}, {50, 5}, true},
        {"through, both ends outside", {-5, 5}, {15, 5}, true},
        {"corner to corner outside", {-1, -1}, {11, 11}, true},
        {"touching a corner", {-5, 5}, {5, -5}, true},
        {"along a side", {-5, 10}, {15, 10}, true},
        {"a point on a side", {10, 3}, {10, 3}, true},
        {"passing by a corner", {-5, 4}, {4, -5.5}, false},
        {"short of the box", {-20, 5}, {-1, 5}, false},
        {"parallel outside", {-5, 11}, {15, 11}, false},
        {"a point outside", {12, 3}, {12, 3}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(segment_meets_bounds(c.a, c.b, box), c.meets);
        // Swapping the ends must not matter, so the entry and exit sides of the box are both
        // tried.
        EXPECT_EQ(segment_meets_bounds(c.b, c.a, box), c.meets) << "either direction";
    }
}

} // namespace
