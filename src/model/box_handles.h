/*
 * The maths of the eight handles around a box: where each handle sits, the
 * map that a drag of one gives (a scale that keeps the opposite corner or
 * side in place, or the centre), and the angle that a drag about a centre
 * turns by.  Plain geometry: the Select tool's handles (window/tools/handles)
 * lay them out on the canvas and apply the maps.
 */
#ifndef PENTARI_BOX_HANDLES_H
#define PENTARI_BOX_HANDLES_H

#include "model/geometry.h"

/* Clockwise from the top-left corner, as seen on the screen (y grows downwards). */
enum BoxHandle {
    HANDLE_TOP_LEFT,
    HANDLE_TOP,
    HANDLE_TOP_RIGHT,
    HANDLE_RIGHT,
    HANDLE_BOTTOM_RIGHT,
    HANDLE_BOTTOM,
    HANDLE_BOTTOM_LEFT,
    HANDLE_LEFT,
    BOX_HANDLE_COUNT
};

bool box_handle_is_corner(int handle);
Point box_handle_point(const Bounds &box, int handle);
/* The direction away from the box at the handle: -1, 0 or 1 on each axis. */
Point box_handle_outward(int handle);
Point box_centre(const Bounds &box);

/* How a scale drag is held: Shift keeps the aspect ratio, Ctrl scales about the centre. */
struct ScaleHold {
    bool keep_aspect = false;
    bool about_centre = false;
};

/*
 * The scale that takes the handle of a non-empty box to `to` (along its axis for a
 * side handle) with the opposite corner or side fixed, or the centre with
 * about_centre.  Past the fixed side the box mirrors; on each axis it scales, it
 * keeps at least min_size.  With keep_aspect both axes scale by the same amount
 * (a side handle's other axis about the centre).  An axis on which the box has no
 * extent does not scale.
 */
Affine box_handle_scale(const Bounds &box, int handle, Point to, ScaleHold hold, double min_size);

/* The turn in degrees, in (-180, 180], from the direction centre->from to centre->to,
 * positive clockwise on the screen; with steps, rounded to the nearest step of
 * `step` degrees.  Zero when either point lies on the centre. */
double turn_degrees(Point centre, Point from, Point to, double step = 0);

#endif
