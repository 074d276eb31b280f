/*
 * The file dialogs as a user fills them in: a name typed without an
 * extension gets the chosen filter's one, a name that already exists is
 * not replaced without asking once, and the dialogs open where a save can
 * happen.
 */
#include <fstream>
#include <sys/stat.h>

#include <gdk/gdkkeysyms.h>

#include "canvas_input.h"
#include "dialog_answer.h"
#include "files/document.h"
#include "window/file_dialogs.h"
#include "editor_window.h"
#include "scratch_files.h"
#include "window/status.h"

namespace
{

/* How a message dialog is answered: with a response, or by a click on the button of that
   label. */
struct Answer {
    // Both constructors convert implicitly, so a test can write {GTK_RESPONSE_CLOSE} or {"Save
    // _As..."} as its list of answers. When a label is set, answer_message() looks for that button
    // first and falls back on the response, which then is still the cancel default.
    Answer(int given) : response(given) {}
    Answer(const char *label) : button(label) {}
    int response = GTK_RESPONSE_CANCEL;
    const char *button = nullptr;
};

/* The button of the dialog with that label; null when there is none. */
GtkWidget *button_labelled(GtkWidget *dialog, const char *label)
{
    // The list is a copy to free here; the buttons in it stay the dialog's own. The loop does not
    // stop at a match, so of two equal labels the last one wins.
    GList *buttons = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
    GtkWidget *found = nullptr;
    for (GList *b = buttons; b; b = b->next)
        if (GTK_IS_BUTTON(b->data) &&
            g_strcmp0(gtk_button_get_label(GTK_BUTTON(b->data)), label) == 0)
            found = GTK_WIDGET(b->data);
    g_list_free(buttons);
    return found;
}

// Depth-first search for the first visible entry. `found` points to a GtkWidget pointer that must
// start out null: once it is set, the calls still to come return at once. gtk_container_forall()
// also visits a container's internal children, which gtk_container_foreach() leaves out.
void find_entry(GtkWidget *widget, gpointer found)
{
    if (*static_cast<GtkWidget **>(found) != nullptr)
        return;
    if (GTK_IS_ENTRY(widget) && gtk_widget_get_visible(widget))
        *static_cast<GtkWidget **>(found) = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), find_entry, found);
}

/* The name the chooser proposes: its name entry's text without the part that inline
 * completion has added, selected, after it. */
std::string proposed_name(GtkWidget *chooser)
{
    GtkWidget *entry = nullptr;
    find_entry(chooser, &entry);
    if (entry == nullptr)
        return "";
    std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
    gint start = 0, end = 0;
    // Only a selection that reaches the end of the text counts as completion: "plan.svgz" with the
    // "z" selected (8 to 9) gives "plan.svg", while a selection of just "plan" in "plan.svg"
    // leaves the text whole. GTK counts characters and std::string bytes, hence the conversion of
    // the offset before the cut.
    if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) &&
        end == gint(g_utf8_strlen(text.c_str(), -1)))
        text.resize(size_t(g_utf8_offset_to_pointer(text.c_str(), start) - text.c_str()));
    return text;
}

/* Fills in the file chooser: the folder, the typed name (none keeps the proposed one) and
   the filter by its name, then accepts it. Each message dialog gets the next of the given
   answers and its text is kept. The chooser, shown again after a question, is cancelled. */
class ChooserUser
{
  public:
    // Create the object before the call that opens a dialog: that call returns only when the
    // dialog is done, and the timer does the user's part from the main loop meanwhile. The object
    // must live until the call is over.
    ChooserUser(std::string folder_to_choose, std::string name_to_type,
                std::string filter_to_choose, std::vector<Answer> answers)
        : folder(std::move(folder_to_choose)), name(std::move(name_to_type)),
          filter(std::move(filter_to_choose)), message_answers(std::move(answers))
    {
        timer = g_timeout_add(20, act, this);
    }
    // act() returns TRUE on every tick, so the timer still exists here and must be removed before
    // the object it points to goes away.
    ~ChooserUser() { g_source_remove(timer); }
    // The timer holds this object's address, which a copy would not share.
    ChooserUser(const ChooserUser &) = delete;
    ChooserUser &operator=(const ChooserUser &) = delete;

