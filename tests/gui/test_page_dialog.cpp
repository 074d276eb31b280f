/*
 * File > Document Properties in the real main window: the dialog sets a page
 * that the canvas, the export and the saved file show, converts its numbers
 * when the unit changes, removes the page with "No page", and changes
 * nothing when cancelled.  The page stays outside the undo history but
 * counts as an unsaved change.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "dialog_answer.h"
#include "editor_window.h"
#include "files/document.h"
#include "model/history.h"
#include "scratch_files.h"
#include "window/page_dialog.h"

namespace
{

// Searches depth first and tests the widget itself before its children, so the first match in that
// order wins. Gives null when neither the widget nor anything below it bears the name.
GtkWidget *named_inside(GtkWidget *widget, const char *name)
{
    if (strcmp(gtk_widget_get_name(widget), name) == 0)
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    // The list is newly allocated and ours to free, while the widgets in it stay owned by their
    // container. The loop ends at the first match, so the list is freed after it on both outcomes.
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *c = children; c && !found; c = c->next)
        found = named_inside(GTK_WIDGET(c->data), name);
    g_list_free(children);
    return found;
}

/* What the user does in the dialog before the button: the controls found by their names. */
struct DialogControls {
    // Borrowed pointers, valid while the dialog exists. act_in_dialog passes them to the actions
    // only when all the controls were found, so the actions need no null checks.
    GtkWidget *dialog, *width, *height, *unit, *no_page;
    double width_value() const { return gtk_spin_button_get_value(GTK_SPIN_BUTTON(width)); }
    double height_value() const { return gtk_spin_button_get_value(GTK_SPIN_BUTTON(height)); }
};
using DialogActions = std::function<void(DialogControls &)>;

// Shared by use_dialog, on whose stack it lives, and the timer callback, which gets its address.
// It must therefore outlive the timer.
struct DialogVisit {
    DialogActions actions;
    int response;
    bool seen = false;
};

// Timer callback that polls for the dialog: TRUE keeps the timer for another try, FALSE ends it
// once the dialog has been answered.
gboolean act_in_dialog(gpointer data)
{
    auto *visit = static_cast<DialogVisit *>(data);
    GtkWidget *dialog = shown_dialog();
    if (dialog == nullptr)
        return TRUE;
    DialogControls c = {
        dialog, named_inside(dialog, PAGE_DIALOG_WIDTH), named_inside(dialog, PAGE_DIALOG_HEIGHT),
        named_inside(dialog, PAGE_DIALOG_UNIT), named_inside(dialog, PAGE_DIALOG_NO_PAGE)};
    // Set before the controls are checked, because from here on the callback returns FALSE and the
    // timer removes itself; use_dialog must then not remove it a second time.
    visit->seen = true;
    if (c.width && c.height && c.unit && c.no_page)
        visit->actions(c);
    else
        ADD_FAILURE() << "the dialog lacks a control";
    // The response is sent even when a control is missing, so a failed test does not leave the
    // dialog waiting for an answer.
    gtk_dialog_response(GTK_DIALOG(dialog), visit->response);
    return FALSE;
}

class PageDialog : public EditorWindow
{
  protected:
    std::string dir;

    void SetUp() override
    {
        EditorWindow::SetUp();
        dir = fresh_dir("pentari-page-dialog-");
        ASSERT_NE(dir, "");
    }

    /* Opens the dialog from the File menu, acts in it and gives it the response. */
    void use_dialog(const DialogActions &actions, int response = GTK_RESPONSE_OK)
    {
        DialogVisit visit = {actions, response};
        // Started before the menu item is activated, so that it is already in place if the
        // activation runs a main loop of its own until the dialog is answered.
        guint timer = g_timeout_add(20, act_in_dialog, &visit);
        gtk_menu_item_activate(GTK_MENU_ITEM(lookup_widget(window, "document_properties1")));
        run_pending_events();
        // A timer that never met the dialog still holds the address of the local visit. It has to
        // go before the assertion below, which returns from this function when it fails.
        if (!visit.seen)
            g_source_remove(timer);
        ASSERT_TRUE(visit.seen) << "no dialog appeared";
    }

    // `root` is the attribute text of the svg element, such as width, height and viewBox. The
    // drawing is always one 20 by 20 rectangle at (10, 10).
    void open_document(const std::string &root)
    {
        std::string path = dir + "/in.svg";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before it is opened below.
        std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' " << root
                            << "><rect x='10' y='10' width='20' height='20'/></svg>";
        std::string why;
        ASSERT_TRUE(document_open_file(path, &why)) << why;
        run_pending_events();
    }

    /* The size of the PNG that File > Export would write at the scale. */
    void expect_export_size(double scale, int width, int height)
    {
        std::string path = dir + "/out.png", why;
        ASSERT_TRUE(document_export_to(path, scale, &why)) << why;
        GdkPixbuf *png = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(png), width);
        EXPECT_EQ(gdk_pixbuf_get_height(png), height);
        g_object_unref(png);
    }
};

// The index in this list is used as the row of the combo box, so the order here must match the
// dialog's: "in" selects row 3. A unit not in the list leaves the choice as it was.
void choose_unit(DialogControls &c, const char *unit)
{
    const char *units[] = {"px", "mm", "cm", "in", "pt"};
    for (int i = 0; i < 5; i++)
        if (strcmp(units[i], unit) == 0)
            gtk_combo_box_set_active(GTK_COMBO_BOX(c.unit), i);
}

void set_size(DialogControls &c, double width, double height)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(c.width), width);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(c.height), height);
}

