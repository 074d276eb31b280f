/*
 * The drawing as SVG text: writing an element list as SVG 1.1 (with or
 * without Pentari's own namespace, which carries what a reload needs to give
 * back exactly the same drawing) and reading SVG text into a fresh element
 * list: Pentari's files exactly, other programs' files as far as their
 * constructs map onto the element kinds.
 *
 * Nothing here touches the editor's own list or any file; document.cpp and
 * the clipboard do.  Start reading at svg_write() and svg_read() in svg.cpp.
 */
#ifndef PENTARI_SVG_H
#define PENTARI_SVG_H

#include <map>
#include <string>
#include <vector>

class CElem;

/* Pentari's namespace and the format version that this build writes. */
extern const char SVG_PENTARI_NAMESPACE[];
enum { SVG_FORMAT_VERSION = 1 };

/* Limits on what a reader accepts. */
enum {
    SVG_MAX_DEPTH = 256,              /* nesting of elements */
    SVG_MAX_BYTES = 64 * 1024 * 1024, /* a whole document */
};

/* What a read gave back besides the elements. */
struct SvgReadResult {
    bool ok = false;
    std::string error;                  /* why the text was refused, when not ok */
    std::map<std::string, int> skipped; /* constructs left out, by reason */
    int skipped_count() const;
    /* "3 elements skipped: 2 curves, 1 text", or "" when nothing was skipped. */
    std::string skipped_summary() const;
};

/* The elements as a whole SVG document; with_namespace adds Pentari's exact form. */
std::string svg_write(const std::vector<CElem *> &list, bool with_namespace);

/* The same without Pentari's namespace as a picture: the export box's corner at (0, 0). */
std::string svg_write_picture(const std::vector<CElem *> &list);

/*
 * Parses SVG text into `out`, which must be empty; on failure `out` stays
 * empty.  The new elements are unpicked and owned by the caller.
 */
SvgReadResult svg_read(const char *text, size_t length, std::vector<CElem *> &out);

/* Reads a whole file through svg_read(); refuses files over SVG_MAX_BYTES. */
SvgReadResult svg_read_file(const char *path, std::vector<CElem *> &out);

/* Deletes the elements and empties the list. */
void svg_free_elements(std::vector<CElem *> &list);

/* The shortest text that reads back as the same double. */
std::string svg_number(double value);

#endif
