/*
 * Writing a file safely: the old file is never touched until the new one is
 * complete.  The bytes go to a temporary file beside the final target of the
 * path's links, reach the disk, get the old file's owner and permissions and
 * are renamed over it (a file with several hard links is rewritten in place
 * instead).  Saves and exports, from the editor and from the command line,
 * all write through here.  Start reading at write_file_atomically().
 */
#include "files/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
