/*
 * The main window.  create_main_window() builds the widget tree, gives the
 * toggles their starting states, wires every signal and accelerator, and
 * registers the named widgets on the window.  The handlers of callbacks.cpp
 * reach the controls through the globals below, never by name.
 *
 * Also here: the three toggles that show their state by their icon, and
 * the zoom limits that grey out the zoom controls.
 *
 * Start reading at create_main_window(), after the builder steps it calls.
 */
#include "window/interface.h"

#include <gdk/gdkkeysyms.h>
#include <map>
#include <string>

#include "window/callbacks.h"
#include "window/file_dialogs.h"
#include "files/document.h"
#include "files/report.h"
#include "window/edit.h"
#include "model/history.h"
#include "main.h"
#include "picture/paint.h"
#include "window/status.h"
#include "window/support.h"

GtkWidget *canvas;                             /* the drawing area */
GtkWidget *hscr, *vscr;                        /* scroll bars; their values are world units */
GtkObject *hsa, *vsa;                          /* the scroll bars' adjustments */
GtkWidget *zoom_in1, *zoom_out1, *zoom_reset1; /* the View menu items */
GtkWidget *undo1, *redo1;                      /* the Edit menu items */
GtkWidget *tool_undo, *tool_redo;              /* their tool buttons */
GtkWidget *tool_zoomin, *tool_zoomout, *tool_zoom100; /* the zoom tool buttons */
GtkWidget *pick_color_fg, *pick_color_bg;             /* outline and fill colour */
GtkWidget *pick_font;                                 /* the font of new and picked texts */
GtkWidget *spin_width;                                /* line width in world units, 0.1 to 1000 */
GtkWidget *toolbutton_whole, *toolbutton_stroked, *toolbutton_filled, *toolbutton_dashed;
/* [0] inactive, [1] active icon */
GtkWidget *whole_img[2], *stroked_img[2], *filled_img[2], *dashed_img[2];

GtkWidget *zoom_fit1, *tool_zoomfit; /* zoom to fit: the View menu item and the tool button */
GtkWidget *scale_widths1;            /* whether scaling with the handles scales line widths */
GtkWidget *align_to_first1;          /* whether Align lines up with the first picked element */

/* The style controls' connections, blocked while the controls are set to show a style. */
static gulong stroked_handler, filled_handler, dashed_handler, width_handler;

/* Icon files of the two-icon toggles, by state: inactive, active. */
static const char *const whole_files[2] = {"partial.png", "whole.png"};
static const char *const stroked_files[2] = {"outline_no.png", "outline_yes.png"};
static const char *const filled_files[2] = {"filled_no.png", "filled_yes.png"};
static const char *const dashed_files[2] = {"dash_solid.png", "dash_dash.png"};

/* Wide enough for every item of the command toolbar. */
static const int DEFAULT_WIDTH = 800;

/* User data of the handlers that several controls share. */
enum { GROUP = 0, UNGROUP = 1 };
enum { FOREGROUND = 0, BACKGROUND = 1 };
enum { HORIZONTAL = 0, VERTICAL = 1 };
enum { SAVE = 0, SAVE_AS = 1 };

namespace
{

/*
 * What the building steps share: the window, the one tooltips object, the
 * accelerator group, and the widgets that get registered under their names.
 */
struct WindowBuilder {
    GtkWidget *window = nullptr;
    GtkTooltips *tooltips = nullptr;
    GtkAccelGroup *accel_group = nullptr;
    std::map<std::string, GtkWidget *> named;

    /* Remembers the widget for registration; a null name leaves it unregistered. */
    GtkWidget *keep(const char *name, GtkWidget *widget)
    {
        if (name != nullptr)
            named[name] = widget;
        return widget;
    }
    GtkWidget *widget(const char *name) const { return named.at(name); }
};

/* A menu entry: an image item, a plain item (no image) or a separator (no label). */
struct MenuEntry {
    const char *name;
    const char *label; /* with its mnemonic */
    const char *image_name;
    const char *stock_id;
    guint accel_key; /* 0: no accelerator */
    GdkModifierType accel_mods;
    GtkWidget **global; /* where the handlers find the item, if they need it */
    bool check = false; /* a check item (no image) */
};

/* A top item of the menu bar and its submenu (unregistered when the name is null). */
struct Menu {
    const char *item_name;
    const char *label;
    const char *menu_name;
    const MenuEntry *entries;
    size_t entry_count;
};

/* A button of the vertical toolbar; the tool index is its slot in togbut and toghandlers. */
struct ToolButton {
    int tool;
    const char *name;
    const char *icon_file;
    const char *tooltip;
};

} // namespace

static const GdkModifierType NO_MODIFIERS = GdkModifierType(0);