    std::vector<std::string> questions;
    std::vector<std::string> details; /* the secondary text of each message dialog */
    // 1 once a chooser has been seen, 2 when it came back after a question.
    int choosers_shown = 0;
    std::string proposed; /* the name the first chooser proposed */

  private:
    std::string folder, name, filter;
    std::vector<Answer> message_answers;
    int waited = 0; /* ticks spent waiting for the folder and the name */
    int waited_after_accepting = 0;
    bool accepted = false;
    // Number of questions at the time of acceptance; a higher count later means that the
    // acceptance led to a question.
    size_t questions_when_accepted = 0;
    guint timer;

    // Picks the filter whose name equals `filter` exactly; without a match the dialog keeps its
    // current one. Only the list is freed, since the filters belong to the chooser.
    void choose_filter(GtkFileChooser *chooser)
    {
        GSList *filters = gtk_file_chooser_list_filters(chooser);
        for (GSList *f = filters; f; f = f->next)
            if (filter == gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)))
                gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(f->data));
        g_slist_free(filters);
    }

    // A chooser that has no folder yet returns null, which counts as not loaded.
    bool folder_loaded(GtkFileChooser *chooser)
    {
        gchar *current = gtk_file_chooser_get_current_folder(chooser);
        bool loaded = current && folder == current;
        g_free(current);
        return loaded;
    }

    /* A save dialog takes the name typed, once its entry's completion has not changed it
     * (it may offer a longer name of the folder meanwhile); an open dialog must have the
     * file picked in its list, which it can only do once the folder is read: an acceptance
     * before that would be refused by the dialog, which then stays open. */
    bool name_entered(GtkFileChooser *chooser)
    {
        std::string path = folder + "/" + name;
        // Only a name read back from the dialog counts as entered. The calls below set it and
        // return false, so a later tick has to find it in place before the dialog is accepted.
        gchar *current = gtk_file_chooser_get_filename(chooser);
        bool entered = current && path == current;
        g_free(current);
        if (entered)
            return true;
        if (gtk_file_chooser_get_action(chooser) != GTK_FILE_CHOOSER_ACTION_OPEN)
            gtk_file_chooser_set_current_name(chooser, name.c_str());
        else
            gtk_file_chooser_select_filename(chooser, path.c_str());
        return false;
    }

    // One step per tick: note the proposed name, wait for the folder, set the filter, wait for the
    // name, accept. A step that is not ready returns and is tried again 20 ms later. After the
    // acceptance only the first branch runs, which either waits or cancels.
    void answer_chooser(GtkWidget *dialog)
    {
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        if (accepted) {
            /* until a question is answered, the toolkit is still checking the name */
            if (questions.size() > questions_when_accepted) {
                choosers_shown++;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            } else if (++waited_after_accepting > 500) {
                ADD_FAILURE() << "the chooser stayed after its acceptance";
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
            return;
        }
        // The proposal has to be read before anything is filled in, because name_entered()
        // overwrites the entry.
        if (choosers_shown == 0) {
            choosers_shown = 1;
            proposed = proposed_name(dialog);
        }
        if (!folder_loaded(chooser)) {
            /* A folder the dialog was still loading can take over again: ask anew now and
             * then, and give up rather than wait for ever. */
            if (waited++ % 10 == 0)
                gtk_file_chooser_set_current_folder(chooser, folder.c_str());
            // At 20 ms a tick, the folder is asked for every 200 ms, and the wait ends after about
            // 10 seconds. The wait for the name below goes on with the same counter, so both share
            // that limit.
            if (waited > 500)
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return;
        }
        // The filter has to be set before the acceptance, since it decides the extension that a
        // bare name gets. An empty `name` skips the typing and accepts what the dialog proposes.
        choose_filter(chooser);
        if (!name.empty() && !name_entered(chooser)) {
            if (waited++ > 500)
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return;
        }
        // Both fields are set before the response because its signal handlers run inside
        // gtk_dialog_response().
        accepted = true;
        questions_when_accepted = questions.size();
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }

    void answer_message(GtkWidget *dialog)
    {
        // g_object_get() hands out copies, which are freed below. A missing text is kept as an
        // empty string, so `questions` and `details` stay equally long and an index means the same
        // dialog in both.
        gchar *text = nullptr, *detail = nullptr;
        g_object_get(dialog, "text", &text, "secondary-text", &detail, nullptr);
        questions.push_back(text ? text : "");
        details.push_back(detail ? detail : "");
        g_free(text);
        g_free(detail);
        // The n-th message gets the n-th answer, and one beyond the list is cancelled. With {}
        // every message is cancelled, yet still recorded for the test to check.
        size_t index = questions.size() - 1;
        Answer answer =
            index < message_answers.size() ? message_answers[index] : Answer(GTK_RESPONSE_CANCEL);
        // A label that matches no button fails the test, but the dialog still gets the cancel
        // response, so the run goes on instead of hanging in it.
        GtkWidget *button = answer.button ? button_labelled(dialog, answer.button) : nullptr;
        if (answer.button && !button)
            ADD_FAILURE() << "no button " << answer.button << " in " << questions.back();
        if (button)
            gtk_button_clicked(GTK_BUTTON(button));
        else
            gtk_dialog_response(GTK_DIALOG(dialog), answer.response);
    }

    // Returning TRUE keeps the timer going through the whole chain of dialogs, such as chooser,
    // question and chooser again. A tick that finds neither kind of dialog does nothing.
    static gboolean act(gpointer data)
    {
        auto *self = static_cast<ChooserUser *>(data);
        GtkWidget *dialog = shown_dialog();
        if (GTK_IS_FILE_CHOOSER(dialog))
            self->answer_chooser(dialog);
        else if (GTK_IS_MESSAGE_DIALOG(dialog))
            self->answer_message(dialog);
        return TRUE;
    }
};

