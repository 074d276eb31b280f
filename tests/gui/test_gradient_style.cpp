/*
 * A gradient on the canvas, and the colour controls over it: a fill colour
 * given to a pick replaces its fill's gradient (and only that), as one step
 * that undo takes back.  Real clicks and keys in the real window.
 */
#include <memory>

#include "window/callbacks.h"
#include "model/paint_server.h"
#include "real_editor.h"

namespace
{

enum { SELECT = 0, RECTANGLE = 4 };

const GdkColor YELLOW = {0, 65535, 65535, 0};

Gradient red_to_blue()
{
    Gradient g; /* across the box, left to right */
    g.stops = {{0, {65535, 0, 0}, 1}, {1, {0, 0, 65535}, 1}};
    return g;
}

class GradientStyle : public RealEditor
{
  protected:
    static void choose_colour(GtkWidget *button, const GdkColor &colour)
    {
        gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &colour);
        g_signal_emit_by_name(button, "color-set");
    }
    /* Red falls and blue rises from the left side to the right. */
    static void expect_red_to_blue(int left, int right, int y)
    {
        unsigned a = back_buffer_pixel(left, y), b = back_buffer_pixel(right, y);
        EXPECT_GT(a >> 16, 0xc0u) << std::hex << a;
        EXPECT_LT(a & 0xff, 0x40u) << std::hex << a;
        EXPECT_LT(b >> 16, 0x40u) << std::hex << b;
        EXPECT_GT(b & 0xff, 0xc0u) << std::hex << b;
    }
};

} // namespace

TEST_F(GradientStyle, a_fill_colour_replaces_the_fill_gradient_in_one_step)
{
    real_button(toolbutton_filled);
    real_tool(RECTANGLE);
    real_click(96, 96);
    real_click(160, 144);
    ASSERT_EQ(elems.size(), 1u);
    CElem *rectangle = elems[0];
    ASSERT_EQ(rectangle->filled, 1);
    rectangle->fill_gradient = std::make_shared<const Gradient>(red_to_blue());
    rectangle->stroke_gradient = rectangle->fill_gradient;
    redraw_elements();
    expect_red_to_blue(100, 156, 120);

    real_tool(SELECT);
    real_click(128, 120);
    ASSERT_TRUE(rectangle->selected);
    size_t steps = history_undo_count();
    choose_colour(pick_color_bg, YELLOW);
    EXPECT_FALSE(rectangle->fill_gradient);
    EXPECT_TRUE(rectangle->stroke_gradient) << "the outline keeps its gradient";
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(back_buffer_pixel(100, 120), 0xffff00u);
    EXPECT_EQ(back_buffer_pixel(156, 120), 0xffff00u);

    undo_key();
    ASSERT_TRUE(rectangle->fill_gradient) << "undo brings the gradient back";
    expect_red_to_blue(100, 156, 120);
    redo_key();
    EXPECT_FALSE(rectangle->fill_gradient);
    EXPECT_EQ(back_buffer_pixel(118, 126), 0xffff00u) << "clear of the handles' centre cross";
}
