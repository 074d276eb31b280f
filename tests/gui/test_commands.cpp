/* The menu commands, the zoom and scroll controls and the style controls. */
#include <gdk/gdkkeysyms.h>

#include "model/CElemText.h"
#include "canvas_input.h"
#include "dialog_answer.h"
#include "editor_window.h"

namespace
{

/* One picked line and one unpicked triangle. */
class Commands : public EditorWindow
{
  protected:
    // The base class has to build the window before a tool can be chosen. The triangle is drawn
    // first, so it is elems[0]; starting the line then unpicks it, and the finished line stays
    // picked when tool 0 is chosen. The tests below rely on that order and on that selection.
    void SetUp() override
    {
        EditorWindow::SetUp();
        choose_tool(3);
        click(200, 200);
        click(260, 200);
        click(230, 260);
        choose_tool(1);
        click(16, 16);
        click(64, 16);
        choose_tool(0);
        // A fatal failure here also skips the test body, so no test runs with null triangle or
        // line pointers.
        ASSERT_EQ(elems.size(), 2u);
        triangle = elems[0];
        line = elems[1];
    }

    CElem *triangle = nullptr, *line = nullptr;
};

TEST_F(Commands, new_empties_the_drawing_and_keeps_the_view)
{
    zoom = 2.0;
    scroll[0] = 100;
    menu_new_clicked(nullptr, nullptr);
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(CElem::elemcnt, 0);
    EXPECT_EQ(zoom, 2.0);
    EXPECT_EQ(scroll[0], 100);
}

// Each route has to meet a non-empty drawing, so a new line is drawn before the second and third
// New. The final count of three questions shows that each route asked once.
TEST_F(Commands, ctrl_n_menu_and_toolbar_all_run_new)
{
    /* The drawing is not saved, so each New first asks, and the answer lets it go. */
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    gtk_menu_item_activate(GTK_MENU_ITEM(lookup_widget(window, "new1")));
    EXPECT_TRUE(elems.empty());
    choose_tool(1);
    click(10, 10);
    click(40, 10);
    click_tool_item(lookup_widget(window, "toolbutton_new"));
    EXPECT_TRUE(elems.empty());
    choose_tool(1);
    click(10, 10);
    click(40, 10);
    // This looks the shortcut up in the accelerator groups attached to the window, so no key event
    // is made and the keyboard focus plays no part.
    gtk_accel_groups_activate(G_OBJECT(window), GDK_n, GDK_CONTROL_MASK);
    EXPECT_TRUE(elems.empty());
    EXPECT_EQ(answers.questions.size(), 3u);
}

// The list is triangle, line, text before the key and only the triangle after it. Comparing
// pointers shows that the survivor is the same object, not a copy.
TEST_F(Commands, the_delete_key_deletes_the_picked_elements)
{
    auto *text = new CElemText(300, 300); /* a picked text goes too */
    text->setText("deleted");
    text->selected = 1;
    elems.push_back(text);
    ASSERT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, (GdkModifierType)0));
    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(elems[0], triangle);
}

TEST_F(Commands, the_picture_loses_the_deleted_line_at_once)
{
    /* Halfway along the triangle's first edge, at zoom 1 from the world origin: the
     * edge is slanted, so its one-pixel pen covers most of that pixel, not all. */
    WorldPoint a = point_of(triangle, 0), b = point_of(triangle, 1);
    int edge_x = int((a.x + b.x) / 2), edge_y = int((a.y + b.y) / 2);
    // Read before the delete, because the last check compares the same pixel with this value to
    // show that the redraw left the triangle as it was.
    unsigned edge_pixel = back_buffer_pixel(edge_x, edge_y);
    ASSERT_EQ(back_buffer_pixel(40, 16), 0x000000u) << "the picked line";
    ASSERT_LT(edge_pixel & 0xFF, 0x40u) << "the triangle";

    gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, (GdkModifierType)0);

    // No main loop iteration runs between the key and this read, so the delete itself has to bring
    // the back buffer up to date; a redraw merely queued for later would fail here.
    EXPECT_NE(back_buffer_pixel(40, 16), 0x000000u) << "without waiting for the main loop";
    EXPECT_NE(back_buffer_pixel(16, 16), 0x27D627u) << "its handle went too";
    EXPECT_EQ(back_buffer_pixel(edge_x, edge_y), edge_pixel) << "the triangle stays";
}

TEST_F(Commands, delete_with_nothing_picked_only_switches_to_select)
{
    // Tool 5 makes the final pointer check meaningful, since SetUp ends on tool 0. The line is
    // still picked from SetUp and would be deleted without unselect_all.
    choose_tool(5);
    unselect_all();
    menu_delete_clicked(nullptr, nullptr);
    EXPECT_EQ(elems.size(), 2u);
    EXPECT_EQ(pointer, 0);
}

