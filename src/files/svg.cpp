/*
 * SVG writing and reading.
 *
 * Writing: each element becomes one SVG element in drawing order, runs of
 * one group inside a <g>.  Every number is written in its shortest form that
 * reads back as the same double, so the plain attributes already carry the
 * exact geometry; Pentari's namespace adds only what SVG cannot say: 16-bit
 * colour channels that 8 bits do not hold, a fill colour that is not shown,
 * the group numbers, an ellipse's exact corner, a polyline's filled flag.
 *
 * Reading: GLib's GMarkup parses (it expands no entities; a DTD with an
 * internal subset is refused).  A stack of frames carries the inherited
 * style, the transform and the group of each open element.  write_element()
 * and the shape_readers table are the one place each that knows the kinds.
 *
 * Start reading at svg_write(), then Reader::start_element().
 */
#include "files/svg.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <glib.h>
#include <glib/gstdio.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "files/export.h"
#include "main.h"

const char SVG_PENTARI_NAMESPACE[] = "urn:x-pentari:drawing";

namespace
{

const char SVG_NAMESPACE[] = "http://www.w3.org/2000/svg";
const char PREFIX[] = "pentari"; /* the prefix this writer binds to Pentari's namespace */
const tColor WHITE = {65535, 65535, 65535};
const tColor BLACK = {0, 0, 0};
const int MIN_WIDTH = 1, MAX_WIDTH = 20; /* outline widths, world units */
const int32_t MAX_GROUP = 1 << 30;       /* keeps "largest group + 1" far from overflow */
const int ELLIPSE_SEGMENTS = 36;         /* corners of a rotated or skewed ellipse */

/* ================= writing ================= */

void append_number(std::string &out, double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool is_8_bit(tColor c)
{
    return c.red % 257 == 0 && c.green % 257 == 0 && c.blue % 257 == 0;
}

/* #rrggbb, each channel the nearest 8-bit value. */
void append_color(std::string &out, tColor c)
{
    char buffer[8];
    snprintf(buffer, sizeof buffer, "#%02x%02x%02x", (c.red + 128) / 257, (c.green + 128) / 257,
             (c.blue + 128) / 257);
    out += buffer;
}

/* #rrggbb where that is exact, #rrrrggggbbbb otherwise. */
void append_exact_color(std::string &out, tColor c)
{
    if (is_8_bit(c)) {
        append_color(out, c);
        return;
    }
    char buffer[16];
    snprintf(buffer, sizeof buffer, "#%04x%04x%04x", c.red, c.green, c.blue);
    out += buffer;
}

void append_attribute(std::string &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    append_number(out, value);
    out += '"';
}

void append_pentari(std::string &out, const char *name)
{
    out += ' ';
    out += PREFIX;
    out += ':';
    out += name;
    out += "=\"";
}

std::vector<CElem::tPoint> points_of(const CElem &elem)
{
    std::vector<CElem::tPoint> points;
    points.reserve(elem.npoints);
    const tPointNode *node = elem.points;
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next)
        points.push_back({node->x, node->y});
    return points;
}

void append_points(std::string &out, const CElem &elem)
{
    out += " points=\"";
    const tPointNode *node = elem.points;
    for (unsigned i = 0; node && i < elem.npoints; i++, node = node->next) {
        if (i > 0)
            out += ' ';
        append_number(out, node->x);
        out += ',';
        append_number(out, node->y);
    }
    out += '"';
}

/* Outline, fill, width, dashes and visibility, and in Pentari's namespace what they lose. */
void append_style(std::string &out, const CElem &elem, bool with_namespace)
{
    bool shows_fill = elem.kind != CElem::KIND_LINES && elem.filled;
    out += " fill=\"";
    if (shows_fill)
        append_color(out, elem.bg);
    else
        out += "none";
    out += "\" stroke=\"";
    append_color(out, elem.fg);
    out += '"';
    if (elem.width != 1)
        append_attribute(out, "stroke-width", elem.width);
    if (!elem.solid)
        out += " stroke-dasharray=\"4 4\"";
    if (!elem.visible)
        out += " visibility=\"hidden\"";
    if (!with_namespace)
        return;
    if (!is_8_bit(elem.fg)) {
        append_pentari(out, "fg");
        append_exact_color(out, elem.fg);
        out += '"';
    }
    if (!shows_fill || !is_8_bit(elem.bg)) {
        append_pentari(out, "bg");
        append_exact_color(out, elem.bg);
        out += '"';
    }
    if (elem.kind == CElem::KIND_LINES && elem.filled) {
        append_pentari(out, "filled");
        out += "1\"";
    }
}

/* Centre and radii; Pentari's namespace keeps the corner when they do not give it back. */
void append_ellipse_geometry(std::string &out, const std::vector<CElem::tPoint> &p,
                             bool with_namespace)
{
    double rx = std::fabs(p[1].x - p[0].x), ry = std::fabs(p[1].y - p[0].y);
    append_attribute(out, "cx", p[0].x);
    append_attribute(out, "cy", p[0].y);
    append_attribute(out, "rx", rx);
    append_attribute(out, "ry", ry);
    if (with_namespace && (p[0].x + rx != p[1].x || p[0].y + ry != p[1].y)) {
        append_pentari(out, "corner");
        append_number(out, p[1].x);
        out += ',';
        append_number(out, p[1].y);
        out += '"';
    }
}

/* XML turns a CR and a CR LF into an LF when it reads them; a reference keeps the CR. */
void append_escaped(std::string &out, const std::string &text)
{
    gchar *escaped = g_markup_escape_text(text.data(), gssize(text.size()));
    for (const char *c = escaped; *c; c++) {
        if (*c == '\r')
            out += "&#13;";
        else
            out += *c;
    }
    g_free(escaped);
}

/* Painted in one colour with no outline, as a text and its box are. */
void append_fill_only(std::string &out, tColor colour, bool visible)
{
    out += " fill=\"";
    append_color(out, colour);
    out += "\" stroke=\"none\"";
    if (!visible)
        out += " visibility=\"hidden\"";
}

/* A filled text's box: a rectangle that Pentari itself skips when it reads its own file. */
void write_text_box(std::string &out, const CElemText &text, bool with_namespace)
{
    CElem::tPoint a = text.anchor();
    out += "<rect";
    append_attribute(out, "x", a.x);
    append_attribute(out, "y", a.y);
    append_attribute(out, "width", text.boxWidth());
    append_attribute(out, "height", text.boxHeight());
    append_fill_only(out, text.bg, text.visible);
    if (with_namespace) {
        append_pentari(out, "text-box");
        out += "1\"";
    }
    out += "/>\n";
}

/*
 * The lines that Pango begins inside text[start, end), a line without LF:
 * at each CR (but the CR of a CR LF, which ends the line), U+2028 and U+2029.
 */
size_t pango_breaks_within(const std::string &text, size_t start, size_t end)
{
    static const char LINE_SEPARATOR[] = "\xE2\x80\xA8", PARAGRAPH_SEPARATOR[] = "\xE2\x80\xA9";
    size_t breaks = 0;
    for (size_t i = start; i < end; i++) {
        bool ends_line = i + 1 == end && end < text.size();
        bool carriage_return = text[i] == '\r' && !ends_line;
        bool separator =
            text.compare(i, 3, LINE_SEPARATOR) == 0 || text.compare(i, 3, PARAGRAPH_SEPARATOR) == 0;
        breaks += carriage_return || separator;
    }
    return breaks;
}

/*
 * <text> with one <tspan> per line of the text (split at LF) at its
 * baseline; the letters take the outline colour as their fill.  Pentari's
 * namespace keeps the exact anchor, font and colours.  Pango may lay a line
 * out as several (pango_breaks_within()); a line takes the baseline of the
 * first, and the last baseline stands for any the layout does not have.
 */
void write_text(std::string &out, const CElemText &text, bool with_namespace)
{
    if (text.filled)
        write_text_box(out, text, with_namespace);
    CElem::tPoint a = text.anchor();
    std::vector<double> baselines = text.baselines();
    auto baseline = [&](size_t pango_line) {
        return baselines.empty() ? a.y : baselines[std::min(pango_line, baselines.size() - 1)];
    };
    out += "<text xml:space=\"preserve\"";
    append_attribute(out, "x", a.x);
    append_attribute(out, "y", baseline(0));
    out += " font-family=\"";
    append_escaped(out, text.family());
    out += '"';
    append_attribute(out, "font-size", text.size());
    if (text.weight() != PANGO_WEIGHT_NORMAL)
        append_attribute(out, "font-weight", int(text.weight()));
    if (text.style() == PANGO_STYLE_ITALIC)
        out += " font-style=\"italic\"";
    else if (text.style() == PANGO_STYLE_OBLIQUE)
        out += " font-style=\"oblique\"";
    append_fill_only(out, text.fg, text.visible);
    if (with_namespace) {
        append_pentari(out, "anchor");
        append_number(out, a.x);
        out += ',';
        append_number(out, a.y);
        out += '"';
        append_pentari(out, "font");
        append_escaped(out, text.fontString());
        out += '"';
        append_pentari(out, "fg");
        append_exact_color(out, text.fg);
        out += '"';
        append_pentari(out, "bg");
        append_exact_color(out, text.bg);
        out += '"';
        append_pentari(out, "filled");
        out += text.filled ? "1\"" : "0\"";
    }
    out += '>';
    const std::string &content = text.text();
    size_t pango_line = 0;
    for (size_t start = 0; start <= content.size();) {
        size_t end = std::min(content.find('\n', start), content.size());
        out += "<tspan";
        append_attribute(out, "x", a.x);
        append_attribute(out, "y", baseline(pango_line));
        out += '>';
        append_escaped(out, content.substr(start, end - start));
        out += "</tspan>";
        pango_line += 1 + pango_breaks_within(content, start, end);
        start = end + 1;
    }
    out += "</text>\n";
}

/* The one place that knows how each kind is written. */
void write_element(std::string &out, const CElem &elem, bool with_namespace)
{
    switch (elem.kind) {
    case CElem::KIND_LINES:
        out += "<polyline";
        append_points(out, elem);
        break;
    case CElem::KIND_POLYGON:
        out += "<polygon";
        append_points(out, elem);
        break;
    case CElem::KIND_ELLIPSE:
        if (points_of(elem).size() < 2)
            return;
        out += "<ellipse";
        append_ellipse_geometry(out, points_of(elem), with_namespace);
        break;
    case CElem::KIND_TEXT:
        write_text(out, static_cast<const CElemText &>(elem), with_namespace);
        return;
    default:
        return;
    }
    append_style(out, elem, with_namespace);
    out += "/>\n";
}

/* The root element: a page the size of the box, whose top-left corner is `corner` in user space. */
void write_header(std::string &out, const ExportBox &box, CElem::tPoint corner, bool with_namespace)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"";
    out += SVG_NAMESPACE;
    out += '"';
    if (with_namespace) {
        out += " xmlns:";
        out += PREFIX;
        out += "=\"";
        out += SVG_PENTARI_NAMESPACE;
        out += '"';
        append_pentari(out, "version");
        append_number(out, SVG_FORMAT_VERSION);
        out += '"';
    }
    out += " version=\"1.1\"";
    append_attribute(out, "width", box.x1 - box.x0);
    append_attribute(out, "height", box.y1 - box.y0);
    out += " viewBox=\"";
    append_number(out, corner.x);
    out += ' ';
    append_number(out, corner.y);
    out += ' ';
    append_number(out, box.x1 - box.x0);
    out += ' ';
    append_number(out, box.y1 - box.y0);
    out += '"';
    /* The canvas draws every outline with round caps and joins. */
    out += " stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

/* The elements in drawing order, each run of one group inside a <g>. */
void write_elements(std::string &out, const std::vector<CElem *> &list, bool with_namespace)
{
    int32_t open_group = 0; /* the group whose <g> is open; 0: none */
    for (const CElem *elem : list) {
        if (elem->group != open_group && open_group != 0) {
            out += "</g>\n";
            open_group = 0;
        }
        if (elem->group != 0 && open_group == 0) {
            out += "<g";
            if (with_namespace) {
                append_pentari(out, "group");
                append_number(out, elem->group);
                out += '"';
            }
            out += ">\n";
            open_group = elem->group;
        }
        write_element(out, *elem, with_namespace);
    }
    if (open_group != 0)
        out += "</g>\n";
}

} // namespace

