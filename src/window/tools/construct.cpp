/*
 * The tools that build an element click by click: Line, Multiline, Triangle,
 * Rectangle, Ellipse and Polygon.  The first click appends the element
 * (the element under construction, always the last one); between clicks its
 * free point or corners follow the pointer; the last click completes it.
 * Multiline and Polygon are open-ended: the right button or Return ends them.
 */
#include <gdk/gdkkeysyms.h>
#include <new>

#include "model/CElem.h"
#include "picture/layers.h"
#include "window/edit.h"
#include "window/tools/common.h"

/* What the Undo menu item says for each tool's element. */
static const char *const drawing_labels[TOOL_COUNT] = {
    nullptr, "Draw Line",    "Draw Multiline", "Draw Triangle", "Draw Rectangle", "Draw Ellipse",
    nullptr, "Draw Polygon", nullptr,          nullptr,         nullptr};

static void element_finished()
{
    if (drawing_labels[pointer] != nullptr)
        edit_element_finished(drawing_labels[pointer]);
}

/* True when every point of the element lies on its first one. */
static bool all_points_coincide(const CElem *elem)
{
    for (const tPointNode *node = elem->points; node != nullptr; node = node->next)
        if (node->x != elem->points->x || node->y != elem->points->y)
            return false;
    return true;
}

/* The element under construction is complete.  One whose points all coincide (a
 * double click) would show nothing but its handle, so it goes, and no step is recorded. */
static void complete_element()
{
    if (all_points_coincide(last_element()))
        discard_last_element();
    else
        element_finished();
}

static bool is_open_ended(int tool)
{
    return tool == TOOL_MULTILINE || tool == TOOL_POLYGON;
}

/* An interrupted element stays when it has its tool's least number of clicks. */
static void finish_construction()
{
    if (clicked_points > 0 && clicked_points < min_points[pointer])
        discard_last_element();
    /* Open-ended elements keep their clicked points; point 0 only followed the pointer. */
    if (is_open_ended(pointer) && clicked_points >= min_points[pointer]) {
        last_element()->delPoint(0);
        complete_element();
    }
}

/* Places the rectangle's corners from its first click (point 3) and the
 * opposite corner (wx, wy).  False when the element has no point 3. */
static bool spread_rectangle(double wx, double wy)
{
    CElem *rect = last_element();
    double x0, y0;
    if (!rect->getPoint(3, &x0, &y0))
        return false;
    rect->movePoint(2, wx, y0);
    rect->movePoint(1, wx, wy);
    rect->movePoint(0, x0, wy);
    return true;
}

/* Fixes the floating point 0 at the click and, for open-ended tools, adds the next one. */
static void place_point(double wx, double wy, bool add_floating_point)
{
    CElem *elem = last_element();
    elem->movePoint(0, wx, wy);
    if (add_floating_point)
        elem->addPoint(0, wx, wy);
}

/* The click starts the new element with `count` points there; `line` names its
 * creation should it have failed. */
static void start_at_click(CElem *elem, int count, const ToolClick &click, int line)
{
    start_element(allocated(elem, "tools/construct", line), read_current_style(), count, click.wx,
                  click.wy);
}

static void line_release(const ToolClick &click)
{
    clicked_points = click.clicks % 2;
    if (clicked_points == 1)
        start_at_click(new (std::nothrow) CElemLines(0), 2, click, __LINE__);
    place_point(click.wx, click.wy, false);
    if (clicked_points == 0)
        complete_element();
}

static void multiline_release(const ToolClick &click)
{
    if (click.clicks == 1)
        start_at_click(new (std::nothrow) CElemLines(0), 1, click, __LINE__);
    place_point(click.wx, click.wy, true);
}

static void triangle_release(const ToolClick &click)
{
    clicked_points = click.clicks % 3;
    if (clicked_points == 1)
        start_at_click(new (std::nothrow) CElemPolygon(0), 2, click, __LINE__);
    place_point(click.wx, click.wy, clicked_points == 2);
    if (clicked_points == 0)
        complete_element();
}

