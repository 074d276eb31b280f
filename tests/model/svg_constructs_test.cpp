/*
 * Constructs of other programs' SVG, one small fixture each: it reads as
 * the expected elements, and Pentari's PNG export of them looks like
 * rsvg-convert's picture of the fixture itself, a separate renderer's view
 * of what the file means.
 */
#include <cairo.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "rsvg_compare.h"
#include "scratch_files.h"
#include "files/export.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// Short names that keep the rows of the table readable, as int because that is the type of
// Expected::kind.
const int L = CElem::KIND_LINES, P = CElem::KIND_POLYGON, PATH = CElem::KIND_PATH,
          TEXT = CElem::KIND_TEXT, F = CElem::KIND_FOREIGN;

// What one element must read as. The rows fill it by position, so the order of the fields matters
// and a new one belongs at the end with a default, or the existing rows would shift.
struct Expected {
    int kind;
    Points points;   /* of lines, polygons and ellipses; the other kinds' are tested apart */
    // Elements hold 16 bits a channel; the test brings them down to this form with rgb8().
    uint32_t fg;     /* 8-bit 0xRRGGBB */
    int filled;      /* then bg is the fill */
    uint32_t bg = 0; /* when filled */
    double fill_opacity = 1;
    int visible = 1;
    // While this is null, the content is not compared.
    const char *text = nullptr; /* a text's content */
};

// One fixture and what is expected of it. It is filled by position as well, so a row that sets
// skipped has to give drawn_alike first.
struct Construct {
    const char *name;
    std::string body; /* inside a 100 x 100 <svg> */
    std::vector<Expected> elements;
    /* false where librsvg differs from SVG and the browsers, as said at the fixture */
    bool drawn_alike = true;
    // Empty means that the read must leave nothing out: the maps are compared whole, so an
    // unexpected reason fails the test too.
    std::map<std::string, int> skipped = {}; /* what the read leaves out, by reason */
};

/* A child a <switch> did not take: kept as it came, hidden, its corners on its box as librsvg
 * measures it. */
Expected not_taken(Bounds box)
{
    // The corners run from the top left to the top right, bottom right and bottom left. The values
    // after them are black as fg, not filled, a bg that is therefore not compared, full fill
    // opacity and, last, visible 0.
    return {F,
            {{box.min_x, box.min_y},
             {box.max_x, box.min_y},
             {box.max_x, box.max_y},
             {box.min_x, box.max_y}},
            0x000000,
            0,
            0,
            1,
            0};
}

/* A filled square without an outline, as CSS fixtures draw them. */
Expected square(double x, double y, double size, uint32_t fill)
{
    // The fill is expected as fg too: an element without an outline reads with both colours alike.
    // square(10, 10, 30, c) has the corners (10,10), (40,10), (40,40) and (10,40), in the order
    // the reader gives a rectangle's points.
    return {P, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, fill, 1, fill};
}

// Takes the element by value and returns the changed copy, so that it can wrap square() inside a
// row of the table.
Expected with_fill_opacity(Expected e, double opacity)
{
    e.fill_opacity = opacity;
    return e;
}

// The element keeps its colours and points: a hidden one is compared in full, not just for being
// hidden.
Expected hidden(Expected e)
{
    e.visible = 0;
    return e;
}

/* A filled path without an outline. */
Expected path_filled(uint32_t fill)
{
    // The points stay empty because the test does not compare those of paths. As with square(),
    // the fill stands for fg as well.
    return {PATH, {}, fill, 1, fill};
}

/* A text of that content in black letters. */
Expected black_text(const char *content)
{
    // Not filled, so the bg given here is not compared; the colour of the letters is fg.
    Expected e = {TEXT, {}, 0x000000, 0, 0x000000};
    e.text = content;
    return e;
}

// The spaces at both ends let it be put between a tag name and the next attribute.
const char XLINK[] = " xmlns:xlink='http://www.w3.org/1999/xlink' ";