std::string svg_number(double value)
{
    std::string text;
    append_number(text, value);
    return text;
}

std::string svg_write(const std::vector<CElem *> &list, bool with_namespace)
{
    std::string out;
    out.reserve(64 + list.size() * 96);
    ExportBox box = export_box(list);
    write_header(out, box, {box.x0, box.y0}, with_namespace);
    write_elements(out, list, with_namespace);
    out += "</svg>\n";
    return out;
}

/* The box's corner moves to the origin by a translate, so every number stays as saved. */
std::string svg_write_picture(const std::vector<CElem *> &list)
{
    std::string out;
    out.reserve(128 + list.size() * 96);
    ExportBox box = export_box(list);
    write_header(out, box, {0, 0}, false);
    out += "<g transform=\"translate(";
    append_number(out, -box.x0);
    out += ' ';
    append_number(out, -box.y0);
    out += ")\">\n";
    write_elements(out, list, false);
    out += "</g>\n</svg>\n";
    return out;
}

void svg_free_elements(std::vector<CElem *> &list)
{
    for (CElem *elem : list)
        delete elem;
    list.clear();
}

int SvgReadResult::skipped_count() const
{
    int count = 0;
    for (const auto &reason : skipped)
        count += reason.second;
    return count;
}

namespace
{
/* Reasons are recorded in the plural; a count of one reads "1 curve". */
std::string reason_for_count(const std::string &plural, int count)
{
    static const std::map<std::string, std::string> singulars = {
        {"curves", "curve"},
        {"images", "image"},
        {"references", "reference"},
        {"unknown elements", "unknown element"},
        {"invalid values", "invalid value"},
        {"gradient or pattern paints", "gradient or pattern paint"},
        {"text on paths", "text on a path"},
        {"elements out of range", "element out of range"},
        {"texts over 1 MiB", "text over 1 MiB"},
    };
    auto singular = singulars.find(plural);
    return count == 1 && singular != singulars.end() ? singular->second : plural;
}
} // namespace

std::string SvgReadResult::skipped_summary() const
{
    int count = skipped_count();
    if (count == 0)
        return "";
    std::string text =
        std::to_string(count) + (count == 1 ? " element" : " elements") + " could not be read (";
    bool first = true;
    for (const auto &reason : skipped) {
        if (!first)
            text += ", ";
        text += std::to_string(reason.second) + " " + reason_for_count(reason.first, reason.second);
        first = false;
    }
    return text + ")";
}

/* ================= reading: numbers, colours, transforms ================= */

namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_spaces(const char *&p, const char *end)
{
    while (p < end && is_space(*p))
        p++;
}

/* Spaces, at most one comma, spaces: what separates numbers in SVG lists. */
void skip_separator(const char *&p, const char *end)
{
    skip_spaces(p, end);
    if (p < end && *p == ',')
        p++;
    skip_spaces(p, end);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* The span of an SVG number at p (sign, digits, fraction, exponent); p when there is none. */
const char *number_end(const char *p, const char *end)
{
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
        if (e > exponent)
            q = e;
    }
    return q;
}

/* One finite number at p; advances p past it. */
bool parse_number(const char *&p, const char *end, double *value)
{
    const char *stop = number_end(p, end);
    if (stop == p)
        return false;
    const char *start = *p == '+' ? p + 1 : p; /* from_chars takes no plus sign */
    auto result = std::from_chars(start, stop, *value);
    if (result.ec != std::errc() || result.ptr != stop || !std::isfinite(*value))
        return false;
    p = stop;
    return true;
}

/* A whole attribute that is one number, optionally followed by "px". */
bool parse_length(const char *text, double *value)
{
    const char *end = text + strlen(text);
    const char *p = text;
    skip_spaces(p, end);
    if (!parse_number(p, end, value))
        return false;
    if (end - p >= 2 && p[0] == 'p' && p[1] == 'x')
        p += 2;
    skip_spaces(p, end);
    return p == end;
}

/* A list of numbers separated by spaces or commas; false on anything else. */
bool parse_number_list(const char *text, std::vector<double> &values)
{
    const char *end = text + strlen(text);
    const char *p = text;
    skip_spaces(p, end);
    while (p < end) {
        double value;
        if (!parse_number(p, end, &value))
            return false;
        values.push_back(value);
        skip_separator(p, end);
    }
    return true;
}

/* An affine map: x' = a x + c y + e, y' = b x + d y + f. */
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Matrix then(const Matrix &m) const /* this applied after m */
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    bool axis_aligned() const { return b == 0 && c == 0; }
    /* How much it scales lengths: the square root of how much it scales areas. */
    double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
    CElem::tPoint apply(CElem::tPoint p) const
    {
        return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
    }
};

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

