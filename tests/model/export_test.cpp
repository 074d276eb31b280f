/*
 * Export: the PNG of a known drawing has the expected pixels, the PDF one
 * page of the drawing's size plus the margin, the SVG is a picture another
 * tool reads; no grid and no handles are drawn.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <cairo.h>
#include <gtest/gtest.h>

#include "command_output.h"
#include "files/export.h"
#include "model_fixtures.h"
#include "model/CElemText.h"
#include "model/arrange.h"
#include "files/svg_read.h"
#include "files/svg_syntax.h"

namespace
{

// Renders small drawings to bytes with export_render and checks the result from outside. PNG bytes
// are decoded through read_png_bytes into a Picture, whose pixels are compared with known colours
// or with what rsvg-convert makes of the exported SVG. SVG is also parsed again with svg_read and
// checked by xmllint, and PDF is measured by pdfinfo, so these programs must be installed. The
// page's corner is the x0 and y0 of export_box, and the tests subtract it to turn a drawing's
// coordinates into a page's.
struct PngReader {
    const std::string &bytes;
    size_t at = 0;
};

// cairo calls this for successive pieces of the PNG and expects exactly length bytes each time, so
// the reader keeps its position between calls.
cairo_status_t read_png_bytes(void *closure, unsigned char *data, unsigned int length)
{
    auto *reader = static_cast<PngReader *>(closure);
    // Running out of bytes is an error, not a short read. A truncated PNG thus gives a surface in
    // an error state, which ok() reports.
    if (reader->at + length > reader->bytes.size())
        return CAIRO_STATUS_READ_ERROR;
    memcpy(data, reader->bytes.data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

/* The decoded picture as 0xRRGGBB pixels. */
class Picture
{
  public:
    // The decoding ends before the constructor returns, so the bytes may be a temporary string.
    explicit Picture(const std::string &png)
    {
        PngReader reader{png};
        surface = cairo_image_surface_create_from_png_stream(read_png_bytes, &reader);
    }
    ~Picture() { cairo_surface_destroy(surface); }
    // cairo returns an error surface instead of null when decoding fails, so the status is what
    // tells.
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // x and y must lie inside the picture; they are not checked here.
    uint32_t pixel(int x, int y) const
    {
        // Rows are stepped by the stride, which can be more than four bytes times the width.
        const unsigned char *row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        // The mask drops the top byte, which holds alpha or nothing, so pixels compare equal to
        // the plain 0xRRGGBB constants.
        return reinterpret_cast<const uint32_t *>(row)[x] & 0xffffff;
    }

  private:
    cairo_surface_t *surface;
};

const uint32_t WHITE = 0xffffff, RED = 0xff0000, BLUE = 0x0000ff;

/* A filled red rectangle with a blue outline of width 2 from (100, 50) to (200, 150). */
void known_drawing(Drawing &drawing)
{
    CElem &rect = drawing.add(Kind::polygon, {{100, 50}, {200, 50}, {200, 150}, {100, 150}});
    rect.filled = 1;
    // Colour channels have 16 bits: 65535 is the 0xff of a pixel.
    rect.bg = {65535, 0, 0};
    rect.fg = {0, 0, 65535};
    rect.width = 2;
    rect.selected = 1; /* handles are not part of the picture */
}

// A failed render is reported with its reason but does not stop the test, as a function that
// returns a value cannot use ASSERT. Callers check the picture themselves.
std::string render(const Drawing &drawing, ExportFormat format, double scale = 1)
{
    std::string bytes, why;
    EXPECT_TRUE(export_render(drawing.list, format, scale, &bytes, &why)) << why;
    return bytes;
}

} // namespace

