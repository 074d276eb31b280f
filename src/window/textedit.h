/*
 * Editing a text in place on the canvas: which text is being edited, where
 * its caret stands, the keys that edit it (through an input method, so that
 * composed and non-ASCII characters come in), the caret drawn over the
 * picture, and the end of the editing, which discards a text left empty.
 *
 * At most one text is edited at a time; it is an element of elems, picked.
 * The handlers of callbacks.cpp start the editing with a click of the Text
 * tool and end it with every interruption (another tool, a right click,
 * Delete, New).
 */
#ifndef PENTARI_TEXTEDIT_H
#define PENTARI_TEXTEDIT_H

#include <cstddef>
#include <gtk/gtk.h>
#include <string>

class CElemText;

/* The topmost visible text of elems whose box holds the world point, or null. */
CElemText *text_at(double wx, double wy);

/* Starts editing the text (ending any other editing first), the caret before byte index;
 * is_new: the text was just placed, and is no step of the history yet. */
void text_edit_begin(CElemText *text, size_t caret, bool is_new);
/* Ends the editing, if any, as one step of the history; a text left empty leaves elems
 * and is destroyed. */
void text_edit_end();

bool text_edit_active();
/* The text being edited, or null. */
CElemText *text_edit_target();
/* The caret's byte index in the text being edited. */
size_t text_edit_caret();

/*
 * Offers a key press to the text being edited.  TRUE when the editor took it:
 * every key while a text is edited, except those with Ctrl or Alt, which stay
 * shortcuts.  The caller redraws.
 */
gboolean text_edit_key(GdkEventKey *event);

/* Inserts text at the caret of the text being edited, if any, as typing would (a paste):
 * every line end becomes a new line, and text that would make it longer than a text holds is
 * refused with a message in the status bar.  The caller redraws. */
void text_edit_insert(const std::string &text);

/* Draws the caret of the text being edited into the back buffer, if any. */
void text_edit_draw_caret();

#endif
