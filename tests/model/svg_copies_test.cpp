/*
 * Copies and choices in other programs' files: a <use> draws a copy of the
 * element it names, moved and styled as the use says, and a document of uses
 * of uses stays within the copy limits; a <switch> draws its first child
 * whose conditions hold.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/CElemPath.h"
#include "files/svg_read.h"

namespace
{

const char XLINK_SVG[] = "<svg xmlns='http://www.w3.org/2000/svg' "
                         "xmlns:xlink='http://www.w3.org/1999/xlink'>";

SvgReadResult read_body(const std::string &body, Drawing &drawing)
{
    std::string text = XLINK_SVG + body + "</svg>";
    return svg_read(text.data(), text.size(), drawing.list);
}

/* The points of an element in path order for a path, list order for the rest. */
Points points_of(const CElem &elem)
{
    Points points = list_points(elem);
    if (elem.kind == CElem::KIND_PATH)
        std::reverse(points.begin(), points.end());
    return points;
}

} // namespace

/* Every kind, copied: the copy is the original moved by the use's x and y. */
TEST(SvgCopies, a_copy_is_the_original_moved_by_the_uses_x_and_y)
{
    Drawing drawing;
    SvgReadResult read = read_body(
        "<g id='o' stroke='#102030' fill='#405060'>"
        "<line x1='1' y1='2' x2='3' y2='4'/><polygon points='0,0 5,0 5,5'/>"
        "<ellipse cx='10' cy='10' rx='3' ry='2'/><path d='M 0 0 C 1 2 3 4 5 6 Z'/>"
        "<rect x='1' y='1' width='8' height='6' rx='2'/><text x='3' y='20'>copied</text></g>"
        "<use xlink:href='#o' x='5' y='-7'/>",
        drawing);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    ASSERT_EQ(drawing.list.size(), 12u);
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE("element " + std::to_string(i));
        const CElem &original = *drawing.list[i], &copy = *drawing.list[i + 6];
        ASSERT_EQ(copy.kind, original.kind);
        Points moved = points_of(original);
        for (CElem::tPoint &p : moved)
            p = {p.x + 5, p.y - 7};
        if (copy.kind == CElem::KIND_TEXT) {
            EXPECT_EQ(static_cast<const CElemText &>(copy).text(), "copied");
        }
        Points got = points_of(copy);
        ASSERT_EQ(got.size(), moved.size());
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_NEAR(got[k].x, moved[k].x, 1e-9);
            EXPECT_NEAR(got[k].y, moved[k].y, 1e-9);
        }
        EXPECT_EQ(copy.fg, original.fg);
        EXPECT_EQ(copy.bg, original.bg);
        EXPECT_EQ(copy.filled, original.filled);
    }
    /* The copies make a group of their own. */
    EXPECT_NE(drawing.list[6]->group, 0);
    EXPECT_NE(drawing.list[6]->group, drawing.list[0]->group);
    EXPECT_EQ(drawing.list[11]->group, drawing.list[6]->group);
}

