/* The status bar's texts and the about dialog, in the real window. */
#include <X11/keysym.h>
#include <string>

#include "canvas_input.h"
#include "editor_window.h"
#include "window/status.h"
#include "x_input.h"

namespace
{

// shown() reads its text at once, while position() first lets time pass, because the position
// label may lag behind the pointer.
class StatusBar : public EditorWindow
{
  protected:
    /* What the status bar shows. */
    std::string shown() const
    {
        GtkStatusbar *bar = GTK_STATUSBAR(lookup_widget(window, "statusbar1"));
        return gtk_label_get_text(GTK_LABEL(bar->label));
    }

    /* The pointer's position at the status bar's left, once the newest one shows. */
    std::string position() const
    {
        // Waits a fixed time, at least 60 ms in 12 rounds, since the label doesn't tell whether a
        // newer position is still due. Running the events in each round lets timers fire.
        for (int i = 0; i < 12; i++) {
            run_pending_events();
            g_usleep(5000);
        }
        gpointer label =
            g_object_get_data(G_OBJECT(lookup_widget(window, "statusbar1")), "position-label");
        return gtk_label_get_text(GTK_LABEL(label));
    }

    void expect_shown(const std::string &part) const
    {
        EXPECT_NE(shown().find(part), std::string::npos) << "shown: " << shown();
    }
};

TEST_F(StatusBar, starts_with_the_zoom_the_counts_and_the_select_hint)
{
    EXPECT_EQ(shown(), "Zoom 100%  |  0 elements, 0 picked  |  Select: click an element to pick it "
                       "or drag a rectangle; Shift adds to the picks");
}

TEST_F(StatusBar, the_pointer_position_is_the_snapped_one_under_a_construction_tool)
{
    EXPECT_EQ(position(), "");
    x_move_pointer_to(canvas->window, 101, 50);
    // The Select tool shows the pointer's own position, unsnapped.
    EXPECT_EQ(position(), "X 101  Y 50");
    choose_tool(1);
    x_move_pointer_to(canvas->window, 103, 41);
    // Each coordinate goes to the nearest multiple of 16: 103 to 96, 41 to 48.
    EXPECT_EQ(position(), "X 96  Y 48");
    zoom = 2.0; /* about the view's origin, which stays at (0, 0) */
    zoom_clicked(nullptr, GINT_TO_POINTER(-1));
    x_move_pointer_to(canvas->window, 101, 51);
    // At zoom 2 the pointer is at 101 / 2 = 50.5 and 51 / 2 = 25.5 in the drawing, which snap to
    // 48 and 32. The snapping follows the division by the zoom.
    EXPECT_EQ(position(), "X 48  Y 32");
    expect_shown("Zoom 200%");
    snap_to_grid = 0;
    x_move_pointer_to(canvas->window, 101, 51);
    EXPECT_EQ(position(), "X 50.5  Y 25.5");
}

TEST_F(StatusBar, a_burst_of_motions_changes_the_position_a_few_times_and_ends_on_the_last)
{
    gpointer label =
        g_object_get_data(G_OBJECT(lookup_widget(window, "statusbar1")), "position-label");
    int changes = 0;
    // The swapped connection hands the handler &changes as its first argument. The plus turns the
    // lambda into the plain function pointer that G_CALLBACK needs.
    g_signal_connect_swapped(label, "notify::label", G_CALLBACK(+[](int *count) { ++*count; }),
                             &changes);
    // No events run between these calls, so no timer can fire and only a change made directly by a
    // call is counted at this point.
    for (int x = 0; x < 200; x++)
        status_show_pointer(x, 7);
    EXPECT_LE(changes, 1) << "one change at once, the rest waits";
    EXPECT_EQ(position(), "X 199  Y 7");
    // One change at once and one for the last position, after position() has let the events run.
    EXPECT_LE(changes, 2);
}

TEST_F(StatusBar, the_position_follows_the_view_under_a_resting_pointer)
{
    x_move_pointer_to(canvas->window, 101, 50);
    // Button 5 is the wheel turned down. It scrolls the view by 40 units, so Y goes from 50 to 90
    // with no motion of the pointer.
    x_pointer_button(5, true);
    x_pointer_button(5, false);
    EXPECT_EQ(position(), "X 101  Y 90");
    x_key(XK_Control_L, true);
    // Control with the wheel up doubles the zoom about the pointer, so the point beneath it keeps
    // its coordinates.
    x_pointer_button(4, true);
    x_pointer_button(4, false);
    x_key(XK_Control_L, false);
    EXPECT_EQ(position(), "X 101  Y 90");
    expect_shown("Zoom 200%");
}

TEST_F(StatusBar, counts_follow_drawing_and_picking)
{
    choose_tool(1);
    click(100, 100);
    // The line counts, and is picked, from its first click on, before its other end is set.
    expect_shown("1 element, 1 picked");
    click(200, 100);
    choose_tool(4);
    click(300, 200);
    click(350, 250);
    // The new rectangle takes the pick over from the line.
    expect_shown("2 elements, 1 picked");
    choose_tool(0);
    click(500, 20);
    expect_shown("2 elements, 0 picked");
}

// A state of a tool is reached by choosing it and then clicking this many times; the hint is what
// must show then.
struct HintCase {
    int tool;
    int clicks;
    const char *hint;
};

// The cases run one after another in the same window, so what earlier ones drew is still there,
// and choosing the next tool has to end a construction left open. Two clicks finish a line, which
// brings its first hint back.
const HintCase hint_cases[] = {
    {10, 0, "Move: drag the picked elements"},
    {1, 1, "Line: click the other end"},
    {1, 2, "Line: click the first end"},
    {3, 2, "Triangle: click the third corner"},
    {5, 1, "Ellipse: click a corner of the bounding box"},
    {7, 0, "Polygon: click the first corner"},
    {7, 3, "Polygon: click the next corner; right click or Return finishes"},
    {8, 0, "Pen: click a corner, or press and drag for a smooth point"},
    {8, 2,
     "Pen: click or drag the next point; click the first point to close it, right click or "
     "Return ends it"},
    {2, 1, "Multiline: click the next point; right click or Return finishes"},
    {6, 0, "Text: click to write a new text or to edit one"},
    {6, 1, "Text: type; Return starts a new line, Escape ends"},
    {0, 0, "Select: click an element to pick it or drag a rectangle; Shift adds to the picks"},
};

TEST_F(StatusBar, the_hint_follows_the_tool_and_its_clicks)
{
    for (const HintCase &c : hint_cases) {
        choose_tool(c.tool);
        // The clicks zigzag through (40, 40), (100, 70) and (160, 40), so that no click falls on
        // an earlier point and the corners aren't in one line.
        for (int i = 0; i < c.clicks; i++)
            click(40 + 60 * i, 40 + 30 * (i % 2));
        SCOPED_TRACE(c.hint);
        // The hint is what follows the last separator; the 3 skips the bar and its two spaces.
        EXPECT_EQ(shown().substr(shown().rfind("|  ") + 3), c.hint);
    }
}

TEST_F(StatusBar, a_message_shows_and_state_changes_wait_beneath_it)
{
    status_show_message("2 elements skipped: unknown kind");
    EXPECT_EQ(shown(), "2 elements skipped: unknown kind");
    choose_tool(4);
    EXPECT_EQ(shown(), "2 elements skipped: unknown kind");
    x_move_pointer_to(canvas->window, 101, 50);
    EXPECT_EQ(position(), "X 96  Y 48") << "the position stays beside it";
    status_show_message("a second message");
    EXPECT_EQ(shown(), "a second message");
    // An empty message takes the message away. The normal text shows after this single call, so
    // the second message had replaced the first and not been stacked on it, and the tool chosen
    // meanwhile is in the text.
    status_show_message("");
    expect_shown("Zoom 100%  |  0 elements, 0 picked  |  Rectangle: click a corner");
}

/* ---- about ---- */

GtkAboutDialog *open_about_dialog()
{
    GtkAboutDialog *found = nullptr;
    // The list has hidden windows as well, hence the check for visibility. Only the list is freed
    // here; the windows in it belong to GTK.
    GList *windows = gtk_window_list_toplevels();
    for (GList *w = windows; w != nullptr; w = w->next)
        if (GTK_IS_ABOUT_DIALOG(w->data) && GTK_WIDGET_VISIBLE(w->data)) {
            EXPECT_EQ(found, nullptr) << "one dialog only";
            found = GTK_ABOUT_DIALOG(w->data);
        }
    g_list_free(windows);
    return found;
}

TEST_F(StatusBar, help_about_opens_the_about_dialog_and_close_closes_it)
{
    GtkWidget *about = lookup_widget(window, "about1");
    gtk_menu_item_activate(GTK_MENU_ITEM(about));
    // The second activation, with the dialog already open, must not make another one;
    // open_about_dialog() fails the test if it finds two.
    gtk_menu_item_activate(GTK_MENU_ITEM(about));
    run_pending_events();
    GtkAboutDialog *dialog = open_about_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Pentari");
    EXPECT_STREQ(gtk_about_dialog_get_version(dialog), PENTARI_VERSION);
    EXPECT_NE(std::string(gtk_about_dialog_get_license(dialog)).find("GPL-2.0-or-later"),
              std::string::npos);
    EXPECT_NE(gtk_about_dialog_get_authors(dialog), nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    run_pending_events();
    // Holds whether closing hides the dialog or destroys it, as only visible ones are found.
    EXPECT_EQ(open_about_dialog(), nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(about));
    EXPECT_NE(open_about_dialog(), nullptr) << "it opens again";
}

} // namespace
