/*
 * Mutations of a small seed corpus of SVG files through the document
 * reader: no crash, no leak (in the sanitizer build), every element it
 * gives back is valid, and what it gives back saves with and without
 * Pentari's namespace as files that read again.  PENTARI_SVG_FUZZ_INPUTS sets the number of
 * inputs per seed file; PENTARI_FUZZ_SEED replays one seed.
 */
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "files/svg_read.h"
#include "files/svg_write.h"
#include "model/kept_attributes.h"
#include "text_mutator.h"
#include "element_checks.h"

namespace
{

// Thirteen whole documents, one per top-level comma: neighbouring literals join into one string,
// so a comma dropped between two entries would merge them into a single seed. The test hands each
// entry to the mutator again and again, so a feature of the reader gets near-valid input when some
// entry here uses it. A new entry lengthens the run by the full number of inputs under each seed
// value.
const char *const seed_corpus[] = {
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:pentari=\"urn:x-pentari:drawing\" pentari:version=\"1\" width=\"100\" height=\"100\">\n"
    "<g pentari:group=\"2\">\n<polygon points=\"0,0 10.5,-3 7,1e3\" fill=\"#ff0000\" "
    "stroke=\"#000000\" stroke-width=\"3\" pentari:fg=\"#0001ffff1234\"/>\n"
    "<ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"3\" fill=\"none\" stroke=\"#000000\" "
    "pentari:bg=\"#ffffff\" pentari:corner=\"3,2\"/>\n</g>\n"
    "<polyline points=\"1,2 3,4 5,6\" fill=\"none\" stroke=\"#00ff00\" stroke-dasharray=\"4 4\" "
    "pentari:filled=\"1\" visibility=\"hidden\"/>\n</svg>\n",
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><g transform=\"translate(1,2) rotate(30) "
    "skewX(10) scale(2,3) matrix(1 0 0 1 5 5)\" style=\"stroke:red;fill:rgb(10%,20%,30%)\">"
    "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/><circle cx=\"1\" cy=\"1\" r=\"4\"/>"
    "<ellipse cx=\"0\" cy=\"0\" rx=\"1\" ry=\"2\"/><line x1=\"0\" y1=\"0\" x2=\"1px\" y2=\"1\"/>"
    "</g><path d=\"M0 0 l10 10 h5 v-5 z m 3 3 L 1 1 H 2 V 3 Z\" fill=\"url(#a) blue\"/>"
    "<path d=\"M0 0 C1 1 2 2 3 3\"/><text>t</text><defs><rect/></defs>"
    "<x:y xmlns:x=\"urn:x\"><rect/></x:y></svg>",
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<!-- c -->"
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><![CDATA[x]]><?pi x?>"
    "<polygon points=\"1 2 3 4 5 6 7 8\" stroke=\"ForestGreen\" fill=\"#abc\"/></svg>",
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:pentari=\"urn:x-pentari:drawing\">"
    "<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\" pentari:text-box=\"1\"/>"
    "<text xml:space=\"preserve\" x=\"1\" y=\"15\" font-family=\"Serif\" font-size=\"12\" "
    "pentari:anchor=\"1,2\" pentari:font=\"Serif Bold 12px\" pentari:filled=\"1\">"
    "<tspan x=\"1\" y=\"15\">a &amp; b</tspan><tspan x=\"1\" y=\"30\"> c\u00fc </tspan></text>"
    "<text x=\"5\" y=\"9\" font-size=\"1e9\" font-weight=\"bold\"> d <tspan dy=\"3\">e</tspan>"
    "<textPath href=\"#p\">f</textPath></text></svg>",
    /* Line breaks that Pango takes besides LF: CR (raw and as a reference), U+2028, U+2029. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><text xml:space=\"preserve\" x=\"1\" y=\"9\">"
    "a&#13;b&#13;\nc\u2028d\u2029e&#x2028;&#x2029;<tspan y=\"30\">f&#13;</tspan>\r\ng</text>"
    "<text x=\"0\" y=\"50\">\u2029&#13;&#13;\u2028</text></svg>",
    /* Paths of every command, Pentari's and another program's. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:pentari=\"urn:x-pentari:drawing\" "
    "pentari:version=\"1\"><path d=\"M0,0.5 L10,0 C1,2 3,4 -5,6 Z M7,7\" fill-rule=\"evenodd\" "
    "fill=\"none\" stroke=\"#000000\" pentari:bg=\"#ffffff\"/>\n<g transform=\"rotate(20) "
    "scale(3 1)\" style=\"fill-rule:nonzero\"><path d=\"m1 1 h2 v2 H0 V5 c1 1 2 2 3 3 s1 1 2 0 "
    "q3 3 6 0 t6 0 a5 3 30 1 0 10 10 A0 1 0 00 1 2 zl1.5.5-1e-3 2\"/></g></svg>",
    /* Style sheets, a document type of attribute lists, and fonts inherited by a text. */
    "<!DOCTYPE svg [ <!ATTLIST svg a CDATA \"x\"> <!-- c --> ]>"
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><style type=\"text/css\"><![CDATA["
    "g > .a, #b rect { fill: red !important; stroke: blue } * { stroke-width: 2 }]]></style>"
    "<style>@media print { rect { fill: none } } rect:hover { fill: lime }</style>"
    "<g class=\"a\" id=\"b\" style=\"font-size: 20; font-family: Serif; display: inline\">"
    "<rect class=\"a b\" x=\"1\" y=\"1\" width=\"5\" height=\"5\" style=\"fill: green\"/>"
    "<text x=\"1\" y=\"30\">t</text><g style=\"display: none\"><rect width=\"1\" "
    "height=\"1\"/></g></g></svg>",
    /* A page in millimetres, its viewBox fitted, lengths in every unit, and nested viewports. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"29.7cm\" "
    "viewBox=\"-5 0 100 50\" preserveAspectRatio=\"xMinYMax slice\" font-size=\"2ex\">"
    "<rect x=\"1in\" y=\"2pt\" width=\"10%\" height=\"1pc\" stroke-width=\"1.5em\" "
    "stroke-dasharray=\"1mm, 2px 3%\"/><svg x=\"50%\" y=\"3\" width=\"40\" height=\"0.5in\" "
    "viewBox=\"0 0 1e-300 4\" preserveAspectRatio=\"none\"><circle cx=\"50%\" cy=\"2\" "
    "r=\"7%\"/><svg width=\"0\"><rect width=\"1\" height=\"1\"/></svg></svg>"
    "<text x=\"1cm\" y=\"2em\" font-size=\"150%\">t</text></svg>",
    /* Dash arrays of their own: odd, offset either way, scaled, styled, and too long. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><g transform=\"scale(1e-3 2)\" "
    "stroke=\"red\" stroke-dasharray=\"5 3 1\" stroke-dashoffset=\"-7.5e2\">"
    "<polyline points=\"0,0 90,9 5,50\"/><path d=\"M0 0c9 9 1 1 5 5z\" "
    "style=\"stroke-dasharray: 1e-9, 0; stroke-dashoffset: 10%\"/></g>"
    "<line x2=\"9\" stroke=\"blue\" stroke-width=\"2\" stroke-dasharray=\"8,8\"/>"
    "<line x2=\"9\" stroke=\"blue\" stroke-dasharray=\"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\"/>"
    "</svg>",
    /* Gradients: an href chain through both kinds, a cycle, styled stops, units, spreads. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:pentari=\"urn:x-pentari:drawing\"><style>.s { stop-color: lime }</style><defs>"
    "<linearGradient id=\"a\" x1=\"10%\" x2=\"0.9\" spreadMethod=\"reflect\">"
    "<stop offset=\"0\" stop-color=\"red\"/><stop class=\"s\" offset=\"50%\" "
    "style=\"stop-opacity:.5\"/><stop offset=\"0.2\" stop-color=\"#00f\" "
    "pentari:stop-color=\"#00000000fffe\"/></linearGradient>"
    "<radialGradient id=\"b\" xlink:href=\"#a\" fx=\"0.1\" r=\"2\" "
    "gradientTransform=\"rotate(30) skewX(5)\" gradientUnits=\"userSpaceOnUse\"/>"
    "<linearGradient id=\"c\" href=\"#d\"/><linearGradient id=\"d\" href=\"#c\"/></defs>"
    "<g transform=\"rotate(10) scale(-1 2)\"><rect width=\"9\" height=\"4\" fill=\"url(#a)\" "
    "stroke=\"url(#b) red\"/><path d=\"M0 0 C5 5 9 0 1 1\" style=\"fill:url('#b')\" "
    "stroke=\"url(#c)\"/></g><polyline points=\"0 0 5 5\" stroke=\"url(#a)\" "
    "pentari:fill-gradient=\"b\"/><ellipse rx=\"0\" ry=\"3\" fill=\"url(#a)\"/></svg>",
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<defs><rect id=\"r\" width=\"4\" height=\"3\" rx=\"1\" ry=\"9\" fill=\"currentColor\"/>"
    "<g id=\"g\" color=\"hsla(120, 50%, 50%, .5)\"><use href=\"#r\" x=\"2\"/>"
    "<use xlink:href=\"#r\" y=\"2\"/></g><symbol id=\"s\" viewBox=\"0 0 1 1\">"
    "<use href=\"#g\" transform=\"scale(2)\"/></symbol></defs>"
    "<use href=\"#s\" x=\"9\"/><g id=\"c\"><use href=\"#c\"/></g><use href=\"#later\"/>"
    "<switch><rect systemLanguage=\"fr, en\" width=\"1\" height=\"1\" fill=\"#f008\"/>"
    "<rect requiredExtensions=\"x\" width=\"1\" height=\"1\"/></switch>"
    "<rect id=\"later\" visibility=\"hidden\" width=\"2\" height=\"2\" "
    "stroke=\"rgba(10%, 20%, 30%, 40%)\" fill=\"transparent\"/>"
    "<text font-size=\"10\"><tspan x=\"1\" y=\"10\">a</tspan><tspan x=\"1\" dy=\"12\" "
    "font-weight=\"bold\">b</tspan><tspan x=\"30\" y=\"5\">c</tspan></text></svg>",
    /* What is kept as it came: effects, a pattern, an image, unknown and foreign elements,
     * with the definitions they refer to. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:i=\"urn:i\"><defs><filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
    "<mask id=\"m\"><rect width=\"9\" height=\"9\" fill=\"url(#p)\"/></mask>"
    "<pattern id=\"p\" width=\"4\" height=\"4\"><rect width=\"2\" height=\"2\"/></pattern>"
    "</defs><clipPath id=\"c\"><circle r=\"5\"/></clipPath><i:view i:zoom=\"2\"/>"
    "<g transform=\"rotate(10)\" filter=\"url(#f)\"><rect width=\"5\" height=\"5\"/>"
    "<!-- c --><![CDATA[x]]></g><rect mask=\"url(#m)\" clip-path=\"url('#c')\" width=\"5\" "
    "height=\"5\"/><rect fill=\"url(#p)\" x=\"20\" width=\"5\" height=\"5\"/><blink>&amp;"
    "<rect width=\"1\" height=\"1\"/></blink><image width=\"4\" height=\"4\" "
    "xlink:href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4"
    "nGM4IScHRwzEcQCxYxBBO0tjggAAAABJRU5ErkJggg==\"/></svg>",
    /* Attributes that mapped elements keep: ids, classes, data, other programs' namespaces. */
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/"
    "namespaces/inkscape\" xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" "
    "xmlns:x=\"urn:x\"><g inkscape:groupmode=\"layer\" id=\"layer1\"><path id=\"p1\" "
    "inkscape:label=\"a &amp; b\" sodipodi:nodetypes=\"cc\" sodipodi:type=\"arc\" "
    "d=\"M0 0 L9 9\" stroke=\"red\"/><rect id=\"r\" class=\"c d\" data-n=\"1&#10;2\" "
    "width=\"4\" height=\"4\" x:w=\"&lt;\"/><text id=\"t\" xml:lang=\"en\" y=\"9\">t</text>"
    "<ellipse id=\"p1\" rx=\"2\" ry=\"1\" x:y=\"z\" xmlns:x=\"urn:other\"/>"
    "<use href=\"#r\" x=\"5\"/></g></svg>",
};

/* Pieces that steer mutations toward the reader's corners. */
const char *const tokens[] = {
    "<g>",
    "</g>",
    "<svg>",
    "<polygon points=\"",
    "\"/>",
    "&amp;",
    "&lol;",
    "<!DOCTYPE [",
    "NaN",
    "1e999",
    "-0",
    ",",
    " ",
    "#",
    "url(",
    ")",
    "transform=\"",
    "scale(",
    "pentari:",
    "xmlns:p=\"urn:x-pentari:drawing\"",
    "M",
    "z",
    "<path d=\"",
    "<stop offset=\"",
    "<linearGradient id=\"a\">",
    "<radialGradient id=\"b\" href=\"#a\">",
    "url(#a)",
    "gradientUnits=\"userSpaceOnUse\"",
    "%",
    "C1 2 3 4 5 6",
    "s",
    "Q",
    "t",
    "a1 1 0 00 1 1",
    "A1e9 1 90 1 1 ",
    "1.5.5",
    "1e-3",
    "fill-rule=\"evenodd\"",
    "viewBox=\"",
    "preserveAspectRatio=\"",
    "xMidYMin",
    "slice",
    "none",
    "%",
    "mm",
    "em",
    "\xff\xfe",
    "<![CDATA[",
    "-->",
    "\0",
    "&#13;",
    "\u2028",
    "\u2029",
    "\r",
    "<style>",
    "</style>",
    "{",
    "}",
    "!important",
    " > ",
    "class=\"a\"",
    "style=\"",
    "<!ATTLIST svg a CDATA 'x'>",
    "<!ENTITY",
    "]>",
    "\x1f\x8b",
    "<use href=\"#",
    "xlink:href=\"#",
    "id=\"",
    "<symbol id=\"s\">",
    "<switch>",
    "</switch>",
    "<g id=\"layer\" class=\"c\">",
    "<a href=\"#x\">",
    "</a>",
    "systemLanguage=\"",
    "requiredFeatures=\"\"",
    "currentColor",
    "color=\"",
    "rgba(",
    "hsl(",
    "hsla(-1e9, 200%, -5%, 2)",
    "#1234",
    "#12345678",
    "transparent",
    "visibility=\"hidden\"",
    "display=\"none\"",
    "<tspan x=\"1\" dy=\"",
    "</tspan>",
    "rx=\"",
    " filter=\"url(#f)\"",
    " mask=\"url(#m)\"",
    "<image width=\"3\" height=\"3\" href=\"#f\"/>",
    "<i:x xmlns:i=\"urn:i\">",
    "</i:x>",
    " id=\"p1\"",
    " x:w=\"",
    " xmlns:x=\"urn:x\"",
};

// Holds one element against the rules for what the reader gives back. It serves both the first
// read of a mutated input and the second read of what was saved from it, so a rule added here
// binds both. The checks are EXPECTs: a broken rule is recorded, the remaining ones still run, and
// the caller goes on to free its list.
void expect_valid(const CElem &elem)
{
    // These checks are shared through element_checks.h; the ones below add what must hold for an
    // element fresh from a file.
    expect_element_the_editor_makes(elem);
    // The kind decides whether the cast is valid, so it is tested first. A text without characters
    // must not come out of a read at all.
    if (elem.kind == CElem::KIND_TEXT) {
        EXPECT_FALSE(static_cast<const CElemText &>(elem).text().empty());
    }
    // Reading picks nothing. A paste that wants its elements picked has to do that after the read.
    EXPECT_EQ(elem.selected, 0);
    // Group 0 stands for an element outside any group, so it is allowed here; a negative number is
    // not.
    EXPECT_GE(elem.group, 0);
    // A null pointer is the one way to say that nothing is kept. An empty list behind a non-null
    // pointer fails, so other code may take the pointer itself as the answer.
    if (elem.kept) {
        EXPECT_FALSE(elem.kept->empty());
        EXPECT_TRUE(kept_attributes_valid(*elem.kept));
    }
    // Levels are optional in the same way, with null for none.
    if (elem.levels) {
        EXPECT_TRUE(kept_levels_valid(*elem.levels));
        // One direction only: levels with group_level set need an element that is in a group, so
        // group_level with group 0 fails. Levels without it pass with any group, 0 included.
        EXPECT_TRUE(!elem.levels->group_level || elem.group != 0);
    }
}

/* What was read saves in both forms, each of which reads again; Pentari's as many elements. */
void expect_saved_forms_read_again(const std::vector<CElem *> &list)
{
    // Both forms go through the same round trip: write, read again, check each element, free. The
    // list itself is only borrowed and still belongs to the caller afterwards.
    for (bool with_namespace : {true, false}) {
        // The list may be empty, since a document can be accepted without giving any element. Even
        // then the writer has to produce a file that the reader accepts.
        std::string saved = svg_write(list, with_namespace);
        // Declared inside the loop so that the second form starts from an empty list; the count
        // below would otherwise include elements of the first.
        std::vector<CElem *> again;
        SvgReadResult result = svg_read(saved.data(), saved.size(), again);
        // The saved text is printed with the error, because it is made from a mutated input and
        // exists nowhere else once the test ends.
        EXPECT_TRUE(result.ok) << result.error << "\n" << saved;
        // The second read is held to the same rules as the first, so a value that the writer
        // spoils but the reader still accepts shows up here.
        for (const CElem *elem : again)
            expect_valid(*elem);
        // With the namespace the count must survive: three elements written are three elements
        // read. The plain form is only required to read again with valid elements; its count is
        // left open.
        if (with_namespace) {
            EXPECT_EQ(again.size(), list.size());
        }
        // Reached even when a check above has failed, because EXPECT does not return. An ASSERT in
        // this loop would skip the call and add a leak report to the real failure.
        svg_free_elements(again);
    }
}

// The parameter is the seed of the mutator. The fixture holds no state and opens no editor window,
// so the reader and the writer run here without one.
class SvgReaderFuzz : public testing::TestWithParam<unsigned>
{
};

} // namespace

