/*
 * View navigation in the real window: the wheel through real X button
 * events, zooming about the pointer, zoom to fit, and the scroll bars' range.
 */
#include <X11/keysym.h>
#include <gdk/gdkkeysyms.h>
#include <cmath>
#include <vector>

#include "canvas_input.h"
#include "editor_window.h"
#include "x_input.h"

namespace
{

// Stands for no modifier; wheel() then sends no key events at all.
const int NO_KEY = 0;

// Keeps the pointer over the canvas, because real button events go to the window under the
// pointer, and leaves no modifier held for the next test.
class Navigation : public EditorWindow
{
  protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        x_move_pointer_to(canvas->window, pointer_x, pointer_y);
    }

    // The key state belongs to the X server and outlives a test, so a Shift or Control left down
    // would turn the next plain notch into a sideways scroll or a zoom. Both are released whether
    // or not the test pressed them.
    void TearDown() override
    {
        for (unsigned key : {XK_Shift_L, XK_Control_L})
            x_key(key, false);
    }

    /* One notch of the real wheel (button 4 up, 5 down) with a key held. */
    static void wheel(int button, unsigned key = NO_KEY)
    {
        // The key goes down before the button and up after it, so that the button event carries
        // the modifier in its state.
        if (key != NO_KEY)
            x_key(key, true);
        // X reports one notch as a press and a release of the button.
        x_pointer_button(button, true);
        x_pointer_button(button, false);
        if (key != NO_KEY)
            x_key(key, false);
    }

    // The page size is in world units: a canvas 600 pixels wide must give a page of 150 at zoom 4
    // and of 4800 at zoom 0.125.
    static void expect_bars_show_the_view()
    {
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(hscr)), scroll[0]);
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(vscr)), scroll[1]);
        EXPECT_DOUBLE_EQ(GTK_ADJUSTMENT(hsa)->page_size, can_width / zoom);
        EXPECT_DOUBLE_EQ(GTK_ADJUSTMENT(vsa)->page_size, can_height / zoom);
    }

    const int pointer_x = 123, pointer_y = 77; /* canvas pixels */
};

struct WheelCase {
    const char *name;
    int button;
    unsigned key;
    double zoom;
    // Indexes scroll[]; 1 - axis is then the coordinate that must stay still.
    int axis;      /* 0 x, 1 y */
    int direction; /* +1: towards larger world coordinates */
};

// The view must move 40 / zoom world units: 40 at zoom 1, 10 at zoom 4 and 320 at zoom 0.125.
const WheelCase wheel_cases[] = {
    {"down_scrolls_down", 5, NO_KEY, 1, 1, +1},
    {"up_scrolls_up", 4, NO_KEY, 1, 1, -1},
    {"shift_down_scrolls_right", 5, XK_Shift_L, 1, 0, +1},
    {"shift_up_scrolls_left", 4, XK_Shift_L, 1, 0, -1},
    {"down_at_zoom_4", 5, NO_KEY, 4, 1, +1},
    {"shift_down_at_zoom_one_eighth", 5, XK_Shift_L, 0.125, 0, +1},
};

class Wheel : public Navigation, public ::testing::WithParamInterface<WheelCase>
{
};

/* A notch moves the picture 40 pixels at every zoom; the bars move with it. */
TEST_P(Wheel, one_notch_moves_view_bars_and_picture_together)
{
    const WheelCase &c = GetParam();
    zoom = c.zoom;
    zoom_clicked(nullptr, GINT_TO_POINTER(-1)); /* redraws at this zoom */
    // With snapping on, the clicked ends could land on grid points and the line could miss the
    // pixel read below.
    snap_to_grid = 0;
    choose_tool(1);
    click(300, 200); /* a short horizontal line through canvas pixel (310, 200) */
    click(320, 200);
    choose_tool(0);
    const int x0 = 310, y0 = 200;
    double before[2] = {scroll[0], scroll[1]};
    uint32_t line = back_buffer_pixel(x0, y0); /* lighter when the view shows under a pixel of it */
    // White here would mean there is no line, and the last comparison could then pass on empty
    // background.
    ASSERT_NE(line, 0xffffffu);

    wheel(c.button, c.key);

    EXPECT_DOUBLE_EQ(scroll[c.axis], before[c.axis] + c.direction * 40 / c.zoom);
    EXPECT_EQ(scroll[1 - c.axis], before[1 - c.axis]);
    expect_bars_show_the_view();
    // The picture moves against the view. Scrolling down takes the line from y 200 to 160, and
    // scrolling left takes it from x 310 to 350. The zoom drops out, since 40 / zoom world units
    // are 40 pixels again.
    int x1 = x0 - (c.axis == 0 ? c.direction * 40 : 0);
    int y1 = y0 - (c.axis == 1 ? c.direction * 40 : 0);
    EXPECT_EQ(back_buffer_pixel(x1, y1), line) << "the line moved 40 pixels";
}

