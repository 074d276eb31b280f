/*
 * The drawing as SVG text: an element list as a whole SVG 1.1 document, with
 * or without Pentari's own namespace, which carries what a reload needs to
 * give back exactly the same drawing.  Nothing here touches the editor's own
 * list or any file; document.cpp, the clipboard and the export do.
 */
#ifndef PENTARI_SVG_WRITE_H
#define PENTARI_SVG_WRITE_H

#include <string>
#include <vector>

#include "model/page.h"

class CElem;

/* The elements as a whole SVG document; with_namespace adds Pentari's exact form.  With a page
   the root has its size, viewBox and fit; without, it frames the export box.  kept_head, the
   document's descriptions as read (SvgReadResult::kept_head), comes first inside the root. */
std::string svg_write(const std::vector<CElem *> &list, bool with_namespace,
                      const Page *page = nullptr, const std::string &kept_head = std::string());

/* The same without Pentari's namespace as a picture: the page, or without one the export box
   with its corner at (0, 0). */
std::string svg_write_picture(const std::vector<CElem *> &list, const Page *page = nullptr);

#endif
