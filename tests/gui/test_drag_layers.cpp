/*
 * Drags through the cached layers: after every motion the back buffer holds,
 * byte for byte, what a full redraw of the same state gives, and the window
 * shows the back buffer although only the changed part of it is copied.
 * Real pointer motion and real buttons through XTest, as a user drags.
 */
#include <X11/keysym.h>
#include <functional>
#include <random>

#include "model/CElemText.h"
#include "canvas_input.h"
#include "editor_window.h"
#include "full_redraw_reference.h"
#include "test_paint_buffer.h"
#include "picture/layers.h"
#include "x_input.h"

namespace
{

enum Tool { SELECT = 0, RECTANGLE = 4, ELLIPSE = 5, POLYGON = 7, MOVE = 10 };

/* Where the picked elements lie in the drawing order. */
enum Picks { BOTTOM, MIDDLE, TOP, SCATTERED };

const int DRAWING_SIZE = 60;

tColor random_colour(std::mt19937 &random)
{
    std::uniform_int_distribution<int> channel(0, 65535);
    return {uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random))};
}

/* One element of a random kind and style, about 200 pixels across, on the canvas. */
CElem *random_element(int index, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(scroll[0], scroll[0] + can_width / zoom);
    std::uniform_real_distribution<double> y(scroll[1], scroll[1] + can_height / zoom);
    std::uniform_real_distribution<double> spread(-100 / zoom, 100 / zoom);
    CElem *elem = index % 3 == 0   ? static_cast<CElem *>(new CElemLines(0))
                  : index % 3 == 1 ? static_cast<CElem *>(new CElemPolygon(0))
                                   : static_cast<CElem *>(new CElemEllipse());
    double cx = x(random), cy = y(random);
    int points = index % 3 == 2 ? 2 : 2 + index % 5;
    for (int p = 0; p < points; p++)
        elem->addPoint(0, cx + spread(random), cy + spread(random));
    elem->fg = random_colour(random);
    elem->bg = random_colour(random);
    elem->width = index % 4 == 0 ? 1 + index % 13 : 1;
    elem->dash = index % 3 != 0 ? CElem::DASH_SOLID : CElem::DASH_DASHED;
    elem->filled = index % 2;
    elem->visible = index % 17 != 5;
    return elem;
}

/* A text of a few lines on the canvas, drawn antialiased, some with a box behind it. */
CElem *random_text(int index, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(scroll[0], scroll[0] + can_width / zoom);
    std::uniform_real_distribution<double> y(scroll[1], scroll[1] + can_height / zoom);
    auto *text = new CElemText(x(random), y(random));
    text->setText(index % 2 ? "Pentari\ndrags" : "over the layers");
    text->setFontFromString(index % 3 ? "Sans 18" : "Serif Bold Italic 30");
    text->fg = random_colour(random);
    text->bg = random_colour(random);
    text->filled = index % 4 == 0;
    return text;
}

/* Where a drawing with texts has them: one in six, in each kind of picks' stretch. */
bool holds_a_text(int index)
{
    return index % 6 == 4;
}

/* An overlapping drawing over the visible world, with one element reaching far beyond it;
 * the picks moved by picks_shift canvas widths to the right. */
void make_drawing(Picks picks, bool grouped, bool with_texts = false, double picks_shift = 0)
{
    std::mt19937 random(13);
    for (int i = 0; i < DRAWING_SIZE; i++)
        elems.push_back(with_texts && holds_a_text(i) ? random_text(i, random)
                                                      : random_element(i, random));
    elems[31]->addPoint(0, scroll[0] - 1e5, scroll[1] + 2e5); /* picked in the middle */
    for (int i = 0; i < DRAWING_SIZE; i++) {
        bool picked = picks == BOTTOM   ? i < 5
                      : picks == MIDDLE ? i >= 28 && i < 33
                      : picks == TOP    ? i >= DRAWING_SIZE - 5
                                        : i % 7 == 3;
        elems[i]->selected = picked;
        elems[i]->group = picked && grouped ? 1 : 0;
    }
    CElem::moveElems(elems, picks_shift * can_width / zoom, 0);
}

/* Draws the picks together round the centre of the view, at three tenths of their distance
 * from it and of their size: most of the drag keeps them wholly inside the canvas. */
void gather_picks_in_the_middle()
{
    double cx = scroll[0] + can_width / zoom / 2, cy = scroll[1] + can_height / zoom / 2;
    for (CElem *elem : elems)
        for (tPointNode *node = elem->points; elem->selected && node != nullptr;
             node = node->next) {
            node->x = cx + (node->x - cx) * 0.3;
            node->y = cy + (node->y - cy) * 0.3;
        }
}

