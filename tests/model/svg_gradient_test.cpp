/*
 * Gradient paints in SVG: fixtures of other programs' gradients read as
 * gradients, and Pentari's PNG export of them looks like rsvg-convert's
 * picture of the fixture; the edge cases of the reader; save then open
 * gives the same drawing, and a second save the same bytes.
 */
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "scratch_files.h"
#include "files/export.h"
#include "files/svg_read.h"
#include "files/svg_write.h"
#include "model/paint_server.h"

namespace
{

struct GradientFixture {
    const char *name;
    const char *body; /* inside a 100 x 100 <svg> */
};

// Red at offset 0 and blue at offset 1. Since both ends are pure colours, the colour at any point
// of a ramp can be worked out: halfway along, red and blue are both near 128, the 0x800080 that
// the placement test probes for.
const char TWO_STOPS[] =
    "<stop offset='0' stop-color='#ff0000'/><stop offset='1' stop-color='#0000ff'/>";

// Puts the two stops between an opening tag and its end. The caller supplies both halves, wrappers
// such as defs included, and nothing here checks that they match.
std::string with_stops(const std::string &gradient_start, const std::string &end)
{
    return gradient_start + TWO_STOPS + end;
}

// clang-format off
const std::string fixture_bodies[][2] = {
    {"linear_across_the_box",
     with_stops("<defs><linearGradient id='g'>", "</linearGradient></defs>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"linear_defined_after_its_use_and_diagonal",
     "<rect x='10' y='10' width='80' height='60' fill='url(#g)'/>" +
     with_stops("<linearGradient id='g' x1='0' y1='0' x2='100%' y2='100%'>", "</linearGradient>")},
    {"radial_with_a_focus",
     "<radialGradient id='g' cx='0.5' cy='0.5' r='0.5' fx='0.3' fy='0.35'>"
     "<stop offset='0' stop-color='#ffff00'/><stop offset='0.5' stop-color='#ff0000'/>"
     "<stop offset='1' stop-color='#000080'/></radialGradient>"
     "<ellipse cx='50' cy='50' rx='40' ry='30' fill='url(#g)'/>"},
    {"radial_focus_defaults_to_its_centre",
     with_stops("<radialGradient id='g' cx='0.3' cy='0.7' r='0.6'>", "</radialGradient>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"href_chain_takes_stops_and_attributes",
     with_stops("<linearGradient id='base'>", "</linearGradient>") +
     "<linearGradient id='mid' xmlns:xlink='http://www.w3.org/1999/xlink' xlink:href='#base' x2='0' y2='1'/>"
     "<linearGradient id='top' href='#mid' spreadMethod='reflect' y2='0.5'/>"
     "<rect x='10' y='10' width='80' height='80' fill='url(#top)'/>"},
    {"user_space_against_the_box",
     with_stops("<linearGradient id='u' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='100' y2='0'>",
                "</linearGradient>") +
     with_stops("<linearGradient id='b'>", "</linearGradient>") +
     "<rect x='10' y='10' width='30' height='80' fill='url(#u)'/>"
     "<rect x='60' y='10' width='30' height='80' fill='url(#u)'/>"
     "<rect x='60' y='10' width='30' height='40' fill='url(#b)'/>"},
    {"gradient_transform",
     with_stops("<linearGradient id='g' gradientTransform='rotate(60 0.5 0.5) scale(0.5)'>",
                "</linearGradient>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"spread_pad",
     with_stops("<linearGradient id='g' x1='0.4' x2='0.6' spreadMethod='pad'>", "</linearGradient>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"spread_reflect",
     with_stops("<linearGradient id='g' x1='0.4' x2='0.6' spreadMethod='reflect'>", "</linearGradient>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"spread_repeat",
     with_stops("<radialGradient id='g' r='0.2' spreadMethod='repeat'>", "</radialGradient>") +
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"stops_from_style_and_sheet",
     "<style>.mid { stop-color: #00ff00 }</style>"
     "<linearGradient id='g'><stop offset='10%' style='stop-color:#ff00ff'/>"
     "<stop class='mid' offset='50%' stop-color='#ff0000'/>"
     "<stop offset='0.9' stop-color='#0000ff' style='stop-opacity: 0.5'/></linearGradient>"
     "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>"},
    {"the_element_transform_maps_both_units",
     with_stops("<linearGradient id='u' gradientUnits='userSpaceOnUse' x1='0' x2='0' y2='40'>",
                "</linearGradient>") +
     with_stops("<linearGradient id='b'>", "</linearGradient>") +
     "<g transform='translate(10 10) scale(0.5)'><rect width='80' height='160' fill='url(#u)'/></g>"
     "<g transform='translate(50 0) scale(2 1)'><rect x='5' y='20' width='15' height='60' fill='url(#b)'/></g>"},
    {"outline_and_opacity",
     with_stops("<linearGradient id='g' x2='0' y2='1'>", "</linearGradient>") +
     "<rect x='20' y='20' width='60' height='60' fill='url(#g)' fill-opacity='0.5' "
     "stroke='url(#g)' stroke-width='12'/>"},
};
// clang-format on

std::string document_of(const std::string &body)
{
    // There is no viewBox, so one user unit is one pixel at the page's natural size. The fixture
    // test relies on this when it asserts a reference picture 100 pixels wide.
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + body + "</svg>";
}

/* A decoded PNG on white, its pixels as 0x00RRGGBB; empty when unreadable. */
struct Picture {
    // A width of 0 is the mark of failure that callers test for. Otherwise pixels holds width
    // times height values, row after row from the top.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Points outside the picture read as white, which lets pictures of different extents be
    // compared: where one of them has no pixel, the other is held against white paper. Negative
    // coordinates are allowed for the same reason.
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xffffff;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

// Flattens the PNG onto white and copies the result out pixel by pixel. Both renderers' files pass
// through here, so a transparent background in one and a white one in the other come out equal.
Picture picture_of_file(const std::string &path)
{
    Picture picture;
    // On failure cairo returns a surface in an error state, not a null pointer. The status
    // therefore has to be asked for, and the surface is destroyed on both paths.
    cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(png);
        picture.height = cairo_image_surface_get_height(png);
        // RGB24 has no alpha. Painting white first and the PNG over it blends half-transparent
        // pixels with the paper, where reading the PNG's own data would give colours premultiplied
        // by their alpha.
        cairo_surface_t *image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
        cairo_t *cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo must finish any pending drawing before its pixel memory is read directly.
        cairo_surface_flush(image);
        const unsigned char *data = cairo_image_surface_get_data(image);
        // Rows start a stride apart, which cairo may make longer than width times 4, so the row
        // offset is taken from the stride and not from the width.
        int stride = cairo_image_surface_get_stride(image);
        // The mask drops the top byte of each RGB24 pixel. Cairo leaves that byte unused, and its
        // content would otherwise upset comparisons with plain 0xRRGGBB values.
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.pixels.push_back(
                    *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4) & 0xffffff);
        cairo_surface_destroy(image);
    }
    cairo_surface_destroy(png);
    return picture;
}

// Gives the largest gap among the three channels, not their sum. For 0x102030 and 0x102838 the
// gaps are 0 in red, 8 in green and 8 in blue, so the result is 8. The casts to int come before
// the subtraction, since unsigned values would wrap when b is the larger.
int channel_difference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

/* Both renderers draw gradients through cairo, and the fixtures' pictures come out the
 * same to the level: one pixel in five hundred may differ by more than 8 levels of 255. */
const double MOST_DIFFERING_SHARE = 0.002;
// The comparison is strict, so a gap of exactly 8 still counts as the same colour.
const int MOST_CHANNEL_DIFFERENCE = 8;

// Walks the reference page and looks up the same place in our picture, whose top left pixel stands
// at the corner of box. With a corner at (10, 10), reference pixel (12, 15) is held against ours
// at (2, 5), and reference pixel (3, 3) against white. The share is of the whole page, blank parts
// included: of 10000 pixels, 20 may differ. The reference must not be empty, or the division is 0
// by 0.
double differing_share(const Picture &reference, const Picture &ours, ExportBox box)
{
    int differing = 0;
    for (int y = 0; y < reference.height; y++)
        for (int x = 0; x < reference.width; x++)
            if (channel_difference(reference.at(x, y), ours.at(x - int(box.x0), y - int(box.y0))) >
                MOST_CHANNEL_DIFFERENCE)
                differing++;
    return double(differing) / (double(reference.width) * reference.height);
}

// Needs rsvg-convert on the PATH. A failed command gives the empty picture, which the caller must
// check before comparing.
Picture rsvg_picture(const std::string &dir, const std::string &document)
{
    // The stream is a temporary that closes at the end of this statement, so the whole document is
    // on disk before the command reads it.
    std::ofstream(dir + "/in.svg") << document;
    std::string command = "rsvg-convert -o '" + dir + "/rsvg.png' '" + dir + "/in.svg'";
    if (std::system(command.c_str()) != 0)
        return {};
    return picture_of_file(dir + "/rsvg.png");
}

// The export is made in memory, then written out and read back, so that it goes through the same
// decoding and flattening as the reference. The files stay in dir, where a failed comparison
// points the reader. When the export fails the result is empty and the reason in why is dropped.
Picture our_picture(const std::string &dir, const std::vector<CElem *> &list)
{
    std::string png, why;
    if (!export_render(list, ExportFormat::png, 1, &png, &why))
        return {};
    std::ofstream(dir + "/ours.png", std::ios::binary) << png;
    return picture_of_file(dir + "/ours.png");
}

// Fill and outline count separately, so an element with a gradient in both adds 2.
int gradient_paints(const std::vector<CElem *> &list)
{
    int count = 0;
    for (const CElem *elem : list)
        count += (elem->fill_gradient != nullptr) + (elem->stroke_gradient != nullptr);
    return count;
}

// The parameter is an index into fixture_bodies, not the row itself. Column 0 of a row names the
// test and column 1 is the body that goes inside the svg element.
class GradientFixtures : public testing::TestWithParam<size_t>
{
  protected:
    std::string document() const { return document_of(fixture_bodies[GetParam()][1]); }
};

} // namespace

// The checks on the read come before the pictures because a likeness alone proves too little: a
// gradient read as something else could still look close enough. Nothing may be skipped and at
// least one gradient must be in the list.
TEST_P(GradientFixtures, read_as_gradients_that_export_as_rsvg_convert_draws_them)
{
    std::string text = document();
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    EXPECT_GT(gradient_paints(drawing.list), 0);
    std::string dir = fresh_dir("pentari-gradient-");
    Picture reference = rsvg_picture(dir, text);
    // An absent or failing rsvg-convert ends the test here, with width 0, before the share is
    // divided by the reference's area.
    ASSERT_EQ(reference.width, 100) << "rsvg-convert drew nothing";
    Picture ours = our_picture(dir, drawing.list);
    ASSERT_GT(ours.width, 0);
    EXPECT_LE(differing_share(reference, ours, export_box(drawing.list)), MOST_DIFFERING_SHARE)
        << "pictures in " << dir;
}

/* Pentari's own file of the drawing reads back as the same elements, byte for byte of their
 * snapshots, and writes the same file again. */
TEST_P(GradientFixtures, save_then_open_gives_the_same_drawing)
{
    std::string text = document();
    Drawing first, second;
    ASSERT_TRUE(svg_read(text.data(), text.size(), first.list).ok);
    // The flag true asks for Pentari's own file, which also keeps what a plain picture would leave
    // out. The writing test below uses false for the picture form.
    std::string saved = svg_write(first.list, true);
    SvgReadResult read = svg_read(saved.data(), saved.size(), second.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    // This has to stop the test on a mismatch, since the loop indexes both lists by the first
    // one's size.
    ASSERT_EQ(second.list.size(), first.list.size());
    for (size_t i = 0; i < first.list.size(); i++) {
        // The lengths are compared first, so memcmp does not run past the end of a shorter
        // snapshot. The snapshots belong to the caller, who releases them with free.
        int length_a = 0, length_b = 0;
        unsigned char *a = first.list[i]->save(&length_a);
        unsigned char *b = second.list[i]->save(&length_b);
        EXPECT_TRUE(length_a == length_b && memcmp(a, b, size_t(length_a)) == 0) << "element " << i;
        free(a);
        free(b);
    }
    // Writing from the reread drawing catches drift that a single round trip could hide, such as a
    // number losing a digit with each save.
    EXPECT_EQ(svg_write(second.list, true), saved);
}

// The range follows the size of the table, so a row added to fixture_bodies runs in both tests
// above without further changes.
INSTANTIATE_TEST_SUITE_P(SvgGradients, GradientFixtures,
                         testing::Range(size_t(0), std::size(fixture_bodies)),
                         [](const testing::TestParamInfo<size_t> &fixture) {
                             // GoogleTest builds the test's name from this, so the names in column
                             // 0 must be unique and hold only letters, digits and underscores.
                             return fixture_bodies[fixture.param][0];
                         });

namespace
{

/* One rectangle whose fill names #g, after the definitions. */
struct ReadCase {
    const char *name;
    const char *definitions;
    bool filled;
    // When this is true, or filled is false, the test does not look at bg and fill_opacity, and
    // the values in such rows are mere fillers.
    bool gradient;
    uint32_t bg;         /* 8-bit 0xRRGGBB, when filled without a gradient */
    double fill_opacity; /* when filled */
    int skipped;
};

// Takes 16-bit channels down to 8 bits. A byte widened to 16 bits is the byte times 257, so 255
// becomes 65535 and the division gives exactly 255 back.
uint32_t rgb8(tColor c)
{
    return uint32_t(c.red / 257) << 16 | uint32_t(c.green / 257) << 8 | uint32_t(c.blue / 257);
}

// clang-format off
const ReadCase read_cases[] = {
    {"no_stops_paint_nothing", "<linearGradient id='g'/>", false, false, 0, 1, 0},
    {"one_stop_is_its_flat_colour",
     "<linearGradient id='g'><stop offset='0.3' stop-color='#00ff00' stop-opacity='0.5'/></linearGradient>",
     true, false, 0x00ff00, 0.5, 0},
    {"a_line_without_length_is_its_last_stop",
     "<linearGradient id='g' x2='0'><stop stop-color='#ff0000'/><stop offset='1' stop-color='#0000ff'/>"
     "</linearGradient>", true, false, 0x0000ff, 1, 0},
    {"a_cycle_is_refused_for_the_fallback",
     "<linearGradient id='g' href='#h'/><linearGradient id='h' href='#g'/>", true, false, 0x123456, 1, 1},
    {"an_unknown_id_keeps_the_fallback", "", true, false, 0x123456, 1, 1},
    {"an_id_of_another_kind_keeps_the_fallback", "<mask id='g' width='1' height='1'/>", true, false, 0x123456, 1, 1},
    {"stops_come_from_the_first_in_the_chain_that_has_them",
     "<linearGradient id='g' href='#h'/><linearGradient id='h'><stop stop-color='#ff0000'/>"
     "<stop offset='1' stop-color='#0000ff'/></linearGradient>", true, true, 0, 1, 0},
};
// clang-format on

class GradientReading : public testing::TestWithParam<ReadCase>
{
};

} // namespace

// The fallback colour after the url is what tells the outcomes apart. A gradient without stops
// leaves the rectangle unfilled, one with a single stop gives that stop's colour and opacity, and
// a reference that cannot be followed gives 0x123456 and counts as one skipped thing. In the first
// two cases the reference was resolved, so neither the fallback nor the count may appear.
TEST_P(GradientReading, gives_the_paint_svg_gives)
{
    const ReadCase &c = GetParam();
    std::string text =
        document_of(std::string(c.definitions) + "<rect x='10' y='10' width='80' height='80' "
                                                 "fill='url(#g) #123456'/>");
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), c.skipped) << read.skipped_summary();
    ASSERT_EQ(drawing.list.size(), 1u);
    const CElem &rect = *drawing.list[0];
    EXPECT_EQ(rect.filled, c.filled);
    EXPECT_EQ(rect.fill_gradient != nullptr, c.gradient);
    if (c.filled && !c.gradient) {
        EXPECT_EQ(rgb8(rect.bg), c.bg);
        EXPECT_DOUBLE_EQ(rect.fill_opacity, c.fill_opacity);
    }
}

INSTANTIATE_TEST_SUITE_P(SvgGradients, GradientReading, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase> &read_case) {
                             return std::string(read_case.param.name);
                         });

/* Offsets as numbers or percentages, clamped to 0..1 and never below the one before;
 * colours and opacities (numbers or percentages) from attributes, style and sheets. */
TEST(SvgGradientStops, are_read_as_svg_orders_and_styles_them)
{
    // Traced through, offset -1 is raised to 0, 60% is 0.6, 0.4 is raised to the 0.6 before it,
    // and 7 is cut to 1. The second stop is green because the sheet's rule beats its red
    // attribute. Opacity 50% is 0.5, the missing one is 1, and 2 is cut to 1.
    std::string text = document_of("<style>#s2 { stop-color: #00ff00 }</style>"
                                   "<linearGradient id='g'><stop offset='-1' stop-color='#ff0000' "
                                   "stop-opacity='50%'/>"
                                   "<stop id='s2' offset='60%' stop-color='#ff0000'/><stop "
                                   "offset='0.4' style='stop-color:#0000ff;"
                                   "stop-opacity:2'/><stop offset='7' stop-color='#ffffff' "
                                   "stop-opacity='0.25'/></linearGradient>"
                                   "<rect x='10' y='10' width='80' height='80' fill='url(#g)'/>");
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.list.size(), 1u);
    // Must stop the test when there is no gradient, as the next line follows the pointer.
    ASSERT_TRUE(drawing.list[0]->fill_gradient);
    const std::vector<GradientStop> &stops = drawing.list[0]->fill_gradient->stops;
    ASSERT_EQ(stops.size(), 4u);
    const double offsets[] = {0, 0.6, 0.6, 1};
    const uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
    const double opacities[] = {0.5, 1, 1, 0.25};
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE("stop " + std::to_string(i));
        EXPECT_DOUBLE_EQ(stops[i].offset, offsets[i]);
        EXPECT_EQ(rgb8(stops[i].color), colours[i]);
        EXPECT_DOUBLE_EQ(stops[i].opacity, opacities[i]);
    }
}

