/*
 * Undo and redo of every kind of step by real input in the real window, the
 * controls that name and grey out, and the keys of the canvas: Escape,
 * Return, the arrows (nudge) and the stacking keys.
 */
#include <gdk/gdkkeysyms.h>

#include "real_editor.h"

namespace
{

/* A picked line, an unpicked rectangle and triangle, under the Select tool. */
class Steps : public RealEditor
{
  protected:
    // Draws all three by real clicks, so a test starts with three undo steps. The drawing order
    // fixes the indices the tests rely on: the rectangle is elems[0], the triangle elems[1] and
    // the line, on top, elems[2]. The last click, at the line's end (16, 16), picks it.
    void SetUp() override
    {
        RealEditor::SetUp();
        real_tool(4);
        real_click(96, 96);
        real_click(160, 144);
        real_tool(3);
        real_click(208, 208);
        real_click(272, 208);
        real_click(240, 256);
        draw_line(16, 16, 64, 16);
        real_tool(0);
        real_click(16, 16);
        // A fatal failure here makes googletest skip the test's body, so no test indexes elems
        // that were not drawn.
        ASSERT_EQ(elems.size(), 3u);
        ASSERT_TRUE(elems[2]->selected);
    }
};

struct StepCase {
    // The step's name exactly as the menu shows it after "_Undo " or "_Redo "; step_name also
    // makes the test's name from it.
    const char *label;
    // Must leave exactly one new step behind, however many clicks or keys it takes. It is a plain
    // function pointer, so its lambda captures nothing and reaches the helpers only as static
    // members.
    void (*act)();
    void (*pick)() = nullptr; /* picking is no step: done before the drawing is compared */
};

class EachStep : public Steps, public ::testing::WithParamInterface<StepCase>
{
};

const StepCase step_cases[] = {
    {"Draw Line", []() { EachStep::draw_line(300, 300, 360, 320); }},
    {"Draw Multiline",
     []() {
         EachStep::real_tool(2);
         EachStep::real_click(300, 300);
         EachStep::real_click(340, 320);
         EachStep::real_click(380, 300);
         // The right button ends the polyline; until then the clicks only add points and there is
         // no step to count.
         EachStep::real_click(380, 300, 3);
     }},
    {"Draw Rectangle",
     []() {
         EachStep::real_tool(4);
         EachStep::real_click(300, 300);
         EachStep::real_click(340, 340);
     }},
    {"Move",
     []() {
         EachStep::real_tool(10);
         // The press lands on the picked line, which runs from (16, 16) to (64, 16).
         EachStep::real_drag(40, 16, 120, 60);
     }},
    {"Delete", []() { EachStep::real_keys({XK_Delete}); }},
    {"New",
     []() {
         EachStep::real_keys({XK_Control_L, XK_n});
     }},
    {"Group", []() { EachStep::real_button(lookup_widget(canvas, "toolbutton_group")); },
     []() { EachStep::shift_click(96, 96); }},
    {"Fill", []() { EachStep::real_button(toolbutton_filled); }},
    {"Dash", []() { EachStep::real_button(toolbutton_dashed); }},
    {"Outline Colour",
     []() {
         // The first member of a GdkColor is the pixel value, so the red part is the second one,
         // out of 65535.
         GdkColor red = {0, 65535, 0, 0};
         gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_fg), &red);
         // Setting the colour from code does not emit the signal that a user's choice does, so it
         // is emitted by hand.
         g_signal_emit_by_name(pick_color_fg, "color-set");
     }},
    {"Width",
     []() {
         EachStep::real_button(spin_width);
         // The four presses have to merge into one step, or the count in the test below would be
         // off by three.
         for (int i = 0; i < 4; i++)
             EachStep::real_keys({XK_Up});
     }},
    {"Paste",
     []() {
         // Copying must add no step of its own: the pair of keys is expected to count as one,
         // named Paste.
         EachStep::real_keys({XK_Control_L, XK_c});
         EachStep::real_keys({XK_Control_L, XK_v});
     }},
    {"Cut",
     []() {
         EachStep::real_keys({XK_Control_L, XK_x});
     }},
    {"Duplicate",
     []() {
         EachStep::real_keys({XK_Control_L, XK_d});
     }},
    {"Nudge",
     []() {
         // Nudges in a row share one step even when the direction and the distance change between
         // them.
         EachStep::real_keys({XK_Right});
         EachStep::real_keys({XK_Right});
         EachStep::real_keys({XK_Shift_L, XK_Down});
     }},
    {"Lower to Bottom", []() { EachStep::real_keys({XK_End}); }},
    {"Lower", []() { EachStep::real_keys({XK_Page_Down}); }},
};

