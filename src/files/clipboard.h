/*
 * The system clipboard.  Copied elements are offered in two forms: Pentari's
 * own exact form (target "application/x-pentari-elements": the element
 * snapshots, so a paste into another Pentari window is exact) and SVG
 * (target "image/svg+xml") for other programs.  Pasting reads the exact
 * form when it is offered, otherwise SVG.
 */
#ifndef PENTARI_CLIPBOARD_H
#define PENTARI_CLIPBOARD_H

#include <cstddef>
#include <string>
#include <vector>

class CElem;

extern const char EXACT_TARGET[]; /* "application/x-pentari-elements" */
extern const char SVG_TARGET[];   /* "image/svg+xml" */

/* Puts copies of the elements on the clipboard; they stay as they are now. */
void clipboard_offer(const std::vector<CElem *> &elements);
/* Appends new elements read from the clipboard; false when it holds none. */
bool clipboard_take(std::vector<CElem *> *elements);

/* The clipboard's text (UTF-8), for a text being edited; "" when it holds none. */
std::string clipboard_take_text();

/* The exact form: a header, the count, then each snapshot after its length. */
std::string elements_as_bytes(const std::vector<CElem *> &elements);
/* Appends the elements of an exact form; false, appending nothing, when any
 * part of it is not valid. */
bool elements_from_bytes(const unsigned char *bytes, size_t length, std::vector<CElem *> *elements);

std::string elements_as_svg(const std::vector<CElem *> &elements);
bool read_svg_elements(const char *text, size_t length, std::vector<CElem *> *elements);

#endif
