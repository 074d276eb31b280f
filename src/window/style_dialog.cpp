/*
 * The Style dialog.  One instance at most, made on the first Object >
 * Style... and hidden, not destroyed, when it is closed; the main window's
 * end destroys it.  Each control's handler hands its field to style_apply();
 * showing a style sets the controls under the `showing` guard, so that their
 * handlers then do nothing.
 *
 * Start reading at style_dialog_open().
 */
#include "window/style_dialog.h"

#include "window/callbacks.h"

namespace
{

/* The controls, by the field each sets. */
struct Controls {
    // Null means that no dialog exists. style_dialog_open() and style_dialog_show() test it before
    // they touch any other pointer here, since build_dialog() fills them all together.
    GtkWidget *window = nullptr;
    GtkWidget *stroked, *outline, *width, *stroke_opacity, *dash, *cap, *join, *arrow_start,
        *arrow_end;
    GtkWidget *filled, *fill, *fill_opacity;
};

Controls controls;
bool showing = false; /* the controls are being set to show a style */

// A choice's position in its list is the very number that the style stores: picking "Dotted" puts
// 2 into `dash`, and a `dash` of 2 selects "Dotted". The same holds for the three lists below, so
// reordering or inserting a label changes the meaning of stored styles.
const char *const DASH_CHOICES[] = {"Solid", "Dashed", "Dotted"};
const char *const CAP_CHOICES[] = {"Butt", "Round", "Square"};
const char *const JOIN_CHOICES[] = {"Miter", "Round", "Bevel"};
const char *const ARROWHEAD_CHOICES[] = {"None", "Arrow", "Open arrow", "Circle"};

// The channels are 16 bits wide on both sides, 0 to 65535, so they are copied without scaling.
tColor colour_of(GtkWidget *button)
{
    GdkColor colour;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(button), &colour);
    return {colour.red, colour.green, colour.blue};
}

/* What the controls show now, every field. */
ElementStyle shown_style()
{
    // The combos have an active entry only after style_dialog_show() has run; before that their
    // index is -1, which the casts below would turn into 255. style_dialog_open() therefore shows
    // a style before it presents the window.
    ElementStyle s;
    s.stroked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(controls.stroked));
    s.outline = colour_of(controls.outline);
    s.width = gtk_spin_button_get_value(GTK_SPIN_BUTTON(controls.width));
    // The field counts in percent, the style in fractions: 75 becomes 0.75. style_dialog_show()
    // multiplies by 100 on the way back.
    s.stroke_opacity = gtk_spin_button_get_value(GTK_SPIN_BUTTON(controls.stroke_opacity)) / 100;
    s.dash = uint8_t(gtk_combo_box_get_active(GTK_COMBO_BOX(controls.dash)));
    s.cap = uint8_t(gtk_combo_box_get_active(GTK_COMBO_BOX(controls.cap)));
    s.join = uint8_t(gtk_combo_box_get_active(GTK_COMBO_BOX(controls.join)));
    s.arrow_start = uint8_t(gtk_combo_box_get_active(GTK_COMBO_BOX(controls.arrow_start)));
    s.arrow_end = uint8_t(gtk_combo_box_get_active(GTK_COMBO_BOX(controls.arrow_end)));
    s.filled = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(controls.filled));
    s.fill = colour_of(controls.fill);
    s.fill_opacity = gtk_spin_button_get_value(GTK_SPIN_BUTTON(controls.fill_opacity)) / 100;
    return s;
}

/* Every control's handler: the field it sets, as its user data. */
void control_changed(GtkWidget *, gpointer field)
{
    // Without this test, showing a style would restyle the picks with a mix of new and old control
    // values, as one control after another is set. It also ends the loop that starts below:
    // style_apply() shows the resulting style in this same dialog.
    if (showing)
        return;
    // The whole dialog is read, but style_apply() takes just the named field from it. After a
    // change of width, the other values do not reach the picks, even where the picks differ from
    // what is shown.
    style_apply(StyleField(GPOINTER_TO_INT(field)), shown_style());
    redraw();
}

void connect_field(GtkWidget *control, const char *signal, StyleField field)
{
    g_signal_connect(control, signal, G_CALLBACK(control_changed), GINT_TO_POINTER(field));
}

// The length comes from the array itself, so the combo always offers exactly the listed labels.
template <size_t N> GtkWidget *new_choice(const char *const (&choices)[N], StyleField field)
{
    GtkWidget *combo = gtk_combo_box_new_text();
    for (const char *choice : choices)
        gtk_combo_box_append_text(GTK_COMBO_BOX(combo), choice);
    connect_field(combo, "changed", field);
    return combo;
}

