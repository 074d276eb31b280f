/*
 * SVG written by other programs: each construct that maps onto the element
 * kinds comes in as the expected elements; what cannot be represented is
 * counted by reason, never fatal.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "files/svg_read.h"
#include "files/svg_syntax.h"
#include "files/svg_write.h"

namespace
{

// One wanted element, filled in by position, so a row can stop after the last field it needs. The
// defaults are a black, unfilled, solid outline of width 1, ungrouped and visible. To reach a
// later field a row must spell out those before it: the dashed line states colour, fill,
// background and width just to get to solid = 0.
struct Expected {
    int kind;
    Points points;
    uint32_t fg = 0x000000; /* 8-bit 0xRRGGBB */
    int filled = 0;
    uint32_t bg = 0xffffff; /* when filled */
    double width = 1;
    // Tells a solid line from a dashed one; which dash pattern came in is not compared.
    int solid = 1;
    bool grouped = false;
    bool visible = true;
};

// One row of the table below: a body and what reading it must give. The elements are in list
// order, and the position matters as the test compares them index by index. An empty skipped map
// is a claim too: one unexpected reason fails the row.
struct ImportCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, or GoogleTest refuses it.
    const char *name;
    const char *body; /* inside <svg xmlns="http://www.w3.org/2000/svg"> */
    std::vector<Expected> elements;
    // Reason to number of occurrences: two polygons with a gradient fill give 2 under one reason.
    std::map<std::string, int> skipped;
};

const int L = CElem::KIND_LINES, P = CElem::KIND_POLYGON, E = CElem::KIND_ELLIPSE;
const int F = CElem::KIND_FOREIGN;
/* The corners of a kept element that draws nothing: at its parents' origin. */
const Points UNSEEN = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};

/* A kept element that draws nothing: hidden, as nothing of it could be picked. */
const Expected KEPT_UNSEEN = {F, UNSEEN, 0x000000, 0, 0xffffff, 1, 1, false, false};

// Brings 16-bit channels down to the 8 bits the table is written in. 257 is 65535 / 255, so 65535
// becomes 255 and 4112 becomes 16. The division drops the remainder: 1000 becomes 3, as 771 would,
// so a test of exact colours has to compare the tColor itself.
uint32_t rgb8(tColor c)
{
    // Each channel gets a byte of its own, red highest: {65535, 0, 257} gives 0xff0001.
    return uint32_t(c.red / 257) << 16 | uint32_t(c.green / 257) << 8 | uint32_t(c.blue / 257);
}