static const MenuEntry file_entries[] = {
    {"new1", "_New", "image10", "gtk-new", GDK_N, GDK_CONTROL_MASK, nullptr},
    {"open1", "_Open...", "image22", "gtk-open", GDK_O, GDK_CONTROL_MASK, nullptr},
    {"save1", "_Save", "image23", "gtk-save", GDK_S, GDK_CONTROL_MASK, nullptr},
    {"save_as1", "Save _As...", "image24", "gtk-save-as", GDK_S,
     GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), nullptr},
    {"export1", "_Export...", "image25", "gtk-convert", GDK_E, GDK_CONTROL_MASK, nullptr},
    {"document_properties1", "_Document Properties...", "image_document_properties",
     "gtk-properties", 0, NO_MODIFIERS, nullptr},
    {"separatormenuitem1", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"quit1", "_Quit", "image14", "gtk-quit", GDK_Q, GDK_CONTROL_MASK, nullptr},
};
static const GdkModifierType CONTROL_SHIFT = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
static const MenuEntry edit_entries[] = {
    {"undo1", "_Undo", "image26", "gtk-undo", GDK_z, GDK_CONTROL_MASK, &undo1},
    {"redo1", "_Redo", "image27", "gtk-redo", GDK_z, CONTROL_SHIFT, &redo1},
    {"separatormenuitem2", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"cut1", "Cu_t", "image28", "gtk-cut", GDK_x, GDK_CONTROL_MASK, nullptr},
    {"copy1", "_Copy", "image29", "gtk-copy", GDK_c, GDK_CONTROL_MASK, nullptr},
    {"paste1", "_Paste", "image30", "gtk-paste", GDK_v, GDK_CONTROL_MASK, nullptr},
    {"duplicate1", "D_uplicate", nullptr, nullptr, GDK_d, GDK_CONTROL_MASK, nullptr},
    {"delete1", "_Delete", "image18", "gtk-delete", GDK_Delete, NO_MODIFIERS, nullptr},
    {"separatormenuitem3", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"select_all1", "Select _All", "image31", "gtk-select-all", GDK_a, GDK_CONTROL_MASK, nullptr},
};
static const MenuEntry object_entries[] = {
    {"raise_to_top1", "Raise to _Top", "image32", "gtk-goto-top", GDK_Home, NO_MODIFIERS, nullptr},
    {"raise1", "_Raise", "image33", "gtk-go-up", GDK_Page_Up, NO_MODIFIERS, nullptr},
    {"lower1", "_Lower", "image34", "gtk-go-down", GDK_Page_Down, NO_MODIFIERS, nullptr},
    {"lower_to_bottom1", "Lower to _Bottom", "image35", "gtk-goto-bottom", GDK_End, NO_MODIFIERS,
     nullptr},
    {"separatormenuitem4", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"flip_horizontal1", "Flip _Horizontal", nullptr, nullptr, GDK_h, NO_MODIFIERS, nullptr},
    {"flip_vertical1", "Flip _Vertical", nullptr, nullptr, GDK_v, NO_MODIFIERS, nullptr},
    {"rotate_clockwise1", "Rotate 90\u00b0 _Clockwise", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"rotate_anticlockwise1", "Rotate 90\u00b0 _Anticlockwise", nullptr, nullptr, 0, NO_MODIFIERS,
     nullptr},
    {"scale_widths1", "Scale _Line Widths", nullptr, nullptr, 0, NO_MODIFIERS, &scale_widths1,
     true},
    {"separatormenuitem5", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_left1", "Align L_eft", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_centre1", "Align Ce_ntre", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_right1", "Align Ri_ght", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_top1", "Align To_p", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_middle1", "Align _Middle", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_bottom1", "Align B_ottom", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"align_to_first1", "Relative to _First Picked", nullptr, nullptr, 0, NO_MODIFIERS,
     &align_to_first1, true},
    {"separatormenuitem6", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"distribute_horizontally1", "_Distribute Horizontally", nullptr, nullptr, 0, NO_MODIFIERS,
     nullptr},
    {"distribute_vertically1", "Distribute Vert_ically", nullptr, nullptr, 0, NO_MODIFIERS,
     nullptr},
    {"separatormenuitem7", nullptr, nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
    {"style1", "_Style...", nullptr, nullptr, GDK_f, CONTROL_SHIFT, nullptr},
};
static const MenuEntry view_entries[] = {
    {"zoom_in1", "Zoom _In", "image19", "gtk-zoom-in", 0, NO_MODIFIERS, &zoom_in1},
    {"zoom_out1", "Zoom _Out", "image20", "gtk-zoom-out", 0, NO_MODIFIERS, &zoom_out1},
    {"zoom_reset1", "Zoom _Reset", "image21", "gtk-zoom-100", 0, NO_MODIFIERS, &zoom_reset1},
    {"zoom_fit1", "Zoom to _Fit", "image36", "gtk-zoom-fit", GDK_5, NO_MODIFIERS, &zoom_fit1},
};
static const MenuEntry help_entries[] = {
    {"about1", "_About", nullptr, nullptr, 0, NO_MODIFIERS, nullptr},
};

static const Menu menus[] = {
    {"menuitem4", "_File", "menuitem4_menu", file_entries, G_N_ELEMENTS(file_entries)},
    {"menuitem5", "_Edit", "menuitem5_menu", edit_entries, G_N_ELEMENTS(edit_entries)},
    {"menuitem8", "_Object", "menuitem8_menu", object_entries, G_N_ELEMENTS(object_entries)},
    {"menuitem6", "_View", nullptr, view_entries, G_N_ELEMENTS(view_entries)},
    {"menuitem7", "_Help", "menuitem7_menu", help_entries, G_N_ELEMENTS(help_entries)},
};

/* From top to bottom; the tool indices are those of the tool table in callbacks.cpp. */
static const ToolButton tool_buttons[] = {
    {0, "toolbutton_select", "pointer.png", "Select (S)"},
    {10, "toolbutton_move", "move.png", "Move selected (M)"},
    {1, "toolbutton_line", "line.png", "Line (L)"},
    {2, "toolbutton_multiline", "multiline.png", "Multiline (U)"},
    {3, "toolbutton_triangle", "triangle.png", "Triangle (T)"},
    {4, "toolbutton_rectangle", "rectangle.png", "Rectangle (R)"},
    {5, "toolbutton_ellipse", "ellipse.png", "Ellipse (E)"},
    {6, "toolbutton_text", "text.png", "Text (X)"},
    {7, "toolbutton_polygon", "polygon.png", "Polygon (P)"},
    {8, "toolbutton_pen", "pen.png", "Pen (B)"},
    {11, "toolbutton_points", "points.png", "Edit points (N)"},
};

/* The names under which the window carries its widgets, in the order they are registered. */
// clang-format off
static const char *const registered_names[] = {
    "vbox1", "menubar1",
    "menuitem4", "menuitem4_menu", "new1", "image10", "open1", "image22", "save1", "image23",
    "save_as1", "image24", "export1", "image25", "document_properties1", "image_document_properties",
    "separatormenuitem1", "quit1", "image14",
    "menuitem5", "menuitem5_menu", "undo1", "image26", "redo1", "image27", "separatormenuitem2",
    "cut1", "image28", "copy1", "image29", "paste1", "image30", "duplicate1", "delete1", "image18",
    "separatormenuitem3", "select_all1", "image31",
    "menuitem8", "menuitem8_menu", "raise_to_top1", "image32", "raise1", "image33", "lower1",
    "image34", "lower_to_bottom1", "image35", "separatormenuitem4", "flip_horizontal1",
    "flip_vertical1", "rotate_clockwise1", "rotate_anticlockwise1", "scale_widths1", "separatormenuitem5",
    "align_left1", "align_centre1", "align_right1", "align_top1", "align_middle1", "align_bottom1",
    "align_to_first1", "separatormenuitem6", "distribute_horizontally1", "distribute_vertically1", "separatormenuitem7",
    "style1",
    "zoom_in1", "image19", "zoom_out1", "image20", "zoom_reset1", "image21", "zoom_fit1", "image36",
    "menuitem6",
    "menuitem7", "menuitem7_menu", "about1",
    "toolbar1", "toolbutton_new", "tool_undo", "tool_redo", "toolitem1", "vseparator1", "toolbutton_group",
    "toolbutton_ungroup", "toolbutton_grid", "tool_zoomin", "tool_zoomout", "tool_zoom100",
    "tool_zoomfit", "toolitem2", "vseparator2", "pick_color_fg", "pick_color_bg", "pick_font",
    "hbox1", "toolbar2", "toolbutton_select", "toolbutton_move", "toolbutton_line",
    "toolbutton_multiline", "toolbutton_triangle", "toolbutton_rectangle", "toolbutton_ellipse",
    "toolbutton_text", "toolbutton_polygon", "toolbutton_pen", "toolbutton_points", "hscr", "vscr", "canvas", "statusbar1",
};
// clang-format on

/* Every widget but the window and the submenus is shown as soon as it exists. */
static GtkWidget *shown(GtkWidget *widget)
{
    gtk_widget_show(widget);
    return widget;
}

static void pack(GtkWidget *box, GtkWidget *child, gboolean expand_and_fill)
{
    gtk_box_pack_start(GTK_BOX(box), child, expand_and_fill, expand_and_fill, 0);
}

/* ---- Menus ---------------------------------------------------------------- */

static void add_menu_entry(WindowBuilder &b, GtkWidget *menu, const MenuEntry &entry)
{
    GtkWidget *item;
    if (entry.label == nullptr)
        item = gtk_separator_menu_item_new();
    else if (entry.check)
        item = gtk_check_menu_item_new_with_mnemonic(entry.label);
    else if (entry.image_name == nullptr)
        item = gtk_menu_item_new_with_mnemonic(entry.label);
    else
        item = gtk_image_menu_item_new_with_mnemonic(entry.label);
    b.keep(entry.name, shown(item));
    gtk_container_add(GTK_CONTAINER(menu), item);
    if (entry.label == nullptr)
        gtk_widget_set_sensitive(item, FALSE);
    if (entry.accel_key != 0)
        gtk_widget_add_accelerator(item, "activate", b.accel_group, entry.accel_key,
                                   entry.accel_mods, GTK_ACCEL_VISIBLE);
    if (entry.image_name != nullptr) {
        GtkWidget *image = gtk_image_new_from_stock(entry.stock_id, GTK_ICON_SIZE_MENU);
        b.keep(entry.image_name, shown(image));
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), image);
    }
    if (entry.global != nullptr)
        *entry.global = item;
}

