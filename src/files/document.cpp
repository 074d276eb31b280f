/*
 * The open document.  Three pieces of state: the window, the file's path
 * and what the reader left out of that file.  Whether the drawing changed
 * since it was last saved or opened is the history's saved point: undoing
 * back to it clears the mark.
 *
 * Saving never touches the old file until the new one is complete: the
 * bytes go to a temporary file beside the final target of the path's links,
 * reach the disk, get the old file's owner and permissions and are renamed
 * over it (a file with several hard links is rewritten in place instead).
 * Opening reads into a fresh list and replaces elems only when the whole
 * file was read.
 *
 * Start reading at document_save_to() and document_open_file(); the
 * dialogs of the File menu follow at the end.
 */
#include "files/document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/CElem.h"
#include "files/export.h"
#include "model/history.h"
#include "main.h"
#include "files/report.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

static GtkWidget *document_window = nullptr; /* the main window; null once destroyed */
static std::string path_of_file;             /* "" until the drawing is saved or opened */
/* What the reader left out of the file opened, by reason; empty once the drawing is saved. */
static std::map<std::string, int> import_losses;
/* The file opened was gzip (.svgz): Save writes plain SVG, so it goes to a new name. */
static bool opened_compressed = false;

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
    std::string losses = import_losses.empty() ? "" : " (imported with losses)";
    return (modified ? "*" : "") + display_name() + losses + TITLE_SUFFIX;
}

bool document_imported_with_losses()
{
    return !import_losses.empty();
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
    import_losses.clear();
    opened_compressed = false;
    history_mark_saved();
    document_refresh_title();
    file_report_refresh();
}

static std::string skipped_summary(const std::map<std::string, int> &skipped)
{
    SvgReadResult read;
    read.skipped = skipped;
    return read.skipped_summary();
}

void document_adopt(std::vector<CElem *> &list, const std::string &path,
                    const std::map<std::string, int> &skipped)
{
    svg_free_elements(elems);
    elems.swap(list);
    path_of_file = path;
    import_losses = skipped;
    opened_compressed = false;
    history_clear();
    document_refresh_title();
    file_report_refresh();
    file_report_message(skipped_summary(skipped).c_str());
}

/* ---- files ---- */

SaveCalls save_calls = {write, fsync, rename};

static std::string errno_text()
{
    return g_strerror(errno);
}

static std::string quoted_name(const std::string &path)
{
    gchar *name = g_filename_display_basename(path.c_str());
    std::string text = std::string("\u201c") + name + "\u201d";
    g_free(name);
    return text;
}

static std::string folder_of(const std::string &path)
{
    gchar *dir = g_path_get_dirname(path.c_str());
    std::string folder = dir;
    g_free(dir);
    return folder;
}

static std::string base_name_of(const std::string &path)
{
    gchar *base = g_path_get_basename(path.c_str());
    std::string name = base;
    g_free(base);
    return name;
}

static bool write_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = save_calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

/* As many links as the kernel follows before it gives up with ELOOP. */
static const int MAX_LINKS_FOLLOWED = 40;

/* Where a save lands: the final target of a chain of symbolic links, so that the links stay
   links. A link's relative target is relative to the link's own folder. */
static bool final_target(const std::string &path, std::string *target, std::string *why)
{
    std::string current = path;
    for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; followed++) {
        gchar *link = g_file_read_link(current.c_str(), nullptr);
        if (link == nullptr) {
            *target = current;
            return true;
        }
        std::string next = link;
        g_free(link);
        current = g_path_is_absolute(next.c_str()) ? next : folder_of(current) + "/" + next;
    }
    *why = g_strerror(ELOOP);
    return false;
}

/* No write bit for anyone. The mode decides rather than access(), which grants root every
   file: a file made read-only is kept from every save, as in other editors. */
