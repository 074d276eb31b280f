/*
 * Pictures of the drawing for other programs: the element list drawn with
 * cairo onto a PNG (antialiased, white background, at a chosen scale), PDF
 * (vector, one page the size of the drawing plus a margin, one world unit
 * to one point), or as SVG: the document's own elements without Pentari's
 * namespace, on a page of the same size.  A document with a page shows
 * exactly its page instead.  Only the elements are drawn: no
 * grid, no handles; the back buffer is never read.  The result is bytes in
 * memory; document.cpp writes them to a file.
 *
 * Start reading at export_render().
 */
#ifndef PENTARI_EXPORT_H
#define PENTARI_EXPORT_H

#include <string>
#include <vector>

#include "model/page.h"

class CElem;

enum class ExportFormat { png, pdf, svg, unknown };

/* The world rectangle a page shows: the drawing's extent plus EXPORT_MARGIN, or plus the
 * farthest that an element's paint reaches (CElem::paintReach()) when that is more. */
struct ExportBox {
    double x0, y0, x1, y1;
};
const double EXPORT_MARGIN = 16; /* world units on every side */
enum {
    EXPORT_MAX_PIXELS = 32767, /* cairo's limit on either side of an image */
    EXPORT_MAX_AREA = 1 << 28, /* pixels of a PNG picture, width times height */
};

/* By the file name's extension, ignoring case: .png, .pdf, .svg. */
ExportFormat export_format_of(const std::string &path);

/* The drawing's extent with the margin; a square of twice the margin at the origin when empty. */
ExportBox export_box(const std::vector<CElem *> &list);

/*
 * Draws the list in the format into `bytes`; scale is pixels per world unit
 * and counts for PNG only.  False with the reason in `why` when the picture
 * cannot be made (too large, unknown format, a cairo failure).  With a page
 * the picture is the page, as SVG shows it: a PNG of its size in pixels
 * times the scale, a PDF of its size at 96 pixels to the inch.
 */
bool export_render(const std::vector<CElem *> &list, ExportFormat format, double scale,
                   std::string *bytes, std::string *why, const Page *page = nullptr);

#endif
