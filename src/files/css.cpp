/*
 * The stylesheet of an SVG file and the cascade over it.
 *
 * Parsing follows CSS's rules for errors: a malformed declaration is
 * dropped up to its ';', a rule with a malformed selector up to the end of
 * its block, an @-rule up to its ';' or the end of its block; brackets and
 * strings are balanced on the way, and the end of the text closes whatever
 * is open.  Every scan moves forward only, so that any text parses in time
 * linear in its length.
 *
 * Selectors of the kinds SVG files use (type, *, .class, #id, compounds of
 * them, descendant and child combinators) match; the others (attributes,
 * pseudo-classes, siblings, namespaces, escapes) are valid but never match.
 */
#include "files/css.h"

#include <algorithm>
#include <tuple>

namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* Letters, digits, '-', '_' and the bytes of non-ASCII characters. */
bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

/* Where the comment that opens at `at` ends: after its close or at the end of the text. */
size_t comment_end(std::string_view text, size_t at)
{
    size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 2;
}

/* Where the string that opens at `at` ends: after its closing quote, or at
 * an unescaped line break, which CSS does not allow in a string. */
size_t string_end(std::string_view text, size_t at)
{
    size_t i = at + 1;
    while (i < text.size() && text[i] != text[at] && text[i] != '\n')
        i += text[i] == '\\' ? 2 : 1;
    if (i >= text.size())
        return text.size();
    return text[i] == '\n' ? i : i + 1;
}

char closer_of(char c)
{
    switch (c) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

/*
 * The position of the first of `stops` from `from` on that lies outside
 * comments, strings, escapes and the brackets opened after `from`; the end
 * of the text when there is none or when brackets nest deeper than
 * CSS_MAX_NESTING.
 */
size_t find_top_level(std::string_view text, size_t from, std::string_view stops)
{
    std::string closers; /* of the open brackets, innermost last */
    size_t i = from;
    while (i < text.size()) {
        char c = text[i];
        if (closers.empty() && stops.find(c) != std::string_view::npos)
            return i;
        if (text.compare(i, 2, "/*") == 0) {
            i = comment_end(text, i);
            continue;
        }
        if (c == '"' || c == '\'') {
            i = string_end(text, i);
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (char closer = closer_of(c)) {
            if (closers.size() == CSS_MAX_NESTING)
                return text.size();
            closers += closer;
        } else if (!closers.empty() && c == closers.back()) {
            closers.pop_back();
        }
        i++;
    }
    return text.size();
}

/* The text with each comment replaced by `replacement`; strings and escapes stay as they are. */
std::string without_comments(std::string_view text, std::string_view replacement)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i + 1;
        if (text.compare(i, 2, "/*") == 0) {
            out += replacement;
            i = comment_end(text, i);
            continue;
        }
        if (text[i] == '"' || text[i] == '\'')
            end = string_end(text, i);
        else if (text[i] == '\\')
            end = std::min(i + 2, text.size());
        out += text.substr(i, end - i);
        i = end;
    }
    return out;
}

size_t identifier_end(std::string_view text, size_t at)
{
    while (at < text.size() && is_name_char(text[at]))
        at++;
    return at;
}

/* A CSS name: name characters, not starting with a digit or with '-' and a digit. */
bool is_identifier(std::string_view text)
{
    if (text.empty() || identifier_end(text, 0) != text.size())
        return false;
    size_t first = text[0] == '-' ? 1 : 0;
    return first < text.size() && !is_digit(text[first]);
}

/* Takes a final "!important" (any case, space allowed after '!') off the value. */
bool strip_important(std::string_view &value)
{
    const std::string_view word = "important";
    std::string_view text = trimmed(value);
    if (text.size() < word.size() || lower_case(text.substr(text.size() - word.size())) != word)
        return false;
    std::string_view before = trimmed(text.substr(0, text.size() - word.size()));
    if (before.empty() || before.back() != '!')
        return false;
    value = before.substr(0, before.size() - 1);
    return true;
}

/* One "name: value"; false when it is malformed. */
bool parse_declaration(std::string_view text, CssDeclaration &declaration)
{
    size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view name = trimmed(text.substr(0, colon));
    std::string_view value = text.substr(colon + 1);
    bool important = strip_important(value);
    value = trimmed(value);
    if (!is_identifier(name) || value.empty())
        return false;
    declaration = {lower_case(name), std::string(value), important};
    return true;
}

