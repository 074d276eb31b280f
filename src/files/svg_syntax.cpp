/*
 * The small languages of SVG attributes.  Writing a number takes its
 * shortest form that reads back as the same double; reading one follows
 * SVG's number grammar and takes only finite values.
 *
 * Start reading at svg_parse_number(); lengths, lists, transforms, colours
 * and path data build on it.
 */
#include "files/svg_syntax.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <glib.h>

// Turns the text of single SVG attributes into numbers, lengths, lists, matrices, colours, paints
// and paths, and writes numbers, colours and aspect ratios back as text. Readers of one item take
// a position and an end, and the number and length readers move the position only on success, so
// that larger grammars can be built by calling them in turn. Readers of a whole attribute add the
// rule that nothing but space may be left over. The functions share only constant tables; path
// data alone needs state between items, which PathParser holds for the length of one call.
const char SVG_NAMESPACE[] = "http://www.w3.org/2000/svg";
const char SVG_PENTARI_NAMESPACE[] = "urn:x-pentari:drawing";

/* ================= numbers ================= */

void svg_append_number(std::string &out, double value)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 bytes always suffice and the result needs no error check. to_chars writes no
    // terminating null, which is why the text is appended up to result.ptr. It also ignores the
    // locale, so the decimal point is never a comma.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string svg_number(double value)
{
    std::string text;
    svg_append_number(text, value);
    return text;
}

namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* The span of an SVG number at p (sign, digits, fraction, exponent); p when there is none. */
const char *number_end(const char *p, const char *end)
{
    // The span is found by hand because SVG lets numbers touch: "1.5.5" ends after "1.5" and the
    // next call reads ".5", and "1-2" ends before the minus sign. A lone sign or a lone dot gives
    // p back, meaning no number.
    const char *q = p;
    if (q < end && (*q == '+' || *q == '-'))
        q++;
    const char *digits = q;
    while (q < end && is_digit(*q))
        q++;
    bool whole = q > digits;
    bool fraction = false;
    if (q < end && *q == '.') {
        const char *f = q + 1;
        while (f < end && is_digit(*f))
            f++;
        fraction = f > q + 1;
        // A dot belongs to the number when there are digits on at least one side of it, so "5."
        // and ".5" are both taken.
        if (whole || fraction)
            q = f;
    }
    if (!whole && !fraction)
        return p;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char *e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            e++;
        const char *exponent = e;
        while (e < end && is_digit(*e))
            e++;
        // Without digits after it the 'e' is not an exponent, and q stays in front of it. This
        // keeps the unit of "2em" or "2ex" whole for svg_parse_dimension().
        if (e > exponent)
            q = e;
    }
    return q;
}

} // namespace

void svg_skip_spaces(const char *&p, const char *end)
{
    while (p < end && is_space(*p))
        p++;
}

/* Spaces, at most one comma, spaces: what separates numbers in SVG lists. */
void svg_skip_separator(const char *&p, const char *end)
{
    // Takes one comma at most, so in "1,,2" the second comma stays and the next number fails to
    // parse. Finding nothing to skip is no error either, which is what allows "1-2" as two
    // numbers.
    svg_skip_spaces(p, end);
    if (p < end && *p == ',')
        p++;
    svg_skip_spaces(p, end);
}

/* One finite number at p; advances p past it. */
bool svg_parse_number(const char *&p, const char *end, double *value)
{
    const char *stop = number_end(p, end);
    if (stop == p)
        return false;
    // A second sign cannot follow the skipped plus, since number_end() already demanded a digit or
    // a dot after the first one.
    const char *start = *p == '+' ? p + 1 : p; /* from_chars takes no plus sign */
    auto result = std::from_chars(start, stop, *value);
    // A number too large for a double, such as 1e999, fails here on result.ec. As p moves only
    // after this test, a caller can still try another reading from the same place.
    if (result.ec != std::errc() || result.ptr != stop || !std::isfinite(*value))
        return false;
    p = stop;
    return true;
}

/* A whole attribute that is one number, optionally followed by "px". */
bool svg_parse_length(const char *text, double *value)
{
    const char *end = text + strlen(text);
    const char *p = text;
    svg_skip_spaces(p, end);
    if (!svg_parse_number(p, end, value))
        return false;
    // The unit must touch the number: "10px" is read, while in "10 px" the letters are left over
    // and the final test refuses the text. The value may already be written when false is
    // returned, so callers must go by the result.
    if (end - p >= 2 && p[0] == 'p' && p[1] == 'x')
        p += 2;
    svg_skip_spaces(p, end);
    return p == end;
}

