/*
 * Gradients in SVG: the definitions a file holds, resolved through their
 * href chains, and the definitions the writer writes.  Start reading at
 * SvgGradients::resolve().
 */
#include "files/svg_gradient.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

#include "files/svg_syntax.h"

namespace
{

const tColor BLACK = {0, 0, 0};
const char ID_PREFIX[] = "pentari-gradient-";
/* Most gradients one href chain passes through: far more than any drawing uses, and it
 * bounds the work of a file with many gradients each referring to the next. */
const size_t MAX_CHAIN = 64;

/* Whether the writer's 8-bit colour of exact is plain: then exact refines plain. */
bool rounds_to(tColor exact, tColor plain)
{
    auto channel = [](uint16_t value) { return uint16_t((value + 128) / 257 * 257); };
    return channel(exact.red) == plain.red && channel(exact.green) == plain.green &&
           channel(exact.blue) == plain.blue;
}

GradientUnits units_of(const std::string *text)
{
    return text && svg_trimmed(*text) == "userSpaceOnUse" ? GRADIENT_USER : GRADIENT_BOX;
}

GradientSpread spread_of(const std::string *text)
{
    std::string name = text ? svg_trimmed(*text) : "";
    return name == "reflect" ? SPREAD_REFLECT : name == "repeat" ? SPREAD_REPEAT : SPREAD_PAD;
}

Affine transform_of(const std::string *text)
{
    SvgMatrix m;
    if (text && svg_parse_transform(text->c_str(), &m))
        return {m.a, m.b, m.c, m.d, m.e, m.f};
    return Affine();
}

SvgServerPaint flat(const GradientStop &stop)
{
    SvgServerPaint paint;
    paint.kind = SvgServerPaint::FLAT;
    paint.color = stop.color;
    paint.opacity = stop.opacity;
    return paint;
}

} // namespace

/* ---- reading ---- */

void SvgGradients::start_gradient(bool radial, const AttributeList &attributes,
                                  const std::string &href)
{
    std::string id;
    Definition definition;
    definition.radial = radial;
    definition.href = href;
    for (const auto &[name, value] : attributes) {
        if (name == "id")
            id = svg_trimmed(value);
        else
            definition.attributes[name] = value;
    }
    /* As getElementById, the first element of an id is the one referred to. */
    if (id.empty() || by_id.count(id)) {
        unnamed = definition;
        last = &unnamed;
        return;
    }
    last = &(by_id[id] = definition);
}

/* Offsets are clamped to 0..1 and never fall below the stop's before, as in SVG. */
void SvgGradients::add_stop(const char *offset, const std::string &color,
                            const std::string &opacity, const std::string &exact_color)
{
    if (last == nullptr || last->stops.size() >= GRADIENT_MAX_STOPS)
        return;
    GradientStop stop = {0, BLACK, 1};
    if (offset && svg_parse_fraction(offset, &stop.offset))
        stop.offset = std::clamp(stop.offset, 0.0, 1.0);
    else
        stop.offset = 0;
    if (!last->stops.empty())
        stop.offset = std::max(stop.offset, last->stops.back().offset);
    if (!svg_parse_color(svg_trimmed(color), &stop.color))
        stop.color = BLACK;
    tColor exact;
    if (svg_parse_hex_color(svg_trimmed(exact_color), &exact) && rounds_to(exact, stop.color))
        stop.color = exact;
    double number;
    if (svg_parse_fraction(opacity, &number))
        stop.opacity = std::clamp(number, 0.0, 1.0);
    last->stops.push_back(stop);
}

/*
 * The chain from id along the hrefs (at most MAX_CHAIN long) gives each attribute from the first
 * gradient that has it (the coordinates only from gradients of the first's
 * kind) and the stops of the first that has any.  A gradient whose line has
 * no length, or whose circle no radius, paints its last stop's colour.
 */
SvgServerPaint SvgGradients::resolve(const std::string &id)
{
    auto known = resolved.find(id);
    if (known != resolved.end())
        return known->second;
    std::vector<const Definition *> chain;
    for (std::string at = id; by_id.count(at); at = by_id.at(at).href) {
        if (chain.size() == MAX_CHAIN) /* a cycle never ends; nor does any drawing need this */
            return resolved[id] = SvgServerPaint();
        chain.push_back(&by_id.at(at));
    }
    return resolved[id] = chain.empty() ? SvgServerPaint() : paint_of(chain);
}

const std::string *SvgGradients::attribute(const std::vector<const Definition *> &chain,
                                           const char *name, bool coordinate)
{
    for (const Definition *definition : chain) {
        if (coordinate && definition->radial != chain.front()->radial)
            continue;
        auto found = definition->attributes.find(name);
        if (found != definition->attributes.end())
            return &found->second;
    }
    return nullptr;
}

double SvgGradients::coordinate(const std::vector<const Definition *> &chain, const char *name,
                                double fallback)
{
    const std::string *text = attribute(chain, name, true);
    double value;
    return text && svg_parse_fraction(*text, &value) ? value : fallback;
}

