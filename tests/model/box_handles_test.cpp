/*
 * The maps of a drag of the handles around a box: where each handle takes
 * the box (its two corners' images), the fixed side, the centre with Ctrl,
 * the aspect with Shift, mirroring, the minimum size; and the angle of a turn.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "model/box_handles.h"

namespace
{

// Builds the box from two opposite corners. Equal x values give a box without width, as one of the
// scale cases needs.
Bounds box_of(double x1, double y1, double x2, double y2)
{
    Bounds box;
    box.add(Point{x1, y1});
    box.add(Point{x2, y2});
    return box;
}

// One drag and its outcome. The map only scales and shifts each axis, so the images of two
// opposite corners are enough to pin it down for a box with both width and height.
struct ScaleCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the table.
    const char *name;
    Bounds box;
    int handle;
    Point to;
    ScaleHold hold;
    Point top_left, bottom_right; /* where the box's two corners go */
};

// 200 wide and 100 high with its centre at (200, 150), so the aspect to be kept is two to one.
const Bounds wide = box_of(100, 100, 300, 200);
// The first flag of ScaleHold keeps the aspect and the second keeps the centre in place; plain has
// neither.
const ScaleHold plain, aspect{true, false}, centred{false, true};

// Dragging the bottom right corner to (500, 210) with the aspect held asks for 400 / 200 = 2
// across and 110 / 100 = 1.1 down. The larger factor, 2, is used for both, so the corner lands on
// (500, 300). When the bottom side goes to y = 300, the height doubles and the width follows about
// the middle x = 200, from 0 to 400.
const ScaleCase scale_cases[] = {
    {"corner_both_ways", wide, HANDLE_BOTTOM_RIGHT, {400, 250}, plain, {100, 100}, {400, 250}},
    {"top_left_keeps_bottom_right", wide, HANDLE_TOP_LEFT, {0, 150}, plain, {0, 150}, {300, 200}},
    {"side_one_way", wide, HANDLE_RIGHT, {400, 999}, plain, {100, 100}, {400, 200}},
    {"top_side_one_way", wide, HANDLE_TOP, {-50, 50}, plain, {100, 50}, {300, 200}},
    {"about_the_centre", wide, HANDLE_TOP_LEFT, {0, 50}, centred, {0, 50}, {400, 250}},
    {"aspect_by_the_larger", wide, HANDLE_BOTTOM_RIGHT, {500, 210}, aspect, {100, 100}, {500, 300}},
    {"aspect_of_a_side_about_the_middle",
     wide,
     HANDLE_BOTTOM,
     {0, 300},
     aspect,
     {0, 100},
     {400, 300}},
    {"through_the_opposite_side_mirrors",
     wide,
     HANDLE_BOTTOM_RIGHT,
     {0, 150},
     plain,
     {100, 100},
     {0, 150}},
    {"onto_the_opposite_corner_keeps_a_minimum",
     wide,
     HANDLE_BOTTOM_RIGHT,
     {100, 100},
     plain,
     {100, 100},
     {101, 101}},
    {"a_box_without_width_scales_only_in_height",
     box_of(50, 0, 50, 100),
     HANDLE_BOTTOM_RIGHT,
     {80, 200},
     plain,
     {50, 0},
     {50, 200}},
};

class BoxHandleScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(BoxHandleScale, takes_the_box_where_the_handle_goes)
{
    const ScaleCase &c = GetParam();
    // The last argument is the minimum size. With 1.0, a corner dropped on the opposite one leaves
    // a box of 1 by 1 instead of a map that flattens the box to nothing.
    Affine m = box_handle_scale(c.box, c.handle, c.to, c.hold, 1.0);
    // These two are the factors that mix x and y; they must be zero, because a scaling drag
    // neither turns nor slants the box.
    EXPECT_EQ(m.b, 0);
    EXPECT_EQ(m.c, 0);
    Point tl = affine_apply(m, {c.box.min_x, c.box.min_y});
    Point br = affine_apply(m, {c.box.max_x, c.box.max_y});
    EXPECT_NEAR(tl.x, c.top_left.x, 1e-9);
    EXPECT_NEAR(tl.y, c.top_left.y, 1e-9);
    EXPECT_NEAR(br.x, c.bottom_right.x, 1e-9);
    EXPECT_NEAR(br.y, c.bottom_right.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxHandleScale, testing::ValuesIn(scale_cases),
                         [](const testing::TestParamInfo<ScaleCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(BoxHandles, lie_clockwise_from_the_top_left_corner_with_the_sides_between)
{
    const Point expected[BOX_HANDLE_COUNT] = {{100, 100}, {200, 100}, {300, 100}, {300, 150},
                                              {300, 200}, {200, 200}, {100, 200}, {100, 150}};
    for (int handle = 0; handle < BOX_HANDLE_COUNT; handle++) {
        Point p = box_handle_point(wide, handle);
        EXPECT_EQ(p.x, expected[handle].x) << handle;
        EXPECT_EQ(p.y, expected[handle].y) << handle;
        // The numbering alternates corners and sides, starting with a corner at 0, so the even
        // handles are the corners.
        EXPECT_EQ(box_handle_is_corner(handle), handle % 2 == 0) << handle;
    }
}

TEST(BoxHandles, the_handle_lands_where_it_was_dragged_at_any_corner)
{
    // Only holds without the aspect are tried. Keeping the aspect forces one factor on both axes,
    // and the corner may then land away from the pointer.
    for (int handle : {HANDLE_TOP_LEFT, HANDLE_TOP_RIGHT, HANDLE_BOTTOM_RIGHT, HANDLE_BOTTOM_LEFT})
        for (ScaleHold hold : {plain, centred}) {
            Point to{137.5, 61.25};
            Point landed = affine_apply(box_handle_scale(wide, handle, to, hold, 1.0),
                                        box_handle_point(wide, handle));
            EXPECT_NEAR(landed.x, to.x, 1e-9) << handle;
            EXPECT_NEAR(landed.y, to.y, 1e-9) << handle;
        }
}

// A drag from one point to another about a centre, with the signed angle in degrees that it should
// give. A step of 0 leaves the angle as it is; another step rounds it to a multiple.
struct TurnCase {
    const char *name;
    Point from, to;
    double step, degrees;
};

// From (-10, 1) to (-10, -1) the directions are about 174.29 and -174.29 degrees. Their plain
// difference is -348.58, which has to be brought back to 11.42. With a step of 15, an angle of
// 5.71 becomes 0 and one of 16.70 becomes 15. A start on the centre has no direction, so it gives
// 0.
const TurnCase turn_cases[] = {
    {"a_quarter_clockwise_on_the_screen", {10, 0}, {0, 10}, 0, 90},
    {"a_quarter_back", {10, 0}, {0, -10}, 0, -90},
    {"a_half_is_positive", {10, 0}, {-10, 0}, 0, 180},
    {"across_the_negative_axis_stays_small", {-10, 1}, {-10, -1}, 0, 11.421186274},
    {"a_step_rounds_down", {10, 0}, {10, 1}, 15, 0},
    {"a_step_rounds_up", {10, 0}, {10, 3}, 15, 15},
    {"from_the_centre_no_turn", {0, 0}, {0, 10}, 0, 0},
};

class Turn : public testing::TestWithParam<TurnCase>
{
};

TEST_P(Turn, measures_the_angle_about_the_centre)
{
    const TurnCase &c = GetParam();
    EXPECT_NEAR(turn_degrees({0, 0}, c.from, c.to, c.step), c.degrees, 1e-6);
    /* The same about any other centre. */
    Point shift{-40, 25};
    EXPECT_NEAR(turn_degrees(shift, c.from + shift, c.to + shift, c.step), c.degrees, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, Turn, testing::ValuesIn(turn_cases),
                         [](const testing::TestParamInfo<TurnCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

} // namespace
