/*
 * Stylesheets and the cascade: declarations and rules as CSS parses and
 * recovers them, which selectors match which element, the order of
 * precedence from presentation attributes to !important, the limits, and
 * hostile or random text that must parse without a crash.
 */
#include <random>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "files/css.h"

/* Found by argument-dependent lookup, so outside the anonymous namespace. */
static bool operator==(const CssDeclaration &a, const CssDeclaration &b)
{
    // Lets EXPECT_EQ compare whole vectors of declarations. The important flag takes part, so a
    // declaration that lost its !important counts as different.
    return a.name == b.name && a.value == b.value && a.important == b.important;
}

// Used by the test library to print a mismatch. The brackets around the value make a stray space
// at either end visible.
static std::ostream &operator<<(std::ostream &out, const CssDeclaration &d)
{
    return out << d.name << ": [" << d.value << "]" << (d.important ? " !important" : "");
}

namespace
{

/* "svg g#layer.a.b rect" as elements from the root down. */
std::vector<CssElement> path(const std::string &text)
{
    std::vector<CssElement> elements;
    // Elements must be separated by exactly one space: each round skips one character after a
    // part, so a second space would add an element with an empty type. An empty text gives an
    // empty ancestry.
    for (size_t start = 0; start < text.size();) {
        // find() returns npos for the last part, and min() turns that into the end of the text.
        size_t end = std::min(text.find(' ', start), text.size());
        std::string part = text.substr(start, end - start);
        CssElement element;
        // Without a mark this is npos. The type is then the whole part, and the loop below does
        // not run.
        size_t mark = part.find_first_of("#.");
        element.type = part.substr(0, mark);
        while (mark < part.size()) {
            size_t next = std::min(part.find_first_of("#.", mark + 1), part.size());
            // For "g#layer.dark" the marks are at 1 and 7, so the name starts at 2 and has 7 - 1 -
            // 1 = 5 letters, "layer".
            std::string name = part.substr(mark + 1, next - mark - 1);
            if (part[mark] == '#')
                element.id = name;
            else
                element.classes.push_back(name);
            mark = next;
        }
        elements.push_back(element);
        start = end + 1;
    }
    return elements;
}

/* The element that most cases style: a rect two groups deep. */
const char standard_path[] = "svg g#layer.layer.dark g.inner rect#r.a.b";

// Runs one sheet through the full cascade for one element. The defaults leave out the style
// attribute and the presentation attributes, so a case sees only what its rules give.
CssProperties styled(const char *sheet, const std::string &element = standard_path,
                     const char *style = "", const std::vector<CssAttribute> &presentation = {})
{
    CssStylesheet stylesheet;
    stylesheet.add(sheet);
    return stylesheet.cascade(path(element), style, presentation);
}

// Makes a selector usable as part of a test name by replacing each character that is not an ASCII
// letter or digit with an underscore.
std::string name_of(const char *text)
{
    std::string name;
    for (const char *c = text; *c; c++)
        name += g_ascii_isalnum(*c) ? *c : '_';
    return name;
}

/* ================= declarations ================= */

struct DeclarationCase {
    const char *name;
    const char *text;
    // The full result in source order. Repeats are listed as often as they occur, because dropping
    // the losers is the task of the cascade and not of the parser.
    std::vector<CssDeclaration> expected;
};

// clang-format off
const DeclarationCase declaration_cases[] = {
    {"one", "fill:red", {{"fill", "red"}}},
    {"trimmed_and_lower_cased", "  FILL :\t red ; Stroke-Width:2px;", {{"fill", "red"}, {"stroke-width", "2px"}}},
    {"repeats_kept_in_order", "fill: red; fill: blue", {{"fill", "red"}, {"fill", "blue"}}},
    {"important", "fill: red !important; stroke: blue", {{"fill", "red", true}, {"stroke", "blue"}}},
    {"important_spaced_in_any_case", "fill: red ! IMPORTANT", {{"fill", "red", true}}},
    {"important_alone_is_no_value", "fill: !important; stroke: red", {{"stroke", "red"}}},
    {"important_not_at_the_end", "fill: red !important blue", {{"fill", "red !important blue"}}},
    {"empty_pieces_skipped", ";;fill:red;;", {{"fill", "red"}}},
    {"malformed_skipped_to_the_semicolon", "fill; : red; 1x: y; -2x: y; a b: c; stroke: blue",
     {{"stroke", "blue"}}},
    {"empty_value_dropped", "fill:; stroke: red", {{"stroke", "red"}}},
    /* another program's own property and a custom one are kept by their names as given */
    {"other_programs_and_custom_names_kept", "-inkscape-stroke: hairline; --accent: #f00",
     {{"-inkscape-stroke", "hairline"}, {"--accent", "#f00"}}},
    {"semicolon_in_a_string", "font-family: 'a;b', \"c;d\"; fill: red",
     {{"font-family", "'a;b', \"c;d\""}, {"fill", "red"}}},
    {"semicolon_in_brackets", "fill: url(data:a;b); stroke: red",
     {{"fill", "url(data:a;b)"}, {"stroke", "red"}}},
    {"escaped_semicolon", "font-family: a\\;b", {{"font-family", "a\\;b"}}},
    {"comments_separate_like_spaces", "/* x */ fill /* y */ : red/* z */; stroke-dasharray: 1/**/2",
     {{"fill", "red"}, {"stroke-dasharray", "1 2"}}},
    {"comment_in_a_string_kept", "font-family: '/* x */'", {{"font-family", "'/* x */'"}}},
    {"unterminated_string_runs_to_its_line_end", "font-family: 'a; fill: red\nx; stroke: blue",
     {{"font-family", "'a; fill: red\nx"}, {"stroke", "blue"}}},
    {"unclosed_bracket_runs_to_the_end", "fill: url(#a; stroke: red", {{"fill", "url(#a; stroke: red"}}},
    {"colon_in_the_value", "font: 12px a:b", {{"font", "12px a:b"}}},
    {"nothing", "", {}},
};
// clang-format on

class Declarations : public testing::TestWithParam<DeclarationCase>
{
};

/* ================= rules ================= */

struct SheetCase {
    const char *name;
    const char *sheet;
    // The complete set of properties, not just some of them: a declaration that should have been
    // dropped but was kept fails the case too.
    CssProperties expected; /* of the standard element */
};

// clang-format off
const SheetCase sheet_cases[] = {
    {"one_rule", "rect { fill: red }", {{"fill", "red"}}},
    {"several_rules_merge", "rect{fill:red} .a{stroke:blue;stroke-width:2}",
     {{"fill", "red"}, {"stroke", "blue"}, {"stroke-width", "2"}}},
    {"comments_anywhere", "/* rect { fill: red } */ rect /* c */ { /* { */ stroke: blue } /* unclosed",
     {{"stroke", "blue"}}},
    {"comment_inside_a_compound_joins_it", "rect/**/.a { fill: red } rect/**/.c { stroke: red }", {{"fill", "red"}}},
    {"media_skipped_whole", "@media screen { rect { fill: red } .a { fill: red } } rect { stroke: blue }",
     {{"stroke", "blue"}}},
    {"import_skipped_to_its_semicolon", "@import url(\"x.css\"); @charset \"utf-8\"; rect { fill: red }",
     {{"fill", "red"}}},
    {"font_face_with_brackets_and_strings", "@font-face { font-family: '}'; src: url(a{b}) } rect { fill: red }",
     {{"fill", "red"}}},
    {"unclosed_at_rule_takes_the_rest", "@media print { rect { fill: red }", {}},
    {"malformed_selector_drops_its_rule", "rect..a { fill: red } rect { stroke: blue }", {{"stroke", "blue"}}},
    {"malformed_member_drops_the_group", "rect, .a..b { fill: red } rect, { stroke: red } , rect { opacity: 0 }",
     {}},
    {"unsupported_member_leaves_the_others", "rect:hover, .a[x], rect { fill: red }", {{"fill", "red"}}},
    {"bad_declarations_skipped_inside_a_block", "rect { fill; stroke: blue; : x; opacity }",
     {{"stroke", "blue"}}},
    {"stray_closing_brace_eats_the_next_rule", "} rect { fill: red } rect { stroke: blue }", {{"stroke", "blue"}}},
    {"stray_semicolon_eats_the_next_rule", "rect { fill: red }; rect { stroke: blue } rect { opacity: 1 }",
     {{"fill", "red"}, {"opacity", "1"}}},
    {"braces_in_strings_do_not_close", "rect { font-family: \"}\"; fill: red } .a { stroke: blue }",
     {{"font-family", "\"}\""}, {"fill", "red"}, {"stroke", "blue"}}},
    {"nested_block_is_not_a_declaration", "rect { g { fill: red } ; stroke: blue }", {{"stroke", "blue"}}},
    {"unclosed_block_ends_with_the_text", "rect { fill: red; stroke: blue", {{"fill", "red"}, {"stroke", "blue"}}},
    {"selector_without_block", "rect { fill: red } rect", {{"fill", "red"}}},
    {"markup_comment_signs_ignored", "<!-- rect { fill: red } -->", {{"fill", "red"}}},
    {"property_names_lower_cased", "rect { FILL: red }", {{"fill", "red"}}},
    {"empty_block", "rect {} .a { }", {}},
    {"nothing", "", {}},
    {"only_spaces_and_comments", " \n\t/**/ ", {}},
};
// clang-format on

class Sheets : public testing::TestWithParam<SheetCase>
{
};

/* ================= selectors ================= */

struct SelectorCase {
    const char *selector;
    const char *element;
    // False covers both a selector that is understood but does not fit and one of an unsupported
    // kind, which must be passed over without matching.
    bool matches;
};

// Two g.x elements with a plain g between them. A matcher that tries only the nearest ancestor for
// each compound fails here, because it has to go back and try the farther one.
const char deep_path[] = "svg g.x g g.x rect";

// clang-format off
const SelectorCase selector_cases[] = {
    {"rect", standard_path, true},
    {"circle", standard_path, false},
    {"RECT", standard_path, false}, /* XML names keep their case */
    {"*", standard_path, true},
    {".a", standard_path, true},
    {".c", standard_path, false},
    {".a.b", standard_path, true},
    {".b.a", standard_path, true},
    {".a.c", standard_path, false},
    {".A", standard_path, false},
    {"#r", standard_path, true},
    {"#layer", standard_path, false},
    {"rect.a#r", standard_path, true},
    {"*.a#r.b", standard_path, true},
    {"circle.a", standard_path, false},
    {"#r#r", standard_path, true},
    {"#r#x", standard_path, false},
    {"g rect", standard_path, true},
    {"svg rect", standard_path, true},
    {".layer .a", standard_path, true},
    {"g g rect", standard_path, true},
    {"svg g g rect", standard_path, true},
    {"g g g rect", standard_path, false},
    {"rect rect", standard_path, false},
    {".inner .layer rect", standard_path, false},
    {"g > rect", standard_path, true},
    {".inner > rect", standard_path, true},
    {".layer > rect", standard_path, false},
    {"svg > g > g > rect", standard_path, true},
    {"svg > g > rect", standard_path, false},
    {"svg > .inner rect", standard_path, false},
    {"svg > g rect", standard_path, true},
    {".dark > g rect", standard_path, true},
    {".dark > rect", standard_path, false},
    {"g>rect", standard_path, true},
    {"g\n>\trect", standard_path, true},
    {"svg > g.x rect", deep_path, true},   /* the nearer g.x is not svg's child, the farther one is */
    {"g.x > g.x rect", deep_path, false},
    {"g.x > g > g.x > rect", deep_path, true},
    {"g.x g.x rect", deep_path, true},
    {"g.x g.x g.x rect", deep_path, false},
    {"rect[x]", standard_path, false},
    {"rect[class~='a']", standard_path, false},
    {"rect:first-child", standard_path, false},
    {"rect::before", standard_path, false},
    {":not(.c)", standard_path, false},
    {"g + rect", standard_path, false},
    {"g ~ rect", standard_path, false},
    {"svg|rect", standard_path, false},
    {"*|rect", standard_path, false},
    {"#\\72", standard_path, false},
};
// clang-format on

class Selectors : public testing::TestWithParam<SelectorCase>
{
};

/* ================= specificity ================= */

struct PrecedenceCase {
    // Both selectors match the standard element, so nothing but their specificity can decide
    // between them.
    const char *lower;
    const char *higher;
};

// clang-format off
const PrecedenceCase precedence_cases[] = {
    {"*", "rect"},
    {"rect", ".a"},
    {"g rect", ".a"},
    {".a", "#r"},
    {"rect", "g rect"},
    {".a", "rect.a"},
    {".a.b", "g .a.b"},
    {"svg g g rect", ".a"},
    {".a.a.a.a.a.a.a.a.a.a.a", "#r"}, /* no carry from classes into ids */
    {"#r", "#r.a"},
    {"#r", "#layer #r"},
};
// clang-format on

class Precedence : public testing::TestWithParam<PrecedenceCase>
{
};

/* ================= the cascade ================= */

struct CascadeCase {
    // The cases together give this order, weakest first: presentation attribute, normal rule,
    // style attribute, important rule, important style attribute. Specificity and then position
    // decide only between rules of the same importance. The values name their origin, so a failure
    // shows which source won.
    const char *name;
    const char *sheet;
    const char *style;
    std::vector<CssAttribute> presentation;
    // Null means that the property must be missing from the result altogether, which is not the
    // same as an empty value.
    const char *fill; /* the winner, nullptr for none */
};

// clang-format off
const CascadeCase cascade_cases[] = {
    {"presentation_attribute_alone", "", "", {{"fill", "attribute"}}, "attribute"},
    {"any_rule_over_the_attribute", "* { fill: rule }", "", {{"fill", "attribute"}}, "rule"},
    {"style_attribute_over_an_id_rule", "#r { fill: rule }", "fill: style", {{"fill", "attribute"}}, "style"},
    {"important_rule_over_the_style_attribute", "* { fill: rule !important }", "fill: style", {}, "rule"},
    {"important_rule_of_low_specificity_over_a_high_one", "#r { fill: high } * { fill: low !important }", "",
     {}, "low"},
    {"important_rules_by_specificity", "#r { fill: high !important } rect { fill: low !important }", "", {},
     "high"},
    {"important_rules_by_order", "rect { fill: first !important } rect { fill: second !important }", "", {},
     "second"},
    {"important_style_over_important_rules", "#r { fill: rule !important }", "fill: style !important", {},
     "style"},
    {"last_of_the_style_attribute", "", "fill: first; fill: second", {}, "second"},
    {"important_of_the_style_attribute_stays", "", "fill: first !important; fill: second", {}, "first"},
    {"important_declaration_of_a_block_stays", "rect { fill: first !important; fill: second }", "", {}, "first"},
    {"unmatched_rule_leaves_the_attribute", "circle { fill: rule !important }", "", {{"fill", "attribute"}},
     "attribute"},
    {"nothing_sets_it", "rect { stroke: red }", "stroke: blue", {{"stroke", "green"}}, nullptr},
};
// clang-format on

class Cascade : public testing::TestWithParam<CascadeCase>
{
};

/* ================= random text ================= */

/* Pieces of CSS and of its errors, joined at random. */
const char *const css_tokens[] = {
    "rect", "g", "*", ".a",       "#r",     " ",          ">",  "+",    ",",   "{",
    "}",    ";", ":", "fill",     "red",    "!important", "/*", "*/",   "\"",  "'",
    "(",    ")", "[", "]",        "@media", "@import",    "\\", "<!--", "-->", "\n",
    "url(", "1", "-", "\xc3\xa9", "\xff",   "::",         "|",
};

std::string random_sheet(std::mt19937 &random)
{
    // The distribution includes both of its bounds, so the upper one is the index of the last
    // token.
    std::uniform_int_distribution<size_t> token(0, G_N_ELEMENTS(css_tokens) - 1);
    std::string sheet;
    // The length, 0 to 60 tokens, is drawn once when the loop starts. An empty sheet is therefore
    // among the possible inputs.
    for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; n--)
        sheet += css_tokens[token(random)];
    return sheet;
}

