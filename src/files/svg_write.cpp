/*
 * Writing a drawing as SVG 1.1.  Each element becomes one SVG element in
 * drawing order, runs of one group inside a <g>, inside the <g>, <a> or
 * <switch> of each level it kept from its file (NestingWriter).  Every number is written in
 * its shortest form that reads back as the same double, so the plain
 * attributes already carry the exact geometry; Pentari's namespace adds only
 * what SVG cannot say: 16-bit colour channels that 8 bits do not hold, a fill
 * colour that is not shown, the group numbers, an ellipse's exact corner, a
 * polyline's filled flag, a text's exact anchor and font, and an outline's
 * colour while the outline is off.  A path's data says what each of its
 * points is (M, L, C, Z), so it needs nothing more.  Arrowheads are markers
 * defined in <defs> before the elements.  The attributes an element kept from
 * its file come after Pentari's own (KeptAttributeWriter), those its group
 * kept on the group's first <g>, those of a text's lines on their <tspan>, and
 * the descriptions it kept (a <title>) inside it.  The document's own
 * descriptions open the root.
 *
 * Start reading at svg_write() at the end; write_element() is the one place
 * that knows how each kind is written.
 */
#include "files/svg_write.h"

#include <algorithm>
#include <cmath>
#include <glib.h>
#include <set>

#include "model/CElem.h"
#include "model/dash_lengths.h"
#include "model/CElemForeign.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/arrowhead.h"
#include "files/export.h"
#include "files/svg_gradient.h"
#include "files/svg_keep.h"
#include "files/svg_syntax.h"

namespace
{

const char PREFIX[] = "pentari"; /* the prefix this writer binds to Pentari's namespace */
/* On the <g> that carries a kept element's transform, which is no group of the drawing. */
const char KEPT_MARKER[] = "pentari:kept=\"1\"";

void append_attribute(std::string &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    svg_append_number(out, value);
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
        svg_append_number(out, node->x);
        out += ',';
        svg_append_number(out, node->y);
    }
    out += '"';
}

const char *const CAP_NAMES[] = {"butt", "round", "square"};
const char *const JOIN_NAMES[] = {"miter", "round", "bevel"};
/* The kind's lengths at the element's width, or the file's own and their offset. */
void append_dashes(std::string &out, const CElem &elem)
{
    if (elem.dash == CElem::DASH_SOLID)
        return;
    const double *widths = elem.dash == CElem::DASH_DOTTED ? DOTTED_WIDTHS : DASHED_WIDTHS;
    std::vector<double> lengths = {widths[0] * elem.width, widths[1] * elem.width};
    double offset = 0;
    if (elem.dash == CElem::DASH_DASHED && elem.dash_lengths) {
        lengths = elem.dash_lengths->lengths;
        offset = elem.dash_lengths->offset;
    }
    out += " stroke-dasharray=\"";
    for (size_t i = 0; i < lengths.size(); i++) {
        if (i > 0)
            out += ' ';
        svg_append_number(out, lengths[i]);
    }
    out += '"';
    if (offset != 0) {
        out += " stroke-dashoffset=\"";
        svg_append_number(out, offset);
        out += '"';
    }
}

/* ---- arrowheads as SVG markers ---- */

/*
 * A marker takes its colour from where it is defined, not from the element
 * that uses it, so each head is defined once per shape, end, colour and
 * opacity it is drawn in; its id says all four, so that equal drawings give
 * equal files.  markerUnits="strokeWidth" sizes it by the width, as the
 * canvas does.
 */
struct Marker {
    uint8_t arrowhead;
    bool at_start; /* SVG's start: the head points against the outline's direction */
    tColor colour;
    double opacity;
};

const char *arrowhead_name(uint8_t arrowhead)
{
    switch (arrowhead) {
    case CElem::ARROWHEAD_ARROW:
        return "arrow";
    case CElem::ARROWHEAD_OPEN:
        return "open-arrow";
    default:
        return "circle";
    }
}

std::string marker_id(const Marker &m)
{
    std::string id = "pentari-";
    id += arrowhead_name(m.arrowhead);
    id += m.at_start ? "-start-" : "-end-";
    std::string colour;
    svg_append_color(colour, m.colour);
    id += colour.substr(1);
    if (m.opacity != 1) {
        id += '-';
        svg_append_number(id, m.opacity);
    }
    return id;
}

