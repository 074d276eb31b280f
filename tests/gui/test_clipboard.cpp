/*
 * The clipboard: the exact form read back and refused when spoiled, copy
 * and paste within one editor, from another editor process on the same
 * display, and the SVG that a separate program (xclip) reads.
 */
#include <fcntl.h>
#include <glib/gstdio.h>
#include <random>
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include "model/CElemText.h"
#include "model/kept_attributes.h"
#include "files/clipboard.h"
#include "command_output.h"
#include "real_editor.h"
#include "window/status.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

/* Output of a command run while this process keeps serving the clipboard. */
std::string output_while_serving(const char *const argv[])
{
    // The child asks for the clipboard and this process is the one that answers, from its event
    // loop. A plain blocking run would leave each waiting for the other, so the child is started
    // in the background and polled between rounds of events.
    GPid pid = 0;
    gint out = -1;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would collect the child itself and the waitpid()
    // calls below could not learn when it ended. Only its standard output is piped.
    gboolean started =
        g_spawn_async_with_pipes(nullptr, const_cast<gchar **>(argv), nullptr,
                                 GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                 nullptr, nullptr, &pid, nullptr, &out, nullptr, nullptr);
    // The bracketed texts returned on failure hold nothing that the callers search for, so their
    // checks fail and print the text.
    if (!started)
        return "(not started)";
    // A blocking read would stop the event loop from serving the very data the child is waiting
    // for.
    fcntl(out, F_SETFL, O_NONBLOCK);
    std::string text;
    int status = 0;
    // A thousand rounds with a 5 ms sleep give the child at least five seconds.
    for (int tries = 0; tries < 1000; tries++) {
        // Selection requests are answered here, before the pipe is looked at.
        run_pending_events();
        char buffer[4096];
        ssize_t n;
        // Ends on 0 (end of file) as well as on -1 (nothing there yet). The difference does not
        // matter, since waitpid() decides when the child is done.
        while ((n = read(out, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        // WNOHANG gives 0 while the child still runs, so the comparison is true just once, when it
        // has ended and been collected.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // The child may have written more between the read above and its exit; without this
            // second drain the tail of its output would be lost.
            while ((n = read(out, buffer, sizeof buffer)) > 0)
                text.append(buffer, size_t(n));
            close(out);
            return text;
        }
        g_usleep(5000);
    }
    // SIGKILL cannot be caught, so the blocking wait after it ends, and no zombie is left behind.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(out);
    return "(timed out)";
}

/* A filled rectangle, and a filled ellipse and a line, grouped and picked. */
class Clipboard : public RealEditor
{
  protected:
    // Leaves the rectangle at index 0, outside any group, and the two grouped elements at 1 and 2,
    // both still picked. The tests below count on these indices, on group 1 being taken, and on
    // copy and cut acting on those two.
    void SetUp() override
    {
        RealEditor::SetUp();
        real_button(toolbutton_filled);
        real_tool(4);
        real_click(208, 208);
        real_click(272, 256);
        real_tool(5);
        real_click(96, 96);
        real_click(128, 112);
        draw_line(16, 16, 64, 32);
        // draw_line() leaves the Line tool chosen, so a click before this change would start
        // another line instead of picking one.
        real_tool(0);
        real_click(16, 16);
        shift_click(96, 96);
        real_button(lookup_widget(canvas, "toolbutton_group"));
        // A fatal failure in SetUp() keeps the test body from running, so the bodies may use
        // elems[2] without checking.
        ASSERT_EQ(elems.size(), 3u);
        ASSERT_EQ(elems[1]->group, 1);
    }
};

// Makes the expected copy from the original itself: rebuilds it from its snapshot, applies what a
// paste may change (picked, position, group) and compares snapshots. A difference in any other
// saved field fails.
void expect_copy_of(const CElem *copy, const CElem *original, double dx, double dy)
{
    // An empty snapshot must give no element, which is checked along the way.
    CElem *moved = CElem::fromSnapshot(nullptr, 0);
    ASSERT_EQ(moved, nullptr);
    int length = 0;
    unsigned char *s = original->save(&length);
    moved = CElem::fromSnapshot(s, size_t(length));
    // The buffer from save() belongs to the caller and is released with free(), not delete.
    free(s);
    std::vector<CElem *> one = {moved};
    moved->selected = 1;
    CElem::moveElems(one, dx, dy);
    // Taken over from the copy, so a wrong group passes here; callers check the number themselves.
    moved->group = copy->group;
    EXPECT_EQ(drawing_state_of(one), drawing_state_of({const_cast<CElem *>(copy)}));
    delete moved;
}

// Compares snapshots on both sides, so a field that is saved in a snapshot but lost in the
// clipboard form shows up as a differing element.
TEST_F(Clipboard, the_exact_form_reads_back_every_field)
{
    std::string bytes = elements_as_bytes(elems);
    std::vector<CElem *> read;
    ASSERT_TRUE(elements_from_bytes(reinterpret_cast<const unsigned char *>(bytes.data()),
                                    bytes.size(), &read));
    EXPECT_EQ(drawing_state_of(read), drawing_state());
    // Elements that were read belong to the caller and are not part of the drawing.
    for (CElem *elem : read)
        delete elem;
}

// Three kinds of damage: each possible cut, one byte too many, and overwritten bytes. The first
// two must be refused; the third may be accepted if the result is still valid.
TEST_F(Clipboard, a_spoiled_exact_form_is_refused_whole_and_never_crashes)
{
    std::string bytes = elements_as_bytes(elems);
    // Tells whether the bytes were accepted and checks the contract either way: a refusal leaves
    // the list empty, and accepted elements are usable and are deleted here.
    auto try_read = [](const std::string &candidate) {
        std::vector<CElem *> read;
        bool ok = elements_from_bytes(reinterpret_cast<const unsigned char *>(candidate.data()),
                                      candidate.size(), &read);
        if (!ok) {
            EXPECT_TRUE(read.empty());
        }
        for (CElem *elem : read) {
            EXPECT_GE(elem->width, CElem::WIDTH_MIN);
            delete elem;
        }
        return ok;
    };
    // Runs from the empty string up to all but the last byte, so no prefix may pass for a shorter
    // drawing.
    for (size_t cut = 0; cut < bytes.size(); cut++)
        EXPECT_FALSE(try_read(bytes.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(try_read(bytes + "x")) << "trailing byte";
    // A fixed seed gives the same 5000 candidates in each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 5000; round++) {
        std::string spoiled = bytes;
        int flips = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < flips; i++)
            spoiled[std::uniform_int_distribution<size_t>(0, spoiled.size() - 1)(random)] =
                char(std::uniform_int_distribution<int>(0, 255)(random));
        // The answer is ignored: a new byte may equal the old one or just change a coordinate.
        // What counts are the checks inside try_read().
        try_read(spoiled);
    }
    // elemcnt counts the elements alive. With the read ones deleted it must equal the drawing, so
    // an element half built before a refusal and then forgotten is noticed.
    EXPECT_EQ(CElem::elemcnt, int32_t(elems.size())) << "nothing leaked or kept";
}

/* What the status bar shows. */
std::string status_shown()
{
    GtkStatusbar *bar = GTK_STATUSBAR(lookup_widget(canvas, "statusbar1"));
    return gtk_label_get_text(GTK_LABEL(bar->label));
}

/* Bytes on the clipboard under one target, served from this process as another program would. */
void offer_on_clipboard(const char *target, const std::string &bytes)
{
    // GTK calls the function below later, when somebody pastes, long after this one has returned.
    // The bytes therefore live in a static, which also means that a new offer replaces the
    // previous one.
    static std::string served;
    served = bytes;
    GtkTargetEntry entry = {const_cast<gchar *>(target), 0, 0};
    auto serve = [](GtkClipboard *, GtkSelectionData *selection, guint, gpointer) {
        // The 8 is the size of one unit in bits: the data is plain bytes, with no swapping.
        gtk_selection_data_set(selection, selection->target, 8,
                               reinterpret_cast<const guchar *>(served.data()),
                               gint(served.size()));
    };
    ASSERT_TRUE(gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &entry, 1,
                                            serve, nullptr, nullptr));
}

/* The exact form of one element built by hand, with points the editor would not give it. */
std::string exact_form_of(CElem *elem, const std::vector<CElem::tPoint> &points)
{
    // Adding at index npoints puts each point after those already there, so the order of the list
    // is kept.
    for (const CElem::tPoint &p : points)
        elem->addPoint(elem->npoints, p.x, p.y);
    std::string bytes = elements_as_bytes({elem});
    // Takes over the element, which is why callers can pass a new one directly.
    delete elem;
    return bytes;
}

// The same bytes in each run, because the generator starts from a fixed seed.
std::string random_bytes(size_t count)
{
    std::mt19937 random(5);
    std::string bytes;
    for (size_t i = 0; i < count; i++)
        bytes.push_back(char(std::uniform_int_distribution<int>(0, 255)(random)));
    return bytes;
}

// Each case is put on the clipboard and pasted with the real keys; then the drawing must be
// unchanged and the status bar must give the reason.
TEST_F(Clipboard, a_refused_paste_says_why_and_leaves_the_drawing_as_it_was)
{
    const std::string svg_start = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    struct Case {
        const char *what;
        const char *target; /* null: plain text */
        // Length and content are kept together because the exact form holds zero bytes. The short
        // case gives its length, 13 = 8 for PENTARI1 and 5 more; as a plain C string it would end
        // after 9.
        std::string bytes;
        std::string message; /* shown after "Nothing pasted: " */
    } cases[] = {
        {"plain text only", nullptr, "words", "the clipboard holds no drawing"},
        {"an exact form that is cut short", EXACT_TARGET, std::string("PENTARI1\x01\0\0\0\x30", 13),
         "the copied elements are no valid Pentari elements"},
        {"an ellipse of three points", EXACT_TARGET,
         exact_form_of(new CElemEllipse(), {{0, 0}, {1, 1}, {2, 2}}),
         "the copied elements are no valid Pentari elements"},
        {"a polyline of one point", EXACT_TARGET, exact_form_of(new CElemLines(0), {{5, 5}}),
         "the copied elements are no valid Pentari elements"},
        {"a point beyond 1e9", EXACT_TARGET, exact_form_of(new CElemLines(0), {{0, 0}, {2e9, 0}}),
         "the copied elements are no valid Pentari elements"},
        {"an entity bomb", SVG_TARGET,
         "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" + svg_start +
             "<text>&b;</text></svg>",
         "the file defines entities, which Pentari does not accept"},
        {"malformed SVG", SVG_TARGET, svg_start + "<rect x=\"1\"", ""},
        {"random bytes", SVG_TARGET, random_bytes(4096), ""},
        {"70 MB", SVG_TARGET, svg_start + std::string(70 << 20, ' ') + "</svg>",
         "the clipboard holds more than Pentari pastes (64 MiB)"},
        {"only a text on a path", SVG_TARGET,
         svg_start + "<text><textPath href=\"#p\">a</textPath></text></svg>",
         "1 element could not be read (1 text on a path)"},
        {"no elements", SVG_TARGET, svg_start + "</svg>", "the copied SVG holds no elements"},
    };
    // Taken once, so a change made by an early case also fails the later ones.
    std::vector<std::string> before = drawing_state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.target == nullptr)
            gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), c.bytes.c_str(), -1);
        else
            offer_on_clipboard(c.target, c.bytes);
        // Cleared first, since neighbouring cases expect the same words and an old message would
        // hide a paste that said nothing.
        status_show_message("");
        real_keys({XK_Control_L, XK_v});
        EXPECT_EQ(drawing_state(), before);
        std::string shown = status_shown();
        // Searching backwards from position 0 can match at the very start only, so this tests the
        // beginning of the message.
        EXPECT_EQ(shown.rfind("Nothing pasted: ", 0), 0u) << shown;
        // An empty message in the table means that the wording is left open, and just some reason
        // has to follow the prefix.
        if (!c.message.empty())
            EXPECT_EQ(shown, "Nothing pasted: " + c.message);
        else
            EXPECT_GT(shown.size(), strlen("Nothing pasted: ")) << "a reason follows";
    }
    EXPECT_EQ(CElem::elemcnt, int32_t(elems.size())) << "nothing leaked or kept";
}

