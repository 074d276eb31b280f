/* The tool buttons: exactly one is pressed in, the current tool's. */
#include "canvas_input.h"
#include "editor_window.h"
#include "tool_keys.h"
#include "x_input.h"

namespace
{

using Tools = EditorWindow;

// Counts over the whole table and skips the tool numbers that have no button, whose entries are
// null.
int active_tool_buttons()
{
    int count = 0;
    for (GtkWidget *button : togbut)
        if (button != nullptr && gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(button)))
            count++;
    return count;
}

TEST_F(Tools, each_button_makes_its_tool_current_and_the_only_one_pressed)
{
    // Tool 0 comes last, so that each round is a real switch to another tool.
    for (int tool : {1, 2, 3, 4, 5, 6, 7, 10, 0}) {
        choose_tool(tool);
        EXPECT_EQ(pointer, tool);
        EXPECT_EQ(active_tool_buttons(), 1);
        EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool])));
    }
}

TEST_F(Tools, clicking_the_current_tool_keeps_it_pressed)
{
    choose_tool(4);
    // A second click on a toggle button would normally let it out, leaving no tool pressed.
    choose_tool(4);
    EXPECT_EQ(pointer, 4);
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[4])));
    EXPECT_EQ(active_tool_buttons(), 1);
}

TEST_F(Tools, tools_without_a_button_stay_empty)
{
    choose_tool(2);
    choose_tool(0);
    // A tool number without a button keeps an empty place in both tables. 0 is never the id of a
    // connected signal handler.
    EXPECT_EQ(togbut[9], nullptr);
    EXPECT_EQ(toghandlers[9], 0u);
}

TEST_F(Tools, a_switch_resets_the_click_count_without_removing_elements)
{
    choose_tool(1);
    // Two clicks with tool 1 make one element, the one that has to survive the switches below.
    click(10, 10);
    click(50, 10);
    choose_tool(0);
    click(300, 300);
    click(310, 300);
    // Two clicks are counted with tool 0 as well, so the switch has something to reset.
    EXPECT_EQ(clicked_points, 2);
    choose_tool(1);
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(elems.size(), 1u);
}

} // namespace

namespace
{

/* Real key presses; the keyboard follows the pointer, which rests on the canvas. */
class ToolKeys : public EditorWindow
{
  protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        x_move_pointer_to(canvas->window, 300, 300);
        // Without the focus on the canvas the keys could go to a field such as the line width.
        gtk_widget_grab_focus(canvas);
    }
    void TearDown() override
    {
        // A held modifier stays down in the X server after the test. Letting go of all three keeps
        // a failed test from changing the keys of the next.
        for (unsigned key : {XK_Control_L, XK_Alt_L, XK_Shift_L})
            x_key(key, false);
    }
};

TEST_F(ToolKeys, each_key_makes_its_tool_current_as_its_button_does)
{
    for (int tool : {1, 2, 3, 4, 5, 7, 10, 0}) {
        x_stroke(tool_key(tool));
        EXPECT_EQ(pointer, tool);
        EXPECT_EQ(active_tool_buttons(), 1);
        EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool])));
    }
    x_stroke(XK_E, XK_Shift_L);
    EXPECT_EQ(pointer, 5) << "Shift does not matter";
}

TEST_F(ToolKeys, with_ctrl_or_alt_the_keys_choose_nothing)
{
    x_stroke(XK_l, XK_Control_L);
    x_stroke(XK_r, XK_Alt_L);
    EXPECT_EQ(pointer, 0);
}

TEST_F(ToolKeys, a_click_on_the_canvas_gives_it_the_keys_back_from_the_width_field)
{
    // First shows that the field keeps the 'l' from choosing tool 1, then that a click alone moves
    // the focus back.
    gtk_widget_grab_focus(spin_width);
    x_stroke(XK_l);
    EXPECT_EQ(pointer, 0) << "the width field took the key";
    click(500, 300);
    EXPECT_TRUE(GTK_WIDGET_HAS_FOCUS(canvas));
    x_stroke(XK_l);
    EXPECT_EQ(pointer, 1);
}

TEST_F(ToolKeys, five_zooms_to_fit_but_types_a_five_into_the_width_field)
{
    choose_tool(1);
    click(100, 100);
    click(140, 100);
    x_stroke(XK_5);
    EXPECT_EQ(zoom, 8.0);
    gtk_widget_grab_focus(spin_width);
    // Selects the whole number, so the typed 5 replaces it and is not added to it.
    gtk_editable_select_region(GTK_EDITABLE(spin_width), 0, -1);
    x_stroke(XK_5);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin_width)), "5");
    EXPECT_EQ(zoom, 8.0);
}

} // namespace
