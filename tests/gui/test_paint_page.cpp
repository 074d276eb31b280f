/*
 * The page's edge in a real back buffer: a one-pixel line on the pixels of
 * the page's corners in the view transform, white inside, a light tint
 * outside, the grid over both; the world rectangle is the one the page
 * shows, its viewBox fitted.
 */
#include <string>

#include "files/svg_syntax.h"
#include "test_paint_buffer.h"

namespace
{

const guint32 white = rgb8(65535, 65535, 65535);
const guint32 grey = rgb8(50000, 50000, 50000);
const guint32 tint = rgb8(61000, 61000, 62000);
const guint32 edge = rgb8(20000, 20000, 26000);

// Shared by the parameterised cases, because the page source is a plain function without arguments
// that returns a pointer to it.
Page shown_page;
const Page *the_page()
{
    return &shown_page;
}

struct PageEdgeCase {
    const char *name;
    double width, height; /* the page in px */
    const char *view_box; /* "" for none */
    double zoom, scroll_x, scroll_y;
    // Each is (world - scroll) * zoom, both ends included. At zoom 2 the page spans world -50 to
    // 150, so with scroll_x -60 the edge runs from (-50 + 60) * 2 = 20 to (150 + 60) * 2 = 420.
    int x0, y0, x1, y1; /* where the edge lies, in pixels */
};

// clang-format off
const PageEdgeCase edge_cases[] = {
    {"plain_page_scrolled", 100, 60, "", 1, -19, -19, 19, 19, 119, 79},
    {"view_box_away_from_the_origin", 100, 60, "-21 -21 100 60", 1, -40, -40, 19, 19, 119, 79},
    /* 100 x 100 met in 200 x 100: the page shows world -50 to 150 across */
    {"view_box_met_at_zoom_2", 200, 100, "0 0 100 100", 2, -60, -10, 20, 20, 420, 220},
    {"view_box_scaled_down_at_zoom_half", 100, 50, "0 0 400 200", 0.5, -30, -30, 15, 15, 215, 115},
};
// clang-format on

class PageEdge : public BackBufferTest, public testing::WithParamInterface<PageEdgeCase>
{
  protected:
    void TearDown() override
    {
        // Runs even when an ASSERT ends the test body early, so the next test does not draw this
        // page.
        paint_set_page_source(nullptr);
        BackBufferTest::TearDown();
    }
};

bool on_edge(const PageEdgeCase &c, int x, int y)
{
    bool across = x >= c.x0 && x <= c.x1, down = y >= c.y0 && y <= c.y1;
    // Each side is limited to the span of the other axis, so the edge's lines may not run on past
    // the corners.
    return ((x == c.x0 || x == c.x1) && down) || ((y == c.y0 || y == c.y1) && across);
}

bool inside(const PageEdgeCase &c, int x, int y)
{
    return x > c.x0 && x < c.x1 && y > c.y0 && y < c.y1;
}

} // namespace

TEST_P(PageEdge, lies_on_the_page_s_corners_between_white_and_tint)
{
    const PageEdgeCase &c = GetParam();
    // Starts from a fresh Page so that no field of the previous case carries over.
    shown_page = Page();
    shown_page.width = {c.width, "px"};
    shown_page.height = {c.height, ""};
    shown_page.has_view_box = *c.view_box != '\0';
    if (shown_page.has_view_box) {
        ASSERT_TRUE(svg_parse_view_box(c.view_box, &shown_page.view_box));
    }
    paint_set_page_source(the_page);
    set_view(c.zoom, c.scroll_x, c.scroll_y);
    // Leaves 39 columns and rows beyond the far edge for the tint.
    make_back_buffer(c.x1 + 40, c.y1 + 40, below);

    draw_grid();

    Picture picture = read_back_buffer();
    int wrong = 0, whites = 0, tints = 0;
    std::string first_wrong;
    for (int y = 0; y < picture.height(); y++) {
        for (int x = 0; x < picture.width(); x++) {
            guint32 got = picture.at(x, y);
            // The edge is tested first and may not be grey: in the first case the major grid line
            // of world 0 covers columns 18 and 19, and column 19 must still show the edge.
            bool right = on_edge(c, x, y)  ? got == edge
                         : inside(c, x, y) ? got == white || got == grey
                                           : got == tint || got == grey;
            whites += got == white;
            tints += got == tint;
            // The count rises only for wrong pixels, and the first one in row order is kept for
            // the message.
            if (!right && wrong++ == 0)
                first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first_wrong;
    // Grey passes on both sides of the edge, so these counts prove that each background was really
    // painted.
    EXPECT_GT(whites, 0);
    EXPECT_GT(tints, 0);
}

INSTANTIATE_TEST_SUITE_P(Page, PageEdge, testing::ValuesIn(edge_cases),
                         [](const testing::TestParamInfo<PageEdgeCase> &edge_case) {
                             return std::string(edge_case.param.name);
                         });

TEST_F(BackBufferTest, a_page_far_beyond_the_canvas_tints_it_all_without_an_edge)
{
    static Page far;
    far.width = {1e7, "px"};
    far.height = {10, "px"};
    far.has_view_box = true;
    // The same size as the page, so nothing is scaled, but 1e12 is far beyond a 32-bit int.
    far.view_box = {1e12, 1e12, 1e7, 10};
    paint_set_page_source([]() -> const Page * { return &far; });
    make_back_buffer(100, 80, below);

    draw_grid();
    // This fixture does not clear the source itself, and a failing ASSERT below would return
    // before a later reset.
    paint_set_page_source(nullptr);

    Picture picture = read_back_buffer();
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++)
            ASSERT_TRUE(picture.at(x, y) == tint || picture.at(x, y) == grey)
                << "(" << x << ", " << y << ")";
}
