/*
 * The document format: random drawings come back field by field and save
 * byte-identically, a separate XML tool accepts the files, and hostile or
 * broken input is refused with a reason, never with an invalid element.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "command_output.h"
#include "model_fixtures.h"
#include "model/dash_lengths.h"
#include "files/css.h"
#include "files/svg_read.h"
#include "files/svg_syntax.h"
#include "files/svg_write.h"

namespace
{

/* Drawings with every kind, style and grouping, coordinates with fractions and signs. */
class RandomDrawing
{
  public:
    // The seed alone decides the whole drawing, so a failing seed can be run again by itself.
    // Adding, removing or reordering a draw in any method here changes what the later draws give
    // for every seed.
    explicit RandomDrawing(unsigned seed) : random(seed) {}

    // Appends `count` elements, drawing kind, points, group, colours and style in turn from the
    // one generator. The braces around a point evaluate left to right, so its x is drawn before
    // its y.
    void fill(Drawing &drawing, int count)
    {
        for (int i = 0; i < count; i++) {
            int kind = uniform(0, 2);
            Kind k = kind == 0 ? Kind::lines : kind == 1 ? Kind::polygon : Kind::ellipse;
            // An ellipse takes exactly two points, its centre and a corner of its box. Lines take
            // 2 to 9 points and a polygon 3 to 9.
            int points = k == Kind::ellipse ? 2 : uniform(k == Kind::lines ? 2 : 3, 9);
            Points list;
            for (int p = 0; p < points; p++)
                list.push_back({coordinate(), coordinate()});
            // A quarter of the elements stay ungrouped (0) and the rest land in groups 1 to 4. The
            // draw is made for each element separately, so members of a group can be scattered
            // through the list, and saving has to keep both the list order and the membership.
            CElem &elem = drawing.add(k, list, uniform(0, 3) == 0 ? 0 : uniform(1, 4));
            // A third of the ellipses keep the angle they were created with, so the unturned form
            // is saved and read too.
            if (k == Kind::ellipse && uniform(0, 2) != 0)
                static_cast<CElemEllipse &>(elem).setAngle(angle());
            elem.fg = color();
            elem.bg = color();
            elem.filled = uniform(0, 1);
            elem.visible = uniform(0, 9) != 0;
            // Comes after the element exists because the arrowheads depend on isOpen().
            style(elem);
        }
    }

  private:
    std::mt19937 random;

    // Both ends are included: uniform(0, 2) gives three values, and a test of one of them holds a
    // third of the time.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // Unlike uniform(), the high end is meant to be left out, so the exact limits need draws of
    // their own where they matter, as in opacity().
    double real(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    }

    /* Every outline field; arrowheads only where an open outline shows them. */
    void style(CElem &elem)
    {
        // A third of the widths are whole numbers from 1 to 20; the others are fractions across
        // the permitted range.
        elem.width = uniform(0, 2) == 0 ? uniform(1, 20) : real(CElem::WIDTH_MIN, CElem::WIDTH_MAX);
        elem.stroked = uniform(0, 3) != 0;
        // These draws rely on the two constants named being the lowest and highest of their run,
        // with valid values between. A style added outside that run is not covered until the
        // bounds here change.
        elem.dash = uint8_t(uniform(CElem::DASH_SOLID, CElem::DASH_DOTTED));
        elem.cap = uint8_t(uniform(CElem::CAP_BUTT, CElem::CAP_SQUARE));
        elem.join = uint8_t(uniform(CElem::JOIN_MITER, CElem::JOIN_BEVEL));
        elem.stroke_opacity = opacity();
        elem.fill_opacity = opacity();
        // A closed element keeps the arrowheads it was created with, since the reader counts
        // markers on closed shapes as skipped instead of keeping them.
        if (elem.isOpen()) {
            elem.arrow_start = uint8_t(uniform(CElem::ARROWHEAD_NONE, CElem::ARROWHEAD_CIRCLE));
            elem.arrow_end = uint8_t(uniform(CElem::ARROWHEAD_NONE, CElem::ARROWHEAD_CIRCLE));
        }
    }

    double opacity()
    {
        // The ends of the range are given extra weight: 1 comes up in 1/4 + 1/8 = 3/8 of the
        // draws, 0 in 1/8, and the remaining half are fractions.
        switch (uniform(0, 3)) {
        case 0:
            return 1;
        case 1:
            return uniform(0, 1);
        default:
            return real(0, 1);
        }
    }

    /* Degrees: right angles, whole ones, and any within the half turn either way. */
    double angle()
    {
        switch (uniform(0, 2)) {
        case 0:
            // Gives -90, 0, 90 or 180. -180 is left out because it turns the ellipse the same way
            // as 180. The integer zero becomes +0.0, never -0.0, which matters because angles are
            // compared bit by bit.
            return uniform(-1, 2) * 90.0;
        case 1:
            return uniform(-179, 180);
        default:
            return real(-180, 180);
        }
    }

