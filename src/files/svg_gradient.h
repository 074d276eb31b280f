/*
 * SVG's linearGradient and radialGradient, read and written.
 *
 * Reading: the reader hands each gradient element and each of its stops to
 * SvgGradients as it meets them, wherever they are (mostly in <defs>); once
 * the whole file is read, a paint url(#id) is resolved through the href
 * chain (attributes and stops from the gradients referred to, a cycle
 * refused) and placed by the element's transform.
 *
 * Writing: each distinct gradient once in <defs>, under an id made from its
 * content, so that equal drawings give equal files.
 */
#ifndef PENTARI_SVG_GRADIENT_H
#define PENTARI_SVG_GRADIENT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/CElem.h"
#include "model/paint_server.h"

/* What a paint server reference gives. */
struct SvgServerPaint {
    /* MISSING: no gradient of that id (or a cycle); NONE: one without stops; FLAT: one
     * stop, its colour; GRADIENT: two or more. */
    enum Kind { MISSING, NONE, FLAT, GRADIENT } kind = MISSING;
    tColor color = {0, 0, 0};
    double opacity = 1;
    Gradient gradient; /* in the file's user space, before the element's transform */
};

class SvgGradients
{
  public:
    using AttributeList = std::vector<std::pair<std::string, std::string>>;

    /* A gradient element: its plain attributes and the id its href names ("" for none). */
    void start_gradient(bool radial, const AttributeList &attributes, const std::string &href);
    /* A stop of the gradient started last: its offset attribute (null when absent), its
     * stop-color and stop-opacity properties ("" when absent), and Pentari's exact colour
     * ("" when absent), which refines the plain one when the two agree. */
    void add_stop(const char *offset, const std::string &color, const std::string &opacity,
                  const std::string &exact_color);
    /* Each id is resolved once: a long chain costs its length once, whatever refers to it. */
    SvgServerPaint resolve(const std::string &id);

  private:
    struct Definition {
        bool radial = false;
        std::map<std::string, std::string> attributes;
        std::string href;
        std::vector<GradientStop> stops;
    };
    std::map<std::string, Definition> by_id;
    std::map<std::string, SvgServerPaint> resolved;
    Definition *last = nullptr; /* the gradient that stops go to; null before the first */
    Definition unnamed;         /* a gradient without an id, or with one taken before */

    static const std::string *attribute(const std::vector<const Definition *> &chain,
                                        const char *name, bool coordinate);
    static double coordinate(const std::vector<const Definition *> &chain, const char *name,
                             double fallback);
    static SvgServerPaint paint_of(const std::vector<const Definition *> &chain);
};

/* The id the writer gives the gradient: Pentari's prefix and a hash of its content. */
std::string svg_gradient_id(const Gradient &g);
/* Every gradient the shapes paint with, once each, in a <defs> of its own; nothing
 * without gradients.  With the namespace, also those of a fill or outline that is off,
 * and stop colours keep their 16 bits. */
void svg_write_gradient_definitions(std::string &out, const std::vector<CElem *> &list,
                                    bool with_namespace);
/* The paint attribute's value: url(#id) with the flat colour as its fallback. */
void svg_append_gradient_paint(std::string &out, const Gradient &g, tColor fallback);

#endif