/* Notes the folder the file chooser shows once it has one, then cancels it. */
class FolderWatcher
{
  public:
    FolderWatcher() { timer = g_timeout_add(20, look, this); }
    ~FolderWatcher() { g_source_remove(timer); }
    FolderWatcher(const FolderWatcher &) = delete;
    FolderWatcher &operator=(const FolderWatcher &) = delete;

    // Stays empty when no chooser gave a folder in time.
    std::string folder;

  private:
    guint timer;
    int looks = 0;

    static gboolean look(gpointer data)
    {
        auto *self = static_cast<FolderWatcher *>(data);
        GtkWidget *dialog = shown_dialog();
        if (!GTK_IS_FILE_CHOOSER(dialog))
            return TRUE;
        gchar *current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        if (current != nullptr)
            self->folder = current;
        g_free(current);
        // Gives up after about two seconds (100 looks, 20 ms apart), so a chooser without a folder
        // cannot block the test.
        if (current != nullptr || ++self->looks > 100)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return TRUE;
    }
};

class FileChooser : public EditorWindow
{
  protected:
    std::string dir = fresh_dir("pentari-chooser-");

    // Leaves one more element and an unsaved change, so that there is something to save.
    void draw_line()
    {
        choose_tool(1);
        click(16, 16);
        click(64, 16);
        choose_tool(0);
    }
};

} // namespace

TEST_F(FileChooser, save_as_completes_a_name_typed_without_an_extension)
{
    draw_line();
    ChooserUser user(dir, "plan", "Pentari drawings (*.svg)", {});
    EXPECT_TRUE(document_save_as());
    EXPECT_EQ(document_path(), dir + "/plan.svg");
    EXPECT_TRUE(user.questions.empty());
    EXPECT_NE(read_all(dir + "/plan.svg").find("<svg"), std::string::npos);
}