static bool is_read_only(const struct stat &st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool document_file_is_read_only(const std::string &path)
{
    struct stat st;
    return g_stat(path.c_str(), &st) == 0 && is_read_only(st);
}

/* Only a regular file that may be written is replaced. */
static bool may_write_over(const std::string &path, const struct stat &old, std::string *why)
{
    if (S_ISDIR(old.st_mode))
        *why = "a folder of that name is in the way";
    else if (!S_ISREG(old.st_mode))
        *why = quoted_name(path) + " is not a regular file";
    else if (is_read_only(old))
        *why = quoted_name(path) + " is read-only";
    else
        return true;
    return false;
}

/*
 * Temporary files are named ".pentari-HHHHHHHH-XXXXXX": HHHHHHHH is a hash of the target's
 * name, so the ones left by saves to the same target are known, and the name stays short
 * whatever the target's length.
 */
static const char TEMPORARY_PREFIX[] = ".pentari-";
static const char TEMPORARY_UNIQUE[] = "XXXXXX"; /* replaced by mkstemp() */

static std::string temporary_prefix(const std::string &target)
{
    guint32 hash = 2166136261u; /* FNV-1a: the same on every run, unlike a seeded hash */
    for (unsigned char c : base_name_of(target))
        hash = (hash ^ c) * 16777619u;
    char hex[16];
    snprintf(hex, sizeof hex, "%08x-", unsigned(hash));
    return TEMPORARY_PREFIX + std::string(hex);
}

/* A save whose process died leaves its temporary file behind; old ones go after a
   successful save. */
static const gint64 STALE_AFTER_SECONDS = 60;

/*
 * Whether `name` in dir is the left-over of a save to the target with this prefix, and is
 * removed. Only a file that is certainly ours and abandoned goes: its name is exactly the
 * prefix and mkstemp()'s six characters; it is a regular file (not a link) of the user
 * saving; a save in progress holds a lock on its temporary file, so a lock refused means
 * another Pentari is still writing it, and a lock got means nobody is; and its last change
 * is a minute old, which covers the moments before a new file is locked and after it is
 * closed but not yet renamed.
 */
static void remove_if_stale(const std::string &dir, const char *name, const std::string &prefix)
{
    if (strlen(name) != prefix.size() + strlen(TEMPORARY_UNIQUE) ||
        strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return;
    std::string path = dir + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        st.st_mtime + STALE_AFTER_SECONDS <= g_get_real_time() / G_USEC_PER_SEC &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
        g_unlink(path.c_str());
    close(fd); /* the lock is held until the name is gone */
}

static void remove_stale_temporaries(const std::string &dir, const std::string &prefix)
{
    GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
    if (listing == nullptr)
        return; /* housekeeping only: the save itself is done */
    while (const char *name = g_dir_read_name(listing))
        remove_if_stale(dir, name, prefix);
    g_dir_close(listing);
}

/* The new file gets the old one's owner, group and permissions. Only root may give a file
   to someone else, and only a member of the group may give it that group; without the
   right the file belongs to whoever saves it, as with any editor. The owner comes first:
   fchown() clears set-user-ID bits that fchmod() then restores. */
static bool keep_owner_and_mode(int fd, const struct stat &old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
        (errno != EPERM || (fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)))
        return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

/* Writes the bytes into the new temporary file fd, flushes them to the disk and, when an
   old file is there, gives it that file's owner and mode; closes fd. */
static bool fill_temporary(int fd, const std::string &bytes, const struct stat *old,
                           std::string *why)
{
    bool ok = write_all(fd, bytes) && save_calls.fsync(fd) == 0 &&
              (old == nullptr || keep_owner_and_mode(fd, *old));
    if (!ok)
        *why = errno_text();
    if (close(fd) != 0 && ok) {
        *why = errno_text();
        ok = false;
    }
    return ok;
}

/*
 * A file with more than one hard link is written in place: a rename would give this name a
 * new file and leave the other names with the old drawing. The complete contents are in the
 * temporary file already; room for them is reserved before the first old byte changes (so a
 * full disk still leaves the old file as it was), then they are copied over the old ones
 * and the rest is cut off. Returns false with *changed set when the old file was changed
 * but not completely written.
 */
static bool copy_in_place(const std::string &target, const std::string &bytes, bool *changed,
                          std::string *why)
{
    *changed = false;
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = errno_text();
        return false;
    }
    int reserved = bytes.empty() ? 0 : posix_fallocate(fd, 0, off_t(bytes.size()));
    if (reserved != 0) {
        *why = g_strerror(reserved);
        close(fd);
        return false;
    }
    *changed = true;
    bool ok = write_all(fd, bytes) && ftruncate(fd, off_t(bytes.size())) == 0 &&
              save_calls.fsync(fd) == 0;
    if (!ok)
        *why = errno_text();
    if (close(fd) != 0 && ok) {
        *why = errno_text();
        ok = false;
    }
    return ok;
}

/* Flushes the directory entry of the rename; a failure here loses nothing. */
static void sync_directory(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        save_calls.fsync(fd);
        close(fd);
    }
}

