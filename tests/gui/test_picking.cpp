/* Picking with the Select tool: by click, by rectangle, with Shift and groups. */
#include <X11/keysym.h>
#include <string>

#include "canvas_input.h"
#include "editor_window.h"
#include "x_input.h"

namespace
{

/* A drawing of three lines: two apart and one far away, all unpicked. */
class Picking : public EditorWindow
{
  protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        snap_to_grid = 0;
        add_line(20, 20, 60, 20);
        add_line(20, 100, 60, 100);
        add_line(300, 300, 340, 300);
        unselect_all();
    }

    void add_line(double x1, double y1, double x2, double y2)
    {
        choose_tool(1);
        click(x1, y1);
        click(x2, y2);
        choose_tool(0);
    }

    /* Press at one canvas pixel, release at another, with the Select tool. */
    void drag(double x1, double y1, double x2, double y2)
    {
        press(x1, y1);
        release(x2, y2);
    }

    std::vector<bool> picks() const
    {
        std::vector<bool> result;
        for (const CElem *elem : elems)
            result.push_back(elem->selected != 0);
        return result;
    }
};

using Picks = std::vector<bool>;

TEST_F(Picking, a_click_near_a_vertex_picks_that_element_only)
{
    drag(22, 24, 22, 24);
    EXPECT_EQ(picks(), (Picks{true, false, false}));
}

TEST_F(Picking, a_click_on_a_segment_picks_it_and_one_beside_it_picks_nothing)
{
    drag(40, 24, 40, 24);
    EXPECT_EQ(picks(), (Picks{true, false, false}));
    drag(40, 30, 40, 30); /* 6 pixels from a 1-pixel outline: half a pixel too far */
    EXPECT_EQ(picks(), (Picks{false, false, false}));
}

TEST_F(Picking, a_click_without_shift_clears_earlier_picks)
{
    drag(20, 20, 20, 20);
    drag(20, 100, 20, 100);
    EXPECT_EQ(picks(), (Picks{false, true, false}));
    drag(200, 200, 200, 200);
    EXPECT_EQ(picks(), (Picks{false, false, false}));
}

TEST_F(Picking, shift_adds_to_the_picks)
{
    drag(20, 20, 20, 20);
    x_key(XK_Shift_L, true);
    drag(300, 300, 300, 300);
    drag(200, 200, 200, 200); /* an additive click on nothing changes nothing */
    x_key(XK_Shift_L, false);
    EXPECT_EQ(picks(), (Picks{true, false, true}));
}

TEST_F(Picking, shift_click_on_a_picked_element_unpicks_it_and_on_an_unpicked_one_adds_it)
{
    drag(20, 20, 20, 20);
    x_key(XK_Shift_L, true);
    drag(20, 100, 20, 100);
    EXPECT_EQ(picks(), (Picks{true, true, false}));
    drag(22, 21, 22, 21);
    EXPECT_EQ(picks(), (Picks{false, true, false}));
    drag(60, 100, 60, 100); /* the other end of the same line */
    EXPECT_EQ(picks(), (Picks{false, false, false}));
    drag(60, 100, 60, 100);
    x_key(XK_Shift_L, false);
    EXPECT_EQ(picks(), (Picks{false, true, false})) << "picked again";
}

TEST_F(Picking, shift_click_on_a_picked_group_member_unpicks_the_whole_group)
{
    drag(0, 0, 70, 120);
    tool_group_clicked(nullptr, GINT_TO_POINTER(0));
    ASSERT_EQ(picks(), (Picks{true, true, false}));
    x_key(XK_Shift_L, true);
    drag(20, 20, 20, 20);
    EXPECT_EQ(picks(), (Picks{false, false, false}));
    drag(60, 100, 60, 100);
    x_key(XK_Shift_L, false);
    EXPECT_EQ(picks(), (Picks{true, true, false})) << "the whole group again";
}

TEST_F(Picking, a_rectangle_picks_what_it_touches_unless_whole_is_on)
{
    drag(0, 0, 40, 120); /* holds one vertex of each of the first two lines */
    EXPECT_EQ(picks(), (Picks{true, true, false}));

    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_whole), TRUE);
    drag(0, 0, 40, 120);
    EXPECT_EQ(picks(), (Picks{false, false, false}));
    drag(70, 110, 10, 10); /* dragged up and left, holds both lines whole */
    EXPECT_EQ(picks(), (Picks{true, true, false}));
}

