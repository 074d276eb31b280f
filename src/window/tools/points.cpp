/*
 * The Edit Points tool: the points of the one picked element (model/points.h)
 * as squares over the picture, a path's handles with lines to their nodes.
 * A press on a point picks it and drags the picked points (snapped to the
 * grid while snapping is on); Shift+click adds a point to the picks or takes
 * it out; a click on another element edits that one, and one on empty
 * canvas unpicks the points (and, with none picked, the element).  A double
 * click on a side inserts a point there, Delete removes the picked points,
 * and Escape goes back to the Select tool.  Each drag, deletion and
 * insertion is one step.  A drag past the canvas edge scrolls the view
 * (tools/edge_scroll).
 *
 * The picked points belong to an element and its point count: when either
 * changes under the tool (an undo, another command), the picks are dropped.
 */
#include <algorithm>
#include <gdk/gdkkeysyms.h>
#include <vector>

#include "model/points.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/callbacks.h"
#include "window/edit.h"
#include "window/tools/common.h"
#include "window/tools/edge_scroll.h"

namespace
{

const CElem *picks_of = nullptr; /* the element the picked points are of */
size_t picks_count = 0;          /* its number of edit points then */
std::vector<size_t> picked;      /* ascending */
bool dragging = false;
size_t dragged = 0; /* the point under the press */
Point grab;         /* from the pointer to that point, as the press found them */

/* The one picked visible element, or null. */
CElem *edited_element()
{
    CElem *found = nullptr;
    for (CElem *elem : elems) {
        if (!elem->selected || !elem->visible)
            continue;
        if (found != nullptr)
            return nullptr;
        found = elem;
    }
    return found;
}

void remember(const CElem *elem)
{
    picks_of = elem;
    picks_count = elem != nullptr ? edit_points(*elem).size() : 0;
}

/* The edited element, with the picks dropped when they belong to another state of it. */
CElem *current_element()
{
    CElem *elem = edited_element();
    size_t count = elem != nullptr ? edit_points(*elem).size() : 0;
    if (elem != picks_of || count != picks_count) {
        picked.clear();
        dragging = false;
        remember(elem);
    }
    return elem;
}

bool is_picked(size_t index)
{
    return std::binary_search(picked.begin(), picked.end(), index);
}

void toggle_pick(size_t index)
{
    auto at = std::lower_bound(picked.begin(), picked.end(), index);
    if (at != picked.end() && *at == index)
        picked.erase(at);
    else
        picked.insert(at, index);
}

/* The point whose square holds the button event's pixel, the nearest first; -1 for none. */
int point_at(const CElem &elem, const GdkEventButton *event)
{
    std::vector<EditPoint> points = edit_points(elem);
    int found = -1, best = 0;
    for (size_t i = 0; i < points.size(); i++) {
        int px, py;
        world_to_picture(points[i].at.x, points[i].at.y, &px, &py);
        int dx = std::abs(px - int(event->x)), dy = std::abs(py - int(event->y));
        int half = (points[i].handle ? HANDLE_SQUARE : NODE_SQUARE) / 2 + 1;
        if (dx > half || dy > half || (found >= 0 && dx + dy >= best))
            continue;
        found = int(i);
        best = dx + dy;
    }
    return found;
}

/* Within the pick distance of the drawn side, half the outline counted. */
double side_reach(const CElem &elem)
{
    return PICK_PIXELS / zoom + elem.width / 2;
}

void insert_point(CElem *elem, Point at)
{
    std::optional<size_t> index = edit_insert_point(elem, at.x, at.y, side_reach(*elem));
    if (!index)
        return;
    remember(elem);
    picked = {*index};
}

void start_drag(const CElem &elem, size_t index, Point pointer)
{
    if (!is_picked(index))
        picked = {index};
    dragging = true;
    dragged = index;
    grab = edit_points(elem)[index].at - pointer;
}

/* Off the points: another element becomes the edited one; empty canvas unpicks. */
void press_beside_points(CElem *elem, Point pointer)
{
    CElem::tPickReach reach = {PICK_PIXELS / zoom, PICK_TOLERANCE};
    CElem *hit = CElem::elemAt(elems, pointer.x, pointer.y, reach);
    if (hit != nullptr && hit != elem)
        CElem::selectElem(elems, hit, false);
    else if (hit == nullptr && picked.empty())
        unselect_all();
    picked.clear();
    current_element();
}

void points_press(const GdkEventButton *event)
{
    CElem *elem = current_element();
    Point pointer;
    event_world_point(event, &pointer.x, &pointer.y);
    int index = elem != nullptr ? point_at(*elem, event) : -1;
    if (event->type == GDK_2BUTTON_PRESS) {
        if (elem != nullptr && index < 0)
            insert_point(elem, pointer);
        return;
    }
    if (event->type != GDK_BUTTON_PRESS)
        return;
    if (index < 0)
        press_beside_points(elem, pointer);
    else if (event->state & GDK_SHIFT_MASK)
        toggle_pick(size_t(index));
    else
        start_drag(*elem, size_t(index), pointer);
}

/* World corners around every square and handle line, for the part of the canvas to repaint. */
std::vector<CElem::tPoint> furniture_corners(const std::vector<EditPoint> &points)
{
    double reach = NODE_SQUARE / zoom;
    std::vector<CElem::tPoint> corners;
    for (const EditPoint &p : points) {
        corners.push_back({p.at.x - reach, p.at.y - reach});
        corners.push_back({p.at.x + reach, p.at.y + reach});
    }
    return corners;
}

void draw_overlay()
{
    CElem *elem = current_element();
    if (elem == nullptr)
        return;
    std::vector<EditPoint> points = edit_points(*elem);
    std::vector<bool> marks(points.size(), false);
    for (size_t index : picked)
        marks[index] = true;
    draw_edit_points(points, marks);
}

/* The point under the press goes where the pointer takes it, snapped; the other picks
 * move with it.  False when that is where it is. */
bool shift_dragged_points(CElem *elem, Point pointer)
{
    Point target = pointer + grab;
    snap_if_on(&target.x, &target.y);
    Point by = target - edit_points(*elem)[dragged].at;
    if (by.x == 0 && by.y == 0)
        return false;
    edit_shift_points(elem, picked, by.x, by.y);
    return true;
}

/* The motion's picture: the element over the cached rest, its points on top.  before: the
 * world corners around the points as the last picture showed them. */
void redraw_drag(const CElem &elem, std::vector<CElem::tPoint> before)
{
    std::vector<CElem::tPoint> corners = furniture_corners(edit_points(elem));
    corners.insert(corners.end(), before.begin(), before.end());
    redraw_drag_motion(DRAG_RESHAPES_PICKED, corners.data(), int(corners.size()));
    draw_overlay();
}

/* current_element() drops the drag when the element changed under it. */
bool drag_in_progress()
{
    return left_mouse_hold == 1 && current_element() != nullptr && dragging;
}

/* After a scroll at the canvas edge the picture is drawn anew, whether the points moved or
 * (snapped) not. */
void follow_after_scroll(const ToolMotion &motion)
{
    CElem *elem = current_element();
    if (elem == nullptr)
        return;
    std::vector<CElem::tPoint> before = furniture_corners(edit_points(*elem));
    shift_dragged_points(elem, {motion.wx, motion.wy});
    redraw_drag(*elem, before);
}

/* Past the canvas edge the view scrolls as in a Move drag, and the points follow. */
const EdgeDrag points_edge_drag = {drag_in_progress, follow_after_scroll};

gboolean points_motion(const ToolMotion &motion)
{
    if (!dragging || !motion.button1 || left_mouse_hold != 1)
        return TRUE;
    CElem *elem = current_element();
    if (elem == nullptr || !dragging)
        return TRUE;
    std::vector<CElem::tPoint> before = furniture_corners(edit_points(*elem));
    if (shift_dragged_points(elem, {motion.wx, motion.wy}))
        redraw_drag(*elem, before);
    edge_scroll_when_outside(points_edge_drag, motion.px, motion.py);
    return TRUE;
}

void points_pointer_left()
{
    if (drag_in_progress())
        edge_scroll_start(points_edge_drag);
}

void points_release(const ToolClick &)
{
    dragging = false;
}

bool points_key(const GdkEventKey *event)
{
    if (event->keyval != GDK_Escape)
        return false;
    tool_toggled(nullptr, GINT_TO_POINTER(TOOL_SELECT));
    return true;
}

void points_finish()
{
    picked.clear();
    dragging = false;
    remember(nullptr);
}

DragChange points_drag()
{
    return DRAG_RESHAPES_PICKED;
}

} // namespace

bool delete_picked_points()
{
    if (pointer != TOOL_POINTS)
        return false;
    CElem *elem = current_element();
    if (elem == nullptr || picked.empty())
        return false;
    std::vector<size_t> deleted = picked;
    picked.clear();
    edit_delete_points(elem, deleted);
    current_element();
    return true;
}

const Tool points_tool = {
    points_press,
    points_motion,
    points_release,
    points_key,
    points_pointer_left,
    nullptr,
    points_finish,
    points_drag,
    {"Edit points: drag a point, Shift+click picks more, double click a side adds one, "
     "Delete removes the picked ones, Escape goes back to Select"},
    GDK_n,
    false,
    draw_overlay,
};