static void rectangle_release(const ToolClick &click)
{
    clicked_points = click.clicks % 2;
    if (clicked_points == 1) {
        start_at_click(new (std::nothrow) CElemPolygon(0), 4, click, __LINE__);
    } else if (!spread_rectangle(click.wx, click.wy)) {
        clicked_points = 0;
        discard_last_element();
    } else {
        complete_element();
    }
}

static void ellipse_release(const ToolClick &click)
{
    clicked_points = click.clicks % 2;
    if (clicked_points == 1)
        start_at_click(new (std::nothrow) CElemEllipse(), 2, click, __LINE__);
    else {
        last_element()->movePoint(1, click.wx, click.wy);
        complete_element();
    }
}

static void polygon_release(const ToolClick &click)
{
    if (click.clicks == 1)
        start_at_click(new (std::nothrow) CElemPolygon(0), 1, click, __LINE__);
    place_point(click.wx, click.wy, true);
}

/* Motion: the free point or corners follow the snapped pointer.  FALSE for a
 * rectangle that lost its corners. */
static gboolean follow_pointer(const ToolMotion &motion)
{
    double wx = motion.wx, wy = motion.wy;
    snap_if_on(&wx, &wy);
    if (clicked_points == 0)
        return TRUE;
    if (pointer == TOOL_ELLIPSE) {
        last_element()->movePoint(1, wx, wy);
    } else if (pointer == TOOL_RECTANGLE) {
        if (!spread_rectangle(wx, wy))
            return FALSE;
    } else {
        last_element()->movePoint(0, wx, wy);
    }
    redraw_drag_motion(DRAG_CHANGES_LAST, nullptr, 0);
    return TRUE;
}

/* Escape drops the element under construction; Return ends a polyline or polygon as
 * the right button does. */
static bool construction_key(const GdkEventKey *event)
{
    if (event->keyval == GDK_Escape) {
        if (!construction_in_progress())
            return false;
        discard_last_element();
        clicked_points = 0;
        return true;
    }
    if (event->keyval != GDK_Return && event->keyval != GDK_KP_Enter)
        return false;
    if (is_open_ended(pointer))
        check_elem_completion();
    return true;
}

static DragChange construction_drag()
{
    return clicked_points > 0 ? DRAG_CHANGES_LAST : DRAG_CHANGES_NOTHING;
}

/* A construction tool's entry: only the release, the hints and the key differ. */
static constexpr Tool construction_tool(void (*release)(const ToolClick &), const char *first,
                                        const char *second, const char *third, guint key)
{
    return {nullptr, follow_pointer,      release,           construction_key,       nullptr,
            nullptr, finish_construction, construction_drag, {first, second, third}, key,
            true,    nullptr};
}

const Tool line_tool = construction_tool(line_release, "Line: click the first end",
                                         "Line: click the other end", nullptr, GDK_l);
const Tool multiline_tool = construction_tool(
    multiline_release, "Multiline: click the first point",
    "Multiline: click the next point; right click or Return finishes", nullptr, GDK_u);
const Tool triangle_tool = construction_tool(triangle_release, "Triangle: click the first corner",
                                             "Triangle: click the second corner",
                                             "Triangle: click the third corner", GDK_t);
const Tool rectangle_tool =
    construction_tool(rectangle_release, "Rectangle: click a corner",
                      "Rectangle: click the opposite corner", nullptr, GDK_r);
const Tool ellipse_tool =
    construction_tool(ellipse_release, "Ellipse: click the centre",
                      "Ellipse: click a corner of the bounding box", nullptr, GDK_e);
const Tool polygon_tool = construction_tool(
    polygon_release, "Polygon: click the first corner",
    "Polygon: click the next corner; right click or Return finishes", nullptr, GDK_p);
