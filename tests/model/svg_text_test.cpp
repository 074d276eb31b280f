/*
 * Texts in files: a saved text comes back exactly (lines, letters beyond
 * ASCII, XML's special characters, font, anchor, colours), plain text of
 * other programs comes in, and exported PDF and PNG pictures hold the text
 * (the PDF as text that a separate tool, pdftotext, finds).
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

#include <gtest/gtest.h>

#include "files/export.h"
#include "command_output.h"
#include "model_fixtures.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

/* What a command prints, without the newlines at its end. */
std::string command_output(const std::string &command)
{
    // shell_output, declared in command_output.h, runs the command; the loop below then strips
    // each newline at the end, so "2\n" from xmllint compares equal to "2".
    std::string output = shell_output(command);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The drawing keeps the element and the caller gets a reference to it, so a font or colour set
// through the result is what svg_write later sees. The kind must stay Kind::text, because the cast
// is not checked at run time.
CElemText &add_text(Drawing &drawing, double x, double y, const std::string &content)
{
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{x, y}}));
    text.setText(content);
    return text;
}

// at() throws for an index past the list instead of reading beyond it, and the kind is compared
// first because static_cast itself checks nothing.
const CElemText &text_of(const Drawing &drawing, size_t index)
{
    EXPECT_EQ(drawing.list.at(index)->kind, CElem::KIND_TEXT);
    return static_cast<const CElemText &>(*drawing.list.at(index));
}

TEST(SvgText, texts_come_back_exactly_and_save_byte_identically)
{
    // Each content strains one part of the writer: the newline needs a second tspan, "&", "<" and
    // "]]>" must be escaped in XML, runs of spaces and the empty line survive only where white
    // space is preserved, and the last one ends in an empty line.
    const std::string contents[] = {
        "one line",
        "two\nlines",
        "Grüße, 日本語, ≠",
        "<tag> & \"double\" 'single' ]]> --",
        "  spaces kept  \n\n  after an empty line ",
        "trailing newline\n",
    };
    Drawing drawing;
    double y = 0;
    for (const std::string &content : contents) {
        // 10.25 and steps of 100.125 are exact in binary, so the sums carry no rounding and the
        // anchors can be compared with EXPECT_EQ.
        CElemText &text = add_text(drawing, 10.25, y, content);
        text.setFont("Serif", 19.5, PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC);
        // Channels run to 65535, so values such as 1, 2, 3 and 4 would all fall to 0 if the file
        // kept only eight bits of each; the equality below needs the full sixteen.
        text.fg = {1, 2, 3};
        text.bg = {65535, 0, 4};
        // The byte count gives both values: "one line" has 8 bytes and gets 0, "two\nlines" has 9
        // and gets 1.
        text.filled = content.size() % 2;
        y += 100.125;
    }
    // Two neighbours share a group while the others keep their default, so the loop below sees
    // both grouped and ungrouped texts come back.
    drawing.list[1]->group = 3;
    drawing.list[2]->group = 3;
    std::string saved = svg_write(drawing.list, true);
    Drawing read;
    SvgReadResult result = svg_read(saved.data(), saved.size(), read.list);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped_count(), 0) << result.skipped_summary();
    // This must stop the test when the counts differ, as the loop uses one index for both lists.
    ASSERT_EQ(read.list.size(), drawing.list.size());
    for (size_t i = 0; i < drawing.list.size(); i++) {
        SCOPED_TRACE(contents[i]);
        const CElemText &a = text_of(drawing, i), &b = text_of(read, i);
        EXPECT_EQ(b.text(), a.text());
        EXPECT_EQ(b.fontString(), a.fontString());
        EXPECT_EQ(b.anchor().x, a.anchor().x);
        EXPECT_EQ(b.anchor().y, a.anchor().y);
        EXPECT_EQ(b.fg, a.fg);
        EXPECT_EQ(b.bg, a.bg);
        EXPECT_EQ(b.filled, a.filled);
        EXPECT_EQ(b.group, a.group);
    }
    // Saving what was read must give the same bytes again, which also covers what the field
    // comparisons cannot show, such as the order of attributes or the way numbers are printed.
    EXPECT_EQ(svg_write(read.list, true), saved);
}

