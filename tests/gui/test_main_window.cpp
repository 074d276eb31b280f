/*
 * The main window as start-up builds it: the widget tree, labels, icons and
 * tooltips, the starting states, the registry, the icon toggles, the zoom
 * limits, the layout at the default size and the window-level wiring.
 */
#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <string>
#include <vector>

#include "editor_window.h"
#include "main_loop_actions.h"
#include "x_input.h"

namespace
{

/* The pixels of an image widget are those of that file in res/. */
::testing::AssertionResult shows_file(GtkWidget *widget, const char *file)
{
    // The storage type is checked first because a stock image has no pixbuf to fetch.
    if (!GTK_IS_IMAGE(widget) || gtk_image_get_storage_type(GTK_IMAGE(widget)) != GTK_IMAGE_PIXBUF)
        return ::testing::AssertionFailure() << "no picture where " << file << " belongs";
    // This pixbuf still belongs to the image widget and is not released here, unlike `wanted`,
    // which is loaded for the comparison. The path is relative, so the tests must run from the
    // directory that holds res/.
    GdkPixbuf *shown = gtk_image_get_pixbuf(GTK_IMAGE(widget));
    GdkPixbuf *wanted = gdk_pixbuf_new_from_file((std::string("res/") + file).c_str(), nullptr);
    if (wanted == nullptr)
        return ::testing::AssertionFailure() << "res/" << file << " does not load";
    // Size and channels must agree before pixels are compared: the loop walks both buffers by the
    // dimensions of `wanted` and would run past a smaller `shown`.
    bool same = gdk_pixbuf_get_width(shown) == gdk_pixbuf_get_width(wanted) &&
                gdk_pixbuf_get_height(shown) == gdk_pixbuf_get_height(wanted) &&
                gdk_pixbuf_get_n_channels(shown) == gdk_pixbuf_get_n_channels(wanted);
    // The bytes that carry pixels, without the padding at a row's end, whose content is undefined.
    // A picture 24 wide with 4 channels compares 96 bytes a row, whatever the two rowstrides are.
    int row_bytes = gdk_pixbuf_get_width(wanted) * gdk_pixbuf_get_n_channels(wanted);
    for (int y = 0; same && y < gdk_pixbuf_get_height(wanted); y++)
        same = memcmp(gdk_pixbuf_get_pixels(shown) + y * gdk_pixbuf_get_rowstride(shown),
                      gdk_pixbuf_get_pixels(wanted) + y * gdk_pixbuf_get_rowstride(wanted),
                      row_bytes) == 0;
    g_object_unref(wanted);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the picture is not " << file;
}

// Returns the children in the container's own order, which the tests compare with their tables.
// Internal children, such as a toolbar's overflow arrow, are not among them.
std::vector<GtkWidget *> children_of(GtkWidget *container)
{
    std::vector<GtkWidget *> children;
    GList *list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList *l = list; l != nullptr; l = l->next)
        children.push_back(GTK_WIDGET(l->data));
    // Frees the list cells alone; the widgets still belong to the container.
    g_list_free(list);
    return children;
}

// Callback for gtk_container_forall, with `count` pointing to an int. It counts the widget itself
// and then passes itself on to the children, so images at any depth are found.
void count_images_below(GtkWidget *widget, gpointer count)
{
    if (GTK_IS_IMAGE(widget))
        ++*static_cast<int *>(count);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), count_images_below, count);
}

// Uses forall because a tool button keeps its inner button and icon as internal children.
int images_in(GtkWidget *widget)
{
    int count = 0;
    gtk_container_forall(GTK_CONTAINER(widget), count_images_below, &count);
    return count;
}

// Gives the label as written, mnemonic underscores included, so that "_File" can be compared with
// the table. A separator has no child, which fails the label test and gives "".
std::string label_of(GtkWidget *item)
{
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));
    return GTK_IS_LABEL(child) ? gtk_label_get_label(GTK_LABEL(child)) : "";
}

// Accepts null and pictures that are not stock images and gives "" for both, the value the tables
// use for no image. The id belongs to the image and is not freed.
std::string stock_of(GtkWidget *image)
{
    gchar *stock = nullptr;
    if (GTK_IS_IMAGE(image) && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_STOCK)
        gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
    return stock != nullptr ? stock : "";
}

bool active(GtkWidget *toggle)
{
    return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle));
}

// Null when the button has no icon widget of its own and draws its icon from a stock id;
// expect_stock_icon() tells the two apart by this.
GtkWidget *icon_of(GtkWidget *button)
{
    return gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(button));
}

// Adds reading of the window's registry and tooltips to the editor window fixture, for tests that
// inspect what start-up built.
class MainWindow : public EditorWindow
{
  protected:
    // Reads the object data on the window directly instead of calling lookup_widget(), so a
    // missing registration comes back as a plain null that a test can expect.
    GtkWidget *named(const char *name) const
    {
        return static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(window), name));
    }

    /* The tooltip of a widget, checked to come from the window's one tooltips object. */
    std::string tooltip_of(GtkWidget *widget) const
    {
        GtkTooltipsData *data = gtk_tooltips_data_get(widget);
        // A widget with no tooltip has no data, and reports "" to match the tables.
        if (data == nullptr)
            return "";
        EXPECT_EQ(data->tooltips, g_object_get_data(G_OBJECT(window), "tooltips"));
        EXPECT_EQ(data->tip_private, nullptr);
        return data->tip_text;
    }
};

} // namespace

TEST_F(MainWindow, is_titled_pentari_with_its_icon_at_the_default_size)
{
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Pentari");
    int width = 0, height = 0;
    // This is the size asked for, not the one granted; the toolbar layout test checks the real
    // allocation.
    gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    EXPECT_NE(gtk_window_get_icon(GTK_WINDOW(window)), nullptr);
}

TEST_F(MainWindow, stacks_menus_toolbar_tools_canvas_and_status_bar)
{
    GtkWidget *vbox = named("vbox1");
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), vbox);
    const std::vector<GtkWidget *> rows = {named("menubar1"), named("toolbar1"), named("hbox1"),
                                           named("statusbar1")};
    // Comparing whole vectors checks identity, order and number at once: an extra row in the box
    // fails as well as a missing one.
    EXPECT_EQ(children_of(vbox), rows);
    std::vector<GtkWidget *> middle = children_of(named("hbox1"));
    ASSERT_EQ(middle.size(), 2u);
    EXPECT_EQ(middle[0], named("toolbar2"));
    // The table has no registered name, so it is reached by its position beside the tool toolbar.
    ASSERT_TRUE(GTK_IS_TABLE(middle[1]));
    EXPECT_EQ(gtk_widget_get_parent(canvas), middle[1]);
    EXPECT_EQ(gtk_widget_get_parent(hscr), middle[1]);
    EXPECT_EQ(gtk_widget_get_parent(vscr), middle[1]);
    EXPECT_TRUE(GTK_IS_DRAWING_AREA(canvas));
    EXPECT_TRUE(GTK_IS_HSCROLLBAR(hscr));
    EXPECT_TRUE(GTK_IS_VSCROLLBAR(vscr));
}

