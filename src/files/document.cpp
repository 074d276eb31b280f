/*
 * The open document.  Three pieces of state: the file's path, what the
 * reader left out of that file, and the function by which the window shows
 * the title.  Whether the drawing changed since it was last saved or opened
 * is the history's saved point: undoing back to it clears the mark.
 *
 * Saving never touches the old file until the new one is complete (see
 * safe_write.h).
 * Opening reads into a fresh list and replaces elems only when the whole
 * file was read.
 *
 * Start reading at document_save_to() and document_open_file().
 */
#include "files/document.h"

#include <glib.h>

#include "model/CElem.h"
#include "files/export.h"
#include "model/history.h"
#include "main.h"
#include "files/report.h"
#include "files/safe_write.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

static std::string path_of_file; /* "" until the drawing is saved or opened */
/* What the reader left out of the file opened, by reason; empty once the drawing is saved. */
static std::map<std::string, int> import_losses;
/* The file opened was gzip (.svgz): Save writes plain SVG, so it goes to a new name. */
static bool opened_compressed = false;
static void (*show_title)(const char *title) = nullptr; /* set by the window */
static std::optional<Page> page_of_document;
static bool page_changed = false; /* since the last save or open */
/* The file's <metadata>, <title> and <desc>, which the drawing does not show: kept as read. */
static std::string kept_head;

static const char TITLE_SUFFIX[] = " \u2014 Pentari";

/* ---- unsaved-changes state ---- */

bool document_has_unsaved_changes()
{
    return !history_is_at_saved() || page_changed;
}

std::string document_display_name()
{
    if (path_of_file.empty())
        return "Untitled";
    gchar *base = g_path_get_basename(path_of_file.c_str());
    gchar *utf8 = g_filename_display_name(base);
    std::string name = utf8;
    g_free(utf8);
    g_free(base);
    return name;
}

std::string document_title()
{
    bool modified = document_has_unsaved_changes();
    if (path_of_file.empty() && !modified)
        return "Pentari";
    std::string losses = import_losses.empty() ? "" : " (imported with losses)";
    return (modified ? "*" : "") + document_display_name() + losses + TITLE_SUFFIX;
}

bool document_opened_compressed()
{
    return opened_compressed;
}

bool document_imported_with_losses()
{
    return !import_losses.empty();
}

const std::map<std::string, int> &document_import_losses()
{
    return import_losses;
}

void document_refresh_title()
{
    if (show_title != nullptr)
        show_title(document_title().c_str());
}

void document_show_title_with(void (*show)(const char *title))
{
    show_title = show;
    history_set_listener(document_refresh_title);
    document_refresh_title();
}

/* ---- the document ---- */

const std::string &document_path()
{
    return path_of_file;
}

void document_start_untitled()
{
    path_of_file.clear();
    import_losses.clear();
    opened_compressed = false;
    page_of_document.reset();
    page_changed = false;
    kept_head.clear();
    history_mark_saved();
    document_refresh_title();
    file_report_refresh();
}

const std::string &document_kept_head()
{
    return kept_head;
}

const Page *document_page()
{
    return page_of_document ? &*page_of_document : nullptr;
}

bool document_set_page(const Page *page)
{
    if (page == nullptr && !page_of_document)
        return false;
    if (page && page_of_document && *page == *page_of_document)
        return false;
    if (page)
        page_of_document = *page;
    else
        page_of_document.reset();
    page_changed = true;
    document_refresh_title();
    return true;
}

static std::string skipped_summary(const std::map<std::string, int> &skipped)
{
    SvgReadResult read;
    read.skipped = skipped;
    return read.skipped_summary();
}

void document_adopt(std::vector<CElem *> &list, const std::string &path,
                    const std::map<std::string, int> &skipped, const std::optional<Page> &page,
                    const std::string &head)
{
    page_of_document = page;
    kept_head = head;
    page_changed = false;
    svg_free_elements(elems);
    elems.swap(list);
    path_of_file = path;
    import_losses = skipped;
    opened_compressed = false;
    history_clear();
    document_refresh_title();
    file_report_refresh();
    file_report_message(skipped_summary(skipped).c_str());
}

/* ---- files ---- */

bool document_save_to(const std::string &path, std::string *why)
{
    if (!write_file_atomically(path, svg_write(elems, true, document_page(), kept_head), why))
        return false;
    page_changed = false;
    path_of_file = path;
    import_losses.clear();
    opened_compressed = false;
    history_mark_saved();
    document_refresh_title();
    file_report_refresh();
    return true;
}

bool document_open_file(const std::string &path, std::string *why)
{
    std::vector<CElem *> list;
    SvgReadResult result = svg_read_file(path.c_str(), list);
    if (!result.ok) {
        *why = result.error;
        return false;
    }
    document_adopt(list, path, result.skipped, result.page, result.kept_head);
    opened_compressed = result.compressed;
    return true;
}

bool document_export_to(const std::string &path, double scale, std::string *why)
{
    std::string bytes;
    return export_render(elems, export_format_of(path), scale, &bytes, why, document_page()) &&
           write_file_atomically(path, bytes, why);
}
