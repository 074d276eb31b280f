/*
 * Mutations of a small seed corpus of stylesheets, of the kinds that
 * drawing programs and icon themes write, through the stylesheet parser
 * and the cascade: no crash, no leak (in the sanitizer build), and the
 * cascade keeps its order whatever the rules.  PENTARI_CSS_FUZZ_INPUTS
 * sets the number of inputs per seed text; PENTARI_FUZZ_SEED replays one
 * seed.
 */
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "files/css.h"
#include "text_mutator.h"

namespace
{

const char *const seed_corpus[] = {
    ".st0{fill:#FFFFFF;stroke:#000000;stroke-width:2;stroke-miterlimit:10;}\n"
    ".st1{fill:none;stroke:#1D1D1B;stroke-dasharray:4,2;}\n.st2{opacity:0.5;}\n",
    "*{stroke-linejoin: round; stroke-linecap: butt}",
    ".ColorScheme-Text { color:#232629; }\n.ColorScheme-Highlight { color:#3daee9; }\n",
    "@media print { g > rect.a { fill: red } }\n"
    "svg g#layer1 > path.b:hover, rect#r.a, * { stroke: blue !important; fill: url(#g) }\n"
    "/* comment */ @import \"x.css\"; <!-- --> text { font-family: 'DejaVu Sans', \"a;b\" }\n"
    "g .a.st0 { stroke-width: 3 ! important } #r { fill: #abc } rect[x] ~ g { fill: none }\n",
};

/* Pieces that steer mutations toward the parser's corners. */
const std::string_view tokens[] = {
    "{",   "}",  ";",    ":", ",",  ">",        "+",           "~",          "*",
    ".a",  "#r", "rect", " ", "\n", "/*",       "*/",          "\"",         "'",
    "\\",  "(",  ")",    "[", "]",  "@media",   "@font-face{", "!important", "<!--",
    "-->", "::", "|",    "-", "1",  "\xc3\xa9", "\xff",        {"\0", 1},
};

CssElement element(const char *type, const char *id, std::vector<std::string> classes)
{
    return CssElement{type, id, std::move(classes)};
}

/* Paths from the root to the element that the seeds' selectors aim at. */
const std::vector<std::vector<CssElement>> &ancestries()
{
    static const std::vector<std::vector<CssElement>> paths = {
        {element("svg", "", {}), element("g", "layer1", {"a"}), element("g", "", {}),
         element("rect", "r", {"a", "st0", "ColorScheme-Text"})},
        {element("svg", "", {}), element("g", "layer1", {}), element("path", "", {"b", "st1"})},
        {element("svg", "", {})},
    };
    return paths;
}

/* The probes that no rule can override. */
const char STYLE_PROBE[] = "fill: probe !important";
const std::vector<CssAttribute> ATTRIBUTE_PROBE = {{"pentari-probe", "kept"}};

void expect_cascade_order(const CssStylesheet &stylesheet, const std::vector<CssElement> &path)
{
    CssProperties got = stylesheet.cascade(path, STYLE_PROBE, ATTRIBUTE_PROBE);
    EXPECT_EQ(got["fill"], "probe");
    EXPECT_EQ(got["pentari-probe"], "kept");
    for (const auto &property : got) {
        EXPECT_FALSE(property.first.empty());
        EXPECT_FALSE(property.second.empty()) << property.first;
    }
}

class CssFuzz : public testing::TestWithParam<unsigned>
{
};

} // namespace

TEST_P(CssFuzz, every_sheet_parses_and_cascades_in_order)
{
    const char *replay = getenv("PENTARI_FUZZ_SEED");
    unsigned seed = replay ? unsigned(strtoul(replay, nullptr, 10)) : GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with PENTARI_FUZZ_SEED)");
    TextMutator mutator(seed, {std::begin(tokens), std::end(tokens)});
    long count = fuzz_inputs_per_seed("PENTARI_CSS_FUZZ_INPUTS", 5000);
    for (const char *original : seed_corpus) {
        for (long i = 0; i < count && !HasFailure(); i++) {
            std::string sheet = mutator.mutate(original);
            SCOPED_TRACE(sheet);
            CssStylesheet once, twice;
            once.add(sheet);
            twice.add(sheet);
            twice.add(sheet);
            ASSERT_EQ(twice.selector_count(), 2 * once.selector_count());
            for (const std::vector<CssElement> &path : ancestries()) {
                expect_cascade_order(once, path);
                /* the later copy of each rule wins over the earlier one with the same value */
                EXPECT_EQ(twice.cascade(path, "", {}), once.cascade(path, "", {}));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CssFuzz, testing::Range(1u, 6u));