/* Where the @-rule at `at` ends: after its ';' or after its block. */
size_t at_rule_end(std::string_view text, size_t at)
{
    size_t end = find_top_level(text, at, ";{");
    if (end < text.size() && text[end] == '{')
        end = find_top_level(text, end + 1, "}");
    return std::min(end + 1, text.size());
}

/* ================= selectors ================= */

enum class Parsed { MATCHABLE, UNSUPPORTED, MALFORMED };

Parsed worse(Parsed a, Parsed b)
{
    return std::max(a, b);
}

/* A name after '#' or '.' at `i`, which moves past it; "" when there is none. */
std::string_view take_name(std::string_view text, size_t &i)
{
    size_t end = identifier_end(text, i);
    std::string_view name = text.substr(i, end - i);
    if (!is_identifier(name))
        return {};
    i = end;
    return name;
}

/* A type selector or '*' at `i`, or nothing; "" stands for any type. */
Parsed take_type(std::string_view text, size_t &i, CssCompound &compound, CssSpecificity &s)
{
    if (i < text.size() && text[i] == '*') {
        i++;
        return Parsed::MATCHABLE;
    }
    size_t end = identifier_end(text, i);
    if (end == i)
        return Parsed::MATCHABLE;
    compound.type = std::string(take_name(text, i));
    if (compound.type.empty())
        return Parsed::MALFORMED;
    s.types++;
    return Parsed::MATCHABLE;
}

/* A '[...]' or a ':name' with its optional '(...)' at `i`, valid CSS that never matches here. */
Parsed take_unsupported(std::string_view text, size_t &i)
{
    if (text[i] == '[') {
        i = find_top_level(text, i + 1, "]") + 1;
        return i > text.size() ? Parsed::MALFORMED : Parsed::UNSUPPORTED;
    }
    i += text.compare(i, 2, "::") == 0 ? 2 : 1;
    if (take_name(text, i).empty())
        return Parsed::MALFORMED;
    if (i < text.size() && text[i] == '(')
        i = find_top_level(text, i + 1, ")") + 1;
    return i > text.size() ? Parsed::MALFORMED : Parsed::UNSUPPORTED;
}

/* One "#id", ".class", "[...]", ":..." or "|type" at `i`. */
Parsed take_simple(std::string_view text, size_t &i, CssCompound &compound, CssSpecificity &s)
{
    char c = text[i];
    if (c == '|') { /* a namespace prefix before it */
        i++;
        CssCompound ignored;
        return worse(take_type(text, i, ignored, s), Parsed::UNSUPPORTED);
    }
    if (c != '#' && c != '.')
        return take_unsupported(text, i);
    i++;
    std::string name(take_name(text, i));
    if (name.empty())
        return Parsed::MALFORMED;
    if (c == '.') {
        compound.classes.push_back(name);
        s.classes++;
        return Parsed::MATCHABLE;
    }
    s.ids++;
    bool other_id = !compound.id.empty() && compound.id != name; /* no element has two */
    compound.id = name;
    return other_id ? Parsed::UNSUPPORTED : Parsed::MATCHABLE;
}

/* A compound such as "rect.a#b" at `i`, which moves past it. */
Parsed take_compound(std::string_view text, size_t &i, CssCompound &compound, CssSpecificity &s)
{
    size_t start = i;
    Parsed parsed = take_type(text, i, compound, s);
    while (parsed != Parsed::MALFORMED && i < text.size() &&
           std::string_view("#.[:|").find(text[i]) != std::string_view::npos)
        parsed = worse(parsed, take_simple(text, i, compound, s));
    return i == start ? Parsed::MALFORMED : parsed;
}

/* The combinator at `i` with the whitespace around it: ' ' for a
 * descendant, '>', '+' or '~'; 0 when there is none. */
char take_combinator(std::string_view text, size_t &i)
{
    size_t start = i;
    while (i < text.size() && is_space(text[i]))
        i++;
    if (i == text.size() || std::string_view(">+~").find(text[i]) == std::string_view::npos)
        return i > start ? ' ' : 0;
    char combinator = text[i++];
    while (i < text.size() && is_space(text[i]))
        i++;
    return combinator;
}