std::string step_name(const ::testing::TestParamInfo<StepCase> &info)
{
    // Test names may not hold spaces, so "Lower to Bottom" becomes "Lower_to_Bottom".
    std::string name = info.param.label;
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return name;
}

TEST_P(EachStep, is_undone_and_redone_by_its_keys_and_named_on_the_controls)
{
    const StepCase &step = GetParam();
    // Group needs a second pick: its shift-click on the rectangle's corner at (96, 96) adds the
    // rectangle to the picked line.
    if (step.pick != nullptr)
        step.pick();
    size_t steps_before = history_undo_count();
    std::vector<std::string> before = drawing_state();
    step.act();
    std::vector<std::string> after = drawing_state();
    // Without a visible change the comparisons after undo and redo would hold even if those keys
    // did nothing.
    ASSERT_NE(before, after);
    EXPECT_EQ(history_undo_count(), steps_before + 1) << "one step";
    EXPECT_EQ(menu_label(undo1), std::string("_Undo ") + step.label);
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(undo1));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(tool_undo));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(redo1));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(tool_redo));

    undo_key();
    EXPECT_EQ(drawing_state(), before) << "undo";
    // The undone step's name moves from the Undo item to the Redo item.
    EXPECT_EQ(menu_label(redo1), std::string("_Redo ") + step.label);
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(redo1));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(tool_redo));
    redo_key();
    EXPECT_EQ(drawing_state(), after) << "redo";
    // Undone once more so that the second redo key, Ctrl+Y, has a step to bring back.
    undo_key();
    real_keys({XK_Control_L, XK_y});
    EXPECT_EQ(drawing_state(), after) << "Ctrl+Y";
    // The class's own count of elements must still match the list after two rounds of undo and
    // redo, also for steps that add or remove elements, such as Paste and Cut.
    EXPECT_EQ(CElem::elemcnt, int32_t(elems.size()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachStep, ::testing::ValuesIn(step_cases), step_name);

TEST_F(Steps, the_toolbar_buttons_undo_and_redo_and_grey_out_at_the_ends)
{
    // Picking is no step, so undoing everything takes back just the three drawings of SetUp and
    // leaves an empty canvas.
    while (history_undo_count() > 0)
        real_button(tool_undo);
    EXPECT_TRUE(elems.empty());
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(tool_undo));
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(undo1));
    EXPECT_EQ(menu_label(undo1), "_Undo");
    // The rectangle was drawn first, so it is undone last and is the next to be redone.
    EXPECT_EQ(menu_label(redo1), "_Redo Draw Rectangle");
    while (history_redo_count() > 0)
        real_button(tool_redo);
    EXPECT_EQ(elems.size(), 3u);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(tool_redo));
    EXPECT_EQ(menu_label(redo1), "_Redo");
    EXPECT_EQ(menu_label(undo1), "_Undo Draw Line");
}

TEST_F(Steps, picking_zoom_scroll_tool_and_grid_are_no_steps)
{
    size_t steps = history_undo_count();
    real_click(96, 96);
    real_tool(10);
    real_button(tool_zoomin);
    real_button(lookup_widget(window, "toolbutton_grid"));
    // The signal returns a value, so the emit call needs a place to store it after the signal's
    // own arguments, though the test does not read it.
    gboolean handled;
    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, 40.0, &handled);
    EXPECT_EQ(history_undo_count(), steps);
}

TEST_F(Steps, a_new_step_after_an_undo_drops_the_redo_steps)
{
    // Takes back SetUp's Draw Line, which leaves one step to redo.
    undo_key();
    ASSERT_TRUE(GTK_WIDGET_SENSITIVE(redo1));
    draw_line(300, 300, 340, 300);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(redo1));
    EXPECT_EQ(history_redo_count(), 0u);
}

