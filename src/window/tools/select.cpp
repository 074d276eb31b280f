/*
 * The Select tool, which picks by click or rectangle, drags what it
 * presses on and shows the handles that scale and turn the picks
 * (tools/handles), and the Move tool, which drags the picked elements.  Both
 * drags are one: it scrolls the view while the pointer is past the canvas
 * edge (tools/edge_scroll), as a drag of a handle does, and gives the
 * elements back on Escape or the right button.
 */
#include <algorithm>
#include <gdk/gdkkeysyms.h>
#include <vector>

#include "model/CElem.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/callbacks.h"
#include "window/edit.h"
#include "window/interface.h"
#include "window/status.h"
#include "window/tools/common.h"
#include "window/tools/edge_scroll.h"
#include "window/tools/handles.h"

/* ---- Move: the drag, scrolling past the canvas edge, and cancelling ---- */

/* A motion's picture: under the Select tool, with the handles over it, which the layers
 * queue along with what changed. */
static void redraw_motion(DragChange change, const CElem::tPoint *band, int band_count)
{
    if (pointer != TOOL_SELECT) {
        redraw_drag_motion(change, band, band_count);
        return;
    }
    std::vector<CElem::tPoint> overlay = handles_overlay();
    overlay.insert(overlay.end(), band, band + band_count);
    redraw_drag_motion(change, overlay.data(), int(overlay.size()));
    handles_draw();
}

/* The picked elements follow the pointer's world point, snapped, from the drag's anchor. */
static void drag_picked(double wx, double wy)
{
    snap_if_on(&wx, &wy);
    edit_drag_picked(wx - lx, wy - ly);
    lx = wx;
    ly = wy;
    redraw_motion(DRAG_CHANGES_PICKED, nullptr, 0);
}

static bool keyboard_held = false; /* by the Move drag */

static bool moving = false; /* a press began a drag of the picks; see start_move_drag() */

static bool move_drag_in_progress()
{
    return moving && drag_anchored && left_mouse_hold == 1;
}

static void follow_move_drag(const ToolMotion &motion)
{
    drag_picked(motion.wx, motion.wy);
}

/* Past the canvas edge the view scrolls and the elements follow the pointer. */
static const EdgeDrag move_edge_drag = {move_drag_in_progress, follow_move_drag};

static void move_pointer_left()
{
    if (move_drag_in_progress())
        edge_scroll_start(move_edge_drag);
}

/* A Move drag holds the keyboard until the release, so that Escape reaches the
 * canvas wherever the pointer is. */
static void hold_keyboard(guint32 time)
{
    keyboard_held = gdk_keyboard_grab(canvas->window, FALSE, time) == GDK_GRAB_SUCCESS;
}

void end_drag_hold(guint32 time)
{
    moving = false;
    handles_release();
    edge_scroll_stop();
    if (keyboard_held)
        gdk_keyboard_ungrab(time);
    keyboard_held = false;
}

/* Escape or the right button during a Move drag: the elements go back where the drag
 * found them, and the rest of the drag moves nothing. */
