/*
 * The Document Properties dialog.  It shows the page in the unit the file
 * wrote it in (a unit the combo does not offer shows as px), or without a
 * page the drawing's export box in px; switching the unit converts the
 * numbers, so that the size stays.  OK resizes the page (a viewBox grows
 * with it, so world units keep their size) or removes it.
 */
#include "window/page_dialog.h"

#include <string>

#include "files/document.h"
#include "files/export.h"
#include "main.h"

const char PAGE_DIALOG_WIDTH[] = "page_width", PAGE_DIALOG_HEIGHT[] = "page_height",
           PAGE_DIALOG_UNIT[] = "page_unit", PAGE_DIALOG_NO_PAGE[] = "page_none";

namespace
{

const char *const UNITS[] = {"px", "mm", "cm", "in", "pt"};
const int UNIT_COUNT = int(G_N_ELEMENTS(UNITS));
/* In any unit, far beyond any paper; in inches still a page that the reader takes back. */
const double LARGEST_SIDE = 1e5;

struct Controls {
    GtkWidget *no_page, *width, *height, *unit;
    int shown_unit; /* the unit the numbers are in */
};

int unit_index(const std::string &unit)
{
    for (int i = 0; i < UNIT_COUNT; i++)
        if (unit == UNITS[i])
            return i;
    return 0;
}

double pixels_in(int unit)
{
    return length_unit_pixels(UNITS[unit]);
}

GtkWidget *new_side(const char *name, double value)
{
    GtkWidget *spin = gtk_spin_button_new_with_range(0.01, LARGEST_SIDE, 1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 3);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
    gtk_widget_set_name(spin, name);
    return spin;
}

/* The numbers follow a change of unit, the size staying the same. */
void convert_to_unit(GtkComboBox *combo, gpointer data)
{
    auto *c = static_cast<Controls *>(data);
    int unit = gtk_combo_box_get_active(combo);
    if (unit < 0)
        return;
    double factor = pixels_in(c->shown_unit) / pixels_in(unit);
    for (GtkWidget *side : {c->width, c->height}) {
        GtkSpinButton *spin = GTK_SPIN_BUTTON(side);
        gtk_spin_button_set_value(spin, gtk_spin_button_get_value(spin) * factor);
    }
    c->shown_unit = unit;
}

void follow_no_page(GtkToggleButton *check, gpointer data)
{
    auto *c = static_cast<Controls *>(data);
    gboolean editable = !gtk_toggle_button_get_active(check);
    for (GtkWidget *w : {c->width, c->height, c->unit})
        gtk_widget_set_sensitive(w, editable);
}

void attach_row(GtkWidget *table, int row, const char *label, GtkWidget *control)
{
    GtkWidget *text = gtk_label_new_with_mnemonic(label);
    gtk_misc_set_alignment(GTK_MISC(text), 0, 0.5);
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), control);
    gtk_table_attach(GTK_TABLE(table), text, 0, 1, guint(row), guint(row + 1), GTK_FILL, GTK_FILL,
                     0, 0);
    gtk_table_attach(GTK_TABLE(table), control, 1, 2, guint(row), guint(row + 1), GTK_FILL,
                     GTK_FILL, 0, 0);
}

/* The controls showing the page, or the drawing's box when there is none. */
void build_controls(GtkWidget *dialog, Controls &c)
{
    const Page *page = document_page();
    double width, height;
    if (page) {
        c.shown_unit = page->width.unit == page->height.unit ? unit_index(page->width.unit) : 0;
        width = page->width.pixels() / pixels_in(c.shown_unit);
        height = page->height.pixels() / pixels_in(c.shown_unit);
    } else {
        ExportBox box = export_box(elems);
        c.shown_unit = 0;
        width = box.x1 - box.x0;
        height = box.y1 - box.y0;
    }
    c.no_page = gtk_check_button_new_with_mnemonic("_No page");
    gtk_widget_set_name(c.no_page, PAGE_DIALOG_NO_PAGE);
    c.width = new_side(PAGE_DIALOG_WIDTH, width);
    c.height = new_side(PAGE_DIALOG_HEIGHT, height);
    c.unit = gtk_combo_box_new_text();
    gtk_widget_set_name(c.unit, PAGE_DIALOG_UNIT);
    for (const char *unit : UNITS)
        gtk_combo_box_append_text(GTK_COMBO_BOX(c.unit), unit);
    gtk_combo_box_set_active(GTK_COMBO_BOX(c.unit), c.shown_unit);
    GtkWidget *table = gtk_table_new(4, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_table_set_col_spacings(GTK_TABLE(table), 12);
    gtk_container_set_border_width(GTK_CONTAINER(table), 12);
    gtk_table_attach(GTK_TABLE(table), c.no_page, 0, 2, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
    attach_row(table, 1, "_Width:", c.width);
    attach_row(table, 2, "_Height:", c.height);
    attach_row(table, 3, "_Units:", c.unit);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), table, TRUE, TRUE, 0);
    g_signal_connect(c.unit, "changed", G_CALLBACK(convert_to_unit), &c);
    g_signal_connect(c.no_page, "toggled", G_CALLBACK(follow_no_page), &c);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.no_page), page == nullptr);
    follow_no_page(GTK_TOGGLE_BUTTON(c.no_page), &c);
}

/* What the controls set: a page of their size, keeping the viewBox and fit of the old one. */
Page page_of_controls(const Controls &c)
{
    double width = gtk_spin_button_get_value(GTK_SPIN_BUTTON(c.width));
    double height = gtk_spin_button_get_value(GTK_SPIN_BUTTON(c.height));
    std::string unit = UNITS[c.shown_unit];
    const Page *page = document_page();
    /* A page written without a unit stays so in px. */
    if (page && unit == "px" && page->width.unit.empty() && page->height.unit.empty())
        unit = "";
    return page_resized(page ? *page : Page(), width, height, unit);
}

} // namespace

bool page_dialog_run(GtkWidget *main_window)
{
    GtkWidget *dialog = gtk_dialog_new_with_buttons(
        "Document Properties", GTK_WINDOW(main_window),
        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT | GTK_DIALOG_NO_SEPARATOR),
        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    Controls controls;
    build_controls(dialog, controls);
    gtk_widget_show_all(GTK_DIALOG(dialog)->vbox);
    bool changed = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        gtk_spin_button_update(GTK_SPIN_BUTTON(controls.width));
        gtk_spin_button_update(GTK_SPIN_BUTTON(controls.height));
        bool none = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(controls.no_page));
        Page page = page_of_controls(controls);
        changed = document_set_page(none ? nullptr : &page);
    }
    gtk_widget_destroy(dialog);
    return changed;
}
