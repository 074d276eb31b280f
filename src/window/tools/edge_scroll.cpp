/*
 * Scrolling at the canvas edge.  A timer ticks while the pointer is outside
 * the canvas; each tick scrolls the view one step towards the pointer and
 * lets the drag follow the pointer's world point, which the scroll moved.
 * The first tick after the pointer came back, the button went up or the
 * drag ended stops the timer.
 */
#include "window/tools/edge_scroll.h"

#include "picture/paint.h"
#include "window/interface.h"
#include "window/navigation.h"
#include "window/status.h"

namespace
{

const guint EDGE_SCROLL_INTERVAL = 50; /* milliseconds between ticks */
const int EDGE_SCROLL_STEP = 16;       /* canvas pixels a tick */

guint edge_scroll_timer = 0;         /* 0 while no tick is due */
const EdgeDrag *scrolling = nullptr; /* the drag that scrolls, while the timer runs */

/* -1, 0 or 1: where the position lies against a canvas side of `size` pixels. */
int beyond_edge(int position, int size)
{
    return position < 0 ? -1 : position >= size ? 1 : 0;
}

gboolean edge_scroll_tick(gpointer)
{
    ToolMotion motion;
    GdkModifierType state;
    gdk_window_get_pointer(canvas->window, &motion.px, &motion.py, &state);
    int dx = beyond_edge(motion.px, can_width), dy = beyond_edge(motion.py, can_height);
    /* The release stops the timer; a release that never came (a lost grab) does too. */
    if ((dx == 0 && dy == 0) || !(state & GDK_BUTTON1_MASK) || !scrolling->going_on()) {
        edge_scroll_timer = 0;
        scrolling = nullptr;
        return FALSE;
    }
    navigation_scroll_pixels(dx * EDGE_SCROLL_STEP, dy * EDGE_SCROLL_STEP);
    picture_to_world(motion.px, motion.py, &motion.wx, &motion.wy);
    motion.button1 = true;
    status_show_pointer(motion.wx, motion.wy); /* before the drag, which may show its own */
    scrolling->follow(motion);
    return TRUE;
}

} // namespace

void edge_scroll_start(const EdgeDrag &drag)
{
    scrolling = &drag;
    if (edge_scroll_timer == 0)
        edge_scroll_timer = g_timeout_add(EDGE_SCROLL_INTERVAL, edge_scroll_tick, nullptr);
}

void edge_scroll_when_outside(const EdgeDrag &drag, int px, int py)
{
    if (beyond_edge(px, can_width) != 0 || beyond_edge(py, can_height) != 0)
        edge_scroll_start(drag);
}

void edge_scroll_stop()
{
    if (edge_scroll_timer != 0)
        g_source_remove(edge_scroll_timer);
    edge_scroll_timer = 0;
    scrolling = nullptr;
}