/* The back buffer's pixel, 0xRRGGBB. */
guint32 buffer_pixel(int x, int y)
{
    // cairo requires a flush before the pixels are read directly. Each pixel takes four bytes, and
    // the mask drops the top one, which holds no colour. The position is not checked against the
    // buffer.
    cairo_surface_flush(bbuf);
    const unsigned char *row =
        cairo_image_surface_get_data(bbuf) + y * cairo_image_surface_get_stride(bbuf);
    guint32 pixel;
    memcpy(&pixel, row + 4 * x, sizeof pixel);
    return pixel & 0xffffff;
}

} // namespace

TEST_F(PageDialog, sets_a_page_that_the_canvas_the_export_and_the_saved_file_show)
{
    size_t steps = history_undo_count();
    use_dialog([](DialogControls &c) {
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c.no_page)));
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.no_page), FALSE);
        // The unit comes before the size, since changing it converts the numbers already in the
        // fields; the other way round, 50 and 20 would be converted.
        choose_unit(c, "mm");
        set_size(c, 50, 20);
    });
    ASSERT_NE(document_page(), nullptr);
    EXPECT_EQ(document_page()->width, (PageLength{50, "mm"}));
    EXPECT_EQ(document_page()->height, (PageLength{20, "mm"}));
    EXPECT_FALSE(document_page()->has_view_box);
    EXPECT_TRUE(document_has_unsaved_changes());
    EXPECT_EQ(history_undo_count(), steps) << "the page is no step of the history";

    /* The right edge, 50 mm from world 0, on the canvas. */
    int x, y;
    // 50 mm is 188.98 px at 96 px to the inch. World y 10 lies well inside the page's height of
    // 75.59 px, so the probe meets the edge away from the corners.
    world_to_picture(50 * 96 / 25.4, 10, &x, &y);
    ASSERT_LT(x, can_width);
    EXPECT_EQ(buffer_pixel(x, y), 0x4e4e65u) << "no page edge at " << x << ", " << y;

    expect_export_size(2, 378, 152); /* 188.98 and 75.59 px, times 2, rounded up */

    std::string path = dir + "/page.svg", why;
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    EXPECT_FALSE(document_has_unsaved_changes());
    EXPECT_NE(read_all(path).find("width=\"50mm\" height=\"20mm\""), std::string::npos);
    // Drops the page from memory, so that the one found after reopening can only have come from
    // the file.
    document_start_untitled();
    EXPECT_EQ(document_page(), nullptr);
    ASSERT_TRUE(document_open_file(path, &why)) << why;
    ASSERT_NE(document_page(), nullptr);
    EXPECT_EQ(document_page()->width, (PageLength{50, "mm"}));
}

TEST_F(PageDialog, a_change_of_unit_converts_the_numbers_and_keeps_the_view_box_s_scale)
{
    open_document("width='96' height='48' viewBox='0 0 192 96'");
    double width_in = 0, height_in = 0;
    use_dialog([&](DialogControls &c) {
        EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c.no_page)));
        EXPECT_DOUBLE_EQ(c.width_value(), 96);
        choose_unit(c, "in");
        // Read before set_size overwrites them: 96 px is 1 in and 48 px is 0.5 in.
        width_in = c.width_value();
        height_in = c.height_value();
        set_size(c, 2, 0.5);
    });
    EXPECT_DOUBLE_EQ(width_in, 1);
    EXPECT_DOUBLE_EQ(height_in, 0.5);
    ASSERT_NE(document_page(), nullptr);
    EXPECT_EQ(document_page()->width, (PageLength{2, "in"}));
    /* Twice as wide a page shows twice as much of the world at the same scale. */
    EXPECT_EQ(document_page()->view_box, (ViewBox{0, 0, 384, 96}));
    expect_export_size(1, 192, 48);
}

TEST_F(PageDialog, no_page_removes_the_page_and_the_export_frames_the_drawing_again)
{
    open_document("width='300' height='200'");
    ASSERT_NE(document_page(), nullptr);
    expect_export_size(1, 300, 200);
    use_dialog([](DialogControls &c) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.no_page), TRUE);
        EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(c.width));
    });
    EXPECT_EQ(document_page(), nullptr);
    EXPECT_TRUE(document_has_unsaved_changes());
    expect_export_size(1, 20 + 2 * 16, 20 + 2 * 16); /* the rectangle and the margin */
}

TEST_F(PageDialog, cancel_changes_nothing)
{
    open_document("width='300' height='200'");
    use_dialog(
        [](DialogControls &c) {
            // Setting the values from code works even while "No page" makes the fields
            // insensitive, so both kinds of change are pending when the dialog is cancelled.
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.no_page), TRUE);
            set_size(c, 5, 5);
        },
        GTK_RESPONSE_CANCEL);
    ASSERT_NE(document_page(), nullptr);
    EXPECT_EQ(document_page()->width, (PageLength{300, ""}));
    EXPECT_FALSE(document_has_unsaved_changes());
}

TEST_F(PageDialog, the_scroll_bars_reach_the_page_and_zoom_to_fit_shows_it_whole)
{
    use_dialog([](DialogControls &c) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.no_page), FALSE);
        choose_unit(c, "px");
        set_size(c, 2400, 2000);
    });
    EXPECT_GE(GTK_ADJUSTMENT(hsa)->upper, 2400.0);
    EXPECT_GE(GTK_ADJUSTMENT(vsa)->upper, 2000.0);
    gtk_menu_item_activate(GTK_MENU_ITEM(lookup_widget(window, "zoom_fit1")));
    run_pending_events();
    int x0, y0, x1, y1;
    // Two opposite corners are enough to show that the whole page fits. The far one must stay
    // strictly below the canvas size, as pixels count from 0.
    world_to_picture(0, 0, &x0, &y0);
    world_to_picture(2400, 2000, &x1, &y1);
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LT(x1, can_width);
    EXPECT_LT(y1, can_height);
}