bool svg_parse_fraction(const std::string &text, double *value)
{
    // A percentage becomes a share, so "50%" gives 0.5. The range is not checked: "150%" gives
    // 1.5, and any clamping is up to the caller.
    std::string trimmed = svg_trimmed(text);
    if (!trimmed.empty() && trimmed.back() == '%') {
        trimmed.pop_back();
        // svg_parse_length() would accept the unit in "50px%", so the search for "px" refuses that
        // mixture.
        if (!svg_parse_length(trimmed.c_str(), value) || trimmed.find("px") != std::string::npos)
            return false;
        *value /= 100;
        return true;
    }
    return svg_parse_length(trimmed.c_str(), value);
}

/* A list of numbers separated by spaces or commas; false on anything else. */
bool svg_parse_number_list(const char *text, std::vector<double> &values)
{
    // Values are added behind what the vector already holds, and those read before an error stay
    // in it. Empty text is a valid list of no numbers, so callers that need a certain count must
    // test the size.
    const char *end = text + strlen(text);
    const char *p = text;
    svg_skip_spaces(p, end);
    while (p < end) {
        double value;
        if (!svg_parse_number(p, end, &value))
            return false;
        values.push_back(value);
        svg_skip_separator(p, end);
    }
    return true;
}

bool svg_parse_dimension(const char *&p, const char *end, double *value, std::string *unit)
{
    // Works on a copy of the position so that p stays put when there is no number. The unit is
    // either one '%' or a run of letters, and is empty for a bare number; it is not checked for
    // being known.
    const char *q = p;
    if (!svg_parse_number(q, end, value))
        return false;
    const char *unit_start = q;
    if (q < end && *q == '%')
        q++;
    else
        while (q < end && g_ascii_isalpha(*q))
            q++;
    unit->assign(unit_start, q);
    p = q;
    return true;
}

namespace
{

/* The user units in one of the unit, or 0 for no unit that SVG knows. */
double unit_size(const std::string &unit, const SvgLengthContext &context, SvgLengthAxis axis)
{
    // The result is a factor: with a font size of 16, "2em" is 2 * 16 = 32 user units. Since 0
    // means an unknown unit to parse_length_at(), a length relative to a font size or viewport of
    // 0 is refused as well.
    if (unit == "em")
        return context.font_size;
    if (unit == "ex")
        return context.font_size / 2;
    if (unit != "%")
        return length_unit_pixels(unit);
    double w = context.viewport_width, h = context.viewport_height;
    switch (axis) {
    case SvgLengthAxis::x:
        return w / 100;
    case SvgLengthAxis::y:
        return h / 100;
    case SvgLengthAxis::other:
        // SVG measures percentages that belong to neither axis against the diagonal divided by the
        // square root of 2. For a viewport of 300 by 400 that is sqrt((90000 + 160000) / 2), about
        // 353.6, so 1% is about 3.54 units; for a square it is the side itself.
        return std::sqrt((w * w + h * h) / 2) / 100;
    case SvgLengthAxis::font:
        return context.font_size / 100;
    }
    return 0;
}

/* One length at p in user units; advances p past it. */
bool parse_length_at(const char *&p, const char *end, const SvgLengthContext &context,
                     SvgLengthAxis axis, double *value)
{
    const char *q = p;
    double number;
    std::string unit;
    if (!svg_parse_dimension(q, end, &number, &unit))
        return false;
    double size = unit_size(unit, context, axis);
    // Two finite factors can still overflow when multiplied, so the product is tested too and no
    // infinite length gets out.
    if (size == 0 || !std::isfinite(number * size))
        return false;
    *value = number * size;
    p = q;
    return true;
}

} // namespace

bool svg_parse_unit_length(const char *text, const SvgLengthContext &context, SvgLengthAxis axis,
                           double *value)
{
    const char *end = text + strlen(text);
    const char *p = text;
    svg_skip_spaces(p, end);
    if (!parse_length_at(p, end, context, axis, value))
        return false;
    svg_skip_spaces(p, end);
    return p == end;
}

bool svg_parse_length_list(const char *text, const SvgLengthContext &context,
                           std::vector<double> &values)
{
    // Each entry may have a unit of its own, and percentages are taken against the viewport's
    // diagonal. As with the plain number list, the entries before an error remain in the vector.
    const char *end = text + strlen(text);
    const char *p = text;
    svg_skip_spaces(p, end);
    while (p < end) {
        double value;
        if (!parse_length_at(p, end, context, SvgLengthAxis::other, &value))
            return false;
        values.push_back(value);
        svg_skip_separator(p, end);
    }
    return true;
}

bool svg_parse_view_box(const char *text, ViewBox *box)
{
    std::vector<double> values;
    // The count is tested before the entries are looked at, so a short list is never indexed past
    // its end. Width and height must be above zero; the origin may be negative.
    if (!svg_parse_number_list(text, values) || values.size() != 4 || !(values[2] > 0) ||
        !(values[3] > 0))
        return false;
    *box = {values[0], values[1], values[2], values[3]};
    return true;
}

