/*
 * The small languages that SVG attributes are written in, both ways:
 * numbers (and the shortest text that reads back as the same double),
 * lengths, number lists, transform lists, colours, paints and path data;
 * and the names of the two namespaces a drawing uses.  Text in, values out
 * (and back): what a value means for an element is the reader's and the
 * writer's business.
 *
 * Start reading at svg_parse_number() in svg_syntax.cpp; the rest builds on it.
 */
#ifndef PENTARI_SVG_SYNTAX_H
#define PENTARI_SVG_SYNTAX_H

#include <cmath>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/geometry.h"
#include "model/page.h"

/* SVG's namespace, Pentari's, and the format version that this build writes. */
extern const char SVG_NAMESPACE[];
extern const char SVG_PENTARI_NAMESPACE[];
enum { SVG_FORMAT_VERSION = 2 };

/* ---- numbers and lengths ---- */

/* The shortest text that reads back as the same double. */
std::string svg_number(double value);
/* The same, appended to out. */
void svg_append_number(std::string &out, double value);

/* Advance p past white space; the separator also takes at most one comma between spaces,
   what separates numbers in lists. */
void svg_skip_spaces(const char *&p, const char *end);
void svg_skip_separator(const char *&p, const char *end);

/* One finite number at p; advances p past it.  False, p unmoved, when there is none. */
bool svg_parse_number(const char *&p, const char *end, double *value);
/* A whole attribute that is one number, optionally followed by "px". */
bool svg_parse_length(const char *text, double *value);
/* A number or a percentage of 1, as opacities and offsets are written; "px" allowed after a
   number. */
bool svg_parse_fraction(const std::string &text, double *value);
/* A list of numbers separated by spaces or commas, appended to values; false on anything else. */
bool svg_parse_number_list(const char *text, std::vector<double> &values);

/* What a length's relative units are relative to: the element's font size (em; ex is half of
   it) and the viewport of its nearest <svg>, in user units. */
struct SvgLengthContext {
    double font_size = 16; /* CSS's medium, and a new text's size */
    /* a root without a size gives percentages of this */
    double viewport_width = 100, viewport_height = 100;
};
/* Which size a percentage is of: the viewport's width, its height, its diagonal over the square
   root of 2 (radii, outline widths), or the font size (a font size's own). */
enum class SvgLengthAxis { x, y, other, font };

/* One number at p with its unit, the letters or "%" right after it; advances p past both. */
bool svg_parse_dimension(const char *&p, const char *end, double *value, std::string *unit);
/* A whole attribute that is one length in any of SVG's units, in user units. */
bool svg_parse_unit_length(const char *text, const SvgLengthContext &context, SvgLengthAxis axis,
                           double *value);
/* A list of such lengths separated by spaces or commas (a dash array), appended to values. */
bool svg_parse_length_list(const char *text, const SvgLengthContext &context,
                           std::vector<double> &values);

/* ---- viewports ---- */

/* "x y width height" with a positive width and height. */
bool svg_parse_view_box(const char *text, ViewBox *box);
/* "none", or an alignment such as "xMinYMax" with an optional "meet" or "slice". */
bool svg_parse_aspect_ratio(const char *text, AspectRatio *aspect);
void svg_append_aspect_ratio(std::string &out, const AspectRatio &aspect);

/* The text without the white space at its ends. */
std::string svg_trimmed(const std::string &text);

/* ---- transforms ---- */

/* An affine map: x' = a x + c y + e, y' = b x + d y + f. */
struct SvgMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    SvgMatrix then(const SvgMatrix &m) const /* this applied after m */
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

/* A transform list such as "translate(10 20) rotate(45)"; false when malformed. */
bool svg_parse_transform(const char *text, SvgMatrix *result);

/* ---- colours and paints ---- */

/* Whether #rrggbb holds the colour exactly. */
bool svg_is_8_bit(tColor c);
/* #rrggbb, each channel the nearest 8-bit value. */
void svg_append_color(std::string &out, tColor c);
/* #rrggbb where that is exact, #rrrrggggbbbb otherwise. */
void svg_append_exact_color(std::string &out, tColor c);

/* A hex colour, rgb(...) or a CSS colour keyword. */
bool svg_parse_color(const std::string &text, tColor *color);
/* The same with an alpha (0..1): also #rgba, #rrggbbaa, rgba(), hsl(), hsla() and transparent;
   1 for colours without one. */
bool svg_parse_color_alpha(const std::string &text, tColor *color, double *alpha);
/* #rgb, #rrggbb, and in Pentari's namespace #rrrrggggbbbb. */
bool svg_parse_hex_color(const std::string &text, tColor *color);

/* What fills or outlines a shape. */
struct SvgPaint {
    enum Type { NONE, COLOR } type;
    tColor color;
    bool from_server;        /* a gradient or pattern: color is the fallback, when type says one */
    std::string server = ""; /* from_server: the id that url(#id) names; "" for another URL */
    double alpha = 1;        /* the colour's own, which multiplies the fill's or outline's opacity */
    bool current = false;    /* currentColor: the colour is the element's color property */
};

/* none, a colour, or url(...) with an optional fallback colour; false when unreadable. */
bool svg_parse_paint(const std::string &raw, SvgPaint *paint);

/* ---- path data ---- */

/* How far a reading of path data got. */
struct SvgPathRead {
    bool complete = false; /* false: it stopped at an error or at the point limit */
    bool too_long = false; /* it stopped because the path would hold over max_points */
    size_t points = 0;     /* the points of what was read: starts, ends, control points */
};

/*
 * Path data with every command of SVG (M L H V C S Q T A Z, absolute and
 * relative, arguments repeated without their letter) as subpaths of lines
 * and cubics into `path`: a quadratic becomes the exact same curve as a
 * cubic, an arc cubics within arc_tolerance of it.  As SVG draws a path up
 * to its last correct segment, reading stops at the first error and keeps
 * what came before.  A moveto without segments is kept as a subpath of its
 * start alone.  Reading stops, too, before the path holds over max_points
 * points.
 */
SvgPathRead svg_parse_path(const char *text, Path &path, double arc_tolerance, size_t max_points);

#endif
