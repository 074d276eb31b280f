/*
 * The geometry of the three element kinds: their handles, the distance a
 * click is measured by, the rectangle test, and what each asks to be drawn.
 */
#include <limits>

#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

// Builds polylines, polygons and ellipses from point lists and compares boundary(), distance() and
// inside() with tables of expected results. Each row makes its own element, so rows do not affect
// one another. The numbers are whole, which lets points and squared distances be compared exactly.
// Elements without points are checked for all three methods: no handles, an infinite distance, and
// never inside.
const double INF = std::numeric_limits<double>::infinity();
const Points TRIANGLE = {{0, 0}, {30, 0}, {0, 40}};
const Points SQUARE = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const Points LINE = {{0, 0}, {100, 0}};
const Points ELLIPSE = {{0, 0}, {100, 50}};             /* centre, corner */
const Points ELLIPSE_UP_LEFT = {{100, 100}, {130, 80}}; /* rx = 30, ry = -20 */

// A polygon gives its vertices and then the four corners of its bounds, from the least x and y
// round by the greatest x: (10,-5), (-20,30), (40,0) add (-20,-5), (40,-5), (40,30), (-20,30). A
// single vertex therefore gives five equal points. An ellipse gives its centre, then eight points
// round its box, starting at centre minus radii. The radii keep their sign, so with ry = -20 the
// first is (100-30, 100+20) = (70,120).
TEST(Handles, AreThePickedElementsKeyPointsInOrder)
{
    struct Case {
        const char *what;
        Kind kind;
        Points points, handles;
    } cases[] = {
        {"one-point polyline", Kind::lines, {{3, 4}}, {{3, 4}}},
        {"polyline", Kind::lines, {{5, 1}, {-2, 8}, {7, 7}}, {{5, 1}, {-2, 8}, {7, 7}}},
        {"triangle",
         Kind::polygon,
         TRIANGLE,
         {{0, 0}, {30, 0}, {0, 40}, {0, 0}, {30, 0}, {30, 40}, {0, 40}}},
        {"polygon with vertices in no order",
         Kind::polygon,
         {{10, -5}, {-20, 30}, {40, 0}},
         {{10, -5}, {-20, 30}, {40, 0}, {-20, -5}, {40, -5}, {40, 30}, {-20, 30}}},
        {"one-point polygon", Kind::polygon, {{5, 7}}, {{5, 7}, {5, 7}, {5, 7}, {5, 7}, {5, 7}}},
        {"ellipse with its corner up and right",
         Kind::ellipse,
         ELLIPSE_UP_LEFT,
         {{100, 100},
          {70, 120},
          {100, 120},
          {130, 120},
          {130, 100},
          {130, 80},
          {100, 80},
          {70, 80},
          {70, 100}}},
        {"ellipse ignores points after the corner",
         Kind::ellipse,
         {{0, 0}, {10, 20}, {99, 99}},
         {{0, 0},
          {-10, -20},
          {0, -20},
          {10, -20},
          {10, 0},
          {10, 20},
          {0, 20},
          {-10, 20},
          {-10, 0}}},
        {"one-point ellipse", Kind::ellipse, {{8, 9}}, {{8, 9}}},
        {"ellipse with zero radii", Kind::ellipse, {{5, 5}, {5, 5}}, Points(9, {5, 5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The order counts as well as the points, so code that picks a handle by its index depends
        // on these lists.
        EXPECT_EQ(handles_of(*make_elem(c.kind, c.points)), c.handles);
    }
}

// With no points the result is null and the count is not written, so a caller must look at the
// pointer before it uses the count.
TEST(Handles, NoneWithoutPointsAndTheCountIsLeftAlone)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse}) {
        SCOPED_TRACE(kind_name(kind));
        unsigned count = 12345;
        EXPECT_EQ(make_elem(kind)->boundary(&count), nullptr);
        EXPECT_EQ(count, 12345u);
    }
}

