/*
 * The system clipboard.  Copied elements are offered in two forms: Pentari's
 * own exact form (target "application/x-pentari-elements": the element
 * snapshots, so a paste into another Pentari window is exact) and SVG
 * (target "image/svg+xml") for other programs.  Pasting reads the exact
 * form when it is offered, otherwise SVG; either is refused whole when it is
 * not valid, with a message that says why.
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
/* Appends new elements read from the clipboard and sets *message to what was skipped ("" when
 * nothing was); false, appending nothing, when it holds none that can be pasted, and *message
 * then says why ("the clipboard holds no drawing"). */
bool clipboard_take(std::vector<CElem *> *elements, std::string *message);
/* The same for the bytes of one target as the clipboard's owner gave them. */
bool elements_from_offer(const char *target, const unsigned char *bytes, size_t length,
                         std::vector<CElem *> *elements, std::string *message);

/* The clipboard's text (UTF-8), for a text being edited; "" when it holds none. */
std::string clipboard_take_text();

/* The exact form: a header, the count, then each snapshot after its length. */
std::string elements_as_bytes(const std::vector<CElem *> &elements);
/* Appends the elements of an exact form; false, appending nothing, when any
 * part of it is not valid. */
bool elements_from_bytes(const unsigned char *bytes, size_t length, std::vector<CElem *> *elements);

std::string elements_as_svg(const std::vector<CElem *> &elements);

#endif
