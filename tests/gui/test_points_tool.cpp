/*
 * The Edit Points tool through real X input on every kind: a double click
 * with Select enters it, a drag moves a point, Shift picks several that one
 * drag moves together, Delete removes the picked points, a double click on
 * a side inserts one, each of them one undo step; Escape goes back to
 * Select.  A drag past the canvas edge scrolls the view.  And the squares
 * and handle lines in the back buffer, pixel by pixel.
 */
#include <X11/keysym.h>
#include <cmath>
#include <functional>

#include "full_redraw_reference.h"
#include "model/CElemPath.h"
#include "model/CElemText.h"
#include "model/points.h"
#include "real_editor.h"
#include "test_paint_buffer.h"

namespace
{

const int POINTS = 11, SELECT = 0;

CElem *polyline()
{
    auto *elem = new CElemLines(0);
    for (Point p : {Point{100, 100}, Point{200, 100}, Point{200, 200}})
        elem->addPoint(elem->npoints, p.x, p.y);
    return elem;
}

CElem *polygon()
{
    auto *elem = new CElemPolygon(0);
    for (Point p : {Point{100, 100}, Point{200, 100}, Point{200, 200}, Point{100, 200}})
        elem->addPoint(elem->npoints, p.x, p.y);
    return elem;
}

CElem *ellipse()
{
    auto *elem = new CElemEllipse();
    elem->addPoint(0, 200, 180); /* the corner, */
    elem->addPoint(0, 150, 150); /* then the centre in front of it */
    return elem;
}

CElem *text()
{
    auto *elem = new CElemText(100, 100);
    elem->setText("Points");
    return elem;
}

/* A curve over the top, then a line down: its handles lie above it. */
CElem *path()
{
    auto *elem = new CElemPath();
    elem->moveTo({100, 100});
    elem->cubicTo({100, 50}, {200, 50}, {200, 100});
    elem->lineTo({200, 200});
    return elem;
}

struct KindCase {
    const char *name;
    CElem *(*make)();
    Point enter;          /* on the element, for the double click that enters */
    size_t dragged, more; /* points for the drag and for the Shift pick (the same: none) */
    bool removed;         /* deleting the dragged point leaves too few */
    bool has_sides;
    Point side; /* where a double click inserts */
};

const KindCase kind_cases[] = {
    {"polyline", polyline, {150, 100}, 1, 0, false, true, {200, 150}},
    {"polygon", polygon, {150, 100}, 0, 2, false, true, {100, 150}},
    {"ellipse", ellipse, {200, 150}, 0, 1, true, false, {}},
    {"text", text, {110, 106}, 0, 0, true, false, {}},
    {"path", path, {200, 150}, 3, 4, false, true, {200, 170}},
};

class PointsTool : public RealEditor, public testing::WithParamInterface<KindCase>
{
  protected:
    CElem *elem = nullptr;

    void SetUp() override
    {
        RealEditor::SetUp();
        snap_to_grid = 0;
        elem = GetParam().make();
        elems.push_back(elem);
        redraw();
    }

