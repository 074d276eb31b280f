/*
 * Lengths with units, viewBoxes and the page: the length syntax in every
 * unit, the fit of a viewBox for every alignment, files with a page read as
 * the expected elements and exported as rsvg-convert draws them, and the
 * page kept through a save and an open and shown exactly by every export.
 */
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/CElemText.h"
#include "model_fixtures.h"
#include "scratch_files.h"
#include "files/export.h"
#include "files/svg_read.h"
#include "files/svg_syntax.h"
#include "files/svg_write.h"

namespace
{

/* ---- the length syntax ---- */

struct LengthCase {
    const char *text;
    // Picks what a percentage is taken of: 10% is 30 of the width along x, 40 of the height along
    // y and about 35.36 of the diagonal for other, while 150% along font is 15, from the font size
    // of 10.
    SvgLengthAxis axis;
    double user_units; /* NAN: refused */
};

/* A font size of 10 and a viewport of 300 by 400, whose diagonal over the root of 2 is
   sqrt(125000). */
const SvgLengthContext context = {10, 300, 400};

// clang-format off
const LengthCase length_cases[] = {
    {"12", SvgLengthAxis::x, 12},
    {" 12px ", SvgLengthAxis::x, 12},
    {"3pt", SvgLengthAxis::x, 4},
    {"1pc", SvgLengthAxis::x, 16},
    {"25.4mm", SvgLengthAxis::x, 96},
    {"2.54cm", SvgLengthAxis::y, 96},
    {"0.5in", SvgLengthAxis::other, 48},
    {"1.5em", SvgLengthAxis::x, 15},
    {"3ex", SvgLengthAxis::y, 15},
    {"1e1em", SvgLengthAxis::x, 100},
    {"-2in", SvgLengthAxis::x, -192},
    {"10%", SvgLengthAxis::x, 30},
    {"10%", SvgLengthAxis::y, 40},
    {"10%", SvgLengthAxis::other, 0.1 * std::sqrt(125000.0)},
    {"150%", SvgLengthAxis::font, 15},
    {"1PX", SvgLengthAxis::x, NAN},
    {"1 px", SvgLengthAxis::x, NAN},
    {"1furlong", SvgLengthAxis::x, NAN},
    {"px", SvgLengthAxis::x, NAN},
    {"1e308in", SvgLengthAxis::x, NAN},
    {"", SvgLengthAxis::x, NAN},
};
// clang-format on

class Length : public testing::TestWithParam<LengthCase>
{
};

} // namespace