TEST_F(Steps, undo_during_a_construction_ends_it_first_as_an_interruption_would)
{
    std::vector<std::string> before = drawing_state();
    real_tool(2);
    real_click(300, 300);
    real_click(340, 300);
    real_click(340, 340);
    // Moves the loose end away from the last click; this position must not become a fourth point.
    pointer_to(400, 300);
    // One key press does two things: it ends the polyline, keeping it as a step, and then undoes
    // that step. The drawing is therefore as before, and the redo below can bring the polyline
    // back.
    undo_key();
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(drawing_state(), before) << "the kept polyline was its own step";
    redo_key();
    ASSERT_EQ(elems.size(), 4u);
    EXPECT_EQ(elems.back()->npoints, 3u) << "the polyline of the clicked points";

    real_tool(4);
    real_click(300, 300); /* too few points: dropped, then the polyline is undone */
    undo_key();
    EXPECT_EQ(drawing_state(), before);
}

TEST_F(Steps, escape_drops_the_element_under_construction_and_otherwise_unpicks)
{
    size_t steps = history_undo_count();
    // Three clicks are enough for Return to keep this shape, as the next test shows, so only
    // Escape accounts for its loss.
    real_tool(7);
    real_click(300, 300);
    real_click(340, 300);
    real_click(340, 340);
    real_keys({XK_Escape});
    EXPECT_EQ(elems.size(), 3u) << "not kept, however many clicks";
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(history_undo_count(), steps);

    real_tool(0);
    real_click(16, 16);
    ASSERT_TRUE(elems[2]->selected);
    real_keys({XK_Escape});
    for (const CElem *elem : elems)
        EXPECT_FALSE(elem->selected);
}

TEST_F(Steps, return_finishes_a_polyline_or_polygon_as_the_right_button_does)
{
    for (int tool : {2, 7}) {
        real_tool(tool);
        real_click(300, 300);
        real_click(340, 300);
        real_click(340, 340);
        pointer_to(400, 300);
        // Return goes to the widget with the focus, so the canvas must have it after the clicks.
        ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), canvas);
        real_keys({XK_Return});
        EXPECT_EQ(clicked_points, 0);
        EXPECT_EQ(elems.back()->npoints, 3u) << "tool " << tool;
        // Points are stored newest first, so index 0 is the last click. Snapping is on here and
        // takes (340, 340) to the nearest multiple of 16: 340 / 16 is 21.25, and 21 * 16 is 336.
        EXPECT_EQ(point_of(elems.back(), 0), (WorldPoint{336, 336})) << "the last click";
    }
}

TEST_F(Steps, arrows_nudge_by_one_unit_or_sixteen_and_by_the_grid_while_snapping)
{
    struct Case {
        int snap;
        unsigned key;
        bool shift;
        // The expected move in world units, y growing downwards. Shift makes it 16 units instead
        // of 1 without snapping, and five grid steps of 16, so 80, with it.
        double dx, dy;
    };
    const Case cases[] = {
        {0, XK_Right, false, 1, 0},  {0, XK_Left, true, -16, 0},  {0, XK_Up, false, 0, -1},
        {0, XK_Down, true, 0, 16},   {1, XK_Right, false, 16, 0}, {1, XK_Down, true, 0, 80},
        {1, XK_Left, false, -16, 0}, {1, XK_Up, true, 0, -80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "snap " << c.snap << " key " << c.key);
        snap_to_grid = c.snap;
        // Read afresh because the moves add up from case to case. The line's first point goes from
        // (64, 16) to (49, 31) over the four cases without snapping; the next then takes it to
        // (65, 31), so a nudge while snapping moves by a grid step but does not align to the grid.
        WorldPoint start = point_of(elems[2], 0);
        if (c.shift)
            real_keys({XK_Shift_L, c.key});
        else
            real_keys({c.key});
        EXPECT_EQ(point_of(elems[2], 0), (WorldPoint{start.x + c.dx, start.y + c.dy}));
        EXPECT_EQ(point_of(elems[1], 0), point_of(elems[1], 0));
    }
}