/* A carriage return that Pentari would never copy is a new line like any other. */
TEST_F(Clipboard, a_carriage_return_in_an_exact_form_pastes_as_a_new_line)
{
    // The text is built with a placeholder of five characters, and the carriage returns are put
    // straight into the bytes afterwards, so they reach the paste without passing through
    // setText().
    auto *text = new CElemText(40, 40);
    text->setText("a b c");
    std::string bytes = elements_as_bytes({text});
    delete text;
    size_t at = bytes.find("a b c");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, "a\rb\r\n"); /* as long as what it replaces */
    offer_on_clipboard(EXACT_TARGET, bytes);
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 4u);
    ASSERT_EQ(elems.back()->kind, CElem::KIND_TEXT);
    const auto *pasted = static_cast<const CElemText *>(elems.back());
    // The lone CR and the CR LF pair each become one LF, so five characters come out as four.
    EXPECT_EQ(pasted->text(), "a\nb\n");
    EXPECT_EQ(status_shown().find("Nothing pasted"), std::string::npos);
    EXPECT_NO_THROW(svg_write(elems, true));
}

// Paste adds at the end of the list, moves the pick to the copies and gives them a group number of
// their own.
TEST_F(Clipboard, copy_and_paste_put_copies_on_top_beside_the_originals_in_new_groups)
{
    std::vector<CElem *> originals = {elems[1], elems[2]};
    real_keys({XK_Control_L, XK_c});
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 5u);
    EXPECT_FALSE(elems[0]->selected || elems[1]->selected || elems[2]->selected);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(elems[3 + i]->selected);
        EXPECT_EQ(elems[3 + i]->group, 2) << "kept apart from group 1";
        expect_copy_of(elems[3 + i], originals[i], 16, 16);
    }
    // Duplicate works on what is picked, which is now the pasted pair, so elems[6] lies 16 from
    // elems[4] and 32 from the first line or ellipse it came from.
    real_keys({XK_Control_L, XK_d});
    ASSERT_EQ(elems.size(), 7u);
    EXPECT_EQ(elems[5]->group, 3);
    expect_copy_of(elems[6], elems[4], 16, 16);
    EXPECT_EQ(menu_label(undo1), "_Undo Duplicate");
}

