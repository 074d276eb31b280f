/* Building every kind of element click by click on the real canvas. */
#include <cmath>
#include <vector>

#include "canvas_input.h"
#include "editor_window.h"
#include "model/history.h"
#include "real_editor.h"
#include "tool_keys.h"
#include "x_input.h"

namespace
{

// These are the numbers choose_tool takes and pointer holds, and they also index togbut, so they
// cannot be renumbered here alone.
enum {
    SELECT = 0,
    LINE = 1,
    MULTILINE = 2,
    TRIANGLE = 3,
    RECTANGLE = 4,
    ELLIPSE = 5,
    POLYGON = 7,
    MOVE = 10
};

// One row of the construction table: the clicks to make and the state expected right after the
// last one, which may be in the middle of an element.
struct ClickCase {
    const char *name;
    int tool;
    bool snapping;
    std::vector<WorldPoint> clicks; /* canvas pixels at zoom 1, scroll 0 */
    int kind;                       /* kind of the element built */
    // Lines and polygons list the newest point first, while an ellipse keeps its two points in
    // click order.
    std::vector<WorldPoint> points; /* its points in list order afterwards */
    // Zero once the element is complete; otherwise the number of clicks made on it so far.
    int clicked_points;             /* count afterwards */
};

class Construction : public EditorWindow, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(Construction, clicks_build_the_element)
{
    const ClickCase &c = GetParam();
    // Set before the first click, because snapping is applied to each click as it arrives.
    snap_to_grid = c.snapping;
    choose_tool(c.tool);
    for (const WorldPoint &at : c.clicks)
        click(at.x, at.y);

