/*
 * The open document: the file the drawing belongs to, the window title's
 * text, the unsaved-changes state, safe saving and opening, and export to a
 * file. The elements themselves stay in `elems` (main.h); the file format is
 * in svg_write.h and svg_read.h, the pictures in export.h, the File menu's
 * dialogs in window/file_dialogs.h.
 *
 * Start reading at document_save_to() and document_open_file().
 */
#ifndef PENTARI_DOCUMENT_H
#define PENTARI_DOCUMENT_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/safe_write.h"
#include "model/page.h"

class CElem;
struct SvgReadResult;

/* ---- unsaved-changes state ---- */

/* Away from the history's saved point, or the page changed: changes since the last save or
   open. */
bool document_has_unsaved_changes();
/* "Pentari", or "name.svg — Pentari" with a leading "*" while there are unsaved changes and
   " (imported with losses)" after the name while the drawing is imported with losses. */
std::string document_title();
/* Shows document_title() through the function the window registered, if any. */
void document_refresh_title();
/* The window registers how the title is shown, once it has a window: from then on the
   title follows every change of the document and of the history. */
void document_show_title_with(void (*show)(const char *title));
/* The file's name for people, "Untitled" for a drawing never saved. */
std::string document_display_name();
/* The file opened had things the reader left out, and the drawing was not saved since: a save
   over the file would drop them, so the first Save asks. */
bool document_imported_with_losses();
/* The file opened was compressed (.svgz): Save, which writes plain SVG, asks for a new name. */
bool document_opened_compressed();
/* What the reader left out of the file opened, by reason (SvgReadResult::skipped). */
const std::map<std::string, int> &document_import_losses();

/* ---- the document ---- */

/* The file's path; "" for a drawing never saved. */
const std::string &document_path();
/* A new untitled drawing without changes; the caller has emptied elems. */
void document_start_untitled();
/* Replaces elems with `list` (taken over) as the drawing of `path`, unchanged since read;
   `skipped` is what the reader left out, by reason (SvgReadResult::skipped): it is shown in
   the status bar, and when not empty the drawing is imported with losses.  `kept_head` is the
   file's descriptions (SvgReadResult::kept_head), which every save writes back. */
void document_adopt(std::vector<CElem *> &list, const std::string &path,
                    const std::map<std::string, int> &skipped,
                    const std::optional<Page> &page = std::nullopt,
                    const std::string &kept_head = std::string());
/* The descriptions of the file opened (its <metadata>, <title> and <desc>), "" for none. */
const std::string &document_kept_head();

/* The page the file gave or the user set; null for a drawing without one. */
const Page *document_page();
/* Sets or (with null) removes the page.  A change outside the history: it counts as an unsaved
   change until the next save, and undo does not take it back.  False when it was so already. */
bool document_set_page(const Page *page);

/* Saves elems to path; on success it becomes the document's file. */
bool document_save_to(const std::string &path, std::string *why);
/* Reads path into a fresh list and adopts it only when that succeeded. */
bool document_open_file(const std::string &path, std::string *why);
/* Exports elems to path in the format of its extension, showing the page if there is one. */
bool document_export_to(const std::string &path, double scale, std::string *why);

#endif