namespace
{

// One row of a menu. An empty label marks a separator and ends the checks for that row early; a
// null `image_name` means no registered image is looked for.
struct MenuEntryCase {
    const char *name;
    const char *label;    /* "" for the separator */
    const char *stock_id; /* "" for no image */
    const char *image_name;
};

// One top-level menu with its entries in display order. A null `menu_name` skips the registry
// check, but the submenu itself must still exist.
struct MenuCase {
    const char *item_name;
    const char *label;
    const char *menu_name; /* null: not registered */
    std::vector<MenuEntryCase> entries;
};

// Menus and entries are compared by position and number, so a new command needs its row here at
// the same place as in the menu. Entries such as "duplicate1", with neither stock id nor image
// name, must show no stock image.
const MenuCase menu_cases[] = {
    {"menuitem4",
     "_File",
     "menuitem4_menu",
     {{"new1", "_New", "gtk-new", "image10"},
      {"open1", "_Open...", "gtk-open", "image22"},
      {"save1", "_Save", "gtk-save", "image23"},
      {"save_as1", "Save _As...", "gtk-save-as", "image24"},
      {"export1", "_Export...", "gtk-convert", "image25"},
      {"document_properties1", "_Document Properties...", "gtk-properties",
       "image_document_properties"},
      {"separatormenuitem1", "", "", nullptr},
      {"quit1", "_Quit", "gtk-quit", "image14"}}},
    {"menuitem5",
     "_Edit",
     "menuitem5_menu",
     {{"undo1", "_Undo", "gtk-undo", "image26"},
      {"redo1", "_Redo", "gtk-redo", "image27"},
      {"separatormenuitem2", "", "", nullptr},
      {"cut1", "Cu_t", "gtk-cut", "image28"},
      {"copy1", "_Copy", "gtk-copy", "image29"},
      {"paste1", "_Paste", "gtk-paste", "image30"},
      {"duplicate1", "D_uplicate", "", nullptr},
      {"delete1", "_Delete", "gtk-delete", "image18"},
      {"separatormenuitem3", "", "", nullptr},
      {"select_all1", "Select _All", "gtk-select-all", "image31"}}},
    {"menuitem8",
     "_Object",
     "menuitem8_menu",
     {{"raise_to_top1", "Raise to _Top", "gtk-goto-top", "image32"},
      {"raise1", "_Raise", "gtk-go-up", "image33"},
      {"lower1", "_Lower", "gtk-go-down", "image34"},
      {"lower_to_bottom1", "Lower to _Bottom", "gtk-goto-bottom", "image35"},
      {"separatormenuitem4", "", "", nullptr},
      {"flip_horizontal1", "Flip _Horizontal", "", nullptr},
      {"flip_vertical1", "Flip _Vertical", "", nullptr},
      {"rotate_clockwise1", "Rotate 90\u00b0 _Clockwise", "", nullptr},
      {"rotate_anticlockwise1", "Rotate 90\u00b0 _Anticlockwise", "", nullptr},
      {"scale_widths1", "Scale _Line Widths", "", nullptr},
      {"separatormenuitem5", "", "", nullptr},
      {"align_left1", "Align L_eft", "", nullptr},
      {"align_centre1", "Align Ce_ntre", "", nullptr},
      {"align_right1", "Align Ri_ght", "", nullptr},
      {"align_top1", "Align To_p", "", nullptr},
      {"align_middle1", "Align _Middle", "", nullptr},
      {"align_bottom1", "Align B_ottom", "", nullptr},
      {"align_to_first1", "Relative to _First Picked", "", nullptr},
      {"separatormenuitem6", "", "", nullptr},
      {"distribute_horizontally1", "_Distribute Horizontally", "", nullptr},
      {"distribute_vertically1", "Distribute Vert_ically", "", nullptr},
      {"separatormenuitem7", "", "", nullptr},
      {"style1", "_Style...", "", nullptr}}},
    {"menuitem6",
     "_View",
     nullptr,
     {{"zoom_in1", "Zoom _In", "gtk-zoom-in", "image19"},
      {"zoom_out1", "Zoom _Out", "gtk-zoom-out", "image20"},
      {"zoom_reset1", "Zoom _Reset", "gtk-zoom-100", "image21"},
      {"zoom_fit1", "Zoom to _Fit", "gtk-zoom-fit", "image36"}}},
    {"menuitem7", "_Help", "menuitem7_menu", {{"about1", "_About", "", nullptr}}},
};

} // namespace

TEST_F(MainWindow, the_menus_hold_their_entries_in_order)
{
    std::vector<GtkWidget *> top = children_of(named("menubar1"));
    // Has to stop the test on a mismatch, because the loop indexes the table by the window's menu
    // count.
    ASSERT_EQ(top.size(), G_N_ELEMENTS(menu_cases));
    for (size_t i = 0; i < top.size(); i++) {
        const MenuCase &menu = menu_cases[i];
        SCOPED_TRACE(menu.label);
        EXPECT_EQ(top[i], named(menu.item_name));
        EXPECT_EQ(label_of(top[i]), menu.label);
        GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top[i]));
        ASSERT_NE(submenu, nullptr);
        // The View menu is the one row with null here.
        if (menu.menu_name != nullptr) {
            EXPECT_EQ(submenu, named(menu.menu_name));
        }

        std::vector<GtkWidget *> entries = children_of(submenu);
        ASSERT_EQ(entries.size(), menu.entries.size());
        for (size_t j = 0; j < entries.size(); j++) {
            const MenuEntryCase &expected = menu.entries[j];
            SCOPED_TRACE(expected.name);
            GtkWidget *entry = entries[j];
            EXPECT_EQ(entry, named(expected.name));
            EXPECT_EQ(label_of(entry), expected.label);
            // A separator has neither text nor image, so its type is checked and the rest skipped.
            if (*expected.label == '\0') {
                EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(entry));
                continue;
            }
            // A plain menu item cannot hold an image. It yields null, which stock_of() turns into
            // "", so one comparison serves both kinds of item.
            GtkWidget *image = GTK_IS_IMAGE_MENU_ITEM(entry)
                                   ? gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(entry))
                                   : nullptr;
            EXPECT_EQ(stock_of(image), expected.stock_id);
            if (expected.image_name != nullptr) {
                EXPECT_EQ(image, named(expected.image_name));
                GtkIconSize size;
                // Asks for the size alone; the stock id was compared above.
                gtk_image_get_stock(GTK_IMAGE(image), nullptr, &size);
                EXPECT_EQ(size, GTK_ICON_SIZE_MENU);
            }
        }
    }
}