TEST(Export, the_png_shows_the_drawing_inside_its_margin_on_white)
{
    Drawing drawing;
    known_drawing(drawing);
    Picture picture(render(drawing, ExportFormat::png));
    ASSERT_TRUE(picture.ok());
    const int m = int(EXPORT_MARGIN);
    // The page is the outline's 100 units and the margins. The stroke's outer half, 1 unit, falls
    // within the margin and does not add to the size.
    ASSERT_EQ(picture.width(), 100 + 2 * m);
    ASSERT_EQ(picture.height(), 100 + 2 * m);
    for (int corner_x : {0, picture.width() - 1})
        for (int corner_y : {0, picture.height() - 1})
            EXPECT_EQ(picture.pixel(corner_x, corner_y), WHITE) << "page corner";
    EXPECT_EQ(picture.pixel(m + 50, m + 50), RED) << "inside the fill";
    // The drawing's (100, 50) lands on (m, m). The 2-wide stroke straddles the edge from m - 1 to
    // m + 1, so pixel m is solid blue.
    EXPECT_EQ(picture.pixel(m + 50, m), BLUE) << "top edge";
    EXPECT_EQ(picture.pixel(m, m + 50), BLUE) << "left edge";
    EXPECT_EQ(picture.pixel(m + 100, m + 50), BLUE) << "right edge";
    // 4 pixels out is well past the stroke's 1, so colour here could come only from a handle of
    // the selected rectangle.
    EXPECT_EQ(picture.pixel(m + 50, m - 4), WHITE) << "outside, where a handle would be";
    EXPECT_EQ(picture.pixel(m - 4, m - 4), WHITE) << "no handle at the corner";
}

TEST(Export, the_png_scale_multiplies_the_size)
{
    Drawing drawing;
    known_drawing(drawing);
    Picture picture(render(drawing, ExportFormat::png, 2));
    ASSERT_TRUE(picture.ok());
    // The margin is scaled along with the drawing, hence the factor in front of the whole sum.
    EXPECT_EQ(picture.width(), 2 * (100 + 2 * int(EXPORT_MARGIN)));
    EXPECT_EQ(picture.pixel(2 * int(EXPORT_MARGIN) + 100, 2 * int(EXPORT_MARGIN) + 100), RED);
}

TEST(Export, a_picture_too_large_is_refused_with_a_reason)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{0, 0}, {1e9, 1}});
    std::string bytes, why;
    EXPECT_FALSE(export_render(drawing.list, ExportFormat::png, 1, &bytes, &why));
    EXPECT_NE(why.find("larger"), std::string::npos) << why;
    EXPECT_FALSE(export_render(drawing.list, ExportFormat::unknown, 1, &bytes, &why));
}

/* Each side within cairo's limit, but together 4 GB of pixels: refused before any is made. */
TEST(Export, a_png_of_too_many_pixels_is_refused)
{
    Drawing drawing;
    // With margins of 16 each side is 32632 pixels, under cairo's limit of 32767, but the product
    // is over a billion pixels.
    drawing.add(Kind::lines, {{0, 0}, {32600, 32600}});
    std::string bytes, why;
    EXPECT_FALSE(export_render(drawing.list, ExportFormat::png, 1, &bytes, &why));
    EXPECT_NE(why.find("more than 268435456 pixels"), std::string::npos) << why;
    EXPECT_TRUE(bytes.empty());
    // 32632 × 0.51 = 16642.32 is rounded up to 16643, and 16643² = 276989449 is just above the
    // limit of 268435456, which is 16384².
    EXPECT_FALSE(export_render(drawing.list, ExportFormat::png, 0.51, &bytes, &why))
        << "16643 by 16643 pixels are a few too many";
}