/* One transform function from its name and arguments; false when they do not fit. */
bool transform_function(const std::string &name, const std::vector<double> &v, Matrix *m)
{
    size_t n = v.size();
    if (name == "matrix" && n == 6) {
        *m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
        *m = {1, 0, 0, 1, v[0], n == 2 ? v[1] : 0};
    } else if (name == "scale" && (n == 1 || n == 2)) {
        *m = {v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    } else if (name == "rotate" && (n == 1 || n == 3)) {
        double r = radians(v[0]), cx = n == 3 ? v[1] : 0, cy = n == 3 ? v[2] : 0;
        Matrix rotation = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
        *m = Matrix{1, 0, 0, 1, cx, cy}.then(rotation).then(Matrix{1, 0, 0, 1, -cx, -cy});
    } else if (name == "skewX" && n == 1) {
        *m = {1, 0, std::tan(radians(v[0])), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
        *m = {1, std::tan(radians(v[0])), 0, 1, 0, 0};
    } else {
        return false;
    }
    return true;
}

/* A transform list such as "translate(10 20) rotate(45)"; false when malformed. */
bool parse_transform(const char *text, Matrix *result)
{
    const char *end = text + strlen(text);
    const char *p = text;
    Matrix m;
    skip_separator(p, end);
    while (p < end) {
        const char *name_start = p;
        while (p < end && g_ascii_isalpha(*p))
            p++;
        std::string name(name_start, p);
        skip_spaces(p, end);
        if (name.empty() || p == end || *p != '(')
            return false;
        p++;
        std::vector<double> args;
        skip_spaces(p, end);
        while (p < end && *p != ')') {
            double value;
            if (!parse_number(p, end, &value))
                return false;
            args.push_back(value);
            skip_separator(p, end);
        }
        if (p == end)
            return false;
        p++;
        Matrix step;
        if (!transform_function(name, args, &step))
            return false;
        m = m.then(step);
        skip_separator(p, end);
    }
    *result = m;
    return true;
}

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
    return {uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
}

bool hex_digits(const std::string &text, size_t from, size_t count, unsigned *value)
{
    *value = 0;
    for (size_t i = from; i < from + count; i++) {
        int digit = g_ascii_xdigit_value(text[i]);
        if (digit < 0)
            return false;
        *value = *value * 16 + unsigned(digit);
    }
    return true;
}

/* #rgb, #rrggbb, and in Pentari's namespace #rrrrggggbbbb. */
bool parse_hex_color(const std::string &text, tColor *color)
{
    size_t digits = text.size() - 1;
    if (digits != 3 && digits != 6 && digits != 12)
        return false;
    size_t width = digits / 3;
    unsigned channel[3];
    for (int i = 0; i < 3; i++)
        if (!hex_digits(text, 1 + i * width, width, &channel[i]))
            return false;
    if (width == 1)
        *color = from_rgb8(channel[0] * 17, channel[1] * 17, channel[2] * 17);
    else if (width == 2)
        *color = from_rgb8(channel[0], channel[1], channel[2]);
    else
        *color = {uint16_t(channel[0]), uint16_t(channel[1]), uint16_t(channel[2])};
    return true;
}

/* rgb(r, g, b) with numbers 0-255 or percentages. */
bool parse_rgb_function(const std::string &text, tColor *color)
{
    if (text.compare(0, 4, "rgb(") != 0 || text.back() != ')')
        return false;
    const char *p = text.c_str() + 4, *end = text.c_str() + text.size() - 1;
    unsigned channel[3];
    for (unsigned &value : channel) {
        skip_spaces(p, end);
        double number;
        if (!parse_number(p, end, &number))
            return false;
        if (p < end && *p == '%') {
            number = number * 255.0 / 100.0;
            p++;
        }
        value = unsigned(std::lround(std::clamp(number, 0.0, 255.0)));
        skip_separator(p, end);
    }
    *color = from_rgb8(channel[0], channel[1], channel[2]);
    return p == end;
}

bool parse_named_color(const std::string &text, tColor *color)
{
    std::string name = text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return char(g_ascii_tolower(char(ch))); });
    const NamedColor *end = named_colors + G_N_ELEMENTS(named_colors);
    const NamedColor *hit = std::lower_bound(named_colors, end, name,
                                             [](const NamedColor &entry, const std::string &key) {
                                                 return key.compare(entry.name) > 0;
                                             });
    if (hit == end || name != hit->name)
        return false;
    *color = from_rgb8(hit->rgb >> 16, (hit->rgb >> 8) & 0xff, hit->rgb & 0xff);
    return true;
}

bool parse_color(const std::string &text, tColor *color)
{
    if (text.empty())
        return false;
    if (text[0] == '#')
        return parse_hex_color(text, color);
    return parse_rgb_function(text, color) || parse_named_color(text, color);
}

std::string trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/* ================= reading: style ================= */

/* What fills or outlines a shape. */
struct Paint {
    enum Type { NONE, COLOR } type;
    tColor color;
    bool from_server; /* a gradient or pattern, shown as its fallback colour or not at all */
};

/* The inherited style of SVG that maps onto an element's fields. */
struct Style {
    Paint fill = {Paint::COLOR, BLACK, false};
    Paint stroke = {Paint::NONE, BLACK, false};
    double stroke_width = 1;
    bool dashed = false;
    bool visible = true;
};

/* none, a colour, or url(...) with an optional fallback colour; false when unreadable. */
bool parse_paint(const std::string &raw, Paint *paint)
{
    std::string text = trimmed(raw);
    if (text == "none" || text == "transparent") {
        *paint = {Paint::NONE, BLACK, false};
        return true;
    }
    if (text.compare(0, 4, "url(") == 0) {
        size_t close = text.find(')');
        if (close == std::string::npos)
            return false;
        std::string fallback = trimmed(text.substr(close + 1));
        Paint server = {Paint::NONE, BLACK, true};
        if (!fallback.empty() && fallback != "none") {
            if (!parse_color(fallback, &server.color))
                return false;
            server.type = Paint::COLOR;
        }
        *paint = server;
        return true;
    }
    if (text == "currentColor") {
        *paint = {Paint::COLOR, BLACK, false};
        return true;
    }
    tColor color;
    if (!parse_color(text, &color))
        return false;
    *paint = {Paint::COLOR, color, false};
    return true;
}

/* One property; unknown properties and unreadable values leave the style as it was. */
void apply_property(Style &style, const std::string &name, const std::string &raw)
{
    std::string value = trimmed(raw);
    if (value == "inherit")
        return;
    if (name == "fill") {
        parse_paint(value, &style.fill);
    } else if (name == "stroke") {
        parse_paint(value, &style.stroke);
    } else if (name == "stroke-width") {
        double width;
        if (parse_length(value.c_str(), &width) && width >= 0)
            style.stroke_width = width;
    } else if (name == "stroke-dasharray") {
        style.dashed = value != "none" && value != "0";
    } else if (name == "visibility") {
        style.visible = value == "visible";
    }
}

/* "name: value; name: value", the form of the style attribute. */
void apply_declarations(Style &style, const char *text)
{
    gchar **declarations = g_strsplit(text, ";", -1);
    for (gchar **d = declarations; *d; d++) {
        const char *colon = strchr(*d, ':');
        if (!colon)
            continue;
        std::string value(colon + 1);
        size_t important = value.find("!important");
        if (important != std::string::npos)
            value.erase(important);
        apply_property(style, trimmed(std::string(const_cast<const char *>(*d), colon)), value);
    }
    g_strfreev(declarations);
}

} // namespace

/* ================= reading: the parser ================= */

namespace
{

/* The open element's attributes, split by namespace. */
struct Attributes {
    std::vector<std::pair<std::string, const char *>> plain;   /* no prefix */
    std::vector<std::pair<std::string, const char *>> pentari; /* Pentari's namespace, local name */

    const char *get(const char *name) const
    {
        for (const auto &a : plain)
            if (a.first == name)
                return a.second;
        return nullptr;
    }
    const char *get_pentari(const char *name) const
    {
        for (const auto &a : pentari)
            if (a.first == name)
                return a.second;
        return nullptr;
    }
};

/* The inherited style with the element's own presentation attributes and style declarations. */
Style style_of(Style style, const Attributes &attributes)
{
    for (const auto &a : attributes.plain)
        apply_property(style, a.first, a.second);
    if (const char *declarations = attributes.get("style"))
        apply_declarations(style, declarations);
    return style;
}

/* What an open element hands down to its content. */
struct Frame {
    Style style;
    Matrix transform;
    int group_key = 0; /* 0: none; >0 Pentari's group number; <0 another program's <g> */
    bool skip = false; /* content is not read */
};

/*
 * The namespace declarations in scope: for each prefix the URIs that the open
 * elements bind it to, innermost last, so that a lookup is one hash lookup
 * however many declarations are open.  Each element's own are dropped at its
 * end.  It holds at most the declarations of the open elements, which the
 * size of a document (SVG_MAX_BYTES) bounds.
 */
class NamespaceScope
{
  public:
    /* The element's xmlns and xmlns:* attributes, on top of its parent's. */
    void open(const char **names, const char **values)
    {
        marks.push_back(declared.size());
        for (int i = 0; names[i]; i++) {
            if (strcmp(names[i], "xmlns") == 0)
                declare("", values[i]);
            else if (strncmp(names[i], "xmlns:", 6) == 0)
                declare(names[i] + 6, values[i]);
        }
    }
    /* Drops the innermost open element's declarations. */
    void close()
    {
        if (marks.empty())
            return;
        for (; declared.size() > marks.back(); declared.pop_back()) {
            auto uris = bound.find(declared.back());
            uris->second.pop_back();
            if (uris->second.empty())
                bound.erase(uris);
        }
        marks.pop_back();
    }
    /* The URI bound to the prefix; "" for no prefix without a default, null when unbound. */
    const char *uri_of(const std::string &prefix) const
    {
        auto uris = bound.find(prefix);
        if (uris != bound.end())
            return uris->second.back().c_str();
        return prefix.empty() ? "" : nullptr;
    }

  private:
    std::unordered_map<std::string, std::vector<std::string>> bound;
    std::vector<std::string> declared; /* the prefixes of the open declarations, in order */
    std::vector<size_t> marks;         /* declared.size() where each open element began */

