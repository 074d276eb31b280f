/*
 * Deleting elements, by Delete or by New, frees them with their points: the
 * leak checker of the sanitizer build finds nothing of theirs afterwards.
 * The plain build has no leak checker and skips this.
 *
 * The clicks call the canvas handlers directly, not through the toolkit's
 * signal emission: the leak suppressions name the toolkit's libraries, and a
 * suppression covers every allocation with such a library anywhere on its
 * stack, the elements made in a signal handler included.
 */
#include "canvas_input.h"
#include "editor_window.h"

#if defined(__SANITIZE_ADDRESS__)
#define PENTARI_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENTARI_LEAK_CHECK 1
#endif
#endif

#ifdef PENTARI_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

/* A left click at canvas pixel (x, y), or a right one, straight into the handlers. */
void direct_click(double x, double y, guint button = 1)
{
    GdkEventButton event = {};
    event.window = canvas->window;
    event.send_event = TRUE;
    event.x = x;
    event.y = y;
    event.button = button;
    event.device = gdk_device_get_core_pointer();
    event.type = GDK_BUTTON_PRESS;
    canvas_mouse_down(canvas, &event, nullptr);
    event.type = GDK_BUTTON_RELEASE;
    canvas_mouse_up(canvas, &event, nullptr);
}

class ElementLeaks : public EditorWindow
{
  protected:
    /* One element of each kind, all picked: a polyline, an ellipse, a rectangle. */
    void draw_one_of_each_kind()
    {
        choose_tool(2);
        direct_click(20, 20);
        direct_click(60, 40);
        direct_click(100, 20);
        direct_click(100, 20, 3);
        choose_tool(5);
        direct_click(200, 200);
        direct_click(240, 230);
        choose_tool(4);
        direct_click(300, 100);
        direct_click(340, 140);
        choose_tool(0);
        for (CElem *elem : elems)
            elem->selected = 1;
    }
};

TEST_F(ElementLeaks, deleted_elements_leave_no_points_behind)
{
#ifndef PENTARI_LEAK_CHECK
    GTEST_SKIP() << "needs the sanitizer build's leak checker";
#else
    draw_one_of_each_kind();
    ASSERT_EQ(elems.size(), 3u);
    menu_delete_clicked(nullptr, nullptr);
    ASSERT_TRUE(elems.empty());

    draw_one_of_each_kind();
    menu_new_clicked(nullptr, nullptr);
    ASSERT_TRUE(elems.empty());

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak report is above";
#endif
}

} // namespace
