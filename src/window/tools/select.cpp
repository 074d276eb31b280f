/*
 * The Select tool, which picks by click or rectangle, and the Move tool,
 * which drags the picked elements, scrolls the view while the pointer is
 * past the canvas edge and gives them back on Escape or the right button.
 */
#include <gdk/gdkkeysyms.h>
#include <vector>

#include "model/CElem.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/edit.h"
#include "window/interface.h"
#include "window/navigation.h"
#include "window/status.h"
#include "window/tools/common.h"

/* ---- Select ---- */

static void select_press(const GdkEventButton *event)
{
    event_world_point(event, &lx, &ly);
    drag_anchored = true;
}

/* Unpicks the element near (wx, wy) with its group when every element near it is
 * picked already; false, with nothing changed, otherwise. */
static bool unpick_near(double wx, double wy)
{
    std::vector<CElem *> near;
    for (CElem *elem : elems)
        if (elem->visible && elem->distance({wx, wy}) < PICK_TOLERANCE)
            near.push_back(elem);
    if (near.empty())
        return false;
    for (const CElem *elem : near)
        if (!elem->selected)
            return false;
    for (const CElem *hit : near)
        for (CElem *elem : elems)
            if (elem == hit || (hit->group != 0 && elem->group == hit->group))
                elem->selected = 0;
    return true;
}

/* A Select release: a click picks near the point, a drag picks by rectangle; with
 * Shift, a click on what is picked unpicks it.  The Select tool never snaps. */
static void select_release(const ToolClick &click)
{
    if (!drag_anchored)
        return; /* the press belonged to another tool */
    CurrentStyle style = read_current_style();
    GdkModifierType state;
    gdk_window_get_pointer(click.event->window, nullptr, nullptr, &state);
    bool shift = (state & GDK_SHIFT_MASK) != 0;
    double wx = click.raw_x, wy = click.raw_y;
    double d = (wx - lx) * (wx - lx) + (wy - ly) * (wy - ly);
    if (d < CLICK_BOUND) {
        if (!shift || !unpick_near(wx, wy))
            CElem::selectElems(elems, wx, wy, shift, PICK_TOLERANCE);
    } else
        CElem::selectElemsInside(elems, lx, ly, wx, wy, shift, style.whole != 0);
    lx = ly = -1.0;
}

static gboolean select_motion(const ToolMotion &motion)
{
    if (!drag_anchored || !motion.button1 || left_mouse_hold != 1)
        return TRUE; /* no drag, or one that began under another tool */
    const CElem::tPoint band[2] = {{lx, ly}, {motion.wx, motion.wy}};
    redraw_drag_motion(DRAG_CHANGES_NOTHING, band, 2);
    draw_rubber_band(lx, ly, motion.wx, motion.wy); /* from the press point to the pointer */
    return TRUE;
}

const Tool select_tool = {
    select_press,
    select_motion,
    select_release,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {"Select: click an element to pick it or drag a rectangle; Shift adds to the picks"},
    GDK_s,
    false,
};

/* ---- Move: the drag, scrolling past the canvas edge, and cancelling ---- */

/* The picked elements follow the pointer's world point, snapped, from the drag's anchor. */
static void drag_picked(double wx, double wy)
{
    snap_if_on(&wx, &wy);
    edit_drag_picked(wx - lx, wy - ly);
    lx = wx;
    ly = wy;
    redraw_drag_motion(DRAG_CHANGES_PICKED, nullptr, 0);
}

/* While the pointer is outside the canvas during a Move drag, the view scrolls
 * towards it by a step a tick, and the elements follow the pointer. */
static const guint EDGE_SCROLL_INTERVAL = 50; /* milliseconds */
static const int EDGE_SCROLL_STEP = 16;       /* canvas pixels */

static guint edge_scroll_timer = 0;
static bool keyboard_held = false; /* by the Move drag */