    void declare(const std::string &prefix, const char *uri)
    {
        bound[prefix].emplace_back(uri);
        declared.push_back(prefix);
    }
};

/* An element read, before groups from other programs get their numbers. */
struct ReadElement {
    CElem *elem;
    int group_key;
};

class Reader;
using ShapeReader = bool (Reader::*)(const Attributes &, const Frame &);

class Reader
{
  public:
    SvgReadResult result;
    std::vector<ReadElement> read;

    bool start_element(const char *name, const char **names, const char **values, GError **error);
    void end_element();
    void characters(const char *text, size_t length);
    bool passthrough(const char *text, size_t length, GError **error);
    bool finish(GError **error);
    void discard()
    {
        for (ReadElement &r : read)
            delete r.elem;
        read.clear();
    }

  private:
    std::vector<Frame> frames;
    NamespaceScope namespaces;
    bool seen_root = false;
    bool ours = false; /* the root declares Pentari's namespace */
    int foreign_groups = 0;

    /* The <text> being read: its lines so far, its attributes, its frame's depth. */
    struct PendingText {
        bool open = false;
        bool on_path = false; /* a <textPath> inside: not plain text */
        bool preserve = false;
        size_t depth = 0;
        int tspans = 0; /* lines of their own so far */
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, std::string>> plain, pentari;
        Frame frame;
        std::optional<Paint> box; /* the fill of the text box written just before */
    } pending;
    std::optional<Paint> text_box; /* the fill of a text box just read, for the text after it */

    void start_text(const Attributes &attributes, bool preserve, std::optional<Paint> box);
    void style_text(CElemText &elem, const Attributes &attributes, const PendingText &text);
    void start_text_part(const std::string &local, const Attributes &attributes);
    void finish_text();

    Attributes split_attributes(const char **names, const char **values) const;
    bool start_root(const std::string &uri, const std::string &local, const Attributes &attributes,
                    GError **error);
    void open_frame(const Attributes &attributes, const std::string &local);
    void skip_content(const char *reason);

  public:
    bool read_line(const Attributes &, const Frame &);
    bool read_polyline(const Attributes &, const Frame &);
    bool read_polygon(const Attributes &, const Frame &);
    bool read_rect(const Attributes &, const Frame &);
    bool read_circle(const Attributes &, const Frame &);
    bool read_ellipse(const Attributes &, const Frame &);
    bool read_path(const Attributes &, const Frame &);

    bool read_point_list(const Attributes &attributes, std::vector<CElem::tPoint> &points);
    bool add_ellipse(const Attributes &attributes, const Frame &frame, CElem::tPoint centre,
                     double rx, double ry);
    bool add_shape(int kind, std::vector<CElem::tPoint> points, const Attributes &attributes,
                   const Frame &frame);
    void style_element(CElem &elem, const Attributes &attributes, const Frame &frame);
    void skip_out_of_range();
};

/* The shapes an SVG file may hold and the reader of each: the one place that maps tags to kinds. */
struct ShapeEntry {
    const char *tag;
    ShapeReader reader;
};
const ShapeEntry shape_readers[] = {
    {"line", &Reader::read_line},       {"polyline", &Reader::read_polyline},
    {"polygon", &Reader::read_polygon}, {"rect", &Reader::read_rect},
    {"circle", &Reader::read_circle},   {"ellipse", &Reader::read_ellipse},
    {"path", &Reader::read_path},
};

const ShapeEntry *find_shape(const std::string &local)
{
    for (const ShapeEntry &entry : shape_readers)
        if (local == entry.tag)
            return &entry;
    return nullptr;
}

/* Elements whose content is never drawn by itself. */
const char *const not_rendered[] = {
    "defs",           "symbol",   "metadata", "title",  "desc",    "style",
    "script",         "clipPath", "mask",     "marker", "pattern", "linearGradient",
    "radialGradient", "filter",   "cursor",   "view",   "font",    "font-face",
};

/* Elements that draw something no kind can hold, by the reason reported. */
struct Unsupported {
    const char *tag;
    const char *reason;
};
const Unsupported unsupported[] = {
    {"image", "images"}, {"use", "references"}, {"foreignObject", "foreign content"},
    {"video", "media"},  {"audio", "media"},
};

/* Containers whose content is drawn in place. */
const char *const containers[] = {"g", "a", "switch", "svg"};

template <size_t N> bool listed(const char *const (&names)[N], const std::string &local)
{
    for (const char *name : names)
        if (local == name)
            return true;
    return false;
}

/* Messages quote at most this many characters of anything taken from a file. */
const size_t EXCERPT_CHARACTERS = 40;

/* The start of text from a file, with "…" when there is more, for a message. */
std::string excerpt(const char *text, size_t length, size_t characters = EXCERPT_CHARACTERS)
{
    /* A character takes at most four bytes, so these hold the excerpt. */
    size_t head = std::min(length, 4 * characters);
    gchar *valid = g_utf8_make_valid(text, gssize(head));
    const char *end = valid;
    for (size_t count = 0; *end && count < characters; count++)
        end = g_utf8_next_char(end);
    bool whole = *end == '\0' && head == length;
    std::string out(const_cast<const char *>(valid), end);
    g_free(valid);
    return whole ? out : out + "…";
}

std::string excerpt(const std::string &text)
{
    return excerpt(text.data(), text.size());
}

/*
 * GMarkup's message with each name it quotes (between “ and ”) cut to an
 * excerpt, so that a file with a name of megabytes gives a message of a line.
 * The whole message is cut too, in case some text is quoted otherwise.
 */
std::string shortened_message(const std::string &message)
{
    static const char OPEN[] = "“", CLOSE[] = "”";
    const size_t MESSAGE_CHARACTERS = 6 * EXCERPT_CHARACTERS;
    std::string out;
    size_t at = 0;
    for (size_t open; (open = message.find(OPEN, at)) != std::string::npos;) {
        size_t inside = open + strlen(OPEN);
        size_t close = message.find(CLOSE, inside);
        if (close == std::string::npos)
            break;
        out += message.substr(at, inside - at);
        out += excerpt(message.data() + inside, close - inside);
        at = close;
    }
    out += message.substr(at);
    return excerpt(out.data(), out.size(), MESSAGE_CHARACTERS);
}

void set_error(GError **error, const std::string &message)
{
    g_set_error(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "%s", message.c_str());
}

Attributes Reader::split_attributes(const char **names, const char **values) const
{
    Attributes attributes;
    for (int i = 0; names[i]; i++) {
        const char *colon = strchr(names[i], ':');
        if (!colon) {
            if (strcmp(names[i], "xmlns") != 0)
                attributes.plain.emplace_back(names[i], values[i]);
            continue;
        }
        const char *uri = namespaces.uri_of(std::string(names[i], colon));
        if (ours && uri && strcmp(uri, SVG_PENTARI_NAMESPACE) == 0)
            attributes.pentari.emplace_back(colon + 1, values[i]);
    }
    return attributes;
}

bool Reader::start_root(const std::string &uri, const std::string &local,
                        const Attributes &attributes, GError **error)
{
    if (local != "svg" || (!uri.empty() && uri != SVG_NAMESPACE)) {
        set_error(error,
                  "this is not an SVG drawing (its root element is <" + excerpt(local) + ">)");
        return false;
    }
    const char *version = attributes.get_pentari("version");
    if (!version)
        return true;
    double number;
    if (!parse_length(version, &number) || number < 1) {
        set_error(error, "the drawing's format version is unreadable");
        return false;
    }
    if (number > SVG_FORMAT_VERSION) {
        set_error(error, "the drawing was saved in format " + excerpt(version, strlen(version)) +
                             " by a newer Pentari; this one reads format " +
                             std::to_string(SVG_FORMAT_VERSION));
        return false;
    }
    return true;
}

/* A frame for an element whose content is read: its style and transform on top of its parent's. */
void Reader::open_frame(const Attributes &attributes, const std::string &local)
{
    Frame frame = frames.empty() ? Frame() : frames.back();
    frame.skip = false;
    frame.style = style_of(frame.style, attributes);
    Matrix own;
    if (const char *transform = attributes.get("transform"))
        if (parse_transform(transform, &own))
            frame.transform = frame.transform.then(own);
    if (local == "g") {
        const char *group = attributes.get_pentari("group");
        double number;
        if (group && parse_length(group, &number))
            frame.group_key = int(std::clamp(number, 0.0, double(MAX_GROUP)));
        else
            frame.group_key = -(++foreign_groups);
    }
    frames.push_back(frame);
}

void Reader::skip_content(const char *reason)
{
    if (reason)
        result.skipped[reason]++;
    Frame frame;
    frame.skip = true;
    frames.push_back(frame);
}

bool Reader::start_element(const char *name, const char **names, const char **values,
                           GError **error)
{
    if (frames.size() >= SVG_MAX_DEPTH) {
        set_error(error, "the elements are nested deeper than " + std::to_string(SVG_MAX_DEPTH));
        return false;
    }
    namespaces.open(names, values);
    if (!frames.empty() && frames.back().skip) {
        skip_content(nullptr);
        return true;
    }
    const char *colon = strchr(name, ':');
    std::string prefix = colon ? std::string(name, colon) : "";
    std::string local = colon ? colon + 1 : name;
    const char *uri = namespaces.uri_of(prefix);
    if (!seen_root) {
        seen_root = true;
        const char *declared = nullptr;
        for (int i = 0; names[i]; i++)
            if (strncmp(names[i], "xmlns:", 6) == 0 &&
                strcmp(values[i], SVG_PENTARI_NAMESPACE) == 0)
                declared = values[i];
        ours = declared != nullptr;
        if (!start_root(uri ? uri : "?", local, split_attributes(names, values), error))
            return false;
        open_frame(split_attributes(names, values), local);
        return true;
    }
    bool svg = uri && (*uri == '\0' || strcmp(uri, SVG_NAMESPACE) == 0);
    if (!svg) {
        skip_content(nullptr); /* another program's own data */
        return true;
    }
    Attributes attributes = split_attributes(names, values);
    if (pending.open) {
        start_text_part(local, attributes);
        return true;
    }
    if (attributes.get_pentari("text-box")) {
        /* Drawn again by the text that follows, whose plain fill it holds. */
        text_box = style_of(frames.back().style, attributes).fill;
        skip_content(nullptr);
        return true;
    }
    std::optional<Paint> box_before = std::exchange(text_box, std::nullopt);
    const char *display = attributes.get("display");
    if ((display && trimmed(display) == "none") || listed(not_rendered, local)) {
        skip_content(nullptr);
        return true;
    }
    for (const Unsupported &u : unsupported) {
        if (local == u.tag) {
            skip_content(u.reason);
            return true;
        }
    }
    if (listed(containers, local)) {
        open_frame(attributes, local);
        return true;
    }
    if (local == "text") {
        bool preserve = false;
        for (int i = 0; names[i]; i++)
            if (strcmp(names[i], "xml:space") == 0)
                preserve = strcmp(values[i], "preserve") == 0;
        start_text(attributes, preserve, box_before);
        return true;
    }
    const ShapeEntry *shape = find_shape(local);
    if (!shape) {
        skip_content("unknown elements");
        return true;
    }
    open_frame(attributes, local);
    Frame frame = frames.back();
    frames.back().skip = true; /* a shape's content (a title, an animation) is not drawn */
    if (!(this->*shape->reader)(attributes, frame))
        result.skipped["invalid values"]++;
    return true;
}

void Reader::end_element()
{
    if (frames.empty())
        return;
    if (pending.open && frames.size() == pending.depth)
        finish_text();
    namespaces.close();
    frames.pop_back();
}

/* Comments and processing instructions pass; a DTD may not define entities. */
bool Reader::passthrough(const char *text, size_t length, GError **error)
{
    std::string chunk(text, length);
    if (chunk.compare(0, 9, "<!DOCTYPE") == 0 && chunk.find('[') != std::string::npos) {
        set_error(error, "the file defines entities, which Pentari does not accept");
        return false;
    }
    return true;
}

/* Numbers the groups of other programs above Pentari's own; a group of one is no group. */
bool Reader::finish(GError **error)
{
    if (!seen_root) {
        set_error(error, "the file holds no SVG drawing");
        return false;
    }
    int32_t largest = 0;
    std::map<int, int> members;
    for (const ReadElement &r : read) {
        largest = std::max<int32_t>(largest, r.group_key);
        members[r.group_key]++;
    }
    std::map<int, int32_t> numbers;
    for (ReadElement &r : read) {
        if (r.group_key >= 0)
            r.elem->group = r.group_key;
        else if (members[r.group_key] < 2)
            r.elem->group = 0;
        else if (numbers.count(r.group_key))
            r.elem->group = numbers[r.group_key];
        else
            r.elem->group = numbers[r.group_key] = std::min(++largest, MAX_GROUP);
    }
    return true;
}

/* ---- shapes ---- */

double length_attribute(const Attributes &attributes, const char *name, bool *ok)
{
    const char *text = attributes.get(name);
    double value = 0;
    if (text && !parse_length(text, &value))
        *ok = false;
    return value;
}

bool Reader::read_point_list(const Attributes &attributes, std::vector<CElem::tPoint> &points)
{
    const char *text = attributes.get("points");
    std::vector<double> values;
    if (!text || !parse_number_list(text, values) || values.size() % 2 != 0)
        return false;
    points.reserve(values.size() / 2);
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.push_back({values[i], values[i + 1]});
    return true;
}

bool Reader::read_line(const Attributes &attributes, const Frame &frame)
{
    bool ok = true;
    CElem::tPoint a = {length_attribute(attributes, "x1", &ok),
                       length_attribute(attributes, "y1", &ok)};
    CElem::tPoint b = {length_attribute(attributes, "x2", &ok),
                       length_attribute(attributes, "y2", &ok)};
    return ok && add_shape(CElem::KIND_LINES, {a, b}, attributes, frame);
}

bool Reader::read_polyline(const Attributes &attributes, const Frame &frame)
{
    std::vector<CElem::tPoint> points;
    return read_point_list(attributes, points) &&
           add_shape(CElem::KIND_LINES, std::move(points), attributes, frame);
}

bool Reader::read_polygon(const Attributes &attributes, const Frame &frame)
{
    std::vector<CElem::tPoint> points;
    return read_point_list(attributes, points) &&
           add_shape(CElem::KIND_POLYGON, std::move(points), attributes, frame);
}

/* Rounded corners come in as square ones. */
bool Reader::read_rect(const Attributes &attributes, const Frame &frame)
{
    bool ok = true;
    double x = length_attribute(attributes, "x", &ok), y = length_attribute(attributes, "y", &ok);
    double w = length_attribute(attributes, "width", &ok);
    double h = length_attribute(attributes, "height", &ok);
    if (!ok || !(w > 0) || !(h > 0))
        return false;
    return add_shape(CElem::KIND_POLYGON, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}},
                     attributes, frame);
}

