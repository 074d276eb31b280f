/*
 * The document in the real window: the title, the question before unsaved
 * work is thrown away (answered through the dialog itself), saving that
 * fails without harm, and opening that leaves the drawing alone on failure.
 */
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gdk/gdkkeysyms.h>

#include "canvas_input.h"
#include "command_output.h"
#include "dialog_answer.h"
#include "files/document.h"
#include "window/edit.h"
#include "editor_window.h"
#include "main_loop_actions.h"
#include "scratch_files.h"
#include "files/svg_read.h"

namespace
{

// Follows the file name in each expected title. Only a new, unnamed and unchanged drawing shows
// the bare program name without it.
const char DASH[] = " \u2014 Pentari";

// Counts what a directory holds. g_dir_read_name() leaves out "." and "..", but hidden files
// count, so a leftover dot file is noticed too. A directory that cannot be opened gives 0.
int entries_of(const std::string &dir)
{
    GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
    int count = 0;
    while (listing && g_dir_read_name(listing))
        count++;
    if (listing)
        g_dir_close(listing);
    return count;
}

class Document : public EditorWindow
{
  protected:
    // Adds one line of two points. Choosing tool 0 ends it and leaves it picked, which is why
    // Delete can follow directly. The later click becomes point 0: here point 0 is (64, 16) and
    // point 1 is (16, 16).
    void draw_line()
    {
        choose_tool(1);
        click(16, 16);
        click(64, 16);
        choose_tool(0);
    }
    // Copies GTK's string, which belongs to the window, so a title stays valid after the next
    // change. The window must still exist.
    std::string title() const { return gtk_window_get_title(GTK_WINDOW(window)); }
};

} // namespace

TEST_F(Document, the_title_names_the_file_and_marks_unsaved_changes)
{
    EXPECT_EQ(title(), "Pentari");
    draw_line();
    EXPECT_EQ(title(), std::string("*Untitled") + DASH);
    std::string path = fresh_dir() + "/lines.svg";
    std::string why;
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    EXPECT_EQ(title(), std::string("lines.svg") + DASH);
    EXPECT_FALSE(document_has_unsaved_changes());
    // The toggle acts on picked elements, so the pick has to go first for the next step to change
    // nothing.
    unselect_all();
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), TRUE);
    EXPECT_EQ(title(), std::string("lines.svg") + DASH) << "nothing picked, nothing changed";
    elems[0]->selected = 1;
    // The button is still down from the toggle above, so releasing it does emit a change, and this
    // time to a picked element. The line was solid before, so its dash keeps its value and no star
    // may appear.
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), FALSE);
    EXPECT_EQ(title(), std::string("lines.svg") + DASH) << "picked, but solid all along";
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_dashed), TRUE);
    EXPECT_EQ(title(), std::string("*lines.svg") + DASH);
    // The star depends on whether the drawing equals the saved one, not on whether anything was
    // edited since: undo removes it and redo brings it back.
    edit_undo();
    EXPECT_EQ(title(), std::string("lines.svg") + DASH) << "undone back to the saved drawing";
    edit_redo();
    EXPECT_EQ(title(), std::string("*lines.svg") + DASH);
}

TEST_F(Document, a_saved_drawing_opens_again_as_it_was)
{
    draw_line();
    std::string path = fresh_dir() + "/again.svg";
    std::string why;
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    gtk_accel_groups_activate(G_OBJECT(window), GDK_n, GDK_CONTROL_MASK);
    EXPECT_TRUE(elems.empty()) << "saved, so New asks nothing";
    EXPECT_EQ(title(), "Pentari");
    ASSERT_TRUE(document_open_file(path, &why)) << why;
    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{64, 16}));
    EXPECT_EQ(point_of(elems[0], 1), (WorldPoint{16, 16}));
    EXPECT_EQ(title(), std::string("again.svg") + DASH);
}

TEST_F(Document, cancel_keeps_the_window_and_the_drawing)
{
    draw_line();
    // The single answer serves all three questions of this test: Ctrl+Q, the delete event and New.
    DialogAnswers answers({GTK_RESPONSE_CANCEL});
    // GObject sets the pointer to null when the window is destroyed. It has to be registered
    // before the events are sent; otherwise a closed window would leave a dangling pointer that
    // still compares as not null.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&window));
    EXPECT_FALSE(main_loop_ends_after(press_ctrl_q, window)) << "Ctrl+Q was cancelled";
    EXPECT_FALSE(main_loop_ends_after(send_delete_event, window)) << "closing was cancelled";
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(elems.size(), 1u);
    ASSERT_EQ(answers.questions.size(), 2u);
    EXPECT_EQ(answers.questions[0], "Save changes to Untitled before closing?");
    gtk_accel_groups_activate(G_OBJECT(window), GDK_n, GDK_CONTROL_MASK);
    EXPECT_EQ(elems.size(), 1u) << "New was cancelled";
}