// clang-format off
const Construct constructs[] = {
    {"style_element_type_selector",
     "<style>rect { fill: #0000ff }</style><rect x='10' y='10' width='30' height='30'/>",
     {square(10, 10, 30, 0x0000ff)}},
    {"class_selector_in_cdata",
     "<style type='text/css'><![CDATA[ .a { fill: #ff0000 } ]]></style>"
     "<rect class='b a' x='10' y='10' width='30' height='30'/><rect x='50' y='50' width='30' height='30'/>",
     {square(10, 10, 30, 0xff0000), square(50, 50, 30, 0x000000)}},
    {"id_over_class_over_type_whatever_the_order",
     "<style>#r { fill: #00ff00 } .a { fill: #ff0000 } rect { fill: #0000ff }</style>"
     "<rect id='r' class='a' x='10' y='10' width='30' height='30'/>"
     "<rect class='a' x='50' y='10' width='30' height='30'/><rect x='10' y='50' width='30' height='30'/>",
     {square(10, 10, 30, 0x00ff00), square(50, 10, 30, 0xff0000), square(10, 50, 30, 0x0000ff)}},
    {"descendant_and_child_selectors",
     "<style>g rect { fill: #ff0000 } svg > g > rect { fill: #00ff00 }</style>"
     "<g><rect x='10' y='10' width='30' height='30'/><g><rect x='50' y='50' width='30' height='30'/></g></g>",
     {square(10, 10, 30, 0x00ff00), square(50, 50, 30, 0xff0000)}},
    {"grouped_selectors",
     "<style>.p, #q { fill: #808000 }</style>"
     "<rect class='p' x='10' y='10' width='30' height='30'/><rect id='q' x='50' y='50' width='30' height='30'/>",
     {square(10, 10, 30, 0x808000), square(50, 50, 30, 0x808000)}},
    {"important_rule_over_the_style_attribute",
     "<style>rect { fill: #ff0000 !important } .x { fill: #0000ff }</style>"
     "<rect class='x' style='fill: #00ff00' x='10' y='10' width='30' height='30'/>",
     {square(10, 10, 30, 0xff0000)}},
    {"style_attribute_over_rules_and_rules_over_attributes",
     "<style>.x { fill: #0000ff }</style>"
     "<rect class='x' style='fill: #00ff00' x='10' y='10' width='30' height='30'/>"
     "<rect class='x' fill='#ff0000' x='50' y='50' width='30' height='30'/>",
     {square(10, 10, 30, 0x00ff00), square(50, 50, 30, 0x0000ff)}},
    {"inherited_from_a_group_styled_by_a_rule",
     "<style>.layer { fill: #ff00ff; stroke: #000080 }</style>"
     "<g class='layer'><g><rect x='10' y='10' width='30' height='30' stroke-width='4'/></g></g>",
     {{P, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}, 0x000080, 1, 0xff00ff}}},
    {"a_sheet_of_another_type_is_ignored",
     "<style type='text/x-other'>rect { fill: #ff0000 }</style><rect x='10' y='10' width='30' height='30' fill='#00ff00'/>",
     /* librsvg applies a sheet of any type; SVG and the browsers only text/css */
     {square(10, 10, 30, 0x00ff00)}, false},
    {"use_of_an_element_and_of_a_symbol_by_href_and_xlink_href",
     std::string("<defs><rect id='r' width='20' height='20' fill='#0000ff'/>"
     "<symbol id='s'><rect x='5' y='5' width='10' height='10' fill='#ff0000'/></symbol></defs>"
     "<use href='#r' x='10' y='10'/><use") + XLINK + "xlink:href='#s' x='50' y='50' transform='translate(10 0)'/>",
     {square(10, 10, 20, 0x0000ff), square(65, 55, 10, 0xff0000)}},
    {"use_of_a_group_takes_the_use_style_and_a_use_of_a_use",
     "<defs><g id='g'><rect width='10' height='10'/><rect x='20' width='10' height='10'/></g></defs>"
     "<use id='u' href='#g' x='10' y='60' fill='#00ff00'/><use href='#u' y='-40'/>",
     {square(10, 60, 10, 0x00ff00), square(30, 60, 10, 0x00ff00),
      square(10, 20, 10, 0x00ff00), square(30, 20, 10, 0x00ff00)}},
    {"switch_takes_the_first_child_whose_conditions_hold",
     "<switch><rect requiredExtensions='http://example.org/none' width='30' height='30' fill='#ff0000'/>"
     "<rect systemLanguage='x-none' width='30' height='30' fill='#ff0000'/>"
     "<rect x='10' y='10' width='30' height='30' fill='#00ff00'/>"
     "<rect x='50' y='50' width='30' height='30' fill='#ff0000'/></switch>",
     /* the children not taken are kept as they came, drawing nothing */
     {not_taken({0, 0, 30, 30}), not_taken({0, 0, 30, 30}), square(10, 10, 30, 0x00ff00),
      not_taken({50, 50, 80, 80})}},
    {"switch_passes_over_a_title",
     "<switch><title>not drawn</title><rect x='10' y='10' width='30' height='30' fill='#00ff00'/></switch>",
     /* librsvg takes the <title> as the switch's choice and draws nothing; the browsers pass over it */
     /* a group keeps no description: the title is counted */
     {square(10, 10, 30, 0x00ff00)}, false, {{"descriptions", 1}}},
    {"current_color_from_the_color_property_inherited",
     "<g color='#ff0000'><rect x='10' y='10' width='30' height='30' fill='currentColor'/>"
     "<g fill='currentColor' style='color: #0000ff'><rect x='50' y='50' width='30' height='30'/></g></g>",
     {square(10, 10, 30, 0xff0000), square(50, 50, 30, 0x0000ff)}},
    {"colour_syntaxes",
     "<rect x='0' y='0' width='20' height='20' fill='rgb(100%, 0%, 50%)'/>"
     "<rect x='20' y='0' width='20' height='20' fill='hsl(240, 100%, 50%)'/>"
     "<rect x='40' y='0' width='20' height='20' fill='HSLA(480, 100%, 25%, 1)'/>"
     "<rect x='60' y='0' width='20' height='20' fill='#0f0'/>"
     "<rect x='0' y='40' width='20' height='20' fill='rgba(0, 0, 255, 0.5)'/>"
     "<rect x='20' y='40' width='20' height='20' fill='#ff000080' fill-opacity='0.5'/>"
     "<rect x='40' y='40' width='20' height='20' fill='#0f08'/>"
     "<rect x='60' y='40' width='20' height='20' fill='#00f' stroke='transparent'/>",
     {square(0, 0, 20, 0xff0080), square(20, 0, 20, 0x0000ff), square(40, 0, 20, 0x008000),
      square(60, 0, 20, 0x00ff00), with_fill_opacity(square(0, 40, 20, 0x0000ff), 0.5),
      with_fill_opacity(square(20, 40, 20, 0xff0000), 0.5 * 128 / 255.0),
      with_fill_opacity(square(40, 40, 20, 0x00ff00), 0x88 / 255.0), square(60, 40, 20, 0x0000ff)}},
    {"display_none_and_visibility_hidden_with_a_visible_child",
     "<g display='none'><rect visibility='visible' width='90' height='90' fill='#ff0000'/></g>"
     "<rect style='display: none' width='90' height='90' fill='#ff0000'/>"
     "<g visibility='hidden'><rect x='10' y='10' width='30' height='30' fill='#ff0000'/>"
     "<rect visibility='visible' x='50' y='50' width='30' height='30' fill='#0000ff'/></g>",
     {hidden(square(0, 0, 90, 0xff0000)), hidden(square(0, 0, 90, 0xff0000)),
      hidden(square(10, 10, 30, 0xff0000)), square(50, 50, 30, 0x0000ff)}},
    {"rounded_rectangles_one_radius_standing_for_both_and_clamped",
     "<rect x='10' y='10' width='60' height='30' rx='8' fill='#0000ff'/>"
     "<rect x='10' y='50' width='80' height='40' ry='30' fill='#ff0000'/>",
     {path_filled(0x0000ff), path_filled(0xff0000)}},
    {"tspan_lines_below_each_other_make_one_text",
     "<text font-family='DejaVu Sans' font-size='10' x='10' y='20'>"
     "<tspan x='10' y='20'>first</tspan><tspan x='10' y='32.5'>second</tspan></text>",
     {black_text("first\nsecond")}},
    {"tspan_lines_elsewhere_make_texts_of_their_own",
     "<text font-family='DejaVu Sans' font-size='10'><tspan x='10' y='20'>left</tspan>"
     "<tspan x='60' y='80' font-weight='bold'>right</tspan></text>",
     {black_text("left"), black_text("right")}},
    {"opacities_as_percentages",
     "<g fill-opacity='0.5'><rect x='10' y='10' width='30' height='30' fill='#0000ff' fill-opacity='100%'/></g>"
     "<rect x='50' y='50' width='30' height='30' fill='#ff0000' style='opacity: 50%'/>",
     {square(10, 10, 30, 0x0000ff), with_fill_opacity(square(50, 50, 30, 0xff0000), 0.5)}},
    /* The texts' places put their boxes' corners, and the export box's, just past pixel
       corners, where Pentari's PNG puts a text, so that the pictures compare the anchoring. */
    {"texts_anchored_at_their_middle_and_end",
     "<g font-family='DejaVu Sans' font-size='16'><text x='50.37' y='32' text-anchor='middle'>middle</text>"
     "<text x='98.7' y='56' style='text-anchor: end'>at the end</text>"
     "<g text-anchor='end' transform='scale(2)'><text x='45.17' y='46'>end</text></g></g>",
     {black_text("middle"), black_text("at the end"), black_text("end")}},
    {"lines_anchored_at_their_middle_make_texts_of_their_own",
     "<text font-family='DejaVu Sans' font-size='16' text-anchor='middle'>"
     "<tspan x='52.8' y='34'>wide line</tspan><tspan x='52.8' y='52'>short</tspan></text>",
     {black_text("wide line"), black_text("short")}},
    {"a_text_without_a_family_is_drawn_in_times",
     "<text x='5' y='59.4' font-size='40'>Rig</text>",
     {black_text("Rig")}},
    {"display_none_from_a_rule",
     "<style>.hide { display: none }</style><g class='hide'><rect x='10' y='10' width='30' height='30'/></g>"
     "<rect x='50' y='50' width='30' height='30' fill='#00ff00'/>",
     {hidden(square(10, 10, 30, 0x000000)), square(50, 50, 30, 0x00ff00)}},
    {"dash_arrays_and_offsets_as_the_file_gives_them",
     "<g fill='none'><polyline points='10,20 90,20' stroke='#0000ff' stroke-width='4' stroke-dasharray='12 4 2 4'/>"
     "<polyline points='10,50 90,50' stroke='#ff0000' stroke-width='6' stroke-dasharray='9' stroke-dashoffset='4'/>"
     "<g transform='scale(2)'><polyline points='5,40 45,40' stroke='#00aa00' stroke-width='2' "
     "style='stroke-dasharray: 3, 2.5; stroke-dashoffset: -1'/></g></g>",
     {{L, {{10, 20}, {90, 20}}, 0x0000ff, 0}, {L, {{10, 50}, {90, 50}}, 0xff0000, 0},
      {L, {{10, 80}, {90, 80}}, 0x00aa00, 0}}},
    /* Corners of 14 degrees, whose miters reach 8 widths out: bevelled under the initial
       limit of 4, mitred under the file's 10. */
    {"a_miter_limit_of_the_file",
     "<polyline points='10,30 15,70 20,30 25,70 30,30 35,70 40,30 45,70 50,30 55,70 60,30 65,70 70,30 75,70 80,30 85,70 90,30' fill='none' stroke='#ff0000' stroke-width='4' "
     "stroke-linejoin='miter' stroke-miterlimit='10'/>",
     {{L, {{10, 30}, {15, 70}, {20, 30}, {25, 70}, {30, 30}, {35, 70}, {40, 30}, {45, 70}, {50, 30}, {55, 70}, {60, 30}, {65, 70}, {70, 30}, {75, 70}, {80, 30}, {85, 70}, {90, 30}}, 0xff0000, 0}}},
};
// clang-format on