INSTANTIATE_TEST_SUITE_P(Notches, Wheel, ::testing::ValuesIn(wheel_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// The world point under the pointer is read once, before the first notch, so any drift adds up
// over the whole sequence and must still stay within a pixel.
TEST_F(Navigation, ctrl_wheel_zooms_about_the_pointer_and_stops_at_the_limits)
{
    double wx, wy;
    picture_to_world(pointer_x, pointer_y, &wx, &wy);
    struct Step {
        int button;
        double zoom_after;
    };
    // Button 4 doubles the zoom and button 5 halves it. The repeated 8 and 0.125 are notches at a
    // limit, which must change nothing; the last notch shows that zooming in works again from the
    // lower limit.
    const Step steps[] = {{4, 2}, {4, 4},   {4, 8},    {4, 8},     {5, 4},     {5, 2},
                          {5, 1}, {5, 0.5}, {5, 0.25}, {5, 0.125}, {5, 0.125}, {4, 0.25}};
    for (const Step &step : steps) {
        wheel(step.button, XK_Control_L);
        SCOPED_TRACE(testing::Message() << "zoom " << step.zoom_after);
        // The zooms are powers of two, which a double holds exactly, so no tolerance is needed.
        EXPECT_EQ(zoom, step.zoom_after);
        int px, py;
        world_to_picture(wx, wy, &px, &py);
        EXPECT_LE(std::abs(px - pointer_x), 1);
        EXPECT_LE(std::abs(py - pointer_y), 1);
        expect_bars_show_the_view();
        // The zoom-in button must be greyed at 8 and the zoom-out menu item at 0.125, and both be
        // usable in between. The != 0 turns GTK's flag into a bool for the comparison.
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(tool_zoomin) != 0, zoom < 8);
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(zoom_out1) != 0, zoom > 0.125);
    }
}

/* ---- the zoom controls keep the centre of the view ---- */

struct ZoomControlCase {
    const char *name;
    // Holds the address of the widget variable, which is read when the test runs, so the table can
    // be built before the widgets exist.
    GtkWidget **control; /* a menu item or a tool button; null: the key below */
    unsigned key, modifier;
    double zoom_before, zoom_after;
};

// Where both zooms are equal the control is used at a limit, and the test then also demands an
// unchanged origin.
const ZoomControlCase zoom_control_cases[] = {
    {"zoom_in_button", &tool_zoomin, 0, 0, 1, 2},
    {"zoom_in_menu", &zoom_in1, 0, 0, 0.5, 1},
    {"zoom_out_button", &tool_zoomout, 0, 0, 4, 2},
    {"zoom_out_menu", &zoom_out1, 0, 0, 1, 0.5},
    {"zoom_100_button", &tool_zoom100, 0, 0, 8, 1},
    {"zoom_100_menu", &zoom_reset1, 0, 0, 0.25, 1},
    {"plus_key", nullptr, XK_plus, XK_Shift_L, 1, 2},
    {"equals_key", nullptr, XK_equal, 0, 2, 4},
    {"keypad_plus_key", nullptr, XK_KP_Add, 0, 0.125, 0.25},
    {"minus_key", nullptr, XK_minus, 0, 1, 0.5},
    {"keypad_minus_key", nullptr, XK_KP_Subtract, 0, 0.5, 0.25},
    {"one_key", nullptr, XK_1, 0, 4, 1},
    {"plus_key_at_the_limit", nullptr, XK_equal, 0, 8, 8},
    {"minus_key_at_the_limit", nullptr, XK_minus, 0, 0.125, 0.125},
};

class ZoomControl : public Navigation, public ::testing::WithParamInterface<ZoomControlCase>
{
};

/* The world point in the middle of the canvas. */
void view_centre(double *wx, double *wy)
{
    *wx = scroll[0] + can_width / 2.0 / zoom;
    *wy = scroll[1] + can_height / 2.0 / zoom;
}