bool Reader::read_circle(const Attributes &attributes, const Frame &frame)
{
    bool ok = true;
    CElem::tPoint centre = {length_attribute(attributes, "cx", &ok),
                            length_attribute(attributes, "cy", &ok)};
    double r = length_attribute(attributes, "r", &ok);
    return ok && r >= 0 && add_ellipse(attributes, frame, centre, r, r);
}

bool Reader::read_ellipse(const Attributes &attributes, const Frame &frame)
{
    bool ok = true;
    CElem::tPoint centre = {length_attribute(attributes, "cx", &ok),
                            length_attribute(attributes, "cy", &ok)};
    double rx = length_attribute(attributes, "rx", &ok);
    double ry = length_attribute(attributes, "ry", &ok);
    return ok && rx >= 0 && ry >= 0 && add_ellipse(attributes, frame, centre, rx, ry);
}

/*
 * An axis-aligned ellipse stays one; a rotated or skewed one becomes a
 * polygon through points of its outline, since the kind has no angle.
 */
bool Reader::add_ellipse(const Attributes &attributes, const Frame &frame, CElem::tPoint centre,
                         double rx, double ry)
{
    CElem::tPoint corner = {centre.x + rx, centre.y + ry};
    /* Pentari's exact corner where it gives the radii back, and no other program's transform
       moved the ellipse. */
    std::vector<double> exact;
    const char *exact_corner = attributes.get_pentari("corner");
    if (frame.transform.identity() && exact_corner && parse_number_list(exact_corner, exact) &&
        exact.size() == 2 && std::fabs(exact[0] - centre.x) == rx &&
        std::fabs(exact[1] - centre.y) == ry)
        corner = {exact[0], exact[1]};
    if (frame.transform.axis_aligned())
        return add_shape(CElem::KIND_ELLIPSE, {centre, corner}, attributes, frame);
    std::vector<CElem::tPoint> outline;
    for (int i = 0; i < ELLIPSE_SEGMENTS; i++) {
        double angle = 2 * M_PI * i / ELLIPSE_SEGMENTS;
        outline.push_back({centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)});
    }
    return add_shape(CElem::KIND_POLYGON, std::move(outline), attributes, frame);
}

/* Path data of straight segments: M, L, H, V, Z in both cases. */
class PathParser
{
  public:
    struct Subpath {
        std::vector<CElem::tPoint> points;
        bool closed = false;
    };
    std::vector<Subpath> subpaths;
    bool curves = false; /* a command other than the straight ones was met */

    bool parse(const char *text)
    {
        const char *p = text, *end = text + strlen(text);
        char command = 0;
        skip_spaces(p, end);
        while (p < end) {
            if (g_ascii_isalpha(*p)) {
                command = *p++;
                if (!strchr("MmLlHhVvZz", command)) {
                    curves = true;
                    return false;
                }
                skip_spaces(p, end);
                if (command == 'Z' || command == 'z') {
                    close();
                    skip_separator(p, end);
                    continue;
                }
            } else if (command == 0 || command == 'Z' || command == 'z') {
                return false;
            }
            if (!segment(command, p, end))
                return false;
            if (command == 'M')
                command = 'L'; /* further pairs after a moveto are linetos */
            else if (command == 'm')
                command = 'l';
            skip_separator(p, end);
        }
        return true;
    }

  private:
    CElem::tPoint current = {0, 0}, start = {0, 0};