std::string document_of(const Construct &c)
{
    // The width of 100 matters beyond the fixture: the picture test takes a reference of any other
    // width as a failed rsvg-convert. The body has to use single quotes or none, like the root
    // element here, only for the sake of the C++ strings.
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>") +
           c.body + "</svg>";
}

// Brings 16 bits a channel down to 8. A byte n is widened to n * 257, so the division gives it
// back: 0x8080 is 32896, and 32896 / 257 = 128. Values in between are rounded down.
uint32_t rgb8(tColor c)
{
    return uint32_t(c.red / 257) << 16 | uint32_t(c.green / 257) << 8 | uint32_t(c.blue / 257);
}

class ForeignConstruct : public testing::TestWithParam<Construct>
{
};

} // namespace

// Checks the reading alone and runs for every fixture, also for those whose picture is not
// compared. Colours, flags and points must match exactly; only the fill opacity has a tolerance.
TEST_P(ForeignConstruct, reads_as_the_expected_elements)
{
    std::string document = document_of(GetParam());
    Drawing drawing;
    SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped, GetParam().skipped) << read.skipped_summary();
    const std::vector<Expected> &want = GetParam().elements;
    // Stops here if the number differs, since the loop indexes both lists by the same i.
    ASSERT_EQ(drawing.list.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("element " + std::to_string(i));
        const CElem &got = *drawing.list[i];
        EXPECT_EQ(got.kind, want[i].kind);
        // Paths and texts have no expected points in the table. Foreign elements do, the corners
        // of their box, and are compared here.
        if (got.kind != PATH && got.kind != TEXT) {
            EXPECT_EQ(list_points(got), want[i].points);
        }
        if (want[i].text) {
            // Has to stop the test when the kind is wrong: the cast on the next line is valid only
            // for a text.
            ASSERT_EQ(got.kind, TEXT);
            EXPECT_EQ(static_cast<const CElemText &>(got).text(), want[i].text);
        }
        // The opacity may be a product of fractions: alpha 0x80 with a fill-opacity of 0.5 is 128
        // / 255 * 0.5, about 0.251, so the last bits may depend on the order of the steps.
        EXPECT_NEAR(got.fill_opacity, want[i].fill_opacity, 1e-9);
        EXPECT_EQ(got.visible, want[i].visible);
        EXPECT_EQ(rgb8(got.fg), want[i].fg);
        EXPECT_EQ(got.filled, want[i].filled);
        // What bg holds in an element without a fill is left open.
        if (want[i].filled) {
            EXPECT_EQ(rgb8(got.bg), want[i].bg);
        }
    }
}