/* A gradient of a fill or outline that is off stays in Pentari's file, and 16-bit stop
 * colours keep their bits; ids are the writer's own, apart from its markers'. */
TEST(SvgGradientWriting, keeps_what_the_file_does_not_show)
{
    Drawing drawing;
    // An open line with gradients set by hand, because this state of a hidden outline that still
    // has its paint is easier to build directly than to describe in SVG.
    CElem &line = drawing.add(Kind::lines, {{0, 0}, {50, 20}});
    Gradient g;
    g.units = GRADIENT_USER;
    g.x2 = 50;
    // The first colour is chosen so that 8 bits cannot carry it: 0x1234 cut to a byte is 0x12,
    // which widens to 0x1212, and the comparison with g below would then fail.
    g.stops = {{0, {0x1234, 0x5678, 0x9abc}, 1}, {1, {0, 0, 65535}, 0.5}};
    // The elements hold their gradients as shared pointers to const, so a gradient that several
    // elements use cannot be changed through one of them.
    line.fill_gradient = std::make_shared<const Gradient>(g);
    line.stroke_gradient = std::make_shared<const Gradient>(g);
    line.stroked = 0;
    line.arrow_end = CElem::ARROWHEAD_ARROW;
    std::string saved = svg_write(drawing.list, true);
    Drawing back;
    ASSERT_TRUE(svg_read(saved.data(), saved.size(), back.list).ok);
    ASSERT_EQ(back.list.size(), 1u);
    ASSERT_TRUE(back.list[0]->fill_gradient && back.list[0]->stroke_gradient) << saved;
    EXPECT_TRUE(*back.list[0]->fill_gradient == g);
    EXPECT_EQ(back.list[0]->stroked, 0);
    // The capital G matches both linearGradient and radialGradient, so this asks that the picture
    // form define no gradient at all, for the fill or for the outline.
    std::string picture = svg_write(drawing.list, false);
    EXPECT_EQ(picture.find("Gradient"), std::string::npos) << "an outline that is off shows";
}