// clang-format off
const ImportCase import_cases[] = {
    {"line", "<line x1='1' y1='2' x2='30' y2='40' stroke='red'/>",
     {{L, {{1, 2}, {30, 40}}, 0xff0000}}, {}},
    {"polyline_with_mixed_separators", "<polyline points='0,0 10 10,20-5' stroke='#00f' fill='none'/>",
     {{L, {{0, 0}, {10, 10}, {20, -5}}, 0x0000ff}}, {}},
    {"polygon_filled_by_default", "<polygon points='0,0 10,0 10,10'/>",
     {{P, {{0, 0}, {10, 0}, {10, 10}}, 0x000000, 1, 0x000000}}, {}},
    {"rect", "<rect x='5' y='6' width='10' height='20' fill='#102030' stroke='black'/>",
     {{P, {{5, 6}, {15, 6}, {15, 26}, {5, 26}}, 0x000000, 1, 0x102030}}, {}},
    {"rect_of_zero_width_is_not_drawn", "<rect x='5' y='6' width='0' height='20'/>",
     {}, {{"invalid values", 1}}},
    {"circle", "<circle cx='50' cy='60' r='10' fill='none' stroke='lime'/>",
     {{E, {{50, 60}, {60, 70}}, 0x00ff00}}, {}},
    {"ellipse", "<ellipse cx='50' cy='60' rx='10' ry='5' fill='none' stroke='navy' stroke-width='4'/>",
     {{E, {{50, 60}, {60, 65}}, 0x000080, 0, 0xffffff, 4}}, {}},
    {"translate_and_scale", "<g transform='translate(10,20) scale(2)'><line x1='1' y1='1' x2='2' y2='3' stroke='black' stroke-width='2'/></g>",
     {{L, {{12, 22}, {14, 26}}, 0x000000, 0, 0xffffff, 4}}, {}},
    {"matrix", "<line transform='matrix(0 1 -1 0 5 0)' x1='1' y1='0' x2='2' y2='0' stroke='black'/>",
     {{L, {{5, 1}, {5, 2}}}}, {}},
    {"rotation_about_a_point", "<line transform='rotate(90 10 10)' x1='20' y1='10' x2='10' y2='10' stroke='black'/>",
     {{L, {{10, 20}, {10, 10}}}}, {}},
    {"skew_moves_the_points", "<line transform='skewX(45)' x1='0' y1='10' x2='0' y2='0' stroke='black'/>",
     {{L, {{10, 10}, {0, 0}}}}, {}},
    {"skew_y", "<line transform='skewY(45)' x1='10' y1='0' x2='0' y2='0' stroke='black'/>",
     {{L, {{10, 10}, {0, 0}}}}, {}},
    {"matrix_of_six_different_numbers", "<line transform='matrix(1 2 3 4 5 6)' x1='1' y1='1' x2='0' y2='2' stroke='black'/>",
     {{L, {{9, 12}, {11, 14}}, 0x000000, 0, 0xffffff, M_SQRT2}}, {}},
    {"a_list_of_three_with_a_comma_applies_right_to_left",
     "<line transform='translate(10) , rotate(90) scale(2,3)' x1='1' y1='1' x2='0' y2='0' stroke='black'/>",
     {{L, {{7, 2}, {10, 0}}, 0x000000, 0, 0xffffff, std::sqrt(6.0)}}, {}},
    {"scaled_circle_stays_an_ellipse", "<circle transform='scale(2 1)' cx='10' cy='10' r='5' stroke='black' fill='none'/>",
     {{E, {{20, 10}, {30, 15}}, 0x000000, 0, 0xffffff, M_SQRT2}}, {}},
    {"style_wins_over_attribute_and_both_inherit",
     "<g stroke='red' style='stroke-width:3'><g fill='blue'><polygon points='0,0 1,0 1,1' style='stroke:#00ff00; fill: yellow'/>"
     "<polygon points='0,0 1,0 1,1'/></g></g>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0x00ff00, 1, 0xffff00, 3, 1, true},
      {P, {{0, 0}, {1, 0}, {1, 1}}, 0xff0000, 1, 0x0000ff, 3, 1, true}}, {}},
    {"dashes", "<line x1='0' y1='0' x2='1' y2='1' stroke='black' stroke-dasharray='5,3'/>",
     {{L, {{0, 0}, {1, 1}}, 0x000000, 0, 0xffffff, 1, 0}}, {}},
    {"no_outline_takes_the_fill_colour", "<polygon points='0,0 1,0 1,1' fill='#abcdef'/>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0xabcdef, 1, 0xabcdef}}, {}},
    {"rgb_function_and_short_hex", "<polygon points='0,0 1,0 1,1' fill='rgb(255, 0, 51)' stroke='#fa0'/>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0xffaa00, 1, 0xff0033}}, {}},
    {"rgb_percentages_and_named_colours_in_any_case",
     "<polygon points='0,0 1,0 1,1' fill='rgb(98%,50%, 10%)' stroke='DarkOrange'/>"
     "<polygon points='0,0 1,0 1,1' fill='NAVY' stroke='rgb(0,0,0)'/>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0xff8c00, 1, 0xfa801a}, {P, {{0, 0}, {1, 0}, {1, 1}}, 0x000000, 1, 0x000080}}, {}},
    {"a_group_becomes_a_group",
     "<g><line x1='0' y1='0' x2='1' y2='1' stroke='black'/><line x1='0' y1='0' x2='2' y2='2' stroke='black'/></g>"
     "<g><line x1='0' y1='0' x2='3' y2='3' stroke='black'/></g>",
     {{L, {{0, 0}, {1, 1}}, 0, 0, 0xffffff, 1, 1, true}, {L, {{0, 0}, {2, 2}}, 0, 0, 0xffffff, 1, 1, true},
      {L, {{0, 0}, {3, 3}}}}, {}},
    {"defs_symbol_metadata_are_not_drawn_foreign_namespaces_kept_unseen_and_display_none_hidden",
     "<defs><rect width='5' height='5'/></defs><symbol><rect width='5' height='5'/></symbol>"
     "<metadata><rect width='5' height='5'/></metadata><title>t</title>"
     "<x:thing xmlns:x='urn:other'><rect width='5' height='5'/></x:thing>"
     "<rect display='none' width='5' height='5'/>",
     {KEPT_UNSEEN, {P, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, 0x000000, 1, 0x000000, 1, 1, false, false}},
     {}},
    {"text_on_paths_and_references_are_counted_and_an_image_kept",
     "<text><textPath href='#p'>hi</textPath></text><image href='a.png' width='1' height='1'/><use href='#a'/><text>a<textPath href='#p'>gain</textPath></text>",
     {KEPT_UNSEEN}, {{"references to missing elements", 1}, {"text on paths", 2}}},
    {"use_errors_are_counted_and_draw_nothing",
     "<g id='a'><use href='#a'/></g>"
     "<use href='#b'/><g id='b'><use href='#c'/></g><g id='c'><use href='#b'/></g>"
     "<use href='#nowhere'/><use/><use href='other.svg#x'/>",
     /* the <g> around the uses draw nothing: their ids are lost */
     {}, {{"empty groups", 3}, {"reference cycles", 2},
          {"references to later elements", 2}, {"references to missing elements", 2},
          {"references to other files", 1}}},
    {"colours_out_of_range_are_clamped_and_malformed_ones_ignored",
     "<polygon points='0,0 1,0 1,1' fill='hsl(-120, 150%, 50%)' stroke='rgb(300, -5, 50%)'/>"
     "<polygon points='0,0 1,0 1,1' fill='hsl(0, 100%)' stroke='#12345'/>"
     "<polygon points='0,0 1,0 1,1' fill='rgba(0, 0, 255, 7)' stroke='hsl(120, 100, 50)'/>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0xff0080, 1, 0x0000ff},
      {P, {{0, 0}, {1, 0}, {1, 1}}, 0x000000, 1, 0x000000},
      {P, {{0, 0}, {1, 0}, {1, 1}}, 0x0000ff, 1, 0x0000ff}}, {}},
    {"a_gradient_fill_is_counted_and_falls_back",
     "<polygon points='0,0 1,0 1,1' fill='url(#g) #ff0000' stroke='black'/><polygon points='0,0 1,0 1,1' fill='url(#g)' stroke='black'/>",
     {{P, {{0, 0}, {1, 0}, {1, 1}}, 0, 1, 0xff0000}, {P, {{0, 0}, {1, 0}, {1, 1}}}},
     {{"gradient or pattern paints", 2}}},
    {"nested_svg_is_drawn_in_place", "<svg><line x1='0' y1='0' x2='1' y2='1' stroke='black'/></svg>",
     {{L, {{0, 0}, {1, 1}}}}, {}},
    {"unknown_elements_are_kept", "<blink/>", {KEPT_UNSEEN}, {}},
};
// clang-format on

class Import : public testing::TestWithParam<ImportCase>
{
};

} // namespace

