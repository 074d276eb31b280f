/*
 * The Select tool's handles with real input: a drag of a corner or side
 * handle scales the picks (Shift keeps the aspect, Ctrl scales about the
 * centre, snapping takes the handle to the grid), a second click switches
 * to turning, the status bar shows the size or the angle, Object > Scale
 * Line Widths decides the widths, every drag is one step, Escape or the right
 * button gives the picks back, the drag's picture is a full redraw's after
 * every motion, and a drag past the canvas edge scrolls the view.
 */
#include <X11/keysym.h>
#include <cmath>

#include "full_redraw_reference.h"
#include "real_editor.h"
#include "window/interface.h"
#include "window/tools/handles.h"

namespace
{

/* A filled rectangle from (x1, y1) to (x2, y2), corners clockwise from the top left. */
CElem *filled_rectangle(double x1, double y1, double x2, double y2)
{
    CElem *rectangle = new CElemPolygon(0);
    for (CElem::tPoint p : {CElem::tPoint{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
        rectangle->addPoint(rectangle->npoints, p.x, p.y);
    rectangle->filled = 1;
    return rectangle;
}

/* Canvas pixels of the handles around the box (100, 100) to (200, 150): each lies 12
 * pixels out from the box. */
const int TOP_LEFT_X = 88, TOP_Y = 88, RIGHT_X = 212, MIDDLE_Y = 125, BOTTOM_Y = 162;

/* One picked rectangle from (100, 100) to (200, 150) of width 4, at zoom 1 with no
 * snapping, under the Select tool. */
class Handles : public RealEditor
{
  protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        snap_to_grid = 0;
        elems.push_back(filled_rectangle(100, 100, 200, 150));
        elems[0]->width = 4;
        real_tool(0);
        real_click(150, 125);
        steps = history_undo_count();
        before = drawing_state();
    }

    /* Presses at (x1, y1), moves half way, presses the keys, moves to (x2, y2) and stops
     * there with the button and the keys still down. */
    static void hold_drag(int x1, int y1, int x2, int y2, std::initializer_list<unsigned> keys)
    {
        pointer_to(x1, y1);
        x_pointer_button(1, true);
        pointer_to((x1 + x2) / 2, (y1 + y2) / 2);
        for (unsigned key : keys)
            x_key(key, true);
        pointer_to(x2, y2);
    }
    static void let_go(std::initializer_list<unsigned> keys)
    {
        x_pointer_button(1, false);
        for (unsigned key : keys)
            x_key(key, false);
    }
    /* A click that the toolkit does not take as the second half of a double click (which
     * edits points): it comes once the double-click time has passed. */
    static void click_again(int x, int y)
    {
        gint double_click_ms = 250;
        g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &double_click_ms,
                     nullptr);
        gint64 until = g_get_monotonic_time() + gint64(double_click_ms + 50) * 1000;
        while (g_get_monotonic_time() < until) {
            while (gtk_events_pending())
                gtk_main_iteration();
            g_usleep(5000);
        }
        real_click(x, y);
    }
    static void drag_with(int x1, int y1, int x2, int y2, std::initializer_list<unsigned> keys)
    {
        hold_drag(x1, y1, x2, y2, keys);
        let_go(keys);
    }

    static std::vector<WorldPoint> corners(size_t i = 0)
    {
        std::vector<WorldPoint> points;
        for (unsigned k = 0; k < elems[i]->npoints; k++)
            points.push_back(point_of(elems[i], k));
        return points;
    }

    /* The position label at the status bar's left, once the newest text shows. */
    std::string position_label() const
    {
        for (int i = 0; i < 12; i++) {
            run_pending_events();
            g_usleep(5000);
        }
        gpointer label =
            g_object_get_data(G_OBJECT(lookup_widget(window, "statusbar1")), "position-label");
        return gtk_label_get_text(GTK_LABEL(label));
    }

    /* The window after its updates against the back buffer: what a motion queued. */
    static std::string window_differences()
    {
        run_pending_events();
        gdk_display_sync(gdk_display_get_default());
        return pixel_differences(rgb_pixels(canvas->window), rgb_pixels(bbuf));
    }

    size_t steps = 0;
    std::vector<std::string> before;
};

struct ScaleCase {
    const char *name;
    int x, y;   /* the handle's pixel */
    int dx, dy; /* how far the pointer goes */
    unsigned key;
    bool snap;
    WorldPoint top_left, bottom_right;
};

class HandleScale : public Handles, public testing::WithParamInterface<ScaleCase>
{
};

const ScaleCase scale_cases[] = {
    {"corner_both_ways", RIGHT_X, BOTTOM_Y, 50, 50, 0, false, {100, 100}, {250, 200}},
    {"shift_keeps_the_aspect",
     RIGHT_X,
     BOTTOM_Y,
     50,
     10,
     XK_Shift_L,
     false,
     {100, 100},
     {250, 175}},
    {"ctrl_about_the_centre", RIGHT_X, BOTTOM_Y, 50, 25, XK_Control_L, false, {50, 75}, {250, 175}},
    {"side_one_way", RIGHT_X, MIDDLE_Y, 50, 30, 0, false, {100, 100}, {250, 150}},
    {"top_left_corner_keeps_the_bottom_right",
     TOP_LEFT_X,
     TOP_Y,
     -20,
     30,
     0,
     false,
     {80, 130},
     {200, 150}},
    /* The handle's point (247, 203) goes to the grid point (240, 208). */
    {"snapped_to_the_grid", RIGHT_X, BOTTOM_Y, 47, 53, 0, true, {100, 100}, {240, 208}},
    {"through_the_opposite_corner_mirrors",
     RIGHT_X,
     BOTTOM_Y,
     -150,
     -75,
     0,
     false,
     {100, 100},
     {50, 75}},
};

TEST_P(HandleScale, scales_the_picks_as_one_step)
{
    const ScaleCase &c = GetParam();
    snap_to_grid = c.snap;
    std::initializer_list<unsigned> none = {}, one = {c.key};
    drag_with(c.x, c.y, c.x + c.dx, c.y + c.dy, c.key != 0 ? one : none);
    EXPECT_EQ(corners(), (std::vector<WorldPoint>{{c.top_left.x, c.top_left.y},
                                                  {c.bottom_right.x, c.top_left.y},
                                                  {c.bottom_right.x, c.bottom_right.y},
                                                  {c.top_left.x, c.bottom_right.y}}));
    EXPECT_TRUE(elems[0]->selected);
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(menu_label(undo1), "_Undo Scale");
}

INSTANTIATE_TEST_SUITE_P(Drags, HandleScale, testing::ValuesIn(scale_cases),
                         [](const testing::TestParamInfo<ScaleCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_F(Handles, shift_held_before_the_press_takes_the_handle_and_keeps_the_aspect)
{
    x_key(XK_Shift_L, true);
    drag_with(RIGHT_X, BOTTOM_Y, RIGHT_X + 100, BOTTOM_Y, {});
    x_key(XK_Shift_L, false);
    EXPECT_EQ(point_of(elems[0], 2), (WorldPoint{300, 200}));
    EXPECT_TRUE(elems[0]->selected) << "no rectangle picked";
}

TEST_F(Handles, a_scale_undoes_and_redoes_exactly)
{
    drag_with(RIGHT_X, BOTTOM_Y, RIGHT_X + 37, BOTTOM_Y - 20, {});
    std::vector<std::string> scaled = drawing_state();
    undo_key();
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
    redo_key();
    EXPECT_EQ(first_difference(drawing_state(), scaled), "none");
}

TEST_F(Handles, escape_or_the_right_button_puts_the_picks_back_with_no_step)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "right button");
        hold_drag(RIGHT_X, BOTTOM_Y, RIGHT_X + 60, BOTTOM_Y + 40, {});
        ASSERT_NE(first_difference(drawing_state(), before), "none") << "the drag scaled";
        if (escape) {
            real_keys({XK_Escape});
        } else {
            x_pointer_button(3, true);
            x_pointer_button(3, false);
        }
        pointer_to(RIGHT_X + 90, BOTTOM_Y + 90); /* the rest of the drag changes nothing */
        let_go({});
        EXPECT_EQ(first_difference(drawing_state(), before), "none");
        EXPECT_EQ(history_undo_count(), steps);
    }
}

TEST_F(Handles, a_click_on_a_handle_is_a_click_at_its_point)
{
    real_click(RIGHT_X, BOTTOM_Y); /* nothing lies there */
    EXPECT_FALSE(elems[0]->selected);
    elems[0]->selected = 1; /* as before, but for the picks */
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
}

TEST_F(Handles, the_status_bar_shows_the_new_size_then_the_angle)
{
    hold_drag(RIGHT_X, BOTTOM_Y, RIGHT_X + 50, BOTTOM_Y + 25, {});
    EXPECT_EQ(position_label(), "150 x 75");
    let_go({});
    click_again(150, 125); /* the second click: the handles turn */
    hold_drag(RIGHT_X + 50, TOP_Y, 224, 224, {XK_Control_L}); /* about (175, 137.5) */
    EXPECT_EQ(position_label(), "90\u00b0");
    let_go({XK_Control_L});
}

TEST_F(Handles, a_turn_by_ninety_degrees_with_ctrl_matches_rotate_clockwise)
{
    click_again(150, 125); /* the second click on the picked rectangle */
    /* At the top right corner, shown at (212, 88), the pointer turns about the centre
     * (150, 125) from 62 right and 37 up of it to 37 right and 62 down. */
    drag_with(RIGHT_X, TOP_Y, 187, 187, {XK_Control_L});
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(menu_label(undo1), "_Undo Rotate");
    std::vector<WorldPoint> turned = corners();
    undo_key();
    gtk_menu_item_activate(GTK_MENU_ITEM(lookup_widget(window, "rotate_clockwise1")));
    std::vector<WorldPoint> expected = corners();
    ASSERT_EQ(turned.size(), expected.size());
    for (size_t i = 0; i < turned.size(); i++) {
        EXPECT_NEAR(turned[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(turned[i].y, expected[i].y, 1e-9) << i;
    }
}

TEST_F(Handles, another_second_click_scales_again_and_picking_another_resets)
{
    click_again(150, 125);
    click_again(150, 125); /* back to scaling */
    drag_with(RIGHT_X, MIDDLE_Y, RIGHT_X + 50, MIDDLE_Y, {});
    EXPECT_EQ(point_of(elems[0], 2), (WorldPoint{250, 150})) << "the side handle scaled";
    undo_key();

    elems.push_back(filled_rectangle(300, 300, 340, 340));
    click_again(150, 125); /* turning */
    real_click(320, 320);  /* another one picked */
    click_again(150, 125); /* the first again, newly picked: scaling */
    drag_with(RIGHT_X, BOTTOM_Y, RIGHT_X + 50, BOTTOM_Y + 50, {});
    EXPECT_EQ(point_of(elems[0], 2), (WorldPoint{250, 200}));
}

TEST_F(Handles, the_centre_cross_moves_where_the_picks_turn_about)
{
    click_again(150, 125);
    drag_with(150, 125, 100, 150, {}); /* the cross to the bottom left corner */
    EXPECT_EQ(history_undo_count(), steps) << "moving the cross changes no element";
    /* From the bottom right corner's handle, 112 right and 12 down of the cross, a
     * quarter turn to 12 left and 112 down. */
    drag_with(RIGHT_X, BOTTOM_Y, 88, 262, {XK_Control_L});
    EXPECT_NEAR(point_of(elems[0], 2).x, 100, 1e-9);
    EXPECT_NEAR(point_of(elems[0], 2).y, 250, 1e-9);
}

TEST_F(Handles, scale_line_widths_decides_whether_the_width_scales)
{
    GtkCheckMenuItem *item = GTK_CHECK_MENU_ITEM(scale_widths1);
    EXPECT_TRUE(gtk_check_menu_item_get_active(item)) << "on at start";
    for (bool scale : {true, false}) {
        SCOPED_TRACE(scale ? "on" : "off");
        gtk_check_menu_item_set_active(item, scale);
        /* Twice the size each way, about the centre. */
        drag_with(RIGHT_X, BOTTOM_Y, RIGHT_X + 50, BOTTOM_Y + 25, {XK_Control_L});
        EXPECT_EQ(point_of(elems[0], 2), (WorldPoint{250, 175}));
        EXPECT_EQ(elems[0]->width, scale ? 8 : 4);
        undo_key();
    }
}

TEST_F(Handles, the_drag_picture_equals_a_full_redraw)
{
    /* Unpicked elements below and above the picked one. */
    elems.insert(elems.begin(), filled_rectangle(60, 60, 120, 120));
    elems.push_back(filled_rectangle(180, 130, 240, 190));
    elems.back()->bg = {60000, 20000, 20000};
    redraw();
    hold_drag(RIGHT_X, BOTTOM_Y, RIGHT_X + 41, BOTTOM_Y + 23, {});
    EXPECT_EQ(window_differences(), "") << "the window shows the scaling";
    EXPECT_EQ(differences_from_full_redraw(), "") << "scaling";
    let_go({});
    real_click(150, 110); /* the second click: the handles turn */
    hold_drag(RIGHT_X + 41, TOP_Y, 250, 250, {});
    EXPECT_EQ(window_differences(), "") << "the window shows the turning";
    EXPECT_EQ(differences_from_full_redraw(), "") << "turning";
    let_go({});
    EXPECT_EQ(differences_from_full_redraw(), "") << "after the release";
}

/* A drag of one handle of the one picked rectangle, 160 by 70 with its top left corner at
 * O, over an unpicked rectangle below it and an unpicked ellipse above it.  Pixels are
 * from O. */
enum Place {
    IN_THE_MIDDLE,       /* O at (100, 100) */
    ACROSS_TOP_LEFT,     /* O at (-60, -30): the rectangle crosses the left and top edges */
    ACROSS_BOTTOM_RIGHT, /* it crosses the right and bottom edges */
};

struct PictureCase {
    const char *name;
    bool turn; /* a second click first: the rings turn the rectangle */
    Place place;
    bool interleaved;            /* a second pick inside the first, on top, and between the two an
                                    unpicked triangle across the part of the canvas they change */
    std::vector<GdkPoint> stops; /* the press, then where the pointer stops */
};

GdkPoint origin_at(Place place)
{
    switch (place) {
    case ACROSS_TOP_LEFT:
        return {-60, -30};
    case ACROSS_BOTTOM_RIGHT:
        return {can_width - 100, can_height - 40};
    default:
        return {100, 100};
    }
}

class HandleDragPicture : public Handles, public testing::WithParamInterface<PictureCase>
{
  protected:
    void SetUp() override
    {
        Handles::SetUp();
        const PictureCase &c = GetParam();
        origin = origin_at(c.place);
        for (CElem *elem : elems) /* the fixture's rectangle */
            delete elem;
        elems.clear();
        elems.push_back(at_origin(-40, -30, 60, 40));
        elems.push_back(at_origin(0, 0, 160, 70));
        elems.push_back(ellipse_at_origin(190, 75, 60, 40));
        elems[1]->width = 4;
        elems[1]->selected = 1;
        elems[2]->bg = {60000, 20000, 20000};
        elems[2]->width = 7; /* outlines cut by a surface's edge show most */
        elems[2]->dash = CElem::DASH_DASHED;
        if (c.interleaved) {
            elems.push_back(at_origin(20, 10, 50, 30));
            elems.back()->selected = 1;
            CElem *across = new CElemPolygon(0);
            for (CElem::tPoint p : {CElem::tPoint{-60, 20}, {100, -40}, {250, 120}})
                across->addPoint(across->npoints, origin.x + p.x, origin.y + p.y);
            across->width = 3;
            elems.insert(elems.begin() + 2, across);
        }
        redraw();
        if (c.turn) /* on the rectangle, on the canvas */
            click_again(origin.x + 80, origin.y + 35);
    }
    /* A filled ellipse about (cx, cy) from O, of half axes rx and ry. */
    CElem *ellipse_at_origin(int cx, int cy, int rx, int ry) const
    {
        CElem *ellipse = new CElemEllipse();
        ellipse->addPoint(0, origin.x + cx + rx, origin.y + cy + ry); /* a corner, */
        ellipse->addPoint(0, origin.x + cx, origin.y + cy);           /* the centre before it */
        ellipse->filled = 1;
        return ellipse;
    }
    CElem *at_origin(int x1, int y1, int x2, int y2) const
    {
        return filled_rectangle(origin.x + x1, origin.y + y1, origin.x + x2, origin.y + y2);
    }

    GdkPoint origin = {};
};

/* The window and the back buffer show a full redraw's picture after every motion: the
 * part the picks leave is cleared, what they reach is drawn, up to the canvas's edges. */
TEST_P(HandleDragPicture, every_motion_shows_a_full_redraw)
{
    const std::vector<GdkPoint> &stops = GetParam().stops;
    pointer_to(origin.x + stops[0].x, origin.y + stops[0].y);
    x_pointer_button(1, true);
    for (size_t i = 1; i < stops.size(); i++) {
        SCOPED_TRACE("stop " + std::to_string(i));
        pointer_to(origin.x + stops[i].x, origin.y + stops[i].y);
        EXPECT_EQ(window_differences(), "");
        EXPECT_EQ(differences_from_full_redraw(), "");
    }
    ASSERT_TRUE(handles_held()) << "the press took the handle";
    let_go({});
    EXPECT_EQ(differences_from_full_redraw(), "") << "after the release";
    EXPECT_EQ(history_undo_count(), steps + 1);
}

const PictureCase picture_cases[] = {
    /* From the bottom right square: larger twice, then smaller than at the start, then
     * mirrored through the opposite corner. */
    {"a_scale_that_grows_then_shrinks",
     false,
     IN_THE_MIDDLE,
     false,
     {{172, 82}, {212, 122}, {240, 150}, {120, 60}, {60, 40}, {-40, -30}}},
    {"a_scale_of_two_picks_with_an_element_between",
     false,
     IN_THE_MIDDLE,
     true,
     {{172, 82}, {212, 122}, {240, 150}, {120, 60}, {60, 40}, {-40, -30}}},
    /* From a ring about the centre (80, 35), over both unpicked elements. */
    {"a_turn",
     true,
     IN_THE_MIDDLE,
     false,
     {{-12, -12}, {60, -40}, {150, -20}, {170, 90}, {20, 100}}},
    {"a_turn_across_the_left_and_top_edges",
     true,
     ACROSS_TOP_LEFT,
     false,
     {{172, 82}, {100, 140}, {200, 40}, {150, 120}, {190, 60}}},
    {"a_turn_across_the_right_and_bottom_edges",
     true,
     ACROSS_BOTTOM_RIGHT,
     false,
     {{-12, -12}, {30, -60}, {80, -70}, {-60, 10}, {-40, 30}}},
};

INSTANTIATE_TEST_SUITE_P(Drags, HandleDragPicture, testing::ValuesIn(picture_cases),
                         [](const testing::TestParamInfo<PictureCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

/* Runs the main loop, timers included, for a while. */
void wait_ms(int milliseconds)
{
    gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
    while (g_get_monotonic_time() < end) {
        x_sync_and_flush_events();
        g_usleep(2000);
    }
}

struct EdgeCase {
    const char *name;
    bool right, below; /* the pointer goes 20 pixels past the canvas's right or bottom edge */
};

class HandleEdgeScroll : public Handles, public testing::WithParamInterface<EdgeCase>
{
};

/* Past the edge the view scrolls by whole steps of 16 pixels, as a Move drag's does, and
 * the dragged corner stays under the pointer's world point; the release stops it. */
TEST_P(HandleEdgeScroll, the_view_scrolls_and_the_corner_follows_the_pointer)
{
    const EdgeCase &c = GetParam();
    int x = c.right ? can_width + 20 : 300, y = c.below ? can_height + 20 : 300;
    hold_drag(RIGHT_X, BOTTOM_Y, x, y, {});
    wait_ms(400);
    double step = 16 / zoom;
    double scrolled[2] = {scroll[0], scroll[1]};
    EXPECT_GE(scrolled[0], c.right ? 2 * step : 0.0);
    EXPECT_GE(scrolled[1], c.below ? 2 * step : 0.0);
    EXPECT_EQ(std::fmod(scrolled[0] + scrolled[1], step), 0.0) << "whole steps";
    EXPECT_EQ(scrolled[0] == 0, !c.right);
    EXPECT_EQ(scrolled[1] == 0, !c.below);
    double wx, wy;
    picture_to_world(x, y, &wx, &wy);
    /* The corner at (200, 150) went as far as the pointer from the handle at (212, 162). */
    EXPECT_EQ(point_of(elems[0], 2), (WorldPoint{wx - 12, wy - 12}));
    EXPECT_EQ(differences_from_full_redraw(), "") << "during the scrolling";
    EXPECT_EQ(window_differences(), "");

    let_go({});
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

const EdgeCase edge_cases[] = {
    {"right", true, false},
    {"below", false, true},
    {"beyond_the_bottom_right_corner", true, true},
};

INSTANTIATE_TEST_SUITE_P(Sides, HandleEdgeScroll, testing::ValuesIn(edge_cases),
                         [](const testing::TestParamInfo<EdgeCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

} // namespace
