/*
 * The style controls show the style of the picked elements: where the picks
 * agree, a control shows their value, where they differ it keeps its own,
 * and a click on a control then applies what it shows.  Showing a style
 * restyles nothing and records no step.  Real clicks and keys in the real
 * window.
 */
#include <gdk/gdkkeysyms.h>

#include "model/CElemText.h"
#include "real_editor.h"

namespace
{

enum { SELECT = 0, LINE = 1, RECTANGLE = 4 };

const GdkColor GREY = {0, 30000, 30000, 30000}, YELLOW = {0, 65535, 65535, 0},
               RED = {0, 65535, 0, 0}, BLUE = {0, 0, 0, 65535};

class StyleControls : public RealEditor
{
  protected:
    /* A colour chosen in the colour button's dialog. */
    static void choose_colour(GtkWidget *button, const GdkColor &colour)
    {
        gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &colour);
        g_signal_emit_by_name(button, "color-set");
    }
    static GdkColor shown_colour(GtkWidget *button)
    {
        GdkColor colour;
        gtk_color_button_get_color(GTK_COLOR_BUTTON(button), &colour);
        return colour;
    }
    static bool toggle_on(GtkWidget *toggle)
    {
        return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle));
    }
    /* The toggle shows the icon of its state: the button holds that slot's image. */
    static GtkWidget *toggle_icon(GtkWidget *toggle)
    {
        return gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(toggle));
    }
    static int shown_width()
    {
        return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin_width));
    }
    static void nothing_picked() { real_click(450, 300); }
};

/* A colour as 0xRRGGBB, as the back buffer holds it. */
unsigned rgb(const GdkColor &colour)
{
    return unsigned(colour.red >> 8) << 16 | unsigned(colour.green >> 8) << 8 | colour.blue >> 8;
}

/* A grey, unfilled rectangle, picked while the controls show yellow and filled: the
 * filled control then fills it with grey. */
TEST_F(StyleControls, a_pick_shows_its_fill_and_a_click_on_filled_applies_it)
{
    choose_colour(pick_color_bg, GREY);
    real_tool(RECTANGLE);
    real_click(96, 96);
    real_click(160, 144);
    CElem *rectangle = elems[0];
    real_tool(SELECT);
    nothing_picked();
    choose_colour(pick_color_bg, YELLOW);
    real_button(toolbutton_filled);
    ASSERT_TRUE(toggle_on(toolbutton_filled));
    ASSERT_EQ(rectangle->filled, 0) << "not picked";
    size_t steps = history_undo_count();

    real_click(96, 96);
    EXPECT_EQ(rgb(shown_colour(pick_color_bg)), rgb(GREY));
    EXPECT_FALSE(toggle_on(toolbutton_filled));
    EXPECT_EQ(toggle_icon(toolbutton_filled), filled_img[0]) << "the icon follows the state";
    EXPECT_EQ(history_undo_count(), steps) << "showing the style records nothing";

    real_button(toolbutton_filled);
    EXPECT_EQ(rectangle->filled, 1);
    EXPECT_EQ(back_buffer_pixel(128, 120), rgb(GREY)) << "filled with the grey it showed";
    EXPECT_EQ(rectangle->bg.red, GREY.red);

    undo_key();
    EXPECT_EQ(rectangle->filled, 0);
    EXPECT_FALSE(toggle_on(toolbutton_filled)) << "undo sets the control back";
    redo_key();
    EXPECT_TRUE(toggle_on(toolbutton_filled));
}

TEST_F(StyleControls, where_the_picks_differ_a_control_keeps_its_value)
{
    choose_colour(pick_color_fg, RED);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 3);
    draw_line(48, 48, 128, 48);
    real_tool(SELECT);
    nothing_picked();
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 5);
    real_button(toolbutton_dashed);
    draw_line(48, 96, 128, 96);
    real_tool(SELECT);
    nothing_picked();
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 9);
    choose_colour(pick_color_fg, BLUE);
    real_button(toolbutton_dashed);
    ASSERT_FALSE(toggle_on(toolbutton_dashed));
    size_t steps = history_undo_count();

    real_drag(20, 20, 140, 120);
    ASSERT_TRUE(elems[0]->selected && elems[1]->selected);
    EXPECT_EQ(shown_width(), 9) << "widths 3 and 5";
    EXPECT_FALSE(toggle_on(toolbutton_dashed)) << "one solid, one dashed";
    EXPECT_EQ(rgb(shown_colour(pick_color_fg)), rgb(RED)) << "both red";
    EXPECT_EQ(elems[0]->width, 3);
    EXPECT_EQ(elems[1]->width, 5);
    EXPECT_EQ(elems[0]->dash, CElem::DASH_SOLID);
    EXPECT_EQ(elems[1]->dash, CElem::DASH_DASHED);
    EXPECT_EQ(history_undo_count(), steps);

    shift_click(48, 48); /* unpicks the first: the second alone shows */
    EXPECT_EQ(shown_width(), 5);
    EXPECT_TRUE(toggle_on(toolbutton_dashed));
    EXPECT_EQ(toggle_icon(toolbutton_dashed), dashed_img[1]);
    EXPECT_EQ(history_undo_count(), steps);
}

