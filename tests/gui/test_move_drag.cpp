/*
 * The drag of the picks, by the Move tool or by the Select tool pressed on a
 * picked element, beyond its plain motion: Escape or the right button puts
 * the elements back where the drag found them, with no step, and a drag past
 * the edge of the canvas scrolls the view while the button is held.  Real
 * pointer motion, buttons and keys through XTest.
 */
#include <X11/keysym.h>

#include "full_redraw_reference.h"
#include "real_editor.h"

namespace
{

enum { SELECT = 0, MOVE = 10 };

class MoveDrag : public RealEditor
{
  protected:
    /* Two picked lines under the Move tool, and one undone step to redo. */
    void SetUp() override
    {
        RealEditor::SetUp();
        draw_line(96, 96, 160, 128);
        draw_line(200, 200, 260, 200);
        undo_key();
        draw_line(200, 160, 260, 180);
        real_tool(0);
        real_drag(60, 60, 300, 220);
        undo_key(); /* the second line again, ready to be redone */
        redo_key();
        real_keys({XK_Control_L, XK_a});
        ASSERT_EQ(elems.size(), 2u);
        real_tool(MOVE);
        steps = history_undo_count();
    }

    /* Presses on the first line and drags it through a few points. */
    static void press_and_drag()
    {
        pointer_to(96, 96);
        x_pointer_button(1, true);
        pointer_to(130, 120);
        pointer_to(171, 143);
    }

    /* Runs the main loop, timers included, for a while. */
    static void wait_ms(int milliseconds)
    {
        gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
        while (g_get_monotonic_time() < end) {
            x_sync_and_flush_events();
            g_usleep(2000);
        }
    }

    size_t steps = 0;
};

struct CancelCase {
    const char *name;
    int tool;
    bool snapping;
    bool by_escape; /* else by the right button */
};

class CancelledDrag : public MoveDrag, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(CancelledDrag, puts_the_elements_back_with_no_step)
{
    const CancelCase &c = GetParam();
    real_tool(c.tool);
    snap_to_grid = c.snapping;
    std::vector<std::string> before = drawing_state();
    size_t redo_steps = history_redo_count();
    press_and_drag();
    ASSERT_NE(drawing_state(), before) << "the drag moved them";

    if (c.by_escape)
        real_keys({XK_Escape});
    else
        real_click(171, 143, 3);

    EXPECT_EQ(first_difference(drawing_state(), before), "none");
    pointer_to(220, 180);
    EXPECT_EQ(first_difference(drawing_state(), before), "none") << "the rest moves nothing";
    x_pointer_button(1, false);
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
    EXPECT_EQ(history_undo_count(), steps);
    EXPECT_EQ(history_redo_count(), redo_steps);
    EXPECT_EQ(differences_from_full_redraw(), "");