// Every row gives the length in px at 96 to the inch: 3pt is 3 * 96 / 72 = 4, and 3ex is 15
// because an ex counts as half an em. In 1e1em the first e belongs to the exponent and the second
// starts the unit, so the result is 10 * 10 = 100. 1e308in is refused because times 96 it no
// longer fits a double.
TEST_P(Length, reads_in_user_units_or_is_refused)
{
    const LengthCase &c = GetParam();
    // A value that no row expects, so a parser that reports success without storing its result
    // fails the comparison below.
    double value = -12345;
    bool read = svg_parse_unit_length(c.text, context, c.axis, &value);
    // NAN compares unequal even to itself, so the refused rows have to be found with isnan().
    if (std::isnan(c.user_units)) {
        EXPECT_FALSE(read) << "read as " << value;
        return;
    }
    ASSERT_TRUE(read);
    EXPECT_NEAR(value, c.user_units, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(PageLengths, Length, testing::ValuesIn(length_cases));

TEST(PageLengths, a_dash_list_takes_units_and_a_wrong_item_refuses_the_list)
{
    std::vector<double> values;
    // Commas and spaces both separate items, and a percentage in a list is taken of the diagonal,
    // as for SvgLengthAxis::other.
    ASSERT_TRUE(svg_parse_length_list("1mm, 2em 10%", context, values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 96 / 25.4, 1e-9);
    EXPECT_EQ(values[1], 20);
    EXPECT_NEAR(values[2], 0.1 * std::sqrt(125000.0), 1e-9);
    values.clear();
    // The unknown unit of the last item is enough: the two good items before it do not make the
    // call succeed.
    EXPECT_FALSE(svg_parse_length_list("1 2 3q", context, values));
}

TEST(PageLengths, view_boxes_need_four_numbers_and_an_area)
{
    ViewBox box;
    ASSERT_TRUE(svg_parse_view_box("-1 2.5,30 40", &box));
    EXPECT_EQ(box, (ViewBox{-1, 2.5, 30, 40}));
    // In turn: three numbers, no width, a negative height, a fifth number, and no numbers at all.
    for (const char *refused : {"0 0 10", "0 0 0 10", "0 0 10 -1", "0 0 10 10 1", "a b c d"})
        EXPECT_FALSE(svg_parse_view_box(refused, &box)) << refused;
}

TEST(PageLengths, every_aspect_ratio_reads_and_writes_back)
{
    // Three alignments across, three down and two fits make 18 texts. Meet is the default and is
    // written by leaving it out, so the spelled-out "meet" cannot come back unchanged and is read
    // separately below.
    for (const char *x : {"Min", "Mid", "Max"})
        for (const char *y : {"Min", "Mid", "Max"})
            for (const char *fit : {"", " slice"}) {
                std::string text = std::string("x") + x + "Y" + y + fit;
                AspectRatio aspect;
                ASSERT_TRUE(svg_parse_aspect_ratio(text.c_str(), &aspect)) << text;
                std::string written;
                svg_append_aspect_ratio(written, aspect);
                EXPECT_EQ(written, text);
            }
    AspectRatio aspect;
    ASSERT_TRUE(svg_parse_aspect_ratio(" none ", &aspect));
    EXPECT_TRUE(aspect.none);
    ASSERT_TRUE(svg_parse_aspect_ratio("xMinYMin meet", &aspect));
    EXPECT_FALSE(aspect.slice);
    // Letter case and the order of the axes count, and nothing may follow the fit: "xMinYmin",
    // "yMinXMin" and "xMinYMin meet x" are all refused.
    for (const char *refused : {"", "xMinYmin", "xMinYMin cover", "xMinYMin meet x", "yMinXMin"})
        EXPECT_FALSE(svg_parse_aspect_ratio(refused, &aspect)) << refused;
}

/* ---- the fit of a viewBox ---- */

namespace
{

// Meet takes the smaller of the scales 100 / 10 and 100 / 20, so the box becomes 50 by 100 and
// leaves 50 across to share out: x0 is 0, 25 or 50 for Min, Mid and Max. Slice takes the larger,
// 10, so the box becomes 100 by 200 and overflows by 100 down: y0 is 0, -50 or -100. With none
// each axis keeps its own scale and the box fills the viewport.
struct FitCase {
    const char *aspect;
    /* the viewBox 0 0 10 20 in a 100 x 100 viewport: where its corners go */
    double x0, y0, x1, y1;
};

// clang-format off
const FitCase fit_cases[] = {
    {"xMinYMin", 0, 0, 50, 100},     {"xMidYMin", 25, 0, 75, 100},   {"xMaxYMin", 50, 0, 100, 100},
    {"xMinYMid", 0, 0, 50, 100},     {"xMaxYMax", 50, 0, 100, 100},
    {"xMinYMin slice", 0, 0, 100, 200}, {"xMidYMid slice", 0, -50, 100, 150},
    {"xMaxYMax slice", 0, -100, 100, 100},
    {"none", 0, 0, 100, 100},
};
// clang-format on

class Fit : public testing::TestWithParam<FitCase>
{
};

} // namespace

TEST_P(Fit, puts_the_view_box_where_the_alignment_says)
{
    AspectRatio aspect;
    ASSERT_TRUE(svg_parse_aspect_ratio(GetParam().aspect, &aspect));
    ViewportMap m = viewport_map({0, 0, 10, 20}, 100, 100, aspect);
    // The viewBox starts at (0, 0), so the offsets alone say where its first corner lands. The far
    // corner (10, 20) needs the scales as well.
    EXPECT_DOUBLE_EQ(m.offset_x, GetParam().x0);
    EXPECT_DOUBLE_EQ(m.offset_y, GetParam().y0);
    EXPECT_DOUBLE_EQ(10 * m.scale_x + m.offset_x, GetParam().x1);
    EXPECT_DOUBLE_EQ(20 * m.scale_y + m.offset_y, GetParam().y1);
}

INSTANTIATE_TEST_SUITE_P(PageLengths, Fit, testing::ValuesIn(fit_cases));

TEST(PageLengths, a_view_box_away_from_the_origin_maps_its_corner_to_the_viewport_s)
{
    // Both shapes are square, so the default alignment has no room to share out and the scale is 5
    // on each axis. The offsets then have to undo the corner: 100 for x = -20 and -150 for y = 30.
    ViewportMap m = viewport_map({-20, 30, 10, 10}, 50, 50, AspectRatio());
    EXPECT_DOUBLE_EQ(-20 * m.scale_x + m.offset_x, 0);
    EXPECT_DOUBLE_EQ(30 * m.scale_y + m.offset_y, 0);
}

// The new size is converted to the old unit before the viewBox grows: 20 cm is 200 mm, twice the
// old 100 mm, so the viewBox goes from 100 to 200 wide. The corner stays at 5 and a world unit
// stays 1 mm, which is why the two scales must agree.
TEST(PageLengths, a_resized_page_keeps_the_size_of_its_world_units)
{
    Page page;
    page.width = {100, "mm"};
    page.height = {50, "mm"};
    page.has_view_box = true;
    page.view_box = {5, 5, 100, 50};
    Page resized = page_resized(page, 20, 10, "cm");
    EXPECT_EQ(resized.width, (PageLength{20, "cm"}));
    EXPECT_DOUBLE_EQ(resized.view_box.width, 200);
    EXPECT_DOUBLE_EQ(resized.view_box.height, 100);
    EXPECT_EQ(resized.view_box.x, 5);
    EXPECT_DOUBLE_EQ(page_map(resized).scale_x, page_map(page).scale_x);
}

/* ---- files with a page ---- */

namespace
{

const int P = CElem::KIND_POLYGON, E = CElem::KIND_ELLIPSE;

struct Expected {
    int kind;
    // In list order. A polygon has its corners; an ellipse has its centre and then the point one
    // radius right and down of it, so r='10%' in a viewBox of 100 by 50 gives a second point
    // sqrt(6250) / 10, about 7.91, away on both axes.
    Points points;
};

// One row feeds three tests: reading, exporting against rsvg-convert, and saving and opening
// again. A new row therefore needs a body that the reader takes without skipping and that
// rsvg-convert draws alike.
struct PageFile {
    const char *name;
    const char *root; /* the attributes of the root <svg> */
    const char *body;
    // The root's own viewBox scale is not in these points, but nested viewports are worked in. In
    // nested_viewport_stretched_with_percentages the inner box of 10 by 10 fills 50 by 80 from
    // (10, 10), so the scales are 5 and 8, and the rect at x = 5, 5 wide and 5 high, becomes x =
    // 10 + 25 = 35, 25 wide and 40 high.
    std::vector<Expected> elements; /* in world units, the root's user units */
    // A size that the root leaves out comes from the viewBox: width 240 with a viewBox of 120 by
    // 60 gives the height 240 * 60 / 120 = 120. A width alone, without a viewBox, makes no page.
    double width, height;           /* the page in px; 0: no page */
};

// The corners run from (x, y) along the top and back along the bottom. near() compares by index,
// so this order must be the one in which the reader stores a rect.
Expected box(double x, double y, double w, double h)
{
    return {P, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
}

// Red fills the first quarter of a 100 by 100 viewBox and blue the last, so a picture that is
// shifted or cut at the wrong end differs in large areas and not just along edges.
const char SQUARES[] = "<rect x='0' y='0' width='50' height='50' fill='#ff0000'/>"
                       "<rect x='50' y='50' width='50' height='50' fill='#0000ff'/>";

// clang-format off
const PageFile page_files[] = {
    {"size_in_millimetres", "width='30mm' height='20mm'",
     "<rect x='10mm' y='5mm' width='1in' height='24pt' fill='#00ff00'/>",
     {box(96 / 2.54, 96 / 5.08, 96, 32)}, 30 * 96 / 25.4, 20 * 96 / 25.4},
    {"percentages_of_the_view_box", "width='200' height='100' viewBox='0 0 100 50'",
     "<rect x='10%' y='20%' width='50%' height='50%' fill='#00ff00'/>"
     "<circle cx='50' cy='25' r='10%' fill='#0000ff'/>",
     {box(10, 10, 50, 25), {E, {{50, 25}, {50 + 0.1 * std::sqrt(6250.0), 25 + 0.1 * std::sqrt(6250.0)}}}},
     200, 100},
    {"em_from_the_font_size", "width='100' height='100' font-size='20'",
     "<rect x='1em' y='2ex' width='2em' height='1em' fill='#00ff00' font-size='10'/>",
     {box(10, 10, 20, 10)}, 100, 100},
    {"meet_in_the_middle", "width='200' height='100' viewBox='0 0 100 100'", SQUARES,
     {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 200, 100},
    {"meet_at_the_start", "width='200' height='100' viewBox='0 0 100 100' preserveAspectRatio='xMinYMin'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 200, 100},
    {"meet_at_the_end", "width='200' height='100' viewBox='0 0 100 100' preserveAspectRatio='xMaxYMax meet'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 200, 100},
    {"slice_in_the_middle", "width='100' height='50' viewBox='0 0 100 100' preserveAspectRatio='xMidYMid slice'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 100, 50},
    {"slice_at_the_start", "width='100' height='50' viewBox='0 0 100 100' preserveAspectRatio='xMinYMin slice'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 100, 50},
    {"slice_at_the_end", "width='50' height='100' viewBox='0 0 100 100' preserveAspectRatio='xMaxYMax slice'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 50, 100},
    {"stretched", "width='200' height='50' viewBox='0 0 100 100' preserveAspectRatio='none'",
     SQUARES, {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 200, 50},
    {"view_box_away_from_the_origin", "width='100' height='100' viewBox='-50 -50 100 100'",
     "<rect x='-50' y='-50' width='50' height='50' fill='#ff0000'/>",
     {box(-50, -50, 50, 50)}, 100, 100},
    {"only_a_view_box", "viewBox='0 0 120 60'", SQUARES,
     {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 120, 60},
    {"a_width_and_a_view_box", "width='240' viewBox='0 0 120 60'", SQUARES,
     {box(0, 0, 50, 50), box(50, 50, 50, 50)}, 240, 120},
    {"nested_viewport", "width='100' height='100'",
     "<svg x='20' y='10' width='60' height='40' viewBox='0 0 30 10'>"
     "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>",
     /* scale 2 (meet across), centred: (40 - 10 * 2) / 2 = 10 down */
     {box(20, 20, 20, 20)}, 100, 100},
    {"nested_viewport_stretched_with_percentages", "width='100' height='100'",
     "<svg x='10%' y='10' width='50%' height='80' viewBox='0 0 10 10' preserveAspectRatio='none'>"
     "<rect x='50%' y='0' width='50%' height='5' fill='#0000ff'/></svg>",
     {box(35, 10, 25, 40)}, 100, 100},
    {"nested_viewport_without_area_draws_nothing", "width='100' height='100'",
     "<svg width='0' height='10'><rect width='10' height='10'/></svg>"
     "<rect x='10' y='10' width='10' height='10' fill='#ff0000'/>",
     {box(10, 10, 10, 10)}, 100, 100},
    {"no_page_without_a_height", "width='100'", "<rect width='10' height='10' fill='#ff0000'/>",
     {box(0, 0, 10, 10)}, 0, 0},
};
// clang-format on

std::string document_of(const PageFile &f)
{
    // The root attributes and the body go in as they stand, so a row must hold well-formed XML.
    // The namespace is what makes rsvg-convert take the root as SVG.
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + f.root + ">" + f.body +
           "</svg>";
}

bool near(const Points &a, const Points &b)
{
    // The loop below indexes b with a's count, so unequal lengths have to leave first.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::fabs(a[i].x - b[i].x) > 1e-9 || std::fabs(a[i].y - b[i].y) > 1e-9)
            return false;
    return true;
}

// Each point ends in a space, so the failure message can go straight on with "instead of".
std::string shown(const Points &points)
{
    std::string text;
    for (CElem::tPoint p : points)
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return text;
}

/* ---- pictures ---- */

struct PngSource {
    // A reference, not a copy: the string must outlive the decoding, which it does because
    // decode_png() finishes with the source before it returns.
    const std::string &bytes;
    // The number of bytes already handed to cairo.
    size_t at = 0;
};

// Cairo asks for an exact number of bytes and has no notion of a short read, so a truncated file
// must be reported as an error.
cairo_status_t read_png(void *closure, unsigned char *data, unsigned int length)
{
    auto *source = static_cast<PngSource *>(closure);
    // The subtraction cannot wrap, because at grows only by lengths that passed this check.
    if (source->bytes.size() - source->at < length)
        return CAIRO_STATUS_READ_ERROR;
    memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

/* A decoded picture on white, its pixels as 0xXXRRGGBB. */
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Paints the decoded image over white on an opaque surface and copies the pixels row by row
// without padding, so that the pixel (x, y) is at y * width + x. Bytes that are no PNG give a
// picture of 0 by 0, which the callers' size checks catch.
Picture decode_png(const std::string &bytes)
{
    PngSource source{bytes};
    cairo_surface_t *png = cairo_image_surface_create_from_png_stream(read_png, &source);
    Picture picture;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(png);
        picture.height = cairo_image_surface_get_height(png);
        cairo_surface_t *image =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
        cairo_t *cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1); /* rsvg's picture may be transparent */
        cairo_paint(cr);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Drawing that is still pending must reach memory before the pixels are read directly.
        cairo_surface_flush(image);
        // Rows may be padded, so the next one starts a stride further on, not 4 * width bytes.
        int stride = cairo_image_surface_get_stride(image);
        const unsigned char *data = cairo_image_surface_get_data(image);
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.pixels.push_back(
                    *reinterpret_cast<const uint32_t *>(data + y * stride + x * 4));
        cairo_surface_destroy(image);
    }
    // Cairo returns a surface object even when decoding failed, so this one is released on both
    // paths.
    cairo_surface_destroy(png);
    return picture;
}

/* The share of pixels whose channels differ by more than a quarter: along the edges only. */
const double MOST_DIFFERING_SHARE = 0.03;

// Pixels are paired by index, so both pictures must have the same size and at least one pixel; the
// callers compare width and height first. The shifts 0, 8 and 16 take blue, green and red and
// leave out the unused top byte. For a picture of 200 by 100, the permitted share of 0.03 is 600
// pixels.
double differing_share(const Picture &a, const Picture &b)
{
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255)) >
                64) {
                differing++;
                // A pixel counts once, however many of its channels differ.
                break;
            }
    return double(differing) / double(a.pixels.size());
}

/* What the shell command prints; "" when it fails. */
std::string output_of(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    // fread() does not end the buffer with a zero byte, so the count is passed along with it.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // pclose() waits for the command and gives its exit status. Output printed before a failure is
    // dropped, so a caller only has to compare with "".
    return pclose(pipe) == 0 ? out : "";
}

/* rsvg-convert's picture of the document at the scale; empty when it failed. */
Picture rsvg_picture(const std::string &document, double scale = 1)
{
    std::string dir = fresh_dir("pentari-page-");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command opens the file.
    std::ofstream(dir + "/in.svg") << document;
    std::string command = "rsvg-convert -z " + std::to_string(scale) + " -o '" + dir +
                          "/out.png' '" + dir + "/in.svg'";
    // A missing rsvg-convert ends here too, since the shell then exits with a non-zero status. The
    // empty picture has the width 0, which the tests report as a failure.
    if (std::system(command.c_str()) != 0)
        return {};
    return decode_png(read_all(dir + "/out.png"));
}

class FileWithPage : public testing::TestWithParam<PageFile>
{
  protected:
    Drawing drawing;
    SvgReadResult read;
    std::string document;

    void SetUp() override
    {
        document = document_of(GetParam());
        read = svg_read(document.data(), document.size(), drawing.list);
        // A fatal failure in SetUp() keeps the test body from running, so the tests may rely on a
        // document that was read.
        ASSERT_TRUE(read.ok) << read.error;
    }
    // The null pointer for "no page" is the form that svg_write() and export_render() take. The
    // pointer leads into read and holds as long as read is not assigned again.
    const Page *page() const { return read.page ? &*read.page : nullptr; }
};

// GoogleTest puts this after the test's name, so row names must be unique and consist of letters,
// digits and underscores.
std::string file_name(const testing::TestParamInfo<PageFile> &info)
{
    return info.param.name;
}

} // namespace

TEST_P(FileWithPage, reads_as_the_expected_elements_and_page)
{
    // A nested viewport without area draws nothing but does not count as skipped either, so this
    // holds for that row as well.
    EXPECT_EQ(read.skipped_count(), 0) << read.skipped_summary();
    const std::vector<Expected> &want = GetParam().elements;
    // This has to stop the test, because the loop indexes the drawing with the expected count.
    ASSERT_EQ(drawing.list.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(drawing.list[i]->kind, want[i].kind) << "element " << i;
        Points got = list_points(*drawing.list[i]);
        EXPECT_TRUE(near(got, want[i].points))
            << "element " << i << ": " << shown(got) << "instead of " << shown(want[i].points);
    }
    if (GetParam().width == 0) {
        EXPECT_FALSE(read.page);
        return;
    }
    ASSERT_TRUE(read.page);
    EXPECT_NEAR(read.page->width.pixels(), GetParam().width, 1e-9);
    EXPECT_NEAR(read.page->height.pixels(), GetParam().height, 1e-9);
}

TEST_P(FileWithPage, exports_the_page_as_rsvg_convert_draws_the_file)
{
    if (!page())
        GTEST_SKIP() << "without a page the export frames the drawing";
    // The second scale shows whether the page's size and its contents grow together.
    for (double scale : {1.0, 2.0}) {
        std::string png, why;
        ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, scale, &png, &why, page()))
            << why;
        Picture ours = decode_png(png);
        Picture reference = rsvg_picture(document, scale);
        ASSERT_GT(reference.width, 0) << "rsvg-convert drew nothing";
        // The sizes must match before the pixels can be paired, so a mismatch stops the test here.
        ASSERT_EQ(ours.width, reference.width) << "at scale " << scale;
        ASSERT_EQ(ours.height, reference.height) << "at scale " << scale;
        EXPECT_LE(differing_share(reference, ours), MOST_DIFFERING_SHARE) << "at scale " << scale;
    }
}

TEST_P(FileWithPage, save_then_open_gives_the_same_page_and_drawing)
{
    std::string saved = svg_write(drawing.list, true, page());
    Drawing again;
    SvgReadResult reread = svg_read(saved.data(), saved.size(), again.list);
    ASSERT_TRUE(reread.ok) << reread.error;
    EXPECT_EQ(bool(reread.page), bool(read.page));
    if (read.page && reread.page) {
        EXPECT_TRUE(*reread.page == *read.page) << saved;
    }
    ASSERT_EQ(again.list.size(), drawing.list.size());
    // The points are compared without a tolerance: the numbers written must read back as the very
    // same doubles.
    for (size_t i = 0; i < drawing.list.size(); i++)
        EXPECT_EQ(list_points(*again.list[i]), list_points(*drawing.list[i])) << "element " << i;
    // Writing what was read back must give the same text, so repeated saving does not change a
    // file.
    EXPECT_EQ(svg_write(again.list, true, reread.page ? &*reread.page : nullptr), saved);
}

INSTANTIATE_TEST_SUITE_P(PageFiles, FileWithPage, testing::ValuesIn(page_files), file_name);

/* ---- export sizes ---- */

namespace
{

Page a_page(double width, double height, const char *unit)
{
    Page page;
    page.width = {width, unit};
    page.height = {height, unit};
    return page;
}

} // namespace

TEST(PageExport, a_png_is_the_page_s_size_in_pixels_times_the_scale_rounded_up)
{
    Drawing drawing;
    // The line reaches far beyond each page below, so a picture framed by the drawing instead of
    // the page would have the wrong size.
    drawing.add(Kind::lines, {{-500, -500}, {900, 700}});
    struct {
        Page page;
        double scale;
        int width, height;
    } cases[] = {
        {a_page(100, 50, ""), 1, 100, 50},
        {a_page(100, 50, "px"), 2.5, 250, 125},
        {a_page(10.1, 20, "mm"), 1, 39, 76}, /* 38.17 and 75.59 px */
        {a_page(1, 0.5, "in"), 0.5, 48, 24},
    };
    for (const auto &c : cases) {
        std::string png, why;
        ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, c.scale, &png, &why, &c.page))
            << why;
        Picture picture = decode_png(png);
        EXPECT_EQ(picture.width, c.width) << c.page.width.value << c.page.width.unit;
        EXPECT_EQ(picture.height, c.height) << c.page.width.value << c.page.width.unit;
    }
}

TEST(PageExport, a_pdf_page_is_the_page_s_size_in_points_as_pdfinfo_reads_it)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{0, 0}, {10, 10}});
    Page a4 = a_page(210, 297, "mm");
    std::string pdf, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::pdf, 1, &pdf, &why, &a4)) << why;
    std::string path = fresh_dir("pentari-page-") + "/a4.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    std::string info = output_of("pdfinfo '" + path + "'");
    // output_of() gives "" both for a missing pdfinfo and for a file it rejects.
    ASSERT_NE(info, "") << "pdfinfo could not read the file";
    // A point is 1/72 inch: 210 * 72 / 25.4 = 595.276 and 297 * 72 / 25.4 = 841.89.
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
}

