/*
 * Drawing onto an image surface in parallel: the image is cut into
 * horizontal bands, one per worker thread, and the same drawing is done into
 * every band through a cairo context of its own, so that each thread fills
 * only its own rows.  Whatever is drawn must therefore be safe to draw from
 * several threads at once (render.h is).
 */
#ifndef PENTARI_BANDS_H
#define PENTARI_BANDS_H

#include <cairo.h>
#include <functional>

/*
 * Does draw(cr) for every band of the image and returns when all are done.
 * Each context has the image's coordinates (the band's top is translated
 * away) and draws only into the band's rows; an image too small to be worth
 * cutting is drawn through one context on the calling thread.
 */
void draw_in_bands(cairo_surface_t *image, const std::function<void(cairo_t *)> &draw);
/*
 * The same over one area of the image only (image pixels; the part within
 * the image): each context draws onto a surface of the area's part of its
 * band, so what lies outside the area stays as it was.  A low area is drawn
 * on the calling thread.
 */
void draw_in_bands_within(cairo_surface_t *image, const cairo_rectangle_int_t &area,
                          const std::function<void(cairo_t *)> &draw);

/* How many threads draw_in_bands() uses: 0 for one per core (the default). */
void bands_set_threads(unsigned count);
/* The number of threads draw_in_bands() uses now. */
unsigned bands_threads();

#endif