/* SVG's start and end markers of an element that shows arrowheads: a polyline's points
 * are written newest first, so its first point placed is SVG's end. */
std::vector<Marker> markers_of(const CElem &elem)
{
    std::vector<Marker> markers;
    if (!elem.isOpen())
        return markers;
    bool reversed = elem.kind == CElem::KIND_LINES;
    uint8_t svg_start = reversed ? elem.arrow_end : elem.arrow_start;
    uint8_t svg_end = reversed ? elem.arrow_start : elem.arrow_end;
    if (svg_start != CElem::ARROWHEAD_NONE)
        markers.push_back({svg_start, true, elem.fg, elem.stroke_opacity});
    if (svg_end != CElem::ARROWHEAD_NONE)
        markers.push_back({svg_end, false, elem.fg, elem.stroke_opacity});
    return markers;
}

void append_mirrored_corners(std::string &out, const CElem::tPoint (&corners)[3], bool mirrored,
                             bool closed)
{
    out += " d=\"";
    for (int i = 0; i < 3; i++) {
        out += i == 0 ? 'M' : 'L';
        svg_append_number(out, mirrored ? -corners[i].x : corners[i].x);
        out += ' ';
        svg_append_number(out, corners[i].y);
    }
    if (closed)
        out += 'Z';
    out += '"';
}

void append_marker_paint(std::string &out, const char *paint, const Marker &m)
{
    out += ' ';
    out += paint;
    out += "=\"";
    svg_append_color(out, m.colour);
    out += '"';
    if (m.opacity != 1)
        append_attribute(out, (std::string(paint) + "-opacity").c_str(), m.opacity);
}

void write_marker(std::string &out, const Marker &m)
{
    out += "<marker id=\"" + marker_id(m) +
           "\" markerUnits=\"strokeWidth\" orient=\"auto\" overflow=\"visible\">";
    switch (m.arrowhead) {
    case CElem::ARROWHEAD_ARROW:
        out += "<path";
        append_mirrored_corners(out, ARROW_TRIANGLE, m.at_start, true);
        append_marker_paint(out, "fill", m);
        out += " stroke=\"none\"/>";
        break;
    case CElem::ARROWHEAD_OPEN:
        out += "<path";
        append_mirrored_corners(out, OPEN_ARROW_CHEVRON, m.at_start, false);
        out += " fill=\"none\"";
        append_marker_paint(out, "stroke", m);
        append_attribute(out, "stroke-width", OPEN_ARROW_PEN);
        out += " stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
        break;
    default:
        out += "<circle";
        append_attribute(out, "r", ARROWHEAD_CIRCLE_RADIUS);
        append_marker_paint(out, "fill", m);
        out += " stroke=\"none\"/>";
        break;
    }
    out += "</marker>\n";
}

/* Every marker the elements use, once each, in <defs>; nothing without arrowheads. */
void write_marker_definitions(std::string &out, const std::vector<CElem *> &list)
{
    std::set<std::string> written;
    for (const CElem *elem : list) {
        for (const Marker &m : markers_of(*elem)) {
            if (!written.insert(marker_id(m)).second)
                continue;
            if (written.size() == 1)
                out += "<defs>\n";
            write_marker(out, m);
        }
    }
    if (!written.empty())
        out += "</defs>\n";
}

void append_markers(std::string &out, const CElem &elem)
{
    for (const Marker &m : markers_of(elem)) {
        out += m.at_start ? " marker-start=\"url(#" : " marker-end=\"url(#";
        out += marker_id(m) + ")\"";
    }
}

/* ---- the style of a shape ---- */

/* An opacity other than full, under the name. */
void append_opacity(std::string &out, const char *name, double opacity)
{
    if (opacity != 1)
        append_attribute(out, name, opacity);
}

/* A shown paint: its gradient, with the colour as the fallback, or the colour. */
void append_paint(std::string &out, bool shown, const std::shared_ptr<const Gradient> &gradient,
                  tColor colour)
{
    if (!shown)
        out += "none";
    else if (gradient)
        svg_append_gradient_paint(out, *gradient, colour);
    else
        svg_append_color(out, colour);
}