    double coordinate()
    {
        // Mixes magnitudes to exercise number writing: multiples of 16 up to 1600 either way,
        // values near zero that need small exponents, and values up to ten million, still well
        // inside the billion units that the reader accepts.
        switch (uniform(0, 4)) {
        case 0:
            return uniform(-100, 100) * 16.0; /* on the grid */
        case 1:
            return std::uniform_real_distribution<double>(-1e-6, 1e-6)(random);
        case 2:
            return std::uniform_real_distribution<double>(-1e7, 1e7)(random);
        default:
            return std::uniform_real_distribution<double>(-2000, 2000)(random);
        }
    }

    tColor color()
    {
        // Multiplying by 257 repeats the byte in both halves of the 16 bits: 0x12 becomes 0x1212
        // and 255 becomes 65535.
        if (uniform(0, 1) == 0) /* an 8-bit colour, as a file from elsewhere has */
            return {uint16_t(uniform(0, 255) * 257), uint16_t(uniform(0, 255) * 257),
                    uint16_t(uniform(0, 255) * 257)};
        // Most of these values are not a byte repeated, so two hex digits a channel could not
        // bring them back exactly.
        return {uint16_t(uniform(0, 65535)), uint16_t(uniform(0, 65535)),
                uint16_t(uniform(0, 65535))};
    }
};

// Compares the bytes because == is too loose here: it takes 0.0 and -0.0 as equal, although a file
// that lost the sign would not save identically.
void expect_same_bits(double a, double b)
{
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << a << " came back as " << b;
}

// The arguments are not interchangeable: `a` is the element saved and `b` the one read back, and
// only `b` must be unselected. A new field of the document needs a line here, or its loss shows up
// only if the saved text changes as well.
void expect_same_element(const CElem &a, const CElem &b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.npoints, b.npoints);
    Points pa = list_points(a), pb = list_points(b);
    // The loop below indexes both lists by the first one's size, so a mismatch has to stop here.
    // ASSERT leaves this helper only; the calling test goes on with its next element.
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); i++) {
        expect_same_bits(pa[i].x, pb[i].x);
        expect_same_bits(pa[i].y, pb[i].y);
    }
    EXPECT_EQ(a.group, b.group);
    EXPECT_EQ(a.fg.red, b.fg.red);
    EXPECT_EQ(a.fg.green, b.fg.green);
    EXPECT_EQ(a.fg.blue, b.fg.blue);
    EXPECT_EQ(a.bg.red, b.bg.red);
    EXPECT_EQ(a.bg.green, b.bg.green);
    EXPECT_EQ(a.bg.blue, b.bg.blue);
    expect_same_bits(a.width, b.width);
    EXPECT_EQ(a.stroked, b.stroked);
    EXPECT_EQ(a.dash, b.dash);
    EXPECT_EQ(a.cap, b.cap);
    EXPECT_EQ(a.join, b.join);
    EXPECT_EQ(a.arrow_start, b.arrow_start);
    EXPECT_EQ(a.arrow_end, b.arrow_end);
    expect_same_bits(a.stroke_opacity, b.stroke_opacity);
    expect_same_bits(a.fill_opacity, b.fill_opacity);
    EXPECT_EQ(a.filled, b.filled);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(b.selected, 0) << "picks are not part of the document";
    // Both kinds are tested because the kind check above does not stop the function, and the cast
    // is valid only when each element really is an ellipse.
    if (a.kind == CElem::KIND_ELLIPSE && b.kind == CElem::KIND_ELLIPSE)
        expect_same_bits(static_cast<const CElemEllipse &>(a).angle(),
                         static_cast<const CElemEllipse &>(b).angle());
}

// Passes the length explicitly, so a text holding NUL bytes reaches the reader whole.
SvgReadResult read_text(const std::string &text, Drawing &drawing)
{
    return svg_read(text.data(), text.size(), drawing.list);
}

// The stream is a temporary, so the file is flushed and closed before the path is returned. Binary
// mode keeps the bytes as given, which the encoding tests need. The caller removes the file and
// picks a name no other test uses.
std::string temp_file(const std::string &name, const std::string &content)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(SvgDocument, random_drawings_come_back_field_by_field_and_save_byte_identically)
{
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drawing original;
        RandomDrawing(seed).fill(original, 40);
        // Gives the check on `selected` something to catch: without a picked element, a writer
        // that saved picks would pass unnoticed.
        original.list[0]->selected = 1;
        std::string first = svg_write(original.list, true);

        Drawing reread;
        SvgReadResult result = read_text(first, reread);
        ASSERT_TRUE(result.ok) << result.error;
        // A file the program wrote itself must read without a single skipped part, even where the
        // element count would still come out right.
        EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
        ASSERT_EQ(reread.list.size(), original.list.size());
        for (size_t i = 0; i < original.list.size(); i++) {
            SCOPED_TRACE("element " + std::to_string(i));
            expect_same_element(*original.list[i], *reread.list[i]);
        }
        // Catches what the field comparison cannot, such as a difference in layout or attribute
        // order between a drawing made in memory and the same one read from a file.
        EXPECT_EQ(svg_write(reread.list, true), first);
    }
}

// A drawing without elements is a valid document, unlike a text without bytes, which the reader
// refuses as empty.
TEST(SvgDocument, an_empty_drawing_round_trips)
{
    Drawing empty, reread;
    std::string text = svg_write(empty.list, true);
    SvgReadResult result = read_text(text, reread);
    EXPECT_TRUE(result.ok) << result.error << "\n" << text;
    EXPECT_TRUE(reread.list.empty());
}