// One run for one seed: each corpus entry is mutated many times, and each result is read, checked,
// saved in both forms if it was accepted, and freed. Refusal is as good an outcome as success, as
// long as it is a clean one: no elements and a stated reason.
TEST_P(SvgReaderFuzz, every_read_is_refused_or_gives_valid_elements)
{
    // The variable overrides the parameter in all instances of the suite, so without a test filter
    // the same seed runs five times.
    const char *replay = getenv("PENTARI_FUZZ_SEED");
    // strtoul reports no error here: text that does not start with a number gives seed 0 and the
    // run goes on with that.
    unsigned seed = replay ? unsigned(strtoul(replay, nullptr, 10)) : GetParam();
    // The trace is attached to failures in this scope, those inside the helper functions included,
    // so each report names the seed that led to it.
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with PENTARI_FUZZ_SEED)");
    // Built once for the whole run, so its state carries on from one input to the next and from
    // one corpus entry to the next. A replay therefore gives the same inputs only with the same
    // number per entry, the same corpus order and the same tokens.
    TextMutator mutator(seed, {std::begin(tokens), std::end(tokens)});
    // At 1000 inputs, thirteen entries and five seeds make 65000 first reads, and each accepted
    // one adds two writes and two more reads.
    long count = fuzz_inputs_per_seed("PENTARI_SVG_FUZZ_INPUTS", 1000);
    for (const char *original : seed_corpus) {
        // Stops after the first input that fails. HasFailure() stays true from then on, so the
        // remaining corpus entries are passed over too, and the report is about one input instead
        // of thousands that follow from the same cause.
        for (long i = 0; i < count && !HasFailure(); i++) {
            // Mutation starts from the original entry each time, not from the previous result, so
            // damage does not pile up until nothing is accepted any more.
            std::string input = mutator.mutate(original);
            std::vector<CElem *> list;
            // Pointer and length are passed, so the reader has to keep to the length; a mutated
            // input may hold a zero byte or end in the middle of a token.
            SvgReadResult result = svg_read(input.data(), input.size(), list);
            if (!result.ok) {
                // A refusal is all or nothing: elements read before the error was met must not be
                // left in the list.
                EXPECT_TRUE(list.empty());
                // The reason is what a user would be shown, so a refusal without one counts as a
                // failure.
                EXPECT_FALSE(result.error.empty());
            }
            // After a refusal this loop has nothing to do. If the list was wrongly left filled,
            // its elements are still checked here and freed below.
            for (const CElem *elem : list)
                expect_valid(*elem);
            // Saving is tried for accepted input only; a refused one promises nothing that could
            // be written.
            if (result.ok)
                expect_saved_forms_read_again(list);
            // Runs on both outcomes, so that what the sanitizer reports as leaked was lost by the
            // reader or the writer and not by this loop.
            svg_free_elements(list);
        }
    }
}

// Range leaves out its end, so the seeds are 1, 2, 3, 4 and 5.
INSTANTIATE_TEST_SUITE_P(Seeds, SvgReaderFuzz, testing::Range(1u, 6u));
