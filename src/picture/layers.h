/*
 * Cached layers of the picture for drags: while the pointer drags the
 * selection rectangle, the picked elements or the element under
 * construction, the part of the picture that the motion cannot change is
 * kept in off-screen pixmaps and each motion only copies it and draws the
 * rest.  The back buffer then holds what a full redraw would give, but for
 * the picks of a Move that meet elements stacked between them, which the
 * drag shows raised until the release.
 *
 * The layers are valid for one drag: redraw() drops them, and every motion
 * checks a fingerprint of the view and of every cached element before it
 * uses them, so a change that reaches the drawing any other way rebuilds
 * them.  Start reading at redraw_drag_motion().
 */
#ifndef PENTARI_LAYERS_H
#define PENTARI_LAYERS_H

#include <cstddef>

#include "model/CElem.h"

/* What one motion of a drag changes in the drawing. */
enum DragChange {
    DRAG_CHANGES_NOTHING, /* the Select drag: only the rectangle drawn over the picture */
    DRAG_CHANGES_LAST,    /* the element under construction, always the last one */
    DRAG_CHANGES_PICKED,  /* the Move drag: the picked elements */
    DRAG_RESHAPES_PICKED, /* a scale, a turn, a point edit: the picks, redrawn at every motion */
};

/*
 * Puts into the back buffer the picture that redraw() would give, from the
 * cached layers (built first when missing or stale), and queues the part of
 * the canvas that changed since the last motion.  overlay: the world corners
 * of what the caller draws over the picture next with a one-pixel pen (the
 * selection rectangle), or null with overlay_count 0.
 */
void redraw_drag_motion(DragChange change, const CElem::tPoint *overlay, int overlay_count);
/*
 * Builds the layers of a drag of this kind that starts now, unless those held
 * fit, so that its first motion only composites them.  Draws nothing.
 */
void prepare_drag_layers(DragChange change);
/*
 * The full picture into the back buffer: the grid, then every element.  It
 * keeps a copy of the part below the stretch that a drag of the anticipated
 * kind changes, and the first motion of that drag takes the copy as its
 * below layer when nothing it shows has changed since: after a click that
 * places a corner, the next motion need not draw the drawing again.  Drops
 * the layers of a drag.
 */
void draw_picture(DragChange anticipated);
/* Releases the layers; the next drag motion builds them anew. */
void drop_layers();

/* True while layers are held. */
bool layers_cached();
/*
 * True when the last Move motion showed picks over unpicked elements stacked
 * above them, which they met at that offset: a preview that the release
 * replaces with the exact picture.
 */
bool drag_shows_raised_picks();
/*
 * True when the last Move motion composited the moving layer, which holds the
 * picks uncut by the canvas's sides: where a pick reaches across the left or
 * the right side, its rows may differ from a full redraw by up to 18 levels
 * for each such pick, until the release draws the exact picture.
 */
bool drag_shows_moving_layer();
/* Bytes of pixels the layers hold. */
size_t layers_memory();

#endif
