/*
 * The style fields in the real back buffer: opacities blend with what lies
 * below, an outline that is off leaves nothing, dashes scale with the width,
 * and arrowheads sit on the ends of open outlines at every zoom.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "test_paint_buffer.h"

namespace
{

const int side = 160;

std::unique_ptr<CElem> line_of(std::vector<CElem::tPoint> points, double width)
{
    auto line = std::make_unique<CElemLines>(0);
    for (const CElem::tPoint &p : points)
        line->addPoint(line->npoints, p.x, p.y);
    line->fg = {outline.red, outline.green, outline.blue};
    line->width = width;
    return line;
}

std::unique_ptr<CElem> square(double x0, double y0, double size, Colour16 colour)
{
    auto square = std::make_unique<CElemPolygon>(0);
    for (CElem::tPoint p :
         {CElem::tPoint{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}})
        square->addPoint(square->npoints, p.x, p.y);
    square->fg = {0, 0, 0};
    square->bg = {colour.red, colour.green, colour.blue};
    square->filled = 1;
    return square;
}

int channel(guint32 rgb, int shift)
{
    return int(rgb >> shift & 0xff);
}

bool near(guint32 a, guint32 b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
            return false;
    return true;
}

class StylePixels : public BackBufferTest
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(side, side, below);
    }
};

} // namespace

/* A fill of opacity a over another: a of its colour, 1 - a of the one below, per channel. */
TEST_F(StylePixels, a_translucent_fill_blends_with_the_element_below)
{
    const Colour16 red = {0xffff, 0, 0};
    auto lower = square(20, 20, 60, fill);
    auto upper = square(50, 50, 60, red);
    upper->stroked = 0;
    upper->fill_opacity = 0.25;
    draw_elements({lower.get(), upper.get()});
    Picture picture = read_back_buffer();
    auto blend = [](guint32 over, guint32 under) {
        guint32 result = 0;
        for (int shift : {0, 8, 16})
            result |=
                guint32(std::lround(0.25 * channel(over, shift) + 0.75 * channel(under, shift)))
                << shift;
        return result;
    };
    EXPECT_TRUE(near(picture.at(65, 65), blend(red.shown(), fill.shown()), 2))
        << std::hex << picture.at(65, 65) << " over the lower square";
    EXPECT_TRUE(near(picture.at(95, 95), blend(red.shown(), below), 2))
        << std::hex << picture.at(95, 95) << " over the buffer";
    EXPECT_EQ(picture.at(35, 35), fill.shown()) << "the lower square alone";
}

/* Without its outline a filled square covers its interior and not a pixel of its rim. */
TEST_F(StylePixels, an_outline_that_is_off_leaves_only_the_fill)
{
    auto shape = square(40, 40, 40, fill);
    shape->width = 8;
    shape->stroked = 0;
    draw_one(*shape);
    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(60, 60), fill.shown());
    EXPECT_EQ(picture.at(41, 60), fill.shown()) << "inside the rim";
    EXPECT_EQ(picture.at(38, 60), below) << "where half the outline would be";
    EXPECT_EQ(picture.at(60, 37), below);
}

namespace
{

/* How much of a pixel of the row the outline covers, 0 to 1, by its green channel. */
double coverage(const Picture &picture, int x, int y)
{
    const double clear = channel(below, 8), full = channel(outline.shown(), 8);
    return (clear - channel(picture.at(x, y), 8)) / (clear - full);
}

/* Where the dashes along the row begin: the pixels at which the coverage rises past half. */
std::vector<int> dash_starts(const Picture &picture, int y)
{
    std::vector<int> starts;
    for (int x = 1; x < picture.width(); x++)
        if (coverage(picture, x, y) >= 0.5 && coverage(picture, x - 1, y) < 0.5)
            starts.push_back(x);
    return starts;
}

/* The length of the dash that begins near `start`: its coverage summed up to `end`. */
double dash_length(const Picture &picture, int y, int start, int end)
{
    double length = 0;
    for (int x = start - 1; x < end - 1; x++)
        length += coverage(picture, x, y);
    return length;
}

struct DashCase {
    const char *name;
    uint8_t dash;
    double width, zoom;
    double on;  /* pixels */
    int period; /* pixels */
};

const DashCase dash_cases[] = {
    {"dashed_width_1", CElem::DASH_DASHED, 1, 1, 4, 8},
    {"dashed_width_2", CElem::DASH_DASHED, 2, 1, 8, 16},
    {"dashed_width_3_zoom_2", CElem::DASH_DASHED, 3, 2, 24, 48},
    {"dotted_width_2", CElem::DASH_DOTTED, 2, 1, 2, 6},
    {"dotted_width_4", CElem::DASH_DOTTED, 4, 1, 4, 12},
};

class Dashes : public StylePixels, public testing::WithParamInterface<DashCase>
{
};

} // namespace