static GtkWidget *build_menubar(WindowBuilder &b)
{
    GtkWidget *menubar = b.keep("menubar1", shown(gtk_menu_bar_new()));
    for (const Menu &top : menus) {
        GtkWidget *item = b.keep(top.item_name, shown(gtk_menu_item_new_with_mnemonic(top.label)));
        gtk_container_add(GTK_CONTAINER(menubar), item);
        /* The submenu shows itself when it pops up. */
        GtkWidget *submenu = b.keep(top.menu_name, gtk_menu_new());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        for (size_t i = 0; i < top.entry_count; i++)
            add_menu_entry(b, submenu, top.entries[i]);
    }
    return menubar;
}

/* ---- Toolbar of commands and style controls ------------------------------- */

/* The tooltip of an item belongs to the item, also where the item holds a control. */
static GtkWidget *add_tool_item(WindowBuilder &b, GtkWidget *toolbar, GtkWidget *item,
                                const char *tooltip)
{
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), GTK_TOOL_ITEM(shown(item)), -1);
    if (tooltip != nullptr)
        gtk_tooltips_set_tip(b.tooltips, item, tooltip, nullptr);
    return item;
}

static void add_separator(WindowBuilder &b, GtkWidget *toolbar, const char *item_name,
                          const char *separator_name)
{
    GtkWidget *item = b.keep(item_name, GTK_WIDGET(gtk_tool_item_new()));
    add_tool_item(b, toolbar, item, nullptr);
    GtkWidget *separator = b.keep(separator_name, shown(gtk_vseparator_new()));
    gtk_container_add(GTK_CONTAINER(item), separator);
}

/* Returns the control, which the item holds. */
static GtkWidget *add_control(WindowBuilder &b, GtkWidget *toolbar, const char *name,
                              GtkWidget *control, const char *tooltip)
{
    GtkWidget *item = add_tool_item(b, toolbar, GTK_WIDGET(gtk_tool_item_new()), tooltip);
    gtk_container_add(GTK_CONTAINER(item), b.keep(name, shown(control)));
    return control;
}

static GtkWidget *add_icon_button(WindowBuilder &b, GtkWidget *toolbar, const char *name,
                                  const char *icon_file, const char *label, const char *tooltip)
{
    GtkWidget *icon = shown(create_pixmap(b.window, icon_file));
    GtkWidget *button = GTK_WIDGET(gtk_tool_button_new(icon, label));
    return add_tool_item(b, toolbar, b.keep(name, button), tooltip);
}

static GtkWidget *add_stock_button(WindowBuilder &b, GtkWidget *toolbar, const char *name,
                                   const char *stock_id, const char *tooltip)
{
    GtkWidget *button = GTK_WIDGET(gtk_tool_button_new_from_stock(stock_id));
    return add_tool_item(b, toolbar, b.keep(name, button), tooltip);
}

