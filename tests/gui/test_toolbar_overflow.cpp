/*
 * The command toolbar in a narrow window and with a long font name: the
 * font button stays narrow, and what does not fit is reached through the
 * toolbar's overflow menu.  Real clicks in the real window.
 */
#include "real_editor.h"

namespace
{

// Long enough to widen a button that shows the whole name, which is what the bound below guards
// against.
const char *const LONG_FONT = "DejaVu Sans Mono Bold Oblique 24";
/* Pixels the font button may take, whatever font it names. */
const int FONT_BUTTON_BOUND = 200;

// Finds the toolbar and its parts through the live widgets, and opens the overflow menu with real
// clicks.
class ToolbarOverflow : public RealEditor
{
  protected:
    static GtkWidget *width_item() { return gtk_widget_get_parent(spin_width); }
    static GtkWidget *toolbar() { return gtk_widget_get_parent(width_item()); }

    /* Shown in the toolbar, inside its allocation. */
    static bool shown_in_toolbar(GtkWidget *item)
    {
        // An item counts as shown when it is mapped and its right edge does not pass the bar's.
        // With a bar from 0 to 360, an item at 340 that is 40 wide ends at 380 and does not count.
        const GtkAllocation &bar = toolbar()->allocation, &at = item->allocation;
        return GTK_WIDGET_MAPPED(item) && gtk_widget_get_child_visible(item) &&
               at.x + at.width <= bar.x + bar.width;
    }

    /* The toolbar's own arrow button, which is no tool item. */
    static GtkWidget *overflow_arrow()
    {
        GtkWidget *arrow = nullptr;
        // gtk_container_forall() also visits a container's internal children, which
        // gtk_container_foreach() leaves out, and the arrow is one of those. It does not descend
        // into tool items, so toggle buttons inside them are not found.
        gtk_container_forall(
            GTK_CONTAINER(toolbar()),
            [](GtkWidget *child, gpointer found) {
                if (GTK_IS_TOGGLE_BUTTON(child))
                    *static_cast<GtkWidget **>(found) = child;
            },
            &arrow);
        return arrow;
    }

    // The window manager answers a resize later, if at all, so this waits for the new width, for
    // about a second at most. It does not fail when the width never comes: a test that needs it
    // must check it.
    void resize_window(int width)
    {
        gtk_window_resize(GTK_WINDOW(window), width, 480);
        for (int tries = 0; tries < 200 && window->allocation.width != width; tries++) {
            run_pending_events();
            g_usleep(5000);
        }
        run_pending_events();
    }

    static GtkWidget *overflow_entry(GtkWidget *item)
    {
        // GTK returns the menu item only if it was registered under this very id, and null
        // otherwise.
        return gtk_tool_item_get_proxy_menu_item(GTK_TOOL_ITEM(item), "pentari-overflow-entry");
    }
};

TEST_F(ToolbarOverflow, a_long_font_name_leaves_the_width_field_in_the_toolbar)
{
    ASSERT_TRUE(shown_in_toolbar(width_item()));
    gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), LONG_FONT);
    run_pending_events();
    EXPECT_LE(pick_font->allocation.width, FONT_BUTTON_BOUND);
    EXPECT_TRUE(shown_in_toolbar(width_item()));
}

TEST_F(ToolbarOverflow, in_a_narrow_window_the_width_is_chosen_from_the_overflow_menu)
{
    // The new line stays picked, so the width chosen from the menu below has an element to change.
    draw_line(48, 48, 128, 48);
    gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), LONG_FONT);
    resize_window(360);
    ASSERT_EQ(window->allocation.width, 360) << "the window can be that narrow";
    EXPECT_LE(pick_font->allocation.width, FONT_BUTTON_BOUND);
    ASSERT_FALSE(shown_in_toolbar(width_item()));
    GtkWidget *arrow = overflow_arrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(GTK_WIDGET_MAPPED(arrow));

    real_button(arrow);
    GtkWidget *entry = overflow_entry(width_item());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(GTK_WIDGET_MAPPED(entry)) << "in the menu shown";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(entry)))), "Line Width");
    real_button(entry);
    GtkWidget *widths = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry));
    // The list is the caller's to free, but the widgets in it are not, so "six" stays valid after
    // g_list_free().
    GList *choices = gtk_container_get_children(GTK_CONTAINER(widths));
    ASSERT_EQ(g_list_length(choices), 14u) << "1 to 6, 8, 10, 12, 16, 20, 30, 50 and 100";
    // Counted from 0, so 5 is the sixth choice, the width 6.
    GtkWidget *six = GTK_WIDGET(g_list_nth_data(choices, 5));
    g_list_free(choices);
    ASSERT_TRUE(GTK_WIDGET_MAPPED(six));
    real_button(six);

    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin_width)), 6);
    EXPECT_EQ(elems[0]->width, 6) << "the picked line takes it";
}

TEST_F(ToolbarOverflow, the_toggles_in_the_overflow_menu_show_and_set_their_state)
{
    draw_line(48, 48, 128, 48);
    resize_window(360);
    real_button(overflow_arrow());
    GtkWidget *dashed = overflow_entry(toolbutton_dashed);
    ASSERT_NE(dashed, nullptr);
    ASSERT_TRUE(GTK_WIDGET_MAPPED(dashed));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(dashed)));
    // One click both sets the toggle and closes the menu, so the menu is opened again below to see
    // the new state.
    real_button(dashed);
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed)));
    EXPECT_EQ(elems[0]->dash, CElem::DASH_DASHED);

    real_button(overflow_arrow());
    // Asked for again, so the check uses the entry that belongs to the menu now open.
    dashed = overflow_entry(toolbutton_dashed);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(dashed)));
}

} // namespace