/* Puts the complete temporary file in the place of target; removes it on failure, except
   when it holds the only complete copy of the drawing. */
static bool put_in_place(const std::string &temp, const std::string &target, const struct stat *old,
                         const std::string &bytes, std::string *why)
{
    if (old != nullptr && old->st_nlink > 1) {
        bool changed;
        if (copy_in_place(target, bytes, &changed, why)) {
            g_unlink(temp.c_str());
            return true;
        }
        if (changed)
            *why += "; the whole drawing is kept in " + quoted_name(temp);
        else
            g_unlink(temp.c_str());
        return false;
    }
    if (save_calls.rename(temp.c_str(), target.c_str()) != 0) {
        *why = errno_text();
        g_unlink(temp.c_str());
        return false;
    }
    sync_directory(folder_of(target));
    return true;
}

bool write_file_atomically(const std::string &path, const std::string &bytes, std::string *why)
{
    std::string target;
    if (!final_target(path, &target, why))
        return false;
    struct stat old;
    bool exists = g_stat(target.c_str(), &old) == 0;
    if (exists && !may_write_over(path, old, why))
        return false;
    std::string directory = folder_of(target);
    std::string prefix = temporary_prefix(target);
    std::string temp = directory + "/" + prefix + TEMPORARY_UNIQUE;
    /* The mode is reduced by the umask, as for any new file. */
    int fd = g_mkstemp_full(&temp[0], O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = errno_text();
        return false;
    }
    flock(fd, LOCK_EX); /* this save is in progress: see remove_if_stale() */
    const struct stat *old_file = exists ? &old : nullptr;
    if (!fill_temporary(fd, bytes, old_file, why)) {
        g_unlink(temp.c_str());
        return false;
    }
    if (!put_in_place(temp, target, old_file, bytes, why))
        return false;
    remove_stale_temporaries(directory, prefix);
    return true;
}

bool document_save_to(const std::string &path, std::string *why)
{
    if (!write_file_atomically(path, svg_write(elems, true), why))
        return false;
    path_of_file = path;
    import_losses.clear();
    opened_compressed = false;
    history_mark_saved();
    document_refresh_title();
    file_report_refresh();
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
    document_adopt(list, path, result.skipped);
    opened_compressed = result.compressed;
    return true;
}

bool document_export_to(const std::string &path, double scale, std::string *why)
{
    std::string bytes;
    return export_render(elems, export_format_of(path), scale, &bytes, why) &&
           write_file_atomically(path, bytes, why);
}

/* ---- dialogs ---- */

/* The responses of this module's own dialog buttons. */
enum { RESPONSE_SAVE_AS = 1, RESPONSE_REPLACE = 2 };
static const char SAVE_AS_LABEL[] = "Save _As...";

/* The error dialog; with offer_save_as it has a Save As... button beside Close, and the
   result tells whether that was chosen. */
static bool show_error(const std::string &headline, std::string reason, bool offer_save_as = false)
{
    /* the reasons read as parts of a line ("cannot read F: reason"); here they stand alone */
    if (!reason.empty())
        reason[0] = g_ascii_toupper(reason[0]);
    GtkWidget *dialog =
        gtk_message_dialog_new(GTK_WINDOW(document_window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                               GTK_BUTTONS_CLOSE, "%s", headline.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    if (offer_save_as) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), SAVE_AS_LABEL, RESPONSE_SAVE_AS);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_SAVE_AS);
    }
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == RESPONSE_SAVE_AS;
}