TEST_F(Commands, style_controls_restyle_only_the_picked_elements)
{
    auto *text = new CElemText(300, 300); /* a picked text among them */
    text->setText("styled");
    text->selected = 1;
    elems.push_back(text);
    // GdkColor lists pixel, red, green, blue, with 16-bit channels, so {0, 0, 40000, 0} sets green
    // alone.
    GdkColor green = {0, 0, 40000, 0}, grey = {0, 30000, 30000, 30000};
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_fg), &green);
    // Setting a colour button from code does not emit "color-set", which GTK keeps for a choice
    // made by the user, so the test emits it. The toggle buttons and the spin button below signal
    // a changed value by themselves.
    g_signal_emit_by_name(pick_color_fg, "color-set");
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_bg), &grey);
    g_signal_emit_by_name(pick_color_bg, "color-set");
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_filled), TRUE);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), TRUE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 7);

    EXPECT_EQ(line->fg.green, 40000);
    EXPECT_EQ(line->bg.red, 30000) << "a polyline takes a fill colour it never draws";
    EXPECT_EQ(line->filled, 1);
    EXPECT_EQ(line->dash, CElem::DASH_DASHED);
    EXPECT_EQ(line->width, 7);
    // The unpicked triangle has to keep the style it was built with: black, unfilled, solid and
    // one pixel wide.
    EXPECT_EQ(triangle->fg.green, 0);
    EXPECT_EQ(triangle->filled, 0);
    EXPECT_EQ(triangle->dash, CElem::DASH_SOLID);
    EXPECT_EQ(triangle->width, 1);
    EXPECT_EQ(text->fg.green, 40000);
    EXPECT_EQ(text->bg.red, 30000);
    EXPECT_EQ(text->filled, 1);
    EXPECT_EQ(text->width, 7) << "kept, though a text has no outline";

    // Switching the toggles off has to reach the picked line as well, so the handlers must pass on
    // the new state in both directions.
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), FALSE);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_filled), FALSE);
    EXPECT_EQ(line->dash, CElem::DASH_SOLID);
    EXPECT_EQ(line->filled, 0);
}

TEST_F(Commands, a_wider_line_is_drawn_with_a_wider_pen)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), 7);
    /* The line runs along y = 16 from x = 16 to 64; a 7-pixel pen reaches y = 19. */
    EXPECT_EQ(back_buffer_pixel(40, 19), 0x000000u);
    // A 7-pixel pen centred on y = 16 reaches three rows each way, 13 to 19, so row 21 has to stay
    // clear of it.
    EXPECT_NE(back_buffer_pixel(40, 21), 0x000000u);
}

struct ZoomStep {
    const char *control;
    double zoom_after;
};

TEST_F(Commands, zoom_controls_stop_at_the_limits_and_grey_out)
{
    // Each step starts from the zoom the previous one left, so the order matters. From 1 the zoom
    // doubles to 2, 4 and 8, halves to 4, resets to 1, halves down to 0.125 and resets again. Menu
    // items and tool buttons are mixed, so both kinds have to share one zoom. The values are
    // powers of two, which doubles hold exactly, so EXPECT_EQ is precise enough.
    const ZoomStep steps[] = {
        {"zoom_in1", 2},        {"tool_zoomin", 4},   {"zoom_in1", 8},
        {"tool_zoomout", 4},    {"zoom_reset1", 1},   {"zoom_out1", 0.5},
        {"tool_zoomout", 0.25}, {"zoom_out1", 0.125}, {"tool_zoom100", 1},
    };
    for (const ZoomStep &step : steps) {
        GtkWidget *control = lookup_widget(window, step.control);
        if (GTK_IS_MENU_ITEM(control))
            gtk_menu_item_activate(GTK_MENU_ITEM(control));
        else
            click_tool_item(control);
        EXPECT_EQ(zoom, step.zoom_after) << step.control;
        // Both menu and toolbar controls are checked after each step, so a control greyed at a
        // limit also has to wake up once the zoom moves away from it.
        bool at_max = step.zoom_after == 8, at_min = step.zoom_after == 0.125;
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(tool_zoomin) != 0, !at_max) << step.control;
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(zoom_in1) != 0, !at_max) << step.control;
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(tool_zoomout) != 0, !at_min) << step.control;
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(zoom_out1) != 0, !at_min) << step.control;
    }
}

TEST_F(Commands, zoom_in_past_the_limit_comes_back_to_eight)
{
    zoom = 8.0;
    // Calling the handler directly tests its own limit, whether or not the controls are greyed at
    // that moment.
    zoom_clicked(nullptr, GINT_TO_POINTER(2));
    EXPECT_EQ(zoom, 8.0);
}