/* Over the box, a gradient turns with its element: the box is the element's own, before
 * its transform.  (librsvg 2.54 spans the turned element's box on the page instead.) */
TEST(SvgGradientPlacement, a_turned_element_turns_its_gradient_along)
{
    // The rectangle's centre is also the point it turns about, (50, 50). Its left and right sides
    // therefore stay 10 units from that point, measured along the turned width.
    std::string text = document_of(
        with_stops("<linearGradient id='b'>", "</linearGradient>") +
        "<rect x='40' y='20' width='20' height='60' fill='url(#b)' transform='rotate(30 50 50)'/>");
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    std::string dir = fresh_dir("pentari-gradient-");
    Picture ours = our_picture(dir, drawing.list);
    ASSERT_GT(ours.width, 0);
    ExportBox box = export_box(drawing.list);
    /* Just inside the middle of the rectangle's left and right sides, turned about (50, 50). */
    const double turn = 30 * M_PI / 180;
    // Takes a distance along the turned width and gives the pixel there. For -8.5 the page point
    // is about (42.6, 45.8), from which the corner of the export's box is taken off, since our
    // picture starts there.
    auto probe = [&](double x) {
        double px = 50 + x * std::cos(turn), py = 50 + x * std::sin(turn);
        return ours.at(int(px - box.x0), int(py - box.y0));
    };
    // The width is 20, so the left probe lies 1.5 / 20 or 7.5% along the ramp, about 19 levels
    // from pure red and well within 40. A ramp across the turned box on the page, about 47.3 wide,
    // would put it some 34% along, about 88 levels off, and fail. The right probe mirrors this,
    // and the middle one is half red, half blue.
    EXPECT_LT(channel_difference(probe(-8.5), 0xff0000), 40) << std::hex << probe(-8.5);
    EXPECT_LT(channel_difference(probe(8.5), 0x0000ff), 40) << std::hex << probe(8.5);
    EXPECT_LT(channel_difference(probe(0), 0x800080), 40) << std::hex << probe(0);
}