/* A toggle tool button with no label and the given icon. */
static GtkWidget *new_toggle(GtkWidget *icon)
{
    GtkWidget *button = GTK_WIDGET(gtk_toggle_tool_button_new());
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(button), icon);
    return button;
}

/*
 * A toggle that shows its state by its icon: it starts in the given state
 * with the icon of its slot, and the icon of the other slot waits, shown but
 * unplaced.
 */
static GtkWidget *add_icon_toggle(WindowBuilder &b, GtkWidget *toolbar, GtkWidget *images[2],
                                  const char *const files[2], const char *tooltip,
                                  bool active = false)
{
    images[0] = shown(create_pixmap(b.window, files[0]));
    images[1] = shown(create_pixmap(b.window, files[1]));
    GtkWidget *toggle = new_toggle(images[active ? 1 : 0]);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toggle), active);
    return add_tool_item(b, toolbar, toggle, tooltip);
}

static GtkWidget *new_color_button(guint16 level)
{
    GdkColor color = {0, level, level, level};
    return gtk_color_button_new_with_color(&color);
}

static const int WIDTH_FIELD_CHARS = 4;

/* Widths of one decimal, the arrows a whole unit at a time.  A spin button's adjustment has
 * no page (the toolkit warns otherwise). */
static GtkWidget *new_width_spin()
{
    GtkObject *width = gtk_adjustment_new(1, CElem::WIDTH_MIN, CElem::WIDTH_MAX, 1, 10, 0);
    GtkWidget *spin = gtk_spin_button_new(GTK_ADJUSTMENT(width), 1, 1);
    /* As wide as the usual widths need, so that the toolbar keeps its size; a wider one
     * scrolls in the field. */
    gtk_entry_set_width_chars(GTK_ENTRY(spin), WIDTH_FIELD_CHARS);
    return spin;
}

/* ---- The overflow menu of the command toolbar ------------------------------ */

/*
 * When the window is too narrow for the command toolbar, the items that do
 * not fit go into the menu behind its arrow.  Buttons with a label or a stock
 * item bring their own menu entry; for the others, and for the controls,
 * these handlers of "create-menu-proxy" make one, anew each time the menu is
 * built, so that it shows the state of that moment.
 */
static const char *const OVERFLOW_ENTRY = "pentari-overflow-entry";

static gboolean set_overflow_entry(GtkToolItem *item, GtkWidget *entry)
{
    gtk_tool_item_set_proxy_menu_item(item, OVERFLOW_ENTRY, entry);
    return TRUE;
}

static void click_tool_button(GtkMenuItem *, gpointer item)
{
    g_signal_emit_by_name(item, "clicked");
}

static gboolean button_entry(GtkToolItem *item, gpointer label)
{
    GtkWidget *entry = gtk_menu_item_new_with_label(static_cast<const char *>(label));
    g_signal_connect(entry, "activate", G_CALLBACK(click_tool_button), item);
    return set_overflow_entry(item, entry);
}

static void set_toggle_from_entry(GtkCheckMenuItem *entry, gpointer item)
{
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(item),
                                      gtk_check_menu_item_get_active(entry));
}

static gboolean toggle_entry(GtkToolItem *item, gpointer label)
{
    GtkWidget *entry = gtk_check_menu_item_new_with_label(static_cast<const char *>(label));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry),
                                   gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(item)));
    g_signal_connect(entry, "toggled", G_CALLBACK(set_toggle_from_entry), item);
    return set_overflow_entry(item, entry);
}

/* A colour or font button opens its dialog from the menu, as from the toolbar. */
static void click_control(GtkMenuItem *, gpointer item)
{
    gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(item))));
}

static gboolean dialog_entry(GtkToolItem *item, gpointer label)
{
    GtkWidget *entry = gtk_menu_item_new_with_label(static_cast<const char *>(label));
    g_signal_connect(entry, "activate", G_CALLBACK(click_control), item);
    return set_overflow_entry(item, entry);
}

/* The widths the overflow menu offers; the field itself takes any other. */
static const int MENU_WIDTHS[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 30, 50, 100};

static void set_width_from_entry(GtkCheckMenuItem *entry, gpointer width)
{
    if (gtk_check_menu_item_get_active(entry))
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), GPOINTER_TO_INT(width));
}

/* The width field becomes a submenu of common widths, the current one checked. */
static gboolean width_entry(GtkToolItem *item, gpointer)
{
    double current = gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width));
    GtkWidget *widths = gtk_menu_new();
    GSList *group = nullptr;
    for (int width : MENU_WIDTHS) {
        gchar *label = g_strdup_printf("%d", width);
        GtkWidget *choice = gtk_radio_menu_item_new_with_label(group, label);
        g_free(label);
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(choice));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(choice), width == current);
        g_signal_connect(choice, "toggled", G_CALLBACK(set_width_from_entry),
                         GINT_TO_POINTER(width));
        gtk_menu_shell_append(GTK_MENU_SHELL(widths), shown(choice));
    }
    GtkWidget *entry = gtk_menu_item_new_with_label("Line Width");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), widths);
    return set_overflow_entry(item, entry);
}

/* Of what a tool button holds, or the item that holds a control. */
static void give_overflow_entry(GtkWidget *held, GCallback make_entry, const char *label)
{
    GtkWidget *item = GTK_IS_TOOL_ITEM(held) ? held : gtk_widget_get_parent(held);
    g_signal_connect(item, "create-menu-proxy", make_entry, const_cast<char *>(label));
}

static void give_overflow_entries(const WindowBuilder &b)
{
    give_overflow_entry(b.widget("toolbutton_new"), G_CALLBACK(button_entry), "New");
    give_overflow_entry(toolbutton_whole, G_CALLBACK(toggle_entry), "Pick Whole Objects");
    give_overflow_entry(b.widget("toolbutton_grid"), G_CALLBACK(toggle_entry), "Snap to Grid");
    give_overflow_entry(pick_color_fg, G_CALLBACK(dialog_entry), "Outline Colour...");
    give_overflow_entry(pick_color_bg, G_CALLBACK(dialog_entry), "Fill Colour...");
    give_overflow_entry(pick_font, G_CALLBACK(dialog_entry), "Font...");
    give_overflow_entry(toolbutton_stroked, G_CALLBACK(toggle_entry), "Outline");
    give_overflow_entry(toolbutton_filled, G_CALLBACK(toggle_entry), "Filled");
    give_overflow_entry(toolbutton_dashed, G_CALLBACK(toggle_entry), "Dashed");
    give_overflow_entry(spin_width, G_CALLBACK(width_entry), nullptr);
}

