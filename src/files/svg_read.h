/*
 * Reading SVG text into a fresh element list: Pentari's files exactly, other
 * programs' files as far as their constructs map onto the element kinds,
 * with what was left out counted by reason.  Nothing here touches the
 * editor's own list; document.cpp, the clipboard and the command line do.
 * Start reading at svg_read() in svg_read.cpp.
 */
#ifndef PENTARI_SVG_READ_H
#define PENTARI_SVG_READ_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/page.h"

class CElem;

/* Limits on what a reader accepts. */
enum {
    SVG_MAX_DEPTH = 256,              /* nesting of elements */
    SVG_MAX_BYTES = 64 * 1024 * 1024, /* a whole document, after decompressing a gzip one */
    /* steps of matching style rules to elements in a document (CssStylesheet::matching_work),
       about a second of work */
    SVG_MAX_STYLE_MATCHING = 50 * 1000 * 1000,
    /* Points of all paths of a document, their control points counted: arcs make several
     * cubics of a few bytes, so the bytes alone do not bound them.  A path that would pass
     * the limit is left out ("paths too long"); Reader::read_path() keeps the count. */
    SVG_MAX_PATH_POINTS = 1 << 22,
    /* Stops of the gradients that elements take changed by their transforms, each a copy of
     * its own (elements that take a gradient unchanged share it): a transform costs a few
     * bytes, a copy up to some kilobytes.  A paint past the limit is left out. */
    SVG_MAX_PLACED_STOPS = 1 << 20,
    /* Elements that <use> may copy in a document, and how deep copies may hold copies: past
     * them a copy is left out ("copies over the limit", "references nested too deep"), so
     * that uses of uses of uses cannot multiply without bound. */
    SVG_MAX_COPIED_ELEMENTS = 100 * 1000,
    /* Bytes of the recorded elements that <use> may copy in all: each copy of an element kept
     * as it came holds its text again, so the count of copies alone does not bound them. */
    SVG_MAX_COPIED_BYTES = 64 * 1024 * 1024,
    SVG_MAX_COPY_NESTING = 32,
    /* Bytes of the descriptions (a <title>) that the copies of described shapes keep in all,
     * each copy a text of its own: past them a copy's are left out ("descriptions"). */
    SVG_MAX_COPIED_DESCRIPTIONS = 1 << 20,
};

/* What a read gave back besides the elements. */
struct SvgReadResult {
    bool ok = false;
    std::string error;                  /* why the text was refused, when not ok */
    std::map<std::string, int> skipped; /* constructs left out, by reason */
    bool compressed = false;            /* the bytes were gzip (.svgz) */
    std::optional<Page> page;           /* the root's size, when it gives one */
    /* The root's own <metadata>, <title> and <desc> as they came, each on a line of its own,
     * for the writer to put back at the root's start; "" for none. */
    std::string kept_head;
    int skipped_count() const;
    /* "3 elements could not be read (2 curves, 1 text)", or "" when nothing was skipped. */
    std::string skipped_summary() const;
};

/*
 * Parses SVG text (or gzip-compressed SVG text, as in .svgz files) into `out`, which must be empty;
 * on failure `out` stays empty.  The new elements are unpicked and owned by the caller.
 */
SvgReadResult svg_read(const char *text, size_t length, std::vector<CElem *> &out);

/* Reads a whole file through svg_read(); refuses files over SVG_MAX_BYTES. */
SvgReadResult svg_read_file(const char *path, std::vector<CElem *> &out);

/* Deletes the elements and empties the list. */
void svg_free_elements(std::vector<CElem *> &list);

#endif