/* The y of each <tspan> in the order written. */
std::vector<double> tspan_baselines(const std::string &svg)
{
    // Works by plain string search and not by parsing, so it relies on each <tspan> carrying a y
    // attribute in double quotes; without one, the search would run on to the y of a later
    // element.
    std::vector<double> ys;
    // The increment steps past the match just handled; otherwise find would return the same
    // <tspan> for ever.
    for (size_t at = 0; (at = svg.find("<tspan", at)) != std::string::npos; at++) {
        // The pattern starts with a space so that dy=" does not match, and its four characters are
        // skipped to reach the first digit: from ' y="4.5"' the substring is 4.5.
        size_t y = svg.find(" y=\"", at) + 4;
        ys.push_back(std::stod(svg.substr(y, svg.find('"', y) - y)));
    }
    return ys;
}

/* Pango also begins a line at CR, CR LF, U+2028 and U+2029; the file's lines are split at LF. */
TEST(SvgText, texts_with_line_breaks_other_than_lf_save_and_come_back)
{
    struct Case {
        std::string content;
        bool ends_on_the_last_layout_line; /* its last line holds no break of Pango's own */
    };
    const Case cases[] = {
        {"a\rb", false},
        {"a\r\nb", true},
        {"a\u2028b\nc", true},
        {"a\u2029b", false},
        {"end\r", false},
        {"\r\n\r\n", true},
        {"\u2028\n\r\u2029x", false},
        {"\u2029\u2028\nlast", true},
    };
    for (const auto &[content, ends_on_the_last_layout_line] : cases) {
        // PrintToString writes control characters as escapes, so a failing case can be read in the
        // log even when it holds a bare CR.
        SCOPED_TRACE(testing::PrintToString(content));
        Drawing drawing;
        CElemText &text = add_text(drawing, 3, 4, content);
        // Both forms of the output are made from the same element, so that their line positions
        // can be compared further down.
        std::string plain = svg_write(drawing.list, false);
        std::string saved = svg_write(drawing.list, true);

        std::vector<double> ys = tspan_baselines(saved), baselines = text.baselines();
        // The lines are counted in the element's own text and not in content, because setText has
        // by then turned the other line ends into '\n'. "a\r\nb" gives 2 lines and "\r\n\r\n"
        // gives 3.
        size_t lines = size_t(std::count(text.text().begin(), text.text().end(), '\n')) + 1;
        // Checked with ASSERT because front() and back() below need at least one entry; the count
        // is never under 1, so equal sizes guarantee that.
        ASSERT_EQ(ys.size(), lines);
        EXPECT_EQ(ys.front(), baselines.front());
        if (ends_on_the_last_layout_line) {
            EXPECT_EQ(ys.back(), baselines.back());
        }
        // Each written y has to be exactly one of the layout's baselines, with no tolerance: a
        // line may not be placed by a computed step that merely comes near.
        for (double y : ys)
            EXPECT_NE(std::find(baselines.begin(), baselines.end(), y), baselines.end())
                << y << " is the baseline of a line";
        // The tspans must run from top to bottom; is_sorted lets two equal values pass.
        EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
        EXPECT_EQ(tspan_baselines(plain), ys);

        Drawing read;
        SvgReadResult result = svg_read(saved.data(), saved.size(), read.list);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(read.list.size(), 1u);
        EXPECT_EQ(text_of(read, 0).text(), text.text());
        // The anchor is the top of the box while a tspan's y is a baseline further down, so
        // getting exactly 4 back shows that the one is not mistaken for the other.
        EXPECT_EQ(text_of(read, 0).anchor().y, 4.0);
    }
}

TEST(SvgText, a_text_is_one_text_element_with_a_tspan_per_line_that_xmllint_accepts)
{
    Drawing drawing;
    // The first line holds characters that XML must escape and the second makes a second tspan
    // necessary, so one file serves all the queries below.
    add_text(drawing, 0, 0, "first & <second>\nthird").filled = 1;
    std::string path = testing::TempDir() + "pentari-text.svg";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it. Binary mode keeps the bytes as svg_write made them.
    std::ofstream(path, std::ios::binary) << svg_write(drawing.list, true);
    // The echo runs only when xmllint exits with 0, so finding its word stands for a successful
    // parse.
    EXPECT_NE(command_output("xmllint --noout '" + path + "' 2>&1 && echo well-formed")
                  .find("well-formed"),
              std::string::npos);
    // local-name() is needed because the elements are in the SVG namespace, where a bare name in
    // XPath 1.0 would match nothing. The single slash counts only tspans that are direct children
    // of the text.
    std::string count = command_output(
        "xmllint --xpath 'count(//*[local-name()=\"text\"]/*[local-name()=\"tspan\"])' '" + path +
        "'");
    EXPECT_EQ(count, "2");
    // The parentheses make [1] pick the first tspan of the whole document and not the first within
    // each parent. string() returns the content with its entities resolved, so the original
    // characters are expected.
    std::string second =
        command_output("xmllint --xpath 'string((//*[local-name()=\"tspan\"])[1])' '" + path + "'");
    EXPECT_EQ(second, "first & <second>");
    // The xml prefix is predefined and needs no declaration. Without "preserve" a reader may
    // collapse the spaces that a text holds.
    std::string space = command_output(
        "xmllint --xpath 'string(//*[local-name()=\"text\"]/@xml:space)' '" + path + "'");
    EXPECT_EQ(space, "preserve");
}