TEST_F(Document, close_without_saving_ends_the_main_loop)
{
    draw_line();
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    EXPECT_TRUE(main_loop_ends_after(press_ctrl_q, window));
    EXPECT_EQ(answers.questions.size(), 1u);
}

TEST_F(Document, closing_the_window_asks_too)
{
    draw_line();
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    // Here the window is expected to go, and the weak pointer is what makes that visible as null.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&window));
    EXPECT_TRUE(main_loop_ends_after(send_delete_event, window));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(answers.questions.size(), 1u);
}

TEST_F(Document, save_writes_the_file_before_the_window_closes)
{
    draw_line();
    std::string path = fresh_dir() + "/keep.svg";
    std::string why;
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    // Tool 1 stays chosen after the two clicks, unlike in draw_line(), so Ctrl+Q arrives before a
    // change of tool has ended the second line. The file must hold it all the same.
    choose_tool(1);
    click(16, 100);
    click(64, 100);
    ASSERT_TRUE(document_has_unsaved_changes());
    DialogAnswers answers({GTK_RESPONSE_ACCEPT});
    EXPECT_TRUE(main_loop_ends_after(press_ctrl_q, window));
    // The elements read here are separate from the drawing and belong to the test. The count is
    // checked with EXPECT so that a mismatch still reaches the call that frees them.
    std::vector<CElem *> saved;
    ASSERT_TRUE(svg_read_file(path.c_str(), saved).ok);
    EXPECT_EQ(saved.size(), 2u) << "both lines are in the file";
    svg_free_elements(saved);
}

TEST_F(Document, an_empty_drawing_asks_nothing)
{
    draw_line();
    gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, GdkModifierType(0));
    ASSERT_TRUE(elems.empty());
    // Cancel would keep the main loop running, so a question asked by mistake fails both checks
    // below.
    DialogAnswers answers({GTK_RESPONSE_CANCEL});
    EXPECT_TRUE(main_loop_ends_after(press_ctrl_q, window));
    EXPECT_TRUE(answers.questions.empty());
}

namespace
{

// One way for a save to fail. prepare is a plain function pointer, so the lambdas in the table
// cannot capture and get the directory as an argument.
struct SaveFailure {
    const char *name;
    const char *reason; /* a part of the message */
    /* Prepares dir and returns the path to save to. */
    std::string (*prepare)(const std::string &dir);
};

// "Not a directory" and "No such file" are the system's texts for ENOTDIR and ENOENT, so these
// rows expect English messages. "folder" is not in the system's wording for EISDIR.
const SaveFailure save_failures[] = {
    {"parent_is_a_regular_file", "Not a directory",
     [](const std::string &dir) {
         // The stream is a temporary: it is closed at the end of this statement, so the file
         // exists before the path is used.
         std::ofstream(dir + "/plain") << "x";
         return dir + "/plain/drawing.svg";
     }},
    {"a_folder_of_that_name", "folder",
     [](const std::string &dir) {
         mkdir((dir + "/drawing.svg").c_str(), 0755);
         return dir + "/drawing.svg";
     }},
    {"missing_directory", "No such file",
     [](const std::string &dir) { return dir + "/missing/drawing.svg"; }},
};

class FailedSave : public Document, public testing::WithParamInterface<SaveFailure>
{
};

} // namespace

TEST_P(FailedSave, shows_the_reason_and_keeps_the_drawing_marked)
{
    draw_line();
    std::string why;
    std::string path = GetParam().prepare(fresh_dir());
    EXPECT_FALSE(document_save_to(path, &why));
    EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
    EXPECT_EQ(title(), std::string("*Untitled") + DASH);
    // A path that could not be written must not become the document's own.
    EXPECT_EQ(document_path(), "");
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    gtk_accel_groups_activate(G_OBJECT(window), GDK_s, GDK_CONTROL_MASK);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Document, FailedSave, testing::ValuesIn(save_failures),
                         [](const testing::TestParamInfo<SaveFailure> &case_info) {
                             return std::string(case_info.param.name);
                         });

