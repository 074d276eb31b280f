/* The tool buttons: exactly one is pressed in, the current tool's. */
#include "canvas_input.h"
#include "editor_window.h"

namespace
{

using Tools = EditorWindow;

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
    for (int tool : {1, 2, 3, 4, 5, 7, 10, 0}) {
        choose_tool(tool);
        EXPECT_EQ(pointer, tool);
        EXPECT_EQ(active_tool_buttons(), 1);
        EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool])));
    }
}

TEST_F(Tools, clicking_the_current_tool_keeps_it_pressed)
{
    choose_tool(4);
    choose_tool(4);
    EXPECT_EQ(pointer, 4);
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[4])));
    EXPECT_EQ(active_tool_buttons(), 1);
}

TEST_F(Tools, tools_without_a_button_stay_empty)
{
    choose_tool(2);
    choose_tool(0);
    for (int tool : {6, 8, 9}) {
        EXPECT_EQ(togbut[tool], nullptr);
        EXPECT_EQ(toghandlers[tool], 0u);
    }
}

TEST_F(Tools, a_switch_resets_the_click_count_without_removing_elements)
{
    choose_tool(1);
    click(10, 10);
    click(50, 10);
    choose_tool(0);
    click(300, 300);
    click(310, 300);
    EXPECT_EQ(clicked_points, 2);
    choose_tool(1);
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(elems.size(), 1u);
}

} // namespace
