/*
 * The command line, parsed with GLib's option parser together with the
 * toolkit's option group, which leaves the display alone until the
 * interactive editor asks for it.  Without that group (the quick start of
 * pentari, linked without the toolkit) only what needs no toolkit is done
 * here.  Start reading at cmdline_run().
 */
#include "files/cmdline.h"

#include <cmath>
#include <cstdio>
#include <glib.h>

#include "files/export.h"
#include "files/safe_write.h"
#include "files/svg_read.h"

namespace
{

struct Options {
    gboolean version = FALSE;
    gchar *export_path = nullptr;
    double scale = 1;
    gchar **files = nullptr;
};

int usage_error(const std::string &message)
{
    fprintf(stderr, "pentari: %s\n", message.c_str());
    return CMDLINE_USAGE_ERROR;
}

/* With toolkit_options null, --help and the options of the toolkit are left in argv. */
bool parse(int *argc, char ***argv, Options &options, GOptionGroup *toolkit_options,
           std::string *why)
{
    const GOptionEntry entries[] = {
        {"export", 0, 0, G_OPTION_ARG_FILENAME, &options.export_path,
         "Write the drawing of FILE to OUT (.png, .pdf or .svg) and exit", "OUT"},
        {"scale", 0, 0, G_OPTION_ARG_DOUBLE, &options.scale,
         "Pixels per drawing unit of a PNG export (default 1)", "FACTOR"},
        {"version", 0, 0, G_OPTION_ARG_NONE, &options.version, "Print the version and exit",
         nullptr},
        {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &options.files, nullptr, "[FILE]"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext *context = g_option_context_new("- a small vector drawing editor");
    g_option_context_add_main_entries(context, entries, nullptr);
    if (toolkit_options != nullptr) {
        g_option_context_add_group(context, toolkit_options);
    } else {
        g_option_context_set_help_enabled(context, FALSE);
        g_option_context_set_ignore_unknown_options(context, TRUE);
    }
    GError *error = nullptr;
    bool ok = g_option_context_parse(context, argc, argv, &error);
    if (!ok) {
        *why = error->message;
        g_error_free(error);
    }
    g_option_context_free(context);
    return ok;
}

/* "cannot read FILE: reason", the file's name as it can be shown. */
std::string cannot_read(const char *path, const std::string &reason)
{
    gchar *name = g_filename_display_name(path);
    std::string line = std::string("cannot read ") + name + ": " + reason;
    g_free(name);
    return line;
}

/* Reads FILE; prints the reason and returns false when it cannot. */
bool read_document(const char *path, std::vector<CElem *> &list,
                   std::map<std::string, int> *skipped, std::optional<Page> *page)
{
    SvgReadResult result = svg_read_file(path, list);
    if (!result.ok) {
        usage_error(cannot_read(path, result.error));
        return false;
    }
    *skipped = result.skipped;
    *page = result.page;
    return true;
}

/* The FILE the editor starts with; one that cannot be read leaves a new drawing and its
 * reason, which the editor shows once its window is up (the line on standard error is for
 * a start from a terminal). */
void read_start_document(const char *path, StartDocument *start)
{
    SvgReadResult result = svg_read_file(path, start->elems);
    if (!result.ok) {
        fprintf(stderr, "pentari: %s\n", cannot_read(path, result.error).c_str());
        start->unread_path = path;
        start->unread_reason = result.error;
        return;
    }
    start->path = path;
    start->skipped = result.skipped;
    start->page = result.page;
}

/* NaN fails every comparison, so it is no positive number either. */
bool is_positive_number(double value)
{
    return value > 0 && std::isfinite(value);
}

int export_document(const char *out, const char *file, double scale)
{
    if (export_format_of(out) == ExportFormat::unknown)
        return usage_error(std::string("cannot export to ") + out +
                           ": the format is not known (use .png, .pdf or .svg)");
    std::vector<CElem *> list;
    SvgReadResult read;
    if (!read_document(file, list, &read.skipped, &read.page))
        return CMDLINE_USAGE_ERROR;
    if (!read.skipped.empty())
        fprintf(stderr, "pentari: %s: %s\n", file, read.skipped_summary().c_str());
    std::string bytes, why;
    const Page *page = read.page ? &*read.page : nullptr;
    bool ok = export_render(list, export_format_of(out), scale, &bytes, &why, page) &&
              write_file_atomically(out, bytes, &why);
    svg_free_elements(list);
    if (!ok)
        return usage_error(std::string("cannot export to ") + out + ": " + why);
    return 0;
}

/* Whether a quick start's options need the editor: anything but a well-formed --version or
   --export, whose errors and help the editor gives as it always does. */
bool needs_editor(bool parsed, int argc, const Options &options)
{
    bool left_over = argc > 1; /* --help, the toolkit's options, unknown ones */
    return !parsed || left_over || (!options.version && options.export_path == nullptr);
}

int run(int *argc, char ***argv, Options &options, GOptionGroup *toolkit_options,
        StartDocument *start)
{
    std::string why;
    bool parsed = parse(argc, argv, options, toolkit_options, &why);
    if (toolkit_options == nullptr && needs_editor(parsed, *argc, options))
        return CMDLINE_NEEDS_EDITOR;
    if (!parsed)
        return usage_error(why + " (see pentari --help)");
    if (options.version) {
        printf("Pentari %s\n", PENTARI_VERSION);
        return 0;
    }
    if (!is_positive_number(options.scale))
        return usage_error("the scale must be a positive number");
    int files = options.files ? int(g_strv_length(options.files)) : 0;
    if (files > 1)
        return usage_error("only one FILE can be opened");
    if (options.export_path != nullptr) {
        if (files == 0)
            return usage_error("--export needs the FILE to export");
        return export_document(options.export_path, options.files[0], options.scale);
    }
    if (files == 1)
        read_start_document(options.files[0], start);
    return CMDLINE_CONTINUE;
}

} // namespace

int cmdline_run(int *argc, char ***argv, StartDocument *start, GOptionGroup *toolkit_options)
{
    Options options;
    int status = run(argc, argv, options, toolkit_options, start);
    g_free(options.export_path);
    g_strfreev(options.files);
    return status;
}