GtkWidget *new_spin(double low, double high, int digits, StyleField field)
{
    // The value starts at the low end, with steps of 1 and pages of 10. The last argument, the
    // page size, is 0 because an adjustment stops at its upper bound less the page size; anything
    // larger would keep `high` out of reach.
    GtkObject *range = gtk_adjustment_new(low, low, high, 1, 10, 0);
    GtkWidget *spin = gtk_spin_button_new(GTK_ADJUSTMENT(range), 1, guint(digits));
    connect_field(spin, "value-changed", field);
    return spin;
}

GtkWidget *new_colour(StyleField field)
{
    GtkWidget *button = gtk_color_button_new();
    // GTK emits "color-set" only when the user picks a colour, not when show_colour() sets one.
    connect_field(button, "color-set", field);
    return button;
}

GtkWidget *new_check(const char *label, StyleField field)
{
    GtkWidget *check = gtk_check_button_new_with_mnemonic(label);
    connect_field(check, "toggled", field);
    return check;
}

/* One row of the table: a label and its control. */
void add_row(GtkWidget *table, guint row, const char *label, GtkWidget *control)
{
    GtkWidget *name = gtk_label_new_with_mnemonic(label);
    gtk_misc_set_alignment(GTK_MISC(name), 0, 0.5);
    gtk_label_set_mnemonic_widget(GTK_LABEL(name), control);
    gtk_table_attach(GTK_TABLE(table), name, 0, 1, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), control, 1, 2, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
}

// Makes every control with its handler already connected, then lays them out. The values are still
// GTK's defaults at the end, until style_dialog_show() fills them in.
GtkWidget *build_table()
{
    controls.stroked = new_check("_Outline", STYLE_STROKED);
    controls.outline = new_colour(STYLE_OUTLINE_COLOUR);
    controls.width = new_spin(CElem::WIDTH_MIN, CElem::WIDTH_MAX, 1, STYLE_WIDTH);
    controls.stroke_opacity = new_spin(0, 100, 0, STYLE_STROKE_OPACITY);
    controls.dash = new_choice(DASH_CHOICES, STYLE_DASH);
    controls.cap = new_choice(CAP_CHOICES, STYLE_CAP);
    controls.join = new_choice(JOIN_CHOICES, STYLE_JOIN);
    controls.arrow_start = new_choice(ARROWHEAD_CHOICES, STYLE_ARROW_START);
    controls.arrow_end = new_choice(ARROWHEAD_CHOICES, STYLE_ARROW_END);
    controls.filled = new_check("_Filled", STYLE_FILLED);
    controls.fill = new_colour(STYLE_FILL_COLOUR);
    controls.fill_opacity = new_spin(0, 100, 0, STYLE_FILL_OPACITY);

    // Twelve rows: the outline's check button in row 0, its settings in 1 to 8, the fill's check
    // button in 9 and its settings in 10 and 11.
    GtkWidget *table = gtk_table_new(12, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 4);
    gtk_table_set_col_spacings(GTK_TABLE(table), 12);
    gtk_container_set_border_width(GTK_CONTAINER(table), 8);
    guint row = 0;
    // A check button carries its own label, so it spans both columns instead of going through
    // add_row().
    gtk_table_attach(GTK_TABLE(table), controls.stroked, 0, 2, row, row + 1, GTK_FILL, GTK_FILL, 0,
                     0);
    add_row(table, ++row, "Outline _colour", controls.outline);
    add_row(table, ++row, "_Width", controls.width);
    add_row(table, ++row, "Outline o_pacity (%)", controls.stroke_opacity);
    add_row(table, ++row, "_Dashes", controls.dash);
    add_row(table, ++row, "C_aps", controls.cap);
    add_row(table, ++row, "_Joins", controls.join);
    add_row(table, ++row, "_Start arrowhead", controls.arrow_start);
    add_row(table, ++row, "_End arrowhead", controls.arrow_end);
    ++row;
    gtk_table_attach(GTK_TABLE(table), controls.filled, 0, 2, row, row + 1, GTK_FILL, GTK_FILL, 0,
                     0);
    add_row(table, ++row, "Fill c_olour", controls.fill);
    add_row(table, ++row, "Fill opac_ity (%)", controls.fill_opacity);
    return table;
}

