/*
 * Long random sequences of everything a user can do, played through the real
 * handlers of the real main window, with the editor's invariants checked
 * after every event.  Each sequence comes from a printed seed; set
 * PENTARI_FUZZ_SEED (and PENTARI_FUZZ_EVENTS) to replay one.
 */
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "canvas_input.h"
#include "editor_window.h"
#include "x_input.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

namespace
{

const int TOOLS_WITH_BUTTONS[] = {0, 1, 2, 3, 4, 5, 7, 10};
const char *const ZOOM_CONTROLS[] = {"zoom_in1",    "zoom_out1",    "zoom_reset1",
                                     "tool_zoomin", "tool_zoomout", "tool_zoom100"};

/* Points of the element under construction for a tool after c clicks. */
unsigned points_under_construction(int tool, int c)
{
    switch (tool) {
    case 1: /* line */
    case 5: /* ellipse */
        return 2;
    case 2: /* multiline */
    case 7: /* polygon */
        return (unsigned)c + 1;
    case 3: /* triangle */
        return (unsigned)c + 1;
    case 4: /* rectangle */
        return 4;
    default:
        return 0;
    }
}

int kind_of_tool(int tool)
{
    if (tool == 1 || tool == 2)
        return CElem::KIND_LINES;
    return tool == 5 ? CElem::KIND_ELLIPSE : CElem::KIND_POLYGON;
}

unsigned list_length(const CElem *elem)
{
    unsigned length = 0;
    for (const tPointNode *node = elem->points; node != nullptr; node = node->next)
        length++;
    return length;
}

class EventFuzz : public EditorWindow, public ::testing::WithParamInterface<unsigned>
{
  protected:
    std::mt19937 random;
    bool button1_down = false, shift_down = false;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    Display *display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

    /* A canvas position, sometimes outside the canvas or negative. */
    int canvas_x() { return uniform(-60, can_width + 60); }
    int canvas_y() { return uniform(-60, can_height + 60); }

    void move_real_pointer()
    {
        int origin_x, origin_y;
        gdk_window_get_origin(canvas->window, &origin_x, &origin_y);
        XTestFakeMotionEvent(display(), -1, origin_x + canvas_x(), origin_y + canvas_y(),
                             CurrentTime);
    }

    void send_motion()
    {
        move_real_pointer();
        GdkEventMotion event = {};
        event.type = GDK_MOTION_NOTIFY;
        event.window = canvas->window;
        event.send_event = TRUE;
        event.is_hint = TRUE;
        event.device = gdk_device_get_core_pointer();
        gtk_widget_event(canvas, reinterpret_cast<GdkEvent *>(&event));
    }

    void toggle_real_button1()
    {
        move_real_pointer();
        button1_down = !button1_down;
        XTestFakeButtonEvent(display(), 1, button1_down, CurrentTime);
    }