namespace
{

/* The kept id of each element, "" for none. */
std::vector<std::string> kept_ids()
{
    // One entry per element in drawing order, so a single comparison checks both which ids exist
    // and who holds them.
    std::vector<std::string> ids;
    for (const CElem *elem : elems) {
        const std::string *id = kept_id(*elem);
        ids.push_back(id ? *id : "");
    }
    return ids;
}

} // namespace

TEST_F(Clipboard, copies_never_take_an_id_the_drawing_holds_but_a_cut_one_comes_back)
{
    for (const char *id : {"first", "second"}) {
        // With three elements, "first" goes to index 1 and "second" to index 2, the two that are
        // picked.
        size_t at = elems.size() - (strcmp(id, "first") == 0 ? 2 : 1);
        elems[at]->kept = std::make_shared<const KeptAttributes>(
            KeptAttributes{{"id", id, ""}, {"data-n", "1", ""}});
    }
    real_keys({XK_Control_L, XK_c});
    real_keys({XK_Control_L, XK_v});
    real_keys({XK_Control_L, XK_d});
    ASSERT_EQ(elems.size(), 7u);
    // The ids stay with the originals. Both the pasted pair and its duplicates come without one,
    // or two elements would share an id in a saved file.
    EXPECT_EQ(kept_ids(), (std::vector<std::string>{"", "first", "second", "", "", "", ""}));
    EXPECT_TRUE(elems[6]->kept) << "the other kept attributes stay";
    // Takes back the duplicate and then the paste, so the cut that follows acts on the originals
    // again.
    undo_key();
    undo_key();
    real_keys({XK_Control_L, XK_x});
    real_keys({XK_Control_L, XK_v});
    // The cut removed the holders of both ids, so nothing in the drawing stands in the way of the
    // copies keeping them.
    EXPECT_EQ(kept_ids(), (std::vector<std::string>{"", "first", "second"}));
}

