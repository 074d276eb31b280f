/*
 * The history property: random sequences of every action, played by real
 * input through the real handlers; then undoing everything gives back the
 * drawing of the start and redoing everything the drawing of the end, field
 * by field.  Each sequence comes from a printed seed.
 */
#include <random>

#include "real_editor.h"

namespace
{

// Two snapshots frame a run. `start` is the drawing at the bottom of the undo chain and `tip` the
// one at the end of the redo chain. The test body keeps `start` and heard() keeps `tip`.
class HistoryProperty : public RealEditor, public ::testing::WithParamInterface<unsigned>
{
  protected:
    std::mt19937 random;
    std::vector<std::string> start, tip;
    // Set while undo and redo keys are sent. Redoing the last step also brings the redo count to
    // 0, and heard() would otherwise take the replayed drawing as a new `tip`, so the final check
    // would compare the drawing with itself.
    bool replaying = false;

    /* A step just recorded: the drawing of now ends the redo chain. */
    static HistoryProperty *current;
    // The listener is registered without a data argument, so it is static and reaches the fixture
    // through `current`.
    static void heard()
    {
        if (!current->replaying && history_redo_count() == 0)
            current->tip = drawing_state();
    }

    // Both ends are included. The distribution's results depend on the standard library, so a
    // printed seed repeats its sequence with the same library.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // Keeps 8 pixels off both edges: a canvas 400 wide gives 8 to 392. The canvas must be at least
    // 16 wide, or the range would be reversed.
    int canvas_x() { return uniform(8, can_width - 8); }
    int canvas_y() { return uniform(8, can_height - 8); }

    void click_somewhere(int button = 1) { real_click(canvas_x(), canvas_y(), button); }

    void draw()
    {
        const int tools[] = {1, 2, 3, 4, 5, 7};
        int tool = tools[uniform(0, 5)];
        real_tool(tool);
        // Tool 3 gets three clicks. Tools 2 and 7 take a free number of points, here 2 to 5, and
        // are ended below by a right click or Return. The others are complete after two.
        int clicks = tool == 3 ? 3 : tool == 2 || tool == 7 ? uniform(2, 5) : 2;
        for (int i = 0; i < clicks; i++)
            click_somewhere();
        if (tool == 2 || tool == 7) {
            if (uniform(0, 1))
                click_somewhere(3);
            else
                real_keys({XK_Return});
        }
    }

    /* Picks by a click near an element's point, or by a rectangle, with or without Shift. */
    void pick()
    {
        real_tool(0);
        bool shift = uniform(0, 2) == 0;
        if (shift)
            x_key(XK_Shift_L, true);
        // The empty test comes first because an index between 0 and -1 cannot be drawn.
        if (!elems.empty() && uniform(0, 1)) {
            WorldPoint p = point_of(elems[size_t(uniform(0, int(elems.size()) - 1))], 0);
            int px, py;
            world_to_picture(p.x, p.y, &px, &py);
            // An element's point may lie outside the visible picture, so the click is pulled back
            // onto the canvas.
            real_click(CLAMP(px, 1, can_width - 1), CLAMP(py, 1, can_height - 1));
        } else {
            real_drag(canvas_x(), canvas_y(), canvas_x(), canvas_y());
        }
        if (shift)
            x_key(XK_Shift_L, false);
    }

