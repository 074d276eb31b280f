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

#include "model/CElemText.h"
#include "canvas_input.h"
#include "dialog_answer.h"
#include "window/edit.h"
#include "editor_window.h"
#include "model/history.h"
#include "full_redraw_reference.h"
#include "picture/layers.h"
#include "window/textedit.h"
#include "x_input.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

namespace
{

const int TOOLS_WITH_BUTTONS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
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
    case 8: /* pen: the start, a cubic into each further node, and the floating cubic */
        return 3 * (unsigned)c + 1;
    default:
        return 0;
    }
}

int kind_of_tool(int tool)
{
    if (tool == 1 || tool == 2)
        return CElem::KIND_LINES;
    if (tool == 8)
        return CElem::KIND_PATH;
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
    /* Ctrl+N and Ctrl+Q ask about the unsaved drawing; the fuzz keeps it. */
    DialogAnswers answers{{GTK_RESPONSE_CANCEL}};
    bool motion_sent = false; /* the last event was a pointer motion */
    double view_before[3];    /* scroll x, y and zoom before the last event */
    long pictures_compared = 0, pictures_from_layers = 0;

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

    /* A wheel notch over the canvas, with Shift, Ctrl or neither. */
    void send_wheel()
    {
        GdkEventScroll event = {};
        event.type = GDK_SCROLL;
        event.window = canvas->window;
        event.send_event = TRUE;
        event.direction = (GdkScrollDirection)uniform(GDK_SCROLL_UP, GDK_SCROLL_RIGHT);
        event.x = canvas_x();
        event.y = canvas_y();
        const guint modifiers[] = {0, GDK_SHIFT_MASK, GDK_CONTROL_MASK};
        event.state = modifiers[uniform(0, 2)];
        event.device = gdk_device_get_core_pointer();
        gtk_widget_event(canvas, reinterpret_cast<GdkEvent *>(&event));
    }

    void emit_scroll()
    {
        if (uniform(0, 1)) {
            send_wheel();
            return;
        }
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
        const guint keys[] = {GDK_Delete,  GDK_BackSpace, GDK_Tab,      GDK_Return, GDK_Escape,
                              GDK_Up,      GDK_Down,      GDK_Left,     GDK_Right,  GDK_n,
                              GDK_q,       GDK_1,         GDK_5,        GDK_9,      GDK_minus,
                              GDK_space,   GDK_z,         GDK_y,        GDK_c,      GDK_x,
                              GDK_v,       GDK_d,         GDK_a,        GDK_Home,   GDK_End,
                              GDK_Page_Up, GDK_Page_Down, GDK_KP_Enter, GDK_l,      GDK_p,
                              GDK_s,       GDK_m,         GDK_u};
        guint keyval = keys[uniform(0, G_N_ELEMENTS(keys) - 1)];
        GdkKeymapKey *entries = nullptr;
        gint count = 0;
        GdkEventKey event = {};
        event.window = window->window;
        event.send_event = TRUE;
        event.keyval = keyval;
        const guint modifiers[] = {0, 0, GDK_CONTROL_MASK, GDK_SHIFT_MASK,
                                   GDK_CONTROL_MASK | GDK_SHIFT_MASK};
        event.state = modifiers[uniform(0, 4)];
        if (gdk_keymap_get_entries_for_keyval(nullptr, keyval, &entries, &count)) {
            event.hardware_keycode = (guint16)entries[0].keycode;
            g_free(entries);
        }
        int focus = uniform(0, 3);
        if (focus == 0)
            gtk_widget_grab_focus(spin_width);
        else if (focus == 1)
            gtk_widget_grab_focus(canvas);
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            event.type = type;
            gtk_widget_event(window, reinterpret_cast<GdkEvent *>(&event));
        }
    }

    /* An Edit or Object menu item, or an undo or redo button. */
    void activate_edit_command()
    {
        const char *const items[] = {
            "undo1",       "redo1",  "cut1",          "copy1",  "paste1",          "duplicate1",
            "select_all1", "raise1", "raise_to_top1", "lower1", "lower_to_bottom1"};
        if (uniform(0, 4) == 0) {
            click_tool_item(uniform(0, 1) ? tool_undo : tool_redo);
            return;
        }
        GtkWidget *item = lookup_widget(window, items[uniform(0, G_N_ELEMENTS(items) - 1)]);
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
    }

    /* Typing into the window: random characters, ASCII or not, as key presses. */
    void type_text()
    {
        for (int count = uniform(1, 12); count > 0; count--) {
            gunichar c = uniform(0, 3) == 0 ? gunichar(uniform(0xA0, 0x2FFF)) : uniform(0x20, 0x7E);
            GdkEventKey event = {};
            event.type = GDK_KEY_PRESS;
            event.window = window->window;
            event.send_event = TRUE;
            event.keyval = gdk_unicode_to_keyval(c);
            gtk_widget_event(window, reinterpret_cast<GdkEvent *>(&event));
        }
    }

    /* Bytes of any kind put into the text being edited, as a paste would, with the redraw
     * that ends every handler. */
    void paste_bytes()
    {
        if (!text_edit_active())
            return;
        std::string bytes;
        for (int count = uniform(0, 40); count > 0; count--)
            bytes.push_back(char(uniform(0, 255)));
        text_edit_insert(bytes);
        redraw();
    }

    void change_font()
    {
        const char *const fonts[] = {"Sans 12", "Serif Bold 40", "No Such Font 9",
                                     "Monospace Italic 0.5", "Sans 99999"};
        gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), fonts[uniform(0, 4)]);
        g_signal_emit_by_name(pick_font, "font-set");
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
        motion_sent = action >= 50 && action < 69;
        view_before[0] = scroll[0];
        view_before[1] = scroll[1];
        view_before[2] = zoom;
        if (action < 22) {
            send_button(GDK_BUTTON_PRESS, (guint)uniform(1, 9), canvas_x(), canvas_y());
        } else if (action < 50) {
            guint button = uniform(0, 4) ? 1 : (guint)uniform(2, 9);
            send_button(GDK_BUTTON_RELEASE, button, canvas_x(), canvas_y());
        } else if (action < 69) {
            send_motion();
        } else if (action < 74) {
            if (uniform(0, 2) == 0)
                send_key();
            else if (uniform(0, 4) != 0)
                type_text();
            else if (uniform(0, 1) == 0)
                paste_bytes();
            else
                change_font();
        } else if (action < 76) {
            toggle_real_button1();
        } else if (action < 77) {
            toggle_real_shift();
        } else if (action < 78) {
            activate_edit_command();
        } else if (action < 79) {
            double x = canvas_x(), y = canvas_y();
            send_button(GDK_BUTTON_PRESS, 1, x, y);
            send_button(GDK_2BUTTON_PRESS, 1, x, y);
        } else if (action < 86) {
            int index = uniform(0, int(G_N_ELEMENTS(TOOLS_WITH_BUTTONS)) - 1);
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
        ASSERT_EQ(gtk_adjustment_get_value(GTK_ADJUSTMENT(hsa)), scroll[0]) << "after " << event;
        ASSERT_EQ(gtk_adjustment_get_value(GTK_ADJUSTMENT(vsa)), scroll[1]) << "after " << event;
        for (const CElem *elem : elems)
            ASSERT_EQ(elem->npoints, list_length(elem)) << "after event " << event;
        check_texts(event);
        check_history_controls(event);
        if (event % 250 == 249)
            check_history_round_trip(event);
    }

    /* Undo and Redo are available when there is a step for them; while a text is edited, the
     * step that ending the editing would record counts too. */
    void check_history_controls(long event)
    {
        if (!text_edit_active()) {
            ASSERT_EQ(edit_undo_label() != nullptr, history_undo_count() > 0) << "after " << event;
            ASSERT_EQ(edit_redo_label() != nullptr, history_redo_count() > 0) << "after " << event;
        }
        bool can_undo = edit_undo_label() != nullptr, can_redo = edit_redo_label() != nullptr;
        ASSERT_EQ(GTK_WIDGET_SENSITIVE(undo1) != 0, can_undo) << "after " << event;
        ASSERT_EQ(GTK_WIDGET_SENSITIVE(tool_undo) != 0, can_undo);
        ASSERT_EQ(GTK_WIDGET_SENSITIVE(redo1) != 0, can_redo) << "after " << event;
        ASSERT_EQ(GTK_WIDGET_SENSITIVE(tool_redo) != 0, can_redo);
    }

    /* The drawing without the picks, which a replay sets to those of its step. */
    static std::vector<std::string> unpicked_state()
    {
        std::vector<std::string> state;
        for (const CElem *elem : elems) {
            int length = 0;
            unsigned char *s = elem->save(&length);
            s[12] = 0;
            state.emplace_back(reinterpret_cast<char *>(s), size_t(length));
            free(s);
        }
        return state;
    }

    /* Undoing every step and redoing them all gives back the drawing, when no
     * construction or drag is under way. */
    void check_history_round_trip(long event)
    {
        if (construction_in_progress() || text_edit_active() || history_is_open() ||
            left_mouse_hold || history_redo_count() > 0)
            return;
        std::vector<std::string> now = unpicked_state();
        size_t steps = history_undo_count();
        while (history_undo())
            ASSERT_EQ(CElem::elemcnt, (int32_t)elems.size()) << "after event " << event;
        while (history_redo()) {
        }
        ASSERT_EQ(history_undo_count(), steps);
        ASSERT_TRUE(unpicked_state() == now)
            << "undo and redo of " << steps << " steps after event " << event;
        redraw();
    }

    /* After a motion, now and then: the back buffer against a full redraw of the same state. */
    void check_picture(long event)
    {
        if (!motion_sent || uniform(0, 7) != 0)
            return;
        /* On its way the real pointer may have pressed a scroll bar; that redraw shows no
         * selection rectangle until the next motion. */
        if (view_before[0] != scroll[0] || view_before[1] != scroll[1] || view_before[2] != zoom)
            return;
        int px, py;
        GdkModifierType state;
        gdk_window_get_pointer(canvas->window, &px, &py, &state);
        bool button1 = (state & GDK_BUTTON1_MASK) != 0;
        /* A press sent to the canvas while the real button is up: the canvas never gets the
         * release, which real input always brings it (the press grabs the pointer), so the
         * last rectangle it drew stays until the next redraw. */
        if (pointer == 0 && left_mouse_hold == 1 && !button1)
            return;
        bool band = button1 && rubber_band_in_progress();
        double wx, wy;
        picture_to_world(px, py, &wx, &wy);
        bool cached = layers_cached();
        /* A Move drag shows picks that meet an element stacked between them raised over it,
         * and those across a side uncut; its release draws them exactly, which the next
         * comparisons see. */
        std::string differences = drag_shows_moving_layer()
                                      ? differences_from_drag_picture()
                                      : differences_from_full_redraw(band, wx, wy);
        ASSERT_EQ(differences, "")
            << "after event " << event << (cached ? ", from the cached layers" : "");
        pictures_compared++;
        pictures_from_layers += cached;
    }

    /* Texts hold valid UTF-8; only the one being edited may be empty, under the Text tool. */
    void check_texts(long event)
    {
        CElemText *edited = text_edit_target();
        if (edited != nullptr) {
            ASSERT_EQ(pointer, 6) << "after event " << event;
            ASSERT_LE(text_edit_caret(), edited->text().size()) << "after event " << event;
        }
        for (const CElem *elem : elems) {
            if (elem->kind != CElem::KIND_TEXT)
                continue;
            auto *text = static_cast<const CElemText *>(elem);
            ASSERT_TRUE(g_utf8_validate(text->text().c_str(), -1, nullptr))
                << "after event " << event;
            ASSERT_TRUE(text == edited || !text->text().empty()) << "after event " << event;
            ASSERT_EQ(text->npoints, 1u) << "after event " << event;
        }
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
        check_picture(event);
    }
    printf("%ld pictures compared with a full redraw, %ld of them from cached layers\n",
           pictures_compared, pictures_from_layers);
    release_real_input();

    menu_new_clicked(nullptr, nullptr);
    EXPECT_EQ(CElem::elemcnt, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EventFuzz, ::testing::Range(1u, 11u));

} // namespace