namespace
{

// The order here is fixed by the values of AspectRatio::Align: parse_align() casts an index into
// this table to the enum, and svg_append_aspect_ratio() indexes the table with the enum. Change
// both together.
const char *const ALIGN_NAMES[] = {"Min", "Mid", "Max"};

/* "Min", "Mid" or "Max" at the text's position `at`. */
bool parse_align(const std::string &text, size_t at, AspectRatio::Align *align)
{
    for (int i = 0; i < 3; i++) {
        if (text.compare(at, 3, ALIGN_NAMES[i]) == 0) {
            *align = AspectRatio::Align(i);
            return true;
        }
    }
    return false;
}

} // namespace

bool svg_parse_aspect_ratio(const char *text, AspectRatio *aspect)
{
    // g_strsplit_set() gives an empty string between neighbouring separators, so the loop drops
    // empty words and several spaces count as one. The array belongs to this function and is freed
    // once the words are copied.
    gchar **words = g_strsplit_set(svg_trimmed(text).c_str(), " \t\r\n", -1);
    std::vector<std::string> parts;
    for (gchar **w = words; *w; w++)
        if (**w)
            parts.emplace_back(*w);
    g_strfreev(words);
    if (!parts.empty() && parts[0] == "defer") /* for images only */
        parts.erase(parts.begin());
    // Tested after "defer" is dropped, so "defer" alone is refused, and parts[0] below is known to
    // exist.
    if (parts.empty() || parts.size() > 2)
        return false;
    // Collects the result apart from the caller's value, which therefore changes only when the
    // whole text is good. An alignment such as "xMidYMax" has exactly 8 characters, with the axis
    // letters at 0 and 4 and the names at 1 and 5.
    AspectRatio read;
    const std::string &align = parts[0];
    if (align == "none")
        read.none = true;
    else if (align.size() != 8 || align[0] != 'x' || align[4] != 'Y' ||
             !parse_align(align, 1, &read.x) || !parse_align(align, 5, &read.y))
        return false;
    if (parts.size() == 2) {
        if (parts[1] != "meet" && parts[1] != "slice")
            return false;
        read.slice = parts[1] == "slice";
    }
    *aspect = read;
    return true;
}

void svg_append_aspect_ratio(std::string &out, const AspectRatio &aspect)
{
    // With "none" a slice setting is not written, as it has no effect without an alignment.
    if (aspect.none) {
        out += "none";
        return;
    }
    out += 'x';
    out += ALIGN_NAMES[aspect.x];
    out += 'Y';
    out += ALIGN_NAMES[aspect.y];
    if (aspect.slice)
        out += " slice";
}

std::string svg_trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/* ================= transforms ================= */