// The page is 60 by 30 mm and its viewBox is square, so meet leaves 30 mm free on the left. A lost
// alignment would move the squares, and lengths turned into px would miss the text searched for.
TEST(PageExport, an_svg_export_has_the_page_and_draws_as_the_png_export)
{
    std::string document = "<svg xmlns='http://www.w3.org/2000/svg' width='60mm' height='30mm' "
                           "viewBox='0 0 100 100' preserveAspectRatio='xMaxYMid'>" +
                           std::string(SQUARES) + "</svg>";
    Drawing drawing;
    SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
    // Both parts are needed: the page is dereferenced in every export below.
    ASSERT_TRUE(read.ok && read.page);
    std::string svg, png, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::svg, 1, &svg, &why, &*read.page));
    EXPECT_NE(svg.find("width=\"60mm\" height=\"30mm\" viewBox=\"0 0 100 100\" "
                       "preserveAspectRatio=\"xMaxYMid\""),
              std::string::npos)
        << svg;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why, &*read.page));
    Picture ours = decode_png(png), reference = rsvg_picture(svg);
    ASSERT_EQ(reference.width, ours.width);
    ASSERT_EQ(reference.height, ours.height);
    EXPECT_LE(differing_share(reference, ours), MOST_DIFFERING_SHARE);
}