// Shortest means the fewest digits that still read back as the same double: 0.1 needs one, while a
// third needs sixteen. The bit-exact round trip depends on this, as does the small size of the
// files.
TEST(SvgDocument, numbers_are_written_in_their_shortest_exact_form)
{
    EXPECT_EQ(svg_number(0.1), "0.1");
    EXPECT_EQ(svg_number(-16), "-16");
    EXPECT_EQ(svg_number(1e21), "1e+21");
    EXPECT_EQ(svg_number(1.0 / 3), "0.3333333333333333");
}

TEST(SvgDocument, a_separate_xml_tool_accepts_the_file_and_finds_the_elements)
{
    Drawing drawing;
    drawing.add(Kind::polygon, {{0, 0}, {32, 0}, {32, 16}, {0, 16}}, 1).filled = 1;
    drawing.add(Kind::lines, {{-1.5, 2.25}, {3, 4}}, 1);
    // The first point is the centre and the second a corner of the box, here up and to the side in
    // opposite directions: rx is |80 - 100| = 20 and ry is |130 - 100| = 30, both positive.
    CElem &ellipse = drawing.add(Kind::ellipse, {{100, 100}, {80, 130}});
    ellipse.dash = CElem::DASH_DASHED;
    ellipse.width = 3;
    std::string path = temp_file("pentari-check.svg", svg_write(drawing.list, true));

    // With --noout a valid file prints nothing, so the output is the echoed line alone. Any
    // complaint is sent to the same output and shows in the failed comparison, as does a missing
    // xmllint.
    std::string lint = shell_output("xmllint --noout '" + path + "' 2>&1 && echo well-formed");
    EXPECT_EQ(lint, "well-formed\n");
    // The expression is put between single quotes for the shell, so it must use only double quotes
    // itself.
    auto xpath = [&](const std::string &expression) {
        std::string value =
            shell_output("xmllint --xpath '" + expression + "' '" + path + "' 2>&1");
        // Strips the newlines xmllint ends with. For output that is empty or only newlines the
        // search gives npos, and npos + 1 wraps to 0, which leaves an empty string.
        return value.substr(0, value.find_last_not_of('\n') + 1);
    };
    // A bare name in XPath 1.0 matches only elements without a namespace, so every SVG element has
    // to be found by its local name.
    const std::string svg =
        "*[local-name()=\"svg\" and namespace-uri()=\"http://www.w3.org/2000/svg\"]";
    EXPECT_EQ(xpath("string(/" + svg + "/@version)"), "1.1");
    // The two elements of group 1 share one <g>; the ellipse, added without a group, is not inside
    // it.
    EXPECT_EQ(xpath("count(/" + svg + "/*[local-name()=\"g\"]/*)"), "2");
    EXPECT_EQ(xpath("string(//*[local-name()=\"polygon\"]/@points)"), "0,0 32,0 32,16 0,16");
    EXPECT_EQ(xpath("string(//*[local-name()=\"polyline\"]/@points)"), "-1.5,2.25 3,4");
    EXPECT_EQ(xpath("string(//*[local-name()=\"polyline\"]/@fill)"), "none");
    EXPECT_EQ(xpath("string(//*[local-name()=\"ellipse\"]/@rx)"), "20");
    EXPECT_EQ(xpath("string(//*[local-name()=\"ellipse\"]/@ry)"), "30");
    EXPECT_EQ(xpath("string(//*[local-name()=\"ellipse\"]/@stroke-width)"), "3");
    EXPECT_EQ(xpath("string(//*[local-name()=\"ellipse\"]/@stroke-dasharray)"), "12 12")
        << "dashes of 4 widths";
    // Selects the attribute by namespace, so the check does not depend on the prefix the writer
    // chose.
    EXPECT_EQ(xpath("string(//*[local-name()=\"g\"]/@*[namespace-uri()=\"urn:x-pentari:drawing\" "
                    "and local-name()=\"group\"])"),
              "1");
    // The checks above are all EXPECTs, so a failure among them still reaches this removal.
    remove(path.c_str());
}

// Uses a group and a 16-bit colour that 8 bits cannot hold, both of which would call for the
// program's own attributes. Searching for the bare word covers the namespace, its prefix and any
// ids alike. Only the number of elements is checked after rereading, as the plain form need not
// keep those details exactly.
TEST(SvgDocument, the_plain_form_has_no_pentari_namespace)
{
    Drawing drawing;
    drawing.add(Kind::polygon, {{0, 0}, {32, 0}, {32, 16}}, 2).fg = {1, 2, 3};
    drawing.add(Kind::ellipse, {{0, 0}, {-5, -5}}, 2);
    std::string plain = svg_write(drawing.list, false);
    EXPECT_EQ(plain.find("pentari"), std::string::npos) << plain;
    Drawing reread;
    EXPECT_TRUE(read_text(plain, reread).ok);
    EXPECT_EQ(reread.list.size(), 2u);
}