TEST_F(Clipboard, a_paste_away_from_the_originals_lands_in_the_middle_of_the_view)
{
    real_keys({XK_Control_L, XK_c});
    // The signal returns a gboolean, and g_signal_emit_by_name() needs a place to store it as its
    // last argument.
    gboolean handled;
    g_signal_emit_by_name(hscr, "change-value", GTK_SCROLL_JUMP, 1400.0, &handled);
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 5u);
    double min_x = INFINITY, max_x = -INFINITY;
    for (int i = 3; i < 5; i++)
        for (const tPointNode *node = elems[i]->points; node; node = node->next) {
            min_x = std::min(min_x, node->x);
            max_x = std::max(max_x, node->x);
        }
    // The width of the canvas is divided by the zoom to get drawing units: 600 pixels at zoom 2
    // show 300 units, with the middle 150 to the right of scroll[0].
    EXPECT_DOUBLE_EQ((min_x + max_x) / 2, scroll[0] + can_width / zoom / 2);
}

TEST_F(Clipboard, cut_takes_the_picked_away_and_paste_brings_them_back)
{
    std::vector<std::string> before = drawing_state();
    real_keys({XK_Control_L, XK_x});
    ASSERT_EQ(elems.size(), 1u);
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 3u);
    EXPECT_EQ(elems[1]->group, 1) << "no group is left to keep apart from";
    // One undo for the paste and one for the cut.
    undo_key();
    undo_key();
    EXPECT_EQ(drawing_state(), before);
}

