/*
 * View navigation.  Every operation here changes only `zoom` and `scroll`
 * and then calls navigation_update_range(), which sets both scroll bars from
 * the view, so the bars and the view agree after each of them; the caller
 * redraws.
 *
 * The scroll range: the bars start with the range they were built with;
 * from the first change of the view or the drawing on, each bar's range is
 * the least that holds -1500 .. 1500 and, with one view to spare on either
 * side, the current view and the drawing's extent with the document's page;
 * its page size is the visible world extent.  So the bar can always take the view one view
 * further, and nothing drawn is out of its reach.  Start reading at
 * navigation_update_range().
 */
#include "window/navigation.h"

#include <cmath>

#include "model/CElem.h"
#include "files/document.h"
#include "window/interface.h"
#include "main.h"

static const double RANGE_LOWER = -1500.0, RANGE_UPPER = 1500.0; /* world units: the least range */
static const double WHEEL_STEPS = 4.0; /* step increments of one wheel notch at zoom 1: 40 px */
static const int FIT_MARGIN = 16;      /* pixels left free around a fitted drawing */

static bool range_follows_view = false; /* false until the view or the drawing first changes */
static bool updating_range = false;     /* guards against re-entry from "value-changed" */

namespace
{

/* A rectangle in world coordinates; empty while x0 > x1. */
struct Extent {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool empty() const { return x0 > x1; }
};

} // namespace

/* The page's corners, so far as they lie within the reach of elements read from files. */
static void include_page(Extent &extent)
{
    const Page *page = document_page();
    if (page == nullptr)
        return;
    const double reach = 1e9;
    WorldRect r = page_world_rect(*page);
    extent.x0 = fmin(extent.x0, fmax(r.x0, -reach));
    extent.y0 = fmin(extent.y0, fmax(r.y0, -reach));
    extent.x1 = fmax(extent.x1, fmin(r.x1, reach));
    extent.y1 = fmax(extent.y1, fmin(r.y1, reach));
}

/* The handles of every visible element, widened by the reach of its paint, and the page. */
static Extent drawing_extent()
{
    Extent extent;
    include_page(extent);
    for (const CElem *elem : elems) {
        if (!elem->visible)
            continue;
        unsigned count = 0;
        CElem::tPoint *handles = elem->boundary(&count);
        double pad = elem->paintReach();
        for (unsigned i = 0; handles != nullptr && i < count; i++) {
            extent.x0 = fmin(extent.x0, handles[i].x - pad);
            extent.y0 = fmin(extent.y0, handles[i].y - pad);
            extent.x1 = fmax(extent.x1, handles[i].x + pad);
            extent.y1 = fmax(extent.y1, handles[i].y + pad);
        }
        delete[] handles;
    }
    return extent;
}

/* One bar: the view runs from `origin` over `visible` world units; the
 * drawing from `low` to `high` (ignored when low > high). */
static void set_bar(GtkObject *object, double origin, double visible, double low, double high)
{
    GtkAdjustment *adjustment = GTK_ADJUSTMENT(object);
    double lower = fmin(RANGE_LOWER, origin - visible);
    double upper = fmax(RANGE_UPPER, origin + 2 * visible);
    if (low <= high) {
        lower = fmin(lower, low - visible);
        upper = fmax(upper, high + visible);
    }
    gtk_adjustment_configure(adjustment, origin, lower, upper, adjustment->step_increment,
                             adjustment->page_increment, visible);
}

void navigation_update_range()
{
    if (updating_range || hsa == nullptr || can_width <= 0 || can_height <= 0)
        return;
    updating_range = true;
    range_follows_view = true;
    Extent drawing = drawing_extent();
    set_bar(hsa, scroll[0], can_width / zoom, drawing.x0, drawing.x1);
    set_bar(vsa, scroll[1], can_height / zoom, drawing.y0, drawing.y1);
    updating_range = false;
}

void navigation_canvas_resized()
{
    if (range_follows_view)
        navigation_update_range();
}

/* Scrolls one axis (0 x, 1 y) by `delta` world units, no further than its bar goes. */
static void scroll_axis_by(int axis, double delta)
{
    navigation_update_range(); /* the bar's range is the one the view follows */
    GtkAdjustment *bar = GTK_ADJUSTMENT(axis == 0 ? hsa : vsa);
    scroll[axis] = CLAMP(scroll[axis] + delta, bar->lower, bar->upper - bar->page_size);
    navigation_update_range();
}

void navigation_wheel(GdkScrollDirection direction, guint modifiers, int px, int py)
{
    bool towards_start = direction == GDK_SCROLL_UP || direction == GDK_SCROLL_LEFT;
    if (modifiers & GDK_CONTROL_MASK) {
        navigation_zoom_about(px, py, towards_start ? zoom * 2 : zoom / 2);
        return;
    }
    bool horizontal = direction == GDK_SCROLL_LEFT || direction == GDK_SCROLL_RIGHT ||
                      (modifiers & GDK_SHIFT_MASK) != 0;
    int axis = horizontal ? 0 : 1;
    GtkAdjustment *bar = GTK_ADJUSTMENT(axis == 0 ? hsa : vsa);
    /* World units that make the same number of pixels at every zoom. */
    double notch = WHEEL_STEPS * bar->step_increment / zoom;
    scroll_axis_by(axis, towards_start ? -notch : notch);
}

void navigation_scroll_pixels(int dx, int dy)
{
    if (dx != 0)
        scroll_axis_by(0, dx / zoom);
    if (dy != 0)
        scroll_axis_by(1, dy / zoom);
}

void navigation_zoom_about(double px, double py, double new_zoom)
{
    double wx = px / zoom + scroll[0], wy = py / zoom + scroll[1];
    double before = zoom;
    zoom = new_zoom;
    check_zoom_gray();    /* clamps the zoom to its limits */
    if (zoom != before) { /* at a limit the view stays exactly where it is */
        scroll[0] = wx - px / zoom;
        scroll[1] = wy - py / zoom;
    }
    navigation_update_range();
}

void navigation_zoom_centred(double new_zoom)
{
    navigation_zoom_about(can_width / 2.0, can_height / 2.0, new_zoom);
}

/* The largest zoom step at which `size` world units fit into `room` pixels. */
static double fitting_zoom(double size, int room)
{
    double fit = ZOOM_MAX;
    while (fit > ZOOM_MIN && size * fit > room)
        fit /= 2;
    return fit;
}

void navigation_zoom_to_fit()
{
    Extent drawing = drawing_extent();
    if (drawing.empty()) {
        zoom = 1.0;
        scroll[0] = scroll[1] = 0.0;
    } else {
        int room_x = MAX(can_width - 2 * FIT_MARGIN, 1);
        int room_y = MAX(can_height - 2 * FIT_MARGIN, 1);
        zoom = fmin(fitting_zoom(drawing.x1 - drawing.x0, room_x),
                    fitting_zoom(drawing.y1 - drawing.y0, room_y));
        scroll[0] = (drawing.x0 + drawing.x1) / 2 - can_width / 2.0 / zoom;
        scroll[1] = (drawing.y0 + drawing.y1) / 2 - can_height / 2.0 / zoom;
    }
    check_zoom_gray();
    navigation_update_range();
}