TEST_P(ZoomControl, keeps_the_centre_of_the_view_where_it_is)
{
    const ZoomControlCase &c = GetParam();
    zoom = c.zoom_before;
    // An uneven origin, different on each axis, so that a zoom that resets the view or mixes up
    // the axes can't pass.
    scroll[0] = -37.25;
    scroll[1] = 410.5;
    zoom_clicked(nullptr, GINT_TO_POINTER(-1)); /* shows this view */
    // The zoom keys work from the canvas; with the focus in the width field they would be typed
    // there.
    gtk_widget_grab_focus(canvas);
    double cx, cy;
    view_centre(&cx, &cy);
    double origin[2] = {scroll[0], scroll[1]};

    if (c.control == nullptr)
        x_stroke(c.key, c.modifier);
    else if (GTK_IS_MENU_ITEM(*c.control))
        gtk_menu_item_activate(GTK_MENU_ITEM(*c.control));
    else
        click_tool_item(*c.control);

    EXPECT_EQ(zoom, c.zoom_after);
    double wx, wy;
    view_centre(&wx, &wy);
    // The origin has to move to keep the centre. With a canvas 600 pixels wide, going from zoom 1
    // to 2 halves the half-width from 300 to 150 units, so scroll[0] goes from -37.25 to 112.75
    // while the centre stays at 262.75.
    EXPECT_NEAR(wx, cx, 1e-9);
    EXPECT_NEAR(wy, cy, 1e-9);
    if (c.zoom_after == c.zoom_before) {
        EXPECT_EQ(scroll[0], origin[0]) << "at a limit the view stays exactly";
        EXPECT_EQ(scroll[1], origin[1]);
    }
    expect_bars_show_the_view();
}

INSTANTIATE_TEST_SUITE_P(Controls, ZoomControl, ::testing::ValuesIn(zoom_control_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(Navigation, the_zoom_keys_type_into_the_width_field_instead)
{
    gtk_widget_grab_focus(spin_width);
    // Selects the whole text, so that the first key replaces it and the entry ends up as exactly
    // "1-".
    gtk_editable_select_region(GTK_EDITABLE(spin_width), 0, -1);
    x_stroke(XK_1);
    x_stroke(XK_minus);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin_width)), "1-");
    // The minus key is the telling one: as a zoom key it would give 0.5, while the 1 key would
    // leave zoom 1 as it is.
    EXPECT_EQ(zoom, 1.0);
    gtk_widget_grab_focus(canvas);
    x_stroke(XK_minus, XK_Control_L);
    EXPECT_EQ(zoom, 1.0) << "with Ctrl the key is no zoom key";
}

/* ---- zoom to fit ---- */

/* An element given by two world points: a line, or an ellipse's centre and corner. */
struct Shape {
    bool ellipse;
    double x0, y0, x1, y1;
};

struct FitCase {
    const char *name;
    std::vector<Shape> drawing;
    double zoom; /* expected */
};

// The fit picks the largest power of two that has room. The line of 100 units takes 400 pixels at
// zoom 4 but 800 at zoom 8; the drawing 3000 units wide takes 375 at zoom 0.125 but 750 at 0.25.
const FitCase fit_cases[] = {
    {"one_line", {{false, 100, 100, 200, 100}}, 4},
    {"far_away", {{false, 20000, -30000, 20250, -29900}}, 2},
    {"negative_coordinates",
     {{true, -5000, -3000, -4950, -2980}, {false, -4900, -3000, -4900, -2950}},
     4},
    {"wider_than_the_view_at_every_larger_zoom",
     {{false, -1000, 0, 2000, 0}, {true, 0, 0, 400, 300}},
     0.125},
};

class ZoomToFit : public Navigation, public ::testing::WithParamInterface<FitCase>
{
};

// Puts the element straight into elems without asking for a redraw; the fit that follows draws it.
void add_shape(const Shape &shape)
{
    // The casts give both branches one type, which the conditional operator needs.
    CElem *elem = shape.ellipse ? static_cast<CElem *>(new CElemEllipse())
                                : static_cast<CElem *>(new CElemLines(0));
    elem->addPoint(0, shape.x1, shape.y1);
    elem->addPoint(0, shape.x0, shape.y0);
    elem->selected = 1; /* shows its handles */
    elems.push_back(elem);
}

