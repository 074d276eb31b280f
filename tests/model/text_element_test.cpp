/*
 * The text element: its text (never trusted), its font, its box measured by
 * Pango at world size, its handles and pick points, what it asks to be
 * drawn, and the bytes its snapshot adds.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

// Makes an element that belongs to no drawing, owned by the test. What setText returns is dropped,
// so a content over the limit would be cut without notice here.
std::unique_ptr<CElemText> text_at(double x, double y, const std::string &text)
{
    auto elem = std::make_unique<CElemText>(x, y);
    elem->setText(text);
    return elem;
}

TEST(TextContent, BytesThatAreNoUtf8AreReplacedAndNulBytesDropped)
{
    // Each byte that fits no sequence becomes a U+FFFD of its own, written EF BF BD: the two bytes
    // left of a three-byte letter give two of them, and so does the overlong C0 AF. The NUL case
    // passes its length, because a string built from a plain literal would end at the NUL.
    struct Case {
        const char *what;
        std::string bytes, text;
    } cases[] = {
        {"plain", "Label", "Label"},
        {"non-ASCII kept", "Grüße, 日本", "Grüße, 日本"},
        {"lines kept", "one\ntwo", "one\ntwo"},
        {"a stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"a cut-off sequence at the end", "ab\xE6\x97", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong encoding", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a NUL byte", std::string("a\0b", 3), "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto elem = std::make_unique<CElemText>(0, 0);
        elem->setText(c.bytes);
        EXPECT_EQ(elem->text(), c.text);
        // The -1 makes GLib read up to the first NUL, which reaches the end of the text only
        // because NUL bytes were dropped.
        EXPECT_TRUE(g_utf8_validate(elem->text().c_str(), -1, nullptr));
    }
}

/* Pango ends a line at each of these as at '\n'; the blocks, the caret and the SVG writer count
 * '\n' only, so a text keeps no other line end, and has as many laid-out lines as it says. */
TEST(TextContent, EveryLineEndComesInAsANewLine)
{
    // Only CR followed by LF counts as one line end; LF CR is two, and CR CR LF is a CR and then a
    // pair. A NUL is gone from the result, and the pair after it still makes one new line.
    struct Case {
        const char *what;
        std::string bytes, text;
    } cases[] = {
        {"LF", "a\nb", "a\nb"},
        {"CR", "a\rb", "a\nb"},
        {"CR LF", "a\r\nb", "a\nb"},
        {"LF CR: two", "a\n\rb", "a\n\nb"},
        {"CR CR LF: two", "a\r\r\nb", "a\n\nb"},
        {"line separator", "a\u2028b", "a\nb"},
        {"paragraph separator", "a\u2029b", "a\nb"},
        {"mixed", "1\u20292\r3\r\n4\u20285\n6", "1\n2\n3\n4\n5\n6"},
        {"at the start", "\u2028\ra", "\n\na"},
        {"at the end", "a\u2029\r", "a\n\n"},
        {"only a CR", "\r", "\n"},
        {"a lone CR after a NUL", std::string("a\0\r\nb", 5), "a\nb"},
        {"other separators stay", "a\u0085b\u000bc\u000cd", "a\u0085b\u000bc\u000cd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto elem = text_at(0, 0, c.bytes);
        EXPECT_EQ(elem->text(), c.text);
        // One more line than new lines, since a text ending in '\n' has an empty last line: "\r"
        // becomes "\n" and is laid out as two. For the separators that stay, this also shows that
        // Pango does not break at them.
        size_t lines = size_t(std::count(c.text.begin(), c.text.end(), '\n')) + 1;
        EXPECT_EQ(elem->baselines().size(), lines);
        // The static clean gives the same result as setText without an element, as long as the
        // text is under the limit.
        EXPECT_EQ(CElemText::clean(c.bytes.data(), c.bytes.size()), c.text);
    }
}

// Repeats a piece of several bytes, which the string constructor with a count cannot do, as it
// takes a single char.
std::string repeated(const std::string &piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; i++)
        out += piece;
    return out;
}

