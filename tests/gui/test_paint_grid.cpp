/*
 * The grid behind every picture, read back from a real back buffer: a line
 * every 16 world units, every fifth one (world multiple of 80) solid and two
 * pixels wide, the others dashed and one pixel wide, over a white background.
 *
 * Each axis is checked as a profile, one character per column (or row):
 * '#' solid grey, ':' grey with gaps, '.' white, sampled away from the lines
 * of the other axis.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "test_paint_buffer.h"

namespace
{

const guint32 white = rgb8(65535, 65535, 65535);
const guint32 grey = rgb8(50000, 50000, 50000);
const guint32 unpainted = rgb8(0x8080, 0x2020, 0x2020);

/* Where the lines of one axis should lie, in pixels. */
struct Lines {
    int first;       /* the first line, possibly outside the buffer */
    int step;        /* pixels between lines */
    int first_major; /* a major line; the others are every 5 * step from it */
};

/* The profile a user should see along an axis of the given length. */
std::string expected_profile(const Lines &lines, int length)
{
    std::string profile(length, '.');
    for (int pos = lines.first; pos < length; pos += lines.step)
        if (pos >= 0)
            profile[pos] = ':';
    /* A major line two pixels wide at p covers p - 1 and p. */
    for (int pos = lines.first_major % (5 * lines.step) - 5 * lines.step; pos < length;
         pos += 5 * lines.step)
        for (int covered = pos - 1; covered <= pos; covered++)
            if (covered >= 0 && covered < length)
                profile[covered] = '#';
    return profile;
}

/* Classifies each column (vertical) or row by the grey among the sample positions across it. */
std::string actual_profile(const Picture &picture, bool vertical, const std::string &across)
{
    int length = vertical ? picture.width() : picture.height();
    std::string profile;
    for (int pos = 0; pos < length; pos++) {
        int samples = 0, greys = 0;
        for (int other = 0; other < int(across.size()); other++) {
            if (across[other] != '.')
                continue; /* a line of the other axis crosses here */
            samples++;
            greys += (vertical ? picture.at(pos, other) : picture.at(other, pos)) == grey;
        }
        profile += greys == 0 ? '.' : greys == samples ? '#' : ':';
    }
    return profile;
}

/* Any pixel neither white nor grey: the background left a hole or something else was drawn. */
int foreign_pixels(const Picture &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++)
            count += picture.at(x, y) != white && picture.at(x, y) != grey;
    return count;
}

struct GridCase {
    const char *name;
    double zoom, scroll_x, scroll_y;
    int width, height;
    Lines vertical, horizontal;
};

class GridPicture : public BackBufferTest, public testing::WithParamInterface<GridCase>
{
};

TEST_P(GridPicture, ShowsTheLinesWhereTheWorldGridLies)
{
    const GridCase &c = GetParam();
    set_view(c.zoom, c.scroll_x, c.scroll_y);
    make_back_buffer(c.width, c.height, unpainted);

    draw_grid();

    Picture picture = read_back_buffer();
    std::string columns = expected_profile(c.vertical, c.width);
    std::string rows = expected_profile(c.horizontal, c.height);
    EXPECT_EQ(foreign_pixels(picture), 0);
    EXPECT_EQ(actual_profile(picture, true, rows), columns) << "vertical lines";
    EXPECT_EQ(actual_profile(picture, false, columns), rows) << "horizontal lines";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridPicture,
    testing::Values(
        GridCase{
            "AtZoom1TheWorldOriginIsAMajorCorner", 1.0, 0, 0, 200, 100, {0, 16, 0}, {0, 16, 0}},
        GridCase{
            "ScrolledRightTheFirstLineIsClipped", 1.0, 37, 0, 200, 100, {-5, 16, 43}, {0, 16, 0}},
        GridCase{"FarLeftAtZoom2EveryFifthLineStaysMajor",
                 2.0,
                 -1500,
                 0,
                 400,
                 100,
                 {24, 32, 120},
                 {0, 32, 0}},
        GridCase{"FarUpAtZoom2TheRowsFollowTheScroll",
                 2.0,
                 37,
                 -1500,
                 200,
                 300,
                 {-10, 32, 86},
                 {24, 32, 120}},
        GridCase{"ZoomedOutALineOnEverySecondPixel", 0.125, 0, 0, 60, 40, {0, 2, 0}, {0, 2, 0}},
        GridCase{
            "ZoomedInTheLinesSpreadOut", 8.0, -3, 5, 700, 300, {24, 128, 24}, {-40, 128, -40}}),
    case_name<GridCase>);

/*
 * Scrolled left by a fraction: world 0 lies at 15.5, shown at 15 as a major
 * line; world -16 lies at -0.5, in pixel -1, where the renderer puts the
 * vertices of elements there: off the canvas, the edge column stays white.
 */
TEST_F(BackBufferTest, ScrolledLeftByAFractionTheLineHalfAPixelOutsideStaysOff)
{
    set_view(1.0, -15.5, 0);
    make_back_buffer(200, 100, unpainted);

    draw_grid();

    std::string columns = expected_profile({15, 16, 15}, 200);
    std::string rows = expected_profile({0, 16, 0}, 100);
    Picture picture = read_back_buffer();
    EXPECT_EQ(foreign_pixels(picture), 0);
    EXPECT_EQ(actual_profile(picture, true, rows), columns);
    EXPECT_EQ(actual_profile(picture, false, columns), rows);
}

/* The columns of row 0 where the colour is. */
std::vector<int> columns_of(const Picture &picture, guint32 colour)
{
    std::vector<int> found;
    for (int x = 0; x < picture.width(); x++)
        if (picture.at(x, 0) == colour)
            found.push_back(x);
    return found;
}

/*
 * A vertical line at a snapped world x lies on the grid line of that x, at
 * every zoom and at fractional scroll positions such as a dragged scroll bar
 * gives.  One row is enough: halfway between two grid rows no horizontal grid
 * line reaches it, and every vertical one starts there with a dash.
 */
TEST_F(BackBufferTest, SnappedLinesLieOnTheirGridLines)
{
    const int width = 300;
    for (double scroll_x : {37.5, 33.3952}) {
        for (double z : {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
            const double scroll_y = 8; /* half a grid spacing */
            set_view(z, scroll_x, scroll_y);
            make_back_buffer(width, 1, unpainted);
            draw_grid();
            Picture grid = read_back_buffer();
            for (double x = 16 * std::ceil(scroll_x / 16); x < scroll_x + width / z; x += 16) {
                SCOPED_TRACE(testing::Message()
                             << "scroll " << scroll_x << ", zoom " << z << ", world x " << x);
                make_back_buffer(width, 1, below);
                CElemLines line_element(0);
                line_element.addPoint(0, x, scroll_y - 100); /* its round ends off the row */
                line_element.addPoint(0, x, scroll_y + 100);
                line_element.fg = {outline.red, outline.green, outline.blue};
                line_element.width = int(std::ceil(1 / z)); /* one pixel wide at zoom 1 and less */
                draw_one(line_element);
                std::vector<int> line = columns_of(read_back_buffer(), outline.shown());
                ASSERT_FALSE(line.empty());
                if (z <= 1) {
                    EXPECT_EQ(line.size(), 1u) << "a one-pixel pen";
                }
                bool on_grid = std::any_of(line.begin(), line.end(),
                                           [&](int column) { return grid.at(column, 0) == grey; });
                EXPECT_TRUE(on_grid)
                    << "line from column " << line.front() << " to " << line.back();
            }
        }
    }
}

} // namespace
