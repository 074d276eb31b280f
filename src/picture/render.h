/*
 * The one drawing of elements: an element list drawn with cairo onto any
 * surface, the canvas's back buffer and its layers as well as the PNG, PDF
 * and SVG exports, so that the canvas shows what the files hold.
 *
 * Outlines take the element's caps and joins (mitres as in SVG, limit 4),
 * its width in world units, scaled with the view, and its dashes: dashed 4
 * widths on and 4 off, dotted 1 on and 2 off.  A filled shape is filled
 * first and outlined over it, each in its own opacity; an open outline
 * carries its arrowheads (model/arrowhead.h) over it.  A text is laid out by
 * Pango and drawn by pango-cairo.  Start reading at render_elements().
 */
#ifndef PENTARI_RENDER_H
#define PENTARI_RENDER_H

#include <cairo.h>
#include <cstddef>
#include <vector>

#include "model/CElem.h"

/* How world coordinates reach the surface: device = (world - origin) * scale. */
struct RenderView {
    double scale;              /* device units per world unit */
    double origin_x, origin_y; /* the world point at the device origin */
    /*
     * For pixel surfaces: every vertex is placed on the pixel it falls in, an
     * outline of an odd whole number of pixels on the pixel's centre and one
     * of an even number on its corner, so that level and upright outlines
     * cover whole pixels, and no pen is thinner than one pixel.  Vector
     * surfaces take the points and widths as they are.
     */
    bool on_pixels;
};

/* The device position of a world point, on its pixel when the view asks for it. */
double render_to_device(double world, double origin, const RenderView &view);

/* Handles at the world points: ten pixels square, colour in a black frame, not antialiased. */
void render_handle_squares(cairo_t *cr, const CElem::tPoint *points, unsigned count, tColor colour,
                           const RenderView &view);

/*
 * Draws the visible elements of list[from, to) in list order through the
 * context's clip.  With handles, each picked element's handles follow right
 * after it.  Elements wholly outside the
 * clip cost a bounding-box test.  Several threads may draw at once, each
 * through a context of its own: texts, whose layouts the elements hold, are
 * drawn one at a time.
 */
void render_elements(cairo_t *cr, const std::vector<CElem *> &list, size_t from, size_t to,
                     const RenderView &view, bool handles);

/* A new context on cr's surface with its matrix and clip (a union of rectangles wherever the
 * renderer is used): an error inside cairo stops every later drawing through the context it
 * happens on, so what may fail (a text's font, a kept element's picture) draws through one
 * of its own; the caller destroys it. */
cairo_t *render_context_of_its_own(cairo_t *cr);

#endif