/* A full disk, made with a file size limit so that it works for root as well. */
TEST_F(Document, a_save_that_runs_out_of_space_leaves_the_old_file_byte_identical)
{
    std::string path = fresh_dir() + "/full.svg";
    std::string why;
    draw_line();
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    // An unusual mode, so that a file recreated with default permissions would be told apart from
    // one that kept them.
    chmod(path.c_str(), 0640);
    std::string before = read_all(path);
    // Fifty more elements make the new file far larger than the old one plus the 100 bytes allowed
    // below. The right click ends each element before the next begins.
    for (int i = 0; i < 50; i++) {
        choose_tool(2);
        click(16, 16 + i);
        click(300, 16 + i);
        right_click(300, 16 + i);
    }
    ASSERT_TRUE(document_has_unsaved_changes());

    // Writing past the limit raises SIGXFSZ, which by default kills the process. When it is
    // ignored, the write fails with EFBIG and the program can report it, so this must come before
    // the limit is set.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit, limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered. The hard one is kept, since an ordinary user could not raise
    // it again. With an old file of 400 bytes the limit would be 500: enough for the old drawing,
    // too little for the new one.
    limit = old_limit;
    limit.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    gtk_accel_groups_activate(G_OBJECT(window), GDK_s, GDK_CONTROL_MASK);
    // The limit holds for the whole process, test output included, so it is lifted before any
    // check can fail or return early.
    setrlimit(RLIMIT_FSIZE, &old_limit);

    EXPECT_EQ(read_all(path), before);
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0], "Could not save \u201cfull.svg\u201d");
    EXPECT_EQ(title(), std::string("*full.svg") + DASH);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The part of the path before its last slash is the fresh directory, where only full.svg may
    // remain.
    EXPECT_EQ(entries_of(path.substr(0, path.rfind('/'))), 1) << "no temporary file is left";
    // The same drawing saves once the limit is gone, so the limit was what stopped it.
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a save keeps the file's permissions";
}

/* Directory permissions do not stop root, so a test run as root saves as "nobody". */
class AsOrdinaryUser
{
  public:
    // Changes only the effective user. The real and saved ids stay root, which is what lets the
    // destructor switch back. For an ordinary user both do nothing.
    AsOrdinaryUser() : was_root(geteuid() == 0)
    {
        if (was_root && seteuid(65534) != 0)
            ADD_FAILURE() << "cannot give up root for the save";
    }
    ~AsOrdinaryUser()
    {
        if (was_root && seteuid(0) != 0)
            ADD_FAILURE() << "cannot take root back";
    }

  private:
    // Remembered from the start, because after the switch geteuid() no longer tells that the
    // process began as root.
    bool was_root;
};

TEST_F(Document, a_read_only_directory_refuses_the_save_and_keeps_the_old_file)
{
    std::string dir = fresh_dir();
    std::string path = dir + "/locked.svg";
    std::string why;
    draw_line();
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    std::string before = read_all(path);
    // With tool 0 active, a click on the line's end picks it and Delete removes it, so the drawing
    // now differs from the saved file.
    click(16, 16);
    gtk_accel_groups_activate(G_OBJECT(window), GDK_Delete, GdkModifierType(0));
    // Done while still root, since "nobody" could not change a directory it does not own. Mode
    // 0555 forbids new entries and renames, yet leaves an owner able to write to the existing file
    // itself, so the refusal must come from the directory.
    chmod(dir.c_str(), 0555);
    {
        // The block limits the switch to the save: root is back before the permissions are
        // restored and the file is read.
        AsOrdinaryUser nobody;
        EXPECT_FALSE(document_save_to(path, &why));
    }
    chmod(dir.c_str(), 0755);
    EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(title(), std::string("*locked.svg") + DASH);
}

TEST_F(Document, a_file_that_cannot_be_read_leaves_the_drawing_as_it_was)
{
    draw_line();
    std::string path = fresh_dir() + "/broken.svg";
    // The text breaks off inside an attribute, so the XML is malformed and reading fails after the
    // root element has begun.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg'><polygon points='0,0";
    std::string why;
    EXPECT_FALSE(document_open_file(path, &why));
    EXPECT_FALSE(why.empty());
    // Stops the test if the line is gone, because the next check indexes the drawing.
    ASSERT_EQ(elems.size(), 1u);
    EXPECT_EQ(point_of(elems[0], 0), (WorldPoint{64, 16}));
    EXPECT_EQ(title(), std::string("*Untitled") + DASH);
}

