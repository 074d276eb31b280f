/*
 * The Select tool with real input: a press on an element and a drag moves
 * the picks (picking the element first), a press on empty canvas draws a
 * rectangle, a click picks the topmost element drawn there and Alt+click the
 * one below; and the Object menu's flips by their keys.
 */
#include <X11/keysym.h>

#include "full_redraw_reference.h"
#include "model/CElemText.h"
#include "real_editor.h"

namespace
{

/* A filled square of `size` world units with its top-left corner at (x, y). */
CElem *filled_square(double x, double y, double size)
{
    CElem *square = new CElemPolygon(0);
    for (CElem::tPoint p :
         {CElem::tPoint{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}})
        square->addPoint(square->npoints, p.x, p.y);
    square->filled = 1;
    return square;
}

/* Two filled squares overlapping from (100, 100) to (150, 150), the second on top, and a
 * line far from them; nothing picked, zoom 1, no snapping. */
class SelectDrag : public RealEditor
{
  protected:
    void SetUp() override
    {
        RealEditor::SetUp();
        snap_to_grid = 0;
        elems.push_back(filled_square(60, 60, 90));
        elems.push_back(filled_square(100, 100, 100));
        draw_line(300, 300, 340, 300);
        elems.back()->selected = 0;
        real_tool(0);
        redraw();
        steps = history_undo_count();
    }

    static std::vector<bool> picks()
    {
        std::vector<bool> flags;
        for (const CElem *elem : elems)
            flags.push_back(elem->selected != 0);
        return flags;
    }

    static WorldPoint corner(size_t i) { return point_of(elems[i], 0); }

    size_t steps = 0;
};

using Picks = std::vector<bool>;

TEST_F(SelectDrag, a_press_on_an_unpicked_element_picks_it_alone_and_drags_it)
{
    elems[2]->selected = 1;
    real_drag(120, 120, 160, 150);
    EXPECT_EQ(picks(), (Picks{false, true, false})) << "the topmost, alone";
    EXPECT_EQ(corner(1), (WorldPoint{140, 130}));
    EXPECT_EQ(corner(0), (WorldPoint{60, 60}));
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(menu_label(undo1), "_Undo Move");
    undo_key();
    EXPECT_EQ(corner(1), (WorldPoint{100, 100}));
}

TEST_F(SelectDrag, a_press_on_a_picked_element_drags_every_pick_in_grid_steps)
{
    snap_to_grid = 1;
    elems[0]->selected = elems[2]->selected = 1;
    real_drag(70, 70, 103, 89); /* from (64, 64) to (96, 96) on the grid */
    EXPECT_EQ(picks(), (Picks{true, false, true}));
    EXPECT_EQ(corner(0), (WorldPoint{92, 92}));
    EXPECT_EQ(point_of(elems[2], 1), (WorldPoint{332, 332}));
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(differences_from_full_redraw(), "");
}

TEST_F(SelectDrag, a_click_on_a_picked_element_picks_it_alone_and_moves_nothing)
{
    elems[0]->selected = elems[2]->selected = 1;
    std::vector<std::string> before = drawing_state();
    real_click(70, 70);
    EXPECT_EQ(picks(), (Picks{true, false, false}));
    EXPECT_EQ(history_undo_count(), steps);
    elems[2]->selected = 1; /* as before, but for the picks */
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
}

TEST_F(SelectDrag, a_drag_from_empty_canvas_or_with_shift_draws_a_rectangle)
{
    real_drag(250, 250, 400, 350);
    EXPECT_EQ(picks(), (Picks{false, false, true}));
    std::vector<std::string> before = drawing_state();
    x_key(XK_Shift_L, true);
    real_drag(160, 160, 210, 210); /* from inside a square: a rectangle all the same */
    x_key(XK_Shift_L, false);
    EXPECT_EQ(picks(), (Picks{false, true, true}));
    EXPECT_EQ(history_undo_count(), steps);
}

TEST_F(SelectDrag, a_click_picks_the_topmost_and_alt_click_the_next_one_below)
{
    real_click(120, 120);
    EXPECT_EQ(picks(), (Picks{false, true, false}));
    x_key(XK_Alt_L, true);
    real_click(120, 120);
    EXPECT_EQ(picks(), (Picks{true, false, false}));
    real_click(120, 120);
    x_key(XK_Alt_L, false);
    EXPECT_EQ(picks(), (Picks{false, true, false})) << "from the top again";
    real_click(80, 80);
    EXPECT_EQ(picks(), (Picks{true, false, false})) << "only the lower one lies there";
}

TEST_F(SelectDrag, the_flip_keys_mirror_the_picks_as_one_step_each)
{
    real_keys({XK_Control_L, XK_a});
    std::vector<std::string> before = drawing_state();
    real_keys({XK_h});
    /* The common box runs from (60, 60) to (340, 300): x becomes 400 - x, y 360 - y. */
    EXPECT_EQ(corner(0), (WorldPoint{340, 60}));
    EXPECT_EQ(menu_label(undo1), "_Undo Flip Horizontal");
    real_keys({XK_v});
    EXPECT_EQ(corner(0), (WorldPoint{340, 300}));
    EXPECT_EQ(history_undo_count(), steps + 2);
    EXPECT_EQ(differences_from_full_redraw(), "");
    undo_key();
    undo_key();
    EXPECT_EQ(first_difference(drawing_state(), before), "none");
}

TEST_F(SelectDrag, a_text_being_edited_takes_the_flip_keys_as_letters)
{
    real_tool(6);
    real_click(400, 100);
    real_keys({XK_h});
    real_keys({XK_v});
    auto *text = static_cast<CElemText *>(elems.back());
    EXPECT_EQ(text->text(), "hv");
    EXPECT_EQ(text->anchor().x, 400);
}

} // namespace