    ASSERT_EQ(elems.size(), 1u);
    const CElem *elem = elems[0];
    EXPECT_EQ(elem->kind, c.kind);
    // Fatal, because the loop below would otherwise read points the element does not have.
    ASSERT_EQ(elem->npoints, c.points.size());
    for (unsigned i = 0; i < c.points.size(); i++)
        EXPECT_EQ(point_of(elem, i), c.points[i]) << "point " << i;
    EXPECT_EQ(clicked_points, c.clicked_points);
    EXPECT_TRUE(elem->selected) << "the element just built stays picked";
}

// Unfinished elements carry one extra point, a copy of the latest click: three multiline clicks
// give four points. Snapping rounds to the nearest multiple of 16, halves upwards: in
// rectangle_snapped (1, 2) becomes (0, 0) and (33, 15) becomes (32, 16), and the other two corners
// follow from these. In ellipse_snapped 120 / 16 = 7.5 gives 128. Without snapping, fractions are
// cut off, so (10.7, 3.9) becomes (10, 3).
const ClickCase construction_cases[] = {
    {"line_snapped", LINE, true, {{10, 10}, {40, 20}}, 0, {{48, 16}, {16, 16}}, 0},
    {"line_free", LINE, false, {{10, 10}, {40, 20}}, 0, {{40, 20}, {10, 10}}, 0},
    {"line_truncates_fractions",
     LINE,
     false,
     {{10.7, 3.9}, {40.2, 20.9}},
     0,
     {{40, 20}, {10, 3}},
     0},
    {"line_after_one_click", LINE, false, {{10, 10}}, 0, {{10, 10}, {10, 10}}, 1},
    {"multiline_three_clicks",
     MULTILINE,
     false,
     {{10, 10}, {50, 10}, {50, 60}},
     0,
     {{50, 60}, {50, 60}, {50, 10}, {10, 10}},
     3},
    {"triangle_one_click", TRIANGLE, false, {{10, 10}}, 3, {{10, 10}, {10, 10}}, 1},
    {"triangle_two_clicks",
     TRIANGLE,
     false,
     {{10, 10}, {60, 10}},
     3,
     {{60, 10}, {60, 10}, {10, 10}},
     2},
    {"triangle_done",
     TRIANGLE,
     true,
     {{10, 10}, {60, 10}, {30, 50}},
     3,
     {{32, 48}, {64, 16}, {16, 16}},
     0},
    {"rectangle_snapped",
     RECTANGLE,
     true,
     {{1, 2}, {33, 15}},
     3,
     {{0, 16}, {32, 16}, {32, 0}, {0, 0}},
     0},
    {"rectangle_one_click", RECTANGLE, false, {{5, 6}}, 3, {{5, 6}, {5, 6}, {5, 6}, {5, 6}}, 1},
    {"ellipse_free", ELLIPSE, false, {{100, 100}, {150, 120}}, 1, {{100, 100}, {150, 120}}, 0},
    {"ellipse_snapped", ELLIPSE, true, {{100, 100}, {150, 120}}, 1, {{96, 96}, {144, 128}}, 0},
    {"polygon_four_clicks",
     POLYGON,
     false,
     {{10, 10}, {90, 10}, {90, 90}, {10, 90}},
     3,
     {{10, 90}, {10, 90}, {90, 90}, {90, 10}, {10, 10}},
     4},
};

// The row's name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryTool, Construction, ::testing::ValuesIn(construction_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

/* ---- interruptions: right click, tool switch, Delete ---- */

enum Interruption { RIGHT_CLICK, TOOL_SWITCH, SAME_TOOL_AGAIN };

struct InterruptCase {
    const char *name;
    int tool;
    // At most five, the number of positions run_case has to offer.
    int clicks;
    Interruption how;
    unsigned points_left; /* 0: the element is gone */
};

// The steps and checks sit in run_case and the choice of a tool in a virtual method, so a derived
// fixture can replay the same cases with another way of choosing.
class Interrupted : public EditorWindow, public ::testing::WithParamInterface<InterruptCase>
{
  protected:
    /* How the user chooses a tool: here by its button. */
    virtual void choose(int tool) { choose_tool(tool); }
    void run_case(const InterruptCase &c);
};

TEST_P(Interrupted, keeps_or_discards_the_unfinished_element)
{
    run_case(GetParam());
}

// Builds part of an element, interrupts it and checks three things: what is left of it, which tool
// is active, and which tool button is pressed in.
void Interrupted::run_case(const InterruptCase &c)
{
    snap_to_grid = 0;
    choose(c.tool);
    const double xs[] = {10, 80, 80, 10, 40};
    const double ys[] = {10, 10, 70, 70, 40};
    for (int i = 0; i < c.clicks; i++)
        click(xs[i], ys[i]);

    // The right click lands away from the clicked positions. If it added a point instead of ending
    // the element, the point count below would be wrong.
    if (c.how == RIGHT_CLICK)
        right_click(200, 200);
    else if (c.how == TOOL_SWITCH)
        choose(SELECT);
    else
        choose(c.tool);

    EXPECT_EQ(clicked_points, 0);
    if (c.points_left == 0) {
        EXPECT_TRUE(elems.empty());
    } else {
        ASSERT_EQ(elems.size(), 1u);
        // The extra point carried during construction has to go: a multiline of three clicks holds
        // four points while it is built and three afterwards.
        EXPECT_EQ(elems[0]->npoints, c.points_left);
        EXPECT_TRUE(elems[0]->selected);
        /* The points left are the clicked ones, newest first. */
        for (unsigned i = 0; i < c.points_left; i++)
            EXPECT_EQ(point_of(elems[0], i),
                      (WorldPoint{xs[c.clicks - 1 - i], ys[c.clicks - 1 - i]}));
    }
    // A right click or choosing the same tool again ends the element but keeps the tool; only the
    // switch leads to SELECT.
    int expected_tool = c.how == TOOL_SWITCH ? SELECT : c.tool;
    EXPECT_EQ(pointer, expected_tool);
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        // Some tool numbers have no button, and their entry in togbut is null.
        if (togbut[tool] == nullptr)
            continue;
        EXPECT_EQ(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(togbut[tool])),
                  tool == expected_tool)
            << "tool " << tool;
    }
}