// Reads one body and compares the result from the outside in: success, the counted losses, the
// number of elements, then the fields of each. The checks that later indexing depends on are
// ASSERTs, the others EXPECTs, so one run shows as many differences as it can.
TEST_P(Import, gives_the_expected_elements)
{
    const ImportCase &c = GetParam();
    // The bodies name no namespace themselves; the default one declared here is what makes their
    // tags SVG elements.
    std::string text =
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\">") + c.body + "</svg>";
    Drawing drawing;
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    // Comparing whole maps catches a missing reason, a wrong count and a reason the row does not
    // list.
    EXPECT_EQ(result.skipped, c.skipped) << result.skipped_summary();
    // Must stop the test on a difference: the loop uses one index for both lists and would run
    // past the end of the shorter one.
    ASSERT_EQ(drawing.list.size(), c.elements.size());
    for (size_t i = 0; i < c.elements.size(); i++) {
        // Adds the element's index to failure messages from inside the loop.
        SCOPED_TRACE("element " + std::to_string(i));
        const Expected &want = c.elements[i];
        const CElem &got = *drawing.list[i];
        EXPECT_EQ(got.kind, want.kind);
        Points points = list_points(got);
        // Guards the loop over the points, which indexes both lists with p.
        ASSERT_EQ(points.size(), want.points.size());
        // The count stored in the element has to agree with the points listed from it.
        EXPECT_EQ(got.npoints, points.size());
        for (size_t p = 0; p < points.size(); p++) {
            // Rotations bring in rounding, hence the tolerance. matrix(1 2 3 4 5 6) takes (1, 1)
            // to (1 + 3 + 5, 2 + 4 + 6) = (9, 12). In a list the last transform applies first:
            // translate(10), rotate(90) scale(2,3) takes (1, 1) to (2, 3), then (-3, 2), then (7,
            // 2).
            EXPECT_NEAR(points[p].x, want.points[p].x, 1e-9) << "point " << p;
            EXPECT_NEAR(points[p].y, want.points[p].y, 1e-9) << "point " << p;
        }
        // Percentages are rounded, not cut off: 50% is 127.5 and must come in as 128, or 0x80.
        // Channels out of range are clamped first, so rgb(300, -5, 50%) is 0xff0080. A filled
        // shape with no stroke is expected to have its fill colour here as well.
        EXPECT_EQ(rgb8(got.fg), want.fg);
        EXPECT_EQ(got.filled, want.filled);
        // An unfilled row says nothing about the background; its 0xffffff is just the default, so
        // comparing it would test a value nobody wrote down.
        if (want.filled) {
            EXPECT_EQ(rgb8(got.bg), want.bg);
        }
        // The expected width grows by the square root of the transform's area factor. scale(2)
        // turns 2 into 4; scale(2 1) turns 1 into the square root of 2; so does matrix(1 2 3 4 5
        // 6), whose determinant 1 * 4 - 2 * 3 is -2, taken without its sign.
        EXPECT_DOUBLE_EQ(got.width, want.width);
        EXPECT_EQ(got.dash == CElem::DASH_SOLID ? 1 : 0, want.solid);
        // Tells whether the element is in a group, not which number it has. A <g> around a single
        // element makes no group: the lone line in the second <g> of its row is expected
        // ungrouped.
        EXPECT_EQ(got.group != 0, want.grouped);
        // False for elements with display='none' as well as for kept ones that draw nothing.
        EXPECT_EQ(got.visible != 0, want.visible);
        // Reading must leave nothing selected, whatever the file holds.
        EXPECT_EQ(got.selected, 0);
    }
}

