/*
 * The File menu's dialogs: the file choosers of Open, Save As and Export
 * (with the PNG scale), the question before unsaved changes are thrown away,
 * the question before a save drops what an import left out, and the error
 * dialogs. The document's state and the saving and opening themselves are in
 * files/document.cpp; this module only asks and reports.
 */
#include "window/file_dialogs.h"

#include <cstring>

#include "files/document.h"
#include "files/svg_read.h"
#include "main.h"

static GtkWidget *main_window = nullptr; /* the dialogs' parent; null once destroyed */

static const char *const DOCUMENT_PATTERN = "*.svg";

static void set_window_title(const char *title)
{
    if (main_window != nullptr)
        gtk_window_set_title(GTK_WINDOW(main_window), title);
}

void document_attach_window(GtkWidget *window)
{
    main_window = window;
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&main_window));
    document_show_title_with(set_window_title);
}

/* The responses of this module's own dialog buttons. */
enum { RESPONSE_SAVE_AS = 1, RESPONSE_REPLACE = 2 };
static const char SAVE_AS_LABEL[] = "Save _As...";

/* The error dialog; with offer_save_as it has a Save As... button beside Close, and the
   result tells whether that was chosen. */
static bool show_error(const std::string &headline, std::string reason, bool offer_save_as = false)
{
    /* the reasons read as parts of a line ("cannot read F: reason"); here they stand alone */
    if (!reason.empty())
        reason[0] = g_ascii_toupper(reason[0]);
    GtkWidget *dialog =
        gtk_message_dialog_new(GTK_WINDOW(main_window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                               GTK_BUTTONS_CLOSE, "%s", headline.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    if (offer_save_as) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), SAVE_AS_LABEL, RESPONSE_SAVE_AS);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_SAVE_AS);
    }
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == RESPONSE_SAVE_AS;
}

/* "Saving will drop 3 things Pentari cannot keep from “a.svg”: 2 curves, 1 clip path.": the
   count, and the reasons as the reader words them in its summary (the part in brackets). */
static std::string losses_in_words()
{
    SvgReadResult read;
    read.skipped = document_import_losses();
    std::string summary = read.skipped_summary();
    size_t open = summary.find('('), close = summary.rfind(')');
    std::string reasons = open != std::string::npos && close != std::string::npos && open < close
                              ? summary.substr(open + 1, close - open - 1)
                              : summary;
    int count = read.skipped_count();
    return "Saving will drop " + std::to_string(count) + (count == 1 ? " thing" : " things") +
           " Pentari cannot keep from " + quoted_file_name(document_path()) + ": " + reasons + ".";
}

/* Before the first save over a file imported with losses: Save As (the default), Replace or
   Cancel, as a response. */
static int ask_about_losses()
{
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(main_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
        "%s", losses_in_words().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Save As... keeps the file as it is.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "_Replace",
                           RESPONSE_REPLACE, SAVE_AS_LABEL, RESPONSE_SAVE_AS, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_SAVE_AS);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

bool document_confirm_close()
{
    if (!document_has_unsaved_changes() || elems.empty())
        return true;
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(main_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
        "Save changes to %s before closing?", document_display_name().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "If you don't save, your changes will be lost.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close _without saving", GTK_RESPONSE_CLOSE,
                           GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE,
                           GTK_RESPONSE_ACCEPT, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_CLOSE)
        return true;
    if (response == GTK_RESPONSE_ACCEPT)
        return document_save();
    return false;
}

/* EXTENSION, when given, completes a name typed without one while this filter is chosen. */
static void add_filter(GtkWidget *chooser, const char *name, const char *pattern,
                       const char *extension)
{
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    gtk_file_filter_add_pattern(filter, pattern);
    g_object_set_data(G_OBJECT(filter), "extension", const_cast<char *>(extension));
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
}

static std::string last_folder; /* where the last file was chosen; "" until then */

/* The document's own folder, else the folder of the last file chosen, else the current
   directory: left to itself, the toolkit opens in "Recently Used", where nothing can be
   saved. */
static std::string start_folder()
{
    if (!document_path().empty())
        return folder_of_file(document_path());
    if (!last_folder.empty())
        return last_folder;
    gchar *dir = g_get_current_dir();
    std::string folder = dir;
    g_free(dir);
    return folder;
}

static GtkWidget *new_chooser(const char *title, GtkFileChooserAction action,
                              const char *accept_stock)
{
    GtkWidget *chooser =
        gtk_file_chooser_dialog_new(title, GTK_WINDOW(main_window), action, GTK_STOCK_CANCEL,
                                    GTK_RESPONSE_CANCEL, accept_stock, GTK_RESPONSE_ACCEPT, NULL);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start_folder().c_str());
    return chooser;
}

static std::string chosen_filename(GtkWidget *chooser)
{
    gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    std::string chosen = name ? name : "";
    g_free(name);
    return chosen;
}

/* A name typed without an extension gets the chosen filter's one. */
static std::string with_extension(GtkWidget *chooser, const std::string &path)
{
    GtkFileFilter *filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    const char *extension =
        filter ? static_cast<const char *>(g_object_get_data(G_OBJECT(filter), "extension"))
               : nullptr;
    gchar *base = g_path_get_basename(path.c_str());
    bool has_dot = strchr(base, '.') != nullptr;
    g_free(base);
    return has_dot || extension == nullptr ? path : path + extension;
}

/* Asked here rather than by the toolkit, about the name that will be written: the toolkit
   would ask about the name as typed, before its extension is completed, and the entry's own
   completion may still change the name after the toolkit has looked. */
