/*
 * The File menu's dialogs and questions, over the document of
 * files/document.h: the file choosers, the question before unsaved changes
 * are thrown away, the one before a save drops what an import left out, and
 * the error dialogs of a failed save, open or export.
 */
#ifndef PENTARI_FILE_DIALOGS_H
#define PENTARI_FILE_DIALOGS_H

#include <gtk/gtk.h>
#include <string>

/* The main window: the dialogs' parent, and where the document's title is shown. */
void document_attach_window(GtkWidget *window);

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