/* The gradient of a fill or outline that is off, so that it comes back with it. */
void append_hidden_gradient(std::string &out, const char *name, bool shown,
                            const std::shared_ptr<const Gradient> &gradient)
{
    if (shown || !gradient)
        return;
    append_pentari(out, name);
    out += svg_gradient_id(*gradient) + '"';
}

/*
 * Outline, fill, width, opacities, caps, joins, miter limit, dashes, arrowheads and
 * visibility, and in Pentari's namespace what they lose.  The outline's
 * width, dashes and opacity are written also when it is off, so that they
 * come back with it.
 */
void append_style(std::string &out, const CElem &elem, bool with_namespace)
{
    bool shows_fill = elem.kind != CElem::KIND_LINES && elem.filled;
    out += " fill=\"";
    append_paint(out, shows_fill, elem.fill_gradient, elem.bg);
    out += "\" stroke=\"";
    append_paint(out, elem.stroked, elem.stroke_gradient, elem.fg);
    out += '"';
    if (elem.width != 1)
        append_attribute(out, "stroke-width", elem.width);
    append_opacity(out, "stroke-opacity", elem.stroke_opacity);
    append_opacity(out, "fill-opacity", elem.fill_opacity);
    if (elem.cap != CElem::CAP_ROUND)
        out += std::string(" stroke-linecap=\"") + CAP_NAMES[elem.cap] + '"';
    if (elem.join != CElem::JOIN_ROUND)
        out += std::string(" stroke-linejoin=\"") + JOIN_NAMES[elem.join] + '"';
    if (elem.miter_limit != CElem::MITER_LIMIT_DEFAULT)
        append_attribute(out, "stroke-miterlimit", elem.miter_limit);
    append_dashes(out, elem);
    append_markers(out, elem);
    if (!elem.visible)
        out += " visibility=\"hidden\"";
    if (!with_namespace)
        return;
    if (!elem.stroked || !svg_is_8_bit(elem.fg)) {
        append_pentari(out, "fg");
        svg_append_exact_color(out, elem.fg);
        out += '"';
    }
    if (!shows_fill || !svg_is_8_bit(elem.bg)) {
        append_pentari(out, "bg");
        svg_append_exact_color(out, elem.bg);
        out += '"';
    }
    if (elem.kind == CElem::KIND_LINES && elem.filled) {
        append_pentari(out, "filled");
        out += "1\"";
    }
    append_hidden_gradient(out, "fill-gradient", shows_fill, elem.fill_gradient);
    append_hidden_gradient(out, "stroke-gradient", elem.stroked, elem.stroke_gradient);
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
        svg_append_number(out, p[1].x);
        out += ',';
        svg_append_number(out, p[1].y);
        out += '"';
    }
}

/* A turn about a point as SVG's rotate(), with Pentari's exact angle; nothing for 0. */
void append_turn(std::string &out, double degrees, CElem::tPoint about, bool with_namespace)
{
    if (degrees == 0)
        return;
    out += " transform=\"rotate(";
    svg_append_number(out, degrees);
    out += ' ';
    svg_append_number(out, about.x);
    out += ' ';
    svg_append_number(out, about.y);
    out += ")\"";
    if (with_namespace) {
        append_pentari(out, "angle");
        svg_append_number(out, degrees);
        out += '"';
    }
}

void append_pair(std::string &out, Point p)
{
    svg_append_number(out, p.x);
    out += ',';
    svg_append_number(out, p.y);
}

