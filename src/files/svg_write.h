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

class CElem;

/* The elements as a whole SVG document; with_namespace adds Pentari's exact form. */
std::string svg_write(const std::vector<CElem *> &list, bool with_namespace);

/* The same without Pentari's namespace as a picture: the export box's corner at (0, 0). */
std::string svg_write_picture(const std::vector<CElem *> &list);

#endif
