/*
 * Constructs of other programs' SVG, one small fixture each: it reads as
 * the expected elements, and Pentari's PNG export of them looks like
 * rsvg-convert's picture of the fixture itself, a separate renderer's view
 * of what the file means.
 */
#include <cairo.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "scratch_files.h"
#include "files/export.h"
#include "files/svg_read.h"

namespace
{

const int L = CElem::KIND_LINES, P = CElem::KIND_POLYGON;

struct Expected {
    int kind;
    Points points;
    uint32_t fg;     /* 8-bit 0xRRGGBB */
    int filled;      /* then bg is the fill */
    uint32_t bg = 0; /* when filled */
};

struct Construct {
    const char *name;
    const char *body; /* inside a 100 x 100 <svg> */
    std::vector<Expected> elements;
    /* false where librsvg differs from SVG and the browsers, as said at the fixture */
    bool drawn_alike = true;
};

/* A filled square without an outline, as CSS fixtures draw them. */
Expected square(double x, double y, double size, uint32_t fill)
{
    return {P, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, fill, 1, fill};
}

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
    {"display_none_from_a_rule",
     "<style>.hide { display: none }</style><g class='hide'><rect x='10' y='10' width='30' height='30'/></g>"
     "<rect x='50' y='50' width='30' height='30' fill='#00ff00'/>",
     {square(50, 50, 30, 0x00ff00)}},
};
// clang-format on

std::string document_of(const Construct &c)
{
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>") +
           c.body + "</svg>";
}

uint32_t rgb8(tColor c)
{
    return uint32_t(c.red / 257) << 16 | uint32_t(c.green / 257) << 8 | uint32_t(c.blue / 257);
}

struct PngSource {
    const std::string &bytes;
    size_t at = 0;
};

cairo_status_t read_png(void *closure, unsigned char *data, unsigned int length)
{
    auto *source = static_cast<PngSource *>(closure);
    if (source->bytes.size() - source->at < length)
        return CAIRO_STATUS_READ_ERROR;
    memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

/* A decoded picture, its pixels as 0xAARRGGBB. */
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    /* White outside the picture, as both renderers' backgrounds are. */
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xffffffff;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

Picture decode_png(const std::string &bytes)
{
    PngSource source{bytes};
    cairo_surface_t *surface = cairo_image_surface_create_from_png_stream(read_png, &source);
    Picture picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_t *image =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                       cairo_image_surface_get_height(surface));
        cairo_t *cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1); /* rsvg's picture may be transparent */
        cairo_paint(cr);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        picture.width = cairo_image_surface_get_width(image);
        picture.height = cairo_image_surface_get_height(image);
        int stride = cairo_image_surface_get_stride(image);
        const unsigned char *data = cairo_image_surface_get_data(image);
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.pixels.push_back(
                    *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4));
        cairo_surface_destroy(image);
    }
    cairo_surface_destroy(surface);
    return picture;
}

int channel_difference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

/*
 * How much of the fixture's page differs between the pictures: the share of
 * pixels whose channels differ by more than a quarter.  Antialiased edges
 * and outline widths rounded to whole units differ along the outlines only.
 */
const double MOST_DIFFERING_SHARE = 0.03;

double differing_share(const Picture &reference, const Picture &ours, ExportBox box)
{
    int differing = 0;
    for (int y = 0; y < reference.height; y++)
        for (int x = 0; x < reference.width; x++)
            if (channel_difference(reference.at(x, y), ours.at(x - int(box.x0), y - int(box.y0))) >
                64)
                differing++;
    return double(differing) / (double(reference.width) * reference.height);
}

/* rsvg-convert's picture of the document; empty when it failed. */
Picture rsvg_picture(const std::string &document)
{
    std::string dir = fresh_dir("pentari-construct-");
    std::ofstream(dir + "/in.svg") << document;
    std::string command = "rsvg-convert -o '" + dir + "/out.png' '" + dir + "/in.svg'";
    if (std::system(command.c_str()) != 0)
        return {};
    return decode_png(read_all(dir + "/out.png"));
}

class ForeignConstruct : public testing::TestWithParam<Construct>
{
};

} // namespace

TEST_P(ForeignConstruct, reads_as_the_expected_elements)
{
    std::string document = document_of(GetParam());
    Drawing drawing;
    SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    const std::vector<Expected> &want = GetParam().elements;
    ASSERT_EQ(drawing.list.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("element " + std::to_string(i));
        const CElem &got = *drawing.list[i];
        EXPECT_EQ(got.kind, want[i].kind);
        EXPECT_EQ(list_points(got), want[i].points);
        EXPECT_EQ(rgb8(got.fg), want[i].fg);
        EXPECT_EQ(got.filled, want[i].filled);
        if (want[i].filled) {
            EXPECT_EQ(rgb8(got.bg), want[i].bg);
        }
    }
}

TEST_P(ForeignConstruct, exports_as_rsvg_convert_draws_the_fixture)
{
    if (!GetParam().drawn_alike)
        GTEST_SKIP() << "librsvg reads this construct otherwise";
    std::string document = document_of(GetParam());
    Drawing drawing;
    ASSERT_TRUE(svg_read(document.data(), document.size(), drawing.list).ok);
    std::string png, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why)) << why;
    Picture ours = decode_png(png);
    Picture reference = rsvg_picture(document);
    ASSERT_EQ(reference.width, 100) << "rsvg-convert drew nothing";
    ASSERT_GT(ours.width, 0);
    EXPECT_LE(differing_share(reference, ours, export_box(drawing.list)), MOST_DIFFERING_SHARE);
}

INSTANTIATE_TEST_SUITE_P(SvgConstructs, ForeignConstruct, testing::ValuesIn(constructs),
                         [](const testing::TestParamInfo<Construct> &case_info) {
                             return std::string(case_info.param.name);
                         });
