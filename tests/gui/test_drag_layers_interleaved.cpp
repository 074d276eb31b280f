/*
 * A Move drag of picks with unpicked elements stacked between them.  While
 * no pick meets an element stacked above it, the drag shows what a full
 * redraw gives; where one does, the drag shows the picks raised over the
 * elements between them, and the release draws the exact picture.  Real
 * pointer motion, buttons and keys through XTest.
 */
#include <X11/keysym.h>

#include "full_redraw_reference.h"
#include "picture/layers.h"
#include "real_editor.h"
#include "test_paint_buffer.h"

namespace
{

enum { MOVE = 10 };

/* A filled square of `side` pixels at picture (x, y) at the zoom. */
CElem *square(int x, int y, int side, tColor fill, bool picked)
{
    auto *elem = new CElemPolygon(0);
    const int corners[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    for (const auto &corner : corners)
        elem->addPoint(0, (x + corner[0]) / zoom, (y + corner[1]) / zoom);
    elem->fg = {0, 0, 0};
    elem->bg = fill;
    elem->filled = true;
    elem->width = 3;
    elem->selected = picked;
    return elem;
}

/* Picture pixel where the drag starts, on the lower pick. */
const int PRESS_X = 125, PRESS_Y = 125;

struct InterleavedCase {
    const char *name;
    double zoom;
    int dx, dy; /* the drag's offset in pixels */
    bool meets; /* a pick meets an element stacked above it */
};

/*
 * Picks at the bottom and in the middle of the order, an unpicked square
 * between them and one above all: (+150, 0) takes each pick onto a square
 * above it only where it is itself above that square; (+150, +150) takes the
 * lower pick under the square between the picks.
 */
const InterleavedCase interleaved_cases[] = {
    {"apart", 1, 40, 20, false},
    {"onto_elements_below_or_above_everything", 1, 150, 0, false},
    {"under_the_element_between", 1, 150, 150, true},
    {"apart_zoomed_in", 2, 40, 20, false},
    {"under_the_element_between_zoomed_in", 2, 150, 150, true},
    {"under_the_element_between_zoomed_out", 0.5, 140, 150, true},
};

class InterleavedPicks : public RealEditor, public ::testing::WithParamInterface<InterleavedCase>
{
  protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        const InterleavedCase &c = GetParam();
        snap_to_grid = 0;
        zoom = c.zoom;
        scroll[0] = scroll[1] = 0;
        elems.push_back(square(100, 100, 50, {65535, 0, 0}, true));
        elems.push_back(square(250, 250, 50, {0, 0, 65535}, false));
        elems.push_back(square(100, 250, 50, {0, 40000, 0}, true));
        elems.push_back(square(250, 100, 50, {65535, 65535, 0}, false));
        history_clear();
        redraw();
        real_tool(MOVE);
        before = drawing_state();
    }

    /* Presses on the lower pick and drags by the case's offset, halfway first. */
    static void drag_by(int dx, int dy)
    {
        pointer_to(PRESS_X, PRESS_Y);
        x_pointer_button(1, true);
        pointer_to(PRESS_X + dx / 2, PRESS_Y + dy / 2);
        pointer_to(PRESS_X + dx, PRESS_Y + dy);
        run_pending_events();
    }

    /* The back buffer against an exact full redraw, with no tolerance. */
    static std::string differences_from_exact_redraw()
    {
        std::vector<guint8> shown = rgb_pixels(bbuf);
        draw_grid();
        redraw_elements();
        return pixel_differences(shown, rgb_pixels(bbuf));
    }

    std::vector<std::string> before;
};

TEST_P(InterleavedPicks, the_drag_shows_the_picks_in_order_unless_they_meet_an_element_above)
{
    const InterleavedCase &c = GetParam();
    drag_by(c.dx, c.dy);
    ASSERT_TRUE(layers_cached());
    EXPECT_EQ(drag_shows_raised_picks(), c.meets);
    if (!c.meets) {
        EXPECT_EQ(differences_from_full_redraw(), "");
        return;
    }
    EXPECT_EQ(differences_from_full_redraw_with_picks_raised(), "");
    /* The comparison painted the back buffer: a motion there and back paints the drag's. */
    pointer_to(PRESS_X + c.dx + 1, PRESS_Y + c.dy);
    pointer_to(PRESS_X + c.dx, PRESS_Y + c.dy);
    run_pending_events();
    EXPECT_NE(differences_from_full_redraw(), "") << "the preview differs where they meet";
}

TEST_P(InterleavedPicks, the_release_draws_the_exact_picture_and_undo_puts_them_back)
{
    const InterleavedCase &c = GetParam();
    drag_by(c.dx, c.dy);
    x_pointer_button(1, false);
    run_pending_events();
    EXPECT_FALSE(drag_shows_raised_picks());
    EXPECT_EQ(differences_from_exact_redraw(), "");
    ASSERT_NE(drawing_state(), before) << "the drag moved the picks";

    undo_key();
    run_pending_events();
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
    EXPECT_EQ(differences_from_exact_redraw(), "");
}

INSTANTIATE_TEST_SUITE_P(Drags, InterleavedPicks, ::testing::ValuesIn(interleaved_cases),
                         case_name<InterleavedCase>);

} // namespace