// Makes one test of each row, named like SvgImport/Import.gives_the_expected_elements/line.
INSTANTIATE_TEST_SUITE_P(SvgImport, Import, testing::ValuesIn(import_cases),
                         [](const testing::TestParamInfo<ImportCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// Checks the shape by its outline rather than by its stored points, so the test does not depend on
// how a rotated ellipse is represented.
TEST(SvgImport, a_rotated_ellipse_stays_an_ellipse_along_its_outline)
{
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><ellipse transform=\"rotate(90)\" "
        "cx=\"0\" cy=\"0\" rx=\"10\" ry=\"5\"/></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(drawing.list[0]->kind, CElem::KIND_ELLIPSE);
    // Samples the outline every 10 degrees. After the quarter turn the radius of 10 lies along y
    // and that of 5 along x, so i = 0 gives (5, 0) and i = 9 gives (0, 10). An ellipse left
    // unrotated would pass through (10, 0) and (0, 5) instead and fail at once.
    for (int i = 0; i < 36; i++) {
        double angle = 2 * M_PI * i / 36;
        CElem::tPoint p = {5 * std::cos(angle), 10 * std::sin(angle)};
        EXPECT_LT(drawing.list[0]->outlineDistance(p), 1e-12) << "on the rotated outline";
    }
}

// A number given in Pentari's namespace is kept, and a plain <g> gets the next one above it, so
// the two cannot merge into one group. Both groups hold two lines because a group of one would get
// no number.
TEST(SvgImport, groups_of_other_programs_take_numbers_above_pentaris_own)
{
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:p=\"urn:x-pentari:drawing\">"
        "<g p:group=\"7\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g>"
        "<g><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{7, 7, 8, 8}));
}

/* A declaration inside binds its prefix there only; outside, the outer one holds again. */
TEST(SvgImport, a_prefix_or_default_declared_again_inside_binds_there_only)
{
    // The prefix p has two meanings here. In the first <g> it is bound to another namespace, so
    // its 5 is not a group number; in the second the root's binding holds again and 7 counts. The
    // third <g> changes the default namespace, which makes the <g> and its line foreign.
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:p=\"urn:x-pentari:drawing\">"
        "<g xmlns:p=\"urn:other\" p:group=\"5\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g>"
        "<g p:group=\"7\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g>"
        "<g xmlns=\"urn:other\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></g>"
        "<line x1=\"0\" y1=\"0\" x2=\"2\" y2=\"2\"/></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    /* The <g> of another namespace is kept as it is, in no group. */
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{8, 8, 7, 7, 0, 0}));
}