/* A pointer path over the canvas, in picture pixels. */
const int PATH[][2] = {{210, 170}, {246, 190}, {300, 251}, {180, 300}, {90, 60}, {400, 330}};

class DragLayers : public EditorWindow
{
  protected:
    void TearDown() override { x_pointer_button(1, false); }

    static void move_to(int x, int y) { x_move_pointer_to(canvas->window, x, y); }

    static void set_view(double new_zoom, double scroll_x, double scroll_y)
    {
        zoom = new_zoom;
        scroll[0] = scroll_x;
        scroll[1] = scroll_y;
        redraw();
    }

    /* Starts the drag of a tool at picture (x, y): the button held, or the first clicks.
     * A Select press with Shift starts a rectangle also where an element lies. */
    static void start_drag(int tool, int x, int y)
    {
        choose_tool(tool);
        move_to(x, y);
        if (tool == SELECT) {
            x_key(XK_Shift_L, true);
            x_pointer_button(1, true);
            x_key(XK_Shift_L, false);
            return;
        }
        if (tool == MOVE) {
            x_pointer_button(1, true);
            return;
        }
        click(x, y);
        if (tool == POLYGON) {
            click(x + 40, y + 10);
            click(x + 20, y + 50);
        }
    }

    /* The pointer's world position, as the motion handler reads it. */
    static void pointer_world(double *wx, double *wy)
    {
        int px, py;
        gdk_window_get_pointer(canvas->window, &px, &py, nullptr);
        picture_to_world(px, py, wx, wy);
    }

    /* The window after its updates, then the back buffer against a full redraw (as a Move
     * drag shows it while it composites its moving layer). */
    static std::string differences_after_motion(int tool)
    {
        run_pending_events();
        gdk_display_sync(gdk_display_get_default());
        std::string window = pixel_differences(rgb_pixels(canvas->window), rgb_pixels(bbuf));
        if (!window.empty())
            return "the window does not show the back buffer: " + window;
        /* Picks that meet an element stacked between them show raised over it, and those
         * across a side uncut. */
        if (drag_shows_moving_layer())
            return differences_from_drag_picture();
        double wx, wy;
        pointer_world(&wx, &wy);
        return differences_from_full_redraw(tool == SELECT, wx, wy);
    }
};

/* ---- pixel identity for each drag ---- */

struct DragCase {
    const char *name;
    int tool;
    double zoom, scroll_x, scroll_y; /* the view during the drag */
    Picks picks;
    bool grouped;
    bool with_texts = false;
    bool snapping = true;
    double picks_shift = 0; /* canvas widths to the right of where the drawing has them */
    bool gathered = false;  /* the picks gathered in the middle of the view */
    double over_left = 0, over_top = 0; /* canvas sizes the gathered picks are then moved by,
                                           to the left and up, across those edges */
};