namespace
{

// A key with its exact modifiers, and the registered menu item it must activate.
struct AcceleratorCase {
    const char *item;
    guint key;
    GdkModifierType mods;
};

// Modifiers distinguish commands on the same key: Ctrl+S saves while Ctrl+Shift+S is "save_as1",
// and Ctrl+Z undoes while Ctrl+Shift+Z redoes. A zero modifier means the bare key, as for Delete
// and Page Up.
const AcceleratorCase accelerator_cases[] = {
    {"new1", GDK_n, GDK_CONTROL_MASK},
    {"open1", GDK_o, GDK_CONTROL_MASK},
    {"save1", GDK_s, GDK_CONTROL_MASK},
    {"save_as1", GDK_s, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {"export1", GDK_e, GDK_CONTROL_MASK},
    {"quit1", GDK_q, GDK_CONTROL_MASK},
    {"delete1", GDK_Delete, GdkModifierType(0)},
    {"undo1", GDK_z, GDK_CONTROL_MASK},
    {"redo1", GDK_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {"cut1", GDK_x, GDK_CONTROL_MASK},
    {"copy1", GDK_c, GDK_CONTROL_MASK},
    {"paste1", GDK_v, GDK_CONTROL_MASK},
    {"duplicate1", GDK_d, GDK_CONTROL_MASK},
    {"select_all1", GDK_a, GDK_CONTROL_MASK},
    {"raise_to_top1", GDK_Home, GdkModifierType(0)},
    {"raise1", GDK_Page_Up, GdkModifierType(0)},
    {"lower1", GDK_Page_Down, GdkModifierType(0)},
    {"lower_to_bottom1", GDK_End, GdkModifierType(0)},
    {"flip_horizontal1", GDK_h, GdkModifierType(0)},
    {"flip_vertical1", GDK_v, GdkModifierType(0)},
    {"zoom_fit1", GDK_5, GdkModifierType(0)},
};

// An accelerator entry does not name its widget. The closure it shares with the widget's own list
// is what ties the two together.
bool closure_listed(GList *closures, GClosure *closure)
{
    return g_list_find(closures, closure) != nullptr;
}

} // namespace

TEST_F(MainWindow, the_commands_show_their_keys_beside_their_labels)
{
    // The list belongs to the window and is not freed. A single group is required, so the queries
    // below see every accelerator attached to the window.
    GSList *groups = gtk_accel_groups_from_object(G_OBJECT(window));
    ASSERT_EQ(g_slist_length(groups), 1u);
    auto *group = GTK_ACCEL_GROUP(groups->data);
    for (const AcceleratorCase &accelerator : accelerator_cases) {
        SCOPED_TRACE(accelerator.item);
        guint count = 0;
        // The returned array belongs to the group. A count of 1 proves both that the key is bound
        // and that no second command in the group competes for it.
        GtkAccelGroupEntry *entries =
            gtk_accel_group_query(group, accelerator.key, accelerator.mods, &count);
        ASSERT_EQ(count, 1u);
        // Without the visible flag the key would work but not appear beside the menu label.
        EXPECT_TRUE(entries[0].key.accel_flags & GTK_ACCEL_VISIBLE);
        GList *closures = gtk_widget_list_accel_closures(named(accelerator.item));
        EXPECT_TRUE(closure_listed(closures, entries[0].closure));
        // The closures belong to the widget; the list was made for this call.
        g_list_free(closures);
    }
    guint count = 0;
    // A second accelerator on the same menu item, so "redo1" is tied to two entries. It is left
    // out of the table because the loop demands the visible flag, and this one must lack it.
    GtkAccelGroupEntry *ctrl_y = gtk_accel_group_query(group, GDK_y, GDK_CONTROL_MASK, &count);
    ASSERT_EQ(count, 1u) << "Ctrl+Y redoes too";
    EXPECT_FALSE(ctrl_y[0].key.accel_flags & GTK_ACCEL_VISIBLE) << "the menu shows Ctrl+Shift+Z";
    GList *redo_closures = gtk_widget_list_accel_closures(named("redo1"));
    EXPECT_TRUE(closure_listed(redo_closures, ctrl_y[0].closure));
    g_list_free(redo_closures);
    for (const char *item : {"zoom_in1", "zoom_out1", "zoom_reset1", "about1"}) {
        GList *closures = gtk_widget_list_accel_closures(named(item));
        // An empty GList is a null pointer, so this asserts that no accelerator is attached to the
        // item.
        EXPECT_EQ(closures, nullptr) << item << " has no key";
        g_list_free(closures);
    }
}

namespace
{

// The kind is the GTK type of the toolbar item itself; the content below says what is shown in it.
// Only ITEM rows hold a separate control or separator as their child.
enum ItemKind { BUTTON, TOGGLE, ITEM };
enum Content { ICON_FILE, STOCK, SEPARATOR, COLOR, FONT, SPIN };

// One expected toolbar item. Null in `name`, `global` or a separator's `what` leaves that check
// out, while an empty tooltip is itself checked and means there must be none.
struct ToolbarCase {
    const char *name;   /* registered name, or null */
    // The address of the global rather than its value: the tables are initialised before a window
    // exists, and the pointer is followed once the widgets have been created.
    GtkWidget **global; /* the item's global, or null */
    ItemKind kind;
    Content content;
    const char *what;    /* icon file or stock id, or the control's registered name */
    const char *label;   /* of a tool button; null for none */
    const char *tooltip; /* "" for none */
};

// In display order. Toggles are listed with their starting icon, so the outline button has
// "outline_yes.png" while the others have their inactive picture. The New button's label "" is a
// label that is set but empty, which differs from the null of its neighbours.
const ToolbarCase command_toolbar[] = {
    {"toolbutton_new", nullptr, BUTTON, STOCK, "gtk-new", "", "New file"},
    {"tool_undo", &tool_undo, BUTTON, STOCK, "gtk-undo", nullptr, "Undo"},
    {"tool_redo", &tool_redo, BUTTON, STOCK, "gtk-redo", nullptr, "Redo"},
    {"toolitem1", nullptr, ITEM, SEPARATOR, "vseparator1", nullptr, ""},
    {"toolbutton_group", nullptr, BUTTON, ICON_FILE, "group.png", "Group", "Group"},
    {"toolbutton_ungroup", nullptr, BUTTON, ICON_FILE, "ungroup.png", "Ungroup", "Ungroup"},
    {nullptr, &toolbutton_whole, TOGGLE, ICON_FILE, "partial.png", nullptr,
     "Select Partial / Whole object"},
    {"toolbutton_grid", nullptr, TOGGLE, ICON_FILE, "grid.png", nullptr, "Snap to grid"},
    {"toolitem2", nullptr, ITEM, SEPARATOR, "vseparator2", nullptr, ""},
    {"tool_zoomin", &tool_zoomin, BUTTON, STOCK, "gtk-zoom-in", nullptr, "Zoom In"},
    {"tool_zoomout", &tool_zoomout, BUTTON, STOCK, "gtk-zoom-out", nullptr, "Zoom Out"},
    {"tool_zoom100", &tool_zoom100, BUTTON, STOCK, "gtk-zoom-100", nullptr, "Zoom 100%"},
    {"tool_zoomfit", &tool_zoomfit, BUTTON, STOCK, "gtk-zoom-fit", nullptr, "Zoom to fit (5)"},
    {nullptr, nullptr, ITEM, SEPARATOR, nullptr, nullptr, ""},
    {nullptr, nullptr, ITEM, COLOR, "pick_color_fg", nullptr, "Foreground color"},
    {nullptr, nullptr, ITEM, COLOR, "pick_color_bg", nullptr, "Background color"},
    {nullptr, nullptr, ITEM, FONT, "pick_font", nullptr, "Select font"},
    {nullptr, nullptr, ITEM, SEPARATOR, nullptr, nullptr, ""},
    {nullptr, &toolbutton_stroked, TOGGLE, ICON_FILE, "outline_yes.png", nullptr,
     "No outline / Outline"},
    {nullptr, &toolbutton_filled, TOGGLE, ICON_FILE, "filled_no.png", nullptr,
     "Transparent / Filled objects"},
    {nullptr, &toolbutton_dashed, TOGGLE, ICON_FILE, "dash_solid.png", nullptr,
     "Solid / Dashed objects"},
    {nullptr, nullptr, ITEM, SPIN, nullptr, nullptr, "Line width"},
};

// The index into `togbut` is the tool number, not the position: the second button is tool 10 and
// the rectangle in sixth place is tool 4. No row uses 9.
const ToolbarCase tool_toolbar[] = {
    {"toolbutton_select", &togbut[0], TOGGLE, ICON_FILE, "pointer.png", nullptr, "Select (S)"},
    {"toolbutton_move", &togbut[10], TOGGLE, ICON_FILE, "move.png", nullptr, "Move selected (M)"},
    {"toolbutton_line", &togbut[1], TOGGLE, ICON_FILE, "line.png", nullptr, "Line (L)"},
    {"toolbutton_multiline", &togbut[2], TOGGLE, ICON_FILE, "multiline.png", nullptr,
     "Multiline (U)"},
    {"toolbutton_triangle", &togbut[3], TOGGLE, ICON_FILE, "triangle.png", nullptr, "Triangle (T)"},
    {"toolbutton_rectangle", &togbut[4], TOGGLE, ICON_FILE, "rectangle.png", nullptr,
     "Rectangle (R)"},
    {"toolbutton_ellipse", &togbut[5], TOGGLE, ICON_FILE, "ellipse.png", nullptr, "Ellipse (E)"},
    {"toolbutton_text", &togbut[6], TOGGLE, ICON_FILE, "text.png", nullptr, "Text (X)"},
    {"toolbutton_polygon", &togbut[7], TOGGLE, ICON_FILE, "polygon.png", nullptr, "Polygon (P)"},
    {"toolbutton_pen", &togbut[8], TOGGLE, ICON_FILE, "pen.png", nullptr, "Pen (B)"},
    {"toolbutton_points", &togbut[11], TOGGLE, ICON_FILE, "points.png", nullptr,
     "Edit points (N)"},
};

// With no default label a compiler can warn when a kind is added without a type. ITEM leaves the
// switch and takes the final return.
GType type_of(ItemKind kind)
{
    switch (kind) {
    case BUTTON:
        return GTK_TYPE_TOOL_BUTTON;
    case TOGGLE:
        return GTK_TYPE_TOGGLE_TOOL_BUTTON;
    case ITEM:
        break;
    }
    return GTK_TYPE_TOOL_ITEM;
}

} // namespace

// Compares a toolbar with one of the tables: expect_items() matches number and order,
// expect_item() checks one item, and expect_stock_icon() handles the two ways an item can carry a
// stock picture.
class ToolbarItems : public MainWindow
{
  protected:
    void expect_items(GtkWidget *toolbar, const ToolbarCase *cases, size_t count)
    {
        std::vector<GtkWidget *> items = children_of(toolbar);
        // Protects the indexing of `cases`. It leaves this helper alone, not the calling test, and
        // needs the helper to return void.
        ASSERT_EQ(items.size(), count);
        for (size_t i = 0; i < count; i++) {
            // Positions in failure messages count from 1, which helps with items that have no
            // name.
            SCOPED_TRACE(testing::Message() << "item " << i + 1);
            expect_item(items[i], cases[i]);
        }
    }

    void expect_item(GtkWidget *item, const ToolbarCase &expected)
    {
        // Compares the exact type. A toggle button is also a tool button, so an is-a test would
        // let one pass where a plain button is expected.
        EXPECT_EQ(G_OBJECT_TYPE(item), type_of(expected.kind));
        if (expected.name != nullptr) {
            EXPECT_EQ(item, named(expected.name));
        }
        if (expected.global != nullptr) {
            EXPECT_EQ(item, *expected.global);
        }
        EXPECT_EQ(tooltip_of(item), expected.tooltip);
        if (expected.kind != ITEM) {
            const gchar *label = gtk_tool_button_get_label(GTK_TOOL_BUTTON(item));
            // A null label is written as "(none)", because a string cannot be built from null and
            // the difference from an empty label must survive.
            EXPECT_EQ(label != nullptr ? label : "(none)",
                      std::string(expected.label != nullptr ? expected.label : "(none)"));
        }
        // For buttons the child is their internal button, which no case below looks at, so it is
        // left null.
        GtkWidget *child = expected.kind == ITEM ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
        switch (expected.content) {
        case ICON_FILE:
            EXPECT_TRUE(shows_file(icon_of(item), expected.what));
            break;
        case STOCK:
            expect_stock_icon(item, expected.what);
            break;
        case SEPARATOR:
            EXPECT_TRUE(GTK_IS_VSEPARATOR(child));
            // The two later separators in the command toolbar are not registered, so for them the
            // type is the whole check.
            if (expected.what != nullptr) {
                EXPECT_EQ(child, named(expected.what));
            }
            break;
        case COLOR:
            EXPECT_TRUE(GTK_IS_COLOR_BUTTON(child));
            EXPECT_EQ(child, named(expected.what));
            // A tooltip on the colour button as well would be a second one for the same spot.
            EXPECT_EQ(tooltip_of(child), "") << "the tooltip belongs to the tool item";
            break;
        case FONT:
            EXPECT_TRUE(GTK_IS_FONT_BUTTON(child));
            EXPECT_EQ(child, named(expected.what));
            break;
        case SPIN:
            // Compared with the global, since the width field has no registered name.
            EXPECT_EQ(child, spin_width);
            EXPECT_TRUE(GTK_IS_SPIN_BUTTON(child));
            break;
        }
    }

    /* The New button carries a stock image; the zoom buttons are stock buttons. */
    void expect_stock_icon(GtkWidget *item, const char *stock_id)
    {
        GtkWidget *icon = icon_of(item);
        // An icon widget has its own size, which must follow the toolbar. Without one the button
        // draws the stock icon itself and its stock id is compared.
        if (icon != nullptr) {
            EXPECT_EQ(stock_of(icon), stock_id);
            GtkIconSize size;
            gtk_image_get_stock(GTK_IMAGE(icon), nullptr, &size);
            // Asks "toolbar1" by name, which fits because STOCK rows occur only in the command
            // toolbar's table.
            EXPECT_EQ(size, gtk_toolbar_get_icon_size(GTK_TOOLBAR(named("toolbar1"))));
        } else {
            EXPECT_STREQ(gtk_tool_button_get_stock_id(GTK_TOOL_BUTTON(item)), stock_id);
        }
    }
};

TEST_F(ToolbarItems, the_command_toolbar_holds_its_items_from_left_to_right)
{
    GtkToolbar *toolbar = GTK_TOOLBAR(named("toolbar1"));
    // With icons alone showing, labels such as "Group" take no room in the row, and the tooltips
    // have to explain the buttons.
    EXPECT_EQ(gtk_toolbar_get_style(toolbar), GTK_TOOLBAR_ICONS);
    EXPECT_EQ(gtk_toolbar_get_orientation(toolbar), GTK_ORIENTATION_HORIZONTAL);
    expect_items(named("toolbar1"), command_toolbar, G_N_ELEMENTS(command_toolbar));
}

TEST_F(ToolbarItems, the_tool_toolbar_holds_the_tools_from_top_to_bottom)
{
    GtkToolbar *toolbar = GTK_TOOLBAR(named("toolbar2"));
    EXPECT_EQ(gtk_toolbar_get_style(toolbar), GTK_TOOLBAR_ICONS);
    // Vertical, so the table's order reads from top to bottom.
    EXPECT_EQ(gtk_toolbar_get_orientation(toolbar), GTK_ORIENTATION_VERTICAL);
    expect_items(named("toolbar2"), tool_toolbar, G_N_ELEMENTS(tool_toolbar));
}

TEST_F(MainWindow, starts_with_select_as_the_only_pressed_tool_and_snapping_on)
{
    // Goes through the tool numbers and skips those without a button, so it also catches a second
    // tool left pressed.
    for (int tool = 0; tool < TOOL_COUNT; tool++)
        if (togbut[tool] != nullptr) {
            EXPECT_EQ(active(togbut[tool]), tool == 0) << "tool " << tool;
        }
    EXPECT_TRUE(active(named("toolbutton_grid")));
    // The button states and the globals are set separately, so both are checked; a handler reads
    // the globals, the user sees the buttons.
    EXPECT_EQ(pointer, 0);
    EXPECT_EQ(snap_to_grid, 1);
    EXPECT_EQ(scroll[0], 0.0);
    EXPECT_EQ(scroll[1], 0.0);
}

TEST_F(MainWindow, the_style_controls_start_black_on_white_solid_unfilled_and_one_wide)
{
    GdkColor fg, bg;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_fg), &fg);
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_bg), &bg);
    // The channels combined with OR are 0 only when all three are 0.
    EXPECT_EQ(fg.red | fg.green | fg.blue, 0);
    // The channels combined with AND are 65535 only when all three have every bit set; one channel
    // of 65534 would already give 65534.
    EXPECT_EQ(bg.red & bg.green & bg.blue, 65535);
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width)), 1.0);
    EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spin_width)), 1u) << "one decimal";
    // The outline is the one style toggle that starts pressed, so it is checked apart from the
    // loop and against its active picture, index 1.
    EXPECT_TRUE(active(toolbutton_stroked)) << "with an outline";
    EXPECT_EQ(icon_of(toolbutton_stroked), stroked_img[1]);
    EXPECT_TRUE(shows_file(stroked_img[1], "outline_yes.png"));

    // Built inside the test, when the widgets exist, so the buttons can be held by value here.
    struct {
        GtkWidget *button;
        GtkWidget **images;
        const char *inactive_icon;
    } toggles[] = {{toolbutton_whole, whole_img, "partial.png"},
                   {toolbutton_filled, filled_img, "filled_no.png"},
                   {toolbutton_dashed, dashed_img, "dash_solid.png"}};
    for (const auto &toggle : toggles) {
        SCOPED_TRACE(toggle.inactive_icon);
        EXPECT_FALSE(active(toggle.button));
        // Index 0 of an image pair is the picture for the unpressed state.
        EXPECT_EQ(icon_of(toggle.button), toggle.images[0]);
        EXPECT_TRUE(shows_file(toggle.images[0], toggle.inactive_icon));
    }
}

