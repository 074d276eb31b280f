/*
 * Reading SVG text into a fresh element list: Pentari's own files exactly,
 * other programs' files as far as their constructs map onto the element
 * kinds, and a count by reason of what was left out.
 *
 * What it owns, in the order of this file:
 * - the skipped summary (SvgReadResult);
 * - the style: SVG's inherited properties that map onto an element's fields
 *   (Style, style_of()), from each element's cascaded properties: its
 *   presentation attributes, the <style> sheets read before it and its style
 *   attribute, through css's cascade (Reader::cascade());
 * - the element walk (Reader): a stack of frames carries the inherited
 *   style, the transform, the group and the level (svg_levels) of each open
 *   element; the namespaces in scope (NamespaceScope); what is skipped, kept or entered
 * (not_rendered, kept_whole, containers); the limits (SVG_MAX_DEPTH, MAX_COORDINATE,
 *   SVG_MAX_PATH_POINTS); the shapes (shape_readers, the one place that
 *   maps tags to kinds) and the texts;
 * - the bytes: GLib's GMarkup parses (it expands no entities; a DTD whose
 *   internal subset declares more than attribute lists is refused), TextDecoder turns the file's
 * encoding into UTF-8 for it, Parse joins the two; svg_read_file() reads the file. The values of
 * attributes (numbers, transforms, colours, path data) are read by svg_syntax.
 *
 * Start reading at svg_read() near the end, then Reader::start_element().
 */
#include "files/svg_read.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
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
#include <unordered_set>
#include <utility>
#include <zlib.h>

