/*
 * Who has the keyboard: the canvas from the start and after every press on
 * it, never a button.  Keys that mean nothing on the canvas leave the drawing
 * alone, Delete reaches the drawing again once the user works on the canvas,
 * and a width typed into the field is the width of the next element.
 *
 * Keys are real X input: with no window manager, the server sends them to the
 * window under the pointer, which is kept over the canvas.
 */
#include <X11/keysym.h>
#include <vector>

#include "canvas_input.h"
#include "editor_window.h"
#include "x_input.h"

namespace
{

class KeyboardFocus : public EditorWindow
{
  protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        x_move_pointer_to(canvas->window, 300, 200);
    }

    void type_key(unsigned keysym)
    {
        x_key(keysym, true);
        x_key(keysym, false);
    }

    /* A line from (16, 16) to (48, 16), picked. */
    void draw_line()
    {
        choose_tool(1);
        click(10, 10);
        click(40, 20);
    }

    GtkWidget *focus() const { return gtk_window_get_focus(GTK_WINDOW(window)); }
};

/* Every button below the widget, the inner buttons of tool items included. */
void collect_buttons(GtkWidget *widget, gpointer found)
{
    if (GTK_IS_BUTTON(widget))
        static_cast<std::vector<GtkWidget *> *>(found)->push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), collect_buttons, found);
}

TEST_F(KeyboardFocus, the_canvas_has_the_keyboard_at_start_and_no_button_can_take_it)
{
    EXPECT_EQ(focus(), canvas);
    std::vector<GtkWidget *> buttons;
    collect_buttons(window, &buttons);
    EXPECT_GE(buttons.size(), 20u) << "the tool buttons, the commands and the style buttons";
    for (GtkWidget *button : buttons) {
        EXPECT_FALSE(gtk_widget_get_can_focus(button)) << gtk_widget_get_name(button);
        EXPECT_FALSE(gtk_button_get_focus_on_click(GTK_BUTTON(button)));
    }
}

TEST_F(KeyboardFocus, space_and_return_leave_the_drawing_alone)
{
    draw_line();
    for (unsigned key : {XK_space, XK_Return})
        type_key(key);
    EXPECT_EQ(elems.size(), 1u);
    EXPECT_EQ(focus(), canvas);
}

TEST_F(KeyboardFocus, a_press_on_the_canvas_takes_the_keyboard_back_from_the_width_field)
{
    draw_line();
    gtk_widget_grab_focus(spin_width);
    ASSERT_EQ(focus(), spin_width);
    choose_tool(0);
    click(16, 16); /* picks the line */
    EXPECT_EQ(focus(), canvas);
    type_key(XK_Delete);
    EXPECT_TRUE(elems.empty()) << "Delete acts on the drawing";
}

TEST_F(KeyboardFocus, a_width_typed_without_return_is_the_width_of_the_next_element)
{
    draw_line();
    choose_tool(0);
    click(300, 300); /* picks nothing */
    gtk_widget_grab_focus(spin_width);
    gtk_entry_set_text(GTK_ENTRY(spin_width), "5");

    choose_tool(1);
    click(100, 100);
    click(150, 100);

    ASSERT_EQ(elems.size(), 2u);
    EXPECT_EQ(elems[1]->width, 5) << "the width the field shows";
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)), 5.0);
    EXPECT_EQ(elems[0]->width, 1) << "it was not picked when the width was committed";
}

TEST_F(KeyboardFocus, return_in_the_width_field_commits_it_and_gives_the_keys_to_the_canvas)
{
    draw_line();
    /* A real click into the field's text, away from its arrows. */
    x_move_pointer_to(spin_width->window, 8, spin_width->allocation.height / 2);
    x_pointer_button(1, true);
    x_pointer_button(1, false);
    ASSERT_EQ(focus(), spin_width);
    x_stroke(XK_a, XK_Control_L);
    type_key(XK_6);
    type_key(XK_Return);

    EXPECT_EQ(focus(), canvas);
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)), 6.0);
    EXPECT_EQ(elems[0]->width, 6) << "the picked line takes the width";
    type_key(XK_r);
    EXPECT_EQ(pointer, 4) << "the next tool key chooses the Rectangle";
}

TEST_F(KeyboardFocus, a_committed_width_still_restyles_the_picked_elements)
{
    draw_line();
    gtk_widget_grab_focus(spin_width);
    gtk_entry_set_text(GTK_ENTRY(spin_width), "7");
    choose_tool(0);
    press(300, 300); /* the canvas takes the keyboard: the field commits its text */
    release(300, 300);
    ASSERT_FALSE(elems.empty());
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)), 7.0);
    EXPECT_EQ(elems.size(), 1u);
    EXPECT_EQ(elems[0]->width, 7);
}

} // namespace
