/*
 * The open document.  Three pieces of state: the file's path, what the
 * reader left out of that file, and the function by which the window shows
 * the title.  Whether the drawing changed since it was last saved or opened
 * is the history's saved point: undoing back to it clears the mark.
 *
 * Saving never touches the old file until the new one is complete: the
 * bytes go to a temporary file beside the final target of the path's links,
 * reach the disk, get the old file's owner and permissions and are renamed
 * over it (a file with several hard links is rewritten in place instead).
 * Opening reads into a fresh list and replaces elems only when the whole
 * file was read.
 *
 * Start reading at document_save_to() and document_open_file().
 */
#include "files/document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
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

static std::string path_of_file; /* "" until the drawing is saved or opened */
/* What the reader left out of the file opened, by reason; empty once the drawing is saved. */
static std::map<std::string, int> import_losses;
/* The file opened was gzip (.svgz): Save writes plain SVG, so it goes to a new name. */
static bool opened_compressed = false;
static void (*show_title)(const char *title) = nullptr; /* set by the window */
static std::optional<Page> page_of_document;
static bool page_changed = false; /* since the last save or open */

static const char TITLE_SUFFIX[] = " \u2014 Pentari";

/* ---- unsaved-changes state ---- */

bool document_has_unsaved_changes()
{
    return !history_is_at_saved() || page_changed;
}

std::string document_display_name()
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
    return (modified ? "*" : "") + document_display_name() + losses + TITLE_SUFFIX;
}

bool document_opened_compressed()
{
    return opened_compressed;
}

bool document_imported_with_losses()
{
    return !import_losses.empty();
}

const std::map<std::string, int> &document_import_losses()
{
    return import_losses;
}

void document_refresh_title()
{
    if (show_title != nullptr)
        show_title(document_title().c_str());
}

void document_show_title_with(void (*show)(const char *title))
{
    show_title = show;
    history_set_listener(document_refresh_title);
    document_refresh_title();
}

/* ---- the document ---- */

const std::string &document_path()
{
    return path_of_file;
}

void document_start_untitled()
{
    path_of_file.clear();
    import_losses.clear();
    opened_compressed = false;
    page_of_document.reset();
    page_changed = false;
    history_mark_saved();
    document_refresh_title();
    file_report_refresh();
}

const Page *document_page()
{
    return page_of_document ? &*page_of_document : nullptr;
}

bool document_set_page(const Page *page)
{
    if (page == nullptr && !page_of_document)
        return false;
    if (page && page_of_document && *page == *page_of_document)
        return false;
    if (page)
        page_of_document = *page;
    else
        page_of_document.reset();
    page_changed = true;
    document_refresh_title();
    return true;
}

static std::string skipped_summary(const std::map<std::string, int> &skipped)
{
    SvgReadResult read;
    read.skipped = skipped;
    return read.skipped_summary();
}

void document_adopt(std::vector<CElem *> &list, const std::string &path,
                    const std::map<std::string, int> &skipped, const std::optional<Page> &page)
{
    page_of_document = page;
    page_changed = false;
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

std::string quoted_file_name(const std::string &path)
{
    gchar *name = g_filename_display_basename(path.c_str());
    std::string text = std::string("\u201c") + name + "\u201d";
    g_free(name);
    return text;
}

std::string folder_of_file(const std::string &path)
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
        current = g_path_is_absolute(next.c_str()) ? next : folder_of_file(current) + "/" + next;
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
        *why = quoted_file_name(path) + " is not a regular file";
    else if (is_read_only(old))
        *why = quoted_file_name(path) + " is read-only";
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
            *why += "; the whole drawing is kept in " + quoted_file_name(temp);
        else
            g_unlink(temp.c_str());
        return false;
    }
    if (save_calls.rename(temp.c_str(), target.c_str()) != 0) {
        *why = errno_text();
        g_unlink(temp.c_str());
        return false;
    }
    sync_directory(folder_of_file(target));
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
    std::string directory = folder_of_file(target);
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
    if (!write_file_atomically(path, svg_write(elems, true, document_page()), why))
        return false;
    page_changed = false;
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
    document_adopt(list, path, result.skipped, result.page);
    opened_compressed = result.compressed;
    return true;
}

bool document_export_to(const std::string &path, double scale, std::string *why)
{
    std::string bytes;
    return export_render(elems, export_format_of(path), scale, &bytes, why, document_page()) &&
           write_file_atomically(path, bytes, why);
}