TEST_F(MainWindow, only_the_separators_and_the_idle_undo_controls_start_insensitive)
{
    // GTK_WIDGET_SENSITIVE reads the widget's own flag and ignores its parents, so these must have
    // been switched off themselves. Undo and redo are off in both menu and toolbar because nothing
    // has been done yet.
    for (const char *name :
         {"separatormenuitem2", "separatormenuitem3", "separatormenuitem4", "separatormenuitem5",
          "separatormenuitem6", "undo1", "redo1", "tool_undo", "tool_redo"})
        EXPECT_FALSE(GTK_WIDGET_SENSITIVE(named(name))) << name;
    for (const char *name : {"cut1", "copy1", "paste1", "duplicate1", "select_all1",
                             "raise_to_top1", "raise1", "lower1", "lower_to_bottom1"})
        EXPECT_TRUE(GTK_WIDGET_SENSITIVE(named(name))) << name;
    // Starting at zoom 1.0, neither limit is reached, so a zoom-in and a zoom-out control are both
    // usable.
    for (GtkWidget *control : {toolbutton_whole, toolbutton_filled, toolbutton_dashed, spin_width,
                               tool_zoomin, zoom_out1})
        EXPECT_TRUE(GTK_WIDGET_SENSITIVE(control));
    // One list for both outcomes: the expected value is worked out from the name and is false for
    // "separatormenuitem1" alone. The comparison with 0 turns GTK's integer into a bool.
    for (const char *name :
         {"separatormenuitem1", "new1", "quit1", "delete1", "zoom_in1", "zoom_out1", "zoom_reset1",
          "about1", "tool_zoomin", "tool_zoomout", "tool_zoom100", "canvas", "hscr", "vscr"})
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(named(name)) != 0, strcmp(name, "separatormenuitem1") != 0)
            << name;
}