// Draws the fixture in two independent ways, through Pentari's reader and PNG export and through
// rsvg-convert on the same document, and compares the pictures. This finds a wrong expectation in
// the table, which the reading test alone would confirm.
TEST_P(ForeignConstruct, exports_as_rsvg_convert_draws_the_fixture)
{
    if (!GetParam().drawn_alike)
        GTEST_SKIP() << "librsvg reads this construct otherwise";
    std::string document = document_of(GetParam());
    Drawing drawing;
    ASSERT_TRUE(svg_read(document.data(), document.size(), drawing.list).ok);
    std::string png, why;
    // No page is passed, unlike in the thin outline test below, so the picture covers the box of
    // the drawing and not the whole 100 x 100.
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why)) << why;
    Picture ours = decode_png(png);
    Picture reference = rsvg_picture(document);
    // A failed or absent rsvg-convert must not pass for a picture that happens to match.
    ASSERT_EQ(reference.width, 100) << "rsvg-convert drew nothing";
    ASSERT_GT(ours.width, 0);
    // export_box tells where our smaller picture lies within the reference, so that the same spots
    // are compared. A small share of pixels may differ because the two renderers smooth edges and
    // letters in their own ways.
    EXPECT_LE(differing_share(reference, ours, export_box(drawing.list)), MOST_DIFFERING_SHARE);
}