TEST_F(Clipboard, another_program_reads_the_copy_as_svg)
{
    // Picks the ungrouped rectangle too, so all three elements are in the copy.
    real_keys({XK_Control_L, XK_a});
    real_keys({XK_Control_L, XK_c});
    // TARGETS asks the owner which formats it offers.
    const char *const targets[] = {"xclip", "-o",      "-selection", "clipboard",
                                   "-t",    "TARGETS", nullptr};
    std::string offered = output_while_serving(targets);
    EXPECT_NE(offered.find("image/svg+xml"), std::string::npos) << offered;
    EXPECT_NE(offered.find("application/x-pentari-elements"), std::string::npos) << offered;

    const char *const svg[] = {"xclip",         "-o",   "-selection", "clipboard", "-t",
                               "image/svg+xml", nullptr};
    std::string text = output_while_serving(svg);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_NE(text.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    // The two clicks at (208,208) and (272,256) are opposite corners, written here as four points.
    EXPECT_NE(text.find("<polygon points=\"208,256 272,256 272,208 208,208\" fill=\"#ffffff\" "
                        "stroke=\"#000000\"/>"),
              std::string::npos)
        << text;
    // The first click is the centre and the second gives the radii: 128 - 96 = 32 and 112 - 96 =
    // 16.
    EXPECT_NE(text.find("<ellipse cx=\"96\" cy=\"96\" rx=\"32\" ry=\"16\" fill=\"#ffffff\" "
                        "stroke=\"#000000\"/>"),
              std::string::npos)
        << text;
    // The last point clicked comes first in the list, so the line is written from its end to its
    // start.
    EXPECT_NE(text.find("<polyline points=\"64,32 16,16\""), std::string::npos) << text;
    EXPECT_EQ(text.find("pentari:"), std::string::npos) << "plain SVG for other programs";
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST_F(Clipboard, svg_copied_by_another_program_pastes_like_an_opened_file)
{
    size_t before = elems.size();
    gchar *file = nullptr;
    gint fd = g_file_open_tmp("pentari-clip-XXXXXX.svg", &file, nullptr);
    ASSERT_GE(fd, 0);
    const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                       "<rect x=\"300\" y=\"40\" width=\"32\" height=\"16\"/>"
                       "<text><textPath href=\"#p\">a</textPath></text></svg>";
    ASSERT_EQ(write(fd, svg, sizeof svg - 1), ssize_t(sizeof svg - 1));
    close(fd);
    /* xclip serves the selection from the background until another owner takes it. */
    shell_output(std::string("xclip -i -selection clipboard -t image/svg+xml < ") + file +
                 " > /dev/null 2>&1");
    g_unlink(file);
    g_free(file);
    // Waits about two seconds in all and presses the keys again every 20 rounds, because an early
    // paste may come before xclip owns the clipboard. The loop ends as soon as an element arrives,
    // so a later press cannot add a second one.
    for (int tries = 0; tries < 200 && elems.size() == before; tries++) {
        if (tries % 20 == 0)
            real_keys({XK_Control_L, XK_v});
        run_pending_events();
        g_usleep(10000);
    }
    ASSERT_EQ(elems.size(), before + 1) << "the rectangle comes in, the text on a path is skipped";
    EXPECT_EQ(status_shown(), "1 element could not be read (1 text on a path)");
    const CElem *pasted = elems.back();
    EXPECT_EQ(pasted->kind, CElem::KIND_POLYGON);
    EXPECT_EQ(pasted->npoints, 4u);
    EXPECT_TRUE(pasted->selected);
    real_keys({XK_Control_L, XK_c}); /* takes the clipboard back, which ends xclip */
}

// The other editor is a separate process, so the elements can reach this one through the display's
// clipboard alone. It has to stay alive until the paste, since it serves the data.
TEST_F(Clipboard, a_paste_from_another_editor_on_the_display_is_exact)
{
    const char *const argv[] = {PENTARI_BINARY_PATH, nullptr};
    GPid pid = 0;
    ASSERT_TRUE(g_spawn_async(PENTARI_SOURCE_DIR, const_cast<gchar **>(argv), nullptr,
                              GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                              nullptr, nullptr, &pid, nullptr));
    // xdotool prints the window it found, so empty output means that none appeared within 30
    // seconds.
    ASSERT_FALSE(shell_output("timeout 30 xdotool search --sync --onlyvisible --pid " +
                              std::to_string(pid) + " --name '^Pentari$'")
                     .empty());
    /* This editor goes below the other one, whose canvas starts at (34, 65). */
    gtk_window_move(GTK_WINDOW(window), 0, 520);
    for (int tries = 0; tries < 100 && window->allocation.y == 0; tries++)
        run_pending_events();
    shell_output("sleep 0.5");
    const std::string other = "xdotool mousemove ";
    shell_output(other + "17 142 click 1 sleep 0.2"); /* the Line tool */
    // Display positions less the canvas start of (34, 65): (50, 81) is (16, 16) and (130, 97) is
    // (96, 32) in the other drawing.
    shell_output(other + "50 81 click 1 sleep 0.2 mousemove 130 97 click 1 sleep 0.2");
    // Keys go to the window under the pointer, so it is first moved over the other canvas.
    shell_output(other + "300 200 key ctrl+a sleep 0.2 key ctrl+c sleep 0.3");

    // Back over this editor's canvas, or the paste would go to the other one.
    pointer_to(300, 300);
    real_keys({XK_Control_L, XK_v});
    ASSERT_EQ(elems.size(), 4u);
    const CElem *pasted = elems[3];
    EXPECT_EQ(pasted->kind, CElem::KIND_LINES);
    // Point 0 is the end clicked last, and both points are moved by the usual 16.
    EXPECT_EQ(point_of(pasted, 0), (WorldPoint{96 + 16, 32 + 16}));
    EXPECT_EQ(point_of(pasted, 1), (WorldPoint{16 + 16, 16 + 16}));
    EXPECT_TRUE(pasted->selected);
    EXPECT_EQ(pasted->width, 1);
    EXPECT_EQ(pasted->group, 0);

    kill(pid, SIGTERM);
    int status = 0;
    // Collects the child that G_SPAWN_DO_NOT_REAP_CHILD left to this test.
    waitpid(pid, &status, 0);
}

} // namespace