namespace
{

// The six numbers of a GtkAdjustment, with `page` as the page increment and `page_size` as the
// visible part, which are separate settings.
struct AdjustmentCase {
    const char *name;
    double value, lower, upper, step, page, page_size;
};

// A scroll bar can be dragged as far as its upper end less the page size, here 1500 - 100 = 1400.
// The width field needs a page size of 0, so that nothing is taken off its 1000.
const AdjustmentCase adjustment_cases[] = {
    {"horizontal scroll", 0, -1500, 1500, 10, 100, 100},
    {"vertical scroll", 0, -1500, 1500, 10, 100, 100},
    {"line width", 1, 0.1, 1000, 1, 10, 0},
};

} // namespace

TEST_F(MainWindow, the_scroll_bars_and_the_width_field_have_their_ranges)
{
    // The bars must use the global adjustments; otherwise code that reads `hsa` and `vsa` would
    // not follow the bars.
    EXPECT_EQ(gtk_range_get_adjustment(GTK_RANGE(hscr)), GTK_ADJUSTMENT(hsa));
    EXPECT_EQ(gtk_range_get_adjustment(GTK_RANGE(vscr)), GTK_ADJUSTMENT(vsa));
    // In the same order as the cases, because the loop pairs them by index.
    GtkAdjustment *adjustments[] = {GTK_ADJUSTMENT(hsa), GTK_ADJUSTMENT(vsa),
                                    gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin_width))};
    for (size_t i = 0; i < G_N_ELEMENTS(adjustment_cases); i++) {
        const AdjustmentCase &expected = adjustment_cases[i];
        GtkAdjustment *adjustment = adjustments[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(gtk_adjustment_get_value(adjustment), expected.value);
        EXPECT_EQ(gtk_adjustment_get_lower(adjustment), expected.lower);
        EXPECT_EQ(gtk_adjustment_get_upper(adjustment), expected.upper);
        EXPECT_EQ(gtk_adjustment_get_step_increment(adjustment), expected.step);
        EXPECT_EQ(gtk_adjustment_get_page_increment(adjustment), expected.page);
        EXPECT_EQ(gtk_adjustment_get_page_size(adjustment), expected.page_size);
    }
}