    void toggle_real_shift()
    {
        shift_down = !shift_down;
        XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_Shift_L), shift_down,
                          CurrentTime);
    }

    void click_widget(const char *name) { click_tool_item(lookup_widget(window, name)); }

    void emit_scroll()
    {
        gboolean handled;
        GtkWidget *bar = uniform(0, 1) ? hscr : vscr;
        g_signal_emit_by_name(bar, "change-value", GTK_SCROLL_JUMP, (double)uniform(-4000, 4000),
                              &handled);
    }

    void change_colour()
    {
        GdkColor colour = {0, (guint16)uniform(0, 65535), (guint16)uniform(0, 65535),
                           (guint16)uniform(0, 65535)};
        GtkWidget *button = uniform(0, 1) ? pick_color_fg : pick_color_bg;
        gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &colour);
        g_signal_emit_by_name(button, "color-set");
    }

    /* A key press and release on the window, as a focused window gets them. */
    void send_key()
    {
        const guint keys[] = {GDK_Delete, GDK_BackSpace, GDK_Tab,  GDK_Return, GDK_Escape,
                              GDK_Up,     GDK_Down,      GDK_Left, GDK_n,      GDK_q,
                              GDK_1,      GDK_5,         GDK_9,    GDK_minus,  GDK_space};
        guint keyval = keys[uniform(0, G_N_ELEMENTS(keys) - 1)];
        GdkKeymapKey *entries = nullptr;
        gint count = 0;
        GdkEventKey event = {};
        event.window = window->window;
        event.send_event = TRUE;
        event.keyval = keyval;
        event.state = uniform(0, 3) == 0 ? GDK_CONTROL_MASK : 0;
        if (gdk_keymap_get_entries_for_keyval(nullptr, keyval, &entries, &count)) {
            event.hardware_keycode = (guint16)entries[0].keycode;
            g_free(entries);
        }
        if (uniform(0, 3) == 0)
            gtk_widget_grab_focus(spin_width);
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            event.type = type;
            gtk_widget_event(window, reinterpret_cast<GdkEvent *>(&event));
        }
    }

    void toggle(GtkWidget *button)
    {
        GtkToggleToolButton *toggle_button = GTK_TOGGLE_TOOL_BUTTON(button);
        gtk_toggle_tool_button_set_active(toggle_button,
                                          !gtk_toggle_tool_button_get_active(toggle_button));
    }

    /* One user action, chosen at random. */
    void play_one_event()
    {
        int action = uniform(0, 99);
        if (action < 22) {
            send_button(GDK_BUTTON_PRESS, (guint)uniform(1, 9), canvas_x(), canvas_y());
        } else if (action < 50) {
            guint button = uniform(0, 4) ? 1 : (guint)uniform(2, 9);
            send_button(GDK_BUTTON_RELEASE, button, canvas_x(), canvas_y());
        } else if (action < 69) {
            send_motion();
        } else if (action < 72) {
            send_key();
        } else if (action < 75) {
            toggle_real_button1();
        } else if (action < 77) {
            toggle_real_shift();
        } else if (action < 79) {
            double x = canvas_x(), y = canvas_y();
            send_button(GDK_BUTTON_PRESS, 1, x, y);
            send_button(GDK_2BUTTON_PRESS, 1, x, y);
        } else if (action < 86) {
            int index = uniform(0, 7);
            choose_tool(TOOLS_WITH_BUTTONS[index]);
        } else if (action < 87) {
            menu_new_clicked(nullptr, nullptr);
        } else if (action < 89) {
            gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, (GdkModifierType)0);
        } else if (action < 91) {
            click_widget(uniform(0, 1) ? "toolbutton_group" : "toolbutton_ungroup");
        } else if (action < 93) {
            GtkWidget *control = lookup_widget(window, ZOOM_CONTROLS[uniform(0, 5)]);
            if (GTK_IS_MENU_ITEM(control))
                gtk_menu_item_activate(GTK_MENU_ITEM(control));
            else
                click_tool_item(control);
        } else if (action < 95) {
            emit_scroll();
        } else if (action < 96) {
            click_widget("toolbutton_grid");
        } else if (action < 98) {
            GtkWidget *toggles[] = {toolbutton_whole, toolbutton_filled, toolbutton_dashed};
            toggle(toggles[uniform(0, 2)]);
        } else if (action < 99) {
            change_colour();
        } else {
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), uniform(0, 22));
        }
        x_sync_and_flush_events();
    }

    void check_invariants(long event)
    {
        int active = 0;
        for (int tool : TOOLS_WITH_BUTTONS)
            active += gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool]));
        ASSERT_EQ(active, 1) << "after event " << event;
        ASSERT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[pointer])))
            << "after event " << event;

        unsigned expected_points = points_under_construction(pointer, clicked_points);
        if (clicked_points > 0 && expected_points > 0) {
            ASSERT_FALSE(elems.empty()) << "after event " << event;
            ASSERT_EQ(elems.back()->kind, kind_of_tool(pointer)) << "after event " << event;
            ASSERT_EQ(elems.back()->npoints, expected_points) << "after event " << event;
        }
        const double zooms[] = {0.125, 0.25, 0.5, 1, 2, 4, 8};
        ASSERT_NE(std::find(std::begin(zooms), std::end(zooms), zoom), std::end(zooms))
            << "zoom " << zoom << " after event " << event;
        ASSERT_EQ(CElem::elemcnt, (int32_t)elems.size()) << "after event " << event;
        for (const CElem *elem : elems)
            ASSERT_EQ(elem->npoints, list_length(elem)) << "after event " << event;
    }

    void release_real_input()
    {
        if (button1_down)
            toggle_real_button1();
        if (shift_down)
            toggle_real_shift();
        x_sync_and_flush_events();
    }
};

long events_per_seed()
{
    const char *events = getenv("PENTARI_FUZZ_EVENTS");
    return events ? atol(events) : 10000;
}

TEST_P(EventFuzz, no_sequence_of_input_breaks_the_editor)
{
    const char *replay = getenv("PENTARI_FUZZ_SEED");
    unsigned seed = replay ? (unsigned)strtoul(replay, nullptr, 10) : GetParam();
    printf("event fuzz seed %u (replay with PENTARI_FUZZ_SEED=%u)\n", seed, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    random.seed(seed);

    long count = events_per_seed();
    for (long event = 0; event < count && !HasFatalFailure(); event++) {
        play_one_event();
        check_invariants(event);
    }
    release_real_input();

    menu_new_clicked(nullptr, nullptr);
    EXPECT_EQ(CElem::elemcnt, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EventFuzz, ::testing::Range(1u, 11u));

} // namespace