namespace
{

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

/* One transform function from its name and arguments; false when they do not fit. */
bool transform_function(const std::string &name, const std::vector<double> &v, SvgMatrix *m)
{
    // The argument count is part of the match, so a known name with the wrong number of arguments
    // ends in the same refusal as an unknown name. Missing optional arguments follow SVG: scale(2)
    // scales both axes by 2, translate(5) leaves y alone.
    size_t n = v.size();
    if (name == "matrix" && n == 6) {
        *m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
        *m = {1, 0, 0, 1, v[0], n == 2 ? v[1] : 0};
    } else if (name == "scale" && (n == 1 || n == 2)) {
        *m = {v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    } else if (name == "rotate" && (n == 1 || n == 3)) {
        // Rotation about a centre is built from three matrices that move the centre to the origin,
        // turn, and move back. With one argument the centre is (0, 0) and both moves do nothing.
        double r = radians(v[0]), cx = n == 3 ? v[1] : 0, cy = n == 3 ? v[2] : 0;
        SvgMatrix rotation = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        *m = SvgMatrix{1, 0, 0, 1, cx, cy}.then(rotation).then(SvgMatrix{1, 0, 0, 1, -cx, -cy});
    } else if (name == "skewX" && n == 1) {
        *m = {1, 0, std::tan(radians(v[0])), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
        *m = {1, std::tan(radians(v[0])), 0, 1, 0, 0};
    } else {
        return false;
    }
    return true;
}

} // namespace

/* A transform list such as "translate(10 20) rotate(45)"; false when malformed. */
bool svg_parse_transform(const char *text, SvgMatrix *result)
{
    const char *end = text + strlen(text);
    const char *p = text;
    SvgMatrix m;
    // Separators are skipped before the first function and after each one, so functions may be
    // parted by spaces, one comma or nothing at all.
    svg_skip_separator(p, end);
    while (p < end) {
        const char *name_start = p;
        while (p < end && g_ascii_isalpha(*p))
            p++;
        std::string name(name_start, p);
        svg_skip_spaces(p, end);
        if (name.empty() || p == end || *p != '(')
            return false;
        p++;
        std::vector<double> args;
        svg_skip_spaces(p, end);
        while (p < end && *p != ')') {
            double value;
            if (!svg_parse_number(p, end, &value))
                return false;
            args.push_back(value);
            svg_skip_separator(p, end);
        }
        // The argument loop also stops at the end of the text, so a missing ")" has to be told
        // apart here before stepping over it.
        if (p == end)
            return false;
        p++;
        SvgMatrix step;
        if (!transform_function(name, args, &step))
            return false;
        // The order of the product matters: in SVG the rightmost function acts on a point first,
        // so "translate(10 0) scale(2)" takes x = 1 to 12 and not to 22. The caller's matrix is
        // written only after the whole list has been read.
        m = m.then(step);
        svg_skip_separator(p, end);
    }
    *result = m;
    return true;
}

/* ================= colours and paints ================= */

bool svg_is_8_bit(tColor c)
{
    // Widening an 8-bit channel to 16 bits multiplies it by 257, which repeats the byte: 0xab
    // becomes 0xabab. The multiples of 257 are therefore exactly the values that two hex digits
    // can hold without loss.
    return c.red % 257 == 0 && c.green % 257 == 0 && c.blue % 257 == 0;
}

/* #rrggbb, each channel the nearest 8-bit value. */
void svg_append_color(std::string &out, tColor c)
{
    // Adding 128 before dividing rounds to the nearest step: 128 gives 0 and 129 gives 1. The
    // largest channel, 65535, gives 255 and never 256, so each takes two digits, and the seven
    // characters and the null fill the buffer exactly.
    char buffer[8];
    snprintf(buffer, sizeof buffer, "#%02x%02x%02x", (c.red + 128) / 257, (c.green + 128) / 257,
             (c.blue + 128) / 257);
    out += buffer;
}

/* #rrggbb where that is exact, #rrrrggggbbbb otherwise. */
void svg_append_exact_color(std::string &out, tColor c)
{
    if (svg_is_8_bit(c)) {
        svg_append_color(out, c);
        return;
    }
    char buffer[16];
    snprintf(buffer, sizeof buffer, "#%04x%04x%04x", c.red, c.green, c.blue);
    out += buffer;
}

namespace
{

const tColor BLACK = {0, 0, 0};

// One keyword, in lower case, with its colour packed as 0xrrggbb, which parse_named_color() takes
// apart by shifting.
struct NamedColor {
    const char *name;
    uint32_t rgb;
};

/* The CSS colour keywords, sorted for a binary search. */
const NamedColor named_colors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

tColor from_rgb8(unsigned r, unsigned g, unsigned b)
{
    // Multiplying by 257 maps 0 to 0 and 255 to 65535, so black and white stay exact. The
    // arguments must not be above 255, or the cast to 16 bits would wrap; callers clamp or mask
    // them first.
    return {uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
}

bool hex_digits(const std::string &text, size_t from, size_t count, unsigned *value)
{
    *value = 0;
    // The caller must make sure that the text holds from + count characters. Upper and lower case
    // digits are both taken.
    for (size_t i = from; i < from + count; i++) {
        int digit = g_ascii_xdigit_value(text[i]);
        if (digit < 0)
            return false;
        *value = *value * 16 + unsigned(digit);
    }
    return true;
}

/* One channel of rgb(): a number 0-255 or a percentage, clamped. */
bool parse_rgb_channel(const char *&p, const char *end, double *value)
{
    svg_skip_spaces(p, end);
    double number;
    if (!svg_parse_number(p, end, &number))
        return false;
    if (p < end && *p == '%') {
        // The percentage is not rounded here: 50% gives 127.5, which parse_rgb_function() later
        // rounds to 128.
        number = number * 255.0 / 100.0;
        p++;
    }
    *value = std::clamp(number, 0.0, 255.0);
    return true;
}

/* An alpha: a number 0-1 or a percentage, clamped. */
bool parse_alpha(const char *&p, const char *end, double *alpha)
{
    svg_skip_spaces(p, end);
    double number;
    if (!svg_parse_number(p, end, &number))
        return false;
    if (p < end && *p == '%') {
        number /= 100;
        p++;
    }
    *alpha = std::clamp(number, 0.0, 1.0);
    return true;
}

/* The arguments of a colour function: what is inside "name(" and ")"; false for another. */
bool function_arguments(const std::string &text, const char *name, const char *&p, const char *&end)
{
    size_t length = strlen(name);
    // The size test leaves room for both brackets before text[length] is read. Because the bracket
    // must follow the name at once, "rgb" does not match "rgba(...)", and callers can try both
    // names in turn. p and end point into the text, which must outlive them.
    if (text.size() < length + 2 || g_ascii_strncasecmp(text.c_str(), name, length) != 0 ||
        text[length] != '(' || text.back() != ')')
        return false;
    p = text.c_str() + length + 1;
    end = text.c_str() + text.size() - 1;
    return true;
}

/* An optional alpha after the channels: ", a" or " / a" (the latter CSS Color 4's). */
bool parse_optional_alpha(const char *&p, const char *end, double *alpha)
{
    svg_skip_spaces(p, end);
    // Without an alpha the caller's value is left alone; svg_parse_color_alpha() has set it to 1
    // beforehand. This function also checks that nothing follows, so the colour functions need no
    // end test of their own.
    if (p == end)
        return true;
    if (*p == '/')
        p++;
    else
        svg_skip_separator(p, end);
    if (!parse_alpha(p, end, alpha))
        return false;
    svg_skip_spaces(p, end);
    return p == end;
}

/* rgb(r, g, b) and rgba(r, g, b, a), channels 0-255 or percentages. */
bool parse_rgb_function(const std::string &text, tColor *color, double *alpha)
{
    const char *p, *end;
    if (!function_arguments(text, "rgb", p, end) && !function_arguments(text, "rgba", p, end))
        return false;
    double channel[3];
    for (int i = 0; i < 3; i++) {
        if (i > 0)
            svg_skip_separator(p, end);
        if (!parse_rgb_channel(p, end, &channel[i]))
            return false;
    }
    if (!parse_optional_alpha(p, end, alpha))
        return false;
    *color = from_rgb8(unsigned(std::lround(channel[0])), unsigned(std::lround(channel[1])),
                       unsigned(std::lround(channel[2])));
    return true;
}

/* A percentage, clamped to 0..1; false without its '%'. */
bool parse_percentage(const char *&p, const char *end, double *share)
{
    svg_skip_spaces(p, end);
    double number;
    if (!svg_parse_number(p, end, &number) || p == end || *p != '%')
        return false;
    p++;
    *share = std::clamp(number / 100, 0.0, 1.0);
    return true;
}

/* One channel of a hue, saturation and lightness, as CSS Color defines it. */
double hsl_channel(double hue, double saturation, double lightness, double offset)
{
    // The offsets 0, 8 and 4 give red, green and blue. For hue 120, full saturation and lightness
    // 0.5, a is 0.5 and k is 4, 0 and 8: red and blue come to 0.5 - 0.5 = 0 and green to 0.5 + 0.5
    // = 1, which is pure green.
    double k = std::fmod(offset + hue / 30, 12);
    double a = saturation * std::min(lightness, 1 - lightness);
    return lightness - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
}

/* hsl(h, s%, l%) and hsla(h, s%, l%, a); the hue in degrees, taken round the circle. */
bool parse_hsl_function(const std::string &text, tColor *color, double *alpha)
{
    const char *p, *end;
    if (!function_arguments(text, "hsl", p, end) && !function_arguments(text, "hsla", p, end))
        return false;
    double hue, saturation, lightness;
    svg_skip_spaces(p, end);
    if (!svg_parse_number(p, end, &hue))
        return false;
    if (end - p >= 3 && strncmp(p, "deg", 3) == 0)
        p += 3;
    svg_skip_separator(p, end);
    if (!parse_percentage(p, end, &saturation))
        return false;
    svg_skip_separator(p, end);
    if (!parse_percentage(p, end, &lightness) || !parse_optional_alpha(p, end, alpha))
        return false;
    // fmod() keeps the sign of its first argument, so a negative hue needs a full turn added: -120
    // becomes 240. hsl_channel() relies on this, as its k must lie in 0 to 12.
    hue = std::fmod(hue, 360);
    if (hue < 0)
        hue += 360;
    unsigned rgb[3];
    const double offsets[3] = {0, 8, 4};
    for (int i = 0; i < 3; i++)
        rgb[i] = unsigned(std::lround(255 * hsl_channel(hue, saturation, lightness, offsets[i])));
    *color = from_rgb8(rgb[0], rgb[1], rgb[2]);
    return true;
}

bool parse_named_color(const std::string &text, tColor *color)
{
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return char(g_ascii_tolower(char(ch))); });
    const NamedColor *end = named_colors + G_N_ELEMENTS(named_colors);
    // The binary search needs the table in ascending byte order with lower case names; an entry
    // put in the wrong place may not be found. The key is lowered above for the same reason, so
    // "Red" finds "red".
    const NamedColor *hit = std::lower_bound(named_colors, end, name,
                                             [](const NamedColor &entry, const std::string &key) {
                                                 return key.compare(entry.name) > 0;
                                             });
    if (hit == end || name != hit->name)
        return false;
    *color = from_rgb8(hit->rgb >> 16, (hit->rgb >> 8) & 0xff, hit->rgb & 0xff);
    return true;
}

/*
 * The hex digits after '#' as `count` channels (red, green, blue and for 4
 * an alpha) of equal width: 1 digit (repeated), 2 or 4.
 */
bool parse_hex_digits(const std::string &text, size_t count, tColor *color, double *alpha)
{
    // The width follows from the length, so the caller must have checked that the digits divide
    // evenly among the channels. The fourth channel starts at 255, though with three channels the
    // alpha is set to 1 directly.
    size_t width = (text.size() - 1) / count;
    unsigned channel[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < count; i++) {
        if (!hex_digits(text, 1 + i * width, width, &channel[i]))
            return false;
        // One digit stands for itself twice, and 17 is 0x11: in "#f80" the 8 becomes 136, or 0x88,
        // just as in "#ff8800".
        if (width == 1)
            channel[i] *= 17;
    }
    if (width == 4)
        *color = {uint16_t(channel[0]), uint16_t(channel[1]), uint16_t(channel[2])};
    else
        *color = from_rgb8(channel[0], channel[1], channel[2]);
    *alpha = count == 4 ? channel[3] / 255.0 : 1;
    return true;
}

} // namespace

/* #rgb, #rrggbb, and in Pentari's namespace #rrrrggggbbbb. */
bool svg_parse_hex_color(const std::string &text, tColor *color)
{
    // For empty text the subtraction wraps round to a huge size, which the length test then
    // refuses. The first character is skipped without being looked at, so the caller must know
    // that it is '#'.
    size_t digits = text.size() - 1;
    if (digits != 3 && digits != 6 && digits != 12)
        return false;
    double alpha;
    return parse_hex_digits(text, 3, color, &alpha);
}

bool svg_parse_color(const std::string &text, tColor *color)
{
    double alpha;
    return svg_parse_color_alpha(text, color, &alpha);
}

bool svg_parse_color_alpha(const std::string &text, tColor *color, double *alpha)
{
    *alpha = 1;
    if (text.empty())
        return false;
    if (text[0] == '#') {
        // Four or eight digits carry an alpha as their last channel: "#ff8800cc" gives 204 / 255 =
        // 0.8. Other lengths go on to svg_parse_hex_color().
        size_t digits = text.size() - 1;
        if (digits == 4 || digits == 8)
            return parse_hex_digits(text, 4, color, alpha);
        return svg_parse_hex_color(text, color);
    }
    if (g_ascii_strcasecmp(text.c_str(), "transparent") == 0) {
        *color = BLACK;
        *alpha = 0;
        return true;
    }
    // The order is free, since each reader refuses text of another shape. A named colour leaves
    // the alpha at the 1 set above.
    return parse_rgb_function(text, color, alpha) || parse_hsl_function(text, color, alpha) ||
           parse_named_color(text, color);
}

namespace
{

/* "#id", quoted or not, gives id; any other URL "". */
std::string local_reference(const std::string &raw)
{
    std::string url = svg_trimmed(raw);
    // The size test keeps a single quote character from being taken as both the opening and the
    // closing one. Space inside the quotes is trimmed as well.
    if (url.size() >= 2 && (url[0] == '\'' || url[0] == '"') && url.back() == url[0])
        url = svg_trimmed(url.substr(1, url.size() - 2));
    return url.size() > 1 && url[0] == '#' ? url.substr(1) : "";
}

} // namespace

/* none, a colour, or url(...) with an optional fallback colour; false when unreadable. */
bool svg_parse_paint(const std::string &raw, SvgPaint *paint)
{
    std::string text = svg_trimmed(raw);
    if (text == "none" || text == "transparent") {
        *paint = {SvgPaint::NONE, BLACK, false};
        return true;
    }
    if (text.compare(0, 4, "url(") == 0) {
        size_t close = text.find(')');
        if (close == std::string::npos)
            return false;
        std::string fallback = svg_trimmed(text.substr(close + 1));
        // In "url(#g) red" the bracket closes at 6, so the 2 characters from 4 give "#g" and the
        // rest is the fallback. The type stays NONE unless a fallback colour follows, while the
        // reference is kept either way.
        SvgPaint server = {SvgPaint::NONE, BLACK, true, local_reference(text.substr(4, close - 4))};
        if (!fallback.empty() && fallback != "none") {
            if (fallback == "currentColor")
                server.current = true;
            else if (!svg_parse_color_alpha(fallback, &server.color, &server.alpha))
                return false;
            server.type = SvgPaint::COLOR;
        }
        *paint = server;
        return true;
    }
    if (text == "currentColor") {
        *paint = {SvgPaint::COLOR, BLACK, false};
        // The keyword has no value of its own at this point, so black only fills the field and
        // this flag tells that the colour has to come from elsewhere.
        paint->current = true;
        return true;
    }
    tColor color;
    double alpha;
    if (!svg_parse_color_alpha(text, &color, &alpha))
        return false;
    *paint = {SvgPaint::COLOR, color, false, "", alpha};
    return true;
}

/* ================= path data ================= */

namespace
{

/*
 * Reads path data command by command.  It keeps the current point, the
 * start of the subpath, and the control point that a smooth curve (S, T)
 * reflects; every segment lands in `path` whole, so that an error leaves
 * the segments before it as they are.
 */
class PathParser
{
  public:
    // Keeps pointers into the text and no copy of it, so the text must stay alive while the parser
    // is used.
    PathParser(const char *text, double arc_tolerance, size_t max_points)
        : p(text), end(text + strlen(text)), tolerance(arc_tolerance), budget(max_points)
    {
    }

