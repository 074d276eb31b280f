/*
 * The Pen tool: a path of corners and smooth points.  A press places a
 * node; dragging on from it makes the node smooth, its two handles pulled
 * symmetrically, the one behind it mirroring the one in front.  The
 * segment from the last node follows the pointer.  A press on the first
 * node closes the path; Return, the right button or another tool ends an
 * open one; Escape drops it.  Each finished path is one history step.
 *
 * While it is drawn, the path under construction (the last element) shows
 * every segment as a cubic, and one more, the floating segment, from the
 * last node to the pointer; motions move the points of the last two
 * segments in place, so the element keeps its identity and point count
 * during a drag.  When it is finished, a path of lines where both handles
 * lie on their nodes and cubics elsewhere takes its place.
 */
#include <gdk/gdkkeysyms.h>
#include <new>
#include <vector>

#include "model/CElemPath.h"
#include "picture/layers.h"
#include "picture/paint.h"
#include "window/edit.h"
#include "window/tools/common.h"

namespace
{

/* A node of the path and its handles: on the node itself for a corner. */
struct PenNode {
    Point at, in, out;
};

/* A press this close to the first node, in pixels, closes the path. */
const double CLOSING_PIXELS = 5;

std::vector<PenNode> nodes; /* of the path under construction; empty: none */
bool pressing = false;      /* the left button went down here and the last node follows it */

bool same_point(Point a, Point b)
{
    return a.x == b.x && a.y == b.y;
}

CElemPath &drawn_path()
{
    return static_cast<CElemPath &>(*last_element());
}

void move_point(unsigned index, Point p)
{
    last_element()->movePoint(index, p.x, p.y);
}

/* The floating segment runs from the last node's front handle to the pointer. */
void follow(Point pointer)
{
    move_point(0, pointer);
    move_point(1, pointer);
    move_point(2, nodes.back().out);
}

void start_path(Point at)
{
    auto *path =
        static_cast<CElemPath *>(allocated(new (std::nothrow) CElemPath(), "tools/pen", __LINE__));
    start_element(path, read_current_style(), 0, at.x, at.y);
    path->moveTo(at);
    path->cubicTo(at, at, at);
    nodes = {{at, at, at}};
}

/* The floating segment stays at the new node, and a new one floats from there. */
void add_node(Point at)
{
    move_point(0, at);
    move_point(1, at);
    drawn_path().cubicTo(at, at, at);
    nodes.push_back({at, at, at});
}

/* Pulls the last node's handles: the front one to the pointer, the one behind opposite. */
void pull_handles(Point pointer)
{
    PenNode &node = nodes.back();
    node.out = pointer;
    node.in = node.at + (node.at - pointer);
    if (nodes.size() > 1)
        move_point(4, node.in); /* the second control point of the segment into it */
    follow(pointer);
}

/* The segment from one node to the next: a line when both handles lie on their nodes. */
void add_segment(CElemPath &path, const PenNode &from, const PenNode &to)
{
    if (same_point(from.out, from.at) && same_point(to.in, to.at))
        path.lineTo(to.at);
    else
        path.cubicTo(from.out, to.in, to.at);
}

bool all_nodes_coincide()
{
    for (const PenNode &node : nodes)
        if (!same_point(node.at, nodes.front().at))
            return false;
    return true;
}

/* The style, picks and group of `from`, the points of `to` kept. */
void take_common_fields(CElem &to, const CElem &from)
{
    unsigned char common[CElem::SNAPSHOT_HEADER];
    from.saveCommon(common);
    uint32_t npoints = to.npoints;
    to.loadCommon(common);
    to.npoints = npoints;
}

/* The finished path in place of the one under construction; a closing segment that is
 * straight is the close itself. */
void replace_by_finished_path(bool closed)
{
    auto *path =
        static_cast<CElemPath *>(allocated(new (std::nothrow) CElemPath(), "tools/pen", __LINE__));
    path->moveTo(nodes.front().at);
    for (size_t i = 1; i < nodes.size(); i++)
        add_segment(*path, nodes[i - 1], nodes[i]);
    const PenNode &last = nodes.back(), &first = nodes.front();
    if (closed && !(same_point(last.out, last.at) && same_point(first.in, first.at)))
        path->cubicTo(last.out, first.in, first.at);
    if (closed)
        path->close();
    take_common_fields(*path, *last_element());
    path->setFillRule(drawn_path().fillRule());
    discard_last_element();
    elems.push_back(path);
}

void reset()
{
    nodes.clear();
    pressing = false;
    clicked_points = 0;
}

/* Ends the path: one of at least two nodes that do not all coincide is kept as a step. */
void finish_path(bool closed)
{
    if (nodes.empty())
        return;
    if (nodes.size() < 2 || all_nodes_coincide()) {
        discard_last_element();
    } else {
        replace_by_finished_path(closed);
        edit_element_finished("Draw Path");
    }
    reset();
}

bool closes_path(Point raw, Point snapped)
{
    if (nodes.size() < 2)
        return false;
    Point first = nodes.front().at;
    double pixels2 = squared_length(raw - first) * zoom * zoom;
    return same_point(snapped, first) || pixels2 <= CLOSING_PIXELS * CLOSING_PIXELS;
}

void pen_press(const GdkEventButton *event)
{
    Point raw, at;
    event_world_point(event, &raw.x, &raw.y);
    at = raw;
    snap_if_on(&at.x, &at.y);
    if (closes_path(raw, at)) {
        finish_path(true);
        return;
    }
    if (nodes.empty())
        start_path(at);
    else if (!same_point(at, nodes.back().at)) /* a second click of a double click adds none */
        add_node(at);
    pressing = true;
    clicked_points = int(nodes.size());
    redraw_drag_motion(DRAG_CHANGES_LAST, nullptr, 0);
}

gboolean pen_motion(const ToolMotion &motion)
{
    if (nodes.empty())
        return TRUE;
    Point pointer = {motion.wx, motion.wy};
    snap_if_on(&pointer.x, &pointer.y);
    if (pressing && motion.button1)
        pull_handles(pointer);
    else
        follow(pointer);
    redraw_drag_motion(DRAG_CHANGES_LAST, nullptr, 0);
    return TRUE;
}

void pen_release(const ToolClick &)
{
    pressing = false;
    clicked_points = int(nodes.size());
}

void pen_finish()
{
    finish_path(false);
}

/* Escape drops the path under construction; Return ends it as an open path. */
bool pen_key(const GdkEventKey *event)
{
    if (event->keyval == GDK_Escape) {
        if (nodes.empty())
            return false;
        discard_last_element();
        reset();
        return true;
    }
    if (event->keyval != GDK_Return && event->keyval != GDK_KP_Enter)
        return false;
    check_elem_completion();
    return true;
}

DragChange pen_drag()
{
    return nodes.empty() ? DRAG_CHANGES_NOTHING : DRAG_CHANGES_LAST;
}

} // namespace

const Tool pen_tool = {pen_press,
                       pen_motion,
                       pen_release,
                       pen_key,
                       nullptr,
                       nullptr,
                       pen_finish,
                       pen_drag,
                       {"Pen: click a corner, or press and drag for a smooth point",
                        "Pen: click or drag the next point; click the first point to close it, "
                        "right click or Return ends it",
                        nullptr},
                       GDK_b,
                       true,
                       nullptr};
