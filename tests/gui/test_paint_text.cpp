/*
 * What a text leaves in a real back buffer: its letters inside its box at
 * the anchor under zoom and scroll, the fill box behind it, its handles at
 * the box corners, and nothing broken by texts far off, huge or tiny.
 */
#include <string>
#include <vector>

#include "model/CElemText.h"
#include "test_paint_buffer.h"

namespace
{

const int width = 400, height = 300; /* every test buffer */
const guint32 white = rgb8(0xffff, 0xffff, 0xffff);

/* The picture rectangle of the pixels that differ from the background. */
struct Ink {
    // The bounds start inverted, so the first differing pixel sets all four; with no ink they keep
    // these values, and right stays at -1 with count 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

// Every pixel that is not exactly the background counts, faint antialiased edges included, and the
// bounds are inclusive.
Ink ink_of(const Picture &picture, guint32 background)
{
    Ink ink;
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++)
            if (picture.at(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ink.count++;
            }
    return ink;
}

std::unique_ptr<CElemText> text(double x, double y, const char *content)
{
    auto elem = std::make_unique<CElemText>(x, y);
    elem->setText(content);
    elem->fg = {outline.red, outline.green, outline.blue};
    elem->bg = {fill.red, fill.green, fill.blue};
    return elem;
}

struct ZoomCase {
    const char *name;
    double zoom, scroll_x, scroll_y;
};

class TextAtZoom : public BackBufferTest, public testing::WithParamInterface<ZoomCase>
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(width, height, white);
        set_view(GetParam().zoom, GetParam().scroll_x, GetParam().scroll_y);
    }
};

TEST_P(TextAtZoom, the_letters_lie_in_the_box_that_hangs_from_the_anchor)
{
    auto elem = text(40, 30, "Hello\nWorld");
    draw_one(*elem);
    Ink ink = ink_of(read_back_buffer(), white);
    int px, py;
    world_to_picture(40, 30, &px, &py);
    // The box size is in world units, so zoom turns it into pixels. With zoom 4 and scroll (30,
    // 20) the anchor lands at ((40 - 30) * 4, (30 - 20) * 4) = (40, 40).
    double box_right = px + elem->boxWidth() * zoom, box_bottom = py + elem->boxHeight() * zoom;
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, px);
    EXPECT_GE(ink.top, py);
    // The box edge may fall between two pixels, hence the pixel of slack here and below.
    EXPECT_LE(ink.right, box_right + 1);
    EXPECT_LE(ink.bottom, box_bottom + 1);
    /* The letters fill their box: the ink starts near the anchor and spans most of it. */
    EXPECT_LE(ink.left - px, 2 + 2 * zoom);
    // Lower bounds, because the checks above would also pass for letters drawn far too small; the
    // margin leaves room for the blank space around the glyphs.
    EXPECT_GE(ink.right - ink.left, 0.7 * elem->boxWidth() * zoom);
    EXPECT_GE(ink.bottom - ink.top, 0.6 * elem->boxHeight() * zoom);
}

TEST_P(TextAtZoom, filled_the_box_is_painted_behind_the_letters)
{
    // The trailing spaces widen the box beyond the letters, so the probe at its top right corner
    // meets fill and not a glyph.
    auto elem = text(40, 30, "Hi    ");
    elem->filled = 1;
    draw_one(*elem);
    Picture picture = read_back_buffer();
    int px, py;
    world_to_picture(40, 30, &px, &py);
    // Truncation moves these edges inwards by less than a pixel, so the probes two pixels further
    // out still lie outside the box.
    int right = px + int(elem->boxWidth() * zoom), bottom = py + int(elem->boxHeight() * zoom);
    /* Just inside the box's corners there is no letter, only the fill. */
    EXPECT_EQ(picture.at(px + 1, bottom - 2), fill.shown());
    EXPECT_EQ(picture.at(right - 2, py + 1), fill.shown());
    EXPECT_EQ(picture.at(right + 2, py + 1), white);
    EXPECT_EQ(picture.at(px + 1, bottom + 2), white);
    EXPECT_EQ(picture.at(px - 2, py + 1), white);
    Ink ink = ink_of(picture, fill.shown());
    EXPECT_GT(ink.count, 0) << "letters over the fill";
}