static bool move_drag_in_progress()
{
    return pointer == TOOL_MOVE && drag_anchored && left_mouse_hold == 1;
}

/* -1, 0 or 1: where the position lies against a canvas side of `size` pixels. */
static int beyond_edge(int position, int size)
{
    return position < 0 ? -1 : position >= size ? 1 : 0;
}

static void stop_edge_scroll()
{
    if (edge_scroll_timer != 0)
        g_source_remove(edge_scroll_timer);
    edge_scroll_timer = 0;
}

static gboolean edge_scroll_tick(gpointer)
{
    int px, py;
    GdkModifierType state;
    gdk_window_get_pointer(canvas->window, &px, &py, &state);
    int dx = beyond_edge(px, can_width), dy = beyond_edge(py, can_height);
    /* The release stops the timer; a release that never came (a lost grab) does too. */
    if ((dx == 0 && dy == 0) || !(state & GDK_BUTTON1_MASK) || !move_drag_in_progress()) {
        edge_scroll_timer = 0;
        return FALSE;
    }
    navigation_scroll_pixels(dx * EDGE_SCROLL_STEP, dy * EDGE_SCROLL_STEP);
    double wx, wy;
    picture_to_world(px, py, &wx, &wy);
    drag_picked(wx, wy);
    status_show_pointer(wx, wy);
    return TRUE;
}

/* The ticks go on while the pointer stays outside the canvas; the first one finds out. */
static void start_edge_scroll()
{
    if (edge_scroll_timer == 0)
        edge_scroll_timer = g_timeout_add(EDGE_SCROLL_INTERVAL, edge_scroll_tick, nullptr);
}

static void scroll_when_outside(int px, int py)
{
    if (beyond_edge(px, can_width) != 0 || beyond_edge(py, can_height) != 0)
        start_edge_scroll();
}

/* The toolkit gives the motion over the window's other parts to those parts, not to
 * the canvas, so the pointer leaving the canvas is what starts the scrolling there. */
static void move_pointer_left()
{
    if (move_drag_in_progress())
        start_edge_scroll();
}

/* A Move drag holds the keyboard until the release, so that Escape reaches the
 * canvas wherever the pointer is. */
static void hold_keyboard(guint32 time)
{
    keyboard_held = gdk_keyboard_grab(canvas->window, FALSE, time) == GDK_GRAB_SUCCESS;
}

void end_drag_hold(guint32 time)
{
    stop_edge_scroll();
    if (keyboard_held)
        gdk_keyboard_ungrab(time);
    keyboard_held = false;
}

/* Escape or the right button during a Move drag: the elements go back where the drag
 * found them, and the rest of the drag moves nothing. */
static void cancel_move_drag()
{
    stop_edge_scroll();
    edit_cancel_drag();
    drag_anchored = false;
}

static void move_cancel()
{
    if (move_drag_in_progress())
        cancel_move_drag();
}

static bool move_key(const GdkEventKey *event)
{
    if (event->keyval != GDK_Escape || !move_drag_in_progress())
        return false;
    cancel_move_drag();
    clicked_points = 0;
    return true;
}

static void move_press(const GdkEventButton *event)
{
    event_world_point(event, &lx, &ly);
    snap_if_on(&lx, &ly);
    drag_anchored = true;
    hold_keyboard(event->time);
}

static gboolean move_motion(const ToolMotion &motion)
{
    if (drag_anchored && motion.button1) {
        drag_picked(motion.wx, motion.wy);
        scroll_when_outside(motion.px, motion.py);
    }
    return TRUE;
}

static void move_release(const ToolClick &)
{
    lx = ly = -1.0;
}

static DragChange move_drag()
{
    return DRAG_CHANGES_PICKED;
}

const Tool move_tool = {
    move_press,
    move_motion,
    move_release,
    move_key,
    move_pointer_left,
    move_cancel,
    nullptr,
    move_drag,
    {"Move: drag the picked elements"},
    GDK_m,
    false,
};
