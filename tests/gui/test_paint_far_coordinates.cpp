/*
 * Shapes that reach far beyond the canvas, as a user meets them after
 * zooming in on a drawing made zoomed out: pixels tens of thousands away from
 * the canvas, where the display's 16-bit coordinates would wrap round.  What
 * of such a shape lies on the canvas shows where it belongs, and nothing of
 * it shows anywhere else.
 *
 * Every test looks at zoom 8, where one world unit is eight pixels and a pen
 * of width 1 is eight pixels wide, into a buffer of 200 x 100 pixels.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "model/dash_lengths.h"
#include "test_paint_buffer.h"

namespace
{

const int buffer_width = 200, buffer_height = 100; /* pixels */

/* World coordinates whose pixels at zoom 8 lie a whole 16-bit turn away from the given pixel. */
double wrapped_right(int pixel)
{
    return (65536 + pixel) / 8.0;
}

double wrapped_left(int pixel)
{
    return (-65536 + pixel) / 8.0;
}

/* Draws the element with its points in list order, in the test's colours, width 1. */
void draw_styled(CElem &&elem, const std::vector<CElem::tPoint> &points, int filled, int solid = 1)
{
    for (const CElem::tPoint &p : points)
        elem.addPoint(elem.npoints, p.x, p.y);
    elem.fg = {outline.red, outline.green, outline.blue};
    elem.bg = {fill.red, fill.green, fill.blue};
    elem.width = 1;
    elem.dash = solid ? CElem::DASH_SOLID : CElem::DASH_DASHED;
    elem.filled = filled;
    draw_one(elem);
}

void line(double x1, double y1, double x2, double y2)
{
    draw_styled(CElemLines(0), {{x1, y1}, {x2, y2}}, 0);
}

void polyline(std::vector<CElem::tPoint> points)
{
    draw_styled(CElemLines(0), points, 0);
}

void polygon(std::vector<CElem::tPoint> points, int filled)
{
    draw_styled(CElemPolygon(0), points, filled);
}

void ellipse(double cx, double cy, double rx, double ry, int filled)
{
    draw_styled(CElemEllipse(), {{cx, cy}, {cx + rx, cy + ry}}, filled);
}

void handles(std::vector<CElem::tPoint> points)
{
    draw_points(points.data(), int(points.size()), handle.red, handle.green, handle.blue);
}

class FarCoordinates : public BackBufferTest
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(buffer_width, buffer_height, below);
    }
};

/* ---- what shows on the canvas ---- */

enum Ink { BELOW, OUTLINE, FILL };

/* The pixels from (x1, y1) to (x2, y2) along a row or a column, all of one ink. */
struct Span {
    int x1, y1, x2, y2;
    Ink ink;
};

struct ShapeCase {
    const char *name;
    double scroll_x, scroll_y;
    void (*draw)();
    std::vector<Span> spans;
};

class FarShapes : public FarCoordinates, public testing::WithParamInterface<ShapeCase>
{
};