TEST(SvgDocument, a_four_point_element_takes_few_bytes)
{
    Drawing one, two;
    one.add(Kind::polygon, {{112, 208}, {352, 208}, {352, 400}, {112, 400}}).bg = {65535, 65535,
                                                                                   65535};
    two.add(Kind::polygon, {{112, 208}, {352, 208}, {352, 400}, {112, 400}}).bg = {65535, 65535,
                                                                                   65535};
    two.add(Kind::polygon, {{112, 208}, {352, 208}, {352, 400}, {112, 400}}).bg = {65535, 65535,
                                                                                   65535};
    // Taking the difference between two elements and one cancels the header and the closing tag,
    // which leaves the cost of a single polygon.
    size_t per_element = svg_write(two.list, true).size() - svg_write(one.list, true).size();
    EXPECT_LT(per_element, 120u);
}

namespace
{

using namespace std::string_literals;

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores and
// must be unique. `text` is a std::string because some cases contain NUL bytes.
struct RefusedCase {
    const char *name;
    std::string text;
    const char *reason; /* a part of the message */
};

// The root counts as a level too: nested(n) has n + 1 elements open at its deepest point.
std::string nested(int depth)
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < depth; i++)
        text += "<g>";
    for (int i = 0; i < depth; i++)
        text += "</g>";
    return text + "</svg>";
}

// The expansion is small, 10 × 10 = 100 copies of three letters, so the case calls for a refusal
// of the definitions themselves and not of their size.
const std::string BILLION_LAUGHS =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n <!ENTITY lol \"lol\">\n"
    " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
    " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&lol3;</text></svg>";

// Must stay above the tables of cases: they are built from it before main() runs, and objects in
// one source file are initialised in the order they are written.
const std::string SVG_OPEN = "<svg xmlns=\"http://www.w3.org/2000/svg\">";

/* Every rule tried on every element: the selectors times their compounds times the depth
   times the elements passes the document's bound on matching, though each part is allowed. */
std::string costly_style_matching()
{
    std::string text = SVG_OPEN + "<style>";
    for (int i = 0; i < CSS_MAX_SELECTORS; i++)
        text += "svg * { fill: red }\n";
    text += "</style>";
    // Each selector has two compounds, `svg` and `*`, and a rect lies two levels deep, counting
    // the root.
    size_t per_element = size_t(CSS_MAX_SELECTORS) * 2 * 2;
    // The <= adds one rect past the quotient, so the total always exceeds the bound. With a bound
    // of 1000 and 300 an element, 1000 / 300 is 3, and 4 rects make 1200.
    for (size_t i = 0; i <= SVG_MAX_STYLE_MATCHING / per_element; i++)
        text += "<rect/>";
    return text + "</svg>";
}

// Texts with NUL bytes carry a length or the `s` suffix, since a plain literal would end at the
// first NUL. Where a text has two faults the reason fixes which one is reported: a bad byte in the
// XML declaration wins over the unknown entity after it.
const RefusedCase refused_cases[] = {
    {"empty", "", "empty"},
    {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not XML"},
    {"plain_text", "  \n\t hello <svg/>", "not XML"},
    {"truncated", "<svg xmlns=\"http://www.w3.org/2000/svg\"><polygon points=\"0,0 1,1 2,0\"/", ""},
    {"not_svg", "<html><body/></html>", "not an SVG drawing"},
    {"entity_definitions", BILLION_LAUGHS, "entities"},
    {"an_entity_after_attribute_lists",
     "<!DOCTYPE svg [ <!ATTLIST svg a CDATA #IMPLIED> <!ENTITY e \"x\"> ]>" + SVG_OPEN + "</svg>",
     "defines entities"},
    {"a_parameter_entity_reference", "<!DOCTYPE svg [ %outside; ]>" + SVG_OPEN + "</svg>",
     "defines entities"},
    {"style_matching_beyond_the_bound", costly_style_matching(), "take more matching"},
    {"an_element_declaration", "<!DOCTYPE svg [ <!ELEMENT svg ANY> ]>" + SVG_OPEN + "</svg>",
     "more than attribute lists"},
    {"an_attribute_list_left_open",
     "<!DOCTYPE svg [ <!ATTLIST svg a CDATA \"x> ]>" + SVG_OPEN + "</svg>",
     "more than attribute lists"},
    {"unknown_entity", "<svg xmlns=\"http://www.w3.org/2000/svg\">&lol;</svg>", "lol"},
    {"too_deep", nested(SVG_MAX_DEPTH + 10), "nested deeper"},
    {"newer_format",
     "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:p=\"urn:x-pentari:drawing\" "
     "p:version=\"7\"/>",
     "newer Pentari"},
    {"unknown_encoding",
     "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>" + SVG_OPEN + "</svg>",
     "encoding “x-no-such-encoding” is not one"},
    {"utf_16_cut_inside_a_character", "\xFF\xFE<\0s\0v\0g\0\xd8"s, "ends inside a character"},
    {"utf_16_with_a_lone_surrogate", "\xFF\xFE<\0s\0\x00\xd8v\0g\0"s, "not UTF-16LE text"},
    {"nul_in_an_attribute", SVG_OPEN + "<line x1=\"0\" y1=\"0\" x2=\"9\0junk\" y2=\"1\"/></svg>"s,
     "NUL byte"},
    {"nul_from_utf_16", "\xFE\xFF\0<\0\0\0>"s, "NUL byte"},
    {"invalid_utf_8_then_another_fault", "<?xml vers\xadon=\"1.0\"?>" + SVG_OPEN + "&lol;</svg>",
     "not UTF-8"},
    {"invalid_utf_8_before_the_first_tag", "\xad<svg/>", "not XML"},
    {"a_character_cut_at_the_end", SVG_OPEN + "</svg>\xE2\x82", "ends inside a character"},
    {"invalid_ascii", "<?xml version='1.0' encoding='ASCII'?>" + SVG_OPEN + "\xe9</svg>",
     "not ASCII text"},
};

class RefusedInput : public testing::TestWithParam<RefusedCase>
{
};

} // namespace

