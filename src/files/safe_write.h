/*
 * Writing a file durably and without harm to the old one on failure, and
 * the names of files as messages show them.  No window and no document: the
 * command line's export writes through here too.
 */
#ifndef PENTARI_SAFE_WRITE_H
#define PENTARI_SAFE_WRITE_H

#include <string>
#include <sys/types.h>

/* The file-system calls by which a save writes and puts its file in place; a test may
   replace them to watch their order or to make one fail. */
struct SaveCalls {
    ssize_t (*write)(int fd, const void *bytes, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
};
extern SaveCalls save_calls;

/*
 * Writes bytes to path durably without harming the old file on failure: to a temporary file
 * beside the final target of path's symbolic links, flushed to the disk, with the old file's
 * owner and mode, renamed over the target, and the folder flushed. A file with other hard
 * links is written in place once the temporary file is complete. A folder, anything but a
 * regular file, or a read-only file is refused.
 */
bool write_file_atomically(const std::string &path, const std::string &bytes, std::string *why);
/* path is a regular file without any write bit, which a save refuses. */
bool document_file_is_read_only(const std::string &path);

/* ---- names of files ---- */

/* A file's name as messages quote it: “name.svg”. */
std::string quoted_file_name(const std::string &path);
/* The folder that holds path. */
std::string folder_of_file(const std::string &path);

#endif
