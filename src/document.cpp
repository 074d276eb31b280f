/*
 * The open document.  Two pieces of state: the window and the file's path.
 * Whether the drawing changed since it was last saved or opened is the
 * history's saved point: undoing back to it clears the mark.
 *
 * Saving never touches the old file until the new one is complete: the
 * bytes go to a temporary file in the same directory, are flushed, get the
 * old file's permissions and are renamed over it.  Opening reads into a
 * fresh list and replaces elems only when the whole file was read.
 *
 * Start reading at document_save_to() and document_open_file(); the
 * dialogs of the File menu follow at the end.
 */
#include "document.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CElem.h"
#include "export.h"
#include "history.h"
#include "main.h"
#include "status.h"
#include "svg.h"

static GtkWidget *document_window = nullptr; /* the main window; null once destroyed */
static std::string path_of_file;             /* "" until the drawing is saved or opened */

static const char TITLE_SUFFIX[] = " \u2014 Pentari";
static const char *const DOCUMENT_PATTERN = "*.svg";

/* ---- unsaved-changes state ---- */

bool document_has_unsaved_changes()
{
    return !history_is_at_saved();
}

static std::string display_name()
{
    if (path_of_file.empty())
        return "Untitled";
    gchar *base = g_path_get_basename(path_of_file.c_str());
    gchar *utf8 = g_filename_display_name(base);
    std::string name = utf8;
    g_free(utf8);
    g_free(base);
    return name;
}

std::string document_title()
{
    bool modified = document_has_unsaved_changes();
    if (path_of_file.empty() && !modified)
        return "Pentari";
    return (modified ? "*" : "") + display_name() + TITLE_SUFFIX;
}

void document_refresh_title()
{
    if (document_window != nullptr)
        gtk_window_set_title(GTK_WINDOW(document_window), document_title().c_str());
}

/* ---- the document ---- */

void document_attach_window(GtkWidget *window)
{
    document_window = window;
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&document_window));
    history_set_listener(document_refresh_title);
    document_refresh_title();
}

const std::string &document_path()
{
    return path_of_file;
}

void document_start_untitled()
{
    path_of_file.clear();
    history_mark_saved();
    document_refresh_title();
}

void document_adopt(std::vector<CElem *> &list, const std::string &path)
{
    svg_free_elements(elems);
    elems.swap(list);
    path_of_file = path;
    history_clear();
    document_refresh_title();
}

/* ---- files ---- */

static std::string errno_text()
{
    return g_strerror(errno);
}

static bool write_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

/* Where a save lands: the target of a symbolic link, so that the link stays. */
static std::string save_target(const std::string &path)
{
    gchar *target = g_file_read_link(path.c_str(), nullptr);
    if (target == nullptr)
        return path;
    std::string resolved = target;
    g_free(target);
    if (!g_path_is_absolute(resolved.c_str())) {
        gchar *dir = g_path_get_dirname(path.c_str());
        resolved = std::string(dir) + "/" + resolved;
        g_free(dir);
    }
    return resolved;
}

/* Flushes the directory entry of the rename; a failure here loses nothing. */
static void sync_directory(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool write_file_atomically(const std::string &path, const std::string &bytes, std::string *why)
{
    std::string target = save_target(path);
    struct stat old;
    bool exists = g_stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        *why = "a folder of that name is in the way";
        return false;
    }
    gchar *dir = g_path_get_dirname(target.c_str());
    gchar *base = g_path_get_basename(target.c_str());
    std::string directory = dir;
    std::string temp = directory + "/." + base + ".XXXXXX";
    g_free(dir);
    g_free(base);
    /* The mode is reduced by the umask, as for any new file. */
    int fd = g_mkstemp_full(&temp[0], O_WRONLY, 0666);
    if (fd < 0) {
        *why = errno_text();
        return false;
    }
    bool ok =
        write_all(fd, bytes) && fsync(fd) == 0 && (!exists || fchmod(fd, old.st_mode & 07777) == 0);
    if (!ok)
        *why = errno_text();
    if (close(fd) != 0 && ok) {
        *why = errno_text();
        ok = false;
    }
    if (ok && g_rename(temp.c_str(), target.c_str()) != 0) {
        *why = errno_text();
        ok = false;
    }
    if (!ok) {
        g_unlink(temp.c_str());
        return false;
    }
    sync_directory(directory);
    return true;
}