/* "3 things Pentari cannot keep (2 curves, 1 clip path)": the count, and the reasons as the
   reader words them in its summary (the part in brackets). */
static std::string losses_in_words()
{
    SvgReadResult read;
    read.skipped = import_losses;
    std::string summary = read.skipped_summary();
    size_t open = summary.find('('), close = summary.rfind(')');
    std::string reasons = open != std::string::npos && close != std::string::npos && open < close
                              ? summary.substr(open, close - open + 1)
                              : "(" + summary + ")";
    int count = read.skipped_count();
    return std::to_string(count) + (count == 1 ? " thing" : " things") + " Pentari cannot keep " +
           reasons;
}

/* Before the first save over a file imported with losses: Save As (the default), Replace or
   Cancel, as a response. */
static int ask_about_losses()
{
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(document_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
        "%s has %s.", quoted_name(path_of_file).c_str(), losses_in_words().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Saving over it drops them.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "_Replace",
                           RESPONSE_REPLACE, SAVE_AS_LABEL, RESPONSE_SAVE_AS, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_SAVE_AS);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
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

/* Saves to path, or shows why not; offer_save_as offers Save As for a read-only file. */
static bool save_or_explain(const std::string &path, bool offer_save_as)
{
    std::string why;
    if (document_save_to(path, &why))
        return true;
    bool read_only = offer_save_as && document_file_is_read_only(path);
    return show_error("Could not save " + quoted_name(path), why, read_only) && document_save_as();
}

bool document_save()
{
    if (path_of_file.empty() || opened_compressed)
        return document_save_as();
    /* a read-only file is refused as such, without the question about losses first */
    if (document_imported_with_losses() && !document_file_is_read_only(path_of_file)) {
        int answer = ask_about_losses();
        if (answer == RESPONSE_SAVE_AS)
            return document_save_as();
        if (answer != RESPONSE_REPLACE)
            return false;
    }
    return save_or_explain(path_of_file, true);
}

/* Beside the compressed file, its name with .svg for .svgz, since Save writes plain SVG. */
static void propose_plain_name(GtkWidget *chooser)
{
    gchar *folder = g_path_get_dirname(path_of_file.c_str());
    gchar *name = g_path_get_basename(path_of_file.c_str());
    std::string plain = name;
    if (g_str_has_suffix(name, ".svgz"))
        plain.pop_back();
    else
        plain += ".svg";
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), plain.c_str());
    g_free(folder);
    g_free(name);
}

bool document_save_as()
{
    GtkWidget *chooser = new_chooser("Save As", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    /* whatever the filter, a drawing is saved as SVG */
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, ".svg");
    add_filter(chooser, "All files", "*", ".svg");
    if (path_of_file.empty())
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Untitled.svg");
    else if (opened_compressed)
        propose_plain_name(chooser);
    else
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path_of_file.c_str());
    std::string chosen = run_chooser(chooser);
    return !chosen.empty() && save_or_explain(chosen, false);
}

void document_open()
{
    if (!document_confirm_close())
        return;
    GtkWidget *chooser = new_chooser("Open", GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_OPEN);
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, nullptr);
    add_filter(chooser, "Compressed drawings (*.svgz)", "*.svgz", nullptr);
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

/* The document's name with the extension of the format offered first, PNG; "drawing.png"
   for an untitled drawing. A leading dot starts a hidden name, not an extension. */
static std::string export_name()
{
    if (path_of_file.empty())
        return "drawing.png";
    gchar *base = g_filename_display_basename(path_of_file.c_str());
    std::string name = base;
    g_free(base);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".png";
}

void document_export()
{
    GtkWidget *chooser = new_chooser("Export", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    add_filter(chooser, "PNG image (*.png)", "*.png", ".png");
    add_filter(chooser, "PDF document (*.pdf)", "*.pdf", ".pdf");
    add_filter(chooser, "SVG image (*.svg)", "*.svg", ".svg");
    add_filter(chooser, "All files", "*", nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), export_name().c_str());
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