/* 1 MiB of UTF-8 at most, cut at a character start; what is cut is counted after the cleaning. */
TEST(TextContent, ATextIsCutToOneMebibyteAtACharacterStart)
{
    const size_t limit = CElemText::MAX_TEXT_BYTES;
    // Pins the limit to 1048576, the figure that the messages and test names call 1 MiB.
    ASSERT_EQ(limit, size_t(1) << 20);
    struct Case {
        const char *what;
        std::string bytes;
        // What setText has to return: true if nothing was cut off, false if the text was
        // shortened.
        bool whole;
        size_t length;
    } cases[] = {
        {"one byte short", std::string(limit - 1, 'x'), true, limit - 1},
        {"exactly the limit", std::string(limit, 'x'), true, limit},
        {"one byte over", std::string(limit + 1, 'x'), false, limit},
        {"a letter of two bytes across the limit", std::string(limit - 1, 'x') + "\u00e9", false,
         limit - 1},
        {"an emoji ending at the limit", std::string(limit - 4, 'x') + "\U0001F600", true, limit},
        {"an emoji across the limit", std::string(limit - 2, 'x') + "\U0001F600", false, limit - 2},
        {"over before each CR LF becomes one", repeated("\r\n", limit / 2), true, limit / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto elem = std::make_unique<CElemText>(0, 0);
        EXPECT_EQ(elem->setText(c.bytes), c.whole);
        EXPECT_EQ(elem->text().size(), c.length);
        EXPECT_TRUE(g_utf8_validate(elem->text().data(), gssize(elem->text().size()), nullptr));
        // clean does not cut, so the text kept must be the beginning of what it gives; nothing but
        // the tail may be missing.
        EXPECT_EQ(elem->text(),
                  CElemText::clean(c.bytes.data(), c.bytes.size()).substr(0, c.length));
    }
}

TEST(TextFont, ComesFromAFontDescriptionWithItsSizeInWorldUnits)
{
    // The number is taken as world units whether it is given in points or in px: "Serif Bold
    // Italic 24" gives 24 and "Sans 13px" gives 13. Sizes out of range move to the nearest limit,
    // an unknown family keeps its name, and an empty description leaves all the defaults.
    struct Case {
        const char *description;
        std::string family;
        double size;
        PangoWeight weight;
        PangoStyle style;
    } cases[] = {
        {"Serif Bold Italic 24", "Serif", 24, PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC},
        {"Monospace 9", "Monospace", 9, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"Sans 13px", "Sans", 13, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"No Such Family 20", "No Such Family", 20, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"Sans 0.01", "Sans", CElemText::MIN_SIZE, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"Sans 90000", "Sans", CElemText::MAX_SIZE, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
        {"", CElemText::DEFAULT_FAMILY, CElemText::DEFAULT_SIZE, PANGO_WEIGHT_NORMAL,
         PANGO_STYLE_NORMAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        auto elem = std::make_unique<CElemText>(0, 0);
        elem->setFontFromString(c.description);
        EXPECT_EQ(elem->family(), c.family);
        EXPECT_DOUBLE_EQ(elem->size(), c.size);
        EXPECT_EQ(elem->weight(), c.weight);
        EXPECT_EQ(elem->style(), c.style);
    }
}

TEST(TextBox, GrowsWithTheTextAndTheFontAndHangsFromTheAnchor)
{
    // Widths are compared with each other and not with fixed numbers, since they depend on the
    // fonts installed.
    auto empty = text_at(10, 20, "");
    auto one = text_at(10, 20, "Hello");
    auto longer = text_at(10, 20, "Hello, world");
    auto two_lines = text_at(10, 20, "Hello\nHello");
    EXPECT_EQ(empty->boxWidth(), 0.0);
    EXPECT_GT(empty->boxHeight(), 0.0) << "an empty text is one line tall";
    EXPECT_GT(one->boxWidth(), 0.0);
    EXPECT_GT(longer->boxWidth(), one->boxWidth());
    // The box is as wide as its widest line, so a second, equal line adds height but no width.
    EXPECT_DOUBLE_EQ(two_lines->boxWidth(), one->boxWidth());
    EXPECT_NEAR(two_lines->boxHeight(), 2 * one->boxHeight(), 1.0);

    /* About the size in height: a line of a 16-unit font is 16 to 24 units tall. */
    EXPECT_GT(one->boxHeight(), 16.0);
    EXPECT_LT(one->boxHeight(), 24.0);
    // Taken before the font changes, because the box is measured anew for the new size and the old
    // width would be gone.
    double width = one->boxWidth();
    one->setFont("Sans", 32, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
    EXPECT_NEAR(one->boxWidth(), 2 * width, 0.5) << "unhinted: twice the size, twice the width";

    // One stored point gives four handles: the corners of the box, beginning at the anchor and
    // going right, down and back left, with y growing downwards.
    EXPECT_EQ(handles_of(*one), (Points{{10, 20},
                                        {10 + one->boxWidth(), 20},
                                        {10 + one->boxWidth(), 20 + one->boxHeight()},
                                        {10, 20 + one->boxHeight()}}));
}

TEST(TextBox, AFontThatDoesNotExistFallsBackAndStillMeasures)
{
    auto elem = text_at(0, 0, "Fallback");
    elem->setFont("Surely No Such Font 123", 20, PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC);
    // Eight letters at size 20 have to be wider than 20, so a substitute font has really been
    // measured and not an empty box.
    EXPECT_GT(elem->boxWidth(), 20.0);
    EXPECT_GT(elem->boxHeight(), 20.0);
}

TEST(TextPicking, CaretAndHitPositionsFollowTheLayout)
{
    auto elem = text_at(100, 100, "ab\ncd");
    EXPECT_EQ(elem->indexAt({99, 99}), 0u) << "before the box: the start";
    EXPECT_EQ(elem->indexAt({100 + elem->boxWidth() + 50, 101}), 2u) << "right of line 1: its end";
    EXPECT_EQ(elem->indexAt({101, 100 + elem->boxHeight() - 1}), 3u) << "line 2's start";
    CElem::tPoint top, bottom, top2, bottom2;
    elem->caretLine(0, &top, &bottom);
    EXPECT_EQ(top.x, 100.0);
    EXPECT_EQ(top.y, 100.0);
    // The caret is as tall as one line, which is half the height of a box with two lines.
    EXPECT_NEAR(bottom.y, 100 + elem->boxHeight() / 2, 0.5);
    elem->caretLine(4, &top2, &bottom2);
    // Index 4 stands between c and d, so its caret is to the right of the line's start.
    EXPECT_GT(top2.x, top.x);
    EXPECT_NEAR(top2.y, bottom.y, 0.5) << "index 4 is on the second line";
    // The box includes its top left corner, while half a unit to the left is already outside.
    EXPECT_TRUE(elem->contains({100, 100}));
    EXPECT_FALSE(elem->contains({99.5, 100}));
}

bool at_character_start(const std::string &text, size_t index)
{
    // Continuation bytes of UTF-8 have the form 10xxxxxx, which the mask 0xC0 turns into 0x80. In
    // "é", C3 is a start and A9 is not. The end of the text counts as a start, and an index beyond
    // it does not.
    return index == text.size() ||
           (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80);
}

/* Letters of two, three and four bytes, a combining mark and lines: no index stands inside one. */
TEST(TextPicking, NoIndexStandsInsideACharacter)
{
    // The e with its combining accent is one letter on the screen but two characters, and an index
    // between the two is accepted here; only the bytes within one character are ruled out.
    const std::string content = "\u00e9t\u00e9 \u65e5\U0001F600e\u0301\n\U0001F600\u00fc";
    auto elem = text_at(50, 50, content);
    // The sweep begins 10 units before the box and ends 10 after it on both axes, so points
    // outside are covered too, in steps finer than a letter.
    for (double y = 40; y < 60 + elem->boxHeight(); y += 1.5)
        for (double x = 40; x < 60 + elem->boxWidth(); x += 0.75) {
            size_t index = elem->indexAt({x, y});
            // Stops at the first wrong index, as the sweep tries so many points that each further
            // failure would only swell the log.
            ASSERT_TRUE(at_character_start(content, index)) << index << " at " << x << ", " << y;
        }
    /* An index inside a character, or past the end, stands for the start before it. */
    for (size_t index = 0; index <= content.size() + 3; index++) {
        // The index is first held to the length and then moved back to a start. This ends at 0 at
        // the latest, since the first byte begins a character. Index 1 lies within the first "é"
        // and so becomes 0.
        size_t start = std::min(index, content.size());
        while (!at_character_start(content, start))
            start--;
        CElem::tPoint top, bottom, expected_top, expected_bottom;
        // The two carets are compared by position, so an index inside a letter must be drawn
        // exactly where the letter begins.
        elem->caretLine(index, &top, &bottom);
        elem->caretLine(start, &expected_top, &expected_bottom);
        EXPECT_EQ(top.x, expected_top.x) << index;
        EXPECT_EQ(top.y, expected_top.y) << index;
    }
}

TEST(TextGeometry, WithoutItsPointHasNoHandles)
{
    auto elem = std::make_unique<CElemText>(0, 0);
    // Takes away the anchor, the single point of a text, and leaves the box with no place in the
    // world.
    elem->delPoint(0);
    // A value that boundary would hardly write by itself, so finding it again shows that count is
    // left alone when there are no handles.
    unsigned count = 77;
    EXPECT_EQ(elem->boundary(&count), nullptr);
    EXPECT_EQ(count, 77u);
    // Even a rectangle that would hold any box must not select an element without a point.
    EXPECT_FALSE(elem->inside({-1e9, -1e9}, {1e9, 1e9}, false));
}

/* ---- snapshot ---- */

using Bytes = std::unique_ptr<unsigned char, decltype(&free)>;

/* A copy made the way the history and the clipboard can: common block, anchor, extra bytes. */
/* The copy that the history and the clipboard make: the element rebuilt from its snapshot. */
std::unique_ptr<CElemText> copy_through_snapshot(const CElemText &original, int *length)
{
    // save returns a block to be released with free, not delete, hence the deleter in Bytes. It
    // also sets the length, which has to be known before fromSnapshot is called.
    Bytes bytes(original.save(length), &free);
    CElem *copy = CElem::fromSnapshot(bytes.get(), size_t(*length));
    EXPECT_NE(copy, nullptr);
    // Lets a null pointer pass, since the line before has reported it; for any other result the
    // kind has to be right before the cast.
    EXPECT_TRUE(copy == nullptr || copy->kind == CElem::KIND_TEXT);
    // The caller owns the rebuilt element, which does not depend on the snapshot's bytes, as those
    // are freed on return.
    return std::unique_ptr<CElemText>(static_cast<CElemText *>(copy));
}

TEST(TextSnapshot, CarriesTheTextAndTheFontAfterTheAnchor)
{
    // The content has a new line at its end, markup characters and a letter beyond ASCII, all of
    // which have to pass unchanged. -3.5, 1e6 and the size 31.5 are exact in binary, so they can
    // be compared without tolerance.
    auto original = text_at(-3.5, 1e6, "Zeile 1\n<&\"'> ü\n");
    original->setFont("Serif", 31.5, PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC);
    original->fg = {9, 8, 7};
    original->group = 4;
    int length = 0;
    std::unique_ptr<CElemText> copy = copy_through_snapshot(*original, &length);
    // The snapshot is the header, one point and the extra bytes with nothing in between, which is
    // what lets the later tests find the extra part by adding the first two sizes.
    EXPECT_EQ(size_t(length),
              CElem::SNAPSHOT_HEADER + CElem::SNAPSHOT_POINT + original->extraSize());
    EXPECT_EQ(copy->kind, CElem::KIND_TEXT);
    EXPECT_EQ(copy->text(), original->text());
    EXPECT_EQ(copy->family(), "Serif");
    EXPECT_EQ(copy->size(), 31.5);
    EXPECT_EQ(copy->weight(), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(copy->style(), PANGO_STYLE_ITALIC);
    EXPECT_EQ(copy->anchor().x, -3.5);
    EXPECT_EQ(copy->anchor().y, 1e6);
    EXPECT_EQ(copy->fg, original->fg);
    EXPECT_EQ(copy->group, 4);
    // The same text in the same font has to measure the same, so the copy needs no tolerance here.
    EXPECT_EQ(copy->boxWidth(), original->boxWidth());
}

TEST(TextSnapshot, ExtraBytesThatDoNotAddUpChangeNothing)
{
    auto original = text_at(0, 0, "kept");
    int length = 0;
    Bytes bytes(original->save(&length), &free);
    // The text has a single point, so its own bytes begin right after the header and one point.
    size_t extra_at = CElem::SNAPSHOT_HEADER + CElem::SNAPSHOT_POINT;
    const unsigned char *extra = bytes.get() + extra_at;
    size_t extra_length = size_t(length) - extra_at;

    auto target = text_at(0, 0, "unchanged");
    // Each shorter length is tried, from 0 up to one byte less than the whole. loadExtra has to
    // refuse them all, whichever field the cut falls in.
    for (size_t cut = 0; cut < extra_length; cut++)
        EXPECT_FALSE(target->loadExtra(extra, cut)) << "cut at " << cut;
    std::string longer(reinterpret_cast<const char *>(extra), extra_length);
    // One byte too many is refused as well: the lengths stored in the bytes have to add up to
    // exactly the length given.
    longer += "x";
    EXPECT_FALSE(
        target->loadExtra(reinterpret_cast<const unsigned char *>(longer.data()), longer.size()));
    std::string huge_length = longer;
    // The first four bytes are the length of the family's name. With ff in the first and the last
    // of them it is over four thousand million in either byte order, far more than the bytes that
    // follow.
    huge_length[0] = '\xff';
    huge_length[3] = '\xff';
    EXPECT_FALSE(target->loadExtra(reinterpret_cast<const unsigned char *>(huge_length.data()),
                                   huge_length.size()));
    // Checked after all the refusals, so that none of them may have replaced the text part of the
    // way.
    EXPECT_EQ(target->text(), "unchanged");

    /* Bytes that are no UTF-8 come in replaced. */
    std::string bad(reinterpret_cast<const char *>(extra), extra_length);
    // The last byte belongs to the text, so the t of "kept" is spoiled while all lengths still
    // hold. The text grows from 4 to 6 bytes, as the replacement character takes three.
    bad[bad.size() - 1] = '\xfe';
    EXPECT_TRUE(target->loadExtra(reinterpret_cast<const unsigned char *>(bad.data()), bad.size()));
    EXPECT_EQ(target->text(), "kep\xEF\xBF\xBD");
}

/* Where the fields of a text's extra bytes stand, for a family of f bytes. */
struct ExtraFields {
    // A four-byte length comes first, then the f bytes of the family, the size as an eight-byte
    // double, and weight, style and text length at four bytes each, with the text last. For "Sans"
    // f is 4, which puts them at 8, 16, 20 and 24, and the text at 28.
    size_t size, weight, style, text_length;
    explicit ExtraFields(size_t f) : size(4 + f), weight(12 + f), style(16 + f), text_length(20 + f)
    {
    }
};

// Writes the lowest byte first over bytes that are already there; the string is not made longer,
// so at + width must lie within it. The weight 400 in four bytes becomes 90 01 00 00 in
// hexadecimal.
void put_le(std::string &bytes, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width; i++)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// Copies the double's bit pattern instead of converting its value, so that infinity and NaN can be
// put into the bytes as well.
uint64_t double_bits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(TextSnapshot, AFontOrATextTheEditorCannotGiveIsRefused)
{
    auto original = text_at(0, 0, "kept");
    // The font is set so that the family is "Sans", as the offsets below are worked out for a name
    // of four bytes.
    original->setFont("Sans", 16, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL);
    // saveExtra writes into memory that the caller provides, so the string gets its full length
    // first.
    std::string extra(original->extraSize(), '\0');
    original->saveExtra(reinterpret_cast<unsigned char *>(&extra[0]));
    ExtraFields at(4);
    // One field is spoiled in each case, just outside its range where there is one: weights 99 and
    // 1001, style 3. NaN has a case of its own because it is neither below the smallest nor above
    // the largest size, so two such comparisons alone would let it through.
    struct Case {
        const char *what;
        size_t at;
        uint64_t value;
        int width;
    } cases[] = {
        {"size below the smallest", at.size, double_bits(CElemText::MIN_SIZE / 2), 8},
        {"size above the largest", at.size, double_bits(CElemText::MAX_SIZE + 1), 8},
        {"size zero", at.size, double_bits(0), 8},
        {"size negative", at.size, double_bits(-16), 8},
        {"size infinite", at.size, double_bits(INFINITY), 8},
        {"size not a number", at.size, double_bits(NAN), 8},
        {"weight below thin", at.weight, PANGO_WEIGHT_THIN - 1, 4},
        {"weight above ultra-heavy", at.weight, PANGO_WEIGHT_ULTRAHEAVY + 1, 4},
        {"style beyond italic", at.style, PANGO_STYLE_ITALIC + 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that only the field under test is wrong and the refusal can
        // have no other cause.
        std::string spoiled = extra;
        put_le(spoiled, c.at, c.value, c.width);
        auto target = text_at(0, 0, "unchanged");
        EXPECT_FALSE(target->loadExtra(reinterpret_cast<const unsigned char *>(spoiled.data()),
                                       spoiled.size()));
        EXPECT_EQ(target->text(), "unchanged");
        // The default size shows that a refused font is not clamped into range, as a font
        // description would be, and does not reach the element.
        EXPECT_EQ(target->size(), CElemText::DEFAULT_SIZE);
    }

    /* A text of 1 MiB loads; one byte more is no text the editor makes. */
    for (size_t length : {CElemText::MAX_TEXT_BYTES, CElemText::MAX_TEXT_BYTES + 1}) {
        // Keeps the font's fields, makes room for the four-byte length and fills the rest with x;
        // put_le then writes the true length over the first four of them, so only the amount of
        // text is in question.
        std::string longer = extra.substr(0, at.text_length);
        longer.resize(at.text_length + 4 + length, 'x');
        put_le(longer, at.text_length, length, 4);
        auto target = text_at(0, 0, "unchanged");
        bool fits = length <= CElemText::MAX_TEXT_BYTES;
        EXPECT_EQ(target->loadExtra(reinterpret_cast<const unsigned char *>(longer.data()),
                                    longer.size()),
                  fits)
            << length;
        // 9 is the length of "unchanged": the text that is too long is refused whole, where
        // setText would have cut it.
        EXPECT_EQ(target->text().size(), fits ? length : 9u);
    }
}

/* Line ends in a snapshot from elsewhere come in as new lines, as from every other source. */
TEST(TextSnapshot, LineEndsOfAnySortComeInAsNewLines)
{
    auto original = text_at(0, 0, "a b c");
    std::string extra(original->extraSize(), '\0');
    original->saveExtra(reinterpret_cast<unsigned char *>(&extra[0]));
    // Makes sure that the text is the last part of the extra bytes, since the next line overwrites
    // the end without looking for it.
    ASSERT_EQ(extra.substr(extra.size() - 5), "a b c");
    extra.replace(extra.size() - 5, 5, "a\rb\r\n"); /* as long as what it replaces */
    auto target = text_at(0, 0, "");
    ASSERT_TRUE(
        target->loadExtra(reinterpret_cast<const unsigned char *>(extra.data()), extra.size()));
    // The five stored bytes become four, because CR LF turns into one new line only after the
    // stored length has been checked.
    EXPECT_EQ(target->text(), "a\nb\n");
    EXPECT_EQ(target->baselines().size(), 3u);
}

TEST(TextSnapshot, ShapesAddNoBytes)
{
    // Shapes take no extra bytes, so a null pointer with length 0 is accepted without being read,
    // and a single byte is already too much.
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse}) {
        SCOPED_TRACE(kind_name(kind));
        EXPECT_EQ(make_elem(kind)->extraSize(), 0u);
        EXPECT_TRUE(make_elem(kind)->loadExtra(nullptr, 0));
        unsigned char byte = 0;
        EXPECT_FALSE(make_elem(kind)->loadExtra(&byte, 1));
    }
}

/* ---- bad input ---- */

TEST(TextLimits, AMillionCharactersMeasure)
{
    std::string million(1000000, 'x');
    // Every 81st place gets a break or a space in turn: 80 is even and becomes a new line, 161 is
    // odd and becomes a space, 242 a new line again. That makes lines of 161 characters at most,
    // some six thousand of them, so a height over 1000 is certain.
    for (size_t i = 80; i < million.size(); i += 81)
        million[i] = i % 2 == 0 ? '\n' : ' ';
    auto elem = text_at(0, 0, million);
    EXPECT_GT(elem->boxWidth(), 0.0);
    EXPECT_GT(elem->boxHeight(), 1000.0);
    /* One line that long is too wide for Pango to measure; it must not break anything. */
    auto one_line = text_at(0, 0, std::string(1000000, 'y'));
    // Only the height is checked for the single line, as its width is beyond what Pango can
    // measure.
    EXPECT_GT(one_line->boxHeight(), 0.0);
}

} // namespace