bool document_save_to(const std::string &path, std::string *why)
{
    if (!write_file_atomically(path, svg_write(elems, true), why))
        return false;
    path_of_file = path;
    history_mark_saved();
    document_refresh_title();
    return true;
}

bool document_open_file(const std::string &path, std::string *why)
{
    std::vector<CElem *> list;
    SvgReadResult result = svg_read_file(path.c_str(), list);
    if (!result.ok) {
        *why = result.error;
        return false;
    }
    document_adopt(list, path);
    status_show_message(result.skipped_summary().c_str());
    return true;
}

bool document_export_to(const std::string &path, double scale, std::string *why)
{
    std::string bytes;
    return export_render(elems, export_format_of(path), scale, &bytes, why) &&
           write_file_atomically(path, bytes, why);
}

/* ---- dialogs ---- */

static void show_error(const std::string &headline, std::string reason)
{
    /* the reasons read as parts of a line ("cannot read F: reason"); here they stand alone */
    if (!reason.empty())
        reason[0] = g_ascii_toupper(reason[0]);
    GtkWidget *dialog =
        gtk_message_dialog_new(GTK_WINDOW(document_window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                               GTK_BUTTONS_CLOSE, "%s", headline.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

static std::string quoted_name(const std::string &path)
{
    gchar *name = g_filename_display_basename(path.c_str());
    std::string text = std::string("\u201c") + name + "\u201d";
    g_free(name);
    return text;
}

bool document_confirm_close()
{
    if (!document_has_unsaved_changes() || elems.empty())
        return true;
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(document_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
        "Save changes to %s before closing?", display_name().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "If you don't save, your changes will be lost.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close _without saving", GTK_RESPONSE_CLOSE,
                           GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE,
                           GTK_RESPONSE_ACCEPT, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_CLOSE)
        return true;
    if (response == GTK_RESPONSE_ACCEPT)
        return document_save();
    return false;
}

/* EXTENSION, when given, completes a name typed without one while this filter is chosen. */
static void add_filter(GtkWidget *chooser, const char *name, const char *pattern,
                       const char *extension)
{
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    gtk_file_filter_add_pattern(filter, pattern);
    g_object_set_data(G_OBJECT(filter), "extension", const_cast<char *>(extension));
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
}

static std::string last_folder; /* where the last file was chosen; "" until then */

static std::string folder_of(const std::string &path)
{
    gchar *dir = g_path_get_dirname(path.c_str());
    std::string folder = dir;
    g_free(dir);
    return folder;
}

/* The document's own folder, else the folder of the last file chosen, else the current
   directory: left to itself, the toolkit opens in "Recently Used", where nothing can be
   saved. */
static std::string start_folder()
{
    if (!path_of_file.empty())
        return folder_of(path_of_file);
    if (!last_folder.empty())
        return last_folder;
    gchar *dir = g_get_current_dir();
    std::string folder = dir;
    g_free(dir);
    return folder;
}

static GtkWidget *new_chooser(const char *title, GtkFileChooserAction action,
                              const char *accept_stock)
{
    GtkWidget *chooser =
        gtk_file_chooser_dialog_new(title, GTK_WINDOW(document_window), action, GTK_STOCK_CANCEL,
                                    GTK_RESPONSE_CANCEL, accept_stock, GTK_RESPONSE_ACCEPT, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start_folder().c_str());
    return chooser;
}

static std::string chosen_filename(GtkWidget *chooser)
{
    gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    std::string chosen = name ? name : "";
    g_free(name);
    return chosen;
}

/* A name typed without an extension gets the chosen filter's one. */
static std::string with_extension(GtkWidget *chooser, const std::string &path)
{
    GtkFileFilter *filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    const char *extension =
        filter ? static_cast<const char *>(g_object_get_data(G_OBJECT(filter), "extension"))
               : nullptr;
    gchar *base = g_path_get_basename(path.c_str());
    bool has_dot = strchr(base, '.') != nullptr;
    g_free(base);
    return has_dot || extension == nullptr ? path : path + extension;
}

/* Asked here rather than by the toolkit, about the name that will be written: the toolkit
   would ask about the name as typed, before its extension is completed, and the entry's own
   completion may still change the name after the toolkit has looked. */
static bool may_replace(GtkWidget *chooser, const std::string &path)
{
    gchar *name = g_filename_display_basename(path.c_str());
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named \u201c%s\u201d already exists. Do you want to replace it?", name);
    g_free(name);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Replacing it will overwrite its contents.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "_Replace",
                           GTK_RESPONSE_ACCEPT, NULL);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

/* The chosen file name, completed with the filter's extension, or "" when the dialog was
   cancelled; destroys the dialog. Saving over a file asks first; a refused replacement
   returns to the dialog. */
static std::string run_chooser(GtkWidget *chooser)
{
    bool saving =
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)) == GTK_FILE_CHOOSER_ACTION_SAVE;
    std::string chosen;
    while (chosen.empty() && gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        std::string name = with_extension(chooser, chosen_filename(chooser));
        if (!saving || !g_file_test(name.c_str(), G_FILE_TEST_EXISTS) || may_replace(chooser, name))
            chosen = name;
    }
    gtk_widget_destroy(chooser);
    if (!chosen.empty())
        last_folder = folder_of(chosen);
    return chosen;
}

bool document_save()
{
    if (path_of_file.empty())
        return document_save_as();
    std::string why;
    if (document_save_to(path_of_file, &why))
        return true;
    show_error("Could not save " + quoted_name(path_of_file), why);
    return false;
}

bool document_save_as()
{
    GtkWidget *chooser = new_chooser("Save As", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    /* whatever the filter, a drawing is saved as SVG */
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, ".svg");
    add_filter(chooser, "All files", "*", ".svg");
    if (path_of_file.empty())
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Untitled.svg");
    else
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path_of_file.c_str());
    std::string chosen = run_chooser(chooser);
    if (chosen.empty())
        return false;
    std::string why;
    if (document_save_to(chosen, &why))
        return true;
    show_error("Could not save " + quoted_name(chosen), why);
    return false;
}