/* A long font name would push the controls after it off the toolbar: the button
 * shows as much of the name as fits a few words, and its tooltip names the control. */
static const int FONT_NAME_CHARS = 10;

static void keep_font_name_short(GtkWidget *font_button)
{
    GtkWidget *inside = gtk_bin_get_child(GTK_BIN(font_button));
    GList *parts = gtk_container_get_children(GTK_CONTAINER(inside));
    GtkWidget *name = parts != nullptr ? GTK_WIDGET(parts->data) : nullptr;
    g_list_free(parts);
    if (name == nullptr || !GTK_IS_LABEL(name))
        return;
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
    gtk_label_set_width_chars(GTK_LABEL(name), FONT_NAME_CHARS);
    gtk_label_set_max_width_chars(GTK_LABEL(name), FONT_NAME_CHARS);
}

static GtkWidget *build_command_toolbar(WindowBuilder &b)
{
    GtkWidget *toolbar = b.keep("toolbar1", shown(gtk_toolbar_new()));
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
    gtk_toolbar_set_show_arrow(GTK_TOOLBAR(toolbar), TRUE);

    GtkIconSize icon_size = gtk_toolbar_get_icon_size(GTK_TOOLBAR(toolbar));
    GtkWidget *new_icon = shown(gtk_image_new_from_stock("gtk-new", icon_size));
    GtkWidget *new_button = GTK_WIDGET(gtk_tool_button_new(new_icon, ""));
    add_tool_item(b, toolbar, b.keep("toolbutton_new", new_button), "New file");
    tool_undo = add_stock_button(b, toolbar, "tool_undo", "gtk-undo", "Undo");
    tool_redo = add_stock_button(b, toolbar, "tool_redo", "gtk-redo", "Redo");
    add_separator(b, toolbar, "toolitem1", "vseparator1");

    add_icon_button(b, toolbar, "toolbutton_group", "group.png", "Group", "Group");
    add_icon_button(b, toolbar, "toolbutton_ungroup", "ungroup.png", "Ungroup", "Ungroup");
    toolbutton_whole =
        add_icon_toggle(b, toolbar, whole_img, whole_files, "Select Partial / Whole object");
    GtkWidget *grid = new_toggle(shown(create_pixmap(b.window, "grid.png")));
    add_tool_item(b, toolbar, b.keep("toolbutton_grid", grid), "Snap to grid");
    add_separator(b, toolbar, "toolitem2", "vseparator2");

    tool_zoomin = add_stock_button(b, toolbar, "tool_zoomin", "gtk-zoom-in", "Zoom In");
    tool_zoomout = add_stock_button(b, toolbar, "tool_zoomout", "gtk-zoom-out", "Zoom Out");
    tool_zoom100 = add_stock_button(b, toolbar, "tool_zoom100", "gtk-zoom-100", "Zoom 100%");
    tool_zoomfit = add_stock_button(b, toolbar, "tool_zoomfit", "gtk-zoom-fit", "Zoom to fit (5)");
    add_separator(b, toolbar, nullptr, nullptr);

    pick_color_fg =
        add_control(b, toolbar, "pick_color_fg", new_color_button(0), "Foreground color");
    pick_color_bg =
        add_control(b, toolbar, "pick_color_bg", new_color_button(65535), "Background color");
    pick_font = add_control(b, toolbar, "pick_font", gtk_font_button_new(), "Select font");
    keep_font_name_short(pick_font);
    add_separator(b, toolbar, nullptr, nullptr);

    /* New elements have an outline. */
    toolbutton_stroked =
        add_icon_toggle(b, toolbar, stroked_img, stroked_files, "No outline / Outline", true);
    toolbutton_filled =
        add_icon_toggle(b, toolbar, filled_img, filled_files, "Transparent / Filled objects");
    toolbutton_dashed =
        add_icon_toggle(b, toolbar, dashed_img, dashed_files, "Solid / Dashed objects");
    spin_width = add_control(b, toolbar, nullptr, new_width_spin(), "Line width");
    give_overflow_entries(b);
    return toolbar;
}

/* ---- Toolbar of drawing tools --------------------------------------------- */

static GtkWidget *build_tool_toolbar(WindowBuilder &b)
{
    GtkWidget *toolbar = b.keep("toolbar2", shown(gtk_toolbar_new()));
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
    gtk_toolbar_set_orientation(GTK_TOOLBAR(toolbar), GTK_ORIENTATION_VERTICAL);
    for (const ToolButton &tool : tool_buttons) {
        GtkWidget *button = new_toggle(shown(create_pixmap(b.window, tool.icon_file)));
        togbut[tool.tool] = add_tool_item(b, toolbar, b.keep(tool.name, button), tool.tooltip);
    }
    return toolbar;
}

/* ---- Canvas and scroll bars ----------------------------------------------- */

static GtkWidget *build_canvas_table(WindowBuilder &b)
{
    const GtkAttachOptions bar = GtkAttachOptions(GTK_SHRINK | GTK_FILL);
    const GtkAttachOptions area = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
    GtkWidget *table = shown(gtk_table_new(2, 2, FALSE));

    /* Scroll bar positions are the world coordinates of the view's top-left corner. */
    hsa = gtk_adjustment_new(0, -1500, 1500, 10, 100, 100);
    hscr = b.keep("hscr", shown(gtk_hscrollbar_new(GTK_ADJUSTMENT(hsa))));
    gtk_table_attach(GTK_TABLE(table), hscr, 0, 1, 1, 2, bar, bar, 0, 0);
    vsa = gtk_adjustment_new(0, -1500, 1500, 10, 100, 100);
    vscr = b.keep("vscr", shown(gtk_vscrollbar_new(GTK_ADJUSTMENT(vsa))));
    gtk_table_attach(GTK_TABLE(table), vscr, 1, 2, 0, 1, bar, bar, 0, 0);

    canvas = b.keep("canvas", shown(gtk_drawing_area_new()));
    gtk_table_attach(GTK_TABLE(table), canvas, 0, 1, 0, 1, area, area, 0, 0);
    /* The view starts where the scroll bars stand. */
    scroll[0] = scroll[1] = 0.0;
    return table;
}