/* A polyline shows no fill, so a filled rectangle beside it sets the filled control,
 * and setting it fills nothing else. */
TEST_F(StyleControls, a_part_of_the_style_comes_from_the_picks_that_show_it)
{
    real_button(toolbutton_filled);
    real_tool(RECTANGLE);
    real_click(96, 96);
    real_click(160, 144);
    draw_line(48, 200, 128, 200);
    real_tool(SELECT);
    nothing_picked();
    real_button(toolbutton_filled);
    ASSERT_FALSE(toggle_on(toolbutton_filled));
    size_t steps = history_undo_count();

    real_drag(20, 20, 200, 220);
    ASSERT_TRUE(elems[0]->selected && elems[1]->selected);
    EXPECT_TRUE(toggle_on(toolbutton_filled));
    EXPECT_EQ(elems[1]->filled, 0) << "the polyline was not restyled";
    EXPECT_EQ(history_undo_count(), steps);
}

TEST_F(StyleControls, undoing_a_width_change_sets_the_field_back_and_keeps_the_redo)
{
    draw_line(48, 48, 128, 48);
    real_button(spin_width);
    for (int i = 0; i < 4; i++)
        real_keys({XK_Up});
    ASSERT_EQ(elems[0]->width, 5);
    real_tool(SELECT);
    undo_key();
    EXPECT_EQ(elems[0]->width, 1);
    EXPECT_EQ(shown_width(), 1);
    ASSERT_EQ(history_redo_count(), 1u);

    nothing_picked();
    real_click(48, 48);
    EXPECT_EQ(history_redo_count(), 1u) << "picking and showing its style is no step";
    redo_key();
    EXPECT_EQ(shown_width(), 5);
}

TEST_F(StyleControls, select_all_shows_the_font_of_the_texts_and_the_outline_they_share)
{
    choose_colour(pick_color_fg, BLUE);
    draw_line(48, 48, 128, 48);
    auto *text = new CElemText(200, 200);
    text->setText("Pentari");
    text->setFontFromString("Serif Bold 30");
    text->fg = {0, 0, 65535};
    elems.push_back(text);
    choose_colour(pick_color_fg, RED); /* restyles the picked line */
    real_tool(SELECT);
    nothing_picked();
    gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), "Sans 12");

    real_keys({XK_Control_L, XK_a});
    EXPECT_STREQ(gtk_font_button_get_font_name(GTK_FONT_BUTTON(pick_font)), "Serif Bold 30");
    EXPECT_EQ(rgb(shown_colour(pick_color_fg)), rgb(RED)) << "red and blue: kept";

    real_click(200, 200); /* the text alone */
    EXPECT_EQ(rgb(shown_colour(pick_color_fg)), rgb(BLUE));
    real_tool(6);
    real_click(400, 300); /* a new text takes the font shown */
    ASSERT_EQ(elems.size(), 3u);
    EXPECT_EQ(static_cast<CElemText *>(elems[2])->fontString(), text->fontString());
}

TEST_F(StyleControls, a_paste_shows_the_style_of_the_pasted_elements)
{
    choose_colour(pick_color_fg, RED);
    draw_line(48, 48, 128, 48);
    real_keys({XK_Control_L, XK_c});
    choose_colour(pick_color_fg, BLUE);
    draw_line(48, 96, 128, 96);
    ASSERT_EQ(rgb(shown_colour(pick_color_fg)), rgb(BLUE));
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 3u);
    EXPECT_EQ(rgb(shown_colour(pick_color_fg)), rgb(RED));
    real_keys({XK_Delete});
    EXPECT_EQ(rgb(shown_colour(pick_color_fg)), rgb(RED)) << "nothing picked: kept";
}

} // namespace
