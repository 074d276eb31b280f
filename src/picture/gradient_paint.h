/*
 * A gradient (model/paint_server.h) as a cairo source: the renderer's paint
 * for fills and outlines that have one, on the canvas and in every export
 * (PDF keeps it a real gradient).
 */
#ifndef PENTARI_GRADIENT_PAINT_H
#define PENTARI_GRADIENT_PAINT_H

#include <cairo.h>

#include "model/paint_server.h"
#include "picture/render.h"

/*
 * Makes the gradient the context's source for an element whose box is `box`
 * (world), each stop's opacity multiplied by `opacity`.  The context's matrix
 * must be the identity, as the renderer keeps it.  A gradient that cannot be
 * drawn (its units span a box without width or height, its map flattens the
 * plane) paints nothing, as in SVG.
 */
void gradient_set_source(cairo_t *cr, const Gradient &g, double opacity, const Bounds &box,
                         const RenderView &view);

#endif