    bool segment(char command, const char *&p, const char *end)
    {
        bool relative = g_ascii_islower(command);
        char upper = g_ascii_toupper(command);
        double x = 0, y = 0;
        if (!parse_number(p, end, &x))
            return false;
        if (upper == 'M' || upper == 'L') {
            skip_separator(p, end);
            if (!parse_number(p, end, &y))
                return false;
        }
        CElem::tPoint next = current;
        if (upper == 'H')
            next.x = relative ? current.x + x : x;
        else if (upper == 'V')
            next.y = relative ? current.y + x : x;
        else
            next = relative ? CElem::tPoint{current.x + x, current.y + y} : CElem::tPoint{x, y};
        if (upper == 'M' || subpaths.empty() || subpaths.back().closed) {
            subpaths.push_back({});
            start = upper == 'M' ? next : current;
            if (upper != 'M')
                subpaths.back().points.push_back(current);
        }
        subpaths.back().points.push_back(next);
        current = next;
        return true;
    }

    void close()
    {
        if (subpaths.empty() || subpaths.back().closed)
            return;
        Subpath &s = subpaths.back();
        if (s.points.size() > 1 && s.points.back().x == s.points.front().x &&
            s.points.back().y == s.points.front().y)
            s.points.pop_back();
        s.closed = true;
        current = start;
    }
};

bool Reader::read_path(const Attributes &attributes, const Frame &frame)
{
    const char *data = attributes.get("d");
    PathParser path;
    if (!data)
        return false;
    if (!path.parse(data)) {
        if (!path.curves)
            return false;
        result.skipped["curves"]++;
        return true;
    }
    bool all = true;
    for (PathParser::Subpath &s : path.subpaths) {
        int kind = s.closed ? CElem::KIND_POLYGON : CElem::KIND_LINES;
        all = add_shape(kind, std::move(s.points), attributes, frame) && all;
    }
    return all;
}

/*
 * Coordinates, outline widths and font sizes beyond this many world units
 * (after the transforms), or not finite, put an element out of range: far
 * beyond any drawing, and far enough from overflow that moving, scaling and
 * saving the element stay finite.
 */
const double MAX_COORDINATE = 1e9;

bool in_range(double value)
{
    return std::fabs(value) <= MAX_COORDINATE; /* false for NaN */
}

double outline_width(const Frame &frame)
{
    return frame.style.stroke_width * frame.transform.scale();
}

int clamped_width(double width)
{
    if (!(width >= MIN_WIDTH))
        return MIN_WIDTH;
    return int(std::lround(std::min(width, double(MAX_WIDTH))));
}

/* Pentari's exact colour in the attribute, when it has a readable one. */
bool exact_color(const Attributes &attributes, const char *name, tColor *color)
{
    const char *text = attributes.get_pentari(name);
    return text && parse_hex_color(trimmed(text), color);
}

/* Whether the writer writes the exact colour as the plain one: then the exact one refines it. */
bool rounds_to(tColor exact, tColor plain)
{
    auto channel = [](uint16_t value) { return uint16_t((value + 128) / 257 * 257); };
    return channel(exact.red) == plain.red && channel(exact.green) == plain.green &&
           channel(exact.blue) == plain.blue;
}

/*
 * The element's style from the SVG style.  In Pentari's files the namespace
 * refines a plain value only where the two agree: a value that another
 * program changed afterwards is taken as it changed it.
 */
void Reader::style_element(CElem &elem, const Attributes &attributes, const Frame &frame)
{
    const Style &s = frame.style;
    if (s.fill.from_server || s.stroke.from_server)
        result.skipped["gradient or pattern paints"]++;
    bool fills = s.fill.type != Paint::NONE;
    elem.filled = elem.kind != CElem::KIND_LINES && fills;
    elem.bg = fills ? s.fill.color : (elem.kind == CElem::KIND_LINES ? BLACK : WHITE);
    /* Without an outline in SVG, the outline takes the fill's colour. */
    elem.fg = s.stroke.type != Paint::NONE ? s.stroke.color : (fills ? s.fill.color : BLACK);
    elem.width = clamped_width(outline_width(frame));
    elem.solid = s.dashed ? 0 : 1;
    elem.visible = s.visible ? 1 : 0;
    tColor exact;
    if (exact_color(attributes, "fg", &exact) && s.stroke.type == Paint::COLOR &&
        rounds_to(exact, s.stroke.color))
        elem.fg = exact;
    /* Unfilled, the fill colour is not shown, so no plain colour can disagree. */
    if (exact_color(attributes, "bg", &exact) && (!fills || rounds_to(exact, s.fill.color)))
        elem.bg = exact;
    /* A polyline's fill is not shown either; its flag is only in Pentari's namespace. */
    const char *filled = attributes.get_pentari("filled");
    if (elem.kind == CElem::KIND_LINES && filled)
        elem.filled = strcmp(filled, "1") == 0;
}

CElem *new_element(int kind)
{
    CElem *elem = nullptr;
    switch (kind) {
    case CElem::KIND_LINES:
        elem = new (std::nothrow) CElemLines(0);
        break;
    case CElem::KIND_POLYGON:
        elem = new (std::nothrow) CElemPolygon(0);
        break;
    case CElem::KIND_ELLIPSE:
        elem = new (std::nothrow) CElemEllipse();
        break;
    default:
        break;
    }
    if (!elem)
        error(2, "svg", __LINE__);
    return elem;
}

/* The fewest points that make an element of each kind. */
size_t minimum_points(int kind)
{
    return kind == CElem::KIND_POLYGON ? 3 : 2;
}

void Reader::skip_out_of_range()
{
    result.skipped["elements out of range"]++;
}

/*
 * Transforms the points, checks them, and appends the styled element; false
 * when the points cannot make one.  An element out of range is counted as
 * that and left out.
 */
bool Reader::add_shape(int kind, std::vector<CElem::tPoint> points, const Attributes &attributes,
                       const Frame &frame)
{
    if (points.size() < minimum_points(kind) || (kind == CElem::KIND_ELLIPSE && points.size() != 2))
        return false;
    if (!frame.transform.identity())
        for (CElem::tPoint &p : points)
            p = frame.transform.apply(p);
    if (kind == CElem::KIND_ELLIPSE && !frame.transform.identity()) {
        /* The corner keeps its side of the centre after a flip. */
        CElem::tPoint c = points[0], k = points[1];
        points[1] = {c.x + std::fabs(k.x - c.x), c.y + std::fabs(k.y - c.y)};
    }
    bool points_in_range = std::all_of(points.begin(), points.end(), [](CElem::tPoint p) {
        return in_range(p.x) && in_range(p.y);
    });
    if (!points_in_range || !in_range(outline_width(frame))) {
        skip_out_of_range();
        return true;
    }
    CElem *elem = new_element(kind);
    /* Pushing at the head from the last point keeps the order and the time linear. */
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        elem->addPoint(0, it->x, it->y);
    style_element(*elem, attributes, frame);
    read.push_back({elem, frame.group_key});
    return true;
}

/* ---- texts ---- */

void Reader::start_text(const Attributes &attributes, bool preserve, std::optional<Paint> box)
{
    open_frame(attributes, "text");
    pending = PendingText();
    pending.open = true;
    pending.depth = frames.size();
    pending.frame = frames.back();
    pending.lines.emplace_back();
    pending.preserve = preserve;
    pending.box = box;
    for (const auto &a : attributes.plain)
        pending.plain.emplace_back(a.first, a.second);
    for (const auto &a : attributes.pentari)
        pending.pentari.emplace_back(a.first, a.second);
}

/* A <tspan> after some text starts a new line; a <textPath> makes it no plain text. */
void Reader::start_text_part(const std::string &local, const Attributes &attributes)
{
    frames.push_back(frames.back());
    if (local == "textPath") {
        pending.on_path = true;
    } else if (local == "tspan" && (attributes.get("y") || attributes.get("dy"))) {
        /* Only white space before the first line's <tspan>: that is the first line. */
        std::string &line = pending.lines.back();
        if (pending.tspans == 0 && line.find_first_not_of(" \t\r\n") == std::string::npos)
            line.clear();
        else
            pending.lines.emplace_back();
        pending.tspans++;
    }
}

void Reader::characters(const char *text, size_t length)
{
    if (pending.open)
        pending.lines.back().append(text, length);
}

