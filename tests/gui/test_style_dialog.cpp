/*
 * Every style change of the picks is one step that undo and redo take back
 * and bring again, and the Style dialog, opened by its key, applies what
 * real clicks and keys set in it to the picks as one step while the
 * toolbar follows.  The real window, real X input.
 */
#include <cstring>
#include <string>

#include "model/dash_lengths.h"
#include "model/history.h"
#include "real_editor.h"
#include "window/style.h"
#include "window/style_dialog.h"

namespace
{

// One row describes one style field: the test applies the value that `set` writes, through
// `field`, and then looks for `label` on the Undo item. The function pointer takes the lambdas
// below because they capture nothing.
struct StepCase {
    const char *name;
    StyleField field;
    const char *label; /* the step's name on the Undo item */
    void (*set)(ElementStyle &);
};

// Every value here must differ from what a freshly drawn line has, since the test expects the
// drawing to change. A row that sets the line's present value would fail at the comparison of
// `after` with `before`.
const StepCase step_cases[] = {
    {"outline_colour", STYLE_OUTLINE_COLOUR, "Outline Colour",
     [](ElementStyle &s) {
         s.outline = {100, 200, 300};
     }},
    {"fill_colour", STYLE_FILL_COLOUR, "Fill Colour",
     [](ElementStyle &s) {
         s.fill = {400, 500, 600};
     }},
    {"outline_off", STYLE_STROKED, "Outline", [](ElementStyle &s) { s.stroked = false; }},
    {"filled", STYLE_FILLED, "Fill", [](ElementStyle &s) { s.filled = true; }},
    {"width", STYLE_WIDTH, "Width", [](ElementStyle &s) { s.width = 7.5; }},
    {"dotted", STYLE_DASH, "Dash", [](ElementStyle &s) { s.dash = CElem::DASH_DOTTED; }},
    {"square_caps", STYLE_CAP, "Caps", [](ElementStyle &s) { s.cap = CElem::CAP_SQUARE; }},
    {"bevel_joins", STYLE_JOIN, "Joins", [](ElementStyle &s) { s.join = CElem::JOIN_BEVEL; }},
    {"start_arrowhead", STYLE_ARROW_START, "Start Arrowhead",
     [](ElementStyle &s) { s.arrow_start = CElem::ARROWHEAD_OPEN; }},
    {"end_arrowhead", STYLE_ARROW_END, "End Arrowhead",
     [](ElementStyle &s) { s.arrow_end = CElem::ARROWHEAD_CIRCLE; }},
    {"outline_opacity", STYLE_STROKE_OPACITY, "Outline Opacity",
     [](ElementStyle &s) { s.stroke_opacity = 0.4; }},
    {"fill_opacity", STYLE_FILL_OPACITY, "Fill Opacity",
     [](ElementStyle &s) { s.fill_opacity = 0.6; }},
};

// The row's name becomes the end of the test's name, as in
// Fields/StyleStep.is_one_step_that_undo_takes_back_and_redo_brings_again/width. GoogleTest wants
// such names unique and made of letters, digits and underscores.
std::string step_name(const testing::TestParamInfo<StepCase> &info)
{
    return info.param.name;
}

class StyleStep : public RealEditor, public testing::WithParamInterface<StepCase>
{
};

class StyleDialog : public RealEditor
{
  protected:
    // The dialog outlives its Close button, which only hides it, so it is destroyed here and the
    // next test starts without one. It goes before the base class takes down the editor.
    void TearDown() override
    {
        if (style_dialog_window() != nullptr)
            gtk_widget_destroy(style_dialog_window());
        RealEditor::TearDown();
    }

    /* Opens the dialog by its key and waits until it is on the screen. */
    static void open_dialog()
    {
        real_keys({XK_Control_L, XK_Shift_L, XK_f});
        ASSERT_NE(style_dialog_window(), nullptr);
        // Mapping happens some time after the key press, so this handles events between short
        // sleeps: 200 tries of 5 ms give it about a second before the assertion below fails.
        for (int tries = 0; tries < 200 && !GTK_WIDGET_MAPPED(control("_Outline")); tries++) {
            run_pending_events();
            g_usleep(5000);
        }
        ASSERT_TRUE(GTK_WIDGET_MAPPED(control("_Outline")));
        x_sync_and_flush_events();
    }

    /* The dialog's control whose label (or the label beside it) reads `label`. */
    static GtkWidget *control(const char *label)
    {
        GtkWidget *found = nullptr;
        // `found` stays null when nothing matches. The text is compared with its mnemonic
        // underscore, so "_Outline" matches and "Outline" does not.
        find(style_dialog_window(), label, &found);
        return found;
    }

  private:
    static void find(GtkWidget *widget, const char *label, GtkWidget **found)
    {
        if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr &&
            strcmp(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0)
            *found = widget;
        // A spin button or combo box has no caption of its own. The label beside it names it as
        // its mnemonic widget, so the search returns that widget and not the label.
        if (GTK_IS_LABEL(widget) && strcmp(gtk_label_get_label(GTK_LABEL(widget)), label) == 0)
            *found = gtk_label_get_mnemonic_widget(GTK_LABEL(widget));
        if (GTK_IS_CONTAINER(widget)) {
            // GTK hands over a new list whose widgets still belong to the container, so only the
            // list is freed. Later matches overwrite earlier ones, because the walk does not stop
            // at the first.
            GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList *child = children; child != nullptr; child = child->next)
                find(GTK_WIDGET(child->data), label, found);
            g_list_free(children);
        }
    }
};

} // namespace