/* ---- The window ----------------------------------------------------------- */

static GtkWidget *new_main_window()
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Pentari");
    gtk_window_set_default_size(GTK_WINDOW(window), DEFAULT_WIDTH, 480);
    GdkPixbuf *icon = create_pixbuf("main.png");
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }
    return window;
}

static void build_widget_tree(WindowBuilder &b)
{
    b.window = new_main_window();
    GtkWidget *vbox = b.keep("vbox1", shown(gtk_vbox_new(FALSE, 0)));
    gtk_container_add(GTK_CONTAINER(b.window), vbox);
    pack(vbox, build_menubar(b), FALSE);
    pack(vbox, build_command_toolbar(b), FALSE);

    GtkWidget *hbox = b.keep("hbox1", shown(gtk_hbox_new(FALSE, 0)));
    pack(vbox, hbox, TRUE);
    pack(hbox, build_tool_toolbar(b), FALSE);
    pack(hbox, build_canvas_table(b), TRUE);

    GtkWidget *statusbar = b.keep("statusbar1", shown(gtk_statusbar_new()));
    pack(vbox, statusbar, FALSE);
    status_attach(statusbar);
}

/* Set before any signal is connected, so that no handler runs for them. */
static void set_starting_states(const WindowBuilder &b)
{
    GtkToggleToolButton *grid = GTK_TOGGLE_TOOL_BUTTON(b.widget("toolbutton_grid"));
    gtk_toggle_tool_button_set_active(grid, snap_to_grid != 0);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(togbut[pointer]), TRUE);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(scale_widths1), TRUE);
}

/* ---- Signals -------------------------------------------------------------- */

static gulong connect(GtkWidget *widget, const char *signal, GCallback handler, int data)
{
    return g_signal_connect(widget, signal, handler, GINT_TO_POINTER(data));
}

/* The Object menu's arranging items, in the order of ArrangeCommand. */
static void connect_arrange_items(const WindowBuilder &b)
{
    static const char *const items[ARRANGE_COMMAND_COUNT] = {
        "flip_horizontal1",
        "flip_vertical1",
        "rotate_clockwise1",
        "rotate_anticlockwise1",
        "align_left1",
        "align_centre1",
        "align_right1",
        "align_top1",
        "align_middle1",
        "align_bottom1",
        "distribute_horizontally1",
        "distribute_vertically1",
    };
    for (int command = 0; command < ARRANGE_COMMAND_COUNT; command++)
        connect(b.widget(items[command]), "activate", G_CALLBACK(menu_arrange_clicked), command);
}

static void connect_menus(const WindowBuilder &b)
{
    connect(b.window, "destroy", G_CALLBACK(menu_quit_clicked), 0);
    connect(b.window, "delete-event", G_CALLBACK(main_window_delete), 0);
    connect(b.widget("new1"), "activate", G_CALLBACK(menu_file_new), 0);
    connect(b.widget("open1"), "activate", G_CALLBACK(menu_file_open), 0);
    connect(b.widget("save1"), "activate", G_CALLBACK(menu_file_save), SAVE);
    connect(b.widget("save_as1"), "activate", G_CALLBACK(menu_file_save), SAVE_AS);
    connect(b.widget("export1"), "activate", G_CALLBACK(menu_file_export), 0);
    connect(b.widget("document_properties1"), "activate", G_CALLBACK(menu_document_properties), 0);
    connect(b.widget("quit1"), "activate", G_CALLBACK(menu_quit_activate), 0);
    connect(b.widget("delete1"), "activate", G_CALLBACK(menu_delete_clicked), 0);
    connect(undo1, "activate", G_CALLBACK(menu_undo_clicked), 0);
    connect(redo1, "activate", G_CALLBACK(menu_redo_clicked), 0);
    /* Ctrl+Y redoes too; the menu shows Ctrl+Shift+Z. */
    gtk_widget_add_accelerator(redo1, "activate", b.accel_group, GDK_y, GDK_CONTROL_MASK,
                               GtkAccelFlags(0));
    connect(b.widget("cut1"), "activate", G_CALLBACK(menu_cut_clicked), 0);
    connect(b.widget("copy1"), "activate", G_CALLBACK(menu_copy_clicked), 0);
    connect(b.widget("paste1"), "activate", G_CALLBACK(menu_paste_clicked), 0);
    connect(b.widget("duplicate1"), "activate", G_CALLBACK(menu_duplicate_clicked), 0);
    connect(b.widget("select_all1"), "activate", G_CALLBACK(menu_select_all_clicked), 0);
    connect(b.widget("raise_to_top1"), "activate", G_CALLBACK(menu_stack_clicked), STACK_TO_TOP);
    connect(b.widget("raise1"), "activate", G_CALLBACK(menu_stack_clicked), STACK_UP);
    connect(b.widget("lower1"), "activate", G_CALLBACK(menu_stack_clicked), STACK_DOWN);
    connect(b.widget("lower_to_bottom1"), "activate", G_CALLBACK(menu_stack_clicked),
            STACK_TO_BOTTOM);
    connect_arrange_items(b);
    connect(b.widget("style1"), "activate", G_CALLBACK(menu_style_clicked), 0);
    connect(zoom_in1, "activate", G_CALLBACK(zoom_clicked), ZOOM_IN);
    connect(zoom_out1, "activate", G_CALLBACK(zoom_clicked), ZOOM_OUT);
    connect(zoom_reset1, "activate", G_CALLBACK(zoom_clicked), ZOOM_RESET);
    connect(zoom_fit1, "activate", G_CALLBACK(zoom_fit_clicked), 0);
    connect(b.widget("about1"), "activate", G_CALLBACK(menu_about_clicked), 0);
}