// Line, rectangle, ellipse and triangle need their full number of clicks, so an interruption drops
// them. A multiline survives from two clicks and a polygon from three; below that nothing is left.
// Rows that keep an element have points_left equal to clicks, which the index arithmetic in
// run_case relies on.
const InterruptCase interrupt_cases[] = {
    {"line_one_click_right", LINE, 1, RIGHT_CLICK, 0},
    {"line_one_click_switch", LINE, 1, TOOL_SWITCH, 0},
    {"rectangle_one_click_switch", RECTANGLE, 1, TOOL_SWITCH, 0},
    {"ellipse_one_click_right", ELLIPSE, 1, RIGHT_CLICK, 0},
    {"triangle_two_clicks_switch", TRIANGLE, 2, TOOL_SWITCH, 0},
    {"multiline_one_click_switch", MULTILINE, 1, TOOL_SWITCH, 0},
    {"multiline_two_clicks_right", MULTILINE, 2, RIGHT_CLICK, 2},
    {"multiline_three_clicks_switch", MULTILINE, 3, TOOL_SWITCH, 3},
    {"multiline_three_clicks_same_tool", MULTILINE, 3, SAME_TOOL_AGAIN, 3},
    {"polygon_two_clicks_right", POLYGON, 2, RIGHT_CLICK, 0},
    {"polygon_three_clicks_switch", POLYGON, 3, TOOL_SWITCH, 3},
    {"polygon_four_clicks_right", POLYGON, 4, RIGHT_CLICK, 4},
};