TEST_F(MainWindow, the_width_field_offers_every_width_from_a_tenth_to_a_thousand)
{
    GtkSpinButton *spin = GTK_SPIN_BUTTON(spin_width);
    // The upper limit itself must be reachable, and the step after it must stay there instead of
    // passing 1000 or wrapping to the bottom.
    gtk_spin_button_set_value(spin, 1000);
    EXPECT_EQ(gtk_spin_button_get_value(spin), 1000.0) << "the page size narrows nothing";
    gtk_spin_button_spin(spin, GTK_SPIN_STEP_FORWARD, 1);
    EXPECT_EQ(gtk_spin_button_get_value(spin), 1000.0);
    // Below the range, so it is raised to the lower limit. The comparison allows for rounding, as
    // 0.1 has no exact binary form.
    gtk_spin_button_set_value(spin, 0);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(spin), 0.1);
    // Lies between whole steps: the step of 1 governs the arrows, not which values may be set. 2.5
    // is exact in binary, so plain equality holds.
    gtk_spin_button_set_value(spin, 2.5);
    EXPECT_EQ(gtk_spin_button_get_value(spin), 2.5);
}

namespace
{

// clang-format off
const char *const registered_names[] = {
    "vbox1", "menubar1",
    "menuitem4", "menuitem4_menu", "new1", "image10", "open1", "image22", "save1", "image23",
    "save_as1", "image24", "export1", "image25", "document_properties1",
    "image_document_properties", "separatormenuitem1", "quit1", "image14",
    "menuitem5", "menuitem5_menu", "undo1", "image26", "redo1", "image27", "separatormenuitem2",
    "cut1", "image28", "copy1", "image29", "paste1", "image30", "duplicate1", "delete1", "image18",
    "separatormenuitem3", "select_all1", "image31",
    "menuitem8", "menuitem8_menu", "raise_to_top1", "image32", "raise1", "image33", "lower1",
    "image34", "lower_to_bottom1", "image35", "separatormenuitem4", "flip_horizontal1",
    "flip_vertical1", "rotate_clockwise1", "rotate_anticlockwise1", "scale_widths1", "separatormenuitem5",
    "align_left1", "align_centre1", "align_right1", "align_top1", "align_middle1", "align_bottom1",
    "align_to_first1", "separatormenuitem6", "distribute_horizontally1", "distribute_vertically1",
    "zoom_in1", "image19", "zoom_out1", "image20", "zoom_reset1", "image21", "zoom_fit1", "image36",
    "menuitem6",
    "menuitem7", "menuitem7_menu", "about1",
    "toolbar1", "toolbutton_new", "tool_undo", "tool_redo", "toolitem1", "vseparator1",
    "toolbutton_group", "toolbutton_ungroup", "toolbutton_grid", "tool_zoomin", "tool_zoomout", "tool_zoom100",
    "tool_zoomfit", "toolitem2", "vseparator2", "pick_color_fg", "pick_color_bg", "pick_font",
    "hbox1", "toolbar2", "toolbutton_select", "toolbutton_move", "toolbutton_line",
    "toolbutton_multiline", "toolbutton_triangle", "toolbutton_rectangle", "toolbutton_ellipse",
    "toolbutton_text", "toolbutton_polygon", "toolbutton_pen", "toolbutton_points", "hscr", "vscr",
    "canvas", "statusbar1",
};
// clang-format on

} // namespace

TEST_F(MainWindow, carries_every_named_widget_under_its_name)
{
    // Guards the list itself: a name dropped by accident would otherwise just go unchecked. Adding
    // a name means changing this number too.
    ASSERT_EQ(G_N_ELEMENTS(registered_names), 112u);
    for (const char *name : registered_names) {
        GtkWidget *widget = named(name);
        ASSERT_TRUE(GTK_IS_WIDGET(widget)) << name;
        // Starts the search at the widget itself, as handlers do that know only the widget they
        // were called for.
        EXPECT_EQ(lookup_widget(widget, name), widget) << name << " is found from itself";
    }
    EXPECT_EQ(named("canvas"), canvas);
    EXPECT_EQ(named("main_window"), window);
    EXPECT_TRUE(GTK_IS_TOOLTIPS(g_object_get_data(G_OBJECT(window), "tooltips")));
    // These exist as widgets or variables but are deliberately absent from the registry; code must
    // reach them by their globals or through their parents.
    for (const char *unregistered : {"toolbutton_whole", "toolbutton_filled", "toolbutton_dashed",
                                     "spin_width", "menuitem6_menu", "table1"})
        EXPECT_EQ(named(unregistered), nullptr) << unregistered;
}