// Runs when the window is destroyed, along with the main one. The cleared pointers make
// style_dialog_show() do nothing and let the next style_dialog_open() build a new dialog.
void forget_dialog(GtkWidget *, gpointer)
{
    controls = Controls();
}

/* Closing hides the dialog, so that it opens again as it was left. */
void close_clicked(GtkButton *, gpointer)
{
    gtk_widget_hide(controls.window);
}

gboolean hide_on_delete(GtkWidget *dialog, GdkEvent *, gpointer)
{
    // Returns TRUE, which keeps GTK from going on to destroy the window.
    return gtk_widget_hide_on_delete(dialog);
}

/* The editor's keys (Ctrl+Z, Delete, ...) work while the dialog has the keyboard, and a
 * focused number field gets its editing keys first, as in the main window. */
void share_keys(GtkWidget *main_window)
{
    // The list belongs to GTK and is not freed here. It is walked once, so accelerator groups
    // added to the main window later do not reach the dialog.
    for (GSList *group = gtk_accel_groups_from_object(G_OBJECT(main_window)); group != nullptr;
         group = group->next)
        gtk_window_add_accel_group(GTK_WINDOW(controls.window), GTK_ACCEL_GROUP(group->data));
    g_signal_connect(controls.window, "key_press_event", G_CALLBACK(main_window_key_press),
                     nullptr);
}

/* A tool window beside the main one rather than a GtkDialog: it asks nothing and waits for
 * no answer. */
void build_dialog(GtkWidget *main_window)
{
    // Set first, because share_keys() and the signal connections below read it from `controls`.
    controls.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *window = GTK_WINDOW(controls.window);
    gtk_window_set_title(window, "Style");
    gtk_window_set_transient_for(window, GTK_WINDOW(main_window));
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(window, FALSE);

    GtkWidget *close = gtk_button_new_from_stock(GTK_STOCK_CLOSE);
    GtkWidget *buttons = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_container_set_border_width(GTK_CONTAINER(buttons), 8);
    gtk_box_pack_start(GTK_BOX(buttons), close, FALSE, FALSE, 0);
    GtkWidget *content = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), build_table(), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(controls.window), content);

    g_signal_connect(close, "clicked", G_CALLBACK(close_clicked), nullptr);
    g_signal_connect(controls.window, "delete-event", G_CALLBACK(hide_on_delete), nullptr);
    g_signal_connect(controls.window, "destroy", G_CALLBACK(forget_dialog), nullptr);
    share_keys(main_window);
    // Shows the content but not the window itself, which stays unseen until style_dialog_open()
    // has filled in the values and presents it.
    gtk_widget_show_all(content);
}

void show_colour(GtkWidget *button, tColor colour)
{
    GdkColor shown = {0, colour.red, colour.green, colour.blue};
    gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &shown);
}

/* Only a change of the value sets a field, so that text typed into it stays. */
void show_number(GtkWidget *spin, double value)
{
    if (gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)) != value)
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
}

} // namespace

void style_dialog_open(GtkWidget *main_window)
{
    if (controls.window == nullptr)
        build_dialog(main_window);
    style_dialog_show(style_current());
    // Brings up a hidden window and raises one that is already open.
    gtk_window_present(GTK_WINDOW(controls.window));
}

void style_dialog_show(const ElementStyle &style)
{
    if (controls.window == nullptr)
        return;
    // GTK emits the change signals from inside the setters below, so the guard needs to hold only
    // until the last of them returns.
    showing = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.stroked), style.stroked);
    show_colour(controls.outline, style.outline);
    show_number(controls.width, style.width);
    show_number(controls.stroke_opacity, style.stroke_opacity * 100);
    gtk_combo_box_set_active(GTK_COMBO_BOX(controls.dash), style.dash);
    gtk_combo_box_set_active(GTK_COMBO_BOX(controls.cap), style.cap);
    gtk_combo_box_set_active(GTK_COMBO_BOX(controls.join), style.join);
    gtk_combo_box_set_active(GTK_COMBO_BOX(controls.arrow_start), style.arrow_start);
    gtk_combo_box_set_active(GTK_COMBO_BOX(controls.arrow_end), style.arrow_end);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.filled), style.filled);
    show_colour(controls.fill, style.fill);
    show_number(controls.fill_opacity, style.fill_opacity * 100);
    showing = false;
}

// Null before the first opening and after destruction; a closed dialog is merely hidden and still
// has its window.
GtkWidget *style_dialog_window()
{
    return controls.window;
}