const DragCase drag_cases[] = {
    {"rubber_band_at_zoom_1", SELECT, 1, 0, 0, SCATTERED, false},
    {"rubber_band_zoomed_in_and_scrolled", SELECT, 4, -37.5, 21.25, MIDDLE, true},
    {"rubber_band_zoomed_out_and_scrolled", SELECT, 0.25, 300, -450, TOP, false},
    {"move_picks_at_the_bottom", MOVE, 1, 0, 0, BOTTOM, false},
    {"move_grouped_picks_at_the_bottom_zoomed_in", MOVE, 2, 13, -7, BOTTOM, true},
    {"move_picks_in_the_middle", MOVE, 1, -20, 35, MIDDLE, false},
    {"move_grouped_picks_in_the_middle_zoomed_out", MOVE, 0.5, 100, 50, MIDDLE, true},
    {"move_picks_at_the_top", MOVE, 1, 0, 0, TOP, false},
    {"move_grouped_picks_at_the_top_zoomed_in_far", MOVE, 8, 40, 30, TOP, true},
    {"move_picks_reaching_far_beyond_the_canvas_zoomed_in", MOVE, 8, 40, 30, MIDDLE, false},
    {"move_scattered_picks", MOVE, 1, 5, 5, SCATTERED, false},
    {"move_grouped_scattered_picks_zoomed_out", MOVE, 0.125, -2000, -1000, SCATTERED, true},
    {"polygon_under_construction", POLYGON, 1, 0, 0, MIDDLE, false},
    {"rectangle_under_construction_zoomed_in", RECTANGLE, 2, -50, 10, BOTTOM, false},
    {"ellipse_under_construction_zoomed_out", ELLIPSE, 0.25, 400, 200, TOP, true},
    {"move_picks_below_texts", MOVE, 1, 0, 0, BOTTOM, false, true},
    {"move_picks_among_texts_zoomed_in", MOVE, 2, 13, -7, MIDDLE, false, true},
    {"move_scattered_picks_with_texts", MOVE, 1, 5, 5, SCATTERED, true, true},
    {"move_picked_texts_at_the_top", MOVE, 1, 0, 0, TOP, false, true},
    {"polygon_under_construction_over_texts", POLYGON, 1, 0, 0, MIDDLE, false, true},
    {"rubber_band_over_texts", SELECT, 1, 0, 0, SCATTERED, false, true},
    {"move_picks_at_the_top_without_snapping", MOVE, 1, 0, 0, TOP, false, false, false},
    {"move_picks_in_the_middle_without_snapping_zoomed_in", MOVE, 2, 13, -7, MIDDLE, false, false,
     false},
    {"move_scattered_picks_without_snapping_zoomed_out", MOVE, 0.5, 100, 50, SCATTERED, false,
     false, false},
    {"move_picks_from_past_the_left_edge_into_view", MOVE, 1, 0, 0, TOP, false, false, true, -0.5},
    {"move_picks_from_past_the_right_edge_zoomed_in", MOVE, 2, 13, -7, BOTTOM, false, false, true,
     0.6},
    {"move_interleaved_picks_past_the_left_edge", MOVE, 1, 5, 5, SCATTERED, false, false, true,
     -0.4},
    {"move_gathered_picks_at_the_top", MOVE, 1, 0, 0, TOP, false, false, true, 0, true},
    {"move_gathered_grouped_picks_at_the_bottom_zoomed_in", MOVE, 2, 13, -7, BOTTOM, true, false,
     true, 0, true},
    {"move_gathered_picks_at_the_top_without_snapping_zoomed_out", MOVE, 0.5, 100, 50, TOP, false,
     false, false, 0, true},
    {"move_gathered_interleaved_picks", MOVE, 1, 5, 5, SCATTERED, false, false, true, 0, true},
    {"move_gathered_picks_among_texts", MOVE, 1, 0, 0, MIDDLE, false, true, true, 0, true},
    {"move_picks_across_the_top_edge", MOVE, 1, 0, 0, TOP, false, false, true, 0, true, 0, 0.45},
    {"move_picks_across_the_top_edge_zoomed_in", MOVE, 2, 13, -7.25, BOTTOM, false, false, true, 0,
     true, 0, 0.45},
    {"move_picks_across_the_top_edge_zoomed_out", MOVE, 0.5, 100, 50.5, MIDDLE, false, false, true,
     0, true, 0, 0.4},
    {"move_picks_across_the_left_edge", MOVE, 1, 0, 0, TOP, false, false, true, 0, true, 0.45, 0},
    {"move_picks_across_the_left_edge_zoomed_in", MOVE, 2, 13.25, -7, BOTTOM, false, false, true, 0,
     true, 0.45, 0},
    {"move_picks_across_the_top_left_corner_zoomed_out", MOVE, 0.5, 100.5, 50, MIDDLE, false, false,
     true, 0, true, 0.4, 0.4},
};

/* The drawing of a case, with the picks where the case wants them. */
void make_case_drawing(const DragCase &c)
{
    make_drawing(c.picks, c.grouped, c.with_texts, c.picks_shift);
    if (!c.gathered)
        return;
    gather_picks_in_the_middle();
    CElem::moveElems(elems, -c.over_left * can_width / zoom, -c.over_top * can_height / zoom);
}