INSTANTIATE_TEST_SUITE_P(SvgConstructs, ForeignConstruct, testing::ValuesIn(constructs),
                         [](const testing::TestParamInfo<Construct> &case_info) {
                             // The name becomes part of the test's name, where googletest allows
                             // only letters, digits and underscores and no duplicates. The names
                             // in the table have to keep to that.
                             return std::string(case_info.param.name);
                         });

/* An outline thinner than a pixel covers as much of it as in rsvg-convert's
 * picture: not a full pixel of its colour. */
TEST(ThinOutline, covers_the_pixel_by_its_width_as_rsvg_convert_draws_it)
{
    // All widths are below one pixel. The line runs at y = 50.5, the middle of pixel row 50, so it
    // stays within that row and covers a share of it equal to its width: 0.5 reaches from 50.25 to
    // 50.75, half the pixel. At a whole y it would be spread over two rows.
    for (const char *width : {"0.1", "0.25", "0.5", "0.8"}) {
        SCOPED_TRACE(width);
        std::string document =
            std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                        "<path d='M 10 50.5 H 90' stroke='#000' stroke-width='") +
            width + "'/></svg>";
        Drawing drawing;
        SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
        ASSERT_TRUE(read.ok) << read.error;
        std::string png, why;
        // With the page passed, the export covers the same 100 x 100 as the reference, so the
        // pixel (50, 50) is the same spot in both.
        ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why, &*read.page));
        Picture ours = decode_png(png), reference = rsvg_picture(document);
        ASSERT_EQ(reference.width, 100) << "rsvg-convert drew nothing";
        // Black on white, the step from one width to the next is at least 0.15 of a pixel, about
        // 38 of 255 levels. A limit of 16 allows for rounding but not for a line drawn in the
        // strength of another width.
        EXPECT_LE(channel_difference(ours.at(50, 50), reference.at(50, 50)), 16)
            << std::hex << ours.at(50, 50) << " against " << reference.at(50, 50);
        // The mask keeps the low 24 bits, which are 0 for pure black, the colour of a pixel the
        // line covers in full.
        EXPECT_NE(ours.at(50, 50) & 0xffffff, 0u) << "lighter than a whole pixel of black";
    }
}