TEST_P(StyleStep, is_one_step_that_undo_takes_back_and_redo_brings_again)
{
    const StepCase &c = GetParam();
    draw_line(100, 100, 200, 140); /* open, so it shows every field */
    real_tool(0);
    std::vector<std::string> before = drawing_state();
    size_t steps = history_undo_count();

    // The values start as defaults and the row changes one of them; `c.field` tells style_apply()
    // which one is meant.
    ElementStyle values;
    c.set(values);
    style_apply(c.field, values);
    std::vector<std::string> after = drawing_state();
    EXPECT_NE(after, before) << "the pick took the field";
    EXPECT_EQ(history_undo_count(), steps + 1);
    // For the width row the item must read "_Undo Width", underscore included.
    EXPECT_EQ(menu_label(undo1), std::string("_Undo ") + c.label);

    undo_key();
    // The whole drawing is compared, not just the field, so an undo that disturbed another
    // property would show up too.
    EXPECT_EQ(drawing_state(), before) << "undo";
    redo_key();
    EXPECT_EQ(drawing_state(), after) << "redo";
}

// Each row runs as a test of its own, so a failure names the field and does not hide the rows
// after it.
INSTANTIATE_TEST_SUITE_P(Fields, StyleStep, testing::ValuesIn(step_cases), step_name);

TEST_F(StyleDialog, opens_by_its_key_beside_the_window_and_shows_the_picks)
{
    draw_line(100, 100, 200, 140);
    // Writing to the element directly leaves the toolbar untouched, so the dialog can only get
    // these values by reading the picked line.
    elems[0]->dash = CElem::DASH_DOTTED;
    elems[0]->cap = CElem::CAP_BUTT;
    open_dialog();
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(style_dialog_window()));
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(style_dialog_window())));
    // The active row is compared with the enum value itself, so the rows of the dash and cap lists
    // must stand in the order of the CElem enums.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("_Dashes"))), CElem::DASH_DOTTED);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(control("C_aps"))), CElem::CAP_BUTT);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control("_Outline"))));
}

TEST_F(StyleDialog, a_real_click_on_outline_restyles_the_picks_as_one_step)
{
    draw_line(100, 100, 200, 140);
    draw_line(100, 200, 200, 240);
    real_tool(0);
    // Ctrl+A picks both lines; drawing the second one would not by itself put the first among the
    // picks.
    real_keys({XK_Control_L, XK_a});
    open_dialog();
    std::vector<std::string> before = drawing_state();
    size_t steps = history_undo_count();

    real_button(control("_Outline"));
    EXPECT_EQ(elems[0]->stroked, 0);
    EXPECT_EQ(elems[1]->stroked, 0);
    EXPECT_EQ(history_undo_count(), steps + 1) << "one step for both";
    EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_stroked)))
        << "the toolbar follows";

    pointer_to(300, 300); /* the keys go to the main window */
    undo_key();
    EXPECT_EQ(drawing_state(), before);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control("_Outline"))))
        << "the dialog follows the picks back";
}

TEST_F(StyleDialog, a_width_typed_into_it_gives_the_picks_and_the_next_line_that_width)
{
    draw_line(100, 100, 200, 140);
    open_dialog();
    GtkWidget *width = control("_Width");
    ASSERT_NE(width, nullptr);
    size_t steps = history_undo_count();
    // The click lands 8 pixels from the left edge at half height, in the text and away from the
    // arrows at the right end, so it gives the field the focus without changing the value.
    x_move_pointer_to(width->window, 8, width->allocation.height / 2);
    x_pointer_button(1, true);
    x_pointer_button(1, false);
    // Selecting the old text first lets the typed digits replace it instead of being inserted into
    // it.
    real_keys({XK_Control_L, XK_a});
    real_keys({XK_2});
    real_keys({XK_period});
    real_keys({XK_5});
    // A spin button takes typed text as its value on Return, so the three characters make one
    // width change and one step.
    real_keys({XK_Return});
    EXPECT_EQ(elems[0]->width, 2.5);
    EXPECT_EQ(history_undo_count(), steps + 1);
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)), 2.5) << "the toolbar";

    real_button(control("gtk-close")); /* it may lie over the tool buttons */
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(style_dialog_window()));
    draw_line(100, 300, 200, 340);
    ASSERT_EQ(elems.size(), 2u);
    // The second line was drawn after the dialog closed, so its width shows that the dialog also
    // set the value used for new elements.
    EXPECT_EQ(elems[1]->width, 2.5);
}

namespace
{

class FileDashes : public RealEditor
{
};

} // namespace

/* Another program's dash lengths stay through other changes; a dash kind replaces them. */
TEST_F(FileDashes, a_dash_kind_replaces_them_and_undo_brings_them_back)
{
    draw_line(100, 100, 200, 140);
    real_tool(0);
    elems.back()->dash = CElem::DASH_DASHED;
    elems.back()->dash_lengths = std::make_shared<const DashLengths>(DashLengths{{5, 2}, 1});
    // The lengths were set directly on the element. With the history emptied, the only steps are
    // those of the two style_apply() calls below.
    history_clear();
    ElementStyle values;
    values.width = 3;
    style_apply(STYLE_WIDTH, values);
    ASSERT_TRUE(elems.back()->dash_lengths) << "a width keeps them";
    // The line is already DASH_DASHED, so the kind stays the same and only the lengths go. That
    // must still count as a step, or the undo below would take back the width instead.
    values.dash = CElem::DASH_DASHED;
    style_apply(STYLE_DASH, values);
    EXPECT_FALSE(elems.back()->dash_lengths);
    EXPECT_EQ(elems.back()->dash, CElem::DASH_DASHED);
    undo_key();
    ASSERT_TRUE(elems.back()->dash_lengths);
    // The lengths are compared by value, since undo need not bring back the same shared object.
    EXPECT_EQ(*elems.back()->dash_lengths, (DashLengths{{5, 2}, 1}));
}
