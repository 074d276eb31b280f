/*
 * The calls of librsvg that draw and measure the foreign elements, as a
 * table: the editor links librsvg, while the quick start of pentari loads
 * it with a module of its own (pentari-rsvg.so) at the first foreign
 * element of SVG's namespace, so that an export of a drawing without one
 * does not load librsvg.  Which of the two a program gets is chosen by
 * linking librsvg_linked.cpp or files/librsvg_module.cpp.
 */
#ifndef PENTARI_LIBRSVG_H
#define PENTARI_LIBRSVG_H

#include <librsvg/rsvg.h>
#include <string>

struct LibrsvgCalls {
    RsvgHandle *(*new_from_data)(const guint8 *data, gsize length, GError **error);
    gboolean (*get_geometry_for_layer)(RsvgHandle *handle, const char *id,
                                       const RsvgRectangle *viewport, RsvgRectangle *ink,
                                       RsvgRectangle *logical, GError **error);
    gboolean (*render_document)(RsvgHandle *handle, cairo_t *cr, const RsvgRectangle *viewport,
                                GError **error);
};

/* The table of librsvg's own functions: what the module exports by this name. */
extern "C" const LibrsvgCalls pentari_librsvg_calls;

/* The calls, loaded at the first need; null with the reason in `why` (when given) when
 * librsvg cannot be loaded.  Safe to call from any thread. */
const LibrsvgCalls *librsvg(std::string *why = nullptr);

#endif