TEST(Export, the_pdf_has_one_page_of_the_drawing_plus_margin_in_points)
{
    Drawing drawing;
    known_drawing(drawing);
    drawing.add(Kind::ellipse, {{300, 100}, {280, 130}}); /* reaches x 320, y 70 to 130 */
    std::string path = testing::TempDir() + "pentari-export.pdf";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before pdfinfo opens it.
    std::ofstream(path, std::ios::binary) << render(drawing, ExportFormat::pdf);
    // Error output is merged in, so a missing or failing pdfinfo explains itself in the failure
    // message.
    FILE *pipe = popen(("pdfinfo '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string info;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        info.append(buffer, got);
    pclose(pipe);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // Across, 100 to 320 is 220, plus 2 × 16 makes 252. Down, the rectangle's 50 to 150 covers the
    // ellipse's 70 to 130, so it is 100 + 32 = 132.
    EXPECT_NE(info.find("Page size:       252 x 132 pts"), std::string::npos) << info;
    remove(path.c_str());
}

TEST(Export, the_svg_is_a_picture_of_the_page_size)
{
    Drawing drawing;
    known_drawing(drawing);
    std::string svg = render(drawing, ExportFormat::svg);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // 100 units of drawing and a margin of 16 on either side.
    EXPECT_NE(svg.find("viewBox=\"0 0 132 132\""), std::string::npos) << svg;
}

/* The document's elements, shifted so that the page's corner is at the origin, numbers exact. */
TEST(Export, the_svg_holds_the_drawings_own_elements_on_the_page)
{
    Drawing drawing;
    known_drawing(drawing);
    drawing.add(Kind::lines, {{86.6025403784, -20.125}, {300, 7}}, 3);
    drawing.add(Kind::ellipse, {{50, 60}, {70, 90}}, 3).filled = 1;
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{-40.5, 200}}));
    // The ampersand needs escaping in XML, and the line break makes a second tspan; both are
    // checked below.
    text.setText("words & more\nwords");
    text.filled = 1;
    // Taken from the same list as the export, to know how far the elements should be shifted.
    ExportBox box = export_box(drawing.list);
    std::string svg = render(drawing, ExportFormat::svg);

    EXPECT_EQ(svg.find("pentari"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<path"), std::string::npos) << "no outlines of cairo's";
    // The points are written with their own coordinates and all their digits. The shift to the
    // page shows only when the file is read back.
    EXPECT_NE(svg.find("86.6025403784,-20.125 300,7"), std::string::npos) << svg;
    EXPECT_NE(svg.find(" width=\"" + svg_number(box.x1 - box.x0) + "\" height=\"" +
                       svg_number(box.y1 - box.y0) + "\""),
              std::string::npos)
        << svg;
    std::string path = testing::TempDir() + "pentari-export.svg";
    std::ofstream(path, std::ios::binary) << svg;
    // xmllint prints nothing for a well-formed file, so the echo must be the whole output.
    EXPECT_EQ(shell_output("xmllint --noout '" + path + "' 2>&1 && echo well-formed"),
              "well-formed\n");
    // The elements are in the SVG namespace, which a plain name in XPath does not match, hence
    // local-name().
    EXPECT_EQ(
        shell_output("xmllint --xpath 'string(//*[local-name()=\"tspan\"][2])' '" + path + "'"),
        "words\n");
    remove(path.c_str());

    Drawing read;
    SvgReadResult result = svg_read(svg.data(), svg.size(), read.list);
    ASSERT_TRUE(result.ok) << result.error;
    // The filled text is written as two elements, a polygon for its box and then the text. Indices
    // 0 to 2 match the drawing, 3 is the box and 4 the text.
    ASSERT_EQ(read.list.size(), drawing.list.size() + 1) << "and the text's box before it";
    // Allows 1e-9, because taking off the page's corner rounds in floating point. The ASSERT
    // leaves the lambda alone, which is enough to keep the loop within both lists.
    auto expect_shifted = [&](const CElem &is, Points before) {
        Points after = list_points(is);
        ASSERT_EQ(after.size(), before.size());
        for (size_t p = 0; p < before.size(); p++) {
            EXPECT_NEAR(after[p].x, before[p].x - box.x0, 1e-9);
            EXPECT_NEAR(after[p].y, before[p].y - box.y0, 1e-9);
        }
    };
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE("element " + std::to_string(i));
        const CElem &was = *drawing.list[i], &is = *read.list[i];
        EXPECT_EQ(is.kind, was.kind);
        EXPECT_EQ(is.fg, was.fg);
        EXPECT_EQ(is.filled, was.filled);
        expect_shifted(is, list_points(was));
    }
    EXPECT_EQ(read.list[3]->kind, CElem::KIND_POLYGON);
    // The text's background has become the fill of its box.
    EXPECT_EQ(read.list[3]->bg, text.bg);
    expect_shifted(*read.list[3], handles_of(text));
    const CElem &read_text = *read.list[4];
    EXPECT_EQ(read_text.kind, CElem::KIND_TEXT);
    EXPECT_EQ(static_cast<const CElemText &>(read_text).text(), text.text());
    expect_shifted(read_text, {text.anchor()});
}