/* Where the span's pixels differ from its ink: empty when nowhere. */
std::string span_differences(const Picture &picture, const Span &span)
{
    const guint32 shown[] = {below, outline.shown(), fill.shown()};
    bool along_row = span.x2 > span.x1;
    int length = along_row ? span.x2 - span.x1 : span.y2 - span.y1;
    int wrong = 0;
    std::string first;
    for (int i = 0; i <= length; i++) {
        int x = along_row ? span.x1 + i : span.x1, y = along_row ? span.y1 : span.y1 + i;
        if (picture.at(x, y) != shown[span.ink] && wrong++ == 0)
            first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ, the first at " + first;
}

TEST_P(FarShapes, ShowTheirPartOnTheCanvasWhereItLies)
{
    const ShapeCase &c = GetParam();
    set_view(8.0, c.scroll_x, c.scroll_y);

    c.draw();

    Picture picture = read_back_buffer();
    for (const Span &span : c.spans)
        EXPECT_EQ(span_differences(picture, span), "")
            << "span (" << span.x1 << "," << span.y1 << ") to (" << span.x2 << "," << span.y2
            << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarShapes,
    testing::Values(
        /* Picture (8, 40) to (40000, 40). */
        ShapeCase{"LongLineCoversItsRowAcrossTheCanvas",
                  0,
                  0,
                  [] { line(1, 5, 5000, 5); },
                  {{8, 40, 199, 40, OUTLINE},
                   {0, 40, 2, 40, BELOW},
                   {0, 30, 199, 30, BELOW},
                   {0, 50, 199, 50, BELOW}}},
        /* Picture (80, 40) to (37760, 40), then back to (80, 80). */
        ShapeCase{"FarEndOfAPolylineSeenScrolledToItsStart",
                  -1500,
                  0,
                  [] {
                      polyline({{-1490, 5}, {3220, 5}, {-1490, 10}});
                  },
                  {{80, 40, 199, 40, OUTLINE},
                   {80, 80, 199, 80, OUTLINE},
                   {0, 40, 74, 40, BELOW},
                   {0, 60, 199, 60, BELOW}}},
        /* Picture (80, -40000) to (80, 80). */
        ShapeCase{"LineFromFarAboveComesDownItsColumn",
                  0,
                  0,
                  [] { line(10, -5000, 10, 10); },
                  {{80, 0, 80, 80, OUTLINE}, {80, 86, 80, 99, BELOW}, {70, 0, 70, 99, BELOW}}},
        /* Picture y = x / 3, from (-24000, -8000) to (48000, 16000). */
        ShapeCase{"DiagonalLineKeepsItsSlope",
                  0,
                  0,
                  [] { line(-3000, -1000, 6000, 2000); },
                  {{30, 10, 30, 10, OUTLINE},
                   {90, 30, 90, 30, OUTLINE},
                   {150, 50, 150, 50, OUTLINE},
                   {90, 20, 90, 20, BELOW},
                   {90, 40, 90, 40, BELOW}}},
        ShapeCase{"LineToAHugeCoordinate",
                  0,
                  0,
                  [] { line(1, 5, 1e300, 5); },
                  {{8, 40, 199, 40, OUTLINE}, {0, 50, 199, 50, BELOW}}},
        ShapeCase{"LineFromMinusAHugeCoordinate",
                  0,
                  0,
                  [] { line(10, -1e300, 10, 10); },
                  {{80, 0, 80, 80, OUTLINE}, {70, 0, 70, 99, BELOW}}},
        /* Picture (0, 0) to (40000, 40000). */
        ShapeCase{"FilledSquareReachingFarFillsTheCanvas",
                  0,
                  0,
                  [] {
                      polygon({{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}}, 1);
                  },
                  {{10, 1, 199, 1, OUTLINE},
                   {1, 10, 1, 99, OUTLINE},
                   {10, 50, 199, 50, FILL},
                   {100, 10, 100, 99, FILL},
                   {10, 99, 199, 99, FILL}}},
        ShapeCase{"UnfilledSquareReachingFarShowsItsNearEdges",
                  0,
                  0,
                  [] {
                      polygon({{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}}, 0);
                  },
                  {{10, 1, 199, 1, OUTLINE},
                   {1, 10, 1, 99, OUTLINE},
                   {10, 50, 199, 50, BELOW},
                   {100, 10, 100, 99, BELOW},
                   {199, 10, 199, 99, BELOW}}},
        /* Its long side runs across the canvas along x + 3y = 150; its corners lie far away. */
        ShapeCase{"TriangleFromFarLeftAndAboveShowsItsLongSide",
                  0,
                  0,
                  [] {
                      polygon({{-5000, -5000}, {-5000, 40150 / 24.0}, {15018.75, -5000}}, 1);
                  },
                  {{0, 50, 0, 50, OUTLINE},
                   {75, 25, 75, 25, OUTLINE},
                   {150, 0, 150, 0, OUTLINE},
                   {0, 0, 130, 0, FILL},
                   {0, 0, 0, 30, FILL},
                   {170, 0, 199, 0, BELOW},
                   {0, 70, 0, 99, BELOW},
                   {100, 40, 199, 40, BELOW}}},
        /* A circle of radius 40000 pixels round the middle of the canvas. */
        ShapeCase{"FilledEllipseAroundTheCanvasFillsIt",
                  0,
                  0,
                  [] { ellipse(12.5, 6.25, 5000, 5000, 1); },
                  {{0, 0, 199, 0, FILL}, {0, 50, 199, 50, FILL}, {0, 99, 199, 99, FILL}}}),
    case_name<ShapeCase>);

/* ---- what must not show ---- */

struct NothingCase {
    const char *name;
    void (*draw)();
};

class FarAway : public FarCoordinates, public testing::WithParamInterface<NothingCase>
{
};

TEST_P(FarAway, DrawsNothingOnTheCanvas)
{
    set_view(8.0, 0, 0);

    GetParam().draw();

    EXPECT_EQ(read_back_buffer().differences([](int, int) { return below; }), "");
}

/* Each would land on the canvas if its pixels wrapped round. */
INSTANTIATE_TEST_SUITE_P(
    Cases, FarAway,
    testing::Values(
        NothingCase{"LineBeyondTheRight",
                    [] { line(wrapped_right(20), 5, wrapped_right(100), 5); }},
        NothingCase{"LineBeyondTheTop", [] { line(5, wrapped_left(20), 5, wrapped_left(90)); }},
        NothingCase{"PolylineBeyondTheLeft",
                    [] {
                        polyline({{wrapped_left(20), 5}, {wrapped_left(100), 5}});
                    }},
        NothingCase{"FilledPolygonBeyondTheBottom",
                    [] {
                        double top = wrapped_right(20), bottom = wrapped_right(80);
                        polygon({{2.5, top}, {12.5, top}, {12.5, bottom}}, 1);
                    }},
        NothingCase{"FilledEllipseBeyondTheRight",
                    [] { ellipse(wrapped_right(100), 6.25, 5, 5, 1); }},
        NothingCase{"UnfilledEllipseAroundTheCanvas", [] { ellipse(12.5, 6.25, 5000, 5000, 0); }},
        NothingCase{"HandleBeyondTheRight",
                    [] {
                        handles({{wrapped_right(12), 3.75}});
                    }},
        NothingCase{"HandleBeyondTheTopLeft",
                    [] {
                        handles({{wrapped_left(50), wrapped_left(30)}});
                    }}),
    case_name<NothingCase>);

/* A handle at picture (100, 50): colour on 96 .. 103, a black frame on 95 and 104. */
guint32 near_handle_pixel(int x, int y)
{
    auto within = [&](int low, int high) {
        return x >= 100 + low && x <= 100 + high && y >= 50 + low && y <= 50 + high;
    };
    if (within(-4, 3))
        return handle.shown();
    return within(-5, 4) ? black : below;
}

TEST_F(FarCoordinates, OnlyTheHandlesNearTheCanvasShow)
{
    set_view(8.0, 0, 0);

    handles({{wrapped_right(12), 3.75}, {12.5, 6.25}});

    EXPECT_EQ(read_back_buffer().differences(near_handle_pixel), "");
}

/* ---- ellipses whose box reaches far ---- */

struct EllipseCase {
    const char *name;
    double cx, cy, rx, ry; /* world */
    int filled;
};

class FarEllipses : public FarCoordinates, public testing::WithParamInterface<EllipseCase>
{
};

/* The true curve in picture coordinates at zoom 8, at the angle t (radians) that arcs count. */
struct Curve {
    double cx, cy, rx, ry; /* picture */

    double x(double t) const { return cx + rx * std::cos(t); }
    double y(double t) const { return cy - ry * std::sin(t); } /* picture y grows downwards */
    /* The unit normal pointing out of the ellipse. */
    void normal(double t, double *nx, double *ny) const
    {
        double gx = std::cos(t) / rx, gy = -std::sin(t) / ry;
        double length = std::hypot(gx, gy);
        *nx = gx / length;
        *ny = gy / length;
    }
};

bool on_canvas(double x, double y, int margin)
{
    return x >= margin && x < buffer_width - margin && y >= margin && y < buffer_height - margin;
}

/* Whether the outline colour lies within a pixel of a picture point. */
bool outline_near(const Picture &picture, double x, double y)
{
    int px = int(std::lround(x)), py = int(std::lround(y));
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (picture.at(px + dx, py + dy) == outline.shown())
                return true;
    return false;
}

guint32 pixel_at(const Picture &picture, double x, double y)
{
    return picture.at(int(std::lround(x)), int(std::lround(y)));
}

/*
 * Along the whole ellipse, at points a few pixels apart on the canvas: the
 * outline within a pixel of the curve; seven pixels out of the curve, past
 * the eight-pixel pen and the pixel its corners are put on, what lay below,
 * seven pixels into it the fill when filled.  Where a tip curves more
 * tightly than that, the probe inside would cross to the far side, so the
 * cases have round tips.
 */
TEST_P(FarEllipses, ShowTheirVisiblePartWhereTheCurveRuns)
{
    const EllipseCase &c = GetParam();
    set_view(8.0, 0, 0);
    ellipse(c.cx, c.cy, c.rx, c.ry, c.filled);

    Picture picture = read_back_buffer();
    const Curve curve = {c.cx * 8, c.cy * 8, c.rx * 8, c.ry * 8};
    double last_x = -100, last_y = -100;
    int checked = 0;
    for (double t = 0; t < 2 * G_PI; t += 1e-5) {
        double x = curve.x(t), y = curve.y(t);
        if (!on_canvas(x, y, 8) || std::hypot(x - last_x, y - last_y) < 5)
            continue;
        last_x = x;
        last_y = y;
        double nx, ny;
        curve.normal(t, &nx, &ny);
        EXPECT_TRUE(outline_near(picture, x, y)) << "on the curve at (" << x << "," << y << ")";
        EXPECT_EQ(pixel_at(picture, x + 7 * nx, y + 7 * ny), below)
            << "outside at (" << x << "," << y << ")";
        EXPECT_EQ(pixel_at(picture, x - 7 * nx, y - 7 * ny), c.filled ? fill.shown() : below)
            << "inside at (" << x << "," << y << ")";
        checked++;
    }
    EXPECT_GE(checked, 15) << "too little of the curve on the canvas to tell";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarEllipses,
    testing::Values(
        /* Centre picture (40100, 50), radii 40000 and 400: the left tip at (100, 50). */
        EllipseCase{"LeftTipOfAVeryWideEllipse", 5012.5, 6.25, 5000, 50, 0},
        /* Centre picture (-19820, 50): the right tip at (180, 50). */
        EllipseCase{"FilledRightTipOfAnEllipseFarToTheLeft", -2477.5, 6.25, 2500, 50, 1},
        /* Centre picture (100, 40020), radii 3200 and 40000: the top at (100, 20), curved
         * over 256 pixels, so that the probes seven pixels in stay inside. */
        EllipseCase{"FilledTopOfAVeryTallEllipse", 12.5, 5002.5, 400, 5000, 1},
        /* Centre picture (4e7, 50), beyond where cairo's numbers reach: the left tip at
         * (100, 50), radii 4e7 and 40000, curved over 40 pixels. */
        EllipseCase{"LeftTipOfAnEllipseBeyondCairosReach", 5e6 + 12.5, 6.25, 5e6, 5000, 1}),
    case_name<EllipseCase>);

/* ---- the conversion itself ---- */

TEST_F(FarCoordinates, HugeWorldCoordinatesGiveFarPixelsOfTheirSign)
{
    set_view(8.0, -1500, 1500);
    int px = 0, py = 0;

    world_to_picture(1e300, -1e300, &px, &py);

    EXPECT_GT(px, 1000000);
    EXPECT_LT(py, -1000000);
}

} // namespace