#include "model/CElem.h"
#include "model/dash_lengths.h"
#include "model/CElemForeign.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/geometry.h"
#include "model/kept_attributes.h"
#include "model/librsvg.h"
#include "files/css.h"
#include "files/svg_gradient.h"
#include "files/svg_keep.h"
#include "files/svg_levels.h"
#include "files/svg_syntax.h"
#include "files/svg_tape.h"
#include "main.h"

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
/* Reasons are recorded in the plural; a count of one reads "1 image". */
std::string reason_for_count(const std::string &plural, int count)
{
    static const std::map<std::string, std::string> singulars = {
        {"paths too long", "path too long"},
        {"images", "image"},
        {"references to missing elements", "reference to a missing element"},
        {"references to later elements", "reference to a later element"},
        {"references to other files", "reference to another file"},
        {"reference cycles", "reference cycle"},
        {"references nested too deep", "reference nested too deep"},
        {"copies over the limit", "copy over the limit"},
        {"unknown elements", "unknown element"},
        {"invalid values", "invalid value"},
        {"gradient or pattern paints", "gradient or pattern paint"},
        {"text on paths", "text on a path"},
        {"elements out of range", "element out of range"},
        {"texts over 1 MiB", "text over 1 MiB"},
        {"elements over 16 MiB", "element over 16 MiB"},
        {"markers on closed shapes", "marker on a closed shape"},
        {"markers of other shapes", "marker of another shape"},
        {"descriptions", "description"},
        {"text spans with attributes", "text span with attributes"},
        {"uses with attributes", "use with attributes"},
        {"texts with line attributes", "text with line attributes"},
        {"elements inside shapes", "element inside a shape"},
        {"other programs' data in texts", "other program's data in a text"},
        {"markers at middle points", "marker at middle points"},
        {"letter and word spacings", "letter or word spacing"},
        {"text decorations", "text decoration"},
        {"font variants", "font variant"},
        {"baseline shifts", "baseline shift"},
        {"vertical texts", "vertical text"},
        {"paint orders", "paint order"},
        {"outlines that do not scale", "outline that does not scale"},
        {"blend modes", "blend mode"},
        {"transform origins", "transform origin"},
        {"switch alternatives", "switch alternative"},
        {"empty groups", "empty group"},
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

namespace
{

const tColor WHITE = {65535, 65535, 65535};
const tColor BLACK = {0, 0, 0};
const int32_t MAX_GROUP = 1 << 30; /* keeps "largest group + 1" far from overflow */

/* ================= style ================= */

/* The inherited style of SVG that maps onto an element's fields, with SVG's initial values. */
struct Style {
    SvgPaint fill = {SvgPaint::COLOR, BLACK, false};
    SvgPaint stroke = {SvgPaint::NONE, BLACK, false};
    double stroke_width = 1;
    double fill_opacity = 1, stroke_opacity = 1;
    /* opacity is not inherited, but a group's applies to all it holds: the product of the
     * open elements' own is carried down, and the element's own is kept apart. */
    double ancestors_opacity = 1, opacity = 1;
    uint8_t cap = CElem::CAP_BUTT;
    uint8_t join = CElem::JOIN_MITER;
    double miter_limit = CElem::MITER_LIMIT_DEFAULT;
    /* paint-order puts the outline under the fill, which Pentari never draws */
    bool stroke_under_fill = false;
    std::vector<double> dash_list; /* stroke-dasharray's lengths; empty: solid */
    double dash_offset = 0;
    std::string marker_start, marker_end; /* the marker's id; empty: none */
    bool visible = true;
    /* False inside display="none": nothing there is drawn, whatever it says itself. The
     * elements are read all the same, hidden, so that saving keeps them. */
    bool displayed = true;
    tColor color = BLACK; /* the color property, which currentColor paints with */
    double color_alpha = 1;
    FillRule fill_rule = FillRule::nonzero;
    /* The font properties as written; "" for the default.  Texts read them. */
    std::string font_family, font_size, font_weight, font_style;
    /* text-anchor: the share of a line's width that lies before its x (start 0, end 1). */
    double anchor_share = 0;
    /* The font size in user units and the viewport, for lengths in relative units. */
    SvgLengthContext lengths;
};

/* An opacity: a number or a percentage, clamped to 0..1 as SVG does. */
void parse_opacity(const std::string &value, double *opacity)
{
    double number;
    if (svg_parse_fraction(value, &number))
        *opacity = std::clamp(number, 0.0, 1.0);
}

template <size_t N>
void parse_keyword(const std::string &value, const char *const (&names)[N], uint8_t *field)
{
    for (size_t i = 0; i < N; i++)
        if (value == names[i])
            *field = uint8_t(i);
}

const char *const CAP_NAMES[] = {"butt", "round", "square"};
const char *const JOIN_NAMES[] = {"miter", "round", "bevel"};

/* Whether a paint order paints the outline before the fill: the fill and the outline take
 * their places in the list, or after the listed ones in their usual order. */
bool stroke_under_fill(const std::string &value)
{
    gchar **words = g_strsplit_set(value.c_str(), " \t\r\n", -1);
    int fill = -1, stroke = -1, place = 0;
    for (gchar **word = words; *word != nullptr; word++) {
        if (**word == '\0')
            continue;
        if (strcmp(*word, "fill") == 0 && fill < 0)
            fill = place;
        if (strcmp(*word, "stroke") == 0 && stroke < 0)
            stroke = place;
        place++;
    }
    g_strfreev(words);
    return stroke >= 0 && (fill < 0 || stroke < fill);
}

/* The lengths of a dash array; none for "none" or a list that cannot be read. */
std::vector<double> dash_list_of(const std::string &value, const SvgLengthContext &context)
{
    std::vector<double> lengths;
    if (value == "none" || !svg_parse_length_list(value.c_str(), context, lengths))
        return {};
    return lengths;
}

/* "url(#id)" gives id; "none" and anything else nothing. */
std::string marker_of(const std::string &value)
{
    if (value.compare(0, 5, "url(#") != 0 || value.back() != ')')
        return "";
    return svg_trimmed(value.substr(5, value.size() - 6));
}

/* start, middle or end as the share of a line's width before its x; others change nothing. */
void parse_text_anchor(const std::string &value, double *share)
{
    if (value == "start")
        *share = 0;
    else if (value == "middle")
        *share = 0.5;
    else if (value == "end")
        *share = 1;
}

/* The font property of that name, or null for another property. */
std::string *font_property(Style &style, const std::string &name)
{
    if (name == "font-family")
        return &style.font_family;
    if (name == "font-size")
        return &style.font_size;
    if (name == "font-weight")
        return &style.font_weight;
    if (name == "font-style")
        return &style.font_style;
    return nullptr;
}

/* One property; unknown properties and unreadable values leave the style as it was. */
void apply_property(Style &style, const std::string &name, const std::string &raw)
{
    std::string value = svg_trimmed(raw);
    if (value == "inherit" || value.empty())
        return;
    if (name == "fill") {
        svg_parse_paint(value, &style.fill);
    } else if (name == "stroke") {
        svg_parse_paint(value, &style.stroke);
    } else if (name == "stroke-width") {
        double width;
        if (svg_parse_unit_length(value.c_str(), style.lengths, SvgLengthAxis::other, &width) &&
            width >= 0)
            style.stroke_width = width;
    } else if (name == "stroke-dasharray") {
        style.dash_list = dash_list_of(value, style.lengths);
    } else if (name == "paint-order") {
        style.stroke_under_fill = stroke_under_fill(value);
    } else if (name == "stroke-miterlimit") {
        double limit;
        if (svg_parse_length(value.c_str(), &limit) && limit >= CElem::MITER_LIMIT_MIN)
            style.miter_limit = std::min(limit, CElem::MITER_LIMIT_MAX);
    } else if (name == "stroke-dashoffset") {
        double offset;
        if (svg_parse_unit_length(value.c_str(), style.lengths, SvgLengthAxis::other, &offset))
            style.dash_offset = offset;
    } else if (name == "fill-opacity") {
        parse_opacity(value, &style.fill_opacity);
    } else if (name == "stroke-opacity") {
        parse_opacity(value, &style.stroke_opacity);
    } else if (name == "opacity") {
        parse_opacity(value, &style.opacity);
    } else if (name == "stroke-linecap") {
        parse_keyword(value, CAP_NAMES, &style.cap);
    } else if (name == "stroke-linejoin") {
        parse_keyword(value, JOIN_NAMES, &style.join);
    } else if (name == "marker-start" || name == "marker") {
        style.marker_start = marker_of(value);
        if (name == "marker")
            style.marker_end = style.marker_start;
    } else if (name == "marker-end") {
        style.marker_end = marker_of(value);
    } else if (name == "color") {
        tColor color;
        double alpha;
        if (value != "currentColor" && svg_parse_color_alpha(value, &color, &alpha)) {
            style.color = color;
            style.color_alpha = alpha;
        }
    } else if (name == "visibility") {
        style.visible = value == "visible";
    } else if (name == "display") {
        if (svg_trimmed(value) == "none")
            style.displayed = false;
    } else if (name == "text-anchor") {
        parse_text_anchor(value, &style.anchor_share);
    } else if (name == "fill-rule") {
        if (value == "nonzero" || value == "evenodd")
            style.fill_rule = value == "evenodd" ? FillRule::even_odd : FillRule::nonzero;
    } else if (std::string *font = font_property(style, name)) {
        *font = value;
        double size;
        if (name == "font-size" &&
            svg_parse_unit_length(value.c_str(), style.lengths, SvgLengthAxis::font, &size) &&
            size >= 0)
            style.lengths.font_size = size;
    }
}

/*
 * SVG 1.1's presentation attributes: the attributes that the cascade takes
 * as the lowest declarations.  Others (coordinates, points, path data) are no
 * properties, and are not copied into it.
 */
const char *const presentation_attributes[] = {
    "alignment-baseline",
    "baseline-shift",
    "clip",
    "clip-path",
    "clip-rule",
    "color",
    "color-interpolation",
    "color-interpolation-filters",
    "color-profile",
    "color-rendering",
    "cursor",
    "direction",
    "display",
    "dominant-baseline",
    "enable-background",
    "fill",
    "fill-opacity",
    "fill-rule",
    "filter",
    "flood-color",
    "flood-opacity",
    "font-family",
    "font-size",
    "font-size-adjust",
    "font-stretch",
    "font-style",
    "font-variant",
    "font-weight",
    "glyph-orientation-horizontal",
    "glyph-orientation-vertical",
    "image-rendering",
    "kerning",
    "letter-spacing",
    "lighting-color",
    "marker-end",
    "marker-mid",
    "marker-start",
    "mask",
    "opacity",
    "overflow",
    "paint-order",
    "pointer-events",
    "shape-rendering",
    "stop-color",
    "stop-opacity",
    "stroke",
    "stroke-dasharray",
    "stroke-dashoffset",
    "stroke-linecap",
    "stroke-linejoin",
    "stroke-miterlimit",
    "stroke-opacity",
    "stroke-width",
    "text-anchor",
    "text-decoration",
    "text-rendering",
    "unicode-bidi",
    "visibility",
    "word-spacing",
    "writing-mode",
};

/* ---- properties that Pentari does not draw ---- */

/*
 * Properties whose values other than the ones listed change the picture in
 * ways no element field holds: an element that sets one otherwise is counted
 * as left out in part, so that saving asks before it drops them.  `neutral`
 * lists the keywords that draw as Pentari does, separated by "|"; `number`,
 * when not NaN, the length that does.
 */
struct UnmappedProperty {
    const char *name;
    const char *neutral;
    double number;
    const char *reason;
};
const double NO_NUMBER = std::numeric_limits<double>::quiet_NaN();
const UnmappedProperty unmapped_properties[] = {
    {"marker-mid", "none", NO_NUMBER, "markers at middle points"},
    {"letter-spacing", "normal", 0, "letter and word spacings"},
    {"word-spacing", "normal", 0, "letter and word spacings"},
    {"text-decoration", "none", NO_NUMBER, "text decorations"},
    {"font-variant", "normal", NO_NUMBER, "font variants"},
    {"font-stretch", "normal", NO_NUMBER, "font variants"},
    {"baseline-shift", "baseline", 0, "baseline shifts"},
    {"writing-mode", "lr-tb|lr|horizontal-tb", NO_NUMBER, "vertical texts"},
    /* Properties of SVG 2, which the writer never writes again (paint-order: see Style). */
    {"vector-effect", "none", NO_NUMBER, "outlines that do not scale"},
    {"mix-blend-mode", "normal", NO_NUMBER, "blend modes"},
    {"transform-origin", "0 0|0px 0px|0|left top|top left", NO_NUMBER, "transform origins"},
};

bool draws_as_pentari_does(const UnmappedProperty &property, const std::string &raw)
{
    std::string value = svg_trimmed(raw);
    if (value == "inherit" || value == "initial")
        return true;
    gchar **keywords = g_strsplit(property.neutral, "|", -1);
    bool listed_keyword = false;
    for (gchar **keyword = keywords; *keyword != nullptr; keyword++)
        listed_keyword = listed_keyword ||
                         (**keyword != '\0' && g_ascii_strcasecmp(value.c_str(), *keyword) == 0);
    g_strfreev(keywords);
    if (listed_keyword)
        return true;
    SvgLengthContext context;
    double number;
    return !std::isnan(property.number) &&
           svg_parse_unit_length(value.c_str(), context, SvgLengthAxis::other, &number) &&
           number == property.number;
}

/* ---- the attributes a mapped element keeps ---- */

/*
 * Plain attributes that a mapped element never keeps, besides the presentation
 * attributes: what the reader takes the geometry and the style from (which the
 * writer writes again its own way), what selects it in a <switch>, and the
 * properties of SVG 2 that would draw the written element otherwise than Pentari does.
 */
const char *const not_kept[] = {
    "style",
    "transform",
    "x",
    "y",
    "width",
    "height",
    "rx",
    "ry",
    "cx",
    "cy",
    "r",
    "x1",
    "y1",
    "x2",
    "y2",
    "points",
    "d",
    "pathLength",
    "dx",
    "dy",
    "rotate",
    "textLength",
    "lengthAdjust",
    "requiredFeatures",
    "requiredExtensions",
    "systemLanguage",
    "paint-order",
    "vector-effect",
    "mix-blend-mode",
    "isolation",
    "transform-origin",
    "transform-box",
    "white-space",
    "inline-size",
    "shape-inside",
    "shape-padding",
};

/* Another program's attributes that hold the geometry its object is made from: that
 * program would build the element again from them, undoing what Pentari did to it. */
const char SODIPODI_NAMESPACE[] = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";
const char INKSCAPE_NAMESPACE[] = "http://www.inkscape.org/namespaces/inkscape";
/* role="line" tells Sodipodi's heirs that a <tspan> is a line of its text. */
const char *const sodipodi_kept[] = {"nodetypes", "insensitive", "nonprintable", "role"};
const char *const inkscape_generators[] = {"original-d", "path-effect", "flatsided", "rounded",
                                           "randomized", "original",    "radius",    "href"};

bool never_kept_plain(const char *name)
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> all(std::begin(not_kept), std::end(not_kept));
        all.insert(std::begin(presentation_attributes), std::end(presentation_attributes));
        return all;
    }();
    return names.count(name) != 0;
}

/* Whether a namespaced attribute, its URI resolved, may stay on an element Pentari writes. */
bool keeps_namespaced(const char *uri, const char *local)
{
    if (strcmp(uri, SVG_NAMESPACE) == 0 || strcmp(uri, SVG_PENTARI_NAMESPACE) == 0)
        return false;
    if (strcmp(uri, SODIPODI_NAMESPACE) == 0)
        return std::any_of(std::begin(sodipodi_kept), std::end(sodipodi_kept),
                           [&](const char *name) { return strcmp(name, local) == 0; });
    if (strcmp(uri, INKSCAPE_NAMESPACE) == 0)
        return std::none_of(std::begin(inkscape_generators), std::end(inkscape_generators),
                            [&](const char *name) { return strcmp(name, local) == 0; });
    return true;
}

/* The list an element holds, null for none. */
std::shared_ptr<const KeptAttributes> shared_kept(KeptAttributes kept)
{
    return kept.empty() ? nullptr : std::make_shared<const KeptAttributes>(std::move(kept));
}

/* The attributes that an element may keep, the first of each name (a file may give one twice);
 * declarations, Pentari's prefix and names XML does not allow stay out. */
std::shared_ptr<const KeptAttributes> keepable(KeptAttributes candidates)
{
    KeptAttributes kept;
    std::unordered_set<std::string> names;
    for (KeptAttribute &a : candidates)
        if (kept_attribute_valid(a) && names.insert(a.name).second)
            kept.push_back(std::move(a));
    return shared_kept(std::move(kept));
}

/* The list without the attribute of that name: the same list when it has none. */
std::shared_ptr<const KeptAttributes> without(const std::shared_ptr<const KeptAttributes> &kept,
                                              const char *name)
{
    if (!kept || std::none_of(kept->begin(), kept->end(),
                              [&](const KeptAttribute &a) { return a.name == name; }))
        return kept;
    KeptAttributes rest;
    for (const KeptAttribute &a : *kept)
        if (a.name != name)
            rest.push_back(a);
    return shared_kept(std::move(rest));
}

/* The paint with currentColor taken from the style's color property. */
SvgPaint resolved(SvgPaint paint, const Style &style)
{
    if (paint.current) {
        paint.color = style.color;
        paint.alpha = style.color_alpha;
    }
    return paint;
}

/* The inherited style with the element's cascaded properties. */
Style style_of(Style style, const CssProperties &properties)
{
    style.ancestors_opacity *= style.opacity;
    style.opacity = 1;
    for (const auto &property : properties)
        apply_property(style, property.first, property.second);
    return style;
}

/* The style that an element is drawn with: its paints' currentColor taken from its color. */
Style drawn_style(Style style)
{
    style.fill = resolved(style.fill, style);
    style.stroke = resolved(style.stroke, style);
    return style;
}

/* ================= the element walk ================= */

/* The open element's attributes, split by namespace. */
struct Attributes {
    std::vector<std::pair<std::string, const char *>> plain;   /* no prefix */
    std::vector<std::pair<std::string, const char *>> pentari; /* Pentari's namespace, local name */
    /* What a mapped element keeps without reading it; null: nothing. */
    std::shared_ptr<const KeptAttributes> kept;
    const SvgLengthContext *lengths = nullptr; /* for the lengths; null: SVG's defaults */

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

/* The reasons for which the element's own properties, from its styles or its attributes,
 * count it as left out in part. */
std::vector<const char *> unmapped_reasons(const CssProperties &properties,
                                           const Attributes &attributes)
{
    std::vector<const char *> reasons;
    for (const UnmappedProperty &property : unmapped_properties) {
        auto found = properties.find(property.name);
        const char *value =
            found != properties.end() ? found->second.c_str() : attributes.get(property.name);
        if (value != nullptr && !draws_as_pentari_does(property, value) &&
            std::find(reasons.begin(), reasons.end(), property.reason) == reasons.end())
            reasons.push_back(property.reason);
    }
    return reasons;
}

/* What an open element hands down to its content. */
struct Frame {
    Style style;
    SvgMatrix transform;
    int group_key = 0; /* 0: none; >0 Pentari's group number; <0 another program's <g> */
    int level = 0;     /* the innermost container kept as a level (SvgLevelTable); 0: none */
    bool skip = false; /* content is not read */
    bool is_switch = false, switch_taken = false; /* a <switch>, and whether it chose a child */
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
    /* Every prefix with its innermost binding. */
    NamespaceBindings all() const
    {
        NamespaceBindings bindings;
        for (const auto &uris : bound)
            bindings[uris.first] = uris.second.back();
        return bindings;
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

/* An element read, before groups from other programs get their numbers and the elements
 * their levels. */
struct ReadElement {
    CElem *elem;
    int group_key;
    int level;
};

/* Where a line of a text starts as written (on the <text> or a <tspan>), and its style. */
struct LineStart {
    Style style;
    std::optional<double> x, y, dy;
};

class Reader;
using ShapeReader = bool (Reader::*)(const Attributes &, const Frame &);

class Reader : public SvgTapeSink
{
  public:
    SvgReadResult result;
    std::vector<ReadElement> read;

    bool start_element(const char *name, const char **names, const char **values, GError **error);
    void end_element();
    void characters(const char *text, size_t length) override;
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
    bool ours = false;                /* the root declares Pentari's namespace */
    CssStylesheet sheet;              /* the <style> elements read so far */
    std::vector<CssElement> ancestry; /* the open elements, root first, one for each frame */
    size_t style_depth = 0;           /* the frames open at a <style> being read; 0 outside */
    std::string sheet_text;           /* its text so far */
    int foreign_groups = 0;
    /* The kept attributes of the <g> of each group key, the first <g> that has any: a group
     * of Pentari's may be written as several <g>, its attributes on the first. */
    std::map<int, std::shared_ptr<const KeptAttributes>> group_attributes;
    SvgLevelTable levels;   /* the containers that keep attributes */
    size_t path_points = 0; /* of all paths read so far, against SVG_MAX_PATH_POINTS */
    SvgGradients gradients; /* every gradient read so far, wherever it stands */
    /* A fill or outline of read[index] that names a gradient, resolved once all is read. */
    struct ServerPaint {
        size_t index;
        bool fill;
        bool shown; /* false: kept in Pentari's namespace for a fill or outline that is off */
        std::string id;
        SvgMatrix transform; /* the element's */
    };
    std::vector<ServerPaint> server_paints;
    /* The gradient of each id that elements take unchanged, one for all of them. */
    std::map<std::string, std::shared_ptr<const Gradient>> unchanged_gradients;
    size_t placed_stops = 0; /* of the changed copies, against SVG_MAX_PLACED_STOPS */

    bool note_gradient_part(const char *name, const char *local, const char **names,
                            const char **values, GError **error);
    void start_gradient(bool radial, const char **names, const char **values);
    bool add_stop(const char **names, const char **values, GError **error);
    void note_server_paints(const CElem &elem, const Attributes &attributes, const Frame &frame);
    std::shared_ptr<const Gradient> element_gradient(const std::string &id, const Gradient &g,
                                                     const CElem &elem, const SvgMatrix &m);
    void apply_server_paint(const ServerPaint &paint);

    /* <use>: the elements read so far, the copies being played (their starts on the tape),
       whether the next element played is the copy's root, and the elements copied so far. */
    SvgTape tape;
    std::vector<size_t> playing;
    bool at_copy_root = false;
    size_t copied_elements = 0;
    size_t copied_bytes = 0;            /* of the tape, against SVG_MAX_COPIED_BYTES */
    std::vector<std::string> not_found; /* the ids that uses named before any element had them */
    /* The kept attributes of the <use> being played, for what its copy becomes. */
    std::shared_ptr<const KeptAttributes> use_kept;
    GError **play_error = nullptr; /* where a played element's error goes */

    void start(const char *name, const char **names, const char **values) override;
    void end() override { end_element(); }
    void read_use(const char **names, const char **values, const Attributes &attributes,
                  const CssProperties &properties, GError **error);
    const char *refusal_of_copy(const char **names, const char **values, size_t at) const;
    void open_copied_group(const Attributes &attributes, const CssProperties &properties);
    void keep_use_attributes(const Attributes &attributes, size_t first);
    bool switch_takes(const std::string &local, const Attributes &attributes);

    /* What no kind holds is kept as its XML: the element being recorded, if any, with
     * the frame it sits in, or a definition; the definitions read so far; the kept
     * elements among `read`, which finish() measures once every definition is known. */
    std::optional<XmlRecorder> recording;
    bool recording_definition = false;
    bool recording_head = false;    /* a description of the whole document (result.kept_head) */
    bool recording_content = false; /* a description of the element `described` names */
    /* The frames open at a mapped shape or a <use> whose content is not drawn, and the
     * element in `read` that keeps its descriptions; none for a use, which counts them. */
    struct Described {
        size_t depth;
        std::optional<size_t> index;
    };
    std::optional<Described> described;
    size_t copied_descriptions = 0;     /* bytes, against SVG_MAX_COPIED_DESCRIPTIONS */
    bool recording_alternative = false; /* a child a <switch> did not take */
    Frame recording_parent;
    size_t defs_depth = 0; /* the frames open at a <defs>, whose children are definitions */
    DefinitionTable definitions;
    std::vector<size_t> kept;
    /* Of `kept`: another program's data, outside SVG's namespace, of which librsvg draws
     * nothing (nor of its children); known to draw nothing, it is not measured. */
    bool recording_outside_svg = false;
    std::unordered_set<size_t> kept_outside_svg;

    void start_recording(const char *name, const char **names, const char **values,
                         bool definition);
    bool start_content(const char *name, const char **names, const char **values);
    bool copies_keep_descriptions() const;
    void keep_alternative(const char *name, const char **names, const char **values);
    void finish_recording();
    bool keeps_whole(const CssProperties &properties) const;
    void place_kept();
    bool librsvg_for_kept(GError **error) const;

    /* The <text> being read: its lines so far, its attributes, its frame's depth. */
    struct PendingText {
        bool open = false;
        bool on_path = false; /* a <textPath> inside: not plain text */
        bool preserve = false;
        size_t depth = 0;
        int tspans = 0; /* lines of their own so far */
        std::vector<std::string> lines;
        std::vector<LineStart> starts; /* where and in what style each line starts */
        CElemText::LineKept line_kept; /* what each line's <tspan> keeps */
        std::string content;           /* its descriptions, for CElem::kept_content */
        CElem::tPoint origin;          /* the <text>'s own x and y */
        std::vector<std::pair<std::string, std::string>> plain, pentari;
        std::shared_ptr<const KeptAttributes> kept; /* the writer writes its own xml:space */
        Frame frame;
        std::optional<SvgPaint> box; /* the fill of the text box written just before */
    } pending;
    std::optional<SvgPaint> text_box; /* the fill of a text box just read, for the text after it */

    void start_text(const Attributes &attributes, const CssProperties &properties, bool preserve,
                    std::optional<SvgPaint> box);
    void style_text(CElemText &elem, const Attributes &attributes, const Style &style,
                    std::optional<SvgPaint> box);
    bool start_text_part(const char *name, const char **names, const char **values,
                         const Attributes &attributes, GError **error);
    void finish_text();
    void add_text(const std::string &content, const Style &style, CElem::tPoint baseline,
                  const Attributes &attributes, const PendingText &text,
                  CElemText::LineKept line_kept);

    Attributes split_attributes(const char **names, const char **values) const;
    bool start_root(const std::string &uri, const std::string &local, const Attributes &attributes,
                    GError **error);
    void keep_group_attributes(const Attributes &attributes);
    void open_level(const std::string &local, const Attributes &attributes);
    void place_levels();
    void open_frame(const Attributes &attributes, const CssProperties &properties,
                    const std::string &local);
    void enter_viewport(const Attributes &attributes, Frame &frame);
    void read_page(const Attributes &attributes);
    bool cascade(const Attributes &attributes, CssProperties &properties, GError **error);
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
    bool add_turned_ellipse(CElem::tPoint centre, CElem::tPoint corner, double degrees,
                            const Attributes &attributes, const Frame &frame);
    bool add_shape(int kind, std::vector<CElem::tPoint> points, const Attributes &attributes,
                   const Frame &frame);
    bool add_path(const Path &path, const Attributes &attributes, const Frame &frame);
    void style_element(CElem &elem, const Attributes &attributes, const Frame &frame);
    void style_arrowheads(CElem &elem, const Style &s);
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

/* Elements that draw something no kind can hold, kept as they are. */
const char *const kept_whole[] = {"image", "foreignObject", "video", "audio"};

/* Properties that make an element's picture more than its shapes: it is kept whole. */
const char *const picture_effects[] = {"clip-path", "mask", "filter"};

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
    KeptAttributes candidates; /* for a mapped element to keep */
    for (int i = 0; names[i]; i++) {
        const char *colon = strchr(names[i], ':');
        if (!colon) {
            if (strcmp(names[i], "xmlns") == 0)
                continue;
            attributes.plain.emplace_back(names[i], values[i]);
            if (!never_kept_plain(names[i]))
                candidates.push_back({names[i], values[i], ""});
            continue;
        }
        std::string prefix(names[i], colon);
        const char *uri = prefix == "xml" ? XML_NAMESPACE : namespaces.uri_of(prefix);
        if (ours && uri && strcmp(uri, SVG_PENTARI_NAMESPACE) == 0)
            attributes.pentari.emplace_back(colon + 1, values[i]);
        if (uri && keeps_namespaced(uri, colon + 1))
            candidates.push_back({names[i], values[i], uri});
    }
    if (!candidates.empty())
        attributes.kept = keepable(std::move(candidates));
    /* A copy that <use> makes is another element: the id stays the original's. */
    if (!playing.empty())
        attributes.kept = without(attributes.kept, "id");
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
    if (!svg_parse_length(version, &number) || number < 1) {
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
void Reader::open_frame(const Attributes &attributes, const CssProperties &properties,
                        const std::string &local)
{
    Frame frame = frames.empty() ? Frame() : frames.back();
    frame.skip = false;
    frame.style = style_of(frame.style, properties);
    SvgMatrix own;
    if (const char *transform = attributes.get("transform"))
        if (svg_parse_transform(transform, &own))
            frame.transform = frame.transform.then(own);
    /* The <g> of a kept element's transform is no group: the element stays in its parent's;
     * nor is the <g> Pentari writes for a level alone. */
    if (local == "g" && attributes.get_pentari("level")) {
        frame.group_key = 0;
    } else if (local == "g" && !attributes.get_pentari("kept")) {
        const char *group = attributes.get_pentari("group");
        double number;
        if (group && svg_parse_length(group, &number))
            frame.group_key = int(std::clamp(number, 0.0, double(MAX_GROUP)));
        else
            frame.group_key = -(++foreign_groups);
    }
    if (local == "svg")
        enter_viewport(attributes, frame);
    frames.push_back(frame);
}

/* Called on the frame a <g> opened: its attributes go to the members of its group.  Only the
 * innermost <g> makes an element's group, so those of a <g> around other groups stay with its
 * own members alone. */
void Reader::keep_group_attributes(const Attributes &attributes)
{
    int key = frames.back().group_key;
    if (attributes.kept && key != 0 && !attributes.get_pentari("kept"))
        group_attributes.emplace(key, attributes.kept);
}

/* Called on the frame a container opened: one that keeps attributes becomes the innermost
 * container of its content.  The copies that <use> makes stay in the use's. */
void Reader::open_level(const std::string &local, const Attributes &attributes)
{
    Frame &frame = frames.back();
    bool chooses = local == "switch"; /* its children not taken need a level */
    if ((!attributes.kept && !chooses) || !playing.empty() || local == "svg" ||
        attributes.get_pentari("kept"))
        return;
    auto group = group_attributes.find(frame.group_key);
    bool of_group = group != group_attributes.end() && group->second == attributes.kept;
    frame.level = levels.open(
        frame.level, local, attributes.kept ? attributes.kept : std::make_shared<KeptAttributes>(),
        frame.group_key, of_group);
}

/* Gives each element read its levels, once its group is known; a container that holds no
 * element (an empty layer) has nothing to keep its attributes: it is counted. */
void Reader::place_levels()
{
    for (const ReadElement &r : read)
        levels.count(r.level, r.group_key, r.elem->group != 0);
    for (ReadElement &r : read) {
        r.elem->levels = levels.levelsOf(r.level, r.group_key, r.elem->group != 0);
        if (!levels.keepsGroupAttributes(r.level))
            r.elem->group_kept = nullptr; /* the level of its group's <g> holds them */
    }
    if (int empty = levels.emptyContainers())
        result.skipped["empty groups"] += empty;
}

double length_attribute(const Attributes &attributes, const char *name, bool *ok);

const double MAX_PAGE_PIXELS = 1e7; /* either side of a page, far beyond any paper */

/* A width or height of the root in an absolute unit, as the page keeps it; false for others. */
bool page_length(const char *text, PageLength *length)
{
    if (!text)
        return false;
    const char *end = text + strlen(text);
    const char *p = text;
    svg_skip_spaces(p, end);
    double value;
    std::string unit;
    if (!svg_parse_dimension(p, end, &value, &unit))
        return false;
    svg_skip_spaces(p, end);
    if (p != end || !(value > 0) || length_unit_pixels(unit) == 0 ||
        !(value * length_unit_pixels(unit) <= MAX_PAGE_PIXELS))
        return false;
    *length = {value, unit};
    return true;
}

/*
 * The page that the root gives: its width and height, where one is missing
 * (or a percentage) the viewBox's, scaled to the other's as librsvg does;
 * the viewBox and its fit.  No page without a size in both directions, nor
 * in Pentari's own files without their mark of one.
 */
void Reader::read_page(const Attributes &attributes)
{
    /* Pentari's own files frame a drawing without a page by its box, and mark a page. */
    const char *marked = attributes.get_pentari("page");
    if (ours && !(marked && strcmp(marked, "1") == 0))
        return;
    Page page;
    const char *view_box = attributes.get("viewBox");
    page.has_view_box = view_box && svg_parse_view_box(view_box, &page.view_box);
    if (const char *aspect = attributes.get("preserveAspectRatio"))
        svg_parse_aspect_ratio(aspect, &page.aspect);
    bool has_width = page_length(attributes.get("width"), &page.width);
    bool has_height = page_length(attributes.get("height"), &page.height);
    const ViewBox &box = page.view_box;
    if (!page.has_view_box && !(has_width && has_height))
        return;
    if (!has_width && !has_height) {
        page.width = {box.width, ""};
        page.height = {box.height, ""};
    } else if (!has_width) {
        page.width = {page.height.value * box.width / box.height, page.height.unit};
    } else if (!has_height) {
        page.height = {page.width.value * box.height / box.width, page.width.unit};
    }
    result.page = page;
}

void set_viewport(SvgLengthContext &lengths, double width, double height)
{
    lengths.viewport_width = width;
    lengths.viewport_height = height;
}

/*
 * An <svg> establishes a viewport for its content: the root's is the page,
 * in whose user units the world is; a nested one's is its x, y, width and
 * height in its parent's, into which its viewBox maps its content.  What
 * overflows a nested viewport is drawn too.
 */
void Reader::enter_viewport(const Attributes &attributes, Frame &frame)
{
    SvgLengthContext &lengths = frame.style.lengths;
    ViewBox box;
    bool has_box = attributes.get("viewBox") && svg_parse_view_box(attributes.get("viewBox"), &box);
    if (frames.empty()) {
        read_page(attributes);
        if (has_box)
            set_viewport(lengths, box.width, box.height);
        else if (result.page)
            set_viewport(lengths, result.page->width.pixels(), result.page->height.pixels());
        return;
    }
    Attributes sized = attributes;
    sized.lengths = &lengths;
    bool ok = true;
    double x = length_attribute(sized, "x", &ok), y = length_attribute(sized, "y", &ok);
    double width = lengths.viewport_width, height = lengths.viewport_height;
    if (attributes.get("width"))
        width = length_attribute(sized, "width", &ok);
    if (attributes.get("height"))
        height = length_attribute(sized, "height", &ok);
    if (!ok || !(width > 0) || !(height > 0)) {
        frame.skip = true; /* SVG draws nothing of a viewport without area */
        return;
    }
    SvgMatrix place = {1, 0, 0, 1, x, y};
    if (has_box) {
        AspectRatio aspect;
        if (const char *text = attributes.get("preserveAspectRatio"))
            svg_parse_aspect_ratio(text, &aspect);
        ViewportMap fit = viewport_map(box, width, height, aspect);
        place = place.then({fit.scale_x, 0, 0, fit.scale_y, fit.offset_x, fit.offset_y});
        width = box.width;
        height = box.height;
    }
    frame.transform = frame.transform.then(place);
    set_viewport(lengths, width, height);
}

void Reader::skip_content(const char *reason)
{
    if (reason)
        result.skipped[reason]++;
    Frame frame;
    frame.skip = true;
    frames.push_back(frame);
}

/* The local name of an element or attribute: without its prefix. */
const char *local_name(const char *name)
{
    const char *colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

/* What selectors see of an element: its name, its id and its classes. */
CssElement css_element(const char *local, const char **names, const char **values)
{
    CssElement element;
    element.type = local;
    for (int i = 0; names[i]; i++) {
        if (strcmp(names[i], "id") == 0) {
            element.id = svg_trimmed(values[i]);
        } else if (strcmp(names[i], "class") == 0) {
            gchar **classes = g_strsplit_set(values[i], " \t\r\n\f", -1);
            for (gchar **c = classes; *c; c++)
                if (**c)
                    element.classes.emplace_back(*c);
            g_strfreev(classes);
        }
    }
    return element;
}

/*
 * The element's properties: its presentation attributes, the style sheets
 * read so far and its style attribute, by the cascade.  False, with the
 * reason, once the document's matching work passes its bound.
 */
bool Reader::cascade(const Attributes &attributes, CssProperties &properties, GError **error)
{
    std::vector<CssAttribute> presentation;
    for (const auto &a : attributes.plain)
        if (listed(presentation_attributes, a.first))
            presentation.emplace_back(a.first, a.second);
    const char *style = attributes.get("style");
    properties = sheet.cascade(ancestry, style ? style : "", presentation);
    if (sheet.matching_work() <= SVG_MAX_STYLE_MATCHING)
        return true;
    set_error(error, "the file's style sheets take more matching than Pentari does (over " +
                         std::to_string(SVG_MAX_STYLE_MATCHING) + " steps)");
    return false;
}

/* Whether a <style> element holds CSS: its type is text/css or absent. */
bool holds_css(const Attributes &attributes)
{
    const char *type = attributes.get("type");
    return !type || g_ascii_strcasecmp(svg_trimmed(type).c_str(), "text/css") == 0;
}

bool Reader::start_element(const char *name, const char **names, const char **values,
                           GError **error)
{
    if (playing.empty())
        tape.start(name, names, values);
    /* A copy nested too deep is left out; the file's own elements refuse it. */
    bool too_deep = frames.size() >= SVG_MAX_DEPTH;
    if (too_deep && playing.empty()) {
        set_error(error, "the elements are nested deeper than " + std::to_string(SVG_MAX_DEPTH));
        return false;
    }
    namespaces.open(names, values);
    const char *local_part = local_name(name);
    ancestry.push_back(css_element(local_part, names, values));
    if (too_deep) {
        skip_content(frames.back().skip ? nullptr : "references nested too deep");
        return true;
    }
    if (!note_gradient_part(name, local_part, names, values, error))
        return false;
    if (recording) {
        recording->start(name, names, values);
        skip_content(nullptr);
        return true;
    }
    if (!frames.empty() && frames.back().skip) {
        if (described && frames.size() == described->depth)
            return start_content(name, names, values);
        if (defs_depth != 0 && frames.size() == defs_depth)
            start_recording(name, names, values, true);
        else
            skip_content(nullptr);
        return true;
    }
    std::string prefix(name, local_part == name ? name : local_part - 1);
    std::string local = local_part;
    const char *uri = namespaces.uri_of(prefix);
    if (!seen_root) {
        seen_root = true;
        const char *declared = nullptr;
        for (int i = 0; names[i]; i++)
            if (strncmp(names[i], "xmlns:", 6) == 0 &&
                strcmp(values[i], SVG_PENTARI_NAMESPACE) == 0)
                declared = values[i];
        ours = declared != nullptr;
        Attributes attributes = split_attributes(names, values);
        CssProperties properties;
        if (!start_root(uri ? uri : "?", local, attributes, error) ||
            !cascade(attributes, properties, error))
            return false;
        open_frame(attributes, properties, local);
        return true;
    }
    bool svg = uri && (*uri == '\0' || strcmp(uri, SVG_NAMESPACE) == 0);
    if (!svg) {
        if (pending.open)
            skip_content("other programs' data in texts");
        else {
            start_recording(name, names, values, false); /* another program's own data */
            recording_outside_svg = true;
        }
        return true;
    }
    Attributes attributes = split_attributes(names, values);
    if (pending.open)
        return start_text_part(name, names, values, attributes, error);
    if (local == "style") {
        skip_content(nullptr);
        if (holds_css(attributes))
            style_depth = frames.size();
        return true;
    }
    CssProperties properties;
    if (!cascade(attributes, properties, error))
        return false;
    if (attributes.get_pentari("text-box")) {
        /* Drawn again by the text that follows, whose plain fill it holds. */
        text_box = style_of(frames.back().style, properties).fill;
        skip_content(nullptr);
        return true;
    }
    std::optional<SvgPaint> box_before = std::exchange(text_box, std::nullopt);
    bool copy_root = std::exchange(at_copy_root, false);
    if (!switch_takes(local, attributes)) {
        keep_alternative(name, names, values);
        return true;
    }
    if (copy_root && (local == "symbol" || local == "g")) {
        open_copied_group(attributes, properties);
        return true;
    }
    if (listed(not_rendered, local)) {
        bool description = local == "metadata" || local == "title" || local == "desc";
        bool definition = local != "defs" && attributes.get("id") != nullptr && !description;
        if (description && frames.size() == 1 && playing.empty()) {
            start_recording(name, names, values, false);
            recording_head = true;
        } else if (description) {
            skip_content("descriptions"); /* of a group, which keeps none */
        } else if (definition) {
            start_recording(name, names, values, true);
        } else {
            skip_content(nullptr);
            if (local == "defs")
                defs_depth = frames.size();
        }
        return true;
    }
    if (local == "use") {
        read_use(names, values, attributes, properties, error);
        return true;
    }
    if (listed(kept_whole, local) || keeps_whole(properties)) {
        start_recording(name, names, values, false);
        return true;
    }
    for (const char *reason : unmapped_reasons(properties, attributes))
        result.skipped[reason]++;
    if (listed(containers, local)) {
        open_frame(attributes, properties, local);
        frames.back().is_switch = local == "switch";
        if (local == "g")
            keep_group_attributes(attributes);
        open_level(local, attributes);
        return true;
    }
    if (local == "text") {
        bool preserve = false;
        for (int i = 0; names[i]; i++)
            if (strcmp(names[i], "xml:space") == 0)
                preserve = strcmp(values[i], "preserve") == 0;
        start_text(attributes, properties, preserve, box_before);
        return true;
    }
    const ShapeEntry *shape = find_shape(local);
    if (!shape) {
        start_recording(name, names, values, false);
        return true;
    }
    open_frame(attributes, properties, local);
    Frame frame = frames.back();
    frames.back().skip = true; /* a shape's content (a title, an animation) is not drawn */
    attributes.lengths = &frame.style.lengths;
    size_t before = read.size();
    if (!(this->*shape->reader)(attributes, frame))
        result.skipped["invalid values"]++;
    if (read.size() > before)
        described = Described{frames.size(), read.size() - 1};
    return true;
}

/* Whether a description read now may be kept: always but in copies past their bound. */
bool Reader::copies_keep_descriptions() const
{
    return playing.empty() || copied_descriptions <= SVG_MAX_COPIED_DESCRIPTIONS;
}

/* Whether the element is a <title>, <desc> or <metadata> of SVG's. */
bool is_description(const char *uri, const char *local)
{
    return uri && (*uri == '\0' || strcmp(uri, SVG_NAMESPACE) == 0) &&
           (strcmp(local, "title") == 0 || strcmp(local, "desc") == 0 ||
            strcmp(local, "metadata") == 0);
}

/* A child of a shape or a use, which draws none of them: a description of a shape is kept
 * with it, anything else counted. */
bool Reader::start_content(const char *name, const char **names, const char **values)
{
    const char *local = local_name(name);
    std::string prefix(name, local == name ? name : local - 1);
    if (!is_description(namespaces.uri_of(prefix), local)) {
        skip_content("elements inside shapes");
    } else if (!described->index || !copies_keep_descriptions()) {
        skip_content("descriptions");
    } else {
        start_recording(name, names, values, false);
        recording_content = true;
    }
    return true;
}

void Reader::end_element()
{
    if (playing.empty())
        tape.end();
    if (frames.empty())
        return;
    if (recording && recording->end())
        finish_recording();
    if (described && frames.size() == described->depth)
        described.reset();
    if (defs_depth == frames.size())
        defs_depth = 0;
    if (pending.open && frames.size() == pending.depth)
        finish_text();
    if (style_depth == frames.size()) {
        sheet.add(sheet_text);
        sheet_text.clear();
        style_depth = 0;
    }
    namespaces.close();
    frames.pop_back();
    ancestry.pop_back();
}

/* Where the quoted string that opens at `at` ends, after its quote; npos when it does not. */
size_t quoted_end(const std::string &text, size_t at)
{
    size_t close = text.find(text[at], at + 1);
    return close == std::string::npos ? close : close + 1;
}

/* Where the declaration at `at` ends, after its '>' outside quotes; npos when it does not. */
size_t declaration_end(const std::string &text, size_t at)
{
    for (size_t i = at; i < text.size() && i != std::string::npos;) {
        if (text[i] == '"' || text[i] == '\'')
            i = quoted_end(text, i);
        else if (text[i] == '>')
            return i + 1;
        else
            i++;
    }
    return std::string::npos;
}

/*
 * Why a document type declaration is refused, or "" when it may pass: its
 * internal subset may hold attribute lists (the header of Sodipodi's files
 * and older clip art) and comments, which change nothing that the reader
 * sees; entities and every other declaration are refused.
 */
std::string doctype_refusal(const std::string &doctype)
{
    size_t i = strlen("<!DOCTYPE");
    while (i < doctype.size() && doctype[i] != '[')
        i = doctype[i] == '"' || doctype[i] == '\'' ? quoted_end(doctype, i) : i + 1;
    if (i >= doctype.size())
        return "";
    for (i++; i < doctype.size();) {
        if (g_ascii_isspace(doctype[i])) {
            i++;
        } else if (doctype[i] == ']') {
            return "";
        } else if (doctype.compare(i, 4, "<!--") == 0) {
            size_t close = doctype.find("-->", i + 4);
            i = close == std::string::npos ? close : close + 3;
        } else if (doctype.compare(i, 9, "<!ATTLIST") == 0) {
            i = declaration_end(doctype, i);
        } else if (doctype.compare(i, 8, "<!ENTITY") == 0 || doctype[i] == '%') {
            return "the file defines entities, which Pentari does not accept";
        } else {
            break;
        }
    }
    return "the file's document type declares more than attribute lists, which Pentari does "
           "not accept";
}

/* Comments and processing instructions pass; a DTD may declare attribute lists only. */
bool Reader::passthrough(const char *text, size_t length, GError **error)
{
    if (recording) {
        recording->raw(text, length);
        return true;
    }
    std::string chunk(text, length);
    const std::string cdata_open = "<![CDATA[", cdata_close = "]]>";
    if (style_depth != 0 && chunk.compare(0, cdata_open.size(), cdata_open) == 0 &&
        chunk.size() >= cdata_open.size() + cdata_close.size())
        sheet_text.append(chunk, cdata_open.size(),
                          chunk.size() - cdata_open.size() - cdata_close.size());
    if (chunk.compare(0, 9, "<!DOCTYPE") != 0)
        return true;
    std::string refusal = doctype_refusal(chunk);
    if (refusal.empty())
        return true;
    set_error(error, refusal);
    return false;
}

/* Numbers the groups of other programs above Pentari's own; a group of one is no group. */
bool Reader::finish(GError **error)
{
    if (!seen_root) {
        set_error(error, "the file holds no SVG drawing");
        return false;
    }
    for (const ServerPaint &paint : server_paints)
        apply_server_paint(paint);
    for (const std::string &id : not_found) {
        bool later = !id.empty() && tape.find(id) != SvgTape::NOT_FOUND;
        result.skipped[later ? "references to later elements" : "references to missing elements"]++;
    }
    if (!librsvg_for_kept(error))
        return false;
    place_kept();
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
        if (r.elem->group != 0) {
            auto found = group_attributes.find(r.group_key);
            if (found != group_attributes.end())
                r.elem->group_kept = found->second;
        }
    }
    place_levels();
    return true;
}

/* ---- shapes ---- */

/* The viewport's side that a percentage in the attribute is of. */
SvgLengthAxis axis_of(const char *name)
{
    static const char *const along_x[] = {"x", "x1", "x2", "cx", "rx", "dx", "width"};
    static const char *const along_y[] = {"y", "y1", "y2", "cy", "ry", "dy", "height"};
    if (listed(along_x, name))
        return SvgLengthAxis::x;
    if (listed(along_y, name))
        return SvgLengthAxis::y;
    return SvgLengthAxis::other;
}

double length_attribute(const Attributes &attributes, const char *name, bool *ok)
{
    static const SvgLengthContext defaults;
    const char *text = attributes.get(name);
    double value = 0;
    if (text && !svg_parse_unit_length(text, attributes.lengths ? *attributes.lengths : defaults,
                                       axis_of(name), &value))
        *ok = false;
    return value;
}

bool Reader::read_point_list(const Attributes &attributes, std::vector<CElem::tPoint> &points)
{
    const char *text = attributes.get("points");
    std::vector<double> values;
    if (!text || !svg_parse_number_list(text, values) || values.size() % 2 != 0)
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

/*
 * The corner radii of a rectangle: one given stands for both, a negative one
 * is not given, and each is at most half the side it rounds.  Zero for
 * square corners.
 */
std::pair<double, double> corner_radii(const Attributes &attributes, double width, double height)
{
    bool rx_ok = true, ry_ok = true;
    double rx = length_attribute(attributes, "rx", &rx_ok);
    double ry = length_attribute(attributes, "ry", &ry_ok);
    bool has_rx = rx_ok && attributes.get("rx") && rx >= 0;
    bool has_ry = ry_ok && attributes.get("ry") && ry >= 0;
    if (!has_rx && !has_ry)
        return {0, 0};
    if (!has_rx)
        rx = ry;
    if (!has_ry)
        ry = rx;
    return {std::min(rx, width / 2), std::min(ry, height / 2)};
}

/* How far along the tangent a cubic's control points lie for a quarter of a unit circle. */
const double QUARTER_CIRCLE_HANDLE = 4.0 / 3.0 * (M_SQRT2 - 1);

/*
 * A rectangle with rounded corners as one closed path: its straight sides
 * (left out where the corners meet) and a cubic for each quarter ellipse,
 * clockwise from the top left.
 */
Path rounded_rectangle(double x, double y, double w, double h, double rx, double ry)
{
    double kx = rx * QUARTER_CIRCLE_HANDLE, ky = ry * QUARTER_CIRCLE_HANDLE;
    Subpath outline;
    outline.start = {x + rx, y};
    auto line = [&](Point to) {
        Point from = outline.segments.empty() ? outline.start : outline.segments.back().end;
        if (from.x != to.x || from.y != to.y)
            outline.segments.push_back({false, {}, {}, to});
    };
    auto corner = [&](Point c1, Point c2, Point to) {
        outline.segments.push_back({true, c1, c2, to});
    };
    line({x + w - rx, y});
    corner({x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry});
    line({x + w, y + h - ry});
    corner({x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
    line({x + rx, y + h});
    corner({x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry});
    line({x, y + ry});
    corner({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
    return {outline};
}

bool Reader::read_rect(const Attributes &attributes, const Frame &frame)
{
    bool ok = true;
    double x = length_attribute(attributes, "x", &ok), y = length_attribute(attributes, "y", &ok);
    double w = length_attribute(attributes, "width", &ok);
    double h = length_attribute(attributes, "height", &ok);
    if (!ok || !(w > 0) || !(h > 0))
        return false;
    auto [rx, ry] = corner_radii(attributes, w, h);
    if (rx > 0 && ry > 0)
        return add_path(rounded_rectangle(x, y, w, h, rx, ry), attributes, frame);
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

/* Pentari's exact corner where it gives the radii back; the corner that the radii give
 * otherwise.  Only for an ellipse that no other program's transform moved. */
CElem::tPoint exact_corner(const Attributes &attributes, CElem::tPoint centre, double rx, double ry)
{
    std::vector<double> exact;
    const char *written = attributes.get_pentari("corner");
    if (written && svg_parse_number_list(written, exact) && exact.size() == 2 &&
        std::fabs(exact[0] - centre.x) == rx && std::fabs(exact[1] - centre.y) == ry)
        return {exact[0], exact[1]};
    return {centre.x + rx, centre.y + ry};
}

/*
 * The angle Pentari wrote for an element it turned, when the transform is that turn
 * about `about` and nothing else: then the element's own numbers hold exactly, as they
 * would without a transform.  The transform comes back from the file rounded, so it is
 * compared within rounding.
 */
std::optional<double> pentari_turn(const Attributes &attributes, const SvgMatrix &m,
                                   CElem::tPoint about)
{
    std::vector<double> written;
    const char *angle = attributes.get_pentari("angle");
    if (!angle || !svg_parse_number_list(angle, written) || written.size() != 1 ||
        !(written[0] > -180 && written[0] <= 180) || written[0] == 0)
        return std::nullopt;
    Affine turn = affine_rotate_about(written[0], {about.x, about.y});
    double reach = 1e-9 * (1 + std::fabs(about.x) + std::fabs(about.y));
    bool same = std::fabs(turn.a - m.a) <= 1e-12 && std::fabs(turn.b - m.b) <= 1e-12 &&
                std::fabs(turn.c - m.c) <= 1e-12 && std::fabs(turn.d - m.d) <= 1e-12 &&
                std::fabs(turn.e - m.e) <= reach && std::fabs(turn.f - m.f) <= reach;
    return same ? std::optional<double>(written[0]) : std::nullopt;
}

Affine affine_of(const SvgMatrix &m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

/*
 * An ellipse under an axis-aligned transform stays upright; under a similarity (a turn
 * with a uniform scale, mirrored or not) it is turned; under a skew or an unequal scale
 * across its axes it becomes the path of its outline, four cubics.
 */
bool Reader::add_ellipse(const Attributes &attributes, const Frame &frame, CElem::tPoint centre,
                         double rx, double ry)
{
    const SvgMatrix &m = frame.transform;
    if (std::optional<double> turn = pentari_turn(attributes, m, centre)) {
        Frame upright = frame;
        upright.transform = SvgMatrix();
        return add_turned_ellipse(centre, exact_corner(attributes, centre, rx, ry), *turn,
                                  attributes, upright);
    }
    if (m.axis_aligned()) {
        CElem::tPoint corner = m.identity() ? exact_corner(attributes, centre, rx, ry)
                                            : CElem::tPoint{centre.x + rx, centre.y + ry};
        return add_shape(CElem::KIND_ELLIPSE, {centre, corner}, attributes, frame);
    }
    if (affine_is_similarity(affine_of(m))) {
        CElem::tPoint moved = m.apply(centre);
        double scale = m.scale();
        return add_turned_ellipse(moved, {moved.x + rx * scale, moved.y + ry * scale},
                                  direction_degrees({m.a, m.b}), attributes, frame);
    }
    Subpath outline;
    std::vector<Cubic> quarters = turned_ellipse_cubics({{centre.x, centre.y}, rx, ry, 0});
    outline.start = quarters.front().p0;
    for (const Cubic &quarter : quarters)
        outline.segments.push_back({true, quarter.p1, quarter.p2, quarter.p3});
    return add_path({outline}, attributes, frame);
}

/* How far, in world units, the cubics of an arc may stray from it. */
const double ARC_TOLERANCE = 0.01;

/* How far the transform stretches a length at the most: its largest singular value. */
double largest_stretch(const SvgMatrix &m)
{
    double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    double determinant = m.a * m.d - m.b * m.c;
    double spread = std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant));
    return std::sqrt((sum + spread) / 2);
}

/*
 * All subpaths of the data in one path element, drawn as far as the data is
 * correct.  Arcs become cubics within ARC_TOLERANCE world units of the true
 * arc, whatever the transform.
 */
bool Reader::read_path(const Attributes &attributes, const Frame &frame)
{
    const char *data = attributes.get("d");
    if (!data)
        return false;
    double stretch = largest_stretch(frame.transform);
    double tolerance =
        stretch > 0 && std::isfinite(stretch) ? ARC_TOLERANCE / stretch : ARC_TOLERANCE;
    Path path;
    SvgPathRead parsed = svg_parse_path(data, path, tolerance, SVG_MAX_PATH_POINTS - path_points);
    if (parsed.too_long) {
        result.skipped["paths too long"]++;
        return true;
    }
    if (path.empty())
        return false;
    path_points += parsed.points;
    return add_path(path, attributes, frame);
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

double clamped_width(double width)
{
    return std::clamp(width, CElem::WIDTH_MIN, CElem::WIDTH_MAX);
}

/* The arrowhead that Pentari's marker of this id draws; other programs' markers are
 * drawn as arrows. */
uint8_t arrowhead_of(const std::string &id, bool *foreign)
{
    static const std::pair<const char *, uint8_t> ours[] = {
        {"pentari-arrow-", CElem::ARROWHEAD_ARROW},
        {"pentari-open-arrow-", CElem::ARROWHEAD_OPEN},
        {"pentari-circle-", CElem::ARROWHEAD_CIRCLE},
    };
    if (id.empty())
        return CElem::ARROWHEAD_NONE;
    for (const auto &[prefix, arrowhead] : ours)
        if (id.compare(0, strlen(prefix), prefix) == 0)
            return arrowhead;
    *foreign = true;
    return CElem::ARROWHEAD_ARROW;
}

/* Pentari's exact colour in the attribute, when it has a readable one. */
bool exact_color(const Attributes &attributes, const char *name, tColor *color)
{
    const char *text = attributes.get_pentari(name);
    return text && svg_parse_hex_color(svg_trimmed(text), color);
}

/* Whether the writer writes the exact colour as the plain one: then the exact one refines it. */
bool rounds_to(tColor exact, tColor plain)
{
    auto channel = [](uint16_t value) { return uint16_t((value + 128) / 257 * 257); };
    return channel(exact.red) == plain.red && channel(exact.green) == plain.green &&
           channel(exact.blue) == plain.blue;
}

/* A polyline's points are in the file in list order, newest first: SVG's start is its end. */
void Reader::style_arrowheads(CElem &elem, const Style &s)
{
    bool foreign = false;
    uint8_t at_start = arrowhead_of(s.marker_start, &foreign);
    uint8_t at_end = arrowhead_of(s.marker_end, &foreign);
    if (!elem.isOpen()) {
        if (at_start != CElem::ARROWHEAD_NONE || at_end != CElem::ARROWHEAD_NONE)
            result.skipped["markers on closed shapes"]++;
        return;
    }
    if (foreign)
        result.skipped["markers of other shapes"]++;
    bool reversed = elem.kind == CElem::KIND_LINES;
    elem.arrow_start = reversed ? at_end : at_start;
    elem.arrow_end = reversed ? at_start : at_end;
}

/* Whether a dash array at the element's width is one of Pentari's kinds. */
bool is_kind(const DashLengths &dashes, const double (&widths)[2], double width)
{
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); };
    return dashes.offset == 0 && dashes.lengths.size() == 2 &&
           near(dashes.lengths[0], widths[0] * width) && near(dashes.lengths[1], widths[1] * width);
}

/* The element's dashes: a kind where the file's lengths are the kind's at its width (as
 * Pentari writes them), else the file's own lengths, in world units. */
void set_dashes(CElem &elem, const Style &s, double scale)
{
    elem.dash = CElem::DASH_SOLID;
    elem.dash_lengths.reset();
    DashLengths dashes;
    if (!dash_lengths_from_list(s.dash_list, s.dash_offset, &dashes))
        return;
    for (double &length : dashes.lengths)
        length *= scale;
    dashes.offset *= scale;
    if (!dash_lengths_valid(dashes))
        return;
    if (is_kind(dashes, DASHED_WIDTHS, elem.width))
        elem.dash = CElem::DASH_DASHED;
    else if (is_kind(dashes, DOTTED_WIDTHS, elem.width))
        elem.dash = CElem::DASH_DOTTED;
    else {
        elem.dash = CElem::DASH_DASHED;
        elem.dash_lengths = std::make_shared<const DashLengths>(dashes);
    }
}

/*
 * The element's style from the SVG style.  In Pentari's files the namespace
 * refines a plain value only where the two agree: a value that another
 * program changed afterwards is taken as it changed it.
 */
void Reader::style_element(CElem &elem, const Attributes &attributes, const Frame &frame)
{
    const Style s = drawn_style(frame.style);
    note_server_paints(elem, attributes, frame);
    bool fills = s.fill.type != SvgPaint::NONE;
    elem.filled = elem.kind != CElem::KIND_LINES && fills;
    elem.bg = fills ? s.fill.color : (elem.kind == CElem::KIND_LINES ? BLACK : WHITE);
    /* Without an outline in SVG, the outline takes the fill's colour. */
    elem.fg = s.stroke.type != SvgPaint::NONE ? s.stroke.color : (fills ? s.fill.color : BLACK);
    double width = outline_width(frame);
    elem.stroked = s.stroke.type != SvgPaint::NONE && width > 0;
    elem.width = clamped_width(width);
    set_dashes(elem, s, frame.transform.scale());
    elem.cap = s.cap;
    elem.join = s.join;
    elem.miter_limit = s.miter_limit;
    if (s.stroke_under_fill && elem.filled && elem.stroked)
        result.skipped["paint orders"]++;
    double opacity = s.ancestors_opacity * s.opacity;
    elem.stroke_opacity = s.stroke_opacity * s.stroke.alpha * opacity;
    elem.fill_opacity = s.fill_opacity * s.fill.alpha * opacity;
    style_arrowheads(elem, s);
    elem.visible = s.visible && s.displayed ? 1 : 0;
    elem.kept = attributes.kept;
    tColor exact;
    /* Without an outline, no plain colour can disagree with the exact one. */
    if (exact_color(attributes, "fg", &exact) &&
        (!elem.stroked || (s.stroke.type == SvgPaint::COLOR && rounds_to(exact, s.stroke.color))))
        elem.fg = exact;
    /* Unfilled, the fill colour is not shown, so no plain colour can disagree. */
    if (exact_color(attributes, "bg", &exact) && (!fills || rounds_to(exact, s.fill.color)))
        elem.bg = exact;
    /* A polyline's fill is not shown either; its flag is only in Pentari's namespace. */
    const char *filled = attributes.get_pentari("filled");
    if (elem.kind == CElem::KIND_LINES && filled)
        elem.filled = strcmp(filled, "1") == 0;
}

/* ---- gradients ---- */

const char XLINK_NAMESPACE[] = "http://www.w3.org/1999/xlink";

/* Whether the box has an area for a gradient to span. */
bool spans_area(const Bounds &box)
{
    return !box.empty() && box.max_x > box.min_x && box.max_y > box.min_y;
}

/*
 * The gradient in world coordinates for an element that the transform m
 * placed.  A user-space gradient takes m.  One over the box keeps the box
 * when m maps the file's box onto the world's (a scale without a flip, and a
 * move), and otherwise becomes a user-space one over the file's box.
 * Nothing when the box has no area (SVG then paints nothing) or the numbers
 * leave the range of the editor.
 */
std::optional<Gradient> placed_gradient(Gradient g, const CElem &elem, const SvgMatrix &m)
{
    Affine t = {m.a, m.b, m.c, m.d, m.e, m.f};
    if (g.units == GRADIENT_USER) {
        g.transform = t * g.transform;
    } else if (!(m.axis_aligned() && m.a > 0 && m.d > 0)) {
        std::optional<Affine> back = affine_inverse(t);
        if (!back || !spans_area(paint_box(elem, *back)))
            return std::nullopt;
        g.transform = t * gradient_to_world(g, paint_box(elem, *back));
        g.units = GRADIENT_USER;
    } else if (!spans_area(paint_box(elem))) {
        return std::nullopt;
    }
    if (!gradient_valid(g))
        return std::nullopt;
    return g;
}

/* The plain attributes and the id that href (or xlink:href) names; "" for none. */
void Reader::start_gradient(bool radial, const char **names, const char **values)
{
    SvgGradients::AttributeList plain;
    std::string href;
    for (int i = 0; names[i]; i++) {
        const char *colon = strchr(names[i], ':');
        if (!colon) {
            plain.emplace_back(names[i], values[i]);
            if (strcmp(names[i], "href") == 0)
                href = values[i];
        } else if (strcmp(colon + 1, "href") == 0 && href.empty()) {
            const char *bound = namespaces.uri_of(std::string(names[i], colon));
            if (bound && strcmp(bound, XLINK_NAMESPACE) == 0)
                href = values[i];
        }
    }
    href = svg_trimmed(href);
    gradients.start_gradient(radial, plain,
                             href.size() > 1 && href[0] == '#' ? href.substr(1) : "");
}

/* A stop's colour and opacity are properties: from its attributes, its style and the
 * sheets.  False, with the reason, when its style takes too much matching. */
bool Reader::add_stop(const char **names, const char **values, GError **error)
{
    Attributes attributes = split_attributes(names, values);
    CssProperties properties;
    if (!cascade(attributes, properties, error))
        return false;
    auto property = [&](const char *property_name) {
        auto found = properties.find(property_name);
        return found == properties.end() ? std::string() : found->second;
    };
    const char *exact = attributes.get_pentari("stop-color");
    gradients.add_stop(attributes.get("offset"), property("stop-color"), property("stop-opacity"),
                       exact ? exact : "");
    return true;
}

/* Gradient elements and their stops are noted wherever they stand (their content is
 * otherwise not read): a stop belongs to the gradient that is its parent. */
bool Reader::note_gradient_part(const char *name, const char *local, const char **names,
                                const char **values, GError **error)
{
    std::string prefix(name, local == name ? name : local - 1);
    const char *uri = namespaces.uri_of(prefix);
    if (!uri || (*uri != '\0' && strcmp(uri, SVG_NAMESPACE) != 0))
        return true;
    bool radial = strcmp(local, "radialGradient") == 0;
    if (radial || strcmp(local, "linearGradient") == 0) {
        start_gradient(radial, names, values);
        return true;
    }
    size_t depth = ancestry.size();
    bool in_gradient = depth >= 2 && (ancestry[depth - 2].type == "linearGradient" ||
                                      ancestry[depth - 2].type == "radialGradient");
    return strcmp(local, "stop") != 0 || !in_gradient || add_stop(names, values, error);
}

/* The fill and outline that name a gradient wait for the end of the file, where every
 * gradient is known; Pentari's namespace names those of a fill or outline that is off. */
void Reader::note_server_paints(const CElem &elem, const Attributes &attributes, const Frame &frame)
{
    const Style &s = frame.style;
    bool outlined = outline_width(frame) > 0;
    const std::pair<bool, const SvgPaint *> paints[] = {{true, &s.fill}, {false, &s.stroke}};
    for (const auto &[fill, paint] : paints) {
        bool shows = fill ? elem.kind != CElem::KIND_LINES : outlined;
        if (paint->from_server && shows) {
            if (paint->server.empty())
                result.skipped["gradient or pattern paints"]++;
            else
                server_paints.push_back({read.size(), fill, true, paint->server, frame.transform});
            continue;
        }
        const char *own = attributes.get_pentari(fill ? "fill-gradient" : "stroke-gradient");
        if (own)
            server_paints.push_back({read.size(), fill, false, svg_trimmed(own), frame.transform});
    }
}

/* Null when the element's box has no area, the numbers leave the range, or the copies
 * have taken their budget (then counted). */
std::shared_ptr<const Gradient> Reader::element_gradient(const std::string &id, const Gradient &g,
                                                         const CElem &elem, const SvgMatrix &m)
{
    std::optional<Gradient> placed = placed_gradient(g, elem, m);
    if (!placed)
        return nullptr;
    if (*placed == g) {
        std::shared_ptr<const Gradient> &shared = unchanged_gradients[id];
        if (!shared)
            shared = std::make_shared<const Gradient>(g);
        return shared;
    }
    if (placed->stops.size() > SVG_MAX_PLACED_STOPS - placed_stops) {
        result.skipped["gradient or pattern paints"]++;
        return nullptr;
    }
    placed_stops += placed->stops.size();
    return std::make_shared<const Gradient>(*placed);
}

void Reader::apply_server_paint(const ServerPaint &paint)
{
    CElem &elem = *read[paint.index].elem;
    SvgServerPaint server = gradients.resolve(paint.id);
    if (server.kind == SvgServerPaint::MISSING) {
        result.skipped["gradient or pattern paints"]++;
        return;
    }
    std::shared_ptr<const Gradient> placed;
    if (server.kind == SvgServerPaint::GRADIENT)
        placed = element_gradient(paint.id, server.gradient, elem, paint.transform);
    if (placed)
        (paint.fill ? elem.fill_gradient : elem.stroke_gradient) = placed;
    if (!paint.shown)
        return;
    uint8_t &painted = paint.fill ? elem.filled : elem.stroked;
    painted = server.kind == SvgServerPaint::FLAT || placed;
    if (server.kind == SvgServerPaint::FLAT) {
        (paint.fill ? elem.bg : elem.fg) = server.color;
        (paint.fill ? elem.fill_opacity : elem.stroke_opacity) *= server.opacity;
    }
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
    read.push_back({elem, frame.group_key, frame.level});
    return true;
}

/* Points already in world coordinates; the frame gives the style and the outline's scale. */
bool Reader::add_turned_ellipse(CElem::tPoint centre, CElem::tPoint corner, double degrees,
                                const Attributes &attributes, const Frame &frame)
{
    if (!in_range(centre.x) || !in_range(centre.y) || !in_range(corner.x) || !in_range(corner.y) ||
        !in_range(outline_width(frame))) {
        skip_out_of_range();
        return true;
    }
    auto *elem = new (std::nothrow) CElemEllipse();
    if (elem == nullptr)
        error(2, "svg", __LINE__);
    elem->addPoint(0, corner.x, corner.y);
    elem->addPoint(0, centre.x, centre.y);
    elem->setAngle(degrees);
    style_element(*elem, attributes, frame);
    read.push_back({elem, frame.group_key, frame.level});
    return true;
}

/* The path with its points transformed, or counted out of range; false when it has none. */
bool Reader::add_path(const Path &path, const Attributes &attributes, const Frame &frame)
{
    auto *elem = new (std::nothrow) CElemPath();
    if (elem == nullptr)
        error(2, "svg", __LINE__);
    bool points_in_range = true;
    auto placed = [&](Point p) {
        CElem::tPoint moved = frame.transform.apply({p.x, p.y});
        points_in_range = points_in_range && in_range(moved.x) && in_range(moved.y);
        return Point{moved.x, moved.y};
    };
    for (const Subpath &subpath : path) {
        elem->moveTo(placed(subpath.start));
        for (const PathSegment &segment : subpath.segments) {
            if (segment.curve)
                elem->cubicTo(placed(segment.control1), placed(segment.control2),
                              placed(segment.end));
            else
                elem->lineTo(placed(segment.end));
        }
        if (subpath.closed)
            elem->close();
    }
    if (!points_in_range || !in_range(outline_width(frame))) {
        delete elem;
        skip_out_of_range();
        return true;
    }
    elem->setFillRule(frame.style.fill_rule);
    style_element(*elem, attributes, frame);
    read.push_back({elem, frame.group_key, frame.level});
    return true;
}

/* ---- <use> and <switch> ---- */

/* A played element, with the error of the <use> that plays it. */
void Reader::start(const char *name, const char **names, const char **values)
{
    start_element(name, names, values, play_error);
}

/* The href of a <use>: SVG 2's plain one before XLink's. */
const char *href_of(const char **names, const char **values)
{
    const char *href = nullptr;
    for (int i = 0; names[i]; i++) {
        if (strcmp(names[i], "href") == 0)
            return values[i];
        if (strcmp(local_name(names[i]), "href") == 0)
            href = values[i];
    }
    return href;
}

/* The id in "#id", or "" for a reference into another file or none. */
std::string fragment_of(const char *href)
{
    std::string target = href ? svg_trimmed(href) : "";
    return target.size() > 1 && target[0] == '#' ? target.substr(1) : "";
}

/*
 * Why the element at `at` on the tape cannot be copied, as a reason for the
 * count, or null when it can: it must be there and complete (an element
 * still open holds the <use>), not be a copy being played (a cycle), and the
 * copies may not nest past SVG_MAX_COPY_NESTING nor make more than
 * SVG_MAX_COPIED_ELEMENTS elements nor SVG_MAX_COPIED_BYTES of the recording in
 * all, which bounds the work and the memory of a file whose uses copy each
 * other's copies or a large element many times.
 */
const char *Reader::refusal_of_copy(const char **names, const char **values, size_t at) const
{
    if (at == SvgTape::NOT_FOUND) {
        const char *href = href_of(names, values);
        return href && svg_trimmed(href)[0] != '#' ? "references to other files"
                                                   : "references to missing elements";
    }
    if (!tape.complete(at) || std::find(playing.begin(), playing.end(), at) != playing.end())
        return "reference cycles";
    if (playing.size() >= SVG_MAX_COPY_NESTING)
        return "references nested too deep";
    if (copied_elements + tape.elements(at) > SVG_MAX_COPIED_ELEMENTS ||
        copied_bytes + tape.bytes_of(at) > SVG_MAX_COPIED_BYTES)
        return "copies over the limit";
    return nullptr;
}

/* A use's attributes without its reference (href or XLink's), which the copy stands for. */
std::shared_ptr<const KeptAttributes>
without_reference(const std::shared_ptr<const KeptAttributes> &kept)
{
    if (!kept)
        return kept;
    KeptAttributes rest;
    for (const KeptAttribute &a : *kept)
        if (strcmp(local_name(a.name.c_str()), "href") != 0 ||
            !(a.uri.empty() || a.uri == XLINK_NAMESPACE))
            rest.push_back(a);
    return shared_kept(std::move(rest));
}

/*
 * A <use>: a group at its x and y, under its transform and style, of a copy
 * of the element it refers to, read again from the tape.  A <symbol> so
 * copied is drawn as a group; its viewBox, and the use's width and height
 * that would fit it, are not applied.  Only elements before the <use> can be
 * copied.
 */
void Reader::read_use(const char **names, const char **values, const Attributes &attributes,
                      const CssProperties &properties, GError **error)
{
    open_frame(attributes, properties, "g");
    frames.back().skip = true; /* the use's own content (a title) is not drawn */
    size_t at = tape.find(fragment_of(href_of(names, values)));
    if (const char *refusal = refusal_of_copy(names, values, at)) {
        described = Described{frames.size(), std::nullopt};
        if (strcmp(refusal, "references to missing elements") == 0)
            not_found.push_back(fragment_of(href_of(names, values))); /* or later: see finish() */
        else
            result.skipped[refusal]++;
        return;
    }
    bool ok = true;
    SvgMatrix offset;
    offset.e = length_attribute(attributes, "x", &ok);
    offset.f = length_attribute(attributes, "y", &ok);
    frames.back().transform = frames.back().transform.then(offset);
    frames.back().skip = false;
    copied_elements += tape.elements(at);
    copied_bytes += tape.bytes_of(at);
    size_t first = read.size();
    playing.push_back(at);
    at_copy_root = true;
    Attributes own = attributes;
    own.kept = without_reference(attributes.kept);
    auto outer_use_kept = std::exchange(use_kept, own.kept);
    GError **outer_error = std::exchange(play_error, error);
    tape.play(at, *this);
    play_error = outer_error;
    use_kept = outer_use_kept;
    at_copy_root = false;
    playing.pop_back();
    frames.back().skip = true;
    described = Described{frames.size(), std::nullopt};
    keep_use_attributes(own, first);
}

/* The use's attributes, and after them those of the copy's that the use does not give (its id
 * never: see split_attributes()), as far as one list can hold them. */
std::shared_ptr<const KeptAttributes> merged(const std::shared_ptr<const KeptAttributes> &use,
                                             const std::shared_ptr<const KeptAttributes> &copy)
{
    if (!use || !copy)
        return use ? use : copy;
    KeptAttributes both = *use;
    for (const KeptAttribute &a : *copy) {
        both.push_back(a);
        if (!kept_attributes_valid(both))
            both.pop_back();
    }
    return shared_kept(std::move(both));
}

/* A <g> or <symbol> that a <use> copies is the group that the use makes, not one inside
 * it: its members are the use's, which keep the attributes of both. */
void Reader::open_copied_group(const Attributes &attributes, const CssProperties &properties)
{
    open_frame(attributes, properties, "symbol");
    Attributes group = attributes;
    group.kept = merged(use_kept, attributes.kept);
    keep_group_attributes(group);
}

/*
 * What the use made from `first` on in `read` keeps the use's attributes: one element as its
 * own, several in the use's group as their group's (with those of the group the use copied:
 * open_copied_group()).  A kept element takes none, and copies in groups of their own inside
 * the use's do not: both are counted.
 */
void Reader::keep_use_attributes(const Attributes &attributes, size_t first)
{
    if (!attributes.kept || read.size() == first)
        return;
    ReadElement &only = read[first];
    if (read.size() - first == 1 && only.elem->kind != CElem::KIND_FOREIGN) {
        only.elem->kept = merged(attributes.kept, only.elem->kept);
        return;
    }
    bool in_group = read.size() - first > 1;
    for (size_t i = first; i < read.size(); i++)
        in_group = in_group && read[i].group_key == frames.back().group_key;
    if (in_group)
        keep_group_attributes(attributes);
    else
        result.skipped["uses with attributes"]++;
}

/* The languages of the user: English, and the locale's language where it is another. */
const std::vector<std::string> &user_languages()
{
    static const std::vector<std::string> languages = [] {
        std::vector<std::string> found = {"en"};
        for (const gchar *const *name = g_get_language_names(); *name; name++) {
            std::string language = *name;
            if (language == "C" || language == "POSIX" ||
                language.find_first_of(".@") != std::string::npos)
                continue;
            std::replace(language.begin(), language.end(), '_', '-');
            found.push_back(language);
        }
        return found;
    }();
    return languages;
}

/* Whether systemLanguage's list names one of the user's languages, or a dialect of one. */
bool speaks_any(const char *list)
{
    gchar **given = g_strsplit(list, ",", -1);
    bool spoken = false;
    for (gchar **language = given; *language && !spoken; language++) {
        std::string name = svg_trimmed(*language);
        for (const std::string &user : user_languages())
            if (g_ascii_strncasecmp(name.c_str(), user.c_str(), user.size()) == 0 &&
                (name.size() == user.size() || name[user.size()] == '-'))
                spoken = true;
    }
    g_strfreev(given);
    return spoken;
}

/*
 * Whether the conditions of a <switch>'s child hold: no feature or extension
 * is taken to be supported (only an empty list holds), and systemLanguage
 * must name a language of the user's.
 */
bool conditions_hold(const Attributes &attributes)
{
    for (const char *name : {"requiredFeatures", "requiredExtensions"})
        if (const char *list = attributes.get(name); list && !svg_trimmed(list).empty())
            return false;
    const char *languages = attributes.get("systemLanguage");
    return !languages || speaks_any(languages);
}

/*
 * Whether the element is read: anywhere but in a <switch> it is; there only
 * the first child whose conditions hold.  Elements never drawn (a title) do
 * not count.
 */
bool Reader::switch_takes(const std::string &local, const Attributes &attributes)
{
    if (frames.empty()) /* an element after the root's end, which GMarkup refuses at its end */
        return true;
    Frame &parent = frames.back();
    if (!parent.is_switch || listed(not_rendered, local))
        return true;
    if (parent.switch_taken || !conditions_hold(attributes))
        return false;
    parent.switch_taken = true;
    return true;
}

/* ---- what is kept as XML ---- */

/* The element's subtree is recorded, its content not read; a kept element sits in the
 * frame of its parent, where its transform and group come from. */
void Reader::start_recording(const char *name, const char **names, const char **values,
                             bool definition)
{
    recording_parent = frames.empty() ? Frame() : frames.back(); /* after the root: none */
    recording.emplace(name, names, values, namespaces.all());
    recording_definition = definition;
    recording_head = false;
    recording_content = false;
    skip_content(nullptr);
}

/* The element's content so far with the XML after it. */
std::shared_ptr<const std::string> with_content(const std::shared_ptr<const std::string> &content,
                                                const std::string &xml)
{
    return std::make_shared<const std::string>((content ? *content : "") + xml);
}

/* A child a <switch> did not take is kept as it came in its place, drawing nothing, in no group;
 * in a copy that <use> makes it is left out. */
void Reader::keep_alternative(const char *name, const char **names, const char **values)
{
    if (!playing.empty()) {
        skip_content("switch alternatives");
        return;
    }
    levels.noteAlternative(frames.back().level);
    start_recording(name, names, values, false);
    recording_alternative = true;
}

void Reader::finish_recording()
{
    if (recording_head) {
        result.kept_head += recording->xml() + "\n";
    } else if (recording_content) {
        std::string xml = recording->xml();
        if (!playing.empty())
            copied_descriptions += xml.size();
        if (pending.open) {
            pending.content += xml;
        } else {
            CElem &elem = *read[*described->index].elem;
            elem.kept_content = with_content(elem.kept_content, xml);
        }
    } else if (recording_definition) {
        definitions.add(*recording);
    } else {
        SvgMatrix m = recording_parent.transform;
        auto *elem =
            new (std::nothrow) CElemForeign(recording->xml(), Affine{m.a, m.b, m.c, m.d, m.e, m.f});
        if (!elem)
            error(2, "svg", __LINE__);
        elem->visible = recording_parent.style.displayed && !recording_alternative ? 1 : 0;
        if (std::exchange(recording_outside_svg, false))
            kept_outside_svg.insert(read.size());
        kept.push_back(read.size());
        read.push_back(
            {elem, recording_alternative ? 0 : recording_parent.group_key, recording_parent.level});
    }
    recording.reset();
    recording_alternative = false;
}

/* A clip path, a mask or a filter, or a pattern for a paint. */
bool Reader::keeps_whole(const CssProperties &properties) const
{
    for (const char *effect : picture_effects) {
        auto value = properties.find(effect);
        if (value != properties.end() && svg_trimmed(value->second) != "none")
            return true;
    }
    for (const char *paint : {"fill", "stroke"}) {
        auto value = properties.find(paint);
        if (value == properties.end())
            continue;
        for (const std::string &id : referenced_ids(value->second))
            if (definitions.kindOf(id) == "pattern")
                return true;
    }
    return false;
}

/* The bytes of XML a kept element holds with its definitions. */
size_t kept_bytes(const CElemForeign &elem)
{
    size_t bytes = elem.xml().size();
    for (const CElemForeign::Definition &definition : elem.definitions())
        bytes += definition.id.size() + definition.xml.size();
    return bytes;
}

/* Kept elements in SVG's namespace are measured and drawn by librsvg: a program that loads
 * it when it needs it and cannot refuses the drawing rather than leave them out. */
bool Reader::librsvg_for_kept(GError **error) const
{
    for (size_t index : kept) {
        std::string why;
        if (kept_outside_svg.count(index) == 0 && librsvg(&why) == nullptr) {
            set_error(error, "the drawing has kept elements, which need librsvg: " + why);
            return false;
        }
    }
    return true;
}

/* Each kept element gets the definitions it refers to and the box librsvg measures; one
 * larger than an element holds, or whose box lies beyond the coordinates Pentari keeps, is
 * left out, and one that draws nothing is kept unseen. */
void Reader::place_kept()
{
    std::vector<bool> dropped(read.size(), false);
    for (size_t index : kept) {
        auto *elem = static_cast<CElemForeign *>(read[index].elem);
        elem->setDefinitions(definitions.referredBy(elem->xml()));
        if (kept_bytes(*elem) > CElemForeign::MAX_XML_BYTES) {
            result.skipped["elements over 16 MiB"]++;
            dropped[index] = true;
            continue;
        }
        Bounds box = kept_outside_svg.count(index) ? Bounds() : elem->measured();
        bool far = !box.empty() && !(in_range(box.min_x) && in_range(box.min_y) &&
                                     in_range(box.max_x) && in_range(box.max_y));
        Point origin = affine_apply(elem->parent(), {0, 0});
        if (far || (box.empty() && !(in_range(origin.x) && in_range(origin.y)))) {
            skip_out_of_range();
            dropped[index] = true;
            continue;
        }
        elem->setHome(box);
        elem->visible = elem->visible && !box.empty() ? 1 : 0;
    }
    size_t left = 0;
    for (size_t i = 0; i < read.size(); i++) {
        if (dropped[i])
            delete read[i].elem;
        else
            read[left++] = read[i];
    }
    read.resize(left);
    kept.clear();
    kept_outside_svg.clear();
}

/* ---- texts ---- */

/* The first of the lengths in a coordinate attribute (x and y may list one per letter),
 * in user units. */
std::optional<double> first_coordinate(const Attributes &attributes, const char *name,
                                       const SvgLengthContext &lengths)
{
    const char *text = attributes.get(name);
    if (!text)
        return std::nullopt;
    std::string first = text;
    size_t start = first.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::nullopt;
    first = first.substr(start, first.find_first_of(" \t\r\n,", start) - start);
    double value = 0;
    if (!svg_parse_unit_length(first.c_str(), lengths, axis_of(name), &value))
        return std::nullopt;
    return value;
}

/* Where a line starts as the attributes place it, in the style's lengths. */
LineStart line_start(const Attributes &attributes, const Style &style)
{
    return {style, first_coordinate(attributes, "x", style.lengths),
            first_coordinate(attributes, "y", style.lengths),
            first_coordinate(attributes, "dy", style.lengths)};
}

void Reader::start_text(const Attributes &attributes, const CssProperties &properties,
                        bool preserve, std::optional<SvgPaint> box)
{
    open_frame(attributes, properties, "text");
    pending = PendingText();
    pending.open = true;
    pending.depth = frames.size();
    pending.frame = frames.back();
    pending.lines.emplace_back();
    pending.starts.push_back(line_start(attributes, pending.frame.style));
    pending.line_kept.emplace_back();
    pending.origin = {pending.starts[0].x.value_or(0), pending.starts[0].y.value_or(0)};
    pending.preserve = preserve;
    pending.box = box;
    for (const auto &a : attributes.plain)
        pending.plain.emplace_back(a.first, a.second);
    for (const auto &a : attributes.pentari)
        pending.pentari.emplace_back(a.first, a.second);
    pending.kept = without(attributes.kept, "xml:space");
}

/*
 * A <tspan> with a y or dy after some text starts a new line, at its place
 * and in its style, and the line keeps the <tspan>'s attributes; a <textPath>
 * makes it no plain text.  The attributes of another <tspan> are left out.
 */
bool Reader::start_text_part(const char *name, const char **names, const char **values,
                             const Attributes &attributes, GError **error)
{
    std::string local = local_name(name);
    if (local == "title" || local == "desc" || local == "metadata") {
        if (frames.size() == pending.depth && copies_keep_descriptions()) {
            start_recording(name, names, values, false);
            recording_content = true;
        } else {
            skip_content("descriptions");
        }
        return true;
    }
    frames.push_back(frames.back());
    if (local == "textPath") {
        pending.on_path = true;
    } else if (local == "tspan" && (attributes.get("y") || attributes.get("dy"))) {
        CssProperties properties;
        if (!cascade(attributes, properties, error))
            return false;
        frames.back().style = style_of(frames.back().style, properties);
        LineStart start = line_start(attributes, frames.back().style);
        /* Only white space before the first line's <tspan>: that is the first line. */
        std::string &line = pending.lines.back();
        if (pending.tspans == 0 && line.find_first_not_of(" \t\r\n") == std::string::npos) {
            line.clear();
            const LineStart &text = pending.starts[0];
            pending.starts[0] = {start.style, start.x ? start.x : text.x,
                                 start.y ? start.y : text.y, start.dy};
            pending.line_kept[0] = attributes.kept;
        } else {
            pending.lines.emplace_back();
            pending.starts.push_back(start);
            pending.line_kept.push_back(attributes.kept);
        }
        pending.tspans++;
    } else if (attributes.kept) {
        result.skipped["text spans with attributes"]++;
    }
    return true;
}

void Reader::characters(const char *text, size_t length)
{
    if (playing.empty())
        tape.characters(text, length);
    if (recording)
        recording->text(text, length);
    if (style_depth != 0)
        sheet_text.append(text, length);
    if (pending.open && !recording)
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

/* CSS leaves the family of a text that names none to the viewer; rsvg-convert and the
 * browsers' usual setting take Times New Roman (fontconfig gives its serif stand-in where it
 * is missing), so another program's file looks here as it does there.  Pentari's own files
 * always name the family. */
const char UNNAMED_FAMILY[] = "Times New Roman";

PlainFont plain_font(const Style &style, double scale)
{
    PlainFont font;
    font.written_family = style.font_family.empty() ? UNNAMED_FAMILY : style.font_family;
    font.family = font.written_family.substr(0, font.written_family.find(','));
    font.family.erase(std::remove(font.family.begin(), font.family.end(), '\''), font.family.end());
    double size = style.lengths.font_size;
    font.size = size * (scale > 0 ? scale : 1);
    double weight_number = PANGO_WEIGHT_NORMAL;
    if (style.font_weight == "bold")
        weight_number = PANGO_WEIGHT_BOLD;
    else if (!style.font_weight.empty())
        svg_parse_length(style.font_weight.c_str(), &weight_number);
    font.weight = PangoWeight(int(std::clamp(weight_number, 100.0, 1000.0)));
    font.style = style.font_style == "italic"    ? PANGO_STYLE_ITALIC
                 : style.font_style == "oblique" ? PANGO_STYLE_OBLIQUE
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
CElem::tPoint text_anchor(const CElemText &elem, const Attributes &attributes, const SvgMatrix &m,
                          CElem::tPoint baseline, double degrees)
{
    double ascent = elem.baselines().front() - elem.anchor().y;
    const char *exact = attributes.get_pentari("anchor");
    std::vector<double> values;
    if (m.identity() && exact && svg_parse_number_list(exact, values) && values.size() == 2 &&
        values[0] == baseline.x && values[1] + ascent == baseline.y)
        return {values[0], values[1]};
    if (!m.identity())
        baseline = m.apply(baseline);
    Point up = turned({0, ascent}, degrees);
    return {baseline.x - up.x, baseline.y - up.y};
}

/* Pentari's turn of a text about its exact anchor (see pentari_turn()). */
std::optional<double> pentari_text_turn(const Attributes &attributes, const SvgMatrix &m)
{
    const char *exact = attributes.get_pentari("anchor");
    std::vector<double> values;
    if (!exact || !svg_parse_number_list(exact, values) || values.size() != 2)
        return std::nullopt;
    return pentari_turn(attributes, m, {values[0], values[1]});
}

/* A text under a similarity turns with its baseline; under a mirror it keeps its letters'
 * up and down (as arranging does); under a skew it stays upright. */
double text_turn(const SvgMatrix &m)
{
    if (m.axis_aligned() && m.a > 0 && m.d > 0)
        return 0;
    if (!affine_is_similarity(affine_of(m)))
        return 0;
    bool mirror = m.a * m.d - m.b * m.c < 0;
    return normalized_degrees(direction_degrees({m.a, m.b}) + (mirror ? 180 : 0));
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
void Reader::style_text(CElemText &elem, const Attributes &attributes, const Style &style,
                        std::optional<SvgPaint> box)
{
    const Style s = drawn_style(style);
    if (s.fill.from_server)
        result.skipped["gradient or pattern paints"]++;
    elem.visible = s.visible && s.displayed ? 1 : 0;
    bool letters_coloured = s.fill.type == SvgPaint::COLOR;
    elem.fg = letters_coloured ? s.fill.color : BLACK;
    tColor exact;
    if (exact_color(attributes, "fg", &exact) && letters_coloured && rounds_to(exact, elem.fg))
        elem.fg = exact;
    bool boxed = box && box->type == SvgPaint::COLOR;
    elem.filled = boxed ? 1 : 0;
    elem.bg = boxed ? box->color : letters_coloured ? s.fill.color : WHITE;
    if (exact_color(attributes, "bg", &exact) && (!boxed || rounds_to(exact, elem.bg)))
        elem.bg = exact;
}

/* Each line's baseline as written: a line without x or y keeps the line's before, dy moves it. */
std::vector<CElem::tPoint> line_baselines(const std::vector<LineStart> &starts)
{
    std::vector<CElem::tPoint> baselines;
    CElem::tPoint at = {0, 0}; /* SVG's default for the first */
    for (const LineStart &start : starts) {
        at = {start.x.value_or(at.x), start.y.value_or(at.y) + start.dy.value_or(0)};
        baselines.push_back(at);
    }
    return baselines;
}

/* Whether two lines' styles make the same text: font, fill and anchoring alike. */
bool same_text_style(const Style &a, const Style &b)
{
    return a.font_family == b.font_family && a.font_size == b.font_size &&
           a.font_weight == b.font_weight && a.font_style == b.font_style &&
           a.fill.type == b.fill.type && a.fill.color.red == b.fill.color.red &&
           a.fill.color.green == b.fill.color.green && a.fill.color.blue == b.fill.color.blue &&
           a.fill.current == b.fill.current && a.fill.alpha == b.fill.alpha &&
           a.visible == b.visible && a.anchor_share == b.anchor_share;
}

/* How far apart a text's lines are in the font, untransformed. */
double line_step(const PlainFont &font)
{
    CElemText probe(0, 0);
    probe.setText("A\nA");
    probe.setFont(font.family, font.size, font.weight, font.style);
    std::vector<double> baselines = probe.baselines();
    return baselines.size() == 2 ? baselines[1] - baselines[0] : font.size;
}

/* How far a line's step may stray from the font's own for the lines to make one text. */
const double LINE_STEP_SLACK = 0.25;
/* How far lines' starts may lie apart across for one text. */
const double LINE_START_SLACK = 0.5;

/*
 * Whether the lines of another program's text read as one text: they start
 * at the same x, in the same style, one font line below each other, give
 * or take LINE_STEP_SLACK of one.  Otherwise each line becomes a text of its own,
 * and so does each line that is not anchored at its start: a Pentari text's
 * lines all start at its left.
 */
bool lines_make_one_text(const std::vector<LineStart> &starts,
                         const std::vector<CElem::tPoint> &baselines)
{
    if (starts[0].style.anchor_share != 0)
        return starts.size() == 1;
    double step = line_step(plain_font(starts[0].style, 1));
    for (size_t i = 1; i < starts.size(); i++) {
        double down = baselines[i].y - baselines[i - 1].y;
        if (!same_text_style(starts[i].style, starts[0].style) ||
            std::fabs(baselines[i].x - baselines[0].x) > LINE_START_SLACK ||
            std::fabs(down - step) > LINE_STEP_SLACK * step)
            return false;
    }
    return true;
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
    attributes.kept = text.kept;
    attributes.lengths = &text.frame.style.lengths;
    std::vector<CElem::tPoint> baselines = line_baselines(text.starts);
    /* Pentari's own lines are one text, however Pango wrapped them, placed by the <text>
       (which another program may have moved without its lines). */
    if (ours || lines_make_one_text(text.starts, baselines)) {
        add_text(text_content(text.lines, text.preserve), text.starts[0].style,
                 ours ? text.origin : baselines[0], attributes, text, text.line_kept);
        return;
    }
    /* The first line's text keeps the id; the others are texts of their own. */
    for (size_t i = 0; i < text.lines.size(); i++) {
        size_t before = read.size();
        add_text(text_content({text.lines[i]}, text.preserve), text.starts[i].style, baselines[i],
                 attributes, text, {text.line_kept[i]});
        if (read.size() > before) {
            attributes.kept = without(text.kept, "id");
            text.content.clear(); /* the descriptions are the first line's too */
        }
    }
}

/* A text of the content with its first baseline there, unless it is empty or out of range. */
void Reader::add_text(const std::string &content, const Style &style, CElem::tPoint baseline,
                      const Attributes &attributes, const PendingText &text,
                      CElemText::LineKept line_kept)
{
    if (content.empty())
        return;
    /* Pentari's own turn is taken as it was written; the numbers then hold exactly. */
    std::optional<double> own_turn = pentari_text_turn(attributes, text.frame.transform);
    const SvgMatrix m = own_turn ? SvgMatrix() : text.frame.transform;
    PlainFont font = plain_font(style, m.scale());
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
    /* Under another program's transform, the plain font holds. */
    std::string family = m.identity() ? refined_family(font, attributes) : font.family;
    elem->setFont(family, font.size, font.weight, font.style);
    double degrees = own_turn ? *own_turn : text_turn(m);
    elem->setAngle(degrees);
    /* The line's width back in the user units its x is in: the font was scaled by m. */
    baseline.x -= style.anchor_share * elem->boxWidth() / (m.scale() > 0 ? m.scale() : 1);
    CElem::tPoint anchor = text_anchor(*elem, attributes, m, baseline, degrees);
    if (!in_range(anchor.x) || !in_range(anchor.y)) {
        delete elem;
        skip_out_of_range();
        return;
    }
    elem->movePoint(0, anchor.x, anchor.y);
    style_text(*elem, attributes, style, text.box);
    elem->kept = attributes.kept;
    if (!text.content.empty())
        elem->kept_content = std::make_shared<const std::string>(text.content);
    /* A line break inside a line (a CR written as &#13;) makes the lines no longer match. */
    if (!elem->setLineKept(std::move(line_kept)))
        result.skipped["texts with line attributes"]++;
    read.push_back({elem, text.frame.group_key, text.frame.level});
}

/* ================= the bytes: GMarkup, the encoding, the file ================= */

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
        svg_skip_spaces(p, end);
        if (p == end || *p++ != '=')
            return "";
        svg_skip_spaces(p, end);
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

/*
 * The file's bytes as written: a gzip stream (known by its two magic bytes;
 * what .svgz files hold) goes through zlib's inflate, anything else
 * passes unchanged.  The decompressed bytes are bounded by SVG_MAX_BYTES as a
 * plain file is, so that a small file that inflates to gigabytes is refused
 * as soon as it passes the bound.  Bytes after the end of the gzip stream are
 * ignored, as gzip itself does with trailing padding.
 */
class Unzip
{
  public:
    using Sink = std::function<bool(const char *, size_t)>;

    explicit Unzip(Sink to) : sink(std::move(to)) {}
    ~Unzip()
    {
        if (opened)
            inflateEnd(&stream);
    }
    Unzip(const Unzip &) = delete;
    Unzip &operator=(const Unzip &) = delete;

    /* False when the bytes cannot be decompressed (the reason in `why`) or the sink stopped. */
    bool feed(const char *data, size_t length, std::string *why)
    {
        if (state == State::undecided) {
            held.append(data, length);
            if (held.size() < 2)
                return true;
            return choose(why) && pass_held(why);
        }
        return pass(data, length, false, why);
    }

    /* After the last chunk; false when a gzip stream ends before its end. */
    bool finish(std::string *why)
    {
        if (state == State::undecided && !(choose(why) && pass_held(why)))
            return false;
        return pass("", 0, true, why);
    }

    bool compressed() const { return opened; }

  private:
    /* zlib's window bits for a gzip stream: the largest window, plus 16. */
    static constexpr int GZIP_WINDOW_BITS = 16 + MAX_WBITS;

    enum class State { undecided, plain, inflating, ended } state = State::undecided;
    Sink sink;
    std::string held; /* the first byte, until the second tells whether it is gzip */
    z_stream stream = {};
    bool opened = false;
    size_t inflated = 0; /* decompressed bytes so far */

    bool choose(std::string *why)
    {
        if (held.compare(0, 2, "\x1f\x8b") != 0) {
            state = State::plain;
            return true;
        }
        if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) {
            *why = "the file is compressed, and zlib could not decompress it";
            return false;
        }
        opened = true;
        state = State::inflating;
        return true;
    }

    bool pass_held(std::string *why)
    {
        std::string chunk;
        chunk.swap(held);
        return pass(chunk.data(), chunk.size(), false, why);
    }

    bool pass(const char *data, size_t length, bool at_end, std::string *why)
    {
        switch (state) {
        case State::plain:
            return length == 0 || sink(data, length);
        case State::inflating:
            return inflate_chunk(data, length, at_end, why);
        default:
            return true;
        }
    }

    /* Decompresses the chunk, one buffer of output at a time: inflate() stops when the
     * buffer is full, the input used up, or the stream at its end. */
    bool inflate_chunk(const char *data, size_t length, bool at_end, std::string *why)
    {
        char buffer[65536];
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(length);
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                *why = "the compressed file is damaged (" +
                       std::string(stream.msg ? stream.msg : zError(result)) + ")";
                return false;
            }
            size_t made = sizeof buffer - stream.avail_out;
            inflated += made;
            if (inflated > SVG_MAX_BYTES) {
                *why = "the file is larger than Pentari reads once decompressed";
                return false;
            }
            if (made > 0 && !sink(buffer, made))
                return false;
            if (result == Z_STREAM_END) {
                state = State::ended;
                return true;
            }
            if (made < sizeof buffer) { /* the input is used up */
                if (at_end)
                    *why = "the compressed file ends early";
                return !at_end;
            }
        }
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
          decoder([this](const char *text, size_t length) { return parse(text, length); }),
          unzip([this](const char *text, size_t length) {
              return decoded(decoder.decode(text, length, &refusal));
          })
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
        return refusal.empty() && !error && unzip.feed(text, length, &refusal);
    }

    /* Hands the elements over when everything parsed. */
    SvgReadResult finish(std::vector<CElem *> &out, const std::string &failure = "")
    {
        bool ok = failure.empty() && refusal.empty() && !error && unzip.finish(&refusal) &&
                  decoded(decoder.finish(&refusal)) &&
                  g_markup_parse_context_end_parse(context, &error) && reader.finish(&error);
        SvgReadResult result = reader.result;
        result.ok = ok;
        result.compressed = unzip.compressed();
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
    Unzip unzip; /* before the decoder */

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