// Letter case does not matter, and the extension is looked for in the last part of the path: the
// dot in "dir.png/noextension" belongs to a directory.
TEST(Export, formats_come_from_the_extension)
{
    EXPECT_EQ(export_format_of("a.png"), ExportFormat::png);
    EXPECT_EQ(export_format_of("dir.x/A.PDF"), ExportFormat::pdf);
    EXPECT_EQ(export_format_of("b.svg"), ExportFormat::svg);
    EXPECT_EQ(export_format_of("c.jpeg"), ExportFormat::unknown);
    EXPECT_EQ(export_format_of("dir.png/noextension"), ExportFormat::unknown);
}

// Without elements there is no extent to measure, and the page is the two margins each way, in
// white.
TEST(Export, an_empty_drawing_is_a_blank_page)
{
    Drawing drawing;
    Picture picture(render(drawing, ExportFormat::png));
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width(), 2 * int(EXPORT_MARGIN));
    EXPECT_EQ(picture.pixel(5, 5), WHITE);
}

namespace
{

/* Polylines with each arrowhead at both ends, wide, translucent and dashed among them. */
void arrowhead_drawing(Drawing &drawing)
{
    const uint8_t heads[] = {CElem::ARROWHEAD_ARROW, CElem::ARROWHEAD_OPEN,
                             CElem::ARROWHEAD_CIRCLE};
    for (int i = 0; i < 3; i++) {
        double y = 40.0 + 60 * i;
        CElem &line = drawing.add(Kind::lines, {{200, y + 20}, {120, y}, {30, y}});
        line.fg = {0, 0, 65535};
        line.width = 6;
        line.arrow_start = heads[i];
        // The end takes the next head in the list, so the pairs are arrow and open, open and
        // circle, circle and arrow: each head is seen once at either end.
        line.arrow_end = heads[(i + 1) % 3];
        line.join = CElem::JOIN_MITER;
        line.stroke_opacity = i == 2 ? 0.5 : 1;
        line.dash = i == 1 ? CElem::DASH_DASHED : CElem::DASH_SOLID;
    }
}

// The largest difference in one channel, 0 to 255: white against blue gives 255 from red and green
// though blue agrees. The casts to int let the difference go below zero before abs.
int channel_gap(uint32_t a, uint32_t b)
{
    int gap = 0;
    for (int shift : {0, 8, 16})
        gap = std::max(gap, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
    return gap;
}

/* Pixels whose colours differ by more than antialiasing does. */
int pixels_apart(const Picture &a, const Picture &b)
{
    // Loops over the size of the first picture, so the callers first assert that both have the
    // same size.
    int apart = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            apart += channel_gap(a.pixel(x, y), b.pixel(x, y)) > 96;
    return apart;
}

} // namespace

/* The exported SVG's markers, drawn by another program, look as the canvas's arrowheads do. */
TEST(Export, another_program_draws_the_arrowheads_of_the_svg_as_pentari_does)
{
    Drawing drawing;
    arrowhead_drawing(drawing);
    std::string svg_path = testing::TempDir() + "pentari-arrowheads.svg";
    std::string png_path = testing::TempDir() + "pentari-arrowheads.png";
    std::ofstream(svg_path) << render(drawing, ExportFormat::svg);
    // "drawn" is echoed only if the conversion succeeded; otherwise the output is the program's
    // own error text.
    ASSERT_EQ(shell_output("rsvg-convert --background-color=white -o '" + png_path + "' '" +
                           svg_path + "' 2>&1 && echo drawn"),
              "drawn\n");
    std::ifstream file(png_path, std::ios::binary);
    Picture theirs(std::string(std::istreambuf_iterator<char>(file), {}));
    Picture ours(render(drawing, ExportFormat::png));
    ASSERT_TRUE(theirs.ok());
    ASSERT_TRUE(ours.ok());
    ASSERT_EQ(theirs.width(), ours.width());
    ASSERT_EQ(theirs.height(), ours.height());
    // A dozen pixels are let through, for the two programs may still round a few edges
    // differently.
    EXPECT_LE(pixels_apart(ours, theirs), 12);

    /* The first line's start is at (30, 40), and its arrow points left, the tip 2 widths
     * beyond: past the line's round cap, only the head is blue. */
    ExportBox box = export_box(drawing.list);
    // 1.5 widths is 9 units, so the sample is at x = 21, between the end of the round cap at 27
    // and the tip at 18.
    int x = int(30 - 1.5 * 6 - box.x0), y = int(40 - box.y0);
    // If both programs drew no heads, the pictures would still agree; this sample rules that out.
    EXPECT_EQ(ours.pixel(x, y), 0x0000ffu) << "the heads are drawn at all";
    EXPECT_EQ(theirs.pixel(x, y), 0x0000ffu);
    remove(svg_path.c_str());
    remove(png_path.c_str());
}

/* rsvg-convert's picture of the drawing's exported SVG. */
Picture drawn_by_rsvg(const Drawing &drawing, const std::string &name)
{
    // The name makes the temporary paths, so each test passes its own.
    std::string svg_path = testing::TempDir() + name + ".svg";
    std::string png_path = testing::TempDir() + name + ".png";
    std::ofstream(svg_path) << render(drawing, ExportFormat::svg);
    std::string drawn = shell_output("rsvg-convert --background-color=white -o '" + png_path +
                                     "' '" + svg_path + "' 2>&1 && echo drawn");
    EXPECT_EQ(drawn, "drawn\n");
    // The PNG is read into memory in full, so both files can be removed before the picture is
    // used.
    std::ifstream file(png_path, std::ios::binary);
    Picture picture(std::string(std::istreambuf_iterator<char>(file), {}));
    remove(svg_path.c_str());
    remove(png_path.c_str());
    return picture;
}

/* Turned ellipses in strong colours: their rotate() in the SVG puts them where the canvas
 * draws them, and the page holds the turned outlines whole. */
TEST(Export, another_program_draws_turned_ellipses_where_pentari_does)
{
    Drawing drawing;
    for (int i = 0; i < 3; i++) {
        auto *ellipse = new CElemEllipse();
        ellipse->addPoint(0, 80 + 150 * i + 60, 60 + 15);
        // This is the centre, though it is added after the corner: the checks below take (80, 60)
        // for the first ellipse. The radii are 60 and 15, and the angles 30, 80 and 130 degrees.
        ellipse->addPoint(0, 80 + 150 * i, 60);
        ellipse->setAngle(30 + 50 * i);
        ellipse->bg = {65535, 0, 0};
        ellipse->filled = 1;
        ellipse->fg = {0, 0, 65535};
        ellipse->width = 4;
        drawing.list.push_back(ellipse);
    }
    Picture theirs = drawn_by_rsvg(drawing, "pentari-turned-ellipses");
    Picture ours(render(drawing, ExportFormat::png));
    ASSERT_TRUE(theirs.ok());
    ASSERT_TRUE(ours.ok());
    ASSERT_EQ(theirs.width(), ours.width());
    ASSERT_EQ(theirs.height(), ours.height());
    EXPECT_LE(pixels_apart(ours, theirs), 12);

    /* 50 units out along the first ellipse's long axis is fill; as far the other way round
     * is the page. */
    ExportBox box = export_box(drawing.list);
    // Drawing coordinates to page pixels. Points on the page come out positive, so int() picks the
    // pixel that holds them.
    auto at = [&](const Picture &picture, double x, double y) {
        return picture.pixel(int(x - box.x0), int(y - box.y0));
    };
    // y grows downwards, so the long axis runs down to the right: 50 units along it is about
    // (123.3, 85). The mirrored point (123.3, 35) is where a turn the wrong way would put the
    // fill.
    double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
    EXPECT_EQ(at(ours, 80 + 50 * c, 60 + 50 * s), 0xff0000u);
    EXPECT_EQ(at(theirs, 80 + 50 * c, 60 + 50 * s), 0xff0000u);
    EXPECT_EQ(at(ours, 80 + 50 * c, 60 - 50 * s), 0xffffffu);
    EXPECT_EQ(at(theirs, 80 + 50 * c, 60 - 50 * s), 0xffffffu);
    // The half-width of a turned ellipse is the hypotenuse of its radii's parts along x: √(51.96²
    // + 7.5²) = 52.5, less than the unturned 60. The margin comes on top.
    EXPECT_NEAR(box.x0, 80 - std::hypot(60 * c, 15 * s) - EXPORT_MARGIN, 1e-9)
        << "the page holds the turned ellipse";
}

/* How many pixels are of a colour, and their centre. */
struct Ink {
    int count = 0;
    // Sums of the coordinates while ink_of counts, averages when it returns.
    double x = 0, y = 0;
};

Ink ink_of(const Picture &picture, uint32_t colour)
{
    Ink ink;
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++)
            if (channel_gap(picture.pixel(x, y), colour) < 64) {
                ink.count++;
                ink.x += x;
                ink.y += y;
            }
    // With no matching pixel the centre stays at (0, 0) instead of dividing by zero.
    if (ink.count > 0) {
        ink.x /= ink.count;
        ink.y /= ink.count;
    }
    return ink;
}