TEST(SvgText, plain_text_of_other_programs_comes_in_at_its_baseline)
{
    // Four texts, each for another rule: white space and styling, two tspans a line apart, a
    // position under a transform, and an empty one that must leave no element.
    const std::string file = "<svg xmlns='http://www.w3.org/2000/svg'>"
                             "<text x='20' y='50' font-family='Serif, serif' font-size='24'"
                             " font-weight='bold' fill='#ff0000'>  Hello\n   world </text>"
                             "<text x='0' y='100'><tspan x='0' y='100'>a</tspan>"
                             "<tspan x='0' y='120'>b</tspan></text>"
                             "<g transform='translate(5,5)'><text x='0' y='10'>moved</text></g>"
                             "<text x='0' y='0'></text>"
                             "</svg>";
    Drawing read;
    SvgReadResult result = svg_read(file.data(), file.size(), read.list);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(read.list.size(), 3u) << "an empty text is no text";
    const CElemText &hello = text_of(read, 0);
    // Without xml:space the break and the spaces around it shrink to one space, and those at both
    // ends go.
    EXPECT_EQ(hello.text(), "Hello world");
    // font-family is a list of choices, of which the first is kept.
    EXPECT_EQ(hello.family(), "Serif");
    EXPECT_EQ(hello.size(), 24.0);
    EXPECT_EQ(hello.weight(), PANGO_WEIGHT_BOLD);
    // The fill of an SVG text is the colour of its letters, so it lands in fg, with ff widened to
    // 65535; filled stays 0, as no background was asked for.
    EXPECT_EQ(hello.fg, (tColor{65535, 0, 0}));
    EXPECT_EQ(hello.filled, 0);
    EXPECT_EQ(hello.anchor().x, 20.0);
    // The anchor lies above the baseline by the font's ascent, so only x can be compared with the
    // anchor directly. The tolerance allows for taking the ascent off and adding it again.
    EXPECT_NEAR(hello.baselines().front(), 50.0, 1e-9) << "the first baseline where SVG put it";
    EXPECT_EQ(text_of(read, 1).text(), "a\nb");
    // translate(5,5) is applied to the position: x goes from 0 to 5, and the baseline from 10 to
    // 15.
    EXPECT_EQ(text_of(read, 2).anchor().x, 5.0);
    EXPECT_NEAR(text_of(read, 2).baselines().front(), 15.0, 1e-9);
}

/*
 * Lines written as <tspan>s, as Inkscape writes a text of several lines,
 * make one text where they stack as the text's own lines would (the same x
 * and style, a font line apart, give or take a quarter); otherwise each is a
 * text at its own baseline, in its own font.
 */