    real_drag(96, 96, 140, 140); /* the next drag moves again, as one step */
    EXPECT_NE(drawing_state(), before);
    EXPECT_EQ(history_undo_count(), steps + 1);
}

const CancelCase cancel_cases[] = {
    {"escape_free", MOVE, false, true},
    {"escape_snapped", MOVE, true, true},
    {"right_button_free", MOVE, false, false},
    {"right_button_snapped", MOVE, true, false},
    {"select_escape_free", SELECT, false, true},
    {"select_escape_snapped", SELECT, true, true},
    {"select_right_button_snapped", SELECT, true, false},
};

INSTANTIATE_TEST_SUITE_P(Ways, CancelledDrag, ::testing::ValuesIn(cancel_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

struct EdgeCase {
    const char *name;
    int tool;
    int x, y;   /* the pointer's place beyond the canvas, canvas pixels; -1: can_width + 20 */
    int dx, dy; /* the direction the view scrolls */
};

class EdgeScroll : public MoveDrag, public ::testing::WithParamInterface<EdgeCase>
{
};

/* The pointer's world point less the anchor's offset from the first line's point 1. */
TEST_P(EdgeScroll, the_view_scrolls_towards_the_pointer_and_the_elements_follow_it)
{
    const EdgeCase &c = GetParam();
    real_tool(c.tool);
    snap_to_grid = 0;
    zoom = 2;
    zoom_clicked(nullptr, GINT_TO_POINTER(-1));
    WorldPoint start = point_of(elems[0], 1);
    int sx = int((start.x - scroll[0]) * zoom), sy = int((start.y - scroll[1]) * zoom);
    double anchor_x, anchor_y;
    picture_to_world(sx, sy, &anchor_x, &anchor_y);
    double origin[2] = {scroll[0], scroll[1]};
    int x = c.x == -1 ? can_width + 20 : c.x, y = c.y == -1 ? can_height + 20 : c.y;

    pointer_to(sx, sy);
    x_pointer_button(1, true);
    pointer_to((sx + x) / 2, (sy + y) / 2);
    pointer_to(x, y);
    wait_ms(400);

    const double step = 16 / zoom;
    double moved_x = scroll[0] - origin[0], moved_y = scroll[1] - origin[1];
    EXPECT_GE(moved_x * c.dx, c.dx != 0 ? 2 * step : 0);
    EXPECT_GE(moved_y * c.dy, c.dy != 0 ? 2 * step : 0);
    EXPECT_EQ(moved_x * (1 - std::abs(c.dx)), 0.0);
    EXPECT_EQ(moved_y * (1 - std::abs(c.dy)), 0.0);
    EXPECT_EQ(std::fmod(moved_x + moved_y, step), 0.0) << "whole steps";
    double wx, wy;
    picture_to_world(x, y, &wx, &wy);
    WorldPoint now = point_of(elems[0], 1);
    EXPECT_DOUBLE_EQ(now.x - start.x, wx - anchor_x);
    EXPECT_DOUBLE_EQ(now.y - start.y, wy - anchor_y);
    EXPECT_EQ(differences_from_drag_picture(), "");

    x_pointer_button(1, false);
    double stopped[2] = {scroll[0], scroll[1]};
    wait_ms(200);
    EXPECT_EQ(differences_from_full_redraw(), "") << "the release draws the exact picture";
    EXPECT_EQ(scroll[0], stopped[0]) << "the release stops the scrolling";
    EXPECT_EQ(scroll[1], stopped[1]);
    EXPECT_EQ(history_undo_count(), steps + 1);
    pointer_to(300, 200); /* keys go to the window under the pointer */
    undo_key();
    EXPECT_EQ(point_of(elems[0], 1), start) << "one step";
}

const EdgeCase edge_cases[] = {
    {"right", MOVE, -1, 150, 1, 0},
    {"left", MOVE, -25, 150, -1, 0},
    {"below", MOVE, 200, -1, 0, 1},
    {"above", MOVE, 200, -30, 0, -1},
    {"beyond_the_bottom_right_corner", MOVE, -1, -1, 1, 1},
    {"select_left", SELECT, -25, 150, -1, 0},
    {"select_below", SELECT, 200, -1, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Sides, EdgeScroll, ::testing::ValuesIn(edge_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(MoveDrag, the_scrolling_stops_when_the_pointer_comes_back_and_after_a_cancel)
{
    press_and_drag();
    pointer_to(can_width + 20, 150);
    wait_ms(150);
    double before = scroll[0];
    pointer_to(200, 150);
    wait_ms(150);
    EXPECT_GT(before, 0.0);
    EXPECT_EQ(scroll[0], before) << "back inside the canvas";

    pointer_to(can_width + 20, 150);
    wait_ms(150);
    real_keys({XK_Escape});
    double cancelled = scroll[0];
    wait_ms(150);
    EXPECT_EQ(scroll[0], cancelled);
    EXPECT_EQ(history_undo_count(), steps);
}

} // namespace