/* One selector of a group, trimmed. */
Parsed parse_selector(std::string_view text, CssSelector &selector)
{
    if (text.empty())
        return Parsed::MALFORMED;
    if (text.size() > CSS_MAX_SELECTOR_LENGTH || text.find('\\') != std::string_view::npos)
        return Parsed::UNSUPPORTED;
    Parsed parsed = Parsed::MATCHABLE;
    size_t i = 0;
    char combinator = ' ';
    while (parsed != Parsed::MALFORMED) {
        CssCompound compound;
        compound.child = combinator == '>';
        parsed = worse(parsed, take_compound(text, i, compound, selector.specificity));
        selector.compounds.push_back(std::move(compound));
        if (i == text.size())
            break;
        combinator = take_combinator(text, i);
        if (combinator == 0 || i == text.size())
            return Parsed::MALFORMED;
        if (combinator == '+' || combinator == '~')
            parsed = worse(parsed, Parsed::UNSUPPORTED);
    }
    if (parsed == Parsed::MATCHABLE && selector.compounds.size() > CSS_MAX_COMPOUNDS)
        return Parsed::UNSUPPORTED;
    return parsed;
}

/* The selectors of a comma-separated group that can match; false when one
 * of them is malformed, which drops the whole rule. */
bool parse_group(std::string_view prelude, std::vector<CssSelector> &group)
{
    size_t start = 0;
    for (;;) {
        size_t end = find_top_level(prelude, start, ",");
        CssSelector selector;
        Parsed parsed = parse_selector(trimmed(prelude.substr(start, end - start)), selector);
        if (parsed == Parsed::MALFORMED)
            return false;
        if (parsed == Parsed::MATCHABLE)
            group.push_back(std::move(selector));
        if (end == prelude.size())
            return true;
        start = end + 1;
    }
}

/* Sets the properties of the declarations of one importance, later over earlier. */
void assign(CssProperties &properties, const std::vector<CssDeclaration> &declarations,
            bool important)
{
    for (const CssDeclaration &declaration : declarations)
        if (declaration.important == important)
            properties[declaration.name] = declaration.value;
}

} // namespace

std::vector<CssDeclaration> css_parse_declarations(std::string_view text)
{
    std::string clean = without_comments(text, " ");
    std::vector<CssDeclaration> declarations;
    size_t start = 0;
    while (start < clean.size()) {
        size_t end = find_top_level(clean, start, ";");
        CssDeclaration declaration;
        if (parse_declaration(std::string_view(clean).substr(start, end - start), declaration))
            declarations.push_back(std::move(declaration));
        start = end + 1;
    }
    return declarations;
}

bool CssSpecificity::operator<(const CssSpecificity &other) const
{
    return std::tie(ids, classes, types) < std::tie(other.ids, other.classes, other.types);
}

bool CssCompound::matches(const CssElement &element) const
{
    if ((!type.empty() && type != element.type) || (!id.empty() && id != element.id))
        return false;
    for (const std::string &name : classes)
        if (std::find(element.classes.begin(), element.classes.end(), name) ==
            element.classes.end())
            return false;
    return true;
}

/*
 * The compounds are placed on the ancestry from the root down: after each
 * compound, reached[p] tells whether the compounds so far match with the
 * latest of them on ancestry[p - 1] (p = 0 stands before the root).  That
 * takes compounds x depth steps, where trying each ancestor in turn for
 * every descendant combinator could take exponential time.
 */
bool CssSelector::matches(const std::vector<CssElement> &ancestry) const
{
    if (ancestry.empty() || !compounds.back().matches(ancestry.back()))
        return false;
    if (compounds.size() == 1)
        return true;
    std::vector<char> reached(ancestry.size() + 1, 0), next(ancestry.size() + 1, 0);
    reached[0] = 1;
    for (const CssCompound &compound : compounds) {
        bool any_before = false, any_placed = false;
        next[0] = 0;
        for (size_t p = 1; p < reached.size(); p++) {
            any_before = any_before || reached[p - 1];
            bool placed = compound.child ? reached[p - 1] : any_before;
            next[p] = placed && compound.matches(ancestry[p - 1]);
            any_placed = any_placed || next[p];
        }
        if (!any_placed)
            return false;
        std::swap(reached, next);
    }
    return reached.back();
}