    static void double_click(Point at)
    {
        real_click(int(at.x), int(at.y));
        real_click(int(at.x), int(at.y));
    }
    Point point(size_t index) const { return edit_points(*elem).at(index).at; }
    size_t count() const { return edit_points(*elem).size(); }
    void enter()
    {
        double_click(GetParam().enter);
        ASSERT_EQ(pointer, POINTS) << "a double click on the element edits its points";
        ASSERT_TRUE(elem->selected);
    }
    /* Undo gives `before` back, redo `after`; one step each. */
    void expect_one_step(const char *label, const std::vector<std::string> &before)
    {
        std::vector<std::string> after = drawing_state();
        EXPECT_EQ(menu_label(undo1), std::string("_Undo ") + label);
        undo_key();
        EXPECT_EQ(first_difference(drawing_state(), before), "none");
        redo_key();
        EXPECT_EQ(first_difference(drawing_state(), after), "none");
    }
};

TEST_P(PointsTool, a_drag_moves_the_point_under_the_press_as_one_step)
{
    enter();
    std::vector<std::string> before = drawing_state();
    std::vector<EditPoint> was = edit_points(*elem);
    /* Pressed beside its centre, the point keeps that offset from the pointer. */
    Point from = point(GetParam().dragged) + Point{2, -1};
    pointer_to(int(from.x), int(from.y));
    x_pointer_button(1, true);
    pointer_to(int(from.x) + 10, int(from.y) + 5);
    pointer_to(int(from.x) + 30, int(from.y) + 20);
    EXPECT_EQ(differences_from_full_redraw(), "") << "during the drag";
    x_pointer_button(1, false);
    for (size_t i = 0; i < was.size(); i++) {
        bool moves = i == GetParam().dragged || (elem->kind == CElem::KIND_PATH && was[i].handle &&
                                                 i + 1 == GetParam().dragged);
        Point expected = was[i].at + (moves ? Point{30, 20} : Point{0, 0});
        EXPECT_EQ(point(i).x, expected.x) << "point " << i;
        EXPECT_EQ(point(i).y, expected.y) << "point " << i;
    }
    EXPECT_EQ(differences_from_full_redraw(), "");
    expect_one_step("Move Points", before);
    EXPECT_EQ(pointer, POINTS);
}

TEST_P(PointsTool, shift_picks_more_points_and_one_drag_moves_them_together)
{
    enter();
    const KindCase &c = GetParam();
    Point a = point(c.dragged), b = point(c.more);
    real_click(int(a.x), int(a.y));
    shift_click(int(b.x), int(b.y));
    if (c.more == c.dragged) {
        /* Shift+click on the only picked point unpicks it: then a press picks it again. */
        real_click(int(a.x), int(a.y));
    }
    std::vector<std::string> before = drawing_state();
    real_drag(int(a.x), int(a.y), int(a.x) + 10, int(a.y) - 10);
    EXPECT_EQ(point(c.dragged).x, a.x + 10);
    EXPECT_EQ(point(c.dragged).y, a.y - 10);
    EXPECT_EQ(point(c.more).x, b.x + 10);
    EXPECT_EQ(point(c.more).y, b.y - 10);
    expect_one_step("Move Points", before);
}

TEST_P(PointsTool, delete_removes_the_picked_point_or_the_element_left_with_too_few)
{
    enter();
    size_t points_before = count();
    Point p = point(GetParam().dragged);
    real_click(int(p.x), int(p.y));
    std::vector<std::string> before = drawing_state();
    real_keys({XK_Delete});
    if (GetParam().removed) {
        EXPECT_TRUE(elems.empty());
    } else {
        ASSERT_EQ(elems.size(), 1u);
        EXPECT_EQ(count(), points_before - 1)
            << "a path's node goes, the curve into it reaching on to the next node";
    }
    EXPECT_EQ(pointer, POINTS);
    expect_one_step("Delete Points", before);
}

TEST_P(PointsTool, a_double_click_on_a_side_inserts_a_point_there)
{
    enter();
    size_t points_before = count();
    std::vector<std::string> before = drawing_state();
    size_t steps = history_undo_count();
    if (!GetParam().has_sides) {
        double_click(GetParam().enter);
        EXPECT_EQ(first_difference(drawing_state(), before), "none");
        EXPECT_EQ(history_undo_count(), steps) << "a kind without sides records no step";
        return;
    }
    double_click(GetParam().side);
    ASSERT_EQ(count(), points_before + 1);
    bool found = false;
    for (const EditPoint &p : edit_points(*elem))
        found = found || (p.at.x == GetParam().side.x && p.at.y == GetParam().side.y);
    EXPECT_TRUE(found) << "the new point lies where the side was clicked";
    expect_one_step("Insert Point", before);
}

TEST_P(PointsTool, escape_goes_back_to_select_with_the_element_still_picked)
{
    enter();
    real_keys({XK_Escape});
    EXPECT_EQ(pointer, SELECT);
    EXPECT_TRUE(elem->selected);
    real_keys({XK_n});
    EXPECT_EQ(pointer, POINTS) << "N chooses the tool";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PointsTool, testing::ValuesIn(kind_cases),
                         [](const testing::TestParamInfo<KindCase> &param) {
                             return std::string(param.param.name);
                         });

class PointHandles : public RealEditor
{
  protected:
    static void choose_points_tool()
    {
        real_keys({XK_n});
        ASSERT_EQ(pointer, POINTS);
    }
};

TEST_F(PointHandles, a_snapped_drag_puts_the_point_on_the_grid)
{
    snap_to_grid = 1;
    elems.push_back(polyline());
    redraw();
    choose_points_tool();
    real_click(150, 100);
    real_drag(100, 100, 133, 121);
    EXPECT_EQ(edit_points(*elems[0])[0].at.x, 128);
    EXPECT_EQ(edit_points(*elems[0])[0].at.y, 128);
}

TEST_F(PointHandles, a_click_on_empty_canvas_unpicks_the_points_then_the_element)
{
    elems.push_back(polyline());
    redraw();
    choose_points_tool();
    real_click(150, 100);
    real_click(100, 100);
    real_click(350, 250);
    ASSERT_TRUE(elems[0]->selected) << "the points go first";
    real_click(350, 250);
    EXPECT_FALSE(elems[0]->selected);

    real_click(150, 100);
    real_click(100, 100);
    real_click(350, 250);
    real_keys({XK_Delete});
    EXPECT_TRUE(elems.empty()) << "with no point picked, Delete takes the element";
}

/* Runs the main loop, timers included, for a while. */
void wait_ms(int milliseconds)
{
    gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
    while (g_get_monotonic_time() < end) {
        x_sync_and_flush_events();
        g_usleep(2000);
    }
}

/* Past the right and bottom edges the view scrolls by whole steps of 16 pixels, as a Move
 * drag's does, and the point stays under the pointer's world point, with a full redraw's
 * picture; the release stops the scrolling, and the drag is one step. */
TEST_F(PointHandles, a_drag_past_the_canvas_edges_scrolls_the_view)
{
    snap_to_grid = 0;
    elems.push_back(polyline());
    redraw();
    choose_points_tool();
    real_click(150, 100); /* picks the polyline */
    std::vector<std::string> before = drawing_state();
    size_t steps = history_undo_count();
    int x = can_width + 20, y = can_height + 20;
    pointer_to(200, 100); /* on point 1 */
    x_pointer_button(1, true);
    pointer_to(300, 250);
    pointer_to(x, y);
    wait_ms(400);
    EXPECT_GE(scroll[0], 2 * 16.0);
    EXPECT_GE(scroll[1], 2 * 16.0);
    EXPECT_EQ(std::fmod(scroll[0], 16), 0.0) << "whole steps";
    EXPECT_EQ(std::fmod(scroll[1], 16), 0.0);
    double wx, wy;
    picture_to_world(x, y, &wx, &wy);
    EXPECT_EQ(edit_points(*elems[0])[1].at.x, wx);
    EXPECT_EQ(edit_points(*elems[0])[1].at.y, wy);
    EXPECT_EQ(differences_from_full_redraw(), "") << "during the scrolling";

    x_pointer_button(1, false);
    double stopped[2] = {scroll[0], scroll[1]};
    wait_ms(200);
    EXPECT_EQ(scroll[0], stopped[0]) << "the release stops the scrolling";
    EXPECT_EQ(scroll[1], stopped[1]);
    EXPECT_EQ(differences_from_full_redraw(), "") << "after the release";
    EXPECT_EQ(history_undo_count(), steps + 1);
    pointer_to(300, 200); /* keys go to the window under the pointer */
    undo_key();
    EXPECT_EQ(first_difference(drawing_state(), before), "none") << "one step";
}

/* Squares of 7 and 5 pixels in a black frame, white or (picked) blue, and a one-pixel
 * blue line from a node to each handle. */
TEST_F(PointHandles, are_drawn_pixel_exact_in_the_back_buffer)
{
    snap_to_grid = 0;
    elems.push_back(path());
    redraw();
    choose_points_tool();
    real_click(200, 150); /* picks the path */
    real_click(200, 200); /* picks its last node */
    Picture picture = read_back_buffer();
    const guint32 white = 0xffffff, blue = 0x3d86d9;
    auto square = [&](int cx, int cy, int size, guint32 inside) {
        int half = size / 2;
        for (int y = cy - half; y <= cy + half; y++)
            for (int x = cx - half; x <= cx + half; x++) {
                bool frame = x == cx - half || x == cx + half || y == cy - half || y == cy + half;
                EXPECT_EQ(picture.at(x, y), frame ? black : inside) << x << "," << y;
            }
    };
    square(100, 100, NODE_SQUARE, white);
    square(200, 200, NODE_SQUARE, blue);
    square(100, 50, HANDLE_SQUARE, white);
    square(200, 50, HANDLE_SQUARE, white);
    for (int y = 60; y < 95; y += 5) {
        EXPECT_EQ(picture.at(100, y), blue) << "the handle line at y " << y;
        EXPECT_NE(picture.at(99, y), blue);
        EXPECT_NE(picture.at(101, y), blue);
    }
    EXPECT_EQ(differences_from_full_redraw(), "");
}

} // namespace