    void restyle()
    {
        switch (uniform(0, 3)) {
        case 0: {
            GdkColor colour = {0, (guint16)uniform(0, 65535), (guint16)uniform(0, 65535),
                               (guint16)uniform(0, 65535)};
            GtkWidget *button = uniform(0, 1) ? pick_color_fg : pick_color_bg;
            gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &colour);
            // Setting the colour from code does not emit this signal, which GTK sends when the
            // user chooses a colour, so it is sent by hand to run the handler.
            g_signal_emit_by_name(button, "color-set");
            break;
        }
        case 1:
            real_button(uniform(0, 1) ? toolbutton_filled : toolbutton_dashed);
            break;
        case 2:
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), uniform(1, 20));
            break;
        default:
            real_button(
                lookup_widget(canvas, uniform(0, 1) ? "toolbutton_group" : "toolbutton_ungroup"));
            break;
        }
    }

    void ctrl(unsigned key) { real_keys({XK_Control_L, key}); }

    /* One of the Object menu's arranging commands, now and then relative to the first pick. */
    void arrange_by_menu()
    {
        static const char *const items[] = {"flip_horizontal1",
                                            "flip_vertical1",
                                            "rotate_clockwise1",
                                            "rotate_anticlockwise1",
                                            "align_left1",
                                            "align_centre1",
                                            "align_right1",
                                            "align_top1",
                                            "align_middle1",
                                            "align_bottom1",
                                            "distribute_horizontally1",
                                            "distribute_vertically1",
                                            "align_to_first1",
                                            "scale_widths1"};
        GtkWidget *item = lookup_widget(canvas, items[uniform(0, G_N_ELEMENTS(items) - 1)]);
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
    }

    /* Undo and redo end a construction themselves; as an action of its own it is seen here. */
    void undo_or_redo()
    {
        // This comes before `replaying` is set, so that a step recorded by ending the construction
        // still updates `tip`.
        if (construction_in_progress())
            real_click(canvas_x(), canvas_y(), 3);
        replaying = true;
        if (uniform(0, 1))
            undo_key();
        else
            redo_key();
        replaying = false;
    }

    void play_one_action()
    {
        // Fifteen equally likely values. Drawing, picking and restyling have two each; the default
        // is reached by 13 alone.
        switch (uniform(0, 14)) {
        case 0:
        case 1:
            draw();
            break;
        case 2:
        case 3:
            pick();
            break;
        case 4:
            real_tool(10);
            real_drag(canvas_x(), canvas_y(), canvas_x(), canvas_y());
            break;
        case 5:
            real_keys({XK_Delete});
            break;
        case 6:
            // One in four here, so Ctrl+N comes about once in 60 actions and the drawing has time
            // to grow between.
            if (uniform(0, 3) == 0)
                ctrl(XK_n);
            else
                ctrl(XK_a);
            break;
        case 7:
        case 14:
            restyle();
            break;
        case 8: {
            const unsigned keys[] = {XK_c, XK_x, XK_v, XK_d};
            ctrl(keys[uniform(0, 3)]);
            break;
        }
        case 9: {
            const unsigned arrows[] = {XK_Left, XK_Right, XK_Up, XK_Down};
            if (uniform(0, 1))
                real_keys({XK_Shift_L, arrows[uniform(0, 3)]});
            else
                real_keys({arrows[uniform(0, 3)]});
            break;
        }
        case 10: {
            const unsigned keys[] = {XK_Home, XK_End, XK_Page_Up, XK_Page_Down, XK_h, XK_v};
            if (uniform(0, 2) == 0)
                arrange_by_menu();
            else
                real_keys({keys[uniform(0, 5)]});
            break;
        }
        case 11:
            // Two clicks leave tool 2 under construction when Escape comes, while for tool 4 they
            // are the full number that draw() uses.
            real_tool(uniform(0, 1) ? 2 : 4);
            click_somewhere();
            click_somewhere();
            real_keys({XK_Escape});
            break;
        case 12:
            snap_to_grid = uniform(0, 1);
            break;
        default:
            undo_or_redo();
            break;
        }
    }
};

HistoryProperty *HistoryProperty::current = nullptr;

TEST_P(HistoryProperty, undoing_everything_gives_the_start_and_redoing_everything_the_end)
{
    unsigned seed = GetParam();
    printf("history property seed %u\n", seed);
    random.seed(seed);
    // Must be set before the listener is registered, because heard() dereferences it as soon as a
    // step is recorded.
    current = this;
    history_set_listener(heard);
    for (int i = 0; i < 4; i++)
        draw();
    // The four elements drawn above become part of the starting drawing: undoing everything must
    // stop at them, not at an empty canvas.
    history_clear();
    start = tip = drawing_state();

    for (int action = 0; action < 200; action++) {
        // Count and drawing are taken before the action, since afterwards the state the first step
        // started from is gone.
        bool undo_count_was_zero = history_undo_count() == 0;
        std::vector<std::string> before = drawing_state();
        play_one_action();
        // A lone step redone from the bottom also passes this test, harmlessly: `before` is then
        // the fully undone drawing, which is `start` already.
        if (undo_count_was_zero && history_undo_count() > 0 && history_redo_count() == 0)
            start = before; /* the first step after an empty past starts from here */
        ASSERT_EQ(CElem::elemcnt, int32_t(elems.size())) << "action " << action;
    }
    // Ended before `replaying` is set, so that a last step recorded here still reaches `tip`.
    if (construction_in_progress())
        real_click(canvas_x(), canvas_y(), 3);
    replaying = true;

    // Kept for the failure message, as the count is 0 once the loop ends.
    size_t steps = history_undo_count();
    while (history_undo_count() > 0)
        undo_key();
    EXPECT_EQ(drawing_state(), start)
        << "after undoing all " << steps << " steps: " << first_difference(drawing_state(), start);
    // Relies on the loop above having moved the whole chain to the redo side.
    while (history_redo_count() > 0)
        redo_key();
    EXPECT_EQ(drawing_state(), tip)
        << "after redoing them all: " << first_difference(drawing_state(), tip);
}

// The upper end is excluded, so the seeds are 1 to 10, with 200 actions for each.
INSTANTIATE_TEST_SUITE_P(Seeds, HistoryProperty, ::testing::Range(1u, 11u));

} // namespace