TEST(SvgText, tspan_lines_make_one_text_where_they_stack_and_texts_of_their_own_elsewhere)
{
    // One expected element; its baseline is that of its first line, and the weight can be left out
    // where it is normal.
    struct Line {
        const char *content;
        CElem::tPoint baseline;
        PangoWeight weight = PANGO_WEIGHT_NORMAL;
    };
    struct Case {
        const char *name;
        const char *text; /* a <text> in DejaVu Sans of size 10 */
        // The elements expected in file order: a single entry means that the lines were joined,
        // two mean that they stayed apart.
        std::vector<Line> texts;
    };
    // Steps of 12 and 12.5 pass as one line of a 10-unit font, a step of 40 does not. The empty
    // tspan at 32.5 counts as a line, so 20, 32.5, 45 gives "a\n\nb". A dy adds to the current
    // baseline: 20 and dy 12 make 32.
    const Case cases[] = {
        {"stacked_with_an_empty_line_between",
         "<text x='10' y='20'><tspan x='10' y='20'>a</tspan><tspan x='10' y='32.5'/>"
         "<tspan x='10' y='45'>b</tspan></text>",
         {{"a\n\nb", {10, 20}}}},
        {"dy_steps",
         "<text x='10' y='20'>a<tspan x='10' dy='12'>b</tspan></text>",
         {{"a\nb", {10, 20}}}},
        {"the_first_tspan_places_the_text",
         "<text><tspan x='7' y='30' font-weight='bold'>a</tspan><tspan x='7' y='42' "
         "font-weight='bold'>b</tspan></text>",
         {{"a\nb", {7, 30}, PANGO_WEIGHT_BOLD}}},
        {"lines_apart",
         "<text x='10' y='20'><tspan x='10' y='20'>a</tspan><tspan x='10' y='60'>b</tspan></text>",
         {{"a", {10, 20}}, {"b", {10, 60}}}},
        {"lines_at_other_x",
         "<text x='10' y='20'>a<tspan x='40' dy='12'>b</tspan></text>",
         {{"a", {10, 20}}, {"b", {40, 32}}}},
        {"lines_in_other_fonts",
         "<text><tspan x='0' y='20'>a</tspan><tspan x='0' y='32' "
         "style='font-weight:bold'>b</tspan></text>",
         {{"a", {0, 20}}, {"b", {0, 32}, PANGO_WEIGHT_BOLD}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The group hands its family and size down to the text, so the cases name only what
        // differs from it, and a size of 10 is expected from each.
        std::string file = std::string("<svg xmlns='http://www.w3.org/2000/svg'>"
                                       "<g font-family='DejaVu Sans' font-size='10'>") +
                           c.text + "</g></svg>";
        Drawing read;
        SvgReadResult result = svg_read(file.data(), file.size(), read.list);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(read.list.size(), c.texts.size());
        for (size_t i = 0; i < c.texts.size(); i++) {
            const CElemText &text = text_of(read, i);
            EXPECT_EQ(text.text(), c.texts[i].content);
            EXPECT_NEAR(text.anchor().x, c.texts[i].baseline.x, 1e-9);
            // The y is compared with the first baseline, since the anchor's own y depends on the
            // ascent of the font in use.
            EXPECT_NEAR(text.baselines().front(), c.texts[i].baseline.y, 1e-9);
            EXPECT_EQ(text.weight(), c.texts[i].weight);
            EXPECT_EQ(text.size(), 10.0);
        }
    }
}

/*
 * text-anchor puts a line's start, middle or end at its x: the text's box
 * begins that share of its width before x, in the world's units, whatever
 * the transform scales; a line not anchored at its start is a text of its own.
 */
TEST(SvgText, an_anchored_line_has_its_middle_or_end_at_its_x)
{
    struct Case {
        const char *name;
        const char *text; /* inside a <g> in DejaVu Sans of size 10 */
        double share;     /* of the box's width before x */
        double x;         /* world */
    };
    // "left" is no value of text-anchor, so the inherited middle holds. Under scale(2) the x of 40
    // becomes 80 in the world and the box is measured there too, so the whole width is taken off
    // after scaling.
    const Case cases[] = {
        {"start", "<text x='40' y='20' text-anchor='start'>word</text>", 0, 40},
        {"middle", "<text x='40' y='20' text-anchor='middle'>word</text>", 0.5, 40},
        {"end_from_the_style", "<text x='40' y='20' style='text-anchor:end'>word</text>", 1, 40},
        {"inherited", "<g text-anchor='end'><text x='40' y='20'>word</text></g>", 1, 40},
        {"from_a_tspan_line", "<text><tspan x='40' y='20' text-anchor='middle'>word</tspan></text>",
         0.5, 40},
        {"unknown_value_keeps_the_inherited",
         "<g text-anchor='middle'><text x='40' y='20' text-anchor='left'>word</text></g>", 0.5, 40},
        {"under_a_scale",
         "<g transform='scale(2)'><text x='40' y='20' text-anchor='end'>word</text></g>", 1, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string("<svg xmlns='http://www.w3.org/2000/svg'>"
                                       "<g font-family='DejaVu Sans' font-size='10'>") +
                           c.text + "</g></svg>";
        Drawing read;
        SvgReadResult result = svg_read(file.data(), file.size(), read.list);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(read.list.size(), 1u);
        const CElemText &text = text_of(read, 0);
        // A box without width would meet the next check with any share, so a real width is
        // required first.
        EXPECT_GT(text.boxWidth(), 10.0);
        // Adding the share of the width to the left edge must lead back to x: for a box 24 wide
        // anchored at its end at 40, the anchor is at 16, and 16 + 1 * 24 = 40.
        EXPECT_NEAR(text.anchor().x + c.share * text.boxWidth(), c.x, 1e-9);
    }

    /* Centred lines, and a centred line below one at its start, are texts of their own. */
    for (const char *first_anchor : {"middle", "start"}) {
        SCOPED_TRACE(first_anchor);
        // Both lines have the same x and font and are 12 apart, so by position alone they would be
        // joined; only the anchoring keeps them apart. Centred lines of different widths begin at
        // different x, which one text with a single left edge cannot hold.
        const std::string lines =
            std::string("<svg xmlns='http://www.w3.org/2000/svg'>"
                        "<text font-family='DejaVu Sans' font-size='10'>"
                        "<tspan x='50' y='20' text-anchor='") +
            first_anchor +
            "'>a long line</tspan>"
            "<tspan x='50' y='32' text-anchor='middle'>short</tspan></text></svg>";
        Drawing read;
        ASSERT_TRUE(svg_read(lines.data(), lines.size(), read.list).ok);
        ASSERT_EQ(read.list.size(), 2u);
        // Only the first line's share changes between the two rounds; the second line is centred
        // in both.
        double first_share = std::string(first_anchor) == "middle" ? 0.5 : 0;
        EXPECT_NEAR(text_of(read, 0).anchor().x + first_share * text_of(read, 0).boxWidth(), 50.0,
                    1e-9);
        EXPECT_NEAR(text_of(read, 1).anchor().x + text_of(read, 1).boxWidth() / 2, 50.0, 1e-9);
    }
}

/* A text of another program that names no family is in the viewers' usual Times New Roman;
 * a text that names one keeps it. */
TEST(SvgText, a_text_without_a_family_is_in_times_new_roman)
{
    const std::string file = "<svg xmlns='http://www.w3.org/2000/svg'>"
                             "<text x='0' y='20'>plain</text>"
                             "<text x='0' y='40' font-family='DejaVu Sans'>named</text></svg>";
    Drawing read;
    ASSERT_TRUE(svg_read(file.data(), file.size(), read.list).ok);
    ASSERT_EQ(read.list.size(), 2u);
    // family() gives the name asked for, not the font that Pango finds for it, so this holds on a
    // machine without Times New Roman.
    EXPECT_EQ(text_of(read, 0).family(), "Times New Roman");
    EXPECT_EQ(text_of(read, 1).family(), "DejaVu Sans");
}

TEST(SvgText, invalid_bytes_in_a_file_are_refused_and_none_reach_a_text)
{
    // The byte 0xff occurs nowhere in UTF-8, so the file as a whole is invalid, although its
    // markup is complete.
    std::string file = "<svg xmlns='http://www.w3.org/2000/svg'><text>bad \xff byte</text></svg>";
    Drawing read;
    SvgReadResult result = svg_read(file.data(), file.size(), read.list);
    EXPECT_FALSE(result.ok);
    // A refused file leaves nothing behind in the list, not even an element with the bad byte
    // replaced.
    EXPECT_TRUE(read.list.empty());
}

/* Pango breaks lines at these as at '\n'; a file's text keeps them as new lines, and saves. */
TEST(SvgText, separators_and_carriage_returns_in_a_file_come_in_as_new_lines_that_save)
{
    // A CR has to be written as &#13; because an XML parser turns a literal CR LF into LF itself,
    // which the last case covers. The cases with CR or LF need xml:space, as those are white space
    // that is otherwise collapsed; U+2028 and U+2029 are not white space to XML.
    const char *const texts[] = {
        "<text>a&#x2028;b</text>",
        "<text>a&#x2029;b</text>",
        "<text xml:space='preserve'>a&#13;b</text>",
        "<text xml:space='preserve'>a&#13;&#10;b</text>",
        "<text xml:space='preserve'>a\r\nb</text>",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        std::string file =
            std::string("<svg xmlns=\"http://www.w3.org/2000/svg\">") + text + "</svg>";
        Drawing read;
        SvgReadResult result = svg_read(file.data(), file.size(), read.list);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(read.list.size(), 1u);
        EXPECT_EQ(text_of(read, 0).text(), "a\nb");
        // Declared outside the macro so that the result can still be read after the check for
        // exceptions.
        std::string saved;
        ASSERT_NO_THROW(saved = svg_write(read.list, true));
        // The saved form is read once more, to show that the new line is still one after a full
        // round and not only in memory.
        Drawing again;
        ASSERT_TRUE(svg_read(saved.data(), saved.size(), again.list).ok);
        ASSERT_EQ(again.list.size(), 1u);
        EXPECT_EQ(text_of(again, 0).text(), "a\nb");
    }
}

TEST(SvgText, a_text_over_one_mebibyte_is_skipped_and_counted)
{
    for (size_t length : {CElemText::MAX_TEXT_BYTES, CElemText::MAX_TEXT_BYTES + 1}) {
        SCOPED_TRACE(length);
        // The rectangle comes after the text, so its presence shows that reading goes on past an
        // element that was skipped.
        std::string file = "<svg xmlns='http://www.w3.org/2000/svg'><text>" +
                           std::string(length, 'x') + "</text><rect width='1' height='1'/></svg>";
        Drawing read;
        SvgReadResult result = svg_read(file.data(), file.size(), read.list);
        // A skipped text is no failure of the file: ok stays true, and only the summary tells of
        // the loss.
        ASSERT_TRUE(result.ok) << result.error;
        // The limit itself still fits: 1048576 bytes come in whole and one more leaves the text
        // out, where setText would have cut it.
        if (length <= CElemText::MAX_TEXT_BYTES) {
            ASSERT_EQ(read.list.size(), 2u);
            EXPECT_EQ(text_of(read, 0).text().size(), length);
            EXPECT_EQ(result.skipped_summary(), "");
        } else {
            ASSERT_EQ(read.list.size(), 1u) << "the rectangle";
            EXPECT_EQ(result.skipped_summary(), "1 element could not be read (1 text over 1 MiB)");
        }
    }
}

TEST(TextExport, the_pdf_holds_the_text_as_text)
{
    Drawing drawing;
    add_text(drawing, 50, 50, "Selectable words\nÜber zwei Zeilen");
    // export_render puts the picture into bytes and the reason for a failure into why, which the
    // assertion prints.
    std::string bytes, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::pdf, 1, &bytes, &why)) << why;
    std::string path = testing::TempDir() + "pentari-text.pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    // The "-" makes pdftotext print to standard output, and 2>&1 adds its error messages, so a
    // failure below shows them as well.
    std::string words = command_output("pdftotext '" + path + "' - 2>&1");
    // The two lines are looked for one by one, as the white space between them is up to pdftotext.
    // The "Ü" is found only if the PDF also maps letters beyond ASCII back to Unicode.
    EXPECT_NE(words.find("Selectable words"), std::string::npos) << words;
    EXPECT_NE(words.find("Über zwei Zeilen"), std::string::npos) << words;
}

TEST(TextExport, the_png_shows_the_letters_inside_the_page)
{
    Drawing drawing;
    CElemText &text = add_text(drawing, 0, 0, "ink");
    text.setFont("Sans", 40, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL);
    // The page has to cover the text's box, which starts at the origin here, so its width and
    // height are also its right and lower edges.
    ExportBox box = export_box(drawing.list);
    EXPECT_LE(box.x0, 0.0);
    EXPECT_GE(box.x1, text.boxWidth());
    EXPECT_GE(box.y1, text.boxHeight());
    std::string bytes, why;
    ASSERT_TRUE(export_render(drawing.list, ExportFormat::png, 1, &bytes, &why)) << why;
    // Decodes the picture from memory. No error is asked for from write or close; a picture that
    // cannot be decoded shows as a null pixbuf, which the assertion catches. close comes before
    // the pixbuf is used, as it marks the end of the data.
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar *>(bytes.data()), bytes.size(),
                            nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf, so it gets no unref of its own, and the loader must live until
    // the last pixel has been read.
    GdkPixbuf *picture = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(picture, nullptr);
    int dark = 0;
    const guchar *pixels = gdk_pixbuf_get_pixels(picture);
    // Looks at the first channel of each pixel. A row starts at y times the rowstride, which may
    // include padding, so width times channels would not do: with a rowstride of 12 and 3
    // channels, pixel (2, 1) is at 12 + 6 = 18.
    for (int y = 0; y < gdk_pixbuf_get_height(picture); y++)
        for (int x = 0; x < gdk_pixbuf_get_width(picture); x++)
            dark += pixels[y * gdk_pixbuf_get_rowstride(picture) +
                           x * gdk_pixbuf_get_n_channels(picture)] < 64;
    EXPECT_GT(dark, 200);
    g_object_unref(loader);
}

} // namespace