    Path path;
    bool too_long = false;
    size_t points = 0;

    bool parse()
    {
        char command = 0;
        svg_skip_spaces(p, end);
        while (p < end) {
            // A letter starts a new command; anything else is taken as further arguments for the
            // last one. "M0 0 10 0 l5 5" thus moves to (0, 0), draws to (10, 0) and then to (15,
            // 5). Each pass reads something or fails, so the loop ends.
            if (g_ascii_isalpha(*p)) {
                command = *p++;
                svg_skip_spaces(p, end);
                if (is_close(command)) {
                    if (!close())
                        return false;
                    continue;
                }
            } else if (command == 0 || is_close(command)) {
                return false; /* numbers before any command, or after a close */
            }
            if (!segment(command))
                return false;
            if (command == 'M')
                command = 'L'; /* further pairs after a moveto are linetos */
            else if (command == 'm')
                command = 'l';
        }
        return true;
    }

  private:
    const char *p, *end;
    double tolerance;
    size_t budget;
    Point current, start;
    /* The control point of the segment before when it was a cubic (S reflects it) or a
     * quadratic (T reflects it); `smooth_after` says which, 0 for neither. */
    Point reflected;
    char smooth_after = 0;

    static bool is_close(char command) { return command == 'Z' || command == 'z'; }