class DragPixels : public DragLayers, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(DragPixels, every_motion_leaves_the_picture_of_a_full_redraw)
{
    const DragCase &c = GetParam();
    snap_to_grid = c.tool != ELLIPSE && c.snapping;
    set_view(c.zoom, c.scroll_x, c.scroll_y);
    make_case_drawing(c);
    redraw();
    start_drag(c.tool, 150, 120);
    for (const auto &point : PATH) {
        move_to(point[0], point[1]);
        ASSERT_TRUE(layers_cached()) << "at " << point[0] << ", " << point[1];
        ASSERT_EQ(differences_after_motion(c.tool), "") << "at " << point[0] << ", " << point[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Drags, DragPixels, ::testing::ValuesIn(drag_cases), case_name<DragCase>);

/* The drag's pictures may round; the release draws the moved picks as a redraw does. */
TEST_P(DragPixels, the_release_leaves_exactly_the_picture_of_a_full_redraw)
{
    const DragCase &c = GetParam();
    if (c.tool != MOVE)
        return;
    snap_to_grid = c.snapping;
    set_view(c.zoom, c.scroll_x, c.scroll_y);
    make_case_drawing(c);
    redraw();
    start_drag(c.tool, 150, 120);
    for (const auto &point : PATH)
        move_to(point[0], point[1]);
    x_pointer_button(1, false);
    run_pending_events();
    std::vector<guint8> shown = rgb_pixels(bbuf);
    draw_grid();
    redraw_elements();
    EXPECT_EQ(pixel_differences(shown, rgb_pixels(bbuf)), "");
}

/* ---- invalidation ---- */

struct Invalidation {
    const char *name;
    int tool;                    /* the drag during which the change comes */
    std::function<void()> apply; /* the change */
    bool by_a_handler;           /* through a handler, which drops the layers at once */
    bool with_texts = false;     /* the drawing has texts */
};

/* The lowest and the highest text of a drawing with texts. */
CElemText *text_below()
{
    return static_cast<CElemText *>(elems[4]);
}
CElemText *text_above()
{
    return static_cast<CElemText *>(elems[58]);
}

CElem *lowest()
{
    return elems.front();
}
CElem *highest()
{
    return elems.back();
}

void emit_scroll(GtkWidget *bar, double value)
{
    gboolean handled;
    g_signal_emit_by_name(bar, "change-value", GTK_SCROLL_JUMP, value, &handled);
}

void resize_canvas()
{
    int old_width = can_width;
    gtk_window_resize(GTK_WINDOW(gtk_widget_get_toplevel(canvas)), 860, 640);
    for (int tries = 0; tries < 200 && can_width == old_width; tries++) {
        run_pending_events();
        g_usleep(5000);
    }
    ASSERT_NE(can_width, old_width) << "the canvas kept its size";
}

const Invalidation invalidations[] = {
    {"an_element_added_on_top", MOVE,
     [] {
         std::mt19937 random(5);
         elems.push_back(random_element(1, random));
         highest()->width = 9;
     },
     false},
    {"an_element_below_removed", MOVE,
     [] {
         delete lowest();
         elems.erase(elems.begin());
     },
     false},
    {"a_point_of_an_element_below_moved", MOVE, [] { lowest()->movePoint(0, 333, 222); }, false},
    {"an_element_above_picked", MOVE, [] { highest()->selected = 1; }, false},
    {"an_element_below_picked", MOVE, [] { elems[2]->selected = 1; }, false},
    {"outline_colour_below", MOVE,
     [] {
         lowest()->fg = {65535, 0, 0};
     },
     false},
    {"fill_colour_above", MOVE,
     [] {
         highest()->bg = {0, 65535, 0};
     },
     false},
    {"line_width_above", MOVE, [] { highest()->width = 14; }, false},
    {"dashed_and_filled_below", MOVE,
     [] {
         lowest()->dash =
             lowest()->dash == CElem::DASH_SOLID ? CElem::DASH_DASHED : CElem::DASH_SOLID;
         elems[1]->filled = !elems[1]->filled;
     },
     false},
    {"an_element_hidden", MOVE, [] { highest()->visible = 0; }, false},
    {"a_pick_of_the_band_grouped", SELECT, [] { elems[30]->group = 7; }, false},
    {"zoom_without_redraw", MOVE, [] { zoom = 2; }, false},
    {"scroll_without_redraw", MOVE, [] { scroll[1] = -24.5; }, false},
    {"zoom_in_command", MOVE, [] { zoom_clicked(nullptr, GINT_TO_POINTER(2)); }, true},
    {"horizontal_scroll_bar", SELECT, [] { emit_scroll(hscr, 120); }, true},
    {"group_command", SELECT, [] { tool_group_clicked(nullptr, GINT_TO_POINTER(0)); }, true},
    {"line_width_of_the_picks", MOVE,
     [] { gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 11); }, true},
    {"canvas_resized_during_the_drag", MOVE, resize_canvas, true},
    {"the_letters_of_a_text_above", MOVE, [] { text_above()->setText("changed"); }, false, true},
    {"the_letters_of_a_text_below", MOVE, [] { text_below()->setText("changed"); }, false, true},
    {"the_font_of_a_text_below", MOVE, [] { text_below()->setFontFromString("Serif 40"); }, false,
     true},
    {"a_text_above_filled", MOVE, [] { text_above()->filled = !text_above()->filled; }, false,
     true},
    /* A turn about the centre or the anchor moves no point. */
    {"an_ellipse_below_turned", MOVE,
     [] {
         g_assert(elems[2]->kind == CElem::KIND_ELLIPSE);
         static_cast<CElemEllipse *>(elems[2])->setAngle(50);
     },
     false},
    {"a_text_below_turned", MOVE, [] { text_below()->setAngle(30); }, false, true},
};

class Invalidations : public DragLayers, public ::testing::WithParamInterface<Invalidation>
{
};

TEST_P(Invalidations, the_next_motion_shows_the_change)
{
    const Invalidation &row = GetParam();
    make_drawing(MIDDLE, false, row.with_texts);
    redraw();
    start_drag(row.tool, 150, 120);
    move_to(200, 150);
    move_to(220, 180);
    ASSERT_TRUE(layers_cached());

    row.apply();
    EXPECT_EQ(layers_cached(), !row.by_a_handler);
    move_to(260, 200);
    EXPECT_EQ(differences_after_motion(row.tool), "");
    move_to(280, 230);
    EXPECT_EQ(differences_after_motion(row.tool), "") << "the motion after the rebuild";
}

/* The redraw before a drag keeps what its first motion would copy; a change made before
 * that motion, without a redraw, must not be hidden by the copy. */
TEST_P(Invalidations, a_change_before_the_first_motion_shows_too)
{
    const Invalidation &row = GetParam();
    make_drawing(MIDDLE, false, row.with_texts);
    start_drag(row.tool, 150, 120);
    redraw(); /* under the drag's tool, as after any command */
    row.apply();
    move_to(200, 150);
    EXPECT_EQ(differences_after_motion(row.tool), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, Invalidations, ::testing::ValuesIn(invalidations),
                         case_name<Invalidation>);

/* ---- the life of the layers ---- */

TEST_F(DragLayers, the_layers_live_from_the_first_motion_to_the_release)
{
    make_drawing(MIDDLE, false);
    redraw();
    start_drag(MOVE, 150, 120);
    EXPECT_TRUE(layers_cached()) << "the press builds them for the first motion";
    move_to(200, 150);
    EXPECT_TRUE(layers_cached());
    /* The picks reach far beyond the canvas: their layer covers a canvas on every side. */
    size_t canvas_bytes = size_t(can_width) * can_height * 4;
    EXPECT_GT(layers_memory(), canvas_bytes * 3) << "below, above and the moving layer";
    EXPECT_LE(layers_memory(), canvas_bytes * (2 + 9))
        << "the moving layer covers at most 3 x 3 canvases";
    x_pointer_button(1, false);
    EXPECT_FALSE(layers_cached());
    EXPECT_EQ(layers_memory(), 0u);
}

/* A pick reaching past the moving layer's reach, moved during the drag by more than a canvas
 * (not by the pointer, which scrolls the view first): its part from past the reach shows. */
TEST_F(DragLayers, a_pick_moved_beyond_the_layers_reach_shows_whole)
{
    make_drawing(BOTTOM, false);
    for (CElem *elem : elems)
        elem->selected = 0;
    auto *tall = new CElemPolygon(0);
    tall->addPoint(0, 100, -3.0 * can_height);
    tall->addPoint(0, 140, -3.0 * can_height);
    tall->addPoint(0, 140, 4.0 * can_height);
    tall->filled = true;
    tall->bg = {0, 0, 65535};
    tall->selected = 1;
    elems.push_back(tall);
    redraw();
    start_drag(MOVE, 150, 120);
    move_to(160, 130);
    CElem::moveElems(elems, 0, -2.5 * can_height);
    move_to(170, 140);
    EXPECT_EQ(differences_after_motion(MOVE), "");
}

TEST_F(DragLayers, a_drag_without_elements_above_the_picks_holds_one_layer)
{
    make_drawing(TOP, false);
    redraw();
    start_drag(MOVE, 150, 120);
    move_to(200, 150);
    size_t canvas_bytes = size_t(can_width) * can_height * 4;
    EXPECT_GT(layers_memory(), canvas_bytes) << "below, and the moving layer";
    EXPECT_LT(layers_memory(), canvas_bytes * 2) << "the moving layer covers the picks' box";
}

} // namespace