/* A layer another program hides (display="none") is read hidden, not left out: saving
 * keeps it, hidden still, and the saved file shows what the original showed. */
TEST(HiddenLayer, survives_a_save_hidden_and_the_picture_stays)
{
    // Two shapes of different kinds share the hidden layer and one visible shape follows it, so
    // the read has to give three elements in this order.
    std::string original = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                           "<g style='display:none'><rect x='10' y='10' width='30' height='30'/>"
                           "<ellipse cx='70' cy='70' rx='20' ry='10' fill='#f00'/></g>"
                           "<rect x='50' y='10' width='20' height='20' fill='#00f'/></svg>";
    Drawing first, second;
    SvgReadResult read = svg_read(original.data(), original.size(), first.list);
    ASSERT_TRUE(read.ok) << read.error;
    // Hidden elements count as read. If they were skipped, saving would lose them without notice.
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    ASSERT_EQ(first.list.size(), 3u);
    // The page goes along so that the saved file keeps the size of the original; the pictures
    // could not be compared pixel by pixel otherwise.
    std::string saved = svg_write(first.list, true, &*read.page);
    ASSERT_TRUE(svg_read(saved.data(), saved.size(), second.list).ok);
    ASSERT_EQ(second.list.size(), 3u);
    // The first two come from the hidden layer, and only the third may be visible after the round
    // trip.
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(second.list[i]->visible, i == 2 ? 1 : 0) << "element " << i;
    // rsvg-convert draws both files, so Pentari's own export plays no part and the comparison is
    // about the saved SVG alone.
    Picture before = rsvg_picture(original), after = rsvg_picture(saved);
    ASSERT_EQ(before.width, 100);
    // Both pictures have the same origin and size, hence the empty box, and come from the same
    // renderer, hence no tolerance at all.
    EXPECT_EQ(differing_share(before, after, ExportBox{0, 0, 0, 0}), 0.0);
}

/* A kept element in a hidden layer is hidden too, though its own XML says nothing of it. */
TEST(HiddenLayer, hides_the_kept_elements_in_it)
{
    // The filter is what makes both rectangles kept elements. They differ in their place and in
    // the layer around the first, so a difference in visibility can come only from that layer.
    std::string document =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
        "<defs><filter id='f'><feGaussianBlur stdDeviation='1'/></filter></defs>"
        "<g display='none'><rect filter='url(#f)' x='10' y='10' width='30' height='30'/></g>"
        "<rect filter='url(#f)' x='50' y='50' width='30' height='30'/></svg>";
    Drawing drawing;
    SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(drawing.list.size(), 2u);
    // A kept element carries its own XML, in which nothing says that it is hidden; the state of
    // the group has to reach it through visible.
    EXPECT_EQ(drawing.list[0]->kind, CElem::KIND_FOREIGN);
    EXPECT_EQ(drawing.list[0]->visible, 0) << "in the hidden layer";
    // The same filter outside the layer stays visible, so being kept does not hide an element by
    // itself.
    EXPECT_EQ(drawing.list[1]->visible, 1);
    /* Saved in either form, it stays hidden: reopened, and in rsvg-convert's picture. */
    for (bool with_namespace : {true, false}) {
        SCOPED_TRACE(with_namespace ? "with Pentari's namespace" : "as a picture");
        // With the namespace the file can carry Pentari's own data; without it, plain SVG alone
        // has to say that the element is hidden. Both forms must pass the same checks.
        std::string saved = svg_write(drawing.list, with_namespace, &*read.page);
        Drawing again;
        ASSERT_TRUE(svg_read(saved.data(), saved.size(), again.list).ok);
        ASSERT_EQ(again.list.size(), 2u);
        // Prints the whole saved file on failure, since the fault would be in how it wraps or
        // marks the kept element.
        EXPECT_EQ(again.list[0]->visible, 0) << saved;
        EXPECT_EQ(again.list[1]->visible, 1);
        // Reopening proves only that Pentari understands its own file. This shows that another
        // renderer hides the element too and still draws the visible one with its blur, without a
        // single differing pixel.
        EXPECT_EQ(
            differing_share(rsvg_picture(document), rsvg_picture(saved), ExportBox{0, 0, 0, 0}),
            0.0);
    }
}