/* SVG places the copy by the use's transform, then its x and y inside it. */
TEST(SvgCopies, the_uses_transform_applies_after_its_x_and_y)
{
    struct Case {
        const char *use;
        CElem::tPoint first; /* where the copied square's first corner goes */
    };
    const Case cases[] = {
        {"x='10'", {10, 0}},
        {"transform='scale(2)' x='10' y='1'", {20, 2}},
        {"transform='translate(3 4)' x='10'", {13, 4}},
        {"x='1' y='2' href='#r' xlink:href='#elsewhere'", {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        Drawing drawing;
        ASSERT_TRUE(read_body(std::string("<defs><rect id='r' width='1' height='1'/></defs>"
                                          "<use xlink:href='#r' ") +
                                  c.use + "/>",
                              drawing)
                        .ok);
        ASSERT_EQ(drawing.list.size(), 1u);
        EXPECT_EQ(list_points(*drawing.list[0])[0], c.first);
    }
}

/* Ten uses of ten uses of ... a billion squares: the copies stop at the limit. */
TEST(SvgCopies, uses_of_uses_stop_at_the_copy_limit)
{
    std::string body = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 9; level++) {
        body += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; i++)
            body += "<use href='#l" + std::to_string(level - 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use href='#l9'/><use href='#l9'/>";
    Drawing drawing;
    SvgReadResult read = read_body(body, drawing);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_GT(drawing.list.size(), 1000u);
    EXPECT_LE(drawing.list.size(), size_t(SVG_MAX_COPIED_ELEMENTS));
    EXPECT_GT(read.skipped["copies over the limit"], 0);
}

/* A large element kept as it came, used many times: its copies stop at the bytes' limit. */
TEST(SvgCopies, copies_of_a_large_element_stop_at_the_byte_limit)
{
    const size_t each = 1 << 20;
    std::string body = "<defs><foreignObject id='big' width='5' height='5'><p xmlns='urn:x'>" +
                       std::string(each, 'x') + "</p></foreignObject></defs>";
    const size_t uses = SVG_MAX_COPIED_BYTES / each + 8;
    for (size_t i = 0; i < uses; i++)
        body += "<use href='#big'/>";
    Drawing drawing;
    SvgReadResult read = read_body(body, drawing);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_GT(drawing.list.size(), uses / 2);
    EXPECT_LT(drawing.list.size(), uses);
    EXPECT_EQ(size_t(read.skipped["copies over the limit"]), uses - drawing.list.size());
}

TEST(SvgCopies, copies_nested_past_the_limit_are_left_out)
{
    std::string body = "<defs><rect id='c0' width='1' height='1'/>";
    /* A use of c<n> is n + 1 uses, one inside the other: c<limit - 1> is the deepest allowed. */
    int chain = SVG_MAX_COPY_NESTING;
    for (int i = 1; i <= chain; i++)
        body +=
            "<g id='c" + std::to_string(i) + "'><use href='#c" + std::to_string(i - 1) + "'/></g>";
    body += "</defs><use href='#c" + std::to_string(SVG_MAX_COPY_NESTING - 1) + "'/><use href='#c" +
            std::to_string(chain) + "'/>";
    Drawing drawing;
    SvgReadResult read = read_body(body, drawing);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(drawing.list.size(), 1u) << "the chain within the limit is drawn";
    EXPECT_EQ(read.skipped["references nested too deep"], 1);
}

/* A symbol is drawn only where it is used; the use's title is not drawn. */
TEST(SvgCopies, a_symbol_is_drawn_where_it_is_used_only)
{
    Drawing drawing;
    SvgReadResult read = read_body("<symbol id='s' viewBox='0 0 1 1'><circle r='2'/></symbol>"
                                   "<use href='#s' x='4'><title>a <rect/></title></use>",
                                   drawing);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(list_points(*drawing.list[0]), (Points{{4, 0}, {6, 2}}));
}

TEST(SvgCopies, a_switch_takes_its_first_child_whose_conditions_hold)
{
    struct Case {
        const char *conditions;
        bool holds;
    };
    const Case cases[] = {
        {"", true},
        {"systemLanguage='en'", true},
        {"systemLanguage='en-GB'", true},
        {"systemLanguage='x-klingon, en'", true},
        {"systemLanguage='english'", false},
        {"systemLanguage=''", false},
        {"requiredExtensions='http://example.org/ext'", false},
        {"requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape'", false},
        {"requiredFeatures=''", true},
        {"requiredExtensions=' '", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conditions);
        Drawing drawing;
        ASSERT_TRUE(read_body(std::string("<switch><desc>not a choice</desc><rect ") +
                                  c.conditions +
                                  " width='1' height='1'/><rect x='5' width='1' height='1'/>"
                                  "<rect x='9' width='1' height='1'/></switch>",
                              drawing)
                        .ok);
        ASSERT_EQ(drawing.list.size(), 3u) << "the children not taken are kept";
        std::vector<const CElem *> drawn;
        for (const CElem *elem : drawing.list)
            if (elem->visible)
                drawn.push_back(elem);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0]->kind, CElem::KIND_POLYGON);
        EXPECT_EQ(list_points(*drawn[0])[0].x, c.holds ? 0 : 5);
    }
}