namespace
{

/* ---- dashes of clipped lines ---- */

/* A dashed segment between two pixels, in picture coordinates. */
struct DashedCase {
    const char *name;
    int x1, y1, x2, y2;
};

class ClippedDashes : public FarCoordinates, public testing::WithParamInterface<DashedCase>
{
};

/*
 * cairo takes coordinates up to some eight million itself: drawn from a
 * start a whole number of dash periods (64 pixels at zoom 8) nearer, inside
 * the clipping limit, the segment is the reference for the clipped one.
 * Pentari's dashes and a file's own lengths with an offset, of the same period.
 */
TEST_P(ClippedDashes, ContinueThePatternFromTheirFirstEnd)
{
    const DashedCase &c = GetParam();
    set_view(8.0, 0, 0);
    auto own = std::make_shared<const DashLengths>(DashLengths{{3, 2, 1, 2}, 2.5});
    for (std::shared_ptr<const DashLengths> lengths : {std::shared_ptr<const DashLengths>(), own}) {
        SCOPED_TRACE(lengths ? "the file's lengths" : "Pentari's dashes");
        auto dashed = [&](double x1, double y1, double x2, double y2) {
            CElemLines line(0);
            line.dash_lengths = lengths;
            draw_styled(std::move(line), {{x1 / 8, y1 / 8}, {x2 / 8, y2 / 8}}, 0, 0);
        };
        double length = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        double nearer = std::floor((length - 400) / 64) * 64; /* whole periods, to 400 px before */
        double ux = (c.x2 - c.x1) / length, uy = (c.y2 - c.y1) / length;
        make_back_buffer(buffer_width, buffer_height, below);
        dashed(c.x1 + nearer * ux, c.y1 + nearer * uy, c.x2, c.y2);
        Picture reference = read_back_buffer();

        make_back_buffer(buffer_width, buffer_height, below);
        dashed(c.x1, c.y1, c.x2, c.y2);

        EXPECT_EQ(read_back_buffer().differences([&](int x, int y) { return reference.at(x, y); }),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClippedDashes,
                         testing::Values(DashedCase{"FromFarLeft", -20000003, 50, 150, 50},
                                         DashedCase{"FromFarAbove", 60, -19999997, 60, 90},
                                         DashedCase{"FromFarRightPastTheCanvas", 21000005, 40, -30,
                                                    40}),
                         case_name<DashedCase>);

} // namespace