/* Counts GLib's own warnings, such as one about an error set twice. */
void count_warning(const gchar *, GLogLevelFlags, const gchar *, gpointer count)
{
    ++*static_cast<int *>(count);
}

// Runs once for each entry of refused_cases. A refusal must also leave the list empty, so a fault
// late in a text may not leave behind elements read before it.
TEST_P(RefusedInput, gives_a_reason_and_no_elements)
{
    Drawing drawing;
    int warnings = 0;
    // The handler holds a pointer to the local counter, so it is removed straight after the read,
    // before any check can leave the function.
    guint handler = g_log_set_handler("GLib", G_LOG_LEVEL_WARNING, count_warning, &warnings);
    SvgReadResult result = read_text(GetParam().text, drawing);
    g_log_remove_handler("GLib", handler);
    EXPECT_EQ(warnings, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_NE(result.error.find(GetParam().reason), std::string::npos) << result.error;
    EXPECT_TRUE(drawing.list.empty());
}

// Names each test after its case instead of a number, so one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(SvgDocument, RefusedInput, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<RefusedCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

namespace
{

/* Document types that change nothing the reader sees. */
const char *const harmless_doctypes[] = {
    /* Sodipodi's header, as older clip art has it */
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\"\n"
    "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\" [\n"
    "<!ATTLIST svg\n  xmlns:xlink CDATA #FIXED \"http://www.w3.org/1999/xlink\">\n]>\n",
    "<!DOCTYPE svg [ <!-- none --> <!ATTLIST svg a CDATA 'x'> <!ATTLIST g b CDATA #IMPLIED> ]>",
    "<!DOCTYPE svg SYSTEM \"odd[name].dtd\">",
    "<!DOCTYPE svg [ ]>",
};

} // namespace

// The declarations must be passed over without losing the line that follows. The file name with
// brackets in it checks that a [ inside quotes is not taken for the start of the declarations.
TEST(SvgDocument, a_document_type_of_attribute_lists_only_is_read)
{
    for (const char *doctype : harmless_doctypes) {
        SCOPED_TRACE(doctype);
        Drawing drawing;
        SvgReadResult result =
            read_text(std::string("<?xml version=\"1.0\"?>\n") + doctype + SVG_OPEN +
                          "<line x1='0' y1='0' x2='9' y2='9' stroke='red'/></svg>",
                      drawing);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(drawing.list.size(), 1u);
    }
}

// Counting the root, SVG_MAX_DEPTH - 1 elements are open at once here, the accepted side of the
// limit that the too_deep case goes past.
TEST(SvgDocument, nesting_just_below_the_limit_is_read)
{
    Drawing drawing;
    EXPECT_TRUE(read_text(nested(SVG_MAX_DEPTH - 2), drawing).ok);
}

TEST(SvgDocument, bad_numbers_skip_the_element_and_absurd_widths_are_clamped)
{
    Drawing drawing;
    SvgReadResult result =
        read_text("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                  "<polygon points=\"0,0 NaN,1 2,0\"/><polygon points=\"0,0 inf,1 2,0\"/>"
                  "<line x1=\"1e999\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
                  "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke-width=\"-5\"/>"
                  "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke-width=\"1e6\"/>"
                  "</svg>",
                  drawing);
    ASSERT_TRUE(result.ok) << result.error;
    // The three are NaN, inf and 1e999, which is too large for a double. One bad coordinate drops
    // the whole element instead of just its point.
    EXPECT_EQ(result.skipped["invalid values"], 3);
    ASSERT_EQ(drawing.list.size(), 2u);
    // A negative width is invalid, so SVG's initial width of 1 applies. This is not the lower
    // clamp: a width of 0.25 from another program is kept as it is.
    EXPECT_EQ(drawing.list[0]->width, 1);
    EXPECT_EQ(drawing.list[1]->width, CElem::WIDTH_MAX);
}

/* Beyond a billion units after the transforms, or overflowing: skipped, never kept as inf. */
TEST(SvgDocument, elements_out_of_range_are_skipped_with_that_reason)
{
    // The limit applies after the transforms and to each point: moving y = -1 by -999999999.5
    // gives -1000000000.5, just outside, although the other two corners fit. Widths are held to it
    // as well, 1e5 scaled by 1e5 being 1e10, whereas a width merely above WIDTH_MAX is clamped.
    const char *const out_of_range[] = {
        "<line x1=\"0\" y1=\"0\" x2=\"2e9\" y2=\"1\"/>",
        "<g transform=\"scale(1e300)\"><line x1=\"1e300\" y1=\"0\" x2=\"1\" y2=\"1\"/></g>",
        "<g transform=\"translate(0 -999999999.5)\"><polygon points=\"0,0 1,0 0,-1\"/></g>",
        "<ellipse cx=\"0\" cy=\"0\" rx=\"1e300\" ry=\"1\"/>",
        "<ellipse transform=\"rotate(30)\" cx=\"0\" cy=\"0\" rx=\"2e9\" ry=\"1\"/>",
        "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke-width=\"1e300\"/>",
        "<g transform=\"scale(1e5)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" "
        "stroke-width=\"1e5\"/></g>",
        "<text x=\"3e9\" y=\"0\">far</text>",
        "<g transform=\"translate(1e300 0) translate(1e300 0)\"><text>far</text></g>",
        "<text font-size=\"1e300\">huge</text>",
    };
    for (const char *element : out_of_range) {
        SCOPED_TRACE(element);
        Drawing drawing;
        SvgReadResult result =
            read_text(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\">") + element +
                          "<line x1=\"-1e9\" y1=\"1e9\" x2=\"0\" y2=\"0\"/></svg>",
                      drawing);
        ASSERT_TRUE(result.ok) << result.error;
        // Comparing the whole map shows that the element was counted once and under no second
        // reason.
        EXPECT_EQ(result.skipped, (std::map<std::string, int>{{"elements out of range", 1}}));
        EXPECT_EQ(result.skipped_summary(), "1 element could not be read (1 element out of range)");
        EXPECT_EQ(drawing.list.size(), 1u) << "the line at the limit is kept";
    }
}

