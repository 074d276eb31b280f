/*
 * A Move drag of picks across the canvas's left or right side.  Cairo cuts
 * a shape at the sides of the surface it draws on, which changes its
 * antialiased edges in the rows where the outline crosses a side, while the
 * moving layer holds the picks uncut: every motion composites the layer,
 * and the back buffer holds a full redraw's picture but in those rows,
 * where it stays within the cut's bound; the release draws the full
 * redraw's picture.  Real pointer motion and buttons through XTest.
 */
#include <functional>
#include <vector>

#include "full_redraw_reference.h"
#include "picture/layers.h"
#include "real_editor.h"
#include "test_paint_buffer.h"

namespace
{

enum { MOVE = 10 };

enum Side { LEFT, RIGHT };

/* A picture x that many pixels inside the side (negative: beyond it). */
int inside(Side side, int pixels)
{
    return side == LEFT ? pixels : can_width - pixels;
}

/* An element through picture points at the zoom: x from the side, y from the top. */
CElem *shape(CElem *elem, Side side, const std::vector<std::pair<int, int>> &points)
{
    for (const auto &point : points)
        elem->addPoint(0, inside(side, point.first) / zoom, point.second / zoom);
    elem->fg = {5000, 10000, 40000};
    elem->bg = {60000, 30000, 10000};
    return elem;
}

/* A filled square inside the canvas, 40 pixels from the side. */
CElem *square(Side side, int y, bool picked)
{
    CElem *elem = shape(new CElemPolygon(0), side, {{40, y}, {90, y}, {90, y + 50}, {40, y + 50}});
    elem->filled = true;
    elem->selected = picked;
    return elem;
}

enum Shape { BOX_ONLY, DIAGONAL_LINE, FILLED_POLYGON };

/* The pick that goes across the side, drawn above an unpicked square. */
CElem *side_pick(Shape kind, Side side)
{
    CElem *elem;
    if (kind == BOX_ONLY) {
        /* Its box reaches across the side; its outline crosses it above the canvas only. */
        elem = shape(new CElemPolygon(0), side, {{-100, -200}, {300, -200}, {300, 200}});
        elem->width = 3;
    } else if (kind == DIAGONAL_LINE) {
        elem = shape(new CElemLines(0), side, {{-300, 20}, {400, 350}});
        elem->width = 5;
    } else {
        elem = shape(new CElemPolygon(0), side, {{-120, 30}, {150, 60}, {90, 270}, {-40, 200}});
        elem->width = 2;
        elem->filled = true;
    }
    elem->selected = true;
    return elem;
}

struct SideCase {
    const char *name;
    Shape kind;
    Side side;
    double zoom;
};

const SideCase side_cases[] = {
    {"box_across_the_left_side_outline_not", BOX_ONLY, LEFT, 1},
    {"box_across_the_right_side_outline_not_zoomed_in", BOX_ONLY, RIGHT, 2},
    {"diagonal_line_across_the_left_side", DIAGONAL_LINE, LEFT, 1},
    {"diagonal_line_across_the_right_side_zoomed_in", DIAGONAL_LINE, RIGHT, 2},
    {"diagonal_line_across_the_left_side_zoomed_out", DIAGONAL_LINE, LEFT, 0.5},
    {"filled_polygon_across_the_left_side", FILLED_POLYGON, LEFT, 1},
    {"filled_polygon_across_the_right_side_zoomed_in", FILLED_POLYGON, RIGHT, 2},
    {"filled_polygon_across_the_right_side_zoomed_out", FILLED_POLYGON, RIGHT, 0.5},
};

/* Picture y of the small pick that the drag takes hold of. */
const int HANDLE_Y = 300;

class SidePicks : public RealEditor, public ::testing::WithParamInterface<SideCase>
{
  protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        const SideCase &c = GetParam();
        snap_to_grid = 0;
        zoom = c.zoom;
        scroll[0] = scroll[1] = 0;
        /* A pick below an unpicked square below the side pick: the drag composites the
         * moving layer over a layer of the square. */
        elems.push_back(square(c.side, HANDLE_Y, true));
        elems.push_back(square(c.side, 100, false));
        elems.push_back(side_pick(c.kind, c.side));
        history_clear();
        redraw();
        real_tool(MOVE);
    }

    /* Presses on the small pick and drags it outward across the side, back past where the drag
     * began, and down, calling `after_motion` with the pointer's place after each motion. */
    static void drag_across_the_side(Side side, const std::function<void(int, int)> &after_motion)
    {
        const int steps[][2] = {{-1, 1}, {-7, 0}, {-23, 3}, {-61, -5}, {40, 11}, {95, 2}, {13, 37}};
        int x = inside(side, 65), y = HANDLE_Y + 25;
        pointer_to(x, y);
        x_pointer_button(1, true);
        for (const auto &step : steps) {
            x += side == LEFT ? step[0] : -step[0];
            y += step[1];
            pointer_to(x, y);
            after_motion(x, y);
        }
    }
};

TEST_P(SidePicks, every_motion_across_the_side_composites_the_picks_uncut)
{
    drag_across_the_side(GetParam().side, [](int x, int y) {
        run_pending_events();
        ASSERT_TRUE(layers_cached());
        ASSERT_TRUE(drag_shows_moving_layer()) << "at " << x << ", " << y;
        ASSERT_EQ(differences_from_drag_picture(), "") << "at " << x << ", " << y;
    });
}

TEST_P(SidePicks, the_release_draws_the_picks_cut_as_a_full_redraw)
{
    drag_across_the_side(GetParam().side, [](int, int) {});
    run_pending_events();
    x_pointer_button(1, false);
    run_pending_events();
    EXPECT_FALSE(layers_cached());
    EXPECT_EQ(differences_from_full_redraw(), "");
}

INSTANTIATE_TEST_SUITE_P(Drags, SidePicks, ::testing::ValuesIn(side_cases), case_name<SideCase>);

} // namespace