/* Runs of white space become one space, and the ends are trimmed, unless it is preserved. */
std::string collapsed(const std::string &line)
{
    std::string out;
    for (char c : line) {
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(space ? ' ' : c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

/* The font that the plain attributes give, as far as a Pentari text can hold it. */
struct PlainFont {
    std::string written_family; /* the attribute as written */
    std::string family;         /* its first family, unquoted */
    double size;
    PangoWeight weight;
    PangoStyle style;
};

PlainFont plain_font(const Attributes &attributes, double scale)
{
    PlainFont font;
    const char *family = attributes.get("font-family");
    font.written_family = family ? trimmed(family) : CElemText::DEFAULT_FAMILY;
    font.family = font.written_family.substr(0, font.written_family.find(','));
    font.family.erase(std::remove(font.family.begin(), font.family.end(), '\''), font.family.end());
    double size = CElemText::DEFAULT_SIZE;
    if (const char *size_text = attributes.get("font-size"))
        parse_length(size_text, &size);
    font.size = size * (scale > 0 ? scale : 1);
    const char *weight = attributes.get("font-weight");
    double weight_number = PANGO_WEIGHT_NORMAL;
    if (weight && strcmp(weight, "bold") == 0)
        weight_number = PANGO_WEIGHT_BOLD;
    else if (weight)
        parse_length(weight, &weight_number);
    font.weight = PangoWeight(int(std::clamp(weight_number, 100.0, 1000.0)));
    const char *style = attributes.get("font-style");
    font.style = style && strcmp(style, "italic") == 0    ? PANGO_STYLE_ITALIC
                 : style && strcmp(style, "oblique") == 0 ? PANGO_STYLE_OBLIQUE
                                                          : PANGO_STYLE_NORMAL;
    return font;
}

/*
 * The family of Pentari's exact font (which may hold a comma that the plain
 * attribute's reading cuts at) where that font agrees with the plain one:
 * the same family, size within the Pango units it is written in, weight and
 * style.  The plain family otherwise.
 */
std::string refined_family(const PlainFont &plain, const Attributes &attributes)
{
    const char *exact = attributes.get_pentari("font");
    if (!exact)
        return plain.family;
    PangoFontDescription *font = pango_font_description_from_string(exact);
    const char *family = pango_font_description_get_family(font);
    PangoFontMask set = pango_font_description_get_set_fields(font);
    double size = double(pango_font_description_get_size(font)) / PANGO_SCALE;
    bool agrees =
        family && (plain.written_family == family || plain.family == family) &&
        std::fabs(size - plain.size) <= 1.0 / PANGO_SCALE &&
        (!(set & PANGO_FONT_MASK_WEIGHT) ||
         pango_font_description_get_weight(font) == plain.weight) &&
        (!(set & PANGO_FONT_MASK_STYLE) || pango_font_description_get_style(font) == plain.style);
    std::string chosen = agrees ? family : plain.family;
    pango_font_description_free(font);
    return chosen;
}

/*
 * Where the anchor goes: SVG places the first baseline, and the anchor is
 * the top of the box above it.  Pentari's exact anchor where it gives that
 * baseline back and no other program's transform moved the text.  The text
 * must have its font and still be at (0, 0).
 */
CElem::tPoint text_anchor(const CElemText &elem, const Attributes &attributes, const Matrix &m)
{
    bool ok = true; /* an unreadable x or y counts as 0, as SVG's default */
    CElem::tPoint baseline = {length_attribute(attributes, "x", &ok),
                              length_attribute(attributes, "y", &ok)};
    double ascent = elem.baselines().front() - elem.anchor().y;
    const char *exact = attributes.get_pentari("anchor");
    std::vector<double> values;
    if (m.identity() && exact && parse_number_list(exact, values) && values.size() == 2 &&
        values[0] == baseline.x && values[1] + ascent == baseline.y)
        return {values[0], values[1]};
    if (!m.identity())
        baseline = m.apply(baseline);
    return {baseline.x, baseline.y - ascent};
}

/* The lines joined, their white space collapsed unless it is preserved. */
std::string text_content(const std::vector<std::string> &lines, bool preserve)
{
    std::string content;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0)
            content += '\n';
        content += preserve ? lines[i] : collapsed(lines[i]);
    }
    return content;
}

/*
 * The letters are painted with the fill, which in Pentari is the outline
 * colour; the box of a filled text is the rectangle written just before it.
 * Pentari's exact colours refine the plain ones they round to.
 */
void Reader::style_text(CElemText &elem, const Attributes &attributes, const PendingText &text)
{
    const Style &s = text.frame.style;
    if (s.fill.from_server)
        result.skipped["gradient or pattern paints"]++;
    elem.visible = s.visible ? 1 : 0;
    bool letters_coloured = s.fill.type == Paint::COLOR;
    elem.fg = letters_coloured ? s.fill.color : BLACK;
    tColor exact;
    if (exact_color(attributes, "fg", &exact) && letters_coloured && rounds_to(exact, elem.fg))
        elem.fg = exact;
    bool boxed = text.box && text.box->type == Paint::COLOR;
    elem.filled = boxed ? 1 : 0;
    elem.bg = boxed ? text.box->color : letters_coloured ? s.fill.color : WHITE;
    if (exact_color(attributes, "bg", &exact) && (!boxed || rounds_to(exact, elem.bg)))
        elem.bg = exact;
}

void Reader::finish_text()
{
    PendingText text = std::move(pending);
    pending = PendingText();
    if (text.on_path) {
        result.skipped["text on paths"]++;
        return;
    }
    Attributes attributes;
    for (const auto &a : text.plain)
        attributes.plain.emplace_back(a.first, a.second.c_str());
    for (const auto &a : text.pentari)
        attributes.pentari.emplace_back(a.first, a.second.c_str());
    std::string content = text_content(text.lines, text.preserve);
    if (content.empty())
        return;
    const Matrix &m = text.frame.transform;
    PlainFont font = plain_font(attributes, m.scale());
    if (!in_range(font.size)) {
        skip_out_of_range();
        return;
    }

    auto *elem = new (std::nothrow) CElemText(0, 0);
    if (elem == nullptr)
        error(2, "svg", __LINE__);
    if (!elem->setText(content)) { /* longer than CElemText::MAX_TEXT_BYTES */
        delete elem;
        result.skipped["texts over 1 MiB"]++;
        return;
    }
    /* Pentari writes no transform: under another program's, the plain font holds. */
    std::string family = m.identity() ? refined_family(font, attributes) : font.family;
    elem->setFont(family, font.size, font.weight, font.style);
    CElem::tPoint anchor = text_anchor(*elem, attributes, m);
    if (!in_range(anchor.x) || !in_range(anchor.y)) {
        delete elem;
        skip_out_of_range();
        return;
    }
    elem->movePoint(0, anchor.x, anchor.y);
    style_text(*elem, attributes, text);
    read.push_back({elem, text.frame.group_key});
}

/* ---- GMarkup glue ---- */

void on_start(GMarkupParseContext *, const gchar *name, const gchar **names, const gchar **values,
              gpointer reader, GError **error)
{
    static_cast<Reader *>(reader)->start_element(name, names, values, error);
}

void on_end(GMarkupParseContext *, const gchar *, gpointer reader, GError **)
{
    static_cast<Reader *>(reader)->end_element();
}

void on_passthrough(GMarkupParseContext *, const gchar *text, gsize length, gpointer reader,
                    GError **error)
{
    static_cast<Reader *>(reader)->passthrough(text, length, error);
}

void on_text(GMarkupParseContext *, const gchar *text, gsize length, gpointer reader, GError **)
{
    static_cast<Reader *>(reader)->characters(text, length);
}

const GMarkupParser markup_parser = {on_start, on_end, on_text, on_passthrough, nullptr};

/*
 * The bytes of a file, chunk by chunk, as the UTF-8 that GMarkup takes:
 * a UTF-8 byte order mark is dropped; UTF-16 (known by its byte order mark)
 * and the encoding that an XML declaration names are converted with GLib's
 * iconv.  Invalid UTF-8 and NUL bytes are refused here, before GMarkup sees
 * them (XML allows neither, and a NUL would end an attribute value early).
 * Each piece of UTF-8 goes to the sink, which returns false to stop.
 */
class TextDecoder
{
  public:
    using Sink = std::function<bool(const char *, size_t)>;

    explicit TextDecoder(Sink to) : sink(std::move(to)) {}
    ~TextDecoder()
    {
        if (converter != NO_CONVERTER)
            g_iconv_close(converter);
    }
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    /* False with the reason in `why` when the chunk cannot be text, or the sink stopped. */
    bool decode(const char *data, size_t length, std::string *why)
    {
        if (state == State::undecided) {
            held.append(data, length);
            if (!ready_to_choose())
                return true;
            return choose_encoding(why) && decode_held(why);
        }
        if (!held.empty()) { /* a character began in the last chunk */
            held.append(data, length);
            return decode_held(why);
        }
        return decode_chunk(data, length, why);
    }

    /* Whether the encoding is known: a refusal after that is of bytes that are not text. */
    bool encoding_known() const { return state != State::undecided; }

    /* After the last chunk; false when what was held back is not whole text. */
    bool finish(std::string *why)
    {
        if (state == State::undecided && !(choose_encoding(why) && decode_held(why)))
            return false;
        if (held.empty())
            return true;
        *why = "the file ends inside a character";
        return false;
    }

  private:
    const GIConv NO_CONVERTER = GIConv(-1);
    /* An XML declaration longer than this is not waited for: the file is read as UTF-8. */
    static const size_t DECLARATION_BYTES = 1024;

    enum class State { undecided, utf8, converted } state = State::undecided;
    Sink sink;
    std::string held; /* the start before the encoding is known, or a split character */
    GIConv converter = NO_CONVERTER;
    std::string encoding = "UTF-8"; /* its name, for messages */

    /* Whether the start of the file so far decides its encoding. */
    bool ready_to_choose() const
    {
        if (held.size() < strlen("<?xml"))
            return false;
        return held.compare(0, 5, "<?xml") != 0 || held.find("?>") != std::string::npos ||
               held.size() >= DECLARATION_BYTES;
    }

    bool choose_encoding(std::string *why)
    {
        if (starts_with("\xEF\xBB\xBF")) {
            held.erase(0, 3);
            state = State::utf8;
            return true;
        }
        if (starts_with("\xFF\xFE") || starts_with("\xFE\xFF")) {
            const char *name = held[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
            held.erase(0, 2);
            return open_converter(name, why);
        }
        std::string declared = declared_encoding();
        /* A declaration readable as ASCII says by that alone that the bytes are not UTF-16. */
        if (declared.empty() || g_ascii_strcasecmp(declared.c_str(), "UTF-8") == 0 ||
            g_ascii_strncasecmp(declared.c_str(), "UTF-16", 6) == 0) {
            state = State::utf8;
            return true;
        }
        return open_converter(declared, why);
    }

    bool starts_with(const char *prefix) const
    {
        return held.compare(0, strlen(prefix), prefix) == 0;
    }

    /* The value of encoding="..." in an XML declaration at the start; "" without one. */
    std::string declared_encoding() const
    {
        if (!starts_with("<?xml"))
            return "";
        std::string declaration = held.substr(0, held.find("?>"));
        size_t at = declaration.find("encoding");
        if (at == std::string::npos)
            return "";
        const char *p = declaration.c_str() + at + strlen("encoding");
        const char *end = declaration.c_str() + declaration.size();
        skip_spaces(p, end);
        if (p == end || *p++ != '=')
            return "";
        skip_spaces(p, end);
        if (p == end || (*p != '"' && *p != '\''))
            return "";
        const char *close = static_cast<const char *>(memchr(p + 1, *p, size_t(end - p - 1)));
        return close ? std::string(p + 1, close) : "";
    }

    bool open_converter(const std::string &name, std::string *why)
    {
        converter = g_iconv_open("UTF-8", name.c_str());
        if (converter == NO_CONVERTER) {
            *why = "the file's encoding “" + excerpt(name) + "” is not one that Pentari knows";
            return false;
        }
        encoding = name;
        state = State::converted;
        return true;
    }

    bool decode_held(std::string *why)
    {
        std::string chunk;
        chunk.swap(held);
        return decode_chunk(chunk.data(), chunk.size(), why);
    }

    /* With `held` empty: the chunk's whole characters go on, a split last one is held back. */
    bool decode_chunk(const char *data, size_t length, std::string *why)
    {
        if (state == State::converted)
            return convert(data, length, why);
        const char *end = text_end(data, length);
        if (!sink(data, size_t(end - data)))
            return false;
        if (!split_character(end, data + length))
            return *end == '\0' ? refuse_nul(why) : refuse_bytes(why);
        held.assign(end, size_t(data + length - end));
        return true;
    }

    /* Where valid UTF-8 without NUL ends. */
    static const char *text_end(const char *data, size_t length)
    {
        const gchar *end = data;
        g_utf8_validate_len(data, length, &end);
        return end;
    }

    /* Whether the bytes are the start of one character, to be completed by the next chunk. */
    static bool split_character(const char *from, const char *end)
    {
        /* GLib counts a NUL inside a sequence as a cut too; a cut character has 1 to 3 bytes. */
        return from == end || (end - from < 4 && *from != '\0' &&
                               g_utf8_get_char_validated(from, end - from) == gunichar(-2));
    }

    static bool refuse_nul(std::string *why)
    {
        *why = "the file holds a NUL byte, which XML does not allow";
        return false;
    }

    bool refuse_bytes(std::string *why) const
    {
        *why = "the file holds bytes that are not " + excerpt(encoding) + " text";
        return false;
    }

    /*
     * Converts what it can; the bytes of a character split at the chunk's end
     * are held back.  The output grows as iconv asks, a few bytes per byte in.
     */
    bool convert(const char *data, size_t length, std::string *why)
    {
        std::string out(length * 2 + 16, '\0');
        gchar *in = const_cast<gchar *>(data);
        gsize in_left = length, written = 0;
        bool invalid = false;
        while (in_left > 0 && !invalid) {
            gchar *to = &out[written];
            gsize out_left = out.size() - written;
            gsize result = g_iconv(converter, &in, &in_left, &to, &out_left);
            written = out.size() - out_left;
            if (result != gsize(-1))
                continue;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else if (errno == EINVAL) {
                break;
            } else {
                invalid = true;
            }
        }
        held.assign(in, in_left);
        const char *end = text_end(out.data(), written);
        if (!sink(out.data(), size_t(end - out.data())))
            return false;
        if (end < out.data() + written) /* a NUL, which UTF-16 can hold */
            return refuse_nul(why);
        return !invalid || refuse_bytes(why);
    }
};

const char NOT_XML[] = "this is not an SVG drawing (it is not XML)";

/* Feeds chunks through the decoder to GMarkup; owns the parse until finish(). */
class Parse
{
  public:
    Parse()
        : context(
              g_markup_parse_context_new(&markup_parser, GMarkupParseFlags(0), &reader, nullptr)),
          decoder([this](const char *text, size_t length) { return parse(text, length); })
    {
    }
    ~Parse()
    {
        g_markup_parse_context_free(context);
        if (error)
            g_error_free(error);
        reader.discard();
    }
    Parse(const Parse &) = delete;
    Parse &operator=(const Parse &) = delete;

    bool feed(const char *text, size_t length)
    {
        return refusal.empty() && !error && decoded(decoder.decode(text, length, &refusal));
    }

    /* Hands the elements over when everything parsed. */
    SvgReadResult finish(std::vector<CElem *> &out, const std::string &failure = "")
    {
        bool ok = failure.empty() && refusal.empty() && !error &&
                  decoded(decoder.finish(&refusal)) &&
                  g_markup_parse_context_end_parse(context, &error) && reader.finish(&error);
        SvgReadResult result = reader.result;
        result.ok = ok;
        if (!failure.empty())
            result.error = failure;
        else if (!refusal.empty())
            result.error = refusal;
        else if (error)
            result.error = shortened_message(error->message);
        if (!ok)
            return result;
        for (ReadElement &r : reader.read)
            out.push_back(r.elem);
        reader.read.clear();
        return result;
    }

  private:
    Reader reader;
    GMarkupParseContext *context;
    GError *error = nullptr;
    std::string refusal;  /* why the decoder refused the bytes */
    bool at_start = true; /* no byte but white space has come yet */
    TextDecoder decoder;

    /* Bytes that are not text before the first tag: not XML at all. */
    bool decoded(bool ok)
    {
        if (!ok && !refusal.empty() && at_start && decoder.encoding_known())
            refusal = NOT_XML;
        return ok;
    }

    bool parse(const char *text, size_t length)
    {
        if (at_start && !start_document(text, length))
            return false;
        return g_markup_parse_context_parse(context, text, gssize(length), &error);
    }

    /* Refuses at once what does not begin like XML, with a message a user understands. */
    bool start_document(const char *text, size_t length)
    {
        for (size_t i = 0; i < length; i++) {
            if (g_ascii_isspace(text[i]))
                continue;
            at_start = false;
            if (text[i] == '<')
                return true;
            refusal = NOT_XML;
            return false;
        }
        return true;
    }
};

} // namespace

SvgReadResult svg_read(const char *text, size_t length, std::vector<CElem *> &out)
{
    g_assert(out.empty());
    Parse parse;
    if (length > SVG_MAX_BYTES)
        return parse.finish(out, "the file is larger than Pentari reads");
    parse.feed(text, length);
    return parse.finish(out);
}

namespace
{

/* Why the open file fd cannot be a drawing to read, or "" when it may be: anything but a
   regular file (a FIFO would wait for a writer, a device may never end) and a file over the
   limit are refused before a byte is read. */
std::string refusal_of_file(int fd, const char *path)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return g_strerror(errno);
    if (!S_ISREG(st.st_mode)) {
        gchar *name = g_filename_display_basename(path);
        std::string refusal = std::string("\u201c") + name + "\u201d is not a regular file";
        g_free(name);
        return refusal;
    }
    if (st.st_size > SVG_MAX_BYTES)
        return "the file is larger than Pentari reads";
    return "";
}

/* Feeds the whole file to parse; the reason when reading fails or the file grew too large. */
std::string feed_file(int fd, Parse &parse)
{
    char buffer[65536];
    size_t total = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return g_strerror(errno);
        if (got == 0)
            return "";
        total += size_t(got);
        if (total > SVG_MAX_BYTES)
            return "the file is larger than Pentari reads";
        if (!parse.feed(buffer, size_t(got)))
            return ""; /* the parse holds the reason */
    }
}

} // namespace

SvgReadResult svg_read_file(const char *path, std::vector<CElem *> &out)
{
    g_assert(out.empty());
    Parse parse;
    /* Not blocking, so that opening a FIFO without a writer returns at once. */
    int fd = g_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return parse.finish(out, g_strerror(errno));
    std::string failure = refusal_of_file(fd, path);
    if (failure.empty())
        failure = feed_file(fd, parse);
    close(fd);
    return parse.finish(out, failure);
}