// The points fill a grid of 1000 by 1000, which makes one attribute of nearly 8 million bytes, so
// the XML parser must accept very long attribute values as well.
TEST(SvgDocument, a_million_points_are_read)
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><polyline points=\"";
    const int count = 1000000;
    for (int i = 0; i < count; i++)
        text += std::to_string(i % 1000) + "," + std::to_string(i / 1000) + " ";
    text += "\"/></svg>";
    Drawing drawing;
    ASSERT_TRUE(read_text(text, drawing).ok);
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(drawing.list[0]->npoints, unsigned(count));
    double x, y;
    ASSERT_TRUE(drawing.list[0]->getPoint(0, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(SvgDocument, files_are_read_and_refused_with_the_system_reason)
{
    Drawing drawing;
    SvgReadResult missing = svg_read_file("/nonexistent/drawing.svg", drawing.list);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
    // A directory can often be opened and fails only when read, so this covers an error later than
    // a missing file does. The wording differs between systems, so any message will do.
    SvgReadResult directory = svg_read_file("/", drawing.list);
    EXPECT_FALSE(directory.ok);
    EXPECT_FALSE(directory.error.empty());

    Drawing original;
    RandomDrawing(99).fill(original, 5);
    std::string path = temp_file("pentari-read.svg", svg_write(original.list, true));
    SvgReadResult read = svg_read_file(path.c_str(), drawing.list);
    EXPECT_TRUE(read.ok) << read.error;
    // The same drawing went through both refused reads, so a count of exactly 5 also shows that
    // they added nothing.
    EXPECT_EQ(drawing.list.size(), 5u);
    remove(path.c_str());
}

/* Some editors begin their files with a UTF-8 byte order mark, which XML allows. */
TEST(SvgDocument, a_byte_order_mark_before_the_document_is_skipped)
{
    // The newline after the mark is allowed only because no XML declaration follows; a declaration
    // would have to come first.
    const std::string text = "\xEF\xBB\xBF\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                             "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></svg>";
    Drawing from_text, from_file;
    SvgReadResult read = svg_read(text.data(), text.size(), from_text.list);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(from_text.list.size(), 1u);
    std::string path = temp_file("pentari-bom.svg", text);
    read = svg_read_file(path.c_str(), from_file.list);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(from_file.list.size(), 1u);
    remove(path.c_str());
}

namespace
{

/* A line and a text beyond ASCII, as UTF-8 with an encoding declaration to fill in. */
std::string declared_drawing(const std::string &encoding)
{
    // Only the declared name changes; the bytes stay UTF-8 until converted() is applied. The text
    // keeps to characters that ISO-8859-1 and windows-1252 both have, or the conversion would
    // fail.
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + SVG_OPEN +
           "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/><text x=\"0\" y=\"20\">Grüße ±</text></svg>";
}

// Names such as UTF-16LE, with the byte order given, produce no byte order mark, so the cases add
// their own. If the conversion fails, `written` is 0 and the result is empty; g_free() accepts the
// null pointer.
std::string converted(const std::string &utf8, const char *encoding)
{
    gsize written = 0;
    gchar *bytes =
        g_convert(utf8.data(), gssize(utf8.size()), encoding, "UTF-8", nullptr, &written, nullptr);
    EXPECT_NE(bytes, nullptr) << encoding;
    std::string result(bytes ? bytes : "", written);
    g_free(bytes);
    return result;
}

struct EncodingCase {
    const char *name;
    std::string bytes;
};

// The last case declares UTF-16 over UTF-8 bytes without a mark. It must still give the same text,
// so the declaration cannot simply be obeyed.
const EncodingCase encoding_cases[] = {
    {"utf_16_le", "\xFF\xFE"s + converted(declared_drawing("UTF-16"), "UTF-16LE")},
    {"utf_16_be", "\xFE\xFF"s + converted(declared_drawing("UTF-16"), "UTF-16BE")},
    {"iso_8859_1", converted(declared_drawing("ISO-8859-1"), "ISO-8859-1")},
    {"windows_1252_in_lower_case", converted(declared_drawing("windows-1252"), "WINDOWS-1252")},
    {"utf_8_declared", declared_drawing("utf-8")},
    {"utf_16_declared_but_ascii", declared_drawing("UTF-16")},
};

class Encoding : public testing::TestWithParam<EncodingCase>
{
};

} // namespace

/* As other programs open them: converted to UTF-8 with GLib first, from text and from a file. */
TEST_P(Encoding, a_file_in_another_encoding_reads_as_in_utf_8)
{
    // The case's name is part of the file's name, so cases run at the same time do not overwrite
    // each other.
    std::string path =
        temp_file("pentari-encoding-" + std::string(GetParam().name) + ".svg", GetParam().bytes);
    Drawing from_text, from_file;
    // Both reads are done, in this order, when the list is built, so both drawings are filled
    // before the loop's first check.
    for (SvgReadResult result :
         {read_text(GetParam().bytes, from_text), svg_read_file(path.c_str(), from_file.list)}) {
        ASSERT_TRUE(result.ok) << result.error;
    }
    remove(path.c_str());
    for (const Drawing *drawing : {&from_text, &from_file}) {
        ASSERT_EQ(drawing->list.size(), 2u);
        EXPECT_EQ(list_points(*drawing->list[0]).at(1).x, 5.0);
        EXPECT_EQ(static_cast<const CElemText &>(*drawing->list[1]).text(), "Grüße ±");
    }
}

INSTANTIATE_TEST_SUITE_P(SvgDocument, Encoding, testing::ValuesIn(encoding_cases),
                         [](const testing::TestParamInfo<EncodingCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

/* Characters of two to four bytes run across the places where a file is read in pieces. */
TEST(SvgDocument, characters_split_between_the_pieces_of_a_long_file_are_read)
{
    // The three characters take 2, 3 and 4 bytes, so the text is 20000 × 9 = 180000 bytes long. In
    // UTF-16 the last one is a surrogate pair, which can also be cut between its halves.
    std::string letters;
    for (int i = 0; i < 20000; i++)
        letters += "ü日😀";
    std::string utf8 = SVG_OPEN + "<text x=\"0\" y=\"20\">" + letters + "</text></svg>";
    for (const std::string &bytes : {utf8, "\xFF\xFE"s + converted(utf8, "UTF-16LE")}) {
        std::string path = temp_file("pentari-long.svg", bytes);
        Drawing drawing;
        SvgReadResult result = svg_read_file(path.c_str(), drawing.list);
        // Removed before the checks, so a failed ASSERT leaves no file behind.
        remove(path.c_str());
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(drawing.list.size(), 1u);
        EXPECT_EQ(static_cast<const CElemText &>(*drawing.list[0]).text(), letters);
    }
}

/* A name of megabytes gives a message of a line that quotes a few dozen characters of it. */
TEST(SvgDocument, messages_quote_at_most_a_few_dozen_characters_of_the_file)
{
    const std::string huge(1 << 20, 'n');
    // Each text puts a megabyte into a different message: the root's name, an end tag that does
    // not match, an entity, an attribute without a value, a format version and an encoding.
    const std::string cases[] = {
        "<" + huge + "/>",
        SVG_OPEN + "<" + huge + "></" + huge + "x></svg>",
        SVG_OPEN + "&" + huge + ";</svg>",
        "<svg " + huge + "/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:p=\"urn:x-pentari:drawing\" "
        "p:version=\"9." +
            std::string(1 << 20, '0') + "\"/>",
        "<?xml version=\"1.0\" encoding=\"" + huge + "\"?><svg/>",
    };
    for (const std::string &text : cases) {
        Drawing drawing;
        SvgReadResult result = read_text(text, drawing);
        SCOPED_TRACE(result.error);
        EXPECT_FALSE(result.ok);
        EXPECT_LT(result.error.size(), 300u);
        EXPECT_NE(result.error.find("…"), std::string::npos);
        // A short message alone is not enough: it must still quote the start of the long name or
        // version, so the reader of the message can find the place.
        bool excerpt = result.error.find("nnnnnnnnnnnnnnnnnnnn…") != std::string::npos ||
                       result.error.find("9.00000000000000000000") != std::string::npos;
        EXPECT_TRUE(excerpt);
    }
}

/* A file of the previous format opens as it did: whole widths, dashes of 4 and 4 at any
 * width, round caps and joins, everything opaque and outlined. */
TEST(SvgDocument, a_drawing_of_format_1_opens_as_before_and_saves_as_format_2)
{
    std::ifstream file(std::string(PENTARI_SOURCE_DIR) + "/tests/model/fixtures/format-1.svg");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unreadable fixture gives an empty text, so this tells a missing file apart from a drawing
    // the reader refused.
    ASSERT_FALSE(text.empty());
    Drawing drawing;
    SvgReadResult result = read_text(text, drawing);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    ASSERT_EQ(drawing.list.size(), 3u);
    const CElem &polygon = *drawing.list[0], &polyline = *drawing.list[1];
    EXPECT_EQ(polygon.width, 5);
    EXPECT_EQ(polygon.dash, CElem::DASH_DASHED) << "not dotted, though its dashes are short";
    EXPECT_EQ(polygon.filled, 1);
    EXPECT_EQ(polyline.width, 20);
    EXPECT_EQ(polyline.dash, CElem::DASH_SOLID);
    // Format 1 files get round caps and joins, while other programs' files without these settings
    // get SVG's butt caps, so the two sets of defaults have to stay separate.
    for (const CElem *elem : drawing.list) {
        EXPECT_EQ(elem->stroked, 1);
        EXPECT_EQ(elem->cap, CElem::CAP_ROUND);
        EXPECT_EQ(elem->join, CElem::JOIN_ROUND);
        EXPECT_EQ(elem->stroke_opacity, 1);
        EXPECT_EQ(elem->fill_opacity, 1);
        EXPECT_EQ(elem->arrow_start, CElem::ARROWHEAD_NONE);
        EXPECT_EQ(elem->arrow_end, CElem::ARROWHEAD_NONE);
    }
    EXPECT_NE(svg_write(drawing.list, true).find("pentari:version=\"2\""), std::string::npos);
}

/* Other programs' styles: stroke none, opacities with a group's opacity multiplied in,
 * caps, joins, dash arrays as they are, markers, fractional widths. */
TEST(SvgDocument, other_programs_styles_map_onto_the_fields)
{
    Drawing drawing;
    SvgReadResult result = read_text(
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><g opacity=\"0.5\">"
        "<polygon points=\"0,0 9,0 9,9\" fill=\"red\" stroke=\"none\" fill-opacity=\"0.5\"/>"
        "<polyline points=\"0,0 9,9\" stroke=\"blue\" stroke-width=\"0.25\" "
        "style=\"stroke-linecap:square;stroke-linejoin:bevel;stroke-opacity:.8\" "
        "stroke-dasharray=\"1,3\" marker-end=\"url(#theirs)\"/></g>"
        "<polyline points=\"0,0 9,9\" stroke=\"blue\" stroke-dasharray=\"6 2\" opacity=\"2\" "
        "marker-start=\"url(#pentari-circle-end-0000ff)\"/>"
        "<polygon points=\"0,0 9,0 9,9\" stroke=\"blue\" marker-start=\"url(#a)\"/></svg>",
        drawing);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(drawing.list.size(), 4u);
    const CElem &fill_only = *drawing.list[0], &thin = *drawing.list[1], &dashed = *drawing.list[2];
    EXPECT_EQ(fill_only.stroked, 0);
    EXPECT_EQ(fill_only.filled, 1);
    // The group's 0.5 times the element's own 0.5. Opacity has no field on groups here, so it is
    // multiplied into the elements.
    EXPECT_EQ(fill_only.fill_opacity, 0.25);
    EXPECT_EQ(thin.width, 0.25);
    EXPECT_EQ(thin.cap, CElem::CAP_SQUARE);
    EXPECT_EQ(thin.join, CElem::JOIN_BEVEL);
    // The stroke's .8 from the style attribute times the group's 0.5.
    EXPECT_DOUBLE_EQ(thin.stroke_opacity, 0.4);
    EXPECT_EQ(thin.dash, CElem::DASH_DASHED);
    ASSERT_TRUE(thin.dash_lengths);
    EXPECT_EQ(*thin.dash_lengths, (DashLengths{{1, 3}, 0}));
    EXPECT_EQ(thin.arrow_start, CElem::ARROWHEAD_ARROW) << "SVG's end is a polyline's start";
    EXPECT_EQ(thin.arrow_end, CElem::ARROWHEAD_NONE);
    EXPECT_EQ(dashed.dash, CElem::DASH_DASHED);
    ASSERT_TRUE(dashed.dash_lengths);
    EXPECT_EQ(*dashed.dash_lengths, (DashLengths{{6, 2}, 0}));
    EXPECT_EQ(dashed.stroke_opacity, 1) << "clamped";
    // The marker's id is one the program writes itself, so its shape is recognised. SVG's start
    // becomes the polyline's end, the same swap as above.
    EXPECT_EQ(dashed.arrow_end, CElem::ARROWHEAD_CIRCLE);
    EXPECT_EQ(dashed.cap, CElem::CAP_BUTT) << "SVG's initial value";
    // Only #theirs counts here: it is drawn as an arrow, but its own shape is lost. The polygon's
    // marker is counted under closed shapes alone.
    EXPECT_EQ(result.skipped["markers of other shapes"], 1);
    EXPECT_EQ(result.skipped["markers on closed shapes"], 1);
}