TEST_F(Commands, the_horizontal_scroll_bar_moves_the_view_in_world_units)
{
    zoom = 2.0;
    // Starts as TRUE so that the FALSE expected below must come from the signal. FALSE matters
    // because a handler returning TRUE would stop GTK's default handler, which moves the bar
    // itself.
    gboolean handled = TRUE;
    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, 100.0, &handled);
    EXPECT_FALSE(handled);
    // At zoom 2 the value 100 arrives unchanged, neither halved nor doubled: the bar already
    // counts in world units.
    EXPECT_EQ(scroll[0], 100.0);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(hscr)), 100.0);
    g_signal_emit_by_name(vscr, "change-value", GTK_SCROLL_JUMP, -40.0, &handled);
    EXPECT_EQ(scroll[1], -40.0);
}

/* The last value the bar can take: its upper end less the page. */
double bar_end(GtkObject *adjustment)
{
    GtkAdjustment *bar = GTK_ADJUSTMENT(adjustment);
    return bar->upper - bar->page_size;
}

/* A page step near the end hands the handler a value past the range; the
 * bar stops at its end and the view must stop with it.  After each move the
 * range follows the view. */
TEST_F(Commands, the_view_never_scrolls_past_the_bar)
{
    gboolean handled;
    for (double past : {1450.0, 99999.0, -99999.0}) {
        // Read anew before each move, because the range is rebuilt after it and the clamp applies
        // to the range in force when the signal arrives. The check therefore holds whether or not
        // 1450 lies inside that range.
        double lower = GTK_ADJUSTMENT(hsa)->lower, end = bar_end(hsa);
        g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_PAGE_FORWARD, past, &handled);
        EXPECT_EQ(scroll[0], CLAMP(past, lower, end));
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(hscr)), scroll[0]);
    }
}

TEST_F(Commands, a_page_step_at_the_end_of_the_bar_moves_the_view_with_it)
{
    gboolean handled;
    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, 1350.0, &handled);
    // Read only after the first jump, since that jump changes the range.
    double end = bar_end(hsa);
    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, end, &handled);
    // "move-slider" makes GtkRange work out the page step and emit "change-value" itself. The step
    // can land at end + 100 only if the jump to the end has already extended the range; otherwise
    // the bar would stop at end.
    g_signal_emit_by_name(hscr, "move-slider", GTK_SCROLL_PAGE_FORWARD);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(hscr)), end + 100.0);
    EXPECT_EQ(scroll[0], end + 100.0);
}

TEST_F(Commands, the_grid_toggle_switches_snapping_for_later_clicks)
{
    GtkWidget *grid = lookup_widget(window, "toolbutton_grid");
    click_tool_item(grid);
    EXPECT_EQ(snap_to_grid, 0);
    choose_tool(1);
    click(10, 10);
    // A line under construction already has two points. New points go to the front of the list, so
    // the clicked start is point 1, here left at the raw pixel.
    EXPECT_EQ(point_of(elems.back(), 1), (WorldPoint{10, 10}));
    click_tool_item(grid);
    EXPECT_EQ(snap_to_grid, 1);
    click(40, 20);
    // Snapping is switched on halfway through the line and applies to this click: 40 / 16 = 2.5
    // rounds up to 48, and 20 / 16 = 1.25 rounds down to 16.
    EXPECT_EQ(point_of(elems.back(), 0), (WorldPoint{48, 16}));
}

TEST_F(Commands, quit_is_safe_without_a_running_main_loop)
{
    menu_quit_clicked(nullptr, nullptr);
    // Getting this far is the whole check: the handler has to return although no gtk_main is there
    // to end.
    SUCCEED();
}

TEST_F(Commands, delete_in_the_width_field_edits_the_field)
{
    GtkWidget *entry = spin_width;
    gtk_widget_grab_focus(entry);
    gtk_entry_set_text(GTK_ENTRY(entry), "12");
    // Taking the focus can select the whole text, and Delete would then clear the field. Placing
    // the cursor at 0 drops any selection, so Delete removes just the "1" of "12".
    gtk_editable_set_position(GTK_EDITABLE(entry), 0);

    // The event lives on the stack and borrows the window's GdkWindow without a reference, so it
    // must not be passed to gdk_event_free.
    GdkEventKey key = {};
    key.type = GDK_KEY_PRESS;
    key.window = window->window;
    key.send_event = TRUE;
    key.keyval = GDK_Delete;
    GdkKeymapKey *keys = nullptr;
    gint n_keys = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(nullptr, GDK_Delete, &keys, &n_keys));
    // GTK's key bindings look keys up by hardware code as well as by keyval, so the code is taken
    // from the current keymap. A TRUE result above means that keys[0] exists; the array belongs to
    // the caller.
    key.hardware_keycode = (guint16)keys[0].keycode;
    g_free(keys);
    // Sent to the top-level window and not to the entry, so that the window has to choose between
    // its Delete shortcut and the focused field.
    gtk_widget_event(window, reinterpret_cast<GdkEvent *>(&key));

    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "2");
    EXPECT_EQ(elems.size(), 2u) << "no element was deleted";
}

} // namespace
