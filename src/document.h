/*
 * The open document: the file the drawing belongs to, the window title, the
 * unsaved-changes state and the question asked before it is thrown away,
 * safe saving and opening, export to a file, and the File menu's dialogs.
 * The elements themselves stay in `elems` (main.h); the file format is in
 * svg.h and the pictures in export.h.
 *
 * Start reading at document_save_to() and document_open_file().
 */
#ifndef PENTARI_DOCUMENT_H
#define PENTARI_DOCUMENT_H

#include <gtk/gtk.h>
#include <string>
#include <vector>

class CElem;
struct SvgReadResult;

/* ---- unsaved-changes state ---- */

/* Away from the history's saved point: changes since the last save or open. */
bool document_has_unsaved_changes();
/* "Pentari", or "name.svg — Pentari" with a leading "*" while there are unsaved changes. */
void document_refresh_title();
std::string document_title();

/* ---- the document ---- */

/* The window that shows the title and owns the dialogs. */
void document_attach_window(GtkWidget *window);
/* The file's path; "" for a drawing never saved. */
const std::string &document_path();
/* A new untitled drawing without changes; the caller has emptied elems. */
void document_start_untitled();
/* Replaces elems with `list` (taken over) as the drawing of `path`, unchanged since read. */
void document_adopt(std::vector<CElem *> &list, const std::string &path);

/* Writes bytes to a temporary file beside path, flushes it and renames it over path. */
bool write_file_atomically(const std::string &path, const std::string &bytes, std::string *why);
/* Saves elems to path; on success it becomes the document's file. */
bool document_save_to(const std::string &path, std::string *why);
/* Reads path into a fresh list and adopts it only when that succeeded. */
bool document_open_file(const std::string &path, std::string *why);
/* Exports elems to path in the format of its extension. */
bool document_export_to(const std::string &path, double scale, std::string *why);

/* ---- the questions and dialogs ---- */

/*
 * True when the drawing may be thrown away: nothing unsaved, no elements,
 * or the user chose Close without saving, or Save and the save succeeded.
 */
bool document_confirm_close();
/* File > Save: to the document's file, or through Save As when it has none. */
bool document_save();
bool document_save_as();
void document_open();
/* The error dialog of a file that could not be opened, with the reader's reason. */
void document_report_open_failure(const std::string &path, const std::string &why);
void document_export();

#endif