/* The subpaths in absolute commands only, M L C and Z, the fill rule when it is even-odd. */
void append_path_data(std::string &out, const CElemPath &elem)
{
    out += " d=\"";
    const char *separator = "";
    for (const Subpath &subpath : elem.subpaths()) {
        out += separator;
        out += 'M';
        append_pair(out, subpath.start);
        for (const PathSegment &segment : subpath.segments) {
            out += segment.curve ? " C" : " L";
            if (segment.curve) {
                append_pair(out, segment.control1);
                out += ' ';
                append_pair(out, segment.control2);
                out += ' ';
            }
            append_pair(out, segment.end);
        }
        if (subpath.closed)
            out += " Z";
        separator = " ";
    }
    out += '"';
    if (elem.fillRule() == FillRule::even_odd)
        out += " fill-rule=\"evenodd\"";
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
    svg_append_color(out, colour);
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
    append_turn(out, text.angle(), a, false);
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
 * Each <tspan> gets the attributes its line kept.
 */
void write_text(std::string &out, const CElemText &text, bool with_namespace,
                KeptAttributeWriter &kept)
{
    if (text.filled)
        write_text_box(out, text, with_namespace);
    CElem::tPoint a = text.anchor();
    std::vector<double> baselines = text.baselines();
    auto baseline = [&](size_t pango_line) {
        return baselines.empty() ? a.y : baselines[std::min(pango_line, baselines.size() - 1)];
    };
    size_t tag_start = out.size();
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
    append_turn(out, text.angle(), a, with_namespace);
    if (with_namespace) {
        append_pentari(out, "anchor");
        svg_append_number(out, a.x);
        out += ',';
        svg_append_number(out, a.y);
        out += '"';
        append_pentari(out, "font");
        append_escaped(out, text.fontString());
        out += '"';
        append_pentari(out, "fg");
        svg_append_exact_color(out, text.fg);
        out += '"';
        append_pentari(out, "bg");
        svg_append_exact_color(out, text.bg);
        out += '"';
        append_pentari(out, "filled");
        out += text.filled ? "1\"" : "0\"";
    }
    kept.append(out, tag_start, text);
    out += '>';
    kept.appendContent(out, text);
    const std::string &content = text.text();
    size_t pango_line = 0;
    for (size_t start = 0, line = 0; start <= content.size(); line++) {
        size_t end = std::min(content.find('\n', start), content.size());
        size_t tspan_start = out.size();
        out += "<tspan";
        append_attribute(out, "x", a.x);
        append_attribute(out, "y", baseline(pango_line));
        kept.appendLine(out, tspan_start, text, line);
        out += '>';
        append_escaped(out, content.substr(start, end - start));
        out += "</tspan>";
        pango_line += 1 + pango_breaks_within(content, start, end);
        start = end + 1;
    }
    out += "</text>\n";
}

/* Whether the element is a child its innermost <switch> did not take: kept as it came,
 * drawing nothing, in the switch. */
bool is_switch_alternative(const CElem &elem)
{
    return elem.kind == CElem::KIND_FOREIGN && !elem.visible && elem.levels &&
           !elem.levels->levels.empty() && elem.levels->levels.back().tag == "switch";
}

/* The one place that knows how each kind is written. */
void write_element(std::string &out, const CElem &elem, bool with_namespace,
                   KeptAttributeWriter &kept)
{
    size_t tag_start = out.size();
    const char *tag = nullptr;
    auto open = [&](const char *name) {
        tag = name;
        out += '<';
        out += name;
    };
    switch (elem.kind) {
    case CElem::KIND_LINES:
        open("polyline");
        append_points(out, elem);
        break;
    case CElem::KIND_POLYGON:
        open("polygon");
        append_points(out, elem);
        break;
    case CElem::KIND_ELLIPSE:
        if (points_of(elem).size() < 2)
            return;
        open("ellipse");
        append_ellipse_geometry(out, points_of(elem), with_namespace);
        append_turn(out, static_cast<const CElemEllipse &>(elem).angle(), points_of(elem)[0],
                    with_namespace);
        break;
    case CElem::KIND_PATH:
        if (elem.npoints == 0)
            return;
        open("path");
        append_path_data(out, static_cast<const CElemPath &>(elem));
        break;
    case CElem::KIND_TEXT:
        write_text(out, static_cast<const CElemText &>(elem), with_namespace, kept);
        return;
    case CElem::KIND_FOREIGN:
        /* A child its <switch> did not take draws nothing as it is. */
        svg_append_kept(out, static_cast<const CElemForeign &>(elem),
                        with_namespace ? KEPT_MARKER : nullptr,
                        !elem.visible && !is_switch_alternative(elem));
        return;
    default:
        return;
    }
    append_style(out, elem, with_namespace);
    kept.append(out, tag_start, elem);
    if (!elem.kept_content) {
        out += "/>\n";
        return;
    }
    out += '>';
    kept.appendContent(out, elem);
    out += "</";
    out += tag;
    out += ">\n";
}

void append_page_length(std::string &out, const char *name, const PageLength &length)
{
    out += ' ';
    out += name;
    out += "=\"";
    svg_append_number(out, length.value);
    out += length.unit;
    out += '"';
}

void append_view_box(std::string &out, double x, double y, double width, double height)
{
    out += " viewBox=\"";
    svg_append_number(out, x);
    out += ' ';
    svg_append_number(out, y);
    out += ' ';
    svg_append_number(out, width);
    out += ' ';
    svg_append_number(out, height);
    out += '"';
}

/* The page's size as written, its viewBox and its fit where that is not the default. */
void append_page(std::string &out, const Page &page)
{
    append_page_length(out, "width", page.width);
    append_page_length(out, "height", page.height);
    if (page.has_view_box)
        append_view_box(out, page.view_box.x, page.view_box.y, page.view_box.width,
                        page.view_box.height);
    if (!page.aspect.is_default()) {
        out += " preserveAspectRatio=\"";
        svg_append_aspect_ratio(out, page.aspect);
        out += '"';
    }
}

/* The root element: the page, or a page the size of the box whose top-left corner is `corner`
   in user space. */
void write_header(std::string &out, const ExportBox &box, CElem::tPoint corner, bool with_namespace,
                  const KeptAttributeWriter &kept, const Page *page = nullptr)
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
        svg_append_number(out, SVG_FORMAT_VERSION);
        out += '"';
    }
    kept.appendDeclarations(out);
    if (with_namespace && page) {
        append_pentari(out, "page");
        out += "1\"";
    }
    out += " version=\"1.1\"";
    if (page) {
        append_page(out, *page);
    } else {
        append_attribute(out, "width", box.x1 - box.x0);
        append_attribute(out, "height", box.y1 - box.y0);
        append_view_box(out, corner.x, corner.y, box.x1 - box.x0, box.y1 - box.y0);
    }
    /* Round caps and joins unless an element says otherwise, as a new element has them. */
    out += " stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
}

