/*
 * What no kind holds comes in as foreign elements, kept as their XML with
 * the definitions they refer to, drawn by librsvg and written back as they
 * came: read, moved and saved, a drawing shows in rsvg-convert as the
 * original moved.
 */
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"
#include "model_fixtures.h"
#include "model/CElemForeign.h"
#include "files/export.h"
#include "files/svg_read.h"
#include "files/svg_write.h"
#include "picture/render.h"

namespace
{

// Leaves the root open: a test appends a body and "</svg>". Page and viewBox are both 100 x 100,
// so one unit is one pixel. The image case needs the xlink prefix declared here for its
// xlink:href.
const char SVG_START[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
                         "height=\"100\" viewBox=\"0 0 100 100\">";

// Reads the whole file; one that cannot be opened gives an empty string.
std::string fixture(const char *name)
{
    std::ifstream file(std::string(PENTARI_SOURCE_DIR) + "/tests/model/fixtures/" + name);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// For elements that have to be foreign. Another kind is reported as a failure, since the cast
// checks nothing itself.
const CElemForeign &foreign(const CElem *elem)
{
    EXPECT_EQ(elem->kind, CElem::KIND_FOREIGN);
    return static_cast<const CElemForeign &>(*elem);
}

// One construct that has to come in as exactly one foreign element, with nothing counted as lost.
struct KeptCase {
    const char *name;
    const char *body;   /* after SVG_START */
    // Counts what is needed indirectly too: the clip path case has 2, the clip path and the
    // gradient that fills the shape inside it.
    size_t definitions; /* that the kept element carries */
    /* Its box, within a unit, as librsvg measures it: the shape's, before the effects;
     * all 0: it draws nothing. */
    double x0, y0, x1, y1;
};

// clang-format off
const KeptCase kept_cases[] = {
    {"filter", "<filter id='f'><feGaussianBlur stdDeviation='1'/></filter>"
               "<rect x='10' y='10' width='20' height='20' filter='url(#f)'/>", 1, 10, 10, 30, 30},
    {"mask", "<defs><mask id='m'><rect width='15' height='50' fill='white'/></mask></defs>"
             "<rect x='10' y='10' width='20' height='20' mask='url(#m)'/>", 1, 10, 10, 30, 30},
    {"clip_path_with_a_gradient_inside",
     "<defs><linearGradient id='g'><stop offset='0'/></linearGradient>"
     "<clipPath id='c'><rect x='0' y='0' width='20' height='20' fill='url(#g)'/></clipPath></defs>"
     "<rect x='10' y='10' width='20' height='20' clip-path=\"url('#c')\"/>", 2, 10, 10, 30, 30},
    {"pattern", "<defs><pattern id='p' width='4' height='4' patternUnits='userSpaceOnUse'>"
                "<rect width='2' height='2'/></pattern></defs>"
                "<rect x='10' y='10' width='20' height='20' fill='url(#p)'/>", 1, 10, 10, 30, 30},
    {"image", "<image x='5' y='6' width='7' height='8' xlink:href='data:image/png;base64,"
              "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4IScHRwzEcQCxYxBBO0tjggAAAABJRU5ErkJggg=='/>",
     0, 5, 6, 12, 14},
    {"unknown_element_in_a_moved_group",
     "<g transform='translate(100 0)'><blink><rect x='1' y='2' width='3' height='4'/></blink></g>", 0,
     0, 0, 0, 0},
    {"foreign_namespace_element", "<x:data xmlns:x='urn:example'><x:item/></x:data>", 0, 0, 0, 0, 0},
};
// clang-format on

class Kept : public testing::TestWithParam<KeptCase>
{
};

} // namespace

// The definitions must not turn into elements of their own, inside <defs> or, as with the filter,
// outside it: they travel with the element that refers to them.
TEST_P(Kept, is_one_foreign_element_and_no_loss)
{
    const KeptCase &c = GetParam();
    std::string text = std::string(SVG_START) + c.body + "</svg>";
    Drawing drawing;
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    ASSERT_EQ(drawing.list.size(), 1u);
    const CElemForeign &elem = foreign(drawing.list[0]);
    EXPECT_EQ(elem.definitions().size(), c.definitions);
    // A row with a box of zeros stands for an element that draws nothing, which must then be
    // invisible.
    bool draws = c.x1 > c.x0;
    EXPECT_EQ(elem.visible, draws ? 1 : 0);
    Points corners = list_points(elem);
    // The corners are read at 0 and 2 below.
    ASSERT_EQ(corners.size(), 4u);
    if (draws) {
        // Corners 0 and 2 lie opposite each other, so the two fix the box: the image at (5, 6), 7
        // wide and 8 high, ends at (12, 14). The blurred square is still expected at 10 to 30,
        // without the blur's spread.
        EXPECT_NEAR(corners[0].x, c.x0, 1);
        EXPECT_NEAR(corners[0].y, c.y0, 1);
        EXPECT_NEAR(corners[2].x, c.x1, 1);
        EXPECT_NEAR(corners[2].y, c.y1, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(SvgKept, Kept, testing::ValuesIn(kept_cases),
                         [](const testing::TestParamInfo<KeptCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// The kept XML has to stand alone, as it may be written into a document that declares other
// prefixes.
TEST(SvgKept, the_xml_declares_the_namespaces_it_uses_and_reads_back_as_itself)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:x='urn:example' "
                       "xmlns:unused='urn:unused'><x:data a=\"1 &amp; &quot;2&quot;\">"
                       "<x:item>&lt;text&gt;</x:item><!-- note --><y:z xmlns:y='urn:y'/>"
                       "</x:data></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.list.size(), 1u);
    const std::string xml = foreign(drawing.list[0]).xml();
    // The declaration of x moves from the root onto the element that uses it, the unused one is
    // dropped, and y stays where it was declared. Entities, the comment and the order of the
    // content are as in the source.
    EXPECT_EQ(xml, "<x:data xmlns:x=\"urn:example\" a=\"1 &amp; &quot;2&quot;\">"
                   "<x:item>&lt;text&gt;</x:item><!-- note --><y:z xmlns:y=\"urn:y\"/></x:data>");
    // This root declares no x, so the text can be parsed properly only if the XML brings its own
    // declaration.
    std::string again = "<svg xmlns='http://www.w3.org/2000/svg'>" + xml + "</svg>";
    Drawing second;
    ASSERT_TRUE(svg_read(again.data(), again.size(), second.list).ok);
    ASSERT_EQ(second.list.size(), 1u);
    // Reading and writing have settled after one round; a declaration added again each time would
    // show here.
    EXPECT_EQ(foreign(second.list[0]).xml(), xml);
}

// An element that draws nothing sits at the origin, far from the rectangle. If it counted, the
// exported page would stretch from there to (510, 610).
TEST(SvgKept, one_that_draws_nothing_takes_no_room_on_the_page)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:x='urn:example'>"
                       "<x:settings/><rect x='500' y='600' width='10' height='10'/></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.list.size(), 2u);
    ExportBox box = export_box(drawing.list);
    // The rectangle starts at (500, 600); the looser limits leave room for a margin around it.
    EXPECT_GT(box.x0, 400);
    EXPECT_GT(box.y0, 500);
    // Left out of the box, but not out of the file.
    EXPECT_NE(svg_write(drawing.list, true).find("<x:settings xmlns:x=\"urn:example\"/>"),
              std::string::npos);
}

// The first <g> mixes an element that draws nothing with a drawn one, and both have to keep the
// same number through moving, writing and reading.
TEST(SvgKept, a_moved_one_stays_in_its_group_through_a_save)
{
    std::string text = std::string(SVG_START) +
                       "<g><blink/><rect width='5' height='5'/></g><rect width='5' height='5'/>"
                       "</svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.groups(), (std::vector<int32_t>{1, 1, 0}));
    // Just the unseen member is marked, so the move concerns an element that nothing on the page
    // shows.
    drawing.list[0]->selected = 1;
    CElem::moveElems(drawing.list, 2, 0);
    std::string saved = svg_write(drawing.list, true);
    Drawing again;
    ASSERT_TRUE(svg_read(saved.data(), saved.size(), again.list).ok);
    EXPECT_EQ(again.groups(), (std::vector<int32_t>{1, 1, 0})) << saved;
}

TEST(SvgKept, one_larger_than_an_element_holds_is_counted_and_left_out)
{
    // The attribute's value alone is as long as the limit, so the markup around it takes the
    // element over.
    std::string text = std::string(SVG_START) + "<blink a='" +
                       std::string(CElemForeign::MAX_XML_BYTES, 'x') +
                       "'/><rect width='5' height='5'/></svg>";
    Drawing drawing;
    SvgReadResult result = svg_read(text.data(), text.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_summary(), "1 element could not be read (1 element over 16 MiB)");
    // The rectangle behind the oversized element must still come in; a <rect> is read as a
    // polygon.
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(drawing.list[0]->kind, CElem::KIND_POLYGON);
}

// Both rectangles carry the filter as their own definition. Writing it for each would put two
// elements with the id f into one document, where an id has to be unique.
TEST(SvgKept, definitions_shared_by_two_elements_are_written_once)
{
    std::string text = std::string(SVG_START) +
                       "<defs><filter id='f'><feOffset dx='1'/></filter></defs>"
                       "<rect width='5' height='5' filter='url(#f)'/>"
                       "<rect x='10' width='5' height='5' filter='url(#f)'/></svg>";
    Drawing drawing;
    ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
    ASSERT_EQ(drawing.list.size(), 2u);
    std::string saved = svg_write(drawing.list, true);
    size_t first = saved.find("id=\"f\"");
    ASSERT_NE(first, std::string::npos) << saved;
    // Searches on from just behind the first match, so a second definition anywhere later in the
    // text is found.
    EXPECT_EQ(saved.find("id=\"f\"", first + 1), std::string::npos) << saved;
}

namespace
{

/* A picture of 100 x 100 pixels: from a PNG file, or drawn by our renderer. */
struct Picture {
    // Owned by the Picture and destroyed with it. Pass a Picture by reference: a copy would share
    // the pointer and destroy it a second time.
    cairo_surface_t *surface;

    // Cairo gives no null pointer for a missing or broken file but a surface with an error status,
    // which ok() has to be asked for before a pixel is read.
    explicit Picture(const std::string &png_path)
        : surface(cairo_image_surface_create_from_png(png_path.c_str()))
    {
    }
    // The surface starts fully transparent, so a pixel that nothing was drawn on stays 0.
    explicit Picture(const std::vector<CElem *> &list)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100))
    {
        cairo_t *cr = cairo_create(surface);
        render_elements(cr, list, 0, list.size(), RenderView{1, 0, 0, false}, false);
        cairo_destroy(cr);
        // Cairo asks for a flush before the pixels are read directly from memory, as pixel() does.
        cairo_surface_flush(surface);
    }
    ~Picture() { cairo_surface_destroy(surface); }
    // The size belongs to the check: pixel() tests no bounds and pixels_apart() visits 100 x 100
    // pixels.
    bool ok() const
    {
        return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
               cairo_image_surface_get_width(surface) == 100 &&
               cairo_image_surface_get_height(surface) == 100;
    }
    /* Premultiplied ARGB of a pixel, as a 32-bit word. */
    uint32_t pixel(int x, int y) const
    {
        // The stride is in bytes and may be more than the width needs, so the row is found by
        // bytes and only then read as words.
        const unsigned char *row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t *>(row)[x];
    }
};

/* Pixels whose channels differ by more than `tolerance` of 255. */
int pixels_apart(const Picture &a, const Picture &b, int tolerance)
{
    int apart = 0;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < 100; x++) {
            uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            // Visits the four bytes of the pixel, alpha included.
            for (int shift = 0; shift < 32; shift += 8) {
                // Converted to int first, as unsigned values would wrap around below 0. With a
                // tolerance of 8, 200 and 208 count as equal, 200 and 209 do not.
                if (std::abs(int(p >> shift & 255) - int(q >> shift & 255)) > tolerance) {
                    apart++;
                    // One differing channel is enough; going on would count the same pixel up to
                    // four times.
                    break;
                }
            }
        }
    }
    return apart;
}

// Two pictures in use at once need different names, or the second overwrites the first.
std::string scratch(const std::string &name)
{
    return testing::TempDir() + "pentari-kept-" + name;
}

/* rsvg-convert's picture of an SVG text, a PNG of 100 x 100 pixels. */
std::string converted(const std::string &svg, const std::string &name)
{
    std::string svg_path = scratch(name + ".svg"), png_path = scratch(name + ".png");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // rsvg-convert opens it.
    std::ofstream(svg_path) << svg;
    // Error output is merged in and "drawn" is printed only on success, so a warning fails the
    // comparison just as a failed run does.
    EXPECT_EQ(shell_output("rsvg-convert -w 100 -h 100 -o '" + png_path + "' '" + svg_path +
                           "' 2>&1 && echo drawn"),
              "drawn\n");
    remove(svg_path.c_str());
    // The PNG is left for the caller to read and remove.
    return png_path;
}

/* The text with the root's page set to the world square (x, y) to (x + 100, y + 100). */
std::string with_page(std::string svg, double x, double y)
{
    size_t root = svg.find("<svg");
    size_t end = svg.find('>', root);
    std::string tag = svg.substr(root, end - root);
    // The leading space keeps the search for width from matching inside a name such as
    // stroke-width. An attribute the root does not have is passed over.
    for (const char *name : {" width=\"", " height=\"", " viewBox=\""}) {
        size_t at = tag.find(name);
        if (at != std::string::npos)
            tag.erase(at, tag.find('"', at + strlen(name)) + 1 - at);
    }
    tag += " width=\"100\" height=\"100\" viewBox=\"" + std::to_string(x) + " " +
           std::to_string(y) + " 100 100\"";
    // The text was passed by value, so the caller's is unchanged.
    return svg.replace(root, end - root, tag);
}

} // namespace

/* The fixture holds a filter, a mask, a clip path, a pattern, an embedded image, another
 * program's element and a line. */
TEST(SvgKept, each_is_drawn_as_rsvg_convert_draws_it)
{
    std::string original = fixture("kept_effects.svg");
    Drawing drawing;
    SvgReadResult result = svg_read(original.data(), original.size(), drawing.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    std::string theirs_path = converted(original, "theirs");
    Picture theirs(theirs_path), ours(drawing.list);
    ASSERT_TRUE(theirs.ok());
    ASSERT_TRUE(ours.ok());
    cairo_surface_write_to_png(ours.surface, "/tmp/fx/ours.png");
    // Two renderings of the same picture may differ a little at edges: 1 pixel in 100 may be off
    // by more than 8 of 255 in a channel.
    EXPECT_LE(pixels_apart(ours, theirs, 8), 100) << "of 10000";
    // A count of differences does not tell where they are, so two pixels are checked on their own:
    // 0 is fully transparent, which means nothing was drawn there.
    EXPECT_NE(ours.pixel(20, 20), 0u) << "the blurred square is drawn at all";
    EXPECT_EQ(ours.pixel(45, 20), 0u) << "the mask hides the red square's left part";
    remove(theirs_path.c_str());
}

TEST(SvgKept, a_moved_drawing_saved_shows_as_the_original_moved)
{
    std::string original = fixture("kept_effects.svg");
    Drawing drawing;
    ASSERT_TRUE(svg_read(original.data(), original.size(), drawing.list).ok);
    CElem::selectAllElems(drawing.list);
    for (CElem *elem : drawing.list)
        elem->selected = 1; /* the unseen one too */
    // The fixture's kept effects have to move along with their shapes: a filter, mask or pattern
    // left behind would show in the comparison below.
    CElem::moveElems(drawing.list, 7, -5);
    std::string saved = svg_write(drawing.list, true);
    /* The original seen through a page 7 units left and 5 down shows it moved by (7, -5). */
    std::string moved_path = converted(with_page(original, -7, 5), "moved");
    // The point (10, 10) appears at (17, 5) in both pictures: in the first because its page starts
    // at (-7, 5), in the second because the element itself was moved.
    std::string saved_path = converted(with_page(saved, 0, 0), "saved");
    Picture moved(moved_path), shown(saved_path);
    ASSERT_TRUE(moved.ok());
    ASSERT_TRUE(shown.ok());
    // Stricter than the comparison with our own renderer, since rsvg-convert draws both pictures
    // here.
    EXPECT_LE(pixels_apart(moved, shown, 8), 30) << saved;
    remove(moved_path.c_str());
    remove(saved_path.c_str());
}

// A save must be stable: if reading and writing added a wrapper, a declaration or a rounding step
// each time, files would change without an edit.
TEST(SvgKept, save_then_open_then_save_gives_the_same_bytes)
{
    std::string original = fixture("kept_effects.svg");
    Drawing first;
    ASSERT_TRUE(svg_read(original.data(), original.size(), first.list).ok);
    for (CElem *elem : first.list)
        elem->selected = 1;
    // A fractional distance, so the offset has to survive being written as text and read again.
    CElem::moveElems(first.list, 3.25, 4);
    std::string saved = svg_write(first.list, true);
    Drawing second;
    SvgReadResult result = svg_read(saved.data(), saved.size(), second.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0);
    // Compared before the bytes, so that a lost element is reported as such.
    ASSERT_EQ(second.list.size(), first.list.size());
    EXPECT_EQ(svg_write(second.list, true), saved);
    // xmllint prints nothing for well-formed XML, and its errors are merged into the output. The
    // quoted 'EOF' keeps the shell from expanding anything in the SVG; the end mark has to start a
    // line, so the saved text must end with a line break.
    EXPECT_EQ(shell_output("xmllint --noout - 2>&1 <<'EOF'\n" + saved + "EOF\n"), "");
}