bool trimmed_and_not_empty(const std::string &text)
{
    // The check for an empty text must come first, because front() and back() are undefined on an
    // empty string.
    return !text.empty() && !g_ascii_isspace(text.front()) && !g_ascii_isspace(text.back());
}

bool lower_case(const std::string &text)
{
    // Looks for ASCII capitals only. Bytes outside ASCII pass, since a property name may contain
    // them and they have no case here.
    for (char c : text)
        if (g_ascii_isupper(c))
            return false;
    return true;
}

} // namespace

TEST_P(Declarations, parse_as_css_does)
{
    // Vectors are compared element by element, so the order and the number of the declarations
    // count as well as their contents.
    EXPECT_EQ(css_parse_declarations(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Css, Declarations, testing::ValuesIn(declaration_cases),
                         [](const testing::TestParamInfo<DeclarationCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_P(Sheets, give_the_element_the_rules_that_survive)
{
    // Goes through the cascade instead of looking at the parsed rules, so a rule that survives by
    // mistake is noticed only if it matches the standard element. That is why most dropped rules
    // in the table are aimed at rect or .a.
    EXPECT_EQ(styled(GetParam().sheet), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Css, Sheets, testing::ValuesIn(sheet_cases),
                         [](const testing::TestParamInfo<SheetCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_P(Selectors, match_the_element_or_not)
{
    const SelectorCase &c = GetParam();
    // Every selector gets the same block, so the presence of fill in the result says whether it
    // matched.
    std::string sheet = std::string(c.selector) + " { fill: red }";
    EXPECT_EQ(styled(sheet.c_str(), c.element).count("fill"), c.matches ? 1u : 0u)
        << c.selector << " on " << c.element;
}

INSTANTIATE_TEST_SUITE_P(Css, Selectors, testing::ValuesIn(selector_cases),
                         [](const testing::TestParamInfo<SelectorCase> &case_info) {
                             // The index keeps the names unique, since different selectors can
                             // turn into the same text: "g > rect", "g + rect" and "g ~ rect" all
                             // become g___rect.
                             return std::to_string(case_info.index) + "_" +
                                    name_of(case_info.param.selector);
                         });

TEST_P(Precedence, the_more_specific_selector_wins_in_either_order)
{
    const PrecedenceCase &c = GetParam();
    std::string low = std::string(c.lower) + " { fill: lower }";
    std::string high = std::string(c.higher) + " { fill: higher }";
    // Testing both orders rules out a win by position. If the two selectors were taken as equally
    // specific, the later rule would win and one of these two checks would fail.
    EXPECT_EQ(styled((low + high).c_str())["fill"], "higher");
    EXPECT_EQ(styled((high + low).c_str())["fill"], "higher");
}

INSTANTIATE_TEST_SUITE_P(Css, Precedence, testing::ValuesIn(precedence_cases),
                         [](const testing::TestParamInfo<PrecedenceCase> &case_info) {
                             // Numbered because several pairs share the same higher selector, such
                             // as .a or #r, and test names must not repeat.
                             return std::to_string(case_info.index) + "_" +
                                    name_of(case_info.param.higher);
                         });

TEST(CssPrecedence, equal_specificity_goes_by_order_across_sheets)
{
    CssStylesheet stylesheet;
    stylesheet.add(".b { fill: first; stroke: first }");
    // rect.b has a type as well as a class, so its stroke beats the one of .a in the later third
    // sheet. The fill rules have one class each, and there the last sheet wins: the order runs on
    // from one add() to the next.
    stylesheet.add(".a { fill: second } rect.b { stroke: more-specific }");
    stylesheet.add(".a { stroke: third; fill: third }");
    CssProperties got = stylesheet.cascade(path(standard_path), "", {});
    EXPECT_EQ(got["fill"], "third");
    EXPECT_EQ(got["stroke"], "more-specific");
}

TEST_P(Cascade, gives_the_winning_value)
{
    const CascadeCase &c = GetParam();
    CssProperties got = styled(c.sheet, standard_path, c.style, c.presentation);
    // Indexing the result with ["fill"] would insert an empty entry if there were none, so the
    // case without a winner asks count() instead.
    if (c.fill)
        EXPECT_EQ(got["fill"], c.fill);
    else
        EXPECT_EQ(got.count("fill"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Css, Cascade, testing::ValuesIn(cascade_cases),
                         [](const testing::TestParamInfo<CascadeCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(CssCascade, merges_every_source_property_by_property)
{
    // Each property has its own winner: the rule's stroke replaces the attribute's none, the style
    // attribute's opacity 1 replaces the rule's 0.5, and fill, which nothing else sets, stays with
    // the attribute.
    CssProperties got =
        styled("g rect { stroke: rule; opacity: 0.5 } #r { stroke-width: 3 }", standard_path,
               "opacity: 1; visibility: hidden", {{"fill", "#123"}, {"stroke", "none"}});
    CssProperties expected = {{"fill", "#123"},
                              {"stroke", "rule"},
                              {"opacity", "1"},
                              {"stroke-width", "3"},
                              {"visibility", "hidden"}};
    EXPECT_EQ(got, expected);
}

TEST(CssCascade, an_element_that_lists_a_class_twice_gets_each_rule_once)
{
    // The element can be reached through the same class twice; the outcome must be the same as for
    // a class listed once.
    CssProperties got = styled(".a { fill: red }", "rect.a.a");
    EXPECT_EQ(got, (CssProperties{{"fill", "red"}}));
}

TEST(CssCascade, no_ancestry_leaves_the_attributes)
{
    CssStylesheet stylesheet;
    stylesheet.add("* { fill: red }");
    // With an empty ancestry there is no element for a selector to match, so not even the
    // universal rule applies. The style attribute and the presentation attributes need no matching
    // and are still merged.
    EXPECT_EQ(stylesheet.cascade({}, "stroke: blue", {{"opacity", "1"}}),
              (CssProperties{{"opacity", "1"}, {"stroke", "blue"}}));
}

TEST(CssLimits, selectors_past_the_limit_are_ignored)
{
    std::string sheet;
    // Writes 100 rules more than the limit, each with a class of its own, so it can be asked for
    // any single rule whether it was kept.
    for (int i = 0; i < CSS_MAX_SELECTORS + 100; i++)
        sheet += ".c" + std::to_string(i) + " { fill: red }\n";
    CssStylesheet stylesheet;
    stylesheet.add(sheet);
    // The limit holds for the stylesheet as a whole and not for each add(). This rule would match
    // both elements below, so the missing fill on the second one shows that it was dropped too.
    stylesheet.add("rect { fill: late }");
    EXPECT_EQ(stylesheet.selector_count(), size_t(CSS_MAX_SELECTORS));
    // The classes are numbered from 0, so the last rule that fits has the number CSS_MAX_SELECTORS
    // - 1.
    std::string last_kept = "rect.c" + std::to_string(CSS_MAX_SELECTORS - 1);
    std::string first_dropped = "rect.c" + std::to_string(CSS_MAX_SELECTORS);
    EXPECT_EQ(stylesheet.cascade(path(last_kept), "", {}).count("fill"), 1u);
    EXPECT_EQ(stylesheet.cascade(path(first_dropped), "", {}).count("fill"), 0u);
}

TEST(CssLimits, declarations_past_the_limit_are_ignored)
{
    std::string block;
    // One block holds just over half of the allowed declarations. The first block and the stroke
    // rule fit, and the second block runs over the limit.
    for (int i = 0; i < CSS_MAX_DECLARATIONS / 2 + 1; i++)
        block += "fill: red;";
    CssStylesheet stylesheet;
    stylesheet.add("rect { " + block + " } .a { stroke: blue } #r { " + block +
                   " } * { opacity: 0 }");
    // The universal rule comes after the limit is used up, so no opacity may appear although its
    // selector matches.
    EXPECT_EQ(stylesheet.cascade(path(standard_path), "", {}),
              (CssProperties{{"fill", "red"}, {"stroke", "blue"}}));
}

TEST(CssLimits, selectors_longer_than_the_limits_never_match)
{
    std::string deep = "svg";
    // The element gets as many g ancestors as the limit on compounds, so the selector that is one
    // too long would match if its length did not count against it.
    for (int i = 0; i < CSS_MAX_COMPOUNDS; i++)
        deep += " g";
    deep += " rect";
    std::string longest;
    // One g fewer than the limit; the rect added below makes the selector exactly
    // CSS_MAX_COMPOUNDS long.
    for (int i = 1; i < CSS_MAX_COMPOUNDS; i++)
        longest += "g ";
    EXPECT_EQ(styled((longest + "rect { fill: red }").c_str(), deep).count("fill"), 1u);
    EXPECT_EQ(styled(("g " + longest + "rect { fill: red }").c_str(), deep).count("fill"), 0u);
    // The dot counts towards the length, so a name of one character less than the limit gives the
    // longest selector that is accepted. One more n goes over it, and the element has that longer
    // class, so only the limit can prevent the match.
    std::string name(CSS_MAX_SELECTOR_LENGTH - 1, 'n');
    EXPECT_EQ(styled(("." + name + " { fill: red }").c_str(), "rect." + name).count("fill"), 1u);
    EXPECT_EQ(styled((".n" + name + " { fill: red }").c_str(), "rect.n" + name).count("fill"), 0u);
}

/* Megabytes that would take quadratic time, deep recursion or unbounded
 * memory in a careless parser; they must simply parse. */
TEST(CssHostile, large_malformed_sheets_parse)
{
    const size_t size = 1 << 20;
    // Repeats a piece until the text has at least 1 MiB; it may run over by less than one piece.
    auto repeated = [size](const std::string &piece) {
        std::string text;
        while (text.size() < size)
            text += piece;
        return text;
    };
    // Most texts nest, open or repeat something without ever closing it. The well-formed rules
    // among them run into the limits on selectors and declarations instead.
    const std::string sheets[] = {
        repeated("{"),
        repeated("("),
        repeated("}"),
        repeated("@"),
        repeated(";"),
        repeated("/*"),
        repeated("\""),
        repeated("a,"),
        repeated("a "),
        repeated(":not("),
        repeated("rect{"),
        repeated("@media{"),
        repeated("*{fill:red}"),
        repeated("rect:hover{fill:red}"),
        "rect{" + repeated("fill:red;"),
        "rect{fill:" + repeated("x") + "}",
        "/*" + repeated("x"),
    };
    for (const std::string &sheet : sheets) {
        // Only the start of the sheet goes into the trace, so that a failure does not print a
        // megabyte.
        SCOPED_TRACE(sheet.substr(0, 20));
        CssStylesheet stylesheet;
        stylesheet.add(sheet);
        EXPECT_LE(stylesheet.selector_count(), size_t(CSS_MAX_SELECTORS));
        // The start of the same text also serves as the style attribute, which sends it through
        // the declaration parser without any selector or block around it.
        CssProperties got = stylesheet.cascade(path(standard_path), sheet.substr(0, 4096), {});
        for (const auto &property : got)
            EXPECT_TRUE(trimmed_and_not_empty(property.second));
    }
}

TEST(CssHostile, random_text_parses_into_clean_declarations)
{
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other numbers with another one.
    std::mt19937 random(20240611);
    const std::vector<CssElement> element = path(standard_path);
    // Stops after the first sheet that fails, so the report shows a single text instead of
    // thousands.
    for (int i = 0; i < 5000 && !testing::Test::HasFailure(); i++) {
        std::string sheet = random_sheet(random);
        SCOPED_TRACE(sheet);
        // The random text is first parsed as bare declarations and then, below, as a stylesheet,
        // since the two take different ways through the parser.
        for (const CssDeclaration &declaration : css_parse_declarations(sheet)) {
            EXPECT_TRUE(trimmed_and_not_empty(declaration.name));
            EXPECT_TRUE(lower_case(declaration.name));
            EXPECT_TRUE(trimmed_and_not_empty(declaration.value));
        }
        CssStylesheet stylesheet;
        stylesheet.add(sheet);
        // An important declaration in the style attribute outranks everything a sheet can hold,
        // even its important rules. The answer is therefore known whatever the random text
        // contains.
        CssProperties got = stylesheet.cascade(element, "fill: probe !important", {});
        EXPECT_EQ(got["fill"], "probe");
    }
}

TEST(CssLimits, matching_work_counts_the_selectors_tried_by_their_compounds_and_depth)
{
    CssStylesheet stylesheet;
    /* tried on "svg g rect": the rect rule (2 compounds), the universal one (1); never the
       circle and class rules, which the index files elsewhere */
    stylesheet.add("g rect { fill: red } * { stroke: blue } circle { fill: none } .a { x: 1 }");
    // Adding and indexing a sheet costs no matching work; the counter starts with the first
    // cascade.
    EXPECT_EQ(stylesheet.matching_work(), 0u);
    stylesheet.cascade(path("svg g rect"), "", {});
    // Two selectors are tried, with 2 and 1 compounds, on an element three levels deep: (2 + 1) *
    // 3 = 9.
    EXPECT_EQ(stylesheet.matching_work(), size_t((2 + 1) * 3));
    stylesheet.cascade(path("svg circle"), "", {});
    // The counter adds up over calls. On "svg circle" the circle rule and the universal one have a
    // compound each at depth 2, which adds 4 to the 9 from before and gives 13.
    EXPECT_EQ(stylesheet.matching_work(), size_t((2 + 1) * 3 + (1 + 1) * 2));
}