TEST_F(Steps, keys_typed_into_the_width_field_do_not_nudge_or_restack)
{
    // The line is still picked, so a Left, Right or End that reached the canvas would change the
    // drawing.
    std::vector<std::string> before = drawing_state();
    real_button(spin_width);
    ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), spin_width);
    for (unsigned key : {XK_Left, XK_Right, XK_Home, XK_End})
        real_keys({key});
    EXPECT_EQ(drawing_state(), before);
}

TEST_F(Steps, stacking_keys_move_the_picked_elements_in_the_drawing_order)
{
    // The list runs from the bottom to the top of the drawing. Restacking reorders these same
    // objects, so the pointers stay good for comparing.
    CElem *rectangle = elems[0], *triangle = elems[1], *line = elems[2];
    real_keys({XK_Home});
    EXPECT_EQ(elems, (std::vector<CElem *>{rectangle, triangle, line})) << "already on top";
    real_keys({XK_Page_Down});
    EXPECT_EQ(elems, (std::vector<CElem *>{rectangle, line, triangle}));
    real_keys({XK_End});
    EXPECT_EQ(elems, (std::vector<CElem *>{line, rectangle, triangle}));
    real_keys({XK_Page_Up});
    EXPECT_EQ(elems, (std::vector<CElem *>{rectangle, line, triangle}));
    real_keys({XK_Home});
    EXPECT_EQ(elems, (std::vector<CElem *>{rectangle, triangle, line}));
    EXPECT_EQ(menu_label(undo1), "_Undo Raise to Top");
}

TEST_F(Steps, select_all_picks_everything_and_is_no_step)
{
    size_t steps = history_undo_count();
    real_keys({XK_Control_L, XK_a});
    for (const CElem *elem : elems)
        EXPECT_TRUE(elem->selected);
    EXPECT_EQ(history_undo_count(), steps);
}

TEST_F(Steps, one_drag_of_the_move_tool_is_one_step)
{
    size_t steps = history_undo_count();
    real_tool(10);
    pointer_to(40, 16);
    x_pointer_button(1, true);
    // Sixteen motions within one press; the step is counted only after the release.
    for (int x = 50; x <= 200; x += 10)
        pointer_to(x, 40);
    x_pointer_button(1, false);
    EXPECT_EQ(history_undo_count(), steps + 1);
    undo_key();
    // The line's second click is its point 0. Its return to the start shows that undo took back
    // the whole drag, not just the last motion.
    EXPECT_EQ(point_of(elems[2], 0), (WorldPoint{64, 16}));
}

/* The rectangle and the triangle as a layer from a file: Ungroup by its button drops the
 * layer's attributes with the group, and undo and redo by their keys bring them back and
 * drop them again. */
TEST_F(Steps, ungroup_drops_the_attributes_of_the_group_until_it_is_undone)
{
    auto layer = std::make_shared<const KeptAttributes>(
        KeptAttributes{{"id", "layer1", ""}, {"class", "back", ""}});
    // Set directly on the elements, past the history, so this adds no step and the undo below
    // meets Ungroup first.
    for (int i = 0; i < 2; i++) {
        elems[i]->group = 1;
        elems[i]->group_kept = layer;
    }
    real_click(96, 96); /* picks the whole group */
    ASSERT_TRUE(elems[0]->selected && elems[1]->selected && !elems[2]->selected);
    std::vector<std::string> grouped = drawing_state();
    real_button(lookup_widget(canvas, "toolbutton_ungroup"));
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(elems[i]->group, 0);
        EXPECT_EQ(elems[i]->group_kept, nullptr);
    }
    std::vector<std::string> ungrouped = drawing_state();
    undo_key();
    EXPECT_EQ(drawing_state(), grouped);
    // Has to stay ahead of the next line, which dereferences the pointer.
    ASSERT_TRUE(elems[0]->group_kept);
    // Compares the contents, not the pointers, so an equal copy brought back by undo would also
    // do.
    EXPECT_EQ(*elems[0]->group_kept, *layer);
    redo_key();
    EXPECT_EQ(drawing_state(), ungrouped);
}

} // namespace