static void cancel_move_drag()
{
    moving = false;
    edge_scroll_stop();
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

/* The drag of the picks starts from the world point (wx, wy), snapped. */
static void start_move_drag(double wx, double wy, guint32 time)
{
    lx = wx;
    ly = wy;
    snap_if_on(&lx, &ly);
    drag_anchored = true;
    moving = true;
    hold_keyboard(time);
}

static void move_press(const GdkEventButton *event)
{
    double wx, wy;
    event_world_point(event, &wx, &wy);
    start_move_drag(wx, wy, event->time);
    prepare_drag_layers(DRAG_CHANGES_PICKED); /* the first motion only composites them */
}

static void continue_move_drag(const ToolMotion &motion)
{
    drag_picked(motion.wx, motion.wy);
    edge_scroll_when_outside(move_edge_drag, motion.px, motion.py);
}

static gboolean move_motion(const ToolMotion &motion)
{
    if (drag_anchored && motion.button1)
        continue_move_drag(motion);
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
    nullptr,
};

/* ---- Select: picking by click or rectangle, and dragging what the press was on ---- */

/* A press on an element drags it, once the pointer has gone past the click bound. */
static CElem *pressed_elem = nullptr;
static double press_x, press_y;     /* world, unsnapped */
static bool select_dragged = false; /* this press's drag moved the picks */

static CElem::tPickReach pick_reach()
{
    return {PICK_PIXELS / zoom, PICK_TOLERANCE};
}

static GdkModifierType pointer_state(GdkWindow *window)
{
    GdkModifierType state;
    gdk_window_get_pointer(window, nullptr, nullptr, &state);
    return state;
}

/* A plain double click on the one picked element edits its points. */
static void select_double_click(const GdkEventButton *event)
{
    if (event->state & (GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_CONTROL_MASK))
        return;
    double wx, wy;
    event_world_point(event, &wx, &wy);
    CElem *hit = CElem::elemAt(elems, wx, wy, pick_reach());
    if (hit == nullptr || !hit->selected)
        return;
    for (const CElem *elem : elems)
        if (elem->selected && elem != hit)
            return;
    tool_toggled(nullptr, GINT_TO_POINTER(TOOL_POINTS));
}

/* Shift and Alt make a press a click or a rectangle, never a drag of the picks.  A press
 * on a handle without Alt drags the handle (Shift keeps the aspect), whatever lies below
 * it, once the pointer has gone past the click bound; short of it, it is a click at the
 * point. */
static void select_press(const GdkEventButton *event)
{
    if (event->type == GDK_2BUTTON_PRESS) {
        if (!handles_held()) /* its second press took a handle or the centre cross */
            select_double_click(event);
        return;
    }
    event_world_point(event, &press_x, &press_y);
    lx = press_x;
    ly = press_y;
    drag_anchored = true;
    select_dragged = false;
    pressed_elem = nullptr;
    if (!(event->state & GDK_MOD1_MASK) &&
        handles_press(int(event->x), int(event->y), press_x, press_y))
        return;
    if (event->state & (GDK_SHIFT_MASK | GDK_MOD1_MASK))
        return;
    pressed_elem = CElem::elemAt(elems, press_x, press_y, pick_reach());
    /* A drag of a picked element moves the picks as they are. */
    if (pressed_elem != nullptr && pressed_elem->selected)
        prepare_drag_layers(DRAG_CHANGES_PICKED);
}

/* The drag moves the picks; an element pressed on that was not picked is picked alone. */
static void start_select_drag(guint32 time)
{
    /* A key may have deleted it since the press. */
    if (std::find(elems.begin(), elems.end(), pressed_elem) == elems.end()) {
        pressed_elem = nullptr;
        return;
    }
    select_dragged = true;
    if (!pressed_elem->selected)
        CElem::selectElem(elems, pressed_elem, false);
    status_refresh();
    start_move_drag(press_x, press_y, time);
}

static bool past_click_bound(double wx, double wy)
{
    return (wx - press_x) * (wx - press_x) + (wy - press_y) * (wy - press_y) >= CLICK_BOUND;
}

static std::vector<bool> pick_flags()
{
    std::vector<bool> flags;
    flags.reserve(elems.size());
    for (const CElem *elem : elems)
        flags.push_back(elem->selected != 0);
    return flags;
}

/* A click: Alt picks the next element below at the point, Shift toggles the
 * element there in the picks, a plain click picks it alone, or, when it was
 * picked so already, switches the handles between scaling and turning. */
static void pick_by_click(double wx, double wy, GdkModifierType state)
{
    bool shift = (state & GDK_SHIFT_MASK) != 0;
    if (state & GDK_MOD1_MASK) {
        CElem::selectElem(elems, CElem::elemBelowPicks(elems, wx, wy, pick_reach()), shift);
        return;
    }
    CElem *hit = CElem::elemAt(elems, wx, wy, pick_reach());
    if (shift && hit != nullptr && hit->selected) {
        CElem::unselectElem(elems, hit);
        return;
    }
    std::vector<bool> before = pick_flags();
    CElem::selectElem(elems, hit, shift);
    /* Clicking again what is picked alone (or with its group) switches the handles. */
    if (!shift && hit != nullptr && pick_flags() == before)
        handles_switch_mode();
}

/* A Select release: a click picks at the point, a drag from empty canvas picks by
 * rectangle, a drag of the picks has moved them.  The picking never snaps. */
static void select_release(const ToolClick &click)
{
    pressed_elem = nullptr;
    if (!drag_anchored || select_dragged) {
        lx = ly = -1.0;
        return; /* the press belonged to another tool, or the drag is over */
    }
    CurrentStyle style = read_current_style();
    GdkModifierType state = pointer_state(click.event->window);
    double wx = click.raw_x, wy = click.raw_y;
    if (!past_click_bound(wx, wy))
        pick_by_click(wx, wy, state);
    else
        CElem::selectElemsInside(elems, press_x, press_y, wx, wy, (state & GDK_SHIFT_MASK) != 0,
                                 style.whole != 0);
    lx = ly = -1.0;
}

static bool handle_drag_in_progress()
{
    return handles_held() && select_dragged && drag_anchored && left_mouse_hold == 1;
}

static void follow_handle_drag(const ToolMotion &motion)
{
    handles_drag_to(motion.wx, motion.wy, pointer_state(canvas->window));
}

/* Past the canvas edge the view scrolls as in a Move drag, and the handle follows. */
static const EdgeDrag handle_edge_drag = {handle_drag_in_progress, follow_handle_drag};

/* The drag of a handle begins, like that of an element, past the click bound. */
static void drag_handle(const ToolMotion &motion)
{
    if (!select_dragged) {
        if (!past_click_bound(motion.wx, motion.wy))
            return;
        select_dragged = true;
        hold_keyboard(gtk_get_current_event_time());
    }
    follow_handle_drag(motion);
    edge_scroll_when_outside(handle_edge_drag, motion.px, motion.py);
}

bool rubber_band_in_progress()
{
    return pointer == TOOL_SELECT && drag_anchored && left_mouse_hold == 1 && !moving &&
           pressed_elem == nullptr && !handles_held();
}

static gboolean select_motion(const ToolMotion &motion)
{
    if (!drag_anchored || !motion.button1 || left_mouse_hold != 1)
        return TRUE; /* no drag, or one that began under another tool */
    if (handles_held()) {
        drag_handle(motion);
        return TRUE;
    }
    if (!moving && pressed_elem != nullptr && past_click_bound(motion.wx, motion.wy))
        start_select_drag(gtk_get_current_event_time());
    if (moving) {
        continue_move_drag(motion);
        return TRUE;
    }
    if (pressed_elem != nullptr)
        return TRUE; /* still within a click of the press */
    const CElem::tPoint band[2] = {{press_x, press_y}, {motion.wx, motion.wy}};
    redraw_motion(DRAG_CHANGES_NOTHING, band, 2);
    draw_rubber_band(press_x, press_y, motion.wx, motion.wy); /* from the press point */
    return TRUE;
}

/* Escape or the right button during a drag of a handle: the picks go back, with no step. */
static void cancel_handle_drag()
{
    edge_scroll_stop();
    handles_cancel();
    drag_anchored = false;
}

static void select_pointer_left()
{
    if (handle_drag_in_progress())
        edge_scroll_start(handle_edge_drag);
    else
        move_pointer_left();
}

static bool select_key(const GdkEventKey *event)
{
    if (event->keyval != GDK_Escape || !handles_held())
        return move_key(event);
    cancel_handle_drag();
    return true;
}

static void select_cancel()
{
    if (handles_held())
        cancel_handle_drag();
    else
        move_cancel();
}

const Tool select_tool = {
    select_press,
    select_motion,
    select_release,
    select_key,
    select_pointer_left,
    select_cancel,
    nullptr,
    nullptr,
    {"Select: click an element to pick it, drag it to move the picks, or drag a rectangle; "
     "Shift adds, Alt picks the one below"},
    GDK_s,
    false,
    handles_draw,
};
