/*
 * What the drawing primitives leave in a real back buffer: handles,
 * polylines, polygons and ellipses, their fills, dashes and pen widths under
 * zoom and scroll.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "test_paint_buffer.h"

namespace
{

const int side = 64; /* every test buffer is side x side pixels */

void polyline(std::vector<CElem::tPoint> points, int width = 1, int solid = 1)
{
    draw_multiline(points.data(), int(points.size()), outline.red, outline.green, outline.blue,
                   width, solid);
}

void polygon(std::vector<CElem::tPoint> points, int filled, int width = 1, int solid = 1)
{
    draw_polygon(points.data(), int(points.size()), fill.red, fill.green, fill.blue, outline.red,
                 outline.green, outline.blue, width, solid, filled);
}

void ellipse(double cx, double cy, double rx, double ry, int filled)
{
    draw_ellipse(cx, cy, rx, ry, fill.red, fill.green, fill.blue, outline.red, outline.green,
                 outline.blue, 1, 1, filled);
}

class Primitives : public BackBufferTest
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(side, side, below);
    }
};

/* ---- handles ---- */

struct HandleCase {
    const char *name;
    double zoom, scroll_x, scroll_y;
    CElem::tPoint at;       /* world */
    int centre_x, centre_y; /* picture */
};

class Handles : public Primitives, public testing::WithParamInterface<HandleCase>
{
};

/* A handle: colour on px - 4 .. px + 3, a black frame around it from px - 5 to px + 4. */
guint32 handle_pixel(int x, int y, int cx, int cy)
{
    auto within = [&](int low, int high) {
        return x >= cx + low && x <= cx + high && y >= cy + low && y <= cy + high;
    };
    if (within(-4, 3))
        return handle.shown();
    return within(-5, 4) ? black : below;
}

TEST_P(Handles, AreTenPixelsSquareWithABlackFrame)
{
    const HandleCase &c = GetParam();
    set_view(c.zoom, c.scroll_x, c.scroll_y);

    draw_points(&c.at, 1, handle.red, handle.green, handle.blue);

    EXPECT_EQ(read_back_buffer().differences(
                  [&](int x, int y) { return handle_pixel(x, y, c.centre_x, c.centre_y); }),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Handles,
    testing::Values(HandleCase{"AtTheCornerOnlyTheInsidePartShows", 1.0, 0, 0, {0, 0}, 0, 0},
                    HandleCase{"ZoomedOutKeepTheirSize", 0.125, 0, 0, {160, 160}, 20, 20},
                    HandleCase{"ZoomedInKeepTheirSize", 8.0, 0, 0, {2.5, 2.5}, 20, 20},
                    HandleCase{"FollowTheScroll", 1.0, -3, 5, {27, 45}, 30, 40}),
    case_name<HandleCase>);

TEST_F(Primitives, EveryPointOfAnElementGetsAHandle)
{
    const CElem::tPoint points[] = {{10, 10}, {40, 20}};
    draw_points(points, 2, handle.red, handle.green, handle.blue);

    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(10, 10), handle.shown());
    EXPECT_EQ(picture.at(40, 20), handle.shown());
    EXPECT_EQ(picture.at(25, 15), below);
}

/* ---- shapes that draw nothing ---- */

struct NothingCase {
    const char *name;
    void (*draw)();
};

class DrawsNothing : public Primitives, public testing::WithParamInterface<NothingCase>
{
};