TEST_F(MainWindow, each_tool_button_keeps_the_id_of_its_connection)
{
    for (int tool = 0; tool < TOOL_COUNT; tool++) {
        // Tool number 9 has no button, so its slots must stay null and 0, and loops over `togbut`
        // have to skip it.
        bool has_button = tool != 9;
        SCOPED_TRACE(tool);
        if (!has_button) {
            EXPECT_EQ(togbut[tool], nullptr);
            EXPECT_EQ(toghandlers[tool], 0u);
            continue;
        }
        ASSERT_NE(togbut[tool], nullptr);
        // GObject does not use 0 as a handler id, so 0 can stand for no connection.
        EXPECT_NE(toghandlers[tool], 0u);
        // A nonzero number alone could be stale or belong to another object; this asks the button
        // whether it knows the handler.
        EXPECT_TRUE(g_signal_handler_is_connected(togbut[tool], toghandlers[tool]));
    }
}

namespace
{

// A toggle and its two pictures, with state 0 for inactive and 1 for active in both `images` and
// `icons`. `button` is the address of a global that is filled in when the window is built.
struct IconToggleCase {
    const char *name;
    GtkWidget **button;
    GtkWidget **images;
    const char *icons[2]; /* inactive, active */
};

// The outline toggle is not in this list, as it starts active and the rounds of the test begin
// from inactive.
const IconToggleCase icon_toggles[] = {
    {"whole", &toolbutton_whole, whole_img, {"partial.png", "whole.png"}},
    {"filled", &toolbutton_filled, filled_img, {"filled_no.png", "filled_yes.png"}},
    {"dashed", &toolbutton_dashed, dashed_img, {"dash_solid.png", "dash_dash.png"}},
};

} // namespace

TEST_F(MainWindow, icon_toggles_show_their_state_and_keep_one_spare_icon)
{
    for (const IconToggleCase &toggle : icon_toggles) {
        GtkWidget *button = *toggle.button;
        // Odd rounds press and even rounds release. As the toggles start inactive, round 1 is a
        // real change and so is each one after it. Several rounds show that the icons can be
        // replaced again and again.
        for (int round = 1; round <= 9; round++) {
            SCOPED_TRACE(testing::Message() << toggle.name << ", toggle " << round);
            GtkWidget *old_icon = icon_of(button);
            // GObject sets `old_icon` to null when the icon is finalised, which makes its
            // destruction visible without touching freed memory.
            g_object_add_weak_pointer(G_OBJECT(old_icon), reinterpret_cast<gpointer *>(&old_icon));

            gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(button), round % 2);
            run_pending_events();

            // In round 1 the state is 1 and the spare 0; in round 2 they swap.
            int state = round % 2, spare = 1 - state;
            EXPECT_EQ(old_icon, nullptr) << "the replaced icon is gone";
            // If the icon did survive, the registration must be taken back, because it points at a
            // local variable that ends with this round.
            if (old_icon != nullptr)
                g_object_remove_weak_pointer(G_OBJECT(old_icon),
                                             reinterpret_cast<gpointer *>(&old_icon));
            EXPECT_EQ(icon_of(button), toggle.images[state]);
            EXPECT_TRUE(shows_file(toggle.images[state], toggle.icons[state]));
            // A replaced icon must leave the button and not pile up beside the new one.
            EXPECT_EQ(images_in(button), 1);
            // The spare waits outside any container, since a widget with a parent cannot be put
            // into another one.
            EXPECT_EQ(gtk_widget_get_parent(toggle.images[spare]), nullptr);
            // The spare is made visible beforehand; a hidden icon would leave the button blank
            // after the next toggle.
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(toggle.images[spare]));
            // The icon that went away in this round showed this same state, so the spare has to be
            // a newly made widget with the right picture.
            EXPECT_TRUE(shows_file(toggle.images[spare], toggle.icons[spare]));
        }
    }
}

namespace
{

// The zoom set before check_zoom_gray(), the zoom it must leave, and which direction stays usable.
struct ZoomLimitCase {
    double zoom_before, zoom_after;
    bool zoom_out_sensitive, zoom_in_sensitive;
};

// The limits are 0.125 and 8. Reaching one exactly greys out its direction; passing it also pulls
// the zoom back, as 0.0625 becomes 0.125 and 16 becomes 8. Even 0 is raised to 0.125. The values
// are exact in binary, so equality is reliable.
const ZoomLimitCase zoom_limit_cases[] = {
    {1.0, 1.0, true, true},      {0.25, 0.25, true, true},     {4.0, 4.0, true, true},
    {0.125, 0.125, false, true}, {0.0625, 0.125, false, true}, {8.0, 8.0, true, false},
    {16.0, 8.0, true, false},    {0.0, 0.125, false, true},
};

} // namespace

TEST_F(MainWindow, zoom_limits_clamp_the_zoom_and_grey_out_the_controls_that_would_pass_them)
{
    for (const ZoomLimitCase &limit : zoom_limit_cases) {
        SCOPED_TRACE(limit.zoom_before);
        /* From the other limit, so that every control has to change back. */
        zoom = limit.zoom_before < 1 ? 8.0 : 0.125;
        // For a case of 0.25 this first call, at 8.0, greys out zooming in; the second must enable
        // it again. A case of 1.0 starts from 0.125 and tests zooming out in the same way.
        check_zoom_gray();
        zoom = limit.zoom_before;
        check_zoom_gray();
        EXPECT_EQ(zoom, limit.zoom_after);
        // The toolbar button and the menu item are separate widgets with the same limit, so each
        // pair is checked on both.
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(tool_zoomout) != 0, limit.zoom_out_sensitive);
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(zoom_out1) != 0, limit.zoom_out_sensitive);
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(tool_zoomin) != 0, limit.zoom_in_sensitive);
        EXPECT_EQ(GTK_WIDGET_SENSITIVE(zoom_in1) != 0, limit.zoom_in_sensitive);
        EXPECT_TRUE(GTK_WIDGET_SENSITIVE(tool_zoom100)) << "reset is always possible";
        EXPECT_TRUE(GTK_WIDGET_SENSITIVE(zoom_reset1)) << "reset is always possible";
    }
}