// Works on a result filled by hand, so it tests the wording alone, with no reading involved.
TEST(SvgImport, the_summary_names_each_reason)
{
    SvgReadResult result;
    result.skipped = {{"images", 2}, {"text", 1}};
    // The leading number is the sum of the counts, here 2 + 1.
    EXPECT_EQ(result.skipped_summary(), "3 elements could not be read (2 images, 1 text)");
    // A count of 1 takes the singular, in the first word of a longer reason too: "paths too long"
    // becomes "1 path too long", while "media" stays as it is. The reasons come out in
    // alphabetical order, not in the order given here.
    result.skipped = {{"paths too long", 1}, {"images", 1}, {"media", 1}};
    EXPECT_EQ(result.skipped_summary(),
              "3 elements could not be read (1 image, 1 media, 1 path too long)");
    // With nothing skipped there is no sentence at all, not one about 0 elements.
    EXPECT_EQ(SvgReadResult().skipped_summary(), "");
}

namespace
{

/* Pentari's file after another program's edit: the edit shows, the rest stays exact. */
struct EditCase {
    const char *name;
    // Changes the written SVG in place, before it is read back.
    std::function<void(std::string &)> edit;
    // Gets the drawing read from the edited text. The test has made sure by then that it holds
    // three elements: polygon, ellipse, text.
    std::function<void(const Drawing &)> check;
};

// Each has channels that are no multiple of 257, so an 8-bit #rrggbb cannot hold them: 1000 would
// come back as 3 * 257 = 771. Finding them unchanged proves that the exact values were read, not
// the plain SVG colour.
const tColor EXACT_FG = {1000, 2000, 3000}, EXACT_BG = {5, 6, 7}, TEXT_BG = {65535, 0, 4};
// What #ff0000 and #00ff00 become in 16 bits; the edits write those two colours.
const tColor RED = {65535, 0, 0}, GREEN = {0, 65535, 0};

/* An unfilled polygon in 16-bit colours, an ellipse whose corner is left of its
   centre, and a filled text. */
void edited_drawing(Drawing &drawing)
{
    // The order of the three additions is relied on below: the checks take the polygon at 0, the
    // ellipse at 1 and the text at 2. The polygon is left unfilled but has a background colour,
    // which has to survive although nothing shows it.
    CElem &polygon = drawing.add(Kind::polygon, {{0, 0}, {32, 0}, {32, 16}});
    polygon.fg = EXACT_FG;
    polygon.bg = EXACT_BG;
    // Radii 20 and 30. An SVG ellipse has no corner, just a centre and radii, so the left corner
    // can come back only from Pentari's own data.
    drawing.add(Kind::ellipse, {{100, 100}, {80, 130}});
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{10.25, 300}}));
    text.setFont("Serif", 19.5, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
    // Below 257 in each channel, so the 8-bit form of this colour is plain black.
    text.fg = {1, 2, 3};
    text.bg = TEXT_BG;
    // The box behind the letters is a <rect> of its own in the SVG, which two of the edits below
    // look for.
    text.filled = 1;
}

/* Sets the attribute of the first element that begins with `tag`; gives the old value. */
std::string set_attribute(std::string &svg, const std::string &tag, const std::string &name,
                          const std::string &value)
{
    // Matches a beginning, so "<text" is enough whatever attributes follow.
    size_t element = svg.find(tag);
    // The space in front and the =" behind make the name match as a whole: "x" does not find cx or
    // rx, and "fill" does not find fill-opacity or a prefixed attribute.
    size_t start = svg.find(" " + name + "=\"", element);
    // The attribute has to come before the first '>' after the tag's start; one found later
    // belongs to another element. A missing attribute gives npos, which is larger than that
    // position, so one comparison covers both.
    if (element == std::string::npos || start > svg.find('>', element)) {
        ADD_FAILURE() << "no " << name << " in " << tag;
        return "";
    }
    // Steps over the space, the name and the =" to the first character of the value: 4 characters
    // for "y".
    start += name.size() + 3;
    size_t length = svg.find('"', start) - start;
    std::string old = svg.substr(start, length);
    svg.replace(start, length, value);
    return old;
}