TEST(PageExport, without_a_page_the_export_frames_the_drawing_as_before)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{100, 100}, {200, 150}});
    std::string png, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &png, &why));
    Picture picture = decode_png(png);
    ExportBox box = export_box(drawing.list);
    // A fraction of a pixel rounds up, so the edge of the drawing is not cut off.
    EXPECT_EQ(picture.width, int(std::ceil(box.x1 - box.x0)));
    EXPECT_EQ(picture.height, int(std::ceil(box.y1 - box.y0)));
}

TEST(PageLengths, a_text_s_font_size_and_position_take_units_from_its_parents)
{
    struct {
        const char *attributes; /* on the group around the text */
        const char *text_size;  /* the text's own font-size; "" for none */
        // In px. The text's own em, ex and percentage refer to the group's size and not to the
        // default: 2em in a group of 10 is 20, 150% is 15, and 1ex in a group of 20 is 10.
        double size;
    } cases[] = {
        {"font-size='12pt'", "", 16},      {"font-size='10'", "2em", 20},
        {"font-size='10'", "150%", 15},    {"font-size='20'", "1ex", 10},
        {"", "", CElemText::DEFAULT_SIZE}, {"font-size='0.25in'", "", 24},
    };
    for (const auto &c : cases) {
        std::string document =
            std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' "
                        "height='100'><g ") +
            c.attributes + "><text x='1cm' y='50%'" +
            (*c.text_size ? std::string(" font-size='") + c.text_size + "'" : std::string()) +
            ">a</text></g></svg>";
        Drawing drawing;
        SvgReadResult read = svg_read(document.data(), document.size(), drawing.list);
        ASSERT_TRUE(read.ok) << read.error;
        ASSERT_EQ(drawing.list.size(), 1u) << document;
        // The cast is unchecked and relies on the document holding nothing but the text.
        auto *text = static_cast<CElemText *>(drawing.list[0]);
        EXPECT_NEAR(text->size(), c.size, 1e-9) << document;
        // The first point of a text is its anchor, and 1cm is 96 / 2.54, about 37.8 px.
        EXPECT_NEAR(text->points->x, 96 / 2.54, 1e-9) << document;
    }
}
