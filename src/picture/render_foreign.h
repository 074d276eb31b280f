/*
 * Drawing a foreign element (model/CElemForeign.h): librsvg draws the
 * element's own document onto the context, mapped from where the element
 * was read to where it is.  render.cpp calls it for every surface alike.
 */
#ifndef PENTARI_RENDER_FOREIGN_H
#define PENTARI_RENDER_FOREIGN_H

#include <cairo.h>

#include "picture/render.h"

class CElemForeign;

/* Draws the element through a context of its own with the same clip; several threads
 * may call it at once: the element's librsvg handle is used by one at a time. */
void render_foreign(cairo_t *cr, const CElemForeign &elem, const RenderView &view);

#endif