static bool may_replace(GtkWidget *chooser, const std::string &path)
{
    gchar *name = g_filename_display_basename(path.c_str());
    GtkWidget *dialog = gtk_message_dialog_new(
        GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named \u201c%s\u201d already exists. Do you want to replace it?", name);
    g_free(name);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Replacing it will overwrite its contents.");
    gtk_window_set_title(GTK_WINDOW(dialog), "Pentari");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, "_Replace",
                           GTK_RESPONSE_ACCEPT, NULL);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

/* The chosen file name, completed with the filter's extension, or "" when the dialog was
   cancelled; destroys the dialog. Saving over a file asks first; a refused replacement
   returns to the dialog. */
static std::string run_chooser(GtkWidget *chooser)
{
    bool saving =
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)) == GTK_FILE_CHOOSER_ACTION_SAVE;
    std::string chosen;
    while (chosen.empty() && gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        std::string name = with_extension(chooser, chosen_filename(chooser));
        if (!saving || !g_file_test(name.c_str(), G_FILE_TEST_EXISTS) || may_replace(chooser, name))
            chosen = name;
    }
    gtk_widget_destroy(chooser);
    if (!chosen.empty())
        last_folder = folder_of_file(chosen);
    return chosen;
}

/* Saves to path, or shows why not; offer_save_as offers Save As for a read-only file. */
static bool save_or_explain(const std::string &path, bool offer_save_as)
{
    std::string why;
    if (document_save_to(path, &why))
        return true;
    bool read_only = offer_save_as && document_file_is_read_only(path);
    return show_error("Could not save " + quoted_file_name(path), why, read_only) &&
           document_save_as();
}

bool document_save()
{
    if (document_path().empty() || document_opened_compressed())
        return document_save_as();
    /* a read-only file is refused as such, without the question about losses first */
    if (document_imported_with_losses() && !document_file_is_read_only(document_path())) {
        int answer = ask_about_losses();
        if (answer == RESPONSE_SAVE_AS)
            return document_save_as();
        if (answer != RESPONSE_REPLACE)
            return false;
    }
    return save_or_explain(document_path(), true);
}

/* Beside the compressed file, its name with .svg for .svgz, since Save writes plain SVG. */
static void propose_plain_name(GtkWidget *chooser)
{
    gchar *folder = g_path_get_dirname(document_path().c_str());
    gchar *name = g_path_get_basename(document_path().c_str());
    std::string plain = name;
    if (g_str_has_suffix(name, ".svgz"))
        plain.pop_back();
    else
        plain += ".svg";
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), plain.c_str());
    g_free(folder);
    g_free(name);
}

bool document_save_as()
{
    GtkWidget *chooser = new_chooser("Save As", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    /* whatever the filter, a drawing is saved as SVG */
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, ".svg");
    add_filter(chooser, "All files", "*", ".svg");
    if (document_path().empty())
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Untitled.svg");
    else if (document_opened_compressed())
        propose_plain_name(chooser);
    else
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), document_path().c_str());
    std::string chosen = run_chooser(chooser);
    return !chosen.empty() && save_or_explain(chosen, false);
}

void document_open()
{
    if (!document_confirm_close())
        return;
    GtkWidget *chooser = new_chooser("Open", GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_OPEN);
    add_filter(chooser, "Pentari drawings (*.svg)", DOCUMENT_PATTERN, nullptr);
    add_filter(chooser, "Compressed drawings (*.svgz)", "*.svgz", nullptr);
    add_filter(chooser, "All files", "*", nullptr);
    std::string chosen = run_chooser(chooser);
    if (chosen.empty())
        return;
    std::string why;
    if (!document_open_file(chosen, &why))
        document_report_open_failure(chosen, why);
}

void document_report_open_failure(const std::string &path, const std::string &why)
{
    show_error("Could not open " + quoted_file_name(path), why);
}

/* The PNG scale, 1x by default, as an extra control of the export dialog. */
static GtkWidget *new_scale_control(GtkWidget **spin)
{
    GtkWidget *box = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("PNG scale:"), FALSE, FALSE, 0);
    *spin = gtk_spin_button_new_with_range(0.25, 16, 0.25);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(*spin), 1);
    gtk_box_pack_start(GTK_BOX(box), *spin, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    return box;
}

static void remember_scale(GtkDialog *chooser, gint, gpointer scale)
{
    GtkWidget *spin = GTK_WIDGET(g_object_get_data(G_OBJECT(chooser), "scale"));
    *static_cast<double *>(scale) = gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin));
}

/* The document's name with the extension of the format offered first, PNG; "drawing.png"
   for an untitled drawing. A leading dot starts a hidden name, not an extension. */
static std::string export_name()
{
    if (document_path().empty())
        return "drawing.png";
    gchar *base = g_filename_display_basename(document_path().c_str());
    std::string name = base;
    g_free(base);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".png";
}

void document_export()
{
    GtkWidget *chooser = new_chooser("Export", GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_SAVE);
    add_filter(chooser, "PNG image (*.png)", "*.png", ".png");
    add_filter(chooser, "PDF document (*.pdf)", "*.pdf", ".pdf");
    add_filter(chooser, "SVG image (*.svg)", "*.svg", ".svg");
    add_filter(chooser, "All files", "*", nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), export_name().c_str());
    GtkWidget *spin = nullptr;
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(chooser), new_scale_control(&spin));
    /* The scale is read before run_chooser() destroys the dialog with the control. */
    double scale = 1;
    g_signal_connect(chooser, "response", G_CALLBACK(remember_scale), &scale);
    g_object_set_data(G_OBJECT(chooser), "scale", spin);
    std::string chosen = run_chooser(chooser);
    if (chosen.empty())
        return;
    std::string why;
    if (!document_export_to(chosen, scale, &why))
        show_error("Could not export " + quoted_file_name(chosen), why);
}