struct BoundCase {
    double zoom;
    double distance_px; /* between press and release, along x */
    bool is_click;
};

class ClickBound : public Picking, public ::testing::WithParamInterface<BoundCase>
{
};

/* A click picks the element near the release point; a rectangle from the
 * press point to the release point next to the line's end picks nothing. */
TEST_P(ClickBound, press_and_release_closer_than_three_world_units_is_a_click)
{
    zoom = GetParam().zoom;
    double x = 20 * zoom, y = 20 * zoom; /* the first line's end at (20, 20) */
    drag(x - GetParam().distance_px, y + 1, x, y + 1);
    EXPECT_EQ(elems[0]->selected != 0, GetParam().is_click);
}

const BoundCase bound_cases[] = {
    {1.0, 2, true},
    {1.0, 3, false},
    {2.0, 5, true},
    {2.0, 6, false},
};

INSTANTIATE_TEST_SUITE_P(ZoomOneAndTwo, ClickBound, ::testing::ValuesIn(bound_cases));

struct RadiusCase {
    const char *name;
    double dx, dy; /* world offset of the click from the first line's end at (20, 20) */
    bool picks;
};

std::string radius_case_name(const ::testing::TestParamInfo<RadiusCase> &case_info)
{
    return case_info.param.name;
}

class PickRadius : public Picking, public ::testing::WithParamInterface<RadiusCase>
{
};

/* At zoom 8 a pixel is an eighth of a world unit: clicks just either side of ten units,
 * away from the segment, which runs to the right. */
TEST_P(PickRadius, a_click_picks_what_lies_closer_than_ten_world_units)
{
    zoom = 8;
    const RadiusCase &c = GetParam();
    double x = (20 + c.dx) * zoom, y = (20 + c.dy) * zoom;
    drag(x, y, x, y);
    EXPECT_EQ(picks(), (Picks{c.picks, false, false}));
}

INSTANTIATE_TEST_SUITE_P(AtZoomEight, PickRadius,
                         ::testing::Values(RadiusCase{"JustInsideToTheLeft", -9.875, 0, true},
                                           RadiusCase{"ExactlyTenToTheLeft", -10, 0, false},
                                           RadiusCase{"JustOutsideToTheLeft", -10.125, 0, false},
                                           RadiusCase{"JustInsideAbove", 0, -9.875, true},
                                           RadiusCase{"JustOutsideBelow", 0, 10.125, false},
                                           RadiusCase{"JustInsideDiagonally", 7, 7.125, true},
                                           RadiusCase{"JustOutsideDiagonally", 7.125, 7.125,
                                                      false}),
                         radius_case_name);

TEST_F(Picking, a_click_on_one_member_picks_the_whole_group)
{
    drag(0, 0, 400, 400);
    tool_group_clicked(nullptr, GINT_TO_POINTER(0));
    ASSERT_EQ(elems[0]->group, 1);
    drag(200, 200, 200, 200);
    EXPECT_EQ(picks(), (Picks{false, false, false}));

    drag(340, 300, 340, 300);
    EXPECT_EQ(picks(), (Picks{true, true, true}));
    drag(5, 5, 25, 25); /* a rectangle around one vertex of one member */
    EXPECT_EQ(picks(), (Picks{true, true, true}));
}

TEST_F(Picking, group_and_ungroup_commands_change_the_handle_colour)
{
    drag(0, 0, 70, 120);
    click_tool_item(lookup_widget(window, "toolbutton_group"));
    EXPECT_EQ(elems[0]->group, 1);
    EXPECT_EQ(elems[1]->group, 1);
    EXPECT_EQ(elems[2]->group, 0);
    EXPECT_EQ(back_buffer_pixel(20, 20), 0x4B88CBu) << "grouped handle colour";

    click_tool_item(lookup_widget(window, "toolbutton_ungroup"));
    EXPECT_EQ(elems[0]->group, 0);
    EXPECT_TRUE(elems[0]->selected);
    EXPECT_EQ(back_buffer_pixel(20, 20), 0x27D627u) << "ungrouped handle colour";
}

} // namespace