/* ---- levels and groups around the elements ---- */

const std::vector<KeptLevel> NO_LEVELS;

const std::vector<KeptLevel> &levels_of(const CElem &elem)
{
    return elem.levels ? elem.levels->levels : NO_LEVELS;
}

/* Whether the element sits in the first `depth` of the levels. */
bool shares_levels(const CElem &elem, const std::vector<KeptLevel> &levels, size_t depth)
{
    const std::vector<KeptLevel> &own = levels_of(elem);
    if (own.size() < depth)
        return false;
    for (size_t i = 0; i < depth; i++)
        if (own[i].identity != levels[i].identity)
            return false;
    return true;
}

/* Whether the element is a child its <switch> at `depth` did not take: kept as it came, drawing
 * nothing, directly in the switch. */
bool alternative_in(const CElem &elem, size_t depth)
{
    const std::vector<KeptLevel> &levels = levels_of(elem);
    return elem.kind == CElem::KIND_FOREIGN && !elem.visible && levels.size() == depth + 1 &&
           levels[depth].tag == "switch";
}

/*
 * Writes what the elements sit in: the <g>, <a> or <switch> of each of their levels,
 * outermost first, and inside them the <g> of their group, unless a level's <g> is that
 * group's.  Consecutive elements in one level share one written element; a level whose
 * members lie apart is written once per run (its id on the first only, as every id).  A
 * <switch> draws only the first of its children whose conditions hold: the children it did
 * not take come back in their places, and what it drew is one child, inside a <g> when it
 * is more; what it drew coming again after a child not taken starts another switch.
 */
class NestingWriter
{
  public:
    NestingWriter(std::string &out, const std::vector<CElem *> &list, bool with_namespace,
                  KeptAttributeWriter &kept)
        : out_(out), list_(list), with_namespace_(with_namespace), kept_(kept)
    {
    }

    /* Closes what the element before sat in and list[index] does not, and opens the rest. */
    void enter(size_t index)
    {
        const CElem &elem = *list_[index];
        const std::vector<KeptLevel> &levels = levels_of(elem);
        size_t at = 0; /* in open_: what elem sits in so far */
        for (size_t depth = 0; depth < levels.size(); depth++) {
            bool alternative = alternative_in(elem, depth);
            if (!continues(at, levels[depth].identity, alternative)) {
                closeTo(at);
                openLevel(index, depth);
            }
            at++;
            if (!open_[at - 1].wrapped || alternative)
                continue;
            if (at == open_.size() || open_[at].kind != Open::WRAPPER) {
                closeTo(at);
                openWrapper();
            }
            at++;
        }
        if (elem.group != 0 && !carried(elem.group, at)) {
            if (at == open_.size() || open_[at].kind != Open::GROUP ||
                open_[at].group != elem.group) {
                closeTo(at);
                openGroup(elem);
            }
            at++;
        }
        closeTo(at);
        for (Open &open : open_) {
            if (open.kind != Open::LEVEL)
                continue;
            bool alternative = alternative_in(elem, open.depth);
            open.past_drawn = open.past_drawn || (alternative && open.drawn);
            open.drawn = open.drawn || !alternative;
        }
    }