SvgServerPaint SvgGradients::paint_of(const std::vector<const Definition *> &chain)
{
    SvgServerPaint paint;
    Gradient &g = paint.gradient;
    for (const Definition *definition : chain) {
        if (!definition->stops.empty()) {
            g.stops = definition->stops;
            break;
        }
    }
    if (g.stops.empty()) {
        paint.kind = SvgServerPaint::NONE;
        return paint;
    }
    g.units = units_of(attribute(chain, "gradientUnits", false));
    g.spread = spread_of(attribute(chain, "spreadMethod", false));
    g.transform = transform_of(attribute(chain, "gradientTransform", false));
    bool degenerate;
    if (chain.front()->radial) {
        g.kind = GRADIENT_RADIAL;
        g.cx = coordinate(chain, "cx", 0.5);
        g.cy = coordinate(chain, "cy", 0.5);
        g.r = coordinate(chain, "r", 0.5);
        g.fx = coordinate(chain, "fx", g.cx);
        g.fy = coordinate(chain, "fy", g.cy);
        if (g.r < 0) {
            paint.kind = SvgServerPaint::NONE;
            return paint;
        }
        degenerate = g.r == 0;
    } else {
        g.kind = GRADIENT_LINEAR;
        g.x1 = coordinate(chain, "x1", 0);
        g.y1 = coordinate(chain, "y1", 0);
        g.x2 = coordinate(chain, "x2", 1);
        g.y2 = coordinate(chain, "y2", 0);
        degenerate = g.x1 == g.x2 && g.y1 == g.y2;
    }
    if (g.stops.size() == 1 || degenerate)
        return flat(g.stops.back());
    paint.kind = SvgServerPaint::GRADIENT;
    return paint;
}

/* ---- writing ---- */

/* FNV-1a over the gradient's snapshot: equal gradients, equal ids. */
std::string svg_gradient_id(const Gradient &g)
{
    std::vector<unsigned char> bytes(gradient_snapshot_size(g));
    gradient_save(g, bytes.data());
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016" PRIx64, hash);
    return ID_PREFIX + std::string(hex);
}

void svg_append_gradient_paint(std::string &out, const Gradient &g, tColor fallback)
{
    out += "url(#" + svg_gradient_id(g) + ") ";
    svg_append_color(out, fallback);
}

namespace
{

void append_number_attribute(std::string &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    svg_append_number(out, value);
    out += '"';
}

void write_stop(std::string &out, const GradientStop &stop, bool with_namespace)
{
    out += "<stop";
    append_number_attribute(out, "offset", stop.offset);
    out += " stop-color=\"";
    svg_append_color(out, stop.color);
    out += '"';
    if (stop.opacity != 1)
        append_number_attribute(out, "stop-opacity", stop.opacity);
    if (with_namespace && !svg_is_8_bit(stop.color)) {
        out += " pentari:stop-color=\"";
        svg_append_exact_color(out, stop.color);
        out += '"';
    }
    out += "/>\n";
}

void append_transform(std::string &out, const Affine &m)
{
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0)
        return;
    out += " gradientTransform=\"matrix(";
    double numbers[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int i = 0; i < 6; i++) {
        if (i > 0)
            out += ' ';
        svg_append_number(out, numbers[i]);
    }
    out += ")\"";
}

void write_gradient(std::string &out, const Gradient &g, bool with_namespace)
{
    static const char *const SPREAD_NAMES[] = {"pad", "reflect", "repeat"};
    bool radial = g.kind == GRADIENT_RADIAL;
    out += radial ? "<radialGradient" : "<linearGradient";
    out += " id=\"" + svg_gradient_id(g) + '"';
    out += g.units == GRADIENT_USER ? " gradientUnits=\"userSpaceOnUse\""
                                    : " gradientUnits=\"objectBoundingBox\"";
    if (radial) {
        const std::pair<const char *, double> numbers[] = {
            {"cx", g.cx}, {"cy", g.cy}, {"r", g.r}, {"fx", g.fx}, {"fy", g.fy}};
        for (const auto &[name, value] : numbers)
            append_number_attribute(out, name, value);
    } else {
        const std::pair<const char *, double> numbers[] = {
            {"x1", g.x1}, {"y1", g.y1}, {"x2", g.x2}, {"y2", g.y2}};
        for (const auto &[name, value] : numbers)
            append_number_attribute(out, name, value);
    }
    append_transform(out, g.transform);
    if (g.spread != SPREAD_PAD)
        out += std::string(" spreadMethod=\"") + SPREAD_NAMES[g.spread] + '"';
    out += ">\n";
    for (const GradientStop &stop : g.stops)
        write_stop(out, stop, with_namespace);
    out += radial ? "</radialGradient>\n" : "</linearGradient>\n";
}

} // namespace

void svg_write_gradient_definitions(std::string &out, const std::vector<CElem *> &list,
                                    bool with_namespace)
{
    std::set<std::string> written;
    for (const CElem *elem : list) {
        if (elem->kind == CElem::KIND_TEXT) /* its letters and box take flat colours */
            continue;
        bool fill_shown = elem->kind != CElem::KIND_LINES && elem->filled;
        const std::pair<bool, const std::shared_ptr<const Gradient> *> paints[] = {
            {fill_shown, &elem->fill_gradient}, {elem->stroked != 0, &elem->stroke_gradient}};
        for (const auto &[shown, gradient] : paints) {
            /* Without the namespace, the gradients of a fill or outline that is off go. */
            if (!*gradient || !(shown || with_namespace) ||
                !written.insert(svg_gradient_id(**gradient)).second)
                continue;
            if (written.size() == 1)
                out += "<defs>\n";
            write_gradient(out, **gradient, with_namespace);
        }
    }
    if (!written.empty())
        out += "</defs>\n";
}