TEST_F(FileChooser, export_completes_the_name_with_the_chosen_format)
{
    draw_line();
    ChooserUser user(dir, "picture", "PDF document (*.pdf)", {});
    document_export();
    // The signature at the start of the file shows that the content is PDF, not just the name.
    EXPECT_EQ(read_all(dir + "/picture.pdf").substr(0, 5), "%PDF-");
}

struct ReplaceCase {
    const char *name;
    const char *typed; /* plan.svg exists */
    int answer;
    bool replaced;
};

class NameThatExists : public FileChooser, public testing::WithParamInterface<ReplaceCase>
{
};

// "plan" meets the existing file only after its extension is added, while "plan.svg" meets it as
// typed. Both ways must ask exactly once.
const ReplaceCase replace_cases[] = {
    {"completed_replace_overwrites_it", "plan", GTK_RESPONSE_ACCEPT, true},
    {"completed_cancel_keeps_it_and_returns_to_the_dialog", "plan", GTK_RESPONSE_CANCEL, false},
    {"typed_whole_cancel_keeps_it", "plan.svg", GTK_RESPONSE_CANCEL, false},
};

TEST_P(NameThatExists, asks_once_before_it_is_replaced)
{
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the dialog looks for the file.
    std::ofstream(dir + "/plan.svg") << "precious";
    draw_line();
    ChooserUser user(dir, GetParam().typed, "Pentari drawings (*.svg)", {GetParam().answer});
    bool saved = document_save_as();
    EXPECT_EQ(saved, GetParam().replaced);
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0],
              "A file named \u201cplan.svg\u201d already exists. Do you want to replace it?");
    EXPECT_EQ(read_all(dir + "/plan.svg") == "precious", !GetParam().replaced);
    // Replacing ends the chooser at its first showing; cancelling the question brings it back, and
    // the user then cancels it too.
    EXPECT_EQ(user.choosers_shown, GetParam().replaced ? 1 : 2);
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(FileChooser, NameThatExists, testing::ValuesIn(replace_cases),
                         [](const testing::TestParamInfo<ReplaceCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_F(FileChooser, save_as_of_an_untitled_drawing_starts_in_the_current_directory)
{
    draw_line();
    FolderWatcher watcher;
    // The watcher cancels the chooser, so nothing is saved and the call reports false.
    EXPECT_FALSE(document_save_as());
    gchar *current = g_get_current_dir();
    EXPECT_EQ(watcher.folder, current) << "not in \u201cRecently Used\u201d, where nothing saves";
    g_free(current);
}

TEST_F(FileChooser, export_starts_in_the_drawing_s_folder)
{
    draw_line();
    std::string why;
    // This save gives the drawing its file in `dir`, the folder the export has to start from.
    ASSERT_TRUE(document_save_to(dir + "/plan.svg", &why)) << why;
    FolderWatcher watcher;
    document_export();
    EXPECT_EQ(watcher.folder, dir);
}

TEST_F(FileChooser, a_file_that_is_not_a_drawing_is_refused_with_a_reason)
{
    std::ofstream(dir + "/notes.svg") << "shopping list";
    draw_line();
    // The one answer goes to the question about the unsaved drawing, which comes before the
    // chooser. The refusal comes second and gets the default cancel.
    ChooserUser user(dir, "notes.svg", "All files", {GTK_RESPONSE_CLOSE});
    document_open();
    ASSERT_EQ(user.questions.size(), 2u) << "the unsaved drawing, then the refusal";
    EXPECT_EQ(user.questions[1], "Could not open \u201cnotes.svg\u201d");
    EXPECT_EQ(user.details[1], "This is not an SVG drawing (it is not XML)");
    EXPECT_EQ(elems.size(), 1u) << "the drawing stays";
}

namespace
{

struct ExportName {
    const char *name;
    const char *document; /* the drawing's file name; "" for an untitled drawing */
    const char *proposed;
};

const ExportName export_names[] = {
    {"untitled", "", "drawing.png"},
    {"drawing_s_name", "diagram.svg", "diagram.png"},
    {"only_the_last_extension_goes", "site.plan.svg", "site.plan.png"},
    {"a_hidden_name_keeps_its_dot", ".notes", ".notes.png"},
};

class ExportProposal : public FileChooser, public testing::WithParamInterface<ExportName>
{
};

} // namespace

TEST_P(ExportProposal, names_the_picture_after_the_drawing)
{
    draw_line();
    std::string why;
    bool untitled = GetParam().document[0] == '\0';
    ASSERT_TRUE(untitled || document_save_to(dir + "/" + GetParam().document, &why)) << why;
    // No name is typed, so the picture lands under the proposed name, and finding it there proves
    // the proposal.
    ChooserUser user(dir, "", "PNG image (*.png)", {});
    document_export();
    // A PNG file starts with a byte that is not a letter, followed by "PNG"; the comparison skips
    // that first byte.
    EXPECT_EQ(read_all(dir + "/" + GetParam().proposed).substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(FileChooser, ExportProposal, testing::ValuesIn(export_names),
                         [](const testing::TestParamInfo<ExportName> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_F(FileChooser, save_over_a_read_only_file_is_refused_and_offers_save_as)
{
    draw_line();
    std::string why;
    ASSERT_TRUE(document_save_to(dir + "/plan.svg", &why)) << why;
    std::string before = read_all(dir + "/plan.svg");
    chmod((dir + "/plan.svg").c_str(), 0444);
    // A second line makes the drawing differ from the file, so an overwrite would show in the
    // comparison with `before`.
    draw_line();
    // Here the message comes before any chooser: its "Save _As..." button opens the one in which
    // "copy" is typed.
    ChooserUser user(dir, "copy", "Pentari drawings (*.svg)", {"Save _As..."});
    EXPECT_TRUE(document_save());
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Could not save \u201cplan.svg\u201d");
    EXPECT_EQ(user.details[0], "\u201cplan.svg\u201d is read-only");
    EXPECT_EQ(read_all(dir + "/plan.svg"), before);
    EXPECT_EQ(document_path(), dir + "/copy.svg");
}

namespace
{

// Two lines with an end at 1e10 and a text on a path make the 3 losses the question counts; the
// last line is small enough to be kept.
const char LOSSY[] = "<svg xmlns='http://www.w3.org/2000/svg'>"
                     "<line x1='0' y1='0' x2='1e10' y2='0'/><line x1='0' y1='0' x2='0' y2='1e10'/>"
                     "<text><textPath href='#p'>a</textPath></text>"
                     "<line x1='0' y1='0' x2='5' y2='5'/></svg>";

struct LossAnswer {
    const char *name;
    const char *button;
    bool saved;             /* document_save() reports a save */
    const char *file_after; /* the document's file afterwards */
};

// Labels are written as gtk_button_get_label() returns them: with the mnemonic underscore, and as
// the stock id for a stock button.
const LossAnswer loss_answers[] = {
    {"replace_saves_over_it", "_Replace", true, "lossy.svg"},
    {"save_as_saves_elsewhere", "Save _As...", true, "kept.svg"},
    {"cancel_saves_nothing", "gtk-cancel", false, "lossy.svg"},
};

class ImportedWithLosses : public FileChooser, public testing::WithParamInterface<LossAnswer>
{
  protected:
    std::string title() const { return gtk_window_get_title(GTK_WINDOW(window)); }
    std::string state_line() const
    {
        status_show_message(""); /* the summary of the open covers the state line */
        return gtk_label_get_text(
            GTK_LABEL(GTK_STATUSBAR(lookup_widget(window, "statusbar1"))->label));
    }
};

} // namespace

TEST_P(ImportedWithLosses, the_first_save_over_the_file_asks)
{
    std::ofstream(dir + "/lossy.svg") << LOSSY;
    std::string why;
    ASSERT_TRUE(document_open_file(dir + "/lossy.svg", &why)) << why;
    draw_line();
    EXPECT_EQ(title(), "*lossy.svg (imported with losses) \u2014 Pentari");
    EXPECT_NE(state_line().find("Imported with losses"), std::string::npos) << state_line();

    // The folder, name and filter matter only to the Save As row; the other two rows answer the
    // question and see no chooser.
    ChooserUser user(dir, "kept", "Pentari drawings (*.svg)", {GetParam().button});
    // The save goes through the Ctrl+S accelerator, so its result is not returned here; the checks
    // below read it from the document's state.
    gtk_accel_groups_activate(G_OBJECT(window), GDK_s, GDK_CONTROL_MASK);
    ASSERT_EQ(user.questions.size(), 1u) << "Save As to another name asks nothing";
    EXPECT_EQ(user.questions[0],
              "Saving will drop 3 things Pentari cannot keep from "
              "\u201clossy.svg\u201d: 2 elements out of range, 1 text on a path.");
    EXPECT_EQ(user.details[0], "Save As... keeps the file as it is.");
    EXPECT_EQ(document_path(), dir + "/" + GetParam().file_after);
    // The file keeps its content unless "_Replace" was pressed. One side is a std::string, so the
    // text is compared and not the pointers.
    EXPECT_EQ(read_all(dir + "/lossy.svg") == LOSSY, GetParam().button != std::string("_Replace"));
    EXPECT_EQ(document_has_unsaved_changes(), !GetParam().saved);
    EXPECT_EQ(document_imported_with_losses(), !GetParam().saved);
    // After a cancel the drawing still counts as imported with losses, so the checks for a clean
    // title and a silent next save do not apply.
    if (!GetParam().saved)
        return;
    EXPECT_EQ(title(), GetParam().file_after + std::string(" \u2014 Pentari"));
    EXPECT_EQ(state_line().find("Imported with losses"), std::string::npos) << state_line();
    // Another change gives the second save something to write. `user` is still alive and would
    // record a further question.
    draw_line();
    EXPECT_TRUE(document_save());
    EXPECT_EQ(user.questions.size(), 1u) << "later saves do not ask again";
}

INSTANTIATE_TEST_SUITE_P(FileChooser, ImportedWithLosses, testing::ValuesIn(loss_answers),
                         [](const testing::TestParamInfo<LossAnswer> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST_F(FileChooser, save_of_a_compressed_drawing_proposes_plain_svg_beside_it)
{
    std::ofstream(dir + "/plan.svg") << "<svg xmlns='http://www.w3.org/2000/svg'>"
                                        "<line x1='0' y1='0' x2='5' y2='5'/></svg>";
    // gzip replaces plan.svg with plan.svgz, the suffix "z" being added to the whole name. With
    // plan.svg gone, saving under that name later meets no existing file and raises no question.
    ASSERT_EQ(std::system(("gzip -S z '" + dir + "/plan.svg'").c_str()), 0);
    std::string packed = read_all(dir + "/plan.svgz");
    std::string why;
    ASSERT_TRUE(document_open_file(dir + "/plan.svgz", &why)) << why;
    draw_line();

    /* The name is typed as proposed: the entry's completion may offer plan.svgz meanwhile. */
    ChooserUser user(dir, "plan.svg", "Pentari drawings (*.svg)", {});
    EXPECT_TRUE(document_save());
    EXPECT_EQ(user.choosers_shown, 1);
    EXPECT_EQ(user.proposed, "plan.svg");
    EXPECT_EQ(document_path(), dir + "/plan.svg");
    EXPECT_EQ(read_all(dir + "/plan.svgz"), packed) << "the compressed file is left as it was";
    // Plain XML text at the start shows that the new file is not compressed.
    EXPECT_EQ(read_all(dir + "/plan.svg").compare(0, 5, "<?xml"), 0);
    draw_line();
    // The first user's timer is still running beside this one, but both act only on a shown
    // dialog, and this save must open none.
    ChooserUser none(dir, "", "Pentari drawings (*.svg)", {});
    EXPECT_TRUE(document_save());
    EXPECT_EQ(none.choosers_shown, 0) << "the plain file saved is the drawing's file now";
}