TEST_P(ZoomToFit, shows_every_handle_inside_the_canvas)
{
    for (const Shape &shape : GetParam().drawing)
        add_shape(shape);
    click_tool_item(tool_zoomfit);
    EXPECT_EQ(zoom, GetParam().zoom);
    expect_bars_show_the_view();
    for (const CElem *elem : elems) {
        unsigned count = 0;
        // The array belongs to the caller and is freed below. The checks in between are EXPECTs,
        // which don't leave the function, so the delete is reached even when one fails.
        CElem::tPoint *handles = elem->boundary(&count);
        for (unsigned i = 0; i < count; i++) {
            int px, py;
            world_to_picture(handles[i].x, handles[i].y, &px, &py);
            /* A handle reaches 5 pixels from its point. */
            EXPECT_GE(px, 5);
            EXPECT_LT(px, can_width - 5);
            EXPECT_GE(py, 5);
            EXPECT_LT(py, can_height - 5);
            // Reads the left edge of the handle, 5 pixels from its point.
            EXPECT_EQ(back_buffer_pixel(px - 5, py), 0x000000u) << "its frame shows";
        }
        delete[] handles;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, ZoomToFit, ::testing::ValuesIn(fit_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

/* ---- the margins of zoom to fit ---- */

const int FIT_MARGIN = 16; /* pixels left free on each side of a fitted drawing */

struct MarginCase {
    const char *name;
    bool vertical; /* the drawing's long side runs down, against the canvas height */
    int excess;    /* pixels by which the drawing at zoom 2 overfills the room within margins */
    int pen;       /* the line's width, whose half reaches beyond its ends */
    double zoom;   /* expected */
};

// An excess of 0 fits exactly and keeps zoom 2; an excess of 2 pixels must drop the fit to zoom 1.
const MarginCase margin_cases[] = {
    {"fills_the_width_within_the_margins", false, 0, 1, 2},
    {"a_pixel_too_wide_for_the_margins", false, 2, 1, 1},
    {"fills_the_height_within_the_margins", true, 0, 1, 2},
    {"a_pixel_too_high_for_the_margins", true, 2, 1, 1},
    {"a_wide_pen_fills_the_width", false, 0, 20, 2},
    {"a_wide_pen_makes_it_too_wide", false, 2, 20, 1},
};

class FitMargins : public Navigation, public ::testing::WithParamInterface<MarginCase>
{
};

/* A line whose extent, its pen included, takes the room within the margins at zoom 2
 * plus `excess` pixels; the fit takes the largest zoom that leaves the margins free. */
TEST_P(FitMargins, the_fit_leaves_sixteen_pixels_free_around_the_drawing)
{
    const MarginCase &c = GetParam();
    // With a canvas 700 pixels wide the room is 668, so an excess of 0 gives an extent of 334
    // units. A pen of 20 leaves a length of 314: the line runs from 300 to 614 and its ink from
    // 290 to 624.
    int room = (c.vertical ? can_height : can_width) - 2 * FIT_MARGIN;
    double extent = (room + c.excess) / 2.0; /* world units at zoom 2 */
    double length = extent - c.pen;          /* the pen adds half its width at either end */
    double x0 = 300, y0 = -200;
    add_shape({false, x0, y0, c.vertical ? x0 : x0 + length, c.vertical ? y0 + length : y0});
    elems[0]->width = c.pen;
    // add_shape() selects what it adds; without handles, the line and its pen alone are measured.
    elems[0]->selected = 0;
    /* A hidden element far away counts for nothing. */
    add_shape({false, 90000, 90000, 90100, 90000});
    // If it counted, the drawing would be some 90000 units wide and the fit would end at the
    // smallest zoom.
    elems[1]->visible = 0;

    gtk_menu_item_activate(GTK_MENU_ITEM(zoom_fit1));

    EXPECT_EQ(zoom, c.zoom);
    double low = (c.vertical ? y0 : x0) - c.pen / 2.0;
    double origin = c.vertical ? scroll[1] : scroll[0];
    int size = c.vertical ? can_height : can_width;
    // Both gaps are in canvas pixels, from the canvas edge to the ink. The half pixel of tolerance
    // below leaves room for an origin rounded to a pixel.
    double free_before = (low - origin) * zoom;
    double free_after = size - (low + extent - origin) * zoom;
    EXPECT_GE(free_before, FIT_MARGIN - 0.5);
    EXPECT_GE(free_after, FIT_MARGIN - 0.5);
    EXPECT_NEAR(free_before, free_after, 1.0) << "centred";
}

INSTANTIATE_TEST_SUITE_P(Drawings, FitMargins, ::testing::ValuesIn(margin_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(Navigation, zoom_to_fit_centres_a_drawing_too_large_for_the_smallest_zoom)
{
    // 40000 units still take 5000 pixels at zoom 0.125, so the ends can't show; the middle, world
    // point (0, 0), must be at the centre of the canvas.
    add_shape({false, -20000, 0, 20000, 0});
    gtk_menu_item_activate(GTK_MENU_ITEM(zoom_fit1));
    EXPECT_EQ(zoom, 0.125);
    int px, py;
    world_to_picture(0, 0, &px, &py);
    EXPECT_LE(std::abs(px - can_width / 2), 1);
    EXPECT_LE(std::abs(py - can_height / 2), 1);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(tool_zoomout));
}

TEST_F(Navigation, zoom_to_fit_of_an_empty_drawing_goes_back_to_the_start)
{
    wheel(4, XK_Control_L);
    wheel(5);
    // Makes sure the view has really left the origin, or the checks below would prove nothing.
    ASSERT_NE(scroll[1], 0.0);
    gtk_accel_groups_activate(G_OBJECT(window), GDK_5, (GdkModifierType)0);
    EXPECT_EQ(zoom, 1.0);
    EXPECT_EQ(scroll[0], 0.0);
    EXPECT_EQ(scroll[1], 0.0);
    expect_bars_show_the_view();
}

/* ---- the scroll range ---- */

TEST_F(Navigation, the_bar_reaches_what_is_drawn_far_away_and_shrinks_back_after_it_goes)
{
    snap_to_grid = 0;
    for (int i = 0; i < 3; i++)
        gtk_menu_item_activate(GTK_MENU_ITEM(zoom_out1));
    ASSERT_EQ(zoom, 0.125);
    // The signal returns a value, so the emit call needs a place to store it, though the test
    // doesn't use it.
    gboolean handled;
    // Scrolls until the right edge passes 10100. World x 10000 then lies at least 12 pixels inside
    // the canvas at this zoom and can be clicked.
    while (scroll[0] + can_width / zoom < 10100)
        g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_END, 1e9, &handled);
    choose_tool(1);
    int px = (int)((10000 - scroll[0]) * zoom);
    click(px, 100);
    click(px - 40, 100);
    // The click falls on a whole pixel, which is 8 world units wide at zoom 0.125.
    ASSERT_NEAR(point_of(elems[0], 1).x, 10000, 1 / zoom) << "within a pixel";

    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, 0.0, &handled);
    ASSERT_EQ(scroll[0], 0.0);
    GtkAdjustment *bar = GTK_ADJUSTMENT(hsa);
    EXPECT_GE(bar->upper, 10000.0) << "the bar still reaches the line";
    EXPECT_DOUBLE_EQ(bar->page_size, can_width / zoom);

    // With the line gone, the fit below recomputes the range for an empty drawing, and the upper
    // end must drop from at least 10000 to 1500.
    gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, (GdkModifierType)0);
    ASSERT_TRUE(elems.empty());
    gtk_menu_item_activate(GTK_MENU_ITEM(zoom_fit1)); /* zoom 1 at the origin */
    EXPECT_EQ(bar->lower, -1500.0);
    EXPECT_EQ(bar->upper, 1500.0);
    EXPECT_EQ(GTK_ADJUSTMENT(vsa)->lower, -1500.0);
    EXPECT_EQ(GTK_ADJUSTMENT(vsa)->upper, 1500.0);
    expect_bars_show_the_view();
}

TEST_F(Navigation, the_bars_keep_their_built_range_until_the_view_first_changes)
{
    GtkAdjustment *bar = GTK_ADJUSTMENT(hsa);
    gtk_window_resize(GTK_WINDOW(window), 700, 500);
    // The resize arrives through later events, so the loop runs them until the canvas has grown,
    // and gives up after 100 tries.
    for (int tries = 0; tries < 100 && can_width < 650; tries++) {
        run_pending_events();
        g_usleep(5000);
    }
    // The canvas is larger by now, yet the page size is still the built one; the notch below is
    // the first change of the view and brings it up to date.
    EXPECT_EQ(bar->page_size, 100.0);
    EXPECT_EQ(bar->upper, 1500.0);
    wheel(5);
    EXPECT_DOUBLE_EQ(bar->page_size, can_width / zoom);
}

} // namespace