namespace
{

/* The toolbar's overflow arrow is its one internal child that is no tool item. */
void find_overflow_arrow(GtkWidget *child, gpointer arrow)
{
    // `arrow` points to the caller's widget pointer, which keeps its null when no such child
    // exists.
    if (!GTK_IS_TOOL_ITEM(child))
        *static_cast<GtkWidget **>(arrow) = child;
}

// Both rectangles must be in the same coordinates. Touching edges count as inside: an item at 780
// with width 20 still fits an area from 0 to 800.
bool inside(const GtkAllocation &inner, const GtkAllocation &outer)
{
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

} // namespace

TEST_F(MainWindow, every_item_of_both_toolbars_shows_at_the_default_size)
{
    // The layout below is judged for this size, so a window that was given another one stops the
    // test here.
    ASSERT_EQ(window->allocation.width, 800);
    ASSERT_EQ(window->allocation.height, 480);
    for (const char *name : {"toolbar1", "toolbar2"}) {
        GtkWidget *toolbar = named(name);
        for (GtkWidget *item : children_of(toolbar)) {
            SCOPED_TRACE(testing::Message() << name << " item " << G_OBJECT_TYPE_NAME(item));
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(item));
            // The toolbar clears this flag, not the visible one, on items it has no room for, so
            // both are checked.
            EXPECT_TRUE(gtk_widget_get_child_visible(item)) << "moved to the overflow menu";
            // GTK gives a widget 1 by 1 until it is laid out, so a larger size shows that the item
            // received real space.
            EXPECT_GT(item->allocation.width, 1);
            EXPECT_GT(item->allocation.height, 1);
            EXPECT_TRUE(inside(item->allocation, toolbar->allocation));
        }
        GtkWidget *arrow = nullptr;
        // Needs forall, because children_of() does not list internal children.
        gtk_container_forall(GTK_CONTAINER(toolbar), find_overflow_arrow, &arrow);
        ASSERT_NE(arrow, nullptr);
        // The arrow is off the screen as soon as one of the two flags is unset, and which of them
        // is used does not matter here.
        EXPECT_FALSE(GTK_WIDGET_VISIBLE(arrow) && gtk_widget_get_child_visible(arrow))
            << name << " needs its overflow arrow";
    }
}

namespace
{

/* The text of the first label below a widget, or "". */
std::string text_below(GtkWidget *widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    // Searches depth first and stops descending once some text is found. A label with empty text
    // does not end the search.
    std::string text;
    if (GTK_IS_CONTAINER(widget))
        for (GtkWidget *child : children_of(widget))
            if (text.empty())
                text = text_below(child);
    return text;
}

/* The text of the tooltip window on screen, or "" when none shows. */
std::string shown_tooltip()
{
    std::string text;
    GList *windows = gtk_window_list_toplevels();
    for (GList *l = windows; l != nullptr; l = l->next) {
        GtkWidget *popup = GTK_WIDGET(l->data);
        // GTK names its tooltip windows "gtk-tooltip" and may keep a hidden one for later use, so
        // the window has to be mapped as well to count as shown.
        if (GTK_WIDGET_MAPPED(popup) && g_strcmp0(gtk_widget_get_name(popup), "gtk-tooltip") == 0)
            text = text_below(popup);
    }
    g_list_free(windows);
    return text;
}

/*
 * Other tests may share the display: when the pointer is not over the widget in its window,
 * raise the window and bring the pointer back to the middle of the widget.
 */
void keep_pointer_over(GtkWidget *widget)
{
    GdkWindow *toplevel = gtk_widget_get_toplevel(widget)->window;
    // Null when the pointer is over a window of another program, which therefore counts as not
    // being over the widget.
    GdkWindow *under =
        gdk_display_get_window_at_pointer(gdk_display_get_default(), nullptr, nullptr);
    int x = 0, y = 0;
    // Taken relative to `widget->window`. A widget without a window of its own, such as a colour
    // button, shares its parent's, and its allocation is in those same coordinates.
    gdk_window_get_pointer(widget->window, &x, &y, nullptr);
    const GtkAllocation &area = widget->allocation;
    bool over = under != nullptr && gdk_window_get_toplevel(under) == toplevel && x >= area.x &&
                x < area.x + area.width && y >= area.y && y < area.y + area.height;
    // The pointer is left alone when it is already in place, so the hover delay can run out
    // undisturbed.
    if (!over) {
        gdk_window_raise(toplevel);
        x_move_pointer_to(widget->window, area.x + area.width / 2, area.y + area.height / 2);
    }
}

} // namespace

TEST_F(MainWindow, hovering_over_the_foreground_colour_shows_its_tooltip)
{
    std::string text;
    // Polls up to 500 times with a pause of 10 ms, so about five seconds of waiting at most, and
    // ends as soon as a text appears. If none does, the comparison below fails with "".
    for (int tries = 0; tries < 500 && text.empty(); tries++) {
        // Repeated on each try, since another window may have come between in the meantime.
        keep_pointer_over(pick_color_fg);
        g_usleep(10000);
        x_sync_and_flush_events();
        text = shown_tooltip();
    }
    EXPECT_EQ(text, "Foreground color");
}

TEST_F(MainWindow, ctrl_q_ends_the_main_loop)
{
    EXPECT_TRUE(main_loop_ends_after(press_ctrl_q, window));
}

TEST_F(MainWindow, closing_the_window_ends_the_main_loop)
{
    // Clears the fixture's own `window` member when the widget is finalised, so the last check can
    // tell destruction from mere hiding.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&window));
    EXPECT_TRUE(main_loop_ends_after(send_delete_event, window));
    EXPECT_EQ(window, nullptr) << "the window is destroyed";
}

/* Built directly, with other starting values than start-up has. */
TEST(MainWindowBuild, starts_from_the_current_tool_and_snapping_without_running_a_handler)
{
    // There is no fixture here, so the icon directory has to be registered before the window loads
    // its pictures.
    add_pixmap_directory("./res");
    // These globals are set before the build to values that differ from the usual start, so that
    // one reset or overwritten by a handler during construction shows up below.
    snap_to_grid = 0;
    pointer = 3;
    clicked_points = 1;
    scroll[0] = 50;
    scroll[1] = -20;
    GtkWidget *window = create_main_window();

    // Read from the window directly, as this test has no named() to call.
    EXPECT_FALSE(active(GTK_WIDGET(g_object_get_data(G_OBJECT(window), "toolbutton_grid"))));
    for (int tool = 0; tool < TOOL_COUNT; tool++)
        if (togbut[tool] != nullptr) {
            // The pressed button must follow `pointer`, here the triangle, and Select must not be
            // left pressed beside it.
            EXPECT_EQ(active(togbut[tool]), tool == 3) << "tool " << tool;
        }
    EXPECT_EQ(snap_to_grid, 0);
    EXPECT_EQ(pointer, 3);
    EXPECT_EQ(clicked_points, 1) << "switching tools would have reset the click count";
    // Unlike the tool and the snapping, the old offsets 50 and -20 are not taken over: the new
    // scroll bars stand at 0 and the view has to agree with them.
    EXPECT_EQ(scroll[0], 0.0) << "the view starts where the scroll bars stand";
    EXPECT_EQ(scroll[1], 0.0);
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(window)) << "the caller shows the window";
}