void CssStylesheet::add(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && !full) {
        if (is_space(text[i]))
            i++;
        else if (text.compare(i, 2, "/*") == 0)
            i = comment_end(text, i);
        else if (text.compare(i, 4, "<!--") ==
                 0) /* the markup comment signs that old sheets hide in */
            i += 4;
        else if (text.compare(i, 3, "-->") == 0)
            i += 3;
        else if (text[i] == '@')
            i = at_rule_end(text, i);
        else
            i = add_rule(text, i);
    }
}

/* Reads the rule at `start`, keeps it when its selectors are well formed, and gives where it ends.
 */
size_t CssStylesheet::add_rule(std::string_view text, size_t start)
{
    size_t open = find_top_level(text, start, "{");
    if (open == text.size()) /* a selector without a block */
        return open;
    size_t close = find_top_level(text, open + 1, "}");
    std::vector<CssSelector> group;
    if (parse_group(without_comments(text.substr(start, open - start), ""), group))
        keep_rule(std::move(group),
                  css_parse_declarations(text.substr(open + 1, close - open - 1)));
    return std::min(close + 1, text.size());
}

void CssStylesheet::keep_rule(std::vector<CssSelector> group, std::vector<CssDeclaration> block)
{
    if (group.empty() || block.empty())
        return;
    if (selectors.size() + group.size() > CSS_MAX_SELECTORS ||
        declaration_count + block.size() > CSS_MAX_DECLARATIONS) {
        full = true;
        return;
    }
    size_t rule = blocks.size();
    declaration_count += block.size();
    blocks.push_back(std::move(block));
    for (CssSelector &selector : group) {
        selector.rule = rule;
        selectors.push_back(std::move(selector));
        index(selectors.size() - 1);
    }
}

void CssStylesheet::index(size_t selector)
{
    const CssCompound &last = selectors[selector].compounds.back();
    if (!last.id.empty())
        by_id[last.id].push_back(selector);
    else if (!last.classes.empty())
        by_class[last.classes.front()].push_back(selector);
    else if (!last.type.empty())
        by_type[last.type].push_back(selector);
    else
        universal.push_back(selector);
}

/* The selectors that match the last element of the ancestry, from the
 * lowest precedence to the highest: by specificity, then by order. */
std::vector<size_t> CssStylesheet::matching(const std::vector<CssElement> &ancestry) const
{
    std::vector<size_t> found;
    auto try_all = [&](const std::vector<size_t> &candidates) {
        for (size_t selector : candidates) {
            work += selectors[selector].compounds.size() * ancestry.size();
            if (selectors[selector].matches(ancestry))
                found.push_back(selector);
        }
    };
    auto try_key = [&](const std::unordered_map<std::string, std::vector<size_t>> &index,
                       const std::string &key) {
        auto candidates = index.find(key);
        if (candidates != index.end())
            try_all(candidates->second);
    };
    if (ancestry.empty())
        return found;
    const CssElement &element = ancestry.back();
    try_key(by_id, element.id);
    for (const std::string &name : element.classes)
        try_key(by_class, name);
    try_key(by_type, element.type);
    try_all(universal);
    std::sort(found.begin(), found.end(), [this](size_t a, size_t b) {
        const CssSelector &x = selectors[a], &y = selectors[b];
        return std::tie(x.specificity, x.rule, a) < std::tie(y.specificity, y.rule, b);
    });
    /* an element that lists a class twice finds its selectors twice */
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

CssProperties CssStylesheet::cascade(const std::vector<CssElement> &ancestry,
                                     std::string_view style_attribute,
                                     const std::vector<CssAttribute> &presentation) const
{
    std::vector<CssDeclaration> style = css_parse_declarations(style_attribute);
    std::vector<size_t> rules = matching(ancestry);
    CssProperties properties;
    for (const CssAttribute &attribute : presentation)
        properties[std::string(attribute.first)] = attribute.second;
    for (bool important : {false, true}) {
        for (size_t selector : rules)
            assign(properties, blocks[selectors[selector].rule], important);
        assign(properties, style, important);
    }
    return properties;
}