INSTANTIATE_TEST_SUITE_P(EveryTool, Interrupted, ::testing::ValuesIn(interrupt_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

/* The same cases with the tools chosen by their keys, pressed for real on the focused canvas. */
class InterruptedByKey : public Interrupted
{
  protected:
    // The base class comes first because it creates the canvas. The focus then goes to the canvas,
    // so that no other widget, such as the width field, takes the tool keys.
    void SetUp() override
    {
        Interrupted::SetUp();
        x_move_pointer_to(canvas->window, 300, 300); /* keys go to the window under it */
        gtk_widget_grab_focus(canvas);
    }
    void choose(int tool) override
    {
        // Press and release go in pairs; a key left down would still be held when the next one is
        // sent.
        x_key(tool_key(tool), true);
        x_key(tool_key(tool), false);
    }
};

// A derived fixture does not inherit the TEST_P of its base, so the test is declared again here
// and shares its body through run_case.
TEST_P(InterruptedByKey, keeps_or_discards_the_unfinished_element)
{
    run_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryToolByKey, InterruptedByKey, ::testing::ValuesIn(interrupt_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

/* ---- elements whose points coincide ---- */

struct PointLikeCase {
    const char *name;
    int tool;
    std::vector<WorldPoint> clicks; /* canvas pixels, real clicks in quick succession */
    bool right_click;               /* the right button ends the element afterwards */
    // Either 0 or 1. It serves as the expected number of undo steps and the expected element count
    // too.
    size_t elements_left;
};

class PointLike : public RealEditor, public ::testing::WithParamInterface<PointLikeCase>
{
};

/* A double click draws nothing: the element is dropped and no step is recorded.  An
 * element with a second distinct point is kept. */
TEST_P(PointLike, an_element_whose_points_all_coincide_is_dropped)
{
    const PointLikeCase &c = GetParam();
    // With snapping on, (50, 50) and (51, 50) would both land on (48, 48), and the one-pixel line
    // would be dropped instead of kept.
    snap_to_grid = 0;
    real_tool(c.tool);
    for (const WorldPoint &at : c.clicks)
        real_click(int(at.x), int(at.y));
    if (c.right_click)
        real_click(200, 200, 3);

    EXPECT_EQ(elems.size(), c.elements_left);
    // The history has to agree with the drawing: a dropped element must not leave an undo step
    // that would appear to do nothing.
    EXPECT_EQ(history_undo_count(), c.elements_left) << "a step only for a kept element";
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(CElem::elemcnt, int(c.elements_left));
}

// Multiline and polygon have no fixed number of clicks, so their rows need the right click to end
// them; the others end with their last click. One distinct point is enough to keep an element,
// even if two of a triangle's three corners coincide or the line is a single pixel long.
const PointLikeCase point_like_cases[] = {
    {"line_double_click", LINE, {{50, 50}, {50, 50}}, false, 0},
    {"triangle_three_clicks_on_one_point", TRIANGLE, {{50, 50}, {50, 50}, {50, 50}}, false, 0},
    {"rectangle_double_click", RECTANGLE, {{50, 50}, {50, 50}}, false, 0},
    {"ellipse_double_click", ELLIPSE, {{50, 50}, {50, 50}}, false, 0},
    {"multiline_double_click_ended", MULTILINE, {{50, 50}, {50, 50}}, true, 0},
    {"polygon_three_clicks_on_one_point_ended", POLYGON, {{50, 50}, {50, 50}, {50, 50}}, true, 0},
    {"triangle_with_two_distinct_corners_kept", TRIANGLE, {{50, 50}, {50, 50}, {90, 50}}, false, 1},
    {"multiline_with_a_second_point_kept", MULTILINE, {{50, 50}, {50, 50}, {90, 60}}, true, 1},
    {"line_of_one_pixel_kept", LINE, {{50, 50}, {51, 50}}, false, 1},
};

INSTANTIATE_TEST_SUITE_P(EveryTool, PointLike, ::testing::ValuesIn(point_like_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

using DoubleClick = RealEditor;

TEST_F(DoubleClick, two_clicks_snapped_to_one_grid_point_drop_the_line_too)
{
    snap_to_grid = 1;
    // The raw pixels differ, so the comparison has to use the snapped points: 50 / 16 = 3.125 and
    // 45 / 16 = 2.81 both round to 3, which gives 48.
    draw_line(50, 50, 45, 52); /* both at (48, 48) */
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(history_undo_label(), nullptr);
}

using Canvas = EditorWindow;

TEST_F(Canvas, delete_during_a_multiline_removes_only_that_polyline)
{
    snap_to_grid = 0;
    choose_tool(LINE);
    click(10, 10);
    click(50, 50);
    choose_tool(MULTILINE);
    click(100, 100);
    click(150, 100);
    click(150, 150);
    // Starting the multiline unpicked the finished line, so only the unfinished polyline is picked
    // when Delete comes.
    menu_delete_clicked(nullptr, nullptr);

    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(elems[0]->kind, CElem::KIND_LINES);
    EXPECT_EQ(elems[0]->npoints, 2u);
    EXPECT_FALSE(elems[0]->selected);
    EXPECT_EQ(pointer, SELECT);
    EXPECT_EQ(CElem::elemcnt, 1);
}

TEST_F(Canvas, delete_during_each_construction_leaves_the_drawing_as_before)
{
    // Two clicks complete the line, rectangle and ellipse but leave the multiline, triangle and
    // polygon unfinished, so Delete is tried in both states. Each pass relies on the one before
    // having emptied the drawing.
    for (int tool : {LINE, MULTILINE, TRIANGLE, RECTANGLE, ELLIPSE, POLYGON}) {
        choose_tool(tool);
        click(30, 30);
        click(60, 30);
        menu_delete_clicked(nullptr, nullptr);
        EXPECT_TRUE(elems.empty()) << "tool " << tool;
        EXPECT_EQ(clicked_points, 0);
        EXPECT_EQ(pointer, SELECT);
    }
    EXPECT_EQ(CElem::elemcnt, 0);
}

TEST_F(Canvas, new_during_a_polygon_empties_the_drawing_and_keeps_the_tool)
{
    choose_tool(POLYGON);
    click(10, 10);
    click(60, 10);
    menu_new_clicked(nullptr, nullptr);
    EXPECT_TRUE(elems.empty());
    // A count left over from the discarded polygon would make the next click continue an element
    // that is gone.
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(pointer, POLYGON);

    click(100, 100);
    ASSERT_EQ(elems.size(), 1u);
    // One click on a fresh polygon gives the clicked point and its copy.
    EXPECT_EQ(elems[0]->npoints, 2u) << "the next click starts a new polygon";
}

TEST_F(Canvas, starting_an_element_unpicks_the_others)
{
    choose_tool(LINE);
    click(10, 10);
    click(50, 50);
    // The line tool stays active after a finished line, so this third click begins a second one,
    // which takes over the selection.
    click(100, 10);
    ASSERT_EQ(elems.size(), 2u);
    EXPECT_FALSE(elems[0]->selected);
    EXPECT_TRUE(elems[1]->selected);
}

TEST_F(Canvas, a_new_element_takes_the_current_style)
{
    GdkColor red = {0, 65535, 0, 0}, blue = {0, 0, 0, 65535};
    // No "color-set" is emitted here, unlike in the restyling test, so the colours have to be
    // taken from the buttons when the element is built.
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_fg), &red);
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_bg), &blue);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), TRUE);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_filled), TRUE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 3);

    choose_tool(TRIANGLE);
    click(10, 10);
    click(60, 10);
    click(30, 60);
    choose_tool(LINE);
    click(100, 100);
    click(150, 100);

    ASSERT_EQ(elems.size(), 2u);
    const CElem *triangle = elems[0], *line = elems[1];
    EXPECT_EQ(triangle->dash, CElem::DASH_DASHED);
    EXPECT_EQ(triangle->filled, 1);
    EXPECT_EQ(triangle->width, 3);
    EXPECT_EQ(triangle->fg.red, 65535);
    EXPECT_EQ(triangle->bg.blue, 65535);
    EXPECT_EQ(line->dash, CElem::DASH_DASHED);
    EXPECT_EQ(line->width, 3);
    // The fill toggle is on, yet a newly built line ignores it, while the triangle built just
    // before took it.
    EXPECT_EQ(line->filled, 0) << "a polyline is never filled";
}