    bool number(double *value)
    {
        if (!svg_parse_number(p, end, value))
            return false;
        svg_skip_separator(p, end);
        return true;
    }

    /* An arc's flag is one digit, which may touch the next number: "a1 1 0 00 1 1". */
    bool flag(bool *value)
    {
        if (p == end || (*p != '0' && *p != '1'))
            return false;
        *value = *p++ == '1';
        svg_skip_separator(p, end);
        return true;
    }

    bool point(bool relative, Point *value)
    {
        if (!number(&value->x) || !number(&value->y))
            return false;
        // The current point does not move until a segment is added, so all relative points of one
        // curve are measured from the curve's start and not from one another.
        if (relative)
            *value = current + *value;
        return true;
    }

    /* Room for `count` more points; past the budget the path is cut there. */
    bool room_for(size_t count)
    {
        // A refused request adds nothing to the count, so the total never passes the budget. The
        // flag tells the caller that the path was cut for its length and not for bad syntax, as
        // parse() returns false for both.
        if (points + count > budget) {
            too_long = true;
            return false;
        }
        points += count;
        return true;
    }

    /* The subpath a segment continues: after a close, a new one from the closed one's start. */
    Subpath &open_subpath()
    {
        // Needs at least one subpath, which segment() ensures by refusing anything but a moveto on
        // an empty path. In "M0 0 H10 V10 Z L5 5" the last line opens a second subpath at (0, 0),
        // leaving the closed one as it is.
        if (path.back().closed)
            path.push_back({start, {}, false});
        return path.back();
    }