void document_open()
{
    if (!document_confirm_close())
        return;
    GtkWidget *chooser = new_chooser("Open", GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_OPEN);
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, nullptr);
    add_filter(chooser, "All files", "*", nullptr);
    std::string chosen = run_chooser(chooser);
    if (chosen.empty())
        return;
    std::string why;
    if (!document_open_file(chosen, &why))
        document_report_open_failure(chosen, why);
}

void document_report_open_failure(const std::string &path, const std::string &why)
{
    show_error("Could not open " + quoted_name(path), why);
}

/* The PNG scale, 1x by default, as an extra control of the export dialog. */
static GtkWidget *new_scale_control(GtkWidget **spin)
{
    GtkWidget *box = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("PNG scale:"), FALSE, FALSE, 0);
    *spin = gtk_spin_button_new_with_range(0.25, 16, 0.25);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(*spin), 1);
    gtk_box_pack_start(GTK_BOX(box), *spin, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    return box;
}

static void remember_scale(GtkDialog *chooser, gint, gpointer scale)
{
    GtkWidget *spin = GTK_WIDGET(g_object_get_data(G_OBJECT(chooser), "scale"));
    *static_cast<double *>(scale) = gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin));
}

void document_export()
{
    GtkWidget *chooser = new_chooser("Export", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    add_filter(chooser, "PNG image (*.png)", "*.png", ".png");
    add_filter(chooser, "PDF document (*.pdf)", "*.pdf", ".pdf");
    add_filter(chooser, "SVG image (*.svg)", "*.svg", ".svg");
    add_filter(chooser, "All files", "*", nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "drawing.png");
    GtkWidget *spin = nullptr;
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(chooser), new_scale_control(&spin));
    /* The scale is read before run_chooser() destroys the dialog with the control. */
    double scale = 1;
    g_signal_connect(chooser, "response", G_CALLBACK(remember_scale), &scale);
    g_object_set_data(G_OBJECT(chooser), "scale", spin);
    std::string chosen = run_chooser(chooser);
    if (chosen.empty())
        return;
    std::string why;
    if (!document_export_to(chosen, scale, &why))
        show_error("Could not export " + quoted_name(chosen), why);
}