TEST_P(TextAtZoom, picked_it_shows_a_handle_at_each_corner_of_its_box)
{
    // The list holds plain pointers, so release() hands the element to the test, which deletes it
    // at the end.
    std::vector<CElem *> list = {text(40, 30, "Pick").release()};
    list[0]->selected = 1;
    draw_elements(list);
    Picture picture = read_back_buffer();
    unsigned count = 0;
    // The corners come in world units, in an array that the caller must free with delete[].
    CElem::tPoint *corners = list[0]->boundary(&count);
    ASSERT_EQ(count, 4u);
    for (unsigned i = 0; i < count; i++) {
        int hx, hy;
        world_to_picture(corners[i].x, corners[i].y, &hx, &hy);
        SCOPED_TRACE(testing::Message() << "corner " << i);
        EXPECT_EQ(picture.at(hx, hy), handle.shown());
        // The handle's colour reaches from hx - 4 to hx + 3 at any zoom, which puts the left side
        // of the frame at hx - 5.
        EXPECT_EQ(picture.at(hx - 5, hy), black) << "the frame";
    }
    delete[] corners;
    delete list[0];
}

// Unscrolled at zoom 4 the anchor is at (160, 120), which leaves 240 by 180 pixels, or 60 by 45
// world units, for a box before the buffer cuts it off.
const ZoomCase zoom_cases[] = {
    {"half", 0.5, 0, 0},
    {"one", 1, 0, 0},
    {"four", 4, 0, 0},
    {"four_scrolled", 4, 30, 20},
};

INSTANTIATE_TEST_SUITE_P(Zooms, TextAtZoom, testing::ValuesIn(zoom_cases), case_name<ZoomCase>);

class TextLimits : public BackBufferTest
{
  protected:
    void SetUp() override
    {
        BackBufferTest::SetUp();
        make_back_buffer(width, height, white);
    }
};

TEST_F(TextLimits, a_text_wholly_off_the_canvas_leaves_it_untouched)
{
    // Far left, far below, far off diagonally, and just past the right edge of the 400 pixel
    // buffer. All four are drawn into the same buffer, so one count at the end covers them.
    for (CElem::tPoint at : {CElem::tPoint{-1e7, 10}, {10, 1e9}, {1e5, -1e5}, {500, 10}}) {
        auto elem = text(at.x, at.y, "far away");
        elem->filled = 1;
        draw_one(*elem);
    }
    EXPECT_EQ(ink_of(read_back_buffer(), white).count, 0);
}

TEST_F(TextLimits, the_largest_size_at_the_largest_zoom_and_the_smallest_at_the_smallest_draw)
{
    auto huge = text(0, 0, "\u2588"); /* a full block */
    huge->setFont("Sans", CElemText::MAX_SIZE, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL);
    // Scrolling by 100 world units at zoom 8 starts the view 800 pixels into the block, away from
    // its top left edges.
    set_view(8, 100, 100);
    draw_one(*huge);
    EXPECT_GT(ink_of(read_back_buffer(), white).count, width * height / 2)
        << "a block 8000 pixels tall covers most of the canvas";

    // A fresh buffer removes the block, which would otherwise be counted as the tiny text's ink.
    make_back_buffer(width, height, white);
    auto tiny = text(10, 10, "tiny text");
    tiny->setFont("Sans", CElemText::MIN_SIZE, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
    set_view(0.125, 0, 0);
    draw_one(*tiny);
    Ink ink = ink_of(read_back_buffer(), white);
    // The anchor is at 10 * 0.125 = 1.25 pixels; a text that leaves no ink passes too, with right
    // at -1.
    EXPECT_LE(ink.right, 3) << "an eighth of a pixel tall: at most a speck";
}

TEST_F(TextLimits, a_million_characters_and_a_font_that_does_not_exist_draw)
{
    std::string million(1000000, 'm');
    // Overwriting every 61st character keeps the length at a million and gives lines of 60
    // letters, which bounds the width of the box.
    for (size_t i = 60; i < million.size(); i += 61)
        million[i] = '\n';
    auto elem = text(0, 0, million.c_str());
    elem->setFont("No Such Font At All", 12, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
    draw_one(*elem);
    Ink ink = ink_of(read_back_buffer(), white);
    EXPECT_GT(ink.count, 1000);
    // Box width and pixels are compared directly, which holds only at zoom 1 with no scroll.
    EXPECT_LE(ink.right, int(elem->boxWidth()) + 1);
}

} // namespace
