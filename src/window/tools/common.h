/*
 * What the tools share: the element under construction, the style controls
 * as a new element takes them, and the snapping of world points.  Each
 * tool's entry is declared here for the table in tools.cpp.
 */
#ifndef PENTARI_TOOLS_COMMON_H
#define PENTARI_TOOLS_COMMON_H

#include "model/CElem.h"
#include "window/tools/tools.h"

/* Squared world distances: a release closer than 3 units to its press is a
 * click, and a click picks what has a pick point closer than 10 units. */
static const double CLICK_BOUND = 9.0;
static const double PICK_TOLERANCE = 100.0;
/* A click picks what is drawn within this many canvas pixels of it, at every zoom. */
static const double PICK_PIXELS = 5.0;

CurrentStyle read_current_style();
tColor to_color(const GdkColor &color);
/* The font button's choice, for a new text or to restyle the picked ones. */
const char *current_font();

/* The world point of a button event; the pixel position is truncated toward zero. */
void event_world_point(const GdkEventButton *event, double *wx, double *wy);
void snap_if_on(double *wx, double *wy);

/* The last element: while clicked_points is above 0 under a construction
 * tool, the element under construction. */
CElem *last_element();
void discard_last_element();
/* Un-picks the drawing, styles the new element, gives it `count` points at
 * (wx, wy) and appends it: it is the element under construction from now on. */
void start_element(CElem *elem, const CurrentStyle &style, int count, double wx, double wy);
/* A new element, or the end of the program when it could not be allocated;
 * `file` and `line` name the creation in the report. */
CElem *allocated(CElem *elem, const char *file, int line);

extern const Tool select_tool, move_tool;
extern const Tool line_tool, multiline_tool, triangle_tool, rectangle_tool, ellipse_tool,
    polygon_tool;
extern const Tool text_tool;
extern const Tool pen_tool;
extern const Tool points_tool;

#endif