/* A turned text's box and letters: the two programs place glyphs a little differently (a
 * turned line of letters here ends a pixel or two apart), so the letters are compared by
 * where their ink lies and how much of it there is. */
TEST(Export, another_program_draws_a_turned_text_where_pentari_does)
{
    Drawing drawing;
    auto *text = new CElemText(60, 150);
    text->setText("Turned");
    text->setFont("Sans", 40, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL);
    text->setAngle(20);
    text->filled = 1;
    // 40000 of 65535 is 156 of 255, the 0x9c in the colours compared below.
    text->bg = {0, 40000, 0};
    drawing.list.push_back(text);
    Picture theirs = drawn_by_rsvg(drawing, "pentari-turned-text");
    Picture ours(render(drawing, ExportFormat::png));
    ASSERT_TRUE(theirs.ok());
    ASSERT_TRUE(ours.ok());
    ASSERT_EQ(theirs.width(), ours.width());
    ASSERT_EQ(theirs.height(), ours.height());
    // Black is the letters, green the box behind them.
    for (uint32_t colour : {0x000000u, 0x009c00u}) {
        SCOPED_TRACE(colour);
        Ink mine = ink_of(ours, colour), other = ink_of(theirs, colour);
        // Guards against two empty pictures, whose counts and centres would agree as well.
        EXPECT_GT(mine.count, 1000);
        EXPECT_NEAR(mine.count, other.count, 0.1 * other.count);
        EXPECT_NEAR(mine.x, other.x, 3);
        EXPECT_NEAR(mine.y, other.y, 3);
    }
    ExportBox box = export_box(drawing.list);
    Bounds turned_box = element_box(*text);
    EXPECT_NEAR(box.y1, turned_box.max_y + EXPORT_MARGIN, 1e-9) << "the page holds the box";
    // A point halfway along the box and 2 units below its top edge, turned by 20 degrees and then
    // moved to the text's anchor. It lies in the strip above the letters, so it shows the
    // background.
    Point middle = Point{60, 150} + turned({text->boxWidth() / 2, 2}, 20);
    EXPECT_EQ(ours.pixel(int(middle.x - box.x0), int(middle.y - box.y0)), 0x009c00u)
        << "the box's top edge runs along the turn";
    EXPECT_EQ(theirs.pixel(int(middle.x - box.x0), int(middle.y - box.y0)), 0x009c00u);
}

/* The page grows with what reaches farther than the margin: here an arrowhead. */
TEST(Export, the_page_takes_in_the_widest_arrowhead)
{
    Drawing drawing;
    CElem &line = drawing.add(Kind::lines, {{100, 0}, {0, 0}});
    line.width = 10;
    line.arrow_end = CElem::ARROWHEAD_ARROW;
    ExportBox box = export_box(drawing.list);
    // The reach stands in place of the margin and is not added to it: the page ends exactly where
    // the widest head could, here and above the line.
    EXPECT_EQ(box.x1, 100 + CElem::ARROWHEAD_REACH * 10);
    EXPECT_EQ(box.y0, -CElem::ARROWHEAD_REACH * 10);
}
