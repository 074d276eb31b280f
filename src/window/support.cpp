/*
 * Image lookup and the widget registry.
 *
 * Image files are looked up by name in the directories given to
 * add_pixmap_directory(), the last one added first.  Start-up adds the
 * directories of the installed images first and "./res" last, so that
 * "./res" is searched first.  A missing image is not fatal: when no directory
 * has it, it is logged and replaced by an empty image (or no pixbuf).
 *
 * Named widgets are kept in the object data of their top-level window;
 * lookup_widget() climbs from any widget of the window to find them.
 */
#include "window/support.h"

#include <cstdio>

static GList *pixmaps_directories = nullptr; /* owned path copies, the newest first */

void add_pixmap_directory(const gchar *directory)
{
    pixmaps_directories = g_list_prepend(pixmaps_directories, g_strdup(directory));
}

/* The directory at `relative` from the running executable's directory, or null. */
static gchar *directory_beside_executable(const gchar *relative)
{
    gchar *executable = g_file_read_link("/proc/self/exe", nullptr);
    if (executable == nullptr)
        return nullptr;
    gchar *executable_dir = g_path_get_dirname(executable);
    gchar *directory = g_canonicalize_filename(relative, executable_dir);
    g_free(executable_dir);
    g_free(executable);
    return directory;
}

void add_installed_pixmap_directories(const gchar *installed_directory,
                                      const gchar *relative_to_executable)
{
    if (installed_directory != nullptr)
        add_pixmap_directory(installed_directory);
    gchar *beside = relative_to_executable != nullptr
                        ? directory_beside_executable(relative_to_executable)
                        : nullptr;
    if (beside != nullptr)
        add_pixmap_directory(beside);
    g_free(beside);
}

/*
 * Returns the full path of the first directory entry of that name, to be
 * freed by the caller, or null.  Anything that exists counts, directories
 * included.
 */
static gchar *find_pixmap_file(const gchar *filename)
{
    for (GList *elem = pixmaps_directories; elem != nullptr; elem = elem->next) {
        gchar *pathname = g_strdup_printf("%s%s%s", static_cast<const gchar *>(elem->data),
                                          G_DIR_SEPARATOR_S, filename);
        if (g_file_test(pathname, G_FILE_TEST_EXISTS))
            return pathname;
        g_free(pathname);
    }
    return nullptr;
}

GtkWidget *create_pixmap(GtkWidget * /* widget */, const gchar *filename)
{
    if (filename == nullptr || filename[0] == '\0')
        return gtk_image_new();

    gchar *pathname = find_pixmap_file(filename);
    if (pathname == nullptr) {
        g_warning("Couldn't find pixmap file: %s", filename);
        return gtk_image_new();
    }
    /* A file that is no image gives the toolkit's broken-image picture. */
    GtkWidget *pixmap = gtk_image_new_from_file(pathname);
    g_free(pathname);
    return pixmap;
}

GdkPixbuf *create_pixbuf(const gchar *filename)
{
    if (filename == nullptr || filename[0] == '\0')
        return nullptr;

    gchar *pathname = find_pixmap_file(filename);
    if (pathname == nullptr) {
        g_warning("Couldn't find pixmap file: %s", filename);
        return nullptr;
    }
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(pathname, &error);
    if (pixbuf == nullptr) {
        fprintf(stderr, "Failed to load pixbuf file: %s: %s\n", pathname, error->message);
        g_error_free(error);
    }
    g_free(pathname);
    return pixbuf;
}

/* The window keeps the widget alive until the entry is replaced or the window is finalized. */
void register_widget(GtkWidget *window, GtkWidget *widget, const gchar *name)
{
    g_object_set_data_full(G_OBJECT(window), name, g_object_ref(widget), g_object_unref);
}

void register_widget_no_ref(GtkWidget *window, gpointer object, const gchar *name)
{
    g_object_set_data(G_OBJECT(window), name, object);
}

/* A menu hangs from the item it is attached to, not from its popup window. */
static GtkWidget *registry_parent(GtkWidget *widget)
{
    GtkWidget *parent = GTK_IS_MENU(widget) ? gtk_menu_get_attach_widget(GTK_MENU(widget))
                                            : gtk_widget_get_parent(widget);
    if (parent == nullptr)
        parent = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(widget), "GladeParentKey"));
    return parent;
}

GtkWidget *lookup_widget(GtkWidget *widget, const gchar *name)
{
    for (GtkWidget *parent = registry_parent(widget); parent != nullptr;
         parent = registry_parent(widget))
        widget = parent;

    auto *found = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(widget), name));
    if (found == nullptr)
        g_warning("Widget not found: %s", name);
    return found;
}

void glade_set_atk_action_description(AtkAction *action, const gchar *action_name,
                                      const gchar *description)
{
    gint n_actions = atk_action_get_n_actions(action);
    for (gint i = 0; i < n_actions; i++) {
        /* An action may have no name; it then matches nothing. */
        if (g_strcmp0(atk_action_get_name(action, i), action_name) == 0)
            atk_action_set_description(action, i, description);
    }
}
