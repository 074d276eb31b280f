/*
 * Scrolling at the canvas edge during a drag: while the pointer is past an
 * edge of the canvas with the left button down, the view scrolls towards it
 * by a step a tick, and the drag follows the pointer's new world point.  The
 * Move drag, a drag of the Select tool's handles and a drag of points under
 * Edit Points scroll alike.  One drag scrolls at a time.
 */
#ifndef PENTARI_EDGE_SCROLL_H
#define PENTARI_EDGE_SCROLL_H

#include "window/tools/tools.h"

/* A drag that scrolls the view. */
struct EdgeDrag {
    /* The drag still goes on: the ticks stop once it does not. */
    bool (*going_on)();
    /* After a scroll: the drag goes on to the pointer, at its new world point, and redraws. */
    void (*follow)(const ToolMotion &motion);
};

/* After a motion of the drag to canvas pixel (px, py): the scrolling starts when that
 * lies past an edge.  The ticks go on while the pointer stays outside the canvas. */
void edge_scroll_when_outside(const EdgeDrag &drag, int px, int py);
/* The toolkit gives the motion over the window's other parts to those parts, not to the
 * canvas, so the pointer leaving the canvas during the drag starts the scrolling too. */
void edge_scroll_start(const EdgeDrag &drag);
/* The drag ended or was cancelled: no more ticks. */
void edge_scroll_stop();

#endif