    void closeTo(size_t depth)
    {
        for (; open_.size() > depth; open_.pop_back())
            out_ += open_.back().close;
    }

  private:
    struct Open {
        enum Kind { LEVEL, WRAPPER, GROUP } kind;
        size_t depth;            /* a level's, in the levels of its members */
        uint32_t identity;       /* a level's */
        int32_t group;           /* the group whose <g> this is; 0: none */
        const char *close;       /* its end tags */
        bool wrapped = false;    /* a <switch> whose drawn child is a <g> of the writer's */
        bool drawn = false;      /* a <switch> that holds what it draws */
        bool past_drawn = false; /* and a child not taken after that */
    };
    std::string &out_;
    const std::vector<CElem *> &list_;
    bool with_namespace_;
    KeptAttributeWriter &kept_;
    std::vector<Open> open_;
    std::set<int32_t> groups_written_; /* the group's kept attributes go on its first <g> */

    /* Whether the open level at `at` is the level of the identity and may hold what comes. */
    bool continues(size_t at, uint32_t identity, bool alternative) const
    {
        return at < open_.size() && open_[at].kind == Open::LEVEL &&
               open_[at].identity == identity && (alternative || !open_[at].past_drawn);
    }

    bool carried(int32_t group, size_t depth) const
    {
        for (size_t i = 0; i < depth; i++)
            if (open_[i].group == group)
                return true;
        return false;
    }

    /* Where the run of list[index]'s level at `depth` ends: at the first element outside it,
     * or, in a <switch>, at what it draws coming again after a child not taken. */
    size_t runEnd(size_t index, size_t depth) const
    {
        const std::vector<KeptLevel> &levels = levels_of(*list_[index]);
        bool drawn = false, past_drawn = false;
        size_t end = index;
        for (; end < list_.size() && shares_levels(*list_[end], levels, depth + 1); end++) {
            bool alternative = alternative_in(*list_[end], depth);
            if (!alternative && past_drawn)
                break;
            past_drawn = past_drawn || (alternative && drawn);
            drawn = drawn || !alternative;
        }
        return end;
    }

    /* The member of the run whose group's <g> the level at `depth` is, or null. */
    const CElem *groupMember(size_t index, size_t end, size_t depth) const
    {
        for (size_t i = index; i < end; i++) {
            const CElem &elem = *list_[i];
            if (elem.levels->group_level && elem.levels->levels.size() == depth + 1)
                return &elem;
        }
        return nullptr;
    }

    /* How many elements the run draws directly in its level at `depth`: an inner level's run
     * or a group's counts once, as an element there does; the children a switch did not take
     * do not count. */
    size_t drawnChildren(size_t index, size_t end, size_t depth) const
    {
        size_t children = 0;
        uint32_t last_level = 0;
        int32_t last_group = 0;
        for (size_t i = index; i < end; i++) {
            const CElem &elem = *list_[i];
            if (alternative_in(elem, depth))
                continue;
            const std::vector<KeptLevel> &levels = levels_of(elem);
            uint32_t level = levels.size() > depth + 1 ? levels[depth + 1].identity : 0;
            int32_t group = level == 0 && !carried(elem.group, open_.size()) ? elem.group : 0;
            if ((level == 0 && group == 0) || level != last_level || group != last_group)
                children++;
            last_level = level;
            last_group = group;
        }
        return children;
    }

