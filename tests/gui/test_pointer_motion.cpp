/*
 * Pointer motion on the canvas.  The motion handler asks the X server where
 * the pointer is and which buttons are down, so these tests move the real
 * pointer and hold real buttons through the XTest extension.
 */
#include "canvas_input.h"
#include "editor_window.h"
#include "x_input.h"

namespace
{

class Motion : public EditorWindow
{
  protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        x_move_pointer_to(canvas->window, 300, 300);
    }

    void TearDown() override { x_pointer_button(1, false); }

    void move_to(int x, int y) { x_move_pointer_to(canvas->window, x, y); }
};

TEST_F(Motion, the_free_point_of_a_line_follows_the_snapped_pointer)
{
    choose_tool(1);
    click(10, 10);
    move_to(41, 23);
    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{48, 16}));
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{16, 16}));
}

TEST_F(Motion, rectangle_corners_and_ellipse_corner_follow_the_pointer)
{
    snap_to_grid = 0;
    choose_tool(4);
    click(100, 100);
    move_to(92, 140);
    ASSERT_EQ(elems.size(), 1u);
    const WorldPoint rectangle[] = {{100, 140}, {92, 140}, {92, 100}, {100, 100}};
    for (unsigned i = 0; i < 4; i++)
        EXPECT_EQ(point_of(elems[0], i), rectangle[i]) << "point " << i;

    choose_tool(5);
    click(200, 200);
    move_to(230, 180);
    EXPECT_EQ(point_of(elems.back(), 0), (WorldPoint{200, 200}));
    EXPECT_EQ(point_of(elems.back(), 1), (WorldPoint{230, 180}));
}

TEST_F(Motion, without_a_construction_motion_changes_nothing)
{
    choose_tool(1);
    move_to(50, 50);
    EXPECT_TRUE(elems.empty());
}

TEST_F(Motion, the_selection_rectangle_shows_while_dragging_and_goes_at_the_release)
{
    choose_tool(0);
    move_to(100, 100);
    x_pointer_button(1, true);
    move_to(300, 250);
    /* Dashed grey outline along the top edge: some pixels grey, some not. */
    int grey = 0, other = 0;
    for (int x = 110; x < 290; x++)
        (back_buffer_pixel(x, 100) == 0x3A3A3Au ? grey : other)++;
    EXPECT_GT(grey, 40);
    EXPECT_GT(other, 20) << "the outline is dashed";

    x_pointer_button(1, false);
    for (int x = 110; x < 290; x++)
        ASSERT_NE(back_buffer_pixel(x, 100), 0x3A3A3Au) << "at x " << x;
}

TEST_F(Motion, a_drag_with_the_select_tool_picks_by_rectangle)
{
    choose_tool(1);
    click(110, 110);
    click(140, 110);
    unselect_all();
    choose_tool(0);
    move_to(90, 90);
    x_pointer_button(1, true);
    move_to(200, 200);
    x_pointer_button(1, false);
    EXPECT_TRUE(elems[0]->selected);
}

TEST_F(Motion, the_move_tool_drags_picked_elements_in_grid_steps)
{
    choose_tool(1);
    click(100, 100);
    click(160, 100); /* a picked line from (160, 96) to (96, 96) */
    choose_tool(1);
    click(300, 20);
    click(340, 20);
    elems[0]->selected = 1;
    elems[1]->selected = 0;
    choose_tool(10);
    move_to(17, 15);
    x_pointer_button(1, true);
    EXPECT_EQ(lx, 16);
    EXPECT_EQ(ly, 16);
    move_to(30, 22);
    move_to(49, 31);
    x_pointer_button(1, false);

    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{192, 112}));
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{128, 112}));
    EXPECT_EQ(point_of(elems[1], 0), (WorldPoint{336, 16})) << "unpicked stays";
    EXPECT_EQ(lx, -1.0);
    EXPECT_EQ(ly, -1.0);
}

/* Each motion moves both ways, so an offset that missed one motion shows in the result. */
TEST_F(Motion, a_move_drag_over_several_motions_adds_up_both_offsets)
{
    choose_tool(1);
    click(10, 10);
    click(40, 20); /* a picked line from (48, 16) to (16, 16) */
    choose_tool(10);
    move_to(31, 33);
    x_pointer_button(1, true);
    for (const WorldPoint &to : {WorldPoint{46, 46}, WorldPoint{62, 63}, WorldPoint{81, 79}})
        move_to(int(to.x), int(to.y));
    x_pointer_button(1, false);

    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{96, 64})) << "moved by (48, 48)";
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{64, 64}));
}

/* The left button went down under the Line tool; the tool changes while it is held. */
class DragFromAnotherTool : public Motion
{
  protected:
    void SetUp() override
    {
        Motion::SetUp();
        choose_tool(1);
        click(10, 10);
        click(40, 20); /* a picked line from (48, 16) to (16, 16) */
        choose_tool(1);
        move_to(100, 100);
        x_pointer_button(1, true);
    }
};

TEST_F(DragFromAnotherTool, the_move_tool_moves_nothing)
{
    choose_tool(10);
    move_to(140, 130);
    move_to(180, 170);
    x_pointer_button(1, false);

    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{48, 16}));
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{16, 16}));
}

TEST_F(DragFromAnotherTool, the_select_tool_shows_no_rectangle_and_picks_nothing_new)
{
    choose_tool(0);
    move_to(5, 5);
    for (int x = 6; x < 99; x++)
        ASSERT_NE(back_buffer_pixel(x, 5), 0x3A3A3Au) << "no selection outline at x " << x;
    x_pointer_button(1, false);

    ASSERT_EQ(elems.size(), 1u);
    EXPECT_TRUE(elems[0]->selected) << "a rectangle from a press of another tool picks nothing";
}

} // namespace