/* Replaces every occurrence. */
void replace_all(std::string &svg, const std::string &from, const std::string &to)
{
    // An edit that finds nothing must fail here; otherwise the case would test an unedited file.
    ASSERT_NE(svg.find(from), std::string::npos) << from;
    // Goes on behind the inserted text, so a replacement that contains the search text is not
    // replaced again without end.
    for (size_t at = 0; (at = svg.find(from, at)) != std::string::npos; at += to.size())
        svg.replace(at, from.size(), to);
}

// Relies on the text being the third element of edited_drawing(); at() throws if the list is
// shorter, but the cast does not check the kind.
const CElemText &read_text_of(const Drawing &drawing)
{
    return static_cast<const CElemText &>(*drawing.list.at(2));
}

// The ASSERT leaves this function only, so a check that calls it goes on to its other comparisons.
void expect_points(const CElem &elem, const Points &want)
{
    Points got = list_points(elem);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "point " << i;
    }
}

const EditCase edit_cases[] = {
    {"unedited", [](std::string &) {},
     [](const Drawing &d) {
         // Compared as full 16-bit colours; rgb8() would hide the loss that this case looks for.
         EXPECT_EQ(d.list[0]->fg, EXACT_FG);
         EXPECT_EQ(d.list[0]->bg, EXACT_BG);
         expect_points(*d.list[1], {{100, 100}, {80, 130}});
         EXPECT_EQ(read_text_of(d).anchor().x, 10.25);
         EXPECT_EQ(read_text_of(d).anchor().y, 300);
         EXPECT_EQ(read_text_of(d).fg, (tColor{1, 2, 3}));
         EXPECT_EQ(read_text_of(d).bg, TEXT_BG);
         EXPECT_EQ(read_text_of(d).filled, 1);
     }},
    {"everything_wrapped_in_a_translate",
     [](std::string &svg) {
         // The place just behind the root's start tag, which the writer ends with a line break.
         size_t body = svg.find(">\n", svg.find("<svg")) + 2;
         svg.insert(body, "<g transform=\"translate(50,0)\">\n");
         // Searched for after the first insertion, as that has moved the end of the text.
         svg.insert(svg.find("</svg>"), "</g>\n");
     },
     [](const Drawing &d) {
         expect_points(*d.list[0], {{50, 0}, {82, 0}, {82, 16}});
         EXPECT_EQ(d.list[0]->fg, EXACT_FG) << "a transform does not touch colours";
         // The centre moves by 50, but the corner is now on the right: 150 + 20 = 170, where the
         // old one would be at 130. Once the ellipse is taken from the plain SVG, which side the
         // corner was on is lost; the outline is the same.
         expect_points(*d.list[1], {{150, 100}, {170, 130}});
         EXPECT_NEAR(read_text_of(d).anchor().x, 60.25, 1e-9);
         EXPECT_NEAR(read_text_of(d).anchor().y, 300, 1e-9);
         EXPECT_EQ(read_text_of(d).size(), 19.5);
     }},
    {"text_moved_right", [](std::string &svg) { replace_all(svg, " x=\"10.25\"", " x=\"30.25\""); },
     [](const Drawing &d) {
         EXPECT_EQ(read_text_of(d).anchor().x, 30.25);
         // The SVG holds the baseline and the anchor is worked out from it, so y may be off by
         // rounding while x is compared exactly.
         EXPECT_NEAR(read_text_of(d).anchor().y, 300, 1e-9);
     }},
    {"text_moved_down",
     [](std::string &svg) {
         // The first call is there for the value it returns; the empty string it leaves is
         // replaced by the second. The test needs no font measures this way: the baseline goes
         // down by 7, so the anchor has to go from 300 to 307.
         std::string baseline = set_attribute(svg, "<text", "y", "");
         set_attribute(svg, "<text", "y", svg_number(std::stod(baseline) + 7));
     },
     [](const Drawing &d) {
         EXPECT_EQ(read_text_of(d).anchor().x, 10.25);
         EXPECT_NEAR(read_text_of(d).anchor().y, 307, 1e-9);
     }},
    {"ellipse_centre_moved", [](std::string &svg) { set_attribute(svg, "<ellipse", "cx", "110"); },
     [](const Drawing &d) {
         // The radius of 20 stays: 110 + 20 = 130, again with the corner on the right.
         expect_points(*d.list[1], {{110, 100}, {130, 130}});
     }},
    {"ellipse_radius_changed", [](std::string &svg) { set_attribute(svg, "<ellipse", "rx", "25"); },
     [](const Drawing &d) {
         expect_points(*d.list[1], {{100, 100}, {125, 130}});
     }},
    {"polygon_recoloured",
     [](std::string &svg) { set_attribute(svg, "<polygon", "stroke", "#ff0000"); },
     [](const Drawing &d) {
         EXPECT_EQ(d.list[0]->fg, RED);
         // One changed colour must not cost the other its exact value: the fill was not edited, so
         // the background keeps its 16 bits.
         EXPECT_EQ(d.list[0]->bg, EXACT_BG);
     }},
    {"polygon_filled", [](std::string &svg) { set_attribute(svg, "<polygon", "fill", "#00ff00"); },
     [](const Drawing &d) {
         EXPECT_EQ(d.list[0]->filled, 1);
         EXPECT_EQ(d.list[0]->bg, GREEN);
         EXPECT_EQ(d.list[0]->fg, EXACT_FG);
     }},
    {"letters_recoloured", [](std::string &svg) { set_attribute(svg, "<text", "fill", "#ff0000"); },
     [](const Drawing &d) { EXPECT_EQ(read_text_of(d).fg, RED); }},
    {"text_box_recoloured",
     [](std::string &svg) { set_attribute(svg, "<rect", "fill", "#00ff00"); },
     [](const Drawing &d) {
         EXPECT_EQ(read_text_of(d).bg, GREEN);
         EXPECT_EQ(read_text_of(d).filled, 1);
     }},
    {"text_box_removed",
     [](std::string &svg) {
         size_t box = svg.find("<rect");
         ASSERT_NE(box, std::string::npos);
         // Takes the line break along, so the <rect> goes as a whole line.
         svg.erase(box, svg.find('\n', box) + 1 - box);
     },
     [](const Drawing &d) {
         EXPECT_EQ(read_text_of(d).filled, 0);
         EXPECT_EQ(read_text_of(d).bg, TEXT_BG) << "kept for a fill shown again";
     }},
    {"font_size_changed", [](std::string &svg) { set_attribute(svg, "<text", "font-size", "30"); },
     [](const Drawing &d) { EXPECT_EQ(read_text_of(d).size(), 30.0); }},
    {"font_family_changed",
     [](std::string &svg) { set_attribute(svg, "<text", "font-family", "Sans"); },
     [](const Drawing &d) { EXPECT_EQ(read_text_of(d).family(), "Sans"); }},
};

class EditedElsewhere : public testing::TestWithParam<EditCase>
{
};

} // namespace

// Writes a drawing, edits the text as another program would, and reads it into a fresh Drawing, so
// that what the check sees can come from the text alone.
TEST_P(EditedElsewhere, the_plain_svg_wins_where_it_disagrees_with_pentaris_namespace)
{
    Drawing original;
    edited_drawing(original);
    std::string svg = svg_write(original.list, true);
    const EditCase &c = GetParam();
    // A failed ASSERT in the edit marks the test as failed but does not end it; the reading below
    // still runs.
    c.edit(svg);
    Drawing read;
    SvgReadResult result = svg_read(svg.data(), svg.size(), read.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    // The checks index up to 2, so a lost element has to stop the test here; the message is the
    // edited SVG.
    ASSERT_EQ(read.list.size(), 3u) << svg;
    c.check(read);
}

INSTANTIATE_TEST_SUITE_P(SvgImport, EditedElsewhere, testing::ValuesIn(edit_cases),
                         [](const testing::TestParamInfo<EditCase> &case_info) {
                             return std::string(case_info.param.name);
                         });