static void connect_command_toolbar(const WindowBuilder &b)
{
    connect(b.widget("toolbutton_new"), "clicked", G_CALLBACK(menu_file_new), 0);
    connect(tool_undo, "clicked", G_CALLBACK(menu_undo_clicked), 0);
    connect(tool_redo, "clicked", G_CALLBACK(menu_redo_clicked), 0);
    connect(b.widget("toolbutton_group"), "clicked", G_CALLBACK(tool_group_clicked), GROUP);
    connect(b.widget("toolbutton_ungroup"), "clicked", G_CALLBACK(tool_group_clicked), UNGROUP);
    connect(b.widget("toolbutton_grid"), "toggled", G_CALLBACK(tool_grid_toggled), 0);
    connect(tool_zoomin, "clicked", G_CALLBACK(zoom_clicked), ZOOM_IN);
    connect(tool_zoomout, "clicked", G_CALLBACK(zoom_clicked), ZOOM_OUT);
    connect(tool_zoom100, "clicked", G_CALLBACK(zoom_clicked), ZOOM_RESET);
    connect(tool_zoomfit, "clicked", G_CALLBACK(zoom_fit_clicked), 0);
    connect(pick_color_fg, "color-set", G_CALLBACK(tool_color_set), FOREGROUND);
    connect(pick_color_bg, "color-set", G_CALLBACK(tool_color_set), BACKGROUND);
    connect(pick_font, "font-set", G_CALLBACK(tool_font_set), 0);
    width_handler = connect(spin_width, "value-changed", G_CALLBACK(spin_width_change), 0);
    /* After the field's own handler, which takes the typed value. */
    g_signal_connect_after(spin_width, "activate", G_CALLBACK(spin_width_activate), nullptr);
    stroked_handler = connect(toolbutton_stroked, "toggled", G_CALLBACK(switch_stroked_icon), 0);
    filled_handler = connect(toolbutton_filled, "toggled", G_CALLBACK(switch_filled_icon), 0);
    dashed_handler = connect(toolbutton_dashed, "toggled", G_CALLBACK(switch_dashed_icon), 0);
    connect(toolbutton_whole, "toggled", G_CALLBACK(switch_whole_icon), 0);
}

/* tool_toggled() blocks these connections while it sets the buttons' states. */
static void connect_tool_buttons()
{
    for (const ToolButton &tool : tool_buttons)
        toghandlers[tool.tool] =
            connect(togbut[tool.tool], "clicked", G_CALLBACK(tool_toggled), tool.tool);
}

static void connect_view()
{
    connect(hscr, "change-value", G_CALLBACK(scroll_change), HORIZONTAL);
    connect(vscr, "change-value", G_CALLBACK(scroll_change), VERTICAL);
    g_signal_connect(hsa, "value-changed", G_CALLBACK(scroll_settled), nullptr);
    g_signal_connect(vsa, "value-changed", G_CALLBACK(scroll_settled), nullptr);
    connect(canvas, "expose_event", G_CALLBACK(canvas_expose), 0);
    connect(canvas, "configure_event", G_CALLBACK(canvas_configure), 0);
    /* With motion hints, the next motion event comes only after the pointer is asked for. */
    gtk_widget_add_events(canvas, GDK_POINTER_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK |
                                      GDK_BUTTON_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK);
    connect(canvas, "scroll_event", G_CALLBACK(canvas_scroll), 0);
    connect(canvas, "button_press_event", G_CALLBACK(canvas_mouse_down), 0);
    connect(canvas, "key_press_event", G_CALLBACK(canvas_key_press), 0);
    connect(canvas, "button_release_event", G_CALLBACK(canvas_mouse_up), 0);
    connect(canvas, "motion-notify-event", G_CALLBACK(canvas_mouse_move), 0);
    connect(canvas, "leave-notify-event", G_CALLBACK(canvas_pointer_left), 0);
}

/* ---- Keyboard focus ------------------------------------------------------- */

/*
 * Buttons never take the keyboard focus, neither by a click nor at start-up,
 * so that Space or Return cannot press one behind the user's back.  Text
 * fields (the width spin button) stay focusable.
 */
static void keep_focus_off_buttons(GtkWidget *widget, gpointer)
{
    if (GTK_IS_BUTTON(widget)) {
        gtk_widget_set_can_focus(widget, FALSE);
        gtk_button_set_focus_on_click(GTK_BUTTON(widget), FALSE);
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), keep_focus_off_buttons, nullptr);
}

/* The canvas has the keyboard from the start; a press on it takes it back. */
static void give_canvas_the_keyboard()
{
    gtk_widget_set_can_focus(canvas, TRUE);
    gtk_widget_grab_focus(canvas);
}

/* ---- Registry ------------------------------------------------------------- */

static void register_named_widgets(const WindowBuilder &b)
{
    g_assert(b.named.size() == G_N_ELEMENTS(registered_names));
    register_widget_no_ref(b.window, b.window, "main_window");
    for (const char *name : registered_names)
        register_widget(b.window, b.widget(name), name);
    register_widget_no_ref(b.window, b.tooltips, "tooltips");
}

GtkWidget *create_main_window()
{
    WindowBuilder b;
    style_start();
    b.tooltips = gtk_tooltips_new();
    b.accel_group = gtk_accel_group_new();

    build_widget_tree(b);
    set_starting_states(b);
    connect_menus(b);
    connect_command_toolbar(b);
    connect_tool_buttons();
    connect_view();
    keep_focus_off_buttons(b.window, nullptr);
    give_canvas_the_keyboard();
    /* A focused text field, such as the width spin button, gets its editing keys first. */
    connect(b.window, "key_press_event", G_CALLBACK(main_window_key_press), 0);
    register_named_widgets(b);
    document_attach_window(b.window);
    paint_set_page_source(document_page);
    file_report_set({status_refresh, status_show_message});

    gtk_window_add_accel_group(GTK_WINDOW(b.window), b.accel_group);
    g_object_unref(b.accel_group); /* the window keeps it */
    history_set_listener(check_undo_gray);
    check_undo_gray();
    return b.window;
}