/* Butt caps, so that each dash is as long as the pattern says: 4 and 4 widths, or 1 and 2. */
TEST_P(Dashes, scale_with_the_width_and_the_zoom)
{
    const DashCase &c = GetParam();
    set_view(c.zoom, 0, 0);
    auto line = line_of({{0, 20}, {150 / c.zoom, 20}}, c.width);
    line->dash = c.dash;
    line->cap = CElem::CAP_BUTT;
    draw_one(*line);
    Picture picture = read_back_buffer();
    int row = int(20 * c.zoom) - (std::fmod(c.width * c.zoom, 2) == 0 ? 1 : 0); /* inside the pen */
    std::vector<int> starts = dash_starts(picture, row);
    ASSERT_GE(starts.size(), 3u);
    for (size_t i = 1; i + 1 < starts.size(); i++) {
        SCOPED_TRACE(testing::Message() << "dash " << i);
        EXPECT_EQ(starts[i + 1] - starts[i], c.period);
        EXPECT_NEAR(dash_length(picture, row, starts[i], starts[i + 1]), c.on, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Dashes, testing::ValuesIn(dash_cases), case_name<DashCase>);

namespace
{

struct ArrowheadCase {
    const char *name;
    double zoom;
};

class Arrowheads : public StylePixels, public testing::WithParamInterface<ArrowheadCase>
{
};

const ArrowheadCase arrowhead_cases[] = {{"zoom_1", 1}, {"zoom_4", 4}};

} // namespace

/*
 * A level line from a start s to an end e (device units), pen p: the arrow's
 * tip lies 2p beyond e and its back corners 3p behind it, 2.5p off the axis;
 * the circle at s has a radius of 2p.  Probes well inside and outside each
 * head, and the same probes are clear without heads.
 */
TEST_P(Arrowheads, sit_on_the_end_points)
{
    const double z = GetParam().zoom, width = 2, p = width * z;
    const double y0 = 80, s = 40, e = 120; /* device */
    set_view(z, 0, 0);
    auto line = line_of({{e / z, y0 / z}, {s / z, y0 / z}}, width); /* the head is the end */
    auto probe = [&](const CElem &elem) {
        make_back_buffer(side, side, below);
        draw_one(elem);
        Picture picture = read_back_buffer();
        auto covered = [&](double x, double y) {
            return near(picture.at(int(std::floor(x)), int(std::floor(y))), outline.shown(), 24);
        };
        return std::vector<bool>{
            covered(e + 0.75 * p, y0),        /* between the end and the tip */
            covered(e - 2 * p, y0 + 1.2 * p), /* beside the line, within the back */
            covered(e - 2 * p, y0 - 1.2 * p),
            covered(s - 1.5 * p, y0), /* inside the circle, beyond the cap */
            covered(s, y0 + 1.5 * p),
        };
    };
    std::vector<bool> bare = probe(*line);
    line->arrow_end = CElem::ARROWHEAD_ARROW;
    line->arrow_start = CElem::ARROWHEAD_CIRCLE;
    std::vector<bool> headed = probe(*line);
    for (size_t i = 0; i < headed.size(); i++) {
        SCOPED_TRACE(testing::Message() << "probe " << i);
        EXPECT_TRUE(headed[i]);
        EXPECT_FALSE(bare[i]);
    }

    make_back_buffer(side, side, below);
    draw_one(*line);
    Picture picture = read_back_buffer();
    EXPECT_EQ(picture.at(int(e + 2 * p + 2), int(y0)), below) << "beyond the tip";
    EXPECT_EQ(picture.at(int(e), int(y0 + 1.5 * p + 1)), below) << "beside the tip's end";
    EXPECT_EQ(picture.at(int(s - 2 * p - 2), int(y0)), below) << "beyond the circle";
}

INSTANTIATE_TEST_SUITE_P(Zooms, Arrowheads, testing::ValuesIn(arrowhead_cases),
                         case_name<ArrowheadCase>);