    bool move_to(Point to)
    {
        if (!room_for(1))
            return false;
        path.push_back({to, {}, false});
        start = current = to;
        return true;
    }

    bool line_to(Point to)
    {
        // Room is asked for before the path is touched, here as in the other adders, so a refusal
        // leaves no half-made segment.
        if (!room_for(1))
            return false;
        open_subpath().segments.push_back({false, {}, {}, to});
        current = to;
        return true;
    }

    bool cubic_to(Point control1, Point control2, Point to)
    {
        if (!room_for(3))
            return false;
        append_cubic(control1, control2, to);
        return true;
    }

    void append_cubic(Point control1, Point control2, Point to)
    {
        // Does no counting of its own: callers must have got room for the 3 points first. arc_to()
        // relies on this to count all its cubics at once.
        open_subpath().segments.push_back({true, control1, control2, to});
        current = to;
    }

    bool close()
    {
        if (path.empty())
            return false; /* a path begins with a moveto */
        path.back().closed = true;
        // SVG puts the pen back at the subpath's start after a close, so a relative command that
        // follows is measured from there. The reset of smooth_after makes a later S or T start
        // without a reflection.
        current = start;
        smooth_after = 0;
        return true;
    }

    /* Zero radii make a line; equal ends, nothing. */
    bool arc_to(SvgArc arc)
    {
        if (arc.from.x == arc.to.x && arc.from.y == arc.to.y)
            return true;
        if (arc.rx == 0 || arc.ry == 0)
            return line_to(arc.to);
        std::vector<Cubic> cubics;
        arc_to_cubics(arc, cubics, tolerance);
        // How many cubics an arc needs depends on its shape and the tolerance, so they are made
        // first and counted afterwards: 4 cubics take 12 points. The arc goes in whole or not at
        // all.
        if (!room_for(3 * cubics.size()))
            return false;
        for (const Cubic &c : cubics)
            append_cubic(c.p1, c.p2, c.p3);
        current = arc.to; /* exactly, whatever the rounding on the way */
        // The stored end is set to the same exact point as the current one, so the next segment
        // joins without a gap. The test guards against taking the last segment when the arc gave
        // none.
        if (!cubics.empty())
            path.back().segments.back().end = arc.to;
        return true;
    }