/* The PDF holds the gradients as PDF shadings, axial and radial, not as pictures of them. */
TEST(SvgGradientExport, a_pdf_keeps_real_gradients)
{
    // One gradient paints a fill and the other an outline, so both kinds of paint are covered
    // along with both kinds of shading.
    std::string text = document_of(
        with_stops("<linearGradient id='a'>", "</linearGradient>") +
        with_stops("<radialGradient id='r'>", "</radialGradient>") +
        "<rect x='10' y='10' width='30' height='30' fill='url(#a)'/>"
        "<circle cx='70' cy='70' r='20' fill='none' stroke='url(#r)' stroke-width='4'/>");
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    std::string pdf, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::pdf, 1, &pdf, &why)) << why;
    // The search runs over the raw bytes of the PDF, so it finds these names only where the
    // dictionaries are written as plain text.
    EXPECT_NE(pdf.find("/ShadingType 2"), std::string::npos) << "an axial shading";
    EXPECT_NE(pdf.find("/ShadingType 3"), std::string::npos) << "a radial shading";
    // A gradient drawn as pixels would be embedded as an image object, which this rules out.
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
}

/* Elements that take a gradient unchanged share one; copies changed by the elements'
 * transforms stop at the reader's budget of stops, the paints past it counted. */
TEST(SvgGradientMemory, is_shared_and_bounded)
{
    std::string stops;
    // The offsets rise evenly from 0 and stay below 1, so none is changed by clamping. The
    // gradient has as many stops as GRADIENT_MAX_STOPS, which uses up the budget with the fewest
    // rectangles.
    for (int i = 0; i < GRADIENT_MAX_STOPS; i++)
        stops += "<stop offset='" + std::to_string(i / double(GRADIENT_MAX_STOPS)) + "'/>";
    // One more turned copy than the budget holds. With a budget of 1000 and 300 stops, for
    // example, the division gives 3 and turned is 4: three copies take 900 stops and the fourth
    // would pass 1000.
    const int turned = SVG_MAX_PLACED_STOPS / GRADIENT_MAX_STOPS + 1;
    std::string body = "<linearGradient id='g'>" + stops + "</linearGradient>" +
                       "<rect width='5' height='5' fill='url(#g)'/><rect x='5' width='5' "
                       "height='5' fill='url(#g)'/>";
    // The angle runs from 1 to 90 and is never 0, so every one of these rectangles changes the
    // gradient and cannot use the shared one.
    for (int i = 0; i < turned; i++)
        body += "<rect transform='rotate(" + std::to_string(i % 90 + 1) +
                ")' width='5' height='5' fill='url(#g)'/>";
    std::string text = document_of(body);
    Drawing drawing;
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    // A rectangle past the budget is still in the list; it loses its gradient, not its place.
    ASSERT_EQ(drawing.list.size(), size_t(turned) + 2);
    // This compares the pointers, so two equal but separate gradients would fail.
    EXPECT_EQ(drawing.list[0]->fill_gradient, drawing.list[1]->fill_gradient) << "one for both";
    EXPECT_EQ(read.skipped_count(), 1) << read.skipped_summary();
    // The two plain rectangles are at 0 and 1 and the turned ones at 2 to turned + 1. Index turned
    // is thus the last copy that fits, and the one after it is the single paint counted as
    // skipped.
    EXPECT_TRUE(drawing.list[turned]->fill_gradient);
    EXPECT_FALSE(drawing.list[turned + 1]->fill_gradient) << "past the budget";
}
