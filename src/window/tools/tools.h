/*
 * The tools as a table.  Each tool is an entry of small functions that the
 * canvas handlers call for it: what a left press, a motion, a left release or
 * a key does under it, and what it does when the pointer leaves the canvas or
 * the right button goes up during its drag; with its status-bar hints, the
 * drag a redraw should prepare for, and the key that chooses it.  A missing
 * function means the tool ignores that event.  A new tool is a new entry.
 *
 * The state a tool keeps between events lives here too: the drag anchor and
 * the click count of the element under construction.
 */
#ifndef PENTARI_TOOLS_H
#define PENTARI_TOOLS_H

#include <gtk/gtk.h>

#include "main.h"
#include "picture/layers.h"
#include "window/style.h"

/* Tool indices, as the global `pointer` holds them; 9 is an empty entry. */
enum {
    TOOL_SELECT = 0,
    TOOL_LINE = 1,
    TOOL_MULTILINE = 2,
    TOOL_TRIANGLE = 3,
    TOOL_RECTANGLE = 4,
    TOOL_ELLIPSE = 5,
    TOOL_TEXT = 6,
    TOOL_POLYGON = 7,
    TOOL_PEN = 8,
    TOOL_MOVE = 10,
    TOOL_POINTS = 11
};

extern double lx, ly;       /* world anchor of a Select or Move drag; -1 when none */
extern int clicked_points;  /* left releases counted for the element under construction */
extern int left_mouse_hold; /* 1 between a left press on the canvas and its release */
/* True from a left press under Select or Move to its release: only then do lx, ly
 * hold that press's anchor.  A switch of tools drops it. */
extern bool drag_anchored;

/* The style controls as a left release reads them. */
struct CurrentStyle {
    ElementStyle element; /* what a new element takes */
    int whole;            /* a rectangle picks what lies wholly inside it */
};

/* A left release on the canvas, as the tool gets it. */
struct ToolClick {
    const GdkEventButton *event;
    double raw_x, raw_y; /* the world point, unsnapped */
    double wx, wy;       /* the world point, snapped where the grid is on */
    int clicks;          /* clicked_points counting this release */
};

/* A motion over the canvas: where the pointer is now. */
struct ToolMotion {
    int px, py;    /* canvas pixels; outside the canvas during a grab */
    double wx, wy; /* the world point, unsnapped */
    bool button1;  /* the left button is down */
};

struct Tool {
    void (*press)(const GdkEventButton *event);
    /* FALSE lets the motion go on to other handlers. */
    gboolean (*motion)(const ToolMotion &motion);
    void (*release)(const ToolClick &click);
    /* Offered the keys the canvas does not take for choosing tools or zooming;
     * true when the tool used the key. */
    bool (*key)(const GdkEventKey *event);
    /* The pointer left the canvas. */
    void (*leave)();
    /* The right button went up, before the element under construction is ended. */
    void (*cancel)();
    /* Ends the tool's unfinished work before another tool or a command acts. */
    void (*finish)();
    /* What a drag under the tool changes next; missing: DRAG_CHANGES_NOTHING. */
    DragChange (*drag)();
    /* Hints by click count; a count past the last hint keeps the last one. */
    const char *hints[3];
    guint key_choosing; /* the plain key that chooses the tool; 0: none */
    /* Clicks place points: they snap, and the status bar shows the snapped point. */
    bool constructs;
    /* Draws what the tool shows over the picture (the Select tool's handles); may be missing. */
    void (*furniture)();
};

/* The entry of a tool index, 0 to TOOL_COUNT - 1. */
const Tool &tool_at(int index);
/* The entry of the current tool, `pointer`. */
const Tool &current_tool();
/* What a drag under the tool changes, so that a redraw keeps what lies below it. */
DragChange anticipated_drag(int tool);
/* The tool's furniture over the picture in the back buffer, as redraw() puts it. */
void draw_tool_furniture(int tool);

/* Ends the element under construction and any text editing, as another tool would. */
void check_elem_completion();
/* An element is being drawn: a construction tool has had its first click. */
bool construction_in_progress();
void unselect_all();
/* The Select tool is dragging a rectangle from the press point lx, ly: the press was on
 * empty canvas (or held Shift or Alt) and the left button is still down. */
bool rubber_band_in_progress();
/* At every left release: a drag's scrolling stops and the keyboard it held is let go,
 * also when a tool key switched tools during the drag. */
void end_drag_hold(guint32 time);

/* Under the Edit Points tool with points picked, Delete removes them (tools/points.cpp);
 * false when it is left to the Delete command. */
bool delete_picked_points();

#endif