    void openLevel(size_t index, size_t depth)
    {
        const KeptLevel &level = levels_of(*list_[index])[depth];
        size_t end = runEnd(index, depth);
        const CElem *member = level.tag == "g" ? groupMember(index, end, depth) : nullptr;
        size_t tag_start = out_.size();
        out_ += '<';
        out_ += level.tag;
        if (with_namespace_ && level.tag == "g") {
            append_pentari(out_, member ? "group" : "level");
            svg_append_number(out_, member ? member->group : 1);
            out_ += '"';
        }
        kept_.appendLevel(out_, tag_start, level);
        if (member && groups_written_.insert(member->group).second)
            kept_.appendGroup(out_, tag_start, *member);
        out_ += ">\n";
        const char *close = level.tag == "g"   ? "</g>\n"
                            : level.tag == "a" ? "</a>\n"
                                               : "</switch>\n";
        Open open{Open::LEVEL, depth, level.identity, member ? member->group : 0, close};
        open.wrapped = level.tag == "switch" && drawnChildren(index, end, depth) > 1;
        open_.push_back(open);
    }

    /* The <g> that makes what a switch draws one child. */
    void openWrapper()
    {
        out_ += "<g";
        if (with_namespace_) {
            append_pentari(out_, "level");
            out_ += "1\"";
        }
        out_ += ">\n";
        open_.push_back({Open::WRAPPER, 0, 0, 0, "</g>\n"});
    }

    /* The <g> of a run of the member's group; the group's kept attributes go on the first
     * <g> written for it (restacking may split a group into several runs). */
    void openGroup(const CElem &member)
    {
        size_t tag_start = out_.size();
        out_ += "<g";
        if (with_namespace_) {
            append_pentari(out_, "group");
            svg_append_number(out_, member.group);
            out_ += '"';
        }
        if (groups_written_.insert(member.group).second)
            kept_.appendGroup(out_, tag_start, member);
        out_ += ">\n";
        open_.push_back({Open::GROUP, 0, 0, member.group, "</g>\n"});
    }
};

/* The elements in drawing order, each inside its levels and its group. */
void write_elements(std::string &out, const std::vector<CElem *> &list, bool with_namespace,
                    KeptAttributeWriter &kept)
{
    NestingWriter nesting(out, list, with_namespace, kept);
    for (size_t i = 0; i < list.size(); i++) {
        nesting.enter(i);
        write_element(out, *list[i], with_namespace, kept);
    }
    nesting.closeTo(0);
}

/* The attributes the elements kept, with the ids of the writer's own definitions reserved. */
KeptAttributeWriter kept_writer(const std::vector<CElem *> &list)
{
    KeptAttributeWriter kept(list);
    for (const CElem *elem : list) {
        for (const Marker &m : markers_of(*elem))
            kept.reserveId(marker_id(m));
        for (const auto *gradient : {&elem->fill_gradient, &elem->stroke_gradient})
            if (*gradient)
                kept.reserveId(svg_gradient_id(**gradient));
    }
    return kept;
}

} // namespace

std::string svg_write(const std::vector<CElem *> &list, bool with_namespace, const Page *page,
                      const std::string &kept_head)
{
    std::string out;
    out.reserve(64 + kept_head.size() + list.size() * 96);
    ExportBox box = export_box(list);
    KeptAttributeWriter kept = kept_writer(list);
    kept.reserveIdsIn(kept_head);
    write_header(out, box, {box.x0, box.y0}, with_namespace, kept, page);
    out += kept_head;
    write_marker_definitions(out, list);
    svg_write_gradient_definitions(out, list, with_namespace);
    svg_append_kept_definitions(out, list);
    write_elements(out, list, with_namespace, kept);
    out += "</svg>\n";
    return out;
}

/* The box's corner moves to the origin by a translate, so every number stays as saved. */
std::string svg_write_picture(const std::vector<CElem *> &list, const Page *page)
{
    if (page)
        return svg_write(list, false, page);
    std::string out;
    out.reserve(128 + list.size() * 96);
    ExportBox box = export_box(list);
    KeptAttributeWriter kept = kept_writer(list);
    write_header(out, box, {0, 0}, false, kept);
    out += "<g transform=\"translate(";
    svg_append_number(out, -box.x0);
    out += ' ';
    svg_append_number(out, -box.y0);
    out += ")\">\n";
    write_marker_definitions(out, list);
    svg_write_gradient_definitions(out, list, false);
    svg_append_kept_definitions(out, list);
    write_elements(out, list, false, kept);
    out += "</g>\n</svg>\n";
    return out;
}