TEST_F(Document, skipped_elements_are_counted_in_the_status_bar)
{
    std::string path = fresh_dir() + "/other.svg";
    // The text on a path is skipped while the line is read, so opening succeeds with one element
    // and one complaint.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg'>"
                           "<text><textPath href='#p'>a</textPath></text>"
                           "<line x1='0' y1='0' x2='5' y2='5'/></svg>";
    std::string why;
    ASSERT_TRUE(document_open_file(path, &why)) << why;
    EXPECT_EQ(elems.size(), 1u);
    GtkWidget *bar = lookup_widget(window, "statusbar1");
    GtkWidget *label = GTK_STATUSBAR(bar)->label;
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)),
                 "1 element could not be read (1 text on a path)");
}

TEST_F(Document, a_file_read_without_complaint_takes_down_an_older_message)
{
    std::string dir = fresh_dir();
    std::ofstream(dir + "/other.svg") << "<svg xmlns='http://www.w3.org/2000/svg'>"
                                         "<text><textPath href='#p'>a</textPath></text>"
                                         "<line x1='0' y1='0' x2='5' y2='5'/></svg>";
    std::ofstream(dir + "/plain.svg") << "<svg xmlns='http://www.w3.org/2000/svg'>"
                                         "<line x1='0' y1='0' x2='5' y2='5'/></svg>";
    std::string why;
    // The label is looked up once; its text is read anew after each opening.
    GtkWidget *label = GTK_STATUSBAR(lookup_widget(window, "statusbar1"))->label;
    ASSERT_TRUE(document_open_file(dir + "/other.svg", &why)) << why;
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)),
                 "1 element could not be read (1 text on a path)");
    ASSERT_TRUE(document_open_file(dir + "/plain.svg", &why)) << why;
    // One element, not two: the second file replaces the first drawing, and the usual status text
    // returns with it.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Zoom 100%  |  1 element, 0 picked  |  "
                                                       "Select: click an element to pick it, drag "
                                                       "it to move the picks, or drag a rectangle; "
                                                       "Shift adds, Alt picks the one below");
}

TEST_F(Document, the_files_descriptions_are_saved_back_through_edits_until_a_new_drawing)
{
    std::string dir = fresh_dir(), path = dir + "/described.svg";
    // The creator uses the dc prefix, which is declared on the root element. The saved file must
    // declare it as well, or xmllint would report an error instead of the name.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' "
                           "xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                           "<metadata><dc:creator>Someone</dc:creator></metadata>"
                           "<title>Lines</title><line x1='0' y1='0' x2='5' y2='5'/></svg>";
    std::string why;
    ASSERT_TRUE(document_open_file(path, &why)) << why;
    draw_line();
    // Undo and redo swap the elements back and forth (2, 1, 2), and the descriptions must survive
    // that.
    edit_undo();
    edit_redo();
    ASSERT_EQ(elems.size(), 2u);
    ASSERT_TRUE(document_save_to(path, &why)) << why;
    // Error output is merged in, so a failing xmllint shows up in the compared text. The
    // expression stands in single quotes for the shell and must therefore use double quotes
    // itself.
    auto xpath = [](const std::string &expression, const std::string &file) {
        return shell_output("xmllint --xpath '" + expression + "' '" + file + "' 2>&1");
    };
    // local-name() matches without registering a namespace. The positions check the order too: the
    // metadata is the root's first child and the title its second.
    EXPECT_EQ(xpath("string(/*/*[1]/*[local-name()=\"creator\"])", path), "Someone\n");
    EXPECT_EQ(xpath("string(/*/*[2][local-name()=\"title\"])", path), "Lines\n");

    gtk_accel_groups_activate(G_OBJECT(window), GDK_n, GDK_CONTROL_MASK);
    ASSERT_TRUE(elems.empty()) << "saved, so New asks nothing";
    EXPECT_EQ(document_kept_head(), "");
    draw_line();
    // Saved under another name, so a count of 0 shows that nothing of the earlier file's
    // descriptions was carried into the new drawing.
    ASSERT_TRUE(document_save_to(dir + "/new.svg", &why)) << why;
    EXPECT_EQ(
        xpath("count(//*[local-name()=\"title\" or local-name()=\"metadata\"])", dir + "/new.svg"),
        "0\n");
}