    /* The control point that a smooth segment of the kind takes first. */
    Point smooth_control(char kind) const
    {
        // The reflection mirrors the old control point through the current point: with the current
        // point at (10, 0) and the control at (8, 3) it gives (12, -3). After a segment of another
        // kind, such as an S behind a Q, SVG uses the current point itself.
        return smooth_after == kind ? current + (current - reflected) : current;
    }

    /* One set of arguments of the command; false, the path unchanged, when they are bad. */
    bool segment(char command)
    {
        bool relative = g_ascii_islower(command);
        char upper = g_ascii_toupper(command);
        if (path.empty() && upper != 'M')
            return false; /* a path begins with a moveto */
        // Stays 0 for moves, lines and arcs, so that a smooth curve after one of them finds
        // nothing to reflect.
        char smooth = 0;
        Point a, b, to;
        double value;
        bool ok = false;
        switch (upper) {
        case 'M':
            ok = point(relative, &to) && move_to(to);
            break;
        case 'L':
            ok = point(relative, &to) && line_to(to);
            break;
        case 'H':
            ok = number(&value) && line_to({relative ? current.x + value : value, current.y});
            break;
        case 'V':
            ok = number(&value) && line_to({current.x, relative ? current.y + value : value});
            break;
        case 'C':
            ok = point(relative, &a) && point(relative, &b) && point(relative, &to) &&
                 cubic_to(a, b, to);
            smooth = 'C';
            break;
        case 'S':
            // Must be worked out before cubic_to() runs, because that moves the current point the
            // reflection is made through.
            a = smooth_control('C');
            ok = point(relative, &b) && point(relative, &to) && cubic_to(a, b, to);
            smooth = 'C';
            break;
        case 'Q':
            ok = point(relative, &a) && point(relative, &to) && quadratic_to(a, to);
            smooth = 'Q';
            break;
        case 'T':
            a = smooth_control('Q');
            ok = point(relative, &to) && quadratic_to(a, to);
            smooth = 'Q';
            break;
        case 'A':
            ok = arc(relative);
            break;
        default:
            return false;
        }
        // A cubic leaves its second control point for the next S. A quadratic leaves its own
        // single control point, not those of the cubic it is stored as, and a T leaves the
        // reflected one, so a chain of T commands goes on mirroring.
        if (smooth == 'C')
            reflected = b;
        else if (smooth == 'Q')
            reflected = a;
        smooth_after = smooth;
        return ok;
    }

    bool quadratic_to(Point control, Point to)
    {
        // Paths hold only lines and cubics, so a quadratic is stored as a cubic and uses up 3
        // points of the budget. The given end is passed on in place of the converted one, which
        // keeps it exact.
        Cubic c = quadratic_to_cubic(current, control, to);
        return cubic_to(c.p1, c.p2, to);
    }

    bool arc(bool relative)
    {
        SvgArc arc;
        arc.from = current;
        // The chain reads the seven arguments in the order of SVG's grammar and stops at the first
        // bad one, so arc_to() sees only a complete arc. The flags need their own reader because
        // they may be written without a separator.
        return number(&arc.rx) && number(&arc.ry) && number(&arc.x_axis_rotation) &&
               flag(&arc.large_arc) && flag(&arc.sweep) && point(relative, &arc.to) && arc_to(arc);
    }
};

} // namespace

SvgPathRead svg_parse_path(const char *text, Path &path, double arc_tolerance, size_t max_points)
{
    PathParser parser(text, arc_tolerance, max_points);
    SvgPathRead read;
    // An error does not empty the result: the segments read before it are handed over, as SVG asks
    // for drawing up to the fault. Callers must look at complete, and at too_long for the reason,
    // before taking the path as whole. Whatever the caller's path held before is replaced.
    read.complete = parser.parse();
    read.too_long = parser.too_long;
    read.points = parser.points;
    path = std::move(parser.path);
    return read;
}