/* ---- Icon toggles --------------------------------------------------------- */

/*
 * Installs the icon of the button's new state and returns that state.  The
 * button drops the icon it showed, which destroys it, so the other slot gets
 * a freshly loaded spare.
 */
static int show_state_icon(GtkWidget *button, GtkWidget *images[2], const char *const files[2])
{
    int active = gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(button)) ? 1 : 0;
    int spare = 1 - active;
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(button), images[active]);
    images[spare] = shown(create_pixmap(nullptr, files[spare]));
    return active;
}

void switch_stroked_icon(GtkToggleToolButton * /* button */, gpointer /* data */)
{
    toggle_stroked(show_state_icon(toolbutton_stroked, stroked_img, stroked_files));
}

void switch_filled_icon(GtkToggleToolButton * /* button */, gpointer /* data */)
{
    toggle_filled(show_state_icon(toolbutton_filled, filled_img, filled_files));
}

void switch_dashed_icon(GtkToggleToolButton * /* button */, gpointer /* data */)
{
    toggle_dashed(show_state_icon(toolbutton_dashed, dashed_img, dashed_files));
}

/* The state itself is read when a selection rectangle is released. */
void switch_whole_icon(GtkToggleToolButton * /* button */, gpointer /* data */)
{
    show_state_icon(toolbutton_whole, whole_img, whole_files);
}

/* ---- Style controls showing a style --------------------------------------- */

static void show_colour(GtkWidget *button, const GdkColor &colour)
{
    GdkColor shown;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(button), &shown);
    if (!gdk_color_equal(&shown, &colour))
        gtk_color_button_set_color(GTK_COLOR_BUTTON(button), &colour);
}

/* The toggle's state and its icon, with its "toggled" handler blocked. */
static void show_toggle(GtkWidget *button, gulong handler, GtkWidget *images[2],
                        const char *const files[2], bool active)
{
    GtkToggleToolButton *toggle = GTK_TOGGLE_TOOL_BUTTON(button);
    if (bool(gtk_toggle_tool_button_get_active(toggle)) == active)
        return;
    g_signal_handler_block(button, handler);
    gtk_toggle_tool_button_set_active(toggle, active);
    show_state_icon(button, images, files);
    g_signal_handler_unblock(button, handler);
}

/* Only a change of the value sets the field, so that text typed into it stays. */
static void show_width(double width)
{
    GtkAdjustment *range = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin_width));
    double value = CLAMP(width, range->lower, range->upper);
    if (gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)) == value)
        return;
    g_signal_handler_block(spin_width, width_handler);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_width), value);
    g_signal_handler_unblock(spin_width, width_handler);
}

static void show_font(const std::string &font)
{
    if (font != gtk_font_button_get_font_name(GTK_FONT_BUTTON(pick_font)))
        gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), font.c_str());
}

/* Setting a colour or a font button emits no "color-set" or "font-set": those come
 * from the user's choice alone. */
static GdkColor to_gdk(tColor colour)
{
    return {0, colour.red, colour.green, colour.blue};
}

void show_style_in_controls(const ElementStyle &style, unsigned fields,
                            const std::optional<std::string> &font)
{
    auto shows = [fields](StyleField field) { return (fields & style_field_bit(field)) != 0; };
    if (shows(STYLE_OUTLINE_COLOUR))
        show_colour(pick_color_fg, to_gdk(style.outline));
    if (shows(STYLE_FILL_COLOUR))
        show_colour(pick_color_bg, to_gdk(style.fill));
    if (shows(STYLE_STROKED))
        show_toggle(toolbutton_stroked, stroked_handler, stroked_img, stroked_files, style.stroked);
    if (shows(STYLE_FILLED))
        show_toggle(toolbutton_filled, filled_handler, filled_img, filled_files, style.filled);
    if (shows(STYLE_DASH))
        show_toggle(toolbutton_dashed, dashed_handler, dashed_img, dashed_files,
                    style.dash != CElem::DASH_SOLID);
    if (shows(STYLE_WIDTH))
        show_width(style.width);
    if (font)
        show_font(*font);
}

/* ---- Zoom limits ---------------------------------------------------------- */

void check_zoom_gray()
{
    gtk_widget_set_sensitive(tool_zoomout, TRUE);
    gtk_widget_set_sensitive(zoom_out1, TRUE);
    gtk_widget_set_sensitive(tool_zoomin, TRUE);
    gtk_widget_set_sensitive(zoom_in1, TRUE);
    if (zoom <= ZOOM_MIN) {
        zoom = ZOOM_MIN;
        gtk_widget_set_sensitive(tool_zoomout, FALSE);
        gtk_widget_set_sensitive(zoom_out1, FALSE);
    } else if (zoom >= ZOOM_MAX) {
        zoom = ZOOM_MAX;
        gtk_widget_set_sensitive(tool_zoomin, FALSE);
        gtk_widget_set_sensitive(zoom_in1, FALSE);
    }
}

/* ---- Undo and redo controls ----------------------------------------------- */

/* A menu item and its tool button name the step they act on, or grey out. */
static void show_history_step(GtkWidget *item, GtkWidget *button, const char *verb,
                              const char *step)
{
    gchar *label =
        step != nullptr ? g_strdup_printf("_%s %s", verb, step) : g_strdup_printf("_%s", verb);
    gtk_label_set_text_with_mnemonic(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))), label);
    gtk_widget_set_sensitive(item, step != nullptr);
    gtk_widget_set_sensitive(button, step != nullptr);
    GtkWidget *tooltips = lookup_widget(button, "tooltips");
    if (tooltips != nullptr)
        gtk_tool_item_set_tooltip(GTK_TOOL_ITEM(button), GTK_TOOLTIPS(tooltips), label + 1,
                                  nullptr);
    g_free(label);
}

void check_undo_gray()
{
    if (undo1 == nullptr)
        return;
    show_history_step(undo1, tool_undo, "Undo", edit_undo_label());
    show_history_step(redo1, tool_redo, "Redo", edit_redo_label());
}