TEST_P(DrawsNothing, LeavesTheBufferAsItWas)
{
    GetParam().draw();
    EXPECT_EQ(read_back_buffer().differences([](int, int) { return below; }), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawsNothing,
                         testing::Values(NothingCase{"PolylineOfOnePoint",
                                                     [] {
                                                         polyline({{10, 10}});
                                                     }},
                                         NothingCase{"PolylineWithoutPoints", [] { polyline({}); }},
                                         NothingCase{"PolygonOfTwoPoints",
                                                     [] {
                                                         polygon({{10, 10}, {50, 50}}, 0);
                                                     }},
                                         NothingCase{"FilledPolygonOfTwoPoints",
                                                     [] {
                                                         polygon({{10, 10}, {50, 50}}, 1);
                                                     }},
                                         NothingCase{"HandlesOfNoPoints",
                                                     [] {
                                                         draw_points(nullptr, 0, handle.red,
                                                                     handle.green, handle.blue);
                                                     }}),
                         case_name<NothingCase>);

TEST(BeforeTheFirstConfigure, PrimitivesAndGridDrawNothingAndComplainNot)
{
    ASSERT_EQ(bbuf, nullptr);
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    const CElem::tPoint points[] = {{0, 0}, {10, 0}, {0, 10}};

    draw_grid();
    draw_points(points, 3, 0, 0, 0);
    draw_line(0, 0, 10, 10, 0, 0, 0, 1, 1);
    draw_multiline(points, 3, 0, 0, 0, 1, 1);
    draw_polygon(points, 3, 0, 0, 0, 0, 0, 0, 1, 1, 1);
    draw_ellipse(5, 5, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 1);

    EXPECT_EQ(bbuf, nullptr);
}

/* ---- where shapes show ---- */

enum Ink { BELOW, OUTLINE, FILL };

struct Probe {
    int x, y; /* picture */
    Ink ink;
};

struct ShapeCase {
    const char *name;
    double zoom, scroll_x, scroll_y;
    void (*draw)();
    std::vector<Probe> probes;
};

class Shapes : public Primitives, public testing::WithParamInterface<ShapeCase>
{
};

TEST_P(Shapes, ShowOutlineAndFillWhereTheyLie)
{
    const ShapeCase &c = GetParam();
    set_view(c.zoom, c.scroll_x, c.scroll_y);

    c.draw();

    Picture picture = read_back_buffer();
    const guint32 shown[] = {below, outline.shown(), fill.shown()};
    for (const Probe &probe : c.probes)
        EXPECT_EQ(picture.at(probe.x, probe.y), shown[probe.ink])
            << "at (" << probe.x << "," << probe.y << ")";
}

const std::vector<CElem::tPoint> triangle = {{10, 10}, {50, 10}, {10, 50}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    testing::Values(
        ShapeCase{"PolylineOfTwoPointsIsOneSegment",
                  1.0,
                  0,
                  0,
                  [] {
                      polyline({{10, 10}, {50, 10}});
                  },
                  {{10, 10, OUTLINE},
                   {30, 10, OUTLINE},
                   {50, 10, OUTLINE},
                   {30, 12, BELOW},
                   {55, 10, BELOW}}},
        ShapeCase{"PolylineDrawsEachOfItsSegments",
                  1.0,
                  0,
                  0,
                  [] {
                      polyline({{10, 10}, {50, 10}, {50, 50}});
                  },
                  {{30, 10, OUTLINE}, {50, 30, OUTLINE}, {30, 30, BELOW}, {10, 50, BELOW}}},
        ShapeCase{"ZigZagPolylineJoinsEachPointToTheNext",
                  1.0,
                  0,
                  0,
                  [] {
                      polyline({{4, 10}, {20, 50}, {36, 10}, {52, 50}});
                  },
                  {{12, 30, OUTLINE},
                   {28, 30, OUTLINE},
                   {44, 30, OUTLINE},
                   {12, 10, BELOW},
                   {28, 50, BELOW},
                   {44, 10, BELOW}}},
        ShapeCase{"SingleLineSegment",
                  1.0,
                  0,
                  0,
                  [] { draw_line(20, 10, 20, 50, outline.red, outline.green, outline.blue, 1, 1); },
                  {{20, 10, OUTLINE}, {20, 30, OUTLINE}, {20, 50, OUTLINE}, {22, 30, BELOW}}},
        ShapeCase{"UnfilledTriangleIsClosedBackToItsFirstPoint",
                  1.0,
                  0,
                  0,
                  [] { polygon(triangle, 0); },
                  {{30, 10, OUTLINE},
                   {30, 30, OUTLINE},
                   {10, 30, OUTLINE},
                   {20, 20, BELOW},
                   {45, 45, BELOW}}},
        ShapeCase{"FilledTriangleShowsTheFillInside",
                  1.0,
                  0,
                  0,
                  [] { polygon(triangle, 1); },
                  {{30, 10, OUTLINE},
                   {30, 30, OUTLINE},
                   {10, 30, OUTLINE},
                   {20, 20, FILL},
                   {45, 45, BELOW}}},
        ShapeCase{"WideOutlineCoversTheRimOfTheFill",
                  1.0,
                  0,
                  0,
                  [] { polygon(triangle, 1, 6); },
                  {{30, 12, OUTLINE}, {12, 30, OUTLINE}, {20, 20, FILL}}},
        ShapeCase{"PolygonFollowsZoomAndScroll",
                  2.0,
                  -10,
                  -5,
                  [] {
                      polygon({{0, 0}, {20, 0}, {0, 20}}, 1);
                  },
                  {{40, 10, OUTLINE},
                   {20, 30, OUTLINE},
                   {40, 30, OUTLINE},
                   {28, 18, FILL},
                   {50, 40, BELOW}}},
        ShapeCase{"UnfilledEllipseIsOnlyItsOutline",
                  1.0,
                  0,
                  0,
                  [] { ellipse(32, 32, 20, 10, 0); },
                  {{12, 32, OUTLINE},
                   {52, 32, OUTLINE},
                   {32, 22, OUTLINE},
                   {32, 42, OUTLINE},
                   {32, 32, BELOW},
                   {10, 32, BELOW},
                   {32, 20, BELOW}}},
        ShapeCase{"FilledEllipseShowsTheFillInside",
                  1.0,
                  0,
                  0,
                  [] { ellipse(32, 32, 20, 10, 1); },
                  {{12, 32, OUTLINE},
                   {32, 22, OUTLINE},
                   {32, 32, FILL},
                   {50, 32, FILL},
                   {14, 23, BELOW}}},
        ShapeCase{"EllipseFollowsZoomAndScroll",
                  4.0,
                  10,
                  10,
                  [] { ellipse(18, 18, 5, 2.5, 1); },
                  {{12, 32, OUTLINE}, {52, 32, OUTLINE}, {32, 32, FILL}, {32, 17, BELOW}}}),
    case_name<ShapeCase>);

/* ---- pen widths ---- */

struct WidthCase {
    const char *name;
    double zoom;
    int width;
    bool polygon; /* a rectangle's top edge, else a polyline */
    int pixels;   /* thickness across the line */
};

class PenWidth : public Primitives, public testing::WithParamInterface<WidthCase>
{
};

TEST_P(PenWidth, ScalesWithTheZoom)
{
    const WidthCase &c = GetParam();
    set_view(c.zoom, 0, 0);
    /* A horizontal edge from picture (10, 32) to (54, 32). */
    double left = 10 / c.zoom, right = 54 / c.zoom, top = 32 / c.zoom, bottom = 60 / c.zoom;
    if (c.polygon)
        polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, 0, c.width);
    else
        polyline({{left, top}, {right, top}}, c.width);

    Picture picture = read_back_buffer();
    int thickness = 0;
    for (int y = 0; y < 32 + side / 4; y++)
        thickness += picture.at(32, y) == outline.shown();
    EXPECT_EQ(thickness, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, PenWidth,
                         testing::Values(WidthCase{"OneUnitAtZoom1IsOnePixel", 1.0, 1, false, 1},
                                         WidthCase{"OneUnitAtZoom4IsFourPixels", 4.0, 1, false, 4},
                                         WidthCase{"RubberBandAtZoom4IsFourPixels", 4.0, 1, true,
                                                   4},
                                         WidthCase{"ZoomedOutNeverVanishes", 0.125, 15, false, 1},
                                         WidthCase{"HalfPixelsAreDropped", 0.5, 7, true, 3},
                                         WidthCase{"WideAtZoom2", 2.0, 5, false, 10}),
                         case_name<WidthCase>);

/* ---- dashes ---- */

struct DashCase {
    const char *name;
    int filled;
    Ink in_the_gaps;
};

class DashedOutline : public Primitives, public testing::WithParamInterface<DashCase>
{
};

TEST_P(DashedOutline, ShowsWhatLiesBelowInItsGaps)
{
    const DashCase &c = GetParam();
    polygon({{8, 8}, {56, 8}, {56, 56}, {8, 56}}, c.filled, 1, 0);

    Picture picture = read_back_buffer();
    std::set<guint32> along_the_top;
    for (int x = 12; x <= 52; x++)
        along_the_top.insert(picture.at(x, 8));
    const guint32 gap = c.in_the_gaps == FILL ? fill.shown() : below;
    EXPECT_EQ(along_the_top, (std::set<guint32>{outline.shown(), gap}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DashedOutline,
                         testing::Values(DashCase{"Unfilled", 0, BELOW},
                                         DashCase{"Filled", 1, FILL}),
                         case_name<DashCase>);

/* ---- ellipse radii ---- */

class EllipseRadii : public Primitives, public testing::WithParamInterface<CElem::tPoint>
{
};

TEST_P(EllipseRadii, NegativeRadiiPaintTheSamePixels)
{
    ellipse(10, 10, 5, 3, 1);
    Picture positive = read_back_buffer();
    make_back_buffer(side, side, below);

    ellipse(10, 10, GetParam().x, GetParam().y, 1);

    EXPECT_EQ(read_back_buffer().differences([&](int x, int y) { return positive.at(x, y); }), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EllipseRadii,
                         testing::Values(CElem::tPoint{-5, -3}, CElem::tPoint{-5, 3},
                                         CElem::tPoint{5, -3}));

TEST_F(Primitives, EllipseOutlineTouchesTheBoxItsRadiiSpan)
{
    ellipse(10, 10, 5, 3, 0);

    Picture picture = read_back_buffer();
    int left = side, right = -1, top = side, bottom = -1;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            if (picture.at(x, y) == outline.shown()) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    /* The box at (5, 7) of size 10 x 6, outline pixels on both of its edges. */
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 15);
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, 13);
}

} // namespace