TEST_F(Canvas, middle_button_changes_nothing_and_is_not_handled)
{
    choose_tool(LINE);
    // FALSE tells GTK that the event was not consumed, so it can travel on to the parent widgets.
    EXPECT_FALSE(press(10, 10, 2));
    EXPECT_FALSE(release(10, 10, 2));
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(clicked_points, 0);
    EXPECT_EQ(left_mouse_hold, 0);
}

TEST_F(Canvas, left_and_right_buttons_are_handled)
{
    EXPECT_TRUE(press(10, 10, 1));
    EXPECT_EQ(left_mouse_hold, 1);
    // The release has to match the button that set the hold; any release clearing it would lose
    // the left hold while that button is still down.
    EXPECT_TRUE(release(10, 10, 3));
    EXPECT_EQ(left_mouse_hold, 1) << "a right button does not end the left hold";
    EXPECT_TRUE(release(10, 10, 1));
    EXPECT_EQ(left_mouse_hold, 0);
}

TEST_F(Canvas, clicks_follow_zoom_and_scroll)
{
    snap_to_grid = 0;
    zoom = 2.0;
    scroll[0] = -1500;
    choose_tool(ELLIPSE);
    click(100, 50);
    click(120, 70);
    ASSERT_EQ(elems.size(), 1u);
    // World position is pixel / zoom + scroll: 100 / 2 - 1500 = -1450 and 50 / 2 + 0 = 25. The
    // second click gives 120 / 2 - 1500 = -1440 and 70 / 2 = 35.
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{-1450, 25}));
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{-1440, 35}));
}

} // namespace