// The pick points are the vertices, or for an ellipse its centre and four axis ends; segments,
// curve and box corners do not count. The click (70,35) lies near the curve of radii 100 and 50,
// yet its nearest pick point is the axis end (100,0): 30² + 35² = 2125. Without points the
// distance is infinite, so such an element cannot be the nearest.
TEST(Distance, IsSquaredToTheNearestPickPointOnly)
{
    struct Case {
        const char *what;
        Kind kind;
        Points points;
        CElem::tPoint click;
        // Squared, so 25 means 5 units away.
        double expected;
    } cases[] = {
        {"polyline without points", Kind::lines, {}, {0, 0}, INF},
        {"one-point polyline", Kind::lines, {{3, 4}}, {0, 0}, 25},
        {"middle of a segment is far", Kind::lines, LINE, {50, 0}, 2500},
        {"near the first vertex", Kind::lines, LINE, {3, 4}, 25},
        {"near the last vertex", Kind::lines, LINE, {100, 10}, 100},
        {"polygon without points", Kind::polygon, {}, {0, 0}, INF},
        {"centre of a square is far", Kind::polygon, SQUARE, {50, 50}, 5000},
        {"near a square's corner", Kind::polygon, SQUARE, {98, 97}, 13},
        {"ellipse without points", Kind::ellipse, {}, {0, 0}, INF},
        {"ellipse centre", Kind::ellipse, ELLIPSE, {0, 0}, 0},
        {"near the right axis end", Kind::ellipse, ELLIPSE, {103, 4}, 25},
        {"near the left axis end", Kind::ellipse, ELLIPSE, {-97, 0}, 9},
        {"near the bottom axis end", Kind::ellipse, ELLIPSE, {0, 53}, 9},
        {"near the top axis end", Kind::ellipse, ELLIPSE, {0, -48}, 4},
        {"near the curve is far", Kind::ellipse, ELLIPSE, {70, 35}, 2125},
        {"negative radii reach the same ends", Kind::ellipse, ELLIPSE_UP_LEFT, {70, 103}, 9},
        {"one-point ellipse", Kind::ellipse, {{10, 10}}, {13, 14}, 25},
        {"zero radii", Kind::ellipse, {{5, 5}, {5, 5}}, {8, 9}, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(make_elem(c.kind, c.points)->distance(c.click), c.expected);
    }
}

// Uses the same pick points as the distance. With the left edge at -99 the ellipse's axis end
// (-100,0) falls out, so it is partly but not wholly inside. A rectangle that meets just a segment
// or the curve holds no pick point and fails both ways.
TEST(Inside, WholeNeedsEveryPickPointAndPartialOne)
{
    struct Case {
        const char *what;
        Kind kind;
        Points points;
        // Opposite corners in either order; points on the edges count as inside.
        CElem::tPoint a, b;
        bool whole_expected, partial_expected;
    } cases[] = {
        {"line with one end in", Kind::lines, LINE, {-10, -10}, {10, 10}, false, true},
        {"corners swapped", Kind::lines, LINE, {110, 10}, {-10, -10}, true, true},
        {"vertices on the edges count",
         Kind::lines,
         {{0, 0}, {10, 10}},
         {0, 0},
         {10, 10},
         true,
         true},
        {"a segment crossing alone is not inside",
         Kind::lines,
         {{-50, 0}, {50, 0}},
         {-10, -10},
         {10, 10},
         false,
         false},
        {"rectangle elsewhere", Kind::lines, LINE, {200, 200}, {300, 300}, false, false},
        {"square with one corner in", Kind::polygon, SQUARE, {-1, -1}, {50, 50}, false, true},
        {"square all in, dragged up and left",
         Kind::polygon,
         SQUARE,
         {100, 100},
         {0, 0},
         true,
         true},
        {"rectangle inside a square holds no vertex",
         Kind::polygon,
         SQUARE,
         {10, 10},
         {90, 90},
         false,
         false},
        {"ellipse centre in", Kind::ellipse, ELLIPSE, {-10, -10}, {10, 10}, false, true},
        {"axis ends on the bounds", Kind::ellipse, ELLIPSE, {100, 50}, {-100, -50}, true, true},
        {"left axis end out", Kind::ellipse, ELLIPSE, {-99, -50}, {100, 50}, false, true},
        {"rectangle over the curve only", Kind::ellipse, ELLIPSE, {60, 30}, {80, 45}, false, false},
        {"negative radii", Kind::ellipse, ELLIPSE_UP_LEFT, {70, 80}, {130, 120}, true, true},
        {"one-point ellipse tests its centre",
         Kind::ellipse,
         {{5, 5}},
         {0, 0},
         {10, 10},
         true,
         true},
        {"one-point ellipse outside", Kind::ellipse, {{5, 5}}, {6, 6}, {10, 10}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CElem> elem = make_elem(c.kind, c.points);
        // The third argument asks for the whole element when true and for at least one pick point
        // when false.
        EXPECT_EQ(elem->inside(c.a, c.b, true), c.whole_expected) << "whole";
        EXPECT_EQ(elem->inside(c.a, c.b, false), c.partial_expected) << "partial";
    }
}

// "All points are inside" is trivially true of no points, so the whole test has to rule out an
// empty element by itself.
TEST(Inside, AnElementWithoutPointsIsNeverInside)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse}) {
        SCOPED_TRACE(kind_name(kind));
        std::unique_ptr<CElem> elem = make_elem(kind);
        // The rectangle is huge, so a false result can come from nothing but the lack of points.
        EXPECT_FALSE(elem->inside({-1e9, -1e9}, {1e9, 1e9}, true));
        EXPECT_FALSE(elem->inside({-1e9, -1e9}, {1e9, 1e9}, false));
    }
}

} // namespace
