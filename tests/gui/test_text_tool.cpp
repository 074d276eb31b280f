/*
 * The Text tool in the real window: a click places a text and starts its
 * editing, real keys (XTest) edit it, the shortcuts keep working, and the
 * editing ends with Escape, another tool or a click elsewhere.  Also the
 * font button, which restyles picked texts and gives new texts their font.
 */
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/CElemText.h"
#include "canvas_input.h"
#include "command_output.h"
#include "dialog_answer.h"
#include "editor_window.h"
#include "files/document.h"
#include "model/history.h"
#include "scratch_files.h"
#include "window/textedit.h"
#include "x_input.h"

/* After the tests' headers: Xlib's macros clash with names in them. */
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace
{

// choose_tool() takes this number, and the global pointer holds it while the tool is current.
const int TOOL_TEXT = 6;

// The toolkit's own connection: requests sent on it reach the server in order with GTK's, so a
// fake key cannot overtake a window change requested before it.
Display *x_display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

/*
 * A keysym that the keyboard map lacks (a letter with an accent), put on a
 * key code that carries nothing, for the life of the object.
 */
class SpareKey
{
  public:
    // Looks from the highest key code down for one whose unshifted symbol is NoSymbol and binds
    // the keysym there. If none is free, keycode() stays 0, which is no valid X key code, so a
    // test must check it before pressing the key.
    explicit SpareKey(KeySym keysym)
    {
        int min = 0, max = 0;
        XDisplayKeycodes(x_display(), &min, &max);
        for (int code = max; code >= min && keycode_ == 0; code--)
            if (XkbKeycodeToKeysym(x_display(), KeyCode(code), 0, 0) == NoSymbol)
                keycode_ = code;
        if (keycode_ != 0)
            XChangeKeyboardMapping(x_display(), keycode_, 1, &keysym, 1);
        // A SpareKey made right after this one needs the wait too: it has to see this code as
        // taken, or both would settle on the same one.
        settle();
    }
    ~SpareKey()
    {
        // The keyboard map belongs to the X server and outlives the test, so the code is emptied
        // again for whoever looks for a free one next.
        KeySym none = NoSymbol;
        if (keycode_ != 0)
            XChangeKeyboardMapping(x_display(), keycode_, 1, &none, 1);
        settle();
    }
    int keycode() const { return keycode_; }

  private:
    int keycode_ = 0;

    /* Lets the toolkit hear of the new map before a key uses it. */
    static void settle()
    {
        // The notice of a new map arrives asynchronously and nothing here can be polled for it, so
        // this pumps events for ten rounds of 10 ms, a tenth of a second at least.
        for (int i = 0; i < 10; i++) {
            x_sync_and_flush_events();
            g_usleep(10000);
        }
    }
};

// Starts its tests with the Text tool chosen and the pointer over the canvas, so that a test can
// click and type at once.
class TextTool : public EditorWindow
{
  protected:
    void SetUp() override
    {
        // Has to come first: the lines below use the window and the canvas.
        EditorWindow::SetUp();
        /* Keys go to the window under the pointer. */
        gdk_window_raise(window->window);
        x_move_pointer_to(canvas->window, 300, 300);
        choose_tool(TOOL_TEXT);
    }

    /* The only text of the drawing. */
    CElemText *the_text() const
    {
        // Gives null when the drawing has no text, and the last one in elems when it has several.
        // Tests with two texts therefore keep their own pointers or use text_edit_target().
        CElemText *found = nullptr;
        for (CElem *elem : elems)
            if (elem->kind == CElem::KIND_TEXT)
                found = static_cast<CElemText *>(elem);
        return found;
    }

    /* The box of a text with this content in the same font, as a fresh element measures it. */
    static std::pair<double, double> box_of(const std::string &content, const CElemText &like)
    {
        // The edited element has gone through many small changes and this one through none. Equal
        // boxes show that the edited one was measured anew after the key, with nothing left over
        // from the text before.
        CElemText fresh(0, 0);
        fresh.setFont(like.family(), like.size(), like.weight(), like.style());
        fresh.setText(content);
        return {fresh.boxWidth(), fresh.boxHeight()};
    }
};

// One key and the state expected after it. The modifier is 0 for none. The caret is a byte offset
// into the whole text, with a new line counting as one byte, so the end of "a\nbX" is 4.
struct Keystroke {
    unsigned keysym;
    unsigned modifier;
    const char *text; /* after the key */
    size_t caret;
};

TEST_F(TextTool, a_click_places_a_text_and_real_keys_edit_it_at_the_caret)
{
    click(37, 45);
    ASSERT_TRUE(text_edit_active());
    CElemText *text = the_text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->anchor().x, 32.0) << "the top-left corner snaps";
    EXPECT_EQ(text->anchor().y, 48.0);

    // A row starts from the text and caret the row before left, so rows cannot be moved or dropped
    // alone. Up from the end of "bXm" lands at 1, because the line above has just one letter. Down
    // goes by the caret's horizontal position and not by counting characters: from 2, behind "a ",
    // it lands at 4, behind the 'b', although two characters stand before the caret in the upper
    // line.
    const Keystroke strokes[] = {
        {XK_a, 0, "a", 1},
        {XK_b, 0, "ab", 2},
        {XK_c, 0, "abc", 3},
        {XK_Left, 0, "abc", 2},
        {XK_x, XK_Shift_L, "abXc", 3},
        {XK_Home, 0, "abXc", 0},
        {XK_s, 0, "sabXc", 1}, /* a tool key types */
        {XK_End, 0, "sabXc", 5},
        {XK_BackSpace, 0, "sabX", 4},
        {XK_Home, 0, "sabX", 0},
        {XK_Delete, 0, "abX", 0}, /* Delete edits the text, it deletes no element */
        {XK_Right, 0, "abX", 1},
        {XK_Return, 0, "a\nbX", 2},
        {XK_End, 0, "a\nbX", 4},
        {XK_m, 0, "a\nbXm", 5},
        {XK_Up, 0, "a\nbXm", 1},
        {XK_space, 0, "a \nbXm", 2},
        {XK_Down, 0, "a \nbXm", 4}, /* below the caret: between 'b' and 'X' */
        {XK_Right, 0, "a \nbXm", 5},
        {XK_Right, 0, "a \nbXm", 6},
        {XK_Right, 0, "a \nbXm", 6}, /* stays at the end */
    };
    for (const Keystroke &stroke : strokes) {
        SCOPED_TRACE(XKeysymToString(stroke.keysym));
        x_stroke(stroke.keysym, stroke.modifier);
        // Comparing the pointer shows that the key changed this element and did not replace it by
        // another.
        ASSERT_EQ(the_text(), text) << "still the one text";
        EXPECT_EQ(text->text(), stroke.text);
        EXPECT_EQ(text_edit_caret(), stroke.caret);
        auto box = box_of(stroke.text, *text);
        EXPECT_EQ(text->boxWidth(), box.first);
        EXPECT_EQ(text->boxHeight(), box.second);
        // Letters that choose a tool elsewhere must go into the text and leave the tool as it is.
        EXPECT_EQ(pointer, TOOL_TEXT);
    }
    EXPECT_EQ(elems.size(), 1u);
    x_stroke(XK_Escape);
    EXPECT_FALSE(text_edit_active());
    EXPECT_EQ(the_text(), text) << "a finished text stays";
    EXPECT_EQ(text->text(), "a \nbXm");
}

TEST_F(TextTool, letters_the_keyboard_lacks_come_in_through_the_input_method)
{
    // Must live until the key has been pressed and its events handled, since its destructor takes
    // the symbol off the key code again.
    SpareKey u_umlaut(XK_udiaeresis);
    ASSERT_NE(u_umlaut.keycode(), 0) << "no free key code";
    click(100, 100);
    x_stroke(XK_g);
    // The key is pressed by its code, straight through XTest, because the symbol was put on that
    // code a moment ago. Press and release are both sent, or the key would stay down in the
    // server.
    XTestFakeKeyEvent(x_display(), u_umlaut.keycode(), True, CurrentTime);
    XTestFakeKeyEvent(x_display(), u_umlaut.keycode(), False, CurrentTime);
    x_sync_and_flush_events();
    x_stroke(XK_t);
    ASSERT_NE(the_text(), nullptr);
    // The u with two dots is the two bytes C3 BC in UTF-8. The 't' may follow the escape directly
    // because it is no hexadecimal digit.
    EXPECT_EQ(the_text()->text(), "g\xC3\xBCt");
    // Bytes, not letters: 1 for the 'g', 2 for the umlaut and 1 for the 't'.
    EXPECT_EQ(text_edit_caret(), 4u);
}

// Presses and releases the key by its code and handles the events before it returns, so the text
// can be checked straight afterwards. The key must have found a code.
void press_spare(const SpareKey &key)
{
    XTestFakeKeyEvent(x_display(), unsigned(key.keycode()), True, CurrentTime);
    XTestFakeKeyEvent(x_display(), unsigned(key.keycode()), False, CurrentTime);
    x_sync_and_flush_events();
}

/* Unicode keysyms: letters, an emoji and a combining mark, none of them on the keyboard. */
const unsigned XK_E_ACUTE = 0x10000e9, XK_GRINNING = 0x101f600, XK_COMBINING_ACUTE = 0x1000301,
               XK_PARAGRAPH_SEPARATOR = 0x1002029;

TEST_F(TextTool, characters_beyond_ascii_are_typed_stepped_over_and_removed_whole)
{
    // All four have to exist together, because the table below switches between them. They are
    // built in this order, and each takes a free code that the ones before it left.
    SpareKey e_acute(XK_E_ACUTE), grinning(XK_GRINNING), combining(XK_COMBINING_ACUTE),
        separator(XK_PARAGRAPH_SEPARATOR);
    // The separator is built last, so if it found a code, the ones before it did as well. That its
    // code differs from the first one's shows that the map was read anew in between.
    ASSERT_NE(separator.keycode(), 0) << "no free key codes";
    ASSERT_NE(separator.keycode(), e_acute.keycode());
    click(100, 100);
    // Either spare is set or keysym is used. Carets are UTF-8 offsets: the accented letter takes 2
    // bytes, the emoji 4, the plain 'e' 1 and the combining mark 2, which gives 2, 6, 7 and 9
    // while typing. Left, Right, BackSpace and Delete must move by these whole steps, since a
    // caret inside a character would split it.
    struct Stroke {
        const SpareKey *spare; /* or the keysym */
        unsigned keysym;
        const char *text;
        size_t caret;
    } strokes[] = {
        {&e_acute, 0, "\u00e9", 2},
        {&grinning, 0, "\u00e9\U0001F600", 6},
        {nullptr, XK_e, "\u00e9\U0001F600e", 7},
        {&combining, 0, "\u00e9\U0001F600e\u0301", 9},
        {nullptr, XK_Left, "\u00e9\U0001F600e\u0301", 7}, /* the mark is a character */
        {nullptr, XK_Left, "\u00e9\U0001F600e\u0301", 6},
        {nullptr, XK_Left, "\u00e9\U0001F600e\u0301", 2}, /* over the emoji's four bytes */
        {nullptr, XK_Right, "\u00e9\U0001F600e\u0301", 6},
        {nullptr, XK_BackSpace, "\u00e9e\u0301", 2},
        {nullptr, XK_BackSpace, "e\u0301", 0},
        {nullptr, XK_End, "e\u0301", 3},
        {nullptr, XK_BackSpace, "e", 1}, /* the mark alone */
        {&separator, 0, "e\n", 2},       /* a new line, as Return gives */
        {&grinning, 0, "e\n\U0001F600", 6},
        {nullptr, XK_Home, "e\n\U0001F600", 2},
        {nullptr, XK_Delete, "e\n", 2},
    };
    for (const Stroke &stroke : strokes) {
        // The expected text serves as the label, because a spare key has no keysym in its row.
        SCOPED_TRACE(stroke.text);
        if (stroke.spare != nullptr)
            press_spare(*stroke.spare);
        else
            x_stroke(stroke.keysym);
        ASSERT_NE(the_text(), nullptr);
        EXPECT_EQ(the_text()->text(), stroke.text);
        EXPECT_EQ(text_edit_caret(), stroke.caret);
    }
    // The text is "e\n" by now: the empty line after the new line counts as a line and has its own
    // baseline.
    EXPECT_EQ(the_text()->baselines().size(), 2u);
}

/* The keys at the starts and ends of lines of "ab\ncd\nef". */
TEST_F(TextTool, home_end_backspace_and_delete_at_the_ends_of_lines)
{
    // The lines start at the offsets 0, 3 and 6. Typing leaves the caret at 8, behind "ef", so the
    // first Up lands at 5, behind "cd".
    click(100, 100);
    for (unsigned key : {XK_a, XK_b, XK_Return, XK_c, XK_d, XK_Return, XK_e, XK_f})
        x_stroke(key);
    ASSERT_EQ(the_text()->text(), "ab\ncd\nef");
    // Delete at 5 removes the new line behind "cd" and leaves the caret where it is. BackSpace at
    // 3 removes the one behind "ab" and steps back to 2. The keys that can do nothing must leave
    // both text and caret as they were.
    const Keystroke strokes[] = {
        {XK_Up, 0, "ab\ncd\nef", 5},
        {XK_Home, 0, "ab\ncd\nef", 3}, /* the start of its own line */
        {XK_Home, 0, "ab\ncd\nef", 3}, /* stays */
        {XK_End, 0, "ab\ncd\nef", 5},  /* before the new line */
        {XK_End, 0, "ab\ncd\nef", 5},
        {XK_Delete, 0, "ab\ncdef", 5}, /* joins the next line */
        {XK_Home, 0, "ab\ncdef", 3},
        {XK_BackSpace, 0, "abcdef", 2}, /* joins the line before */
        {XK_Home, 0, "abcdef", 0},
        {XK_BackSpace, 0, "abcdef", 0}, /* nothing before the start */
        {XK_Left, 0, "abcdef", 0},
        {XK_End, 0, "abcdef", 6},
        {XK_Delete, 0, "abcdef", 6}, /* nothing after the end */
        {XK_Return, 0, "abcdef\n", 7},
        {XK_Home, 0, "abcdef\n", 7}, /* an empty last line starts at the end */
        {XK_BackSpace, 0, "abcdef", 6},
    };
    for (const Keystroke &stroke : strokes) {
        SCOPED_TRACE(XKeysymToString(stroke.keysym));
        x_stroke(stroke.keysym, stroke.modifier);
        EXPECT_EQ(the_text()->text(), stroke.text);
        EXPECT_EQ(text_edit_caret(), stroke.caret);
    }
}

/* What the status bar shows. */
std::string status_shown(GtkWidget *window)
{
    // Reads the label itself, so it tells what is displayed. The label owns the returned string,
    // and the std::string keeps a copy that survives the next message.
    GtkStatusbar *bar = GTK_STATUSBAR(lookup_widget(window, "statusbar1"));
    return gtk_label_get_text(GTK_LABEL(bar->label));
}

/* Keys held while a slow handler runs repeat no more, for the life of the object. */
struct NoAutoRepeat {
    // Auto-repeat is a setting of the X server and would outlast the test. Tying it to an object's
    // life turns it on again even when a failed ASSERT leaves the test early.
    NoAutoRepeat() { XAutoRepeatOff(x_display()); }
    ~NoAutoRepeat() { XAutoRepeatOn(x_display()); }
};

TEST_F(TextTool, a_text_takes_typing_and_pastes_up_to_one_mebibyte_and_refuses_more)
{
    /* Every key lays the whole text out again: a tenth of a second at 1 MiB, more in the
     * sanitizer build, where the server would start repeating the key. */
    NoAutoRepeat no_repeat;
    // The steps below fill the text exactly: the first paste leaves 2 bytes free, the 'a' takes
    // one, and the pasted line end takes the last.
    const size_t limit = CElemText::MAX_TEXT_BYTES;
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    click(100, 100);
    /* Lines of a sensible length: Pango is slow at one line of a million letters. */
    std::string lines(limit - 2, 'x');
    // Replaces letters and adds none, so the size stays at limit - 2.
    for (size_t i = 100; i < lines.size(); i += 100)
        lines[i] = '\n';
    gtk_clipboard_set_text(clipboard, lines.c_str(), -1);
    x_stroke(XK_v, XK_Control_L);
    ASSERT_EQ(the_text()->text().size(), limit - 2);
    // Compares the last three bytes alone, so that a failure does not print a mebibyte. The text
    // must hold at least three, or the unsigned subtraction would wrap.
    auto ending = [this] { return the_text()->text().substr(the_text()->text().size() - 3); };
    x_stroke(XK_a);
    gtk_clipboard_set_text(clipboard, "\r\n", -1); /* one byte once it is a new line */
    x_stroke(XK_v, XK_Control_L);
    // At this point 1 byte was free and the clipboard held 2. The paste fits just because the
    // limit is applied after "\r\n" has become a single new line.
    EXPECT_EQ(the_text()->text().size(), limit);
    EXPECT_EQ(ending(), "xa\n");
    EXPECT_EQ(text_edit_caret(), limit);
    // Filling the text to the last byte is no refusal, so the message must not have appeared yet.
    EXPECT_EQ(status_shown(window).find("A text holds"), std::string::npos);

    x_stroke(XK_b);
    EXPECT_EQ(the_text()->text().size(), limit) << "typing past the limit is refused";
    EXPECT_EQ(text_edit_caret(), limit);
    EXPECT_EQ(status_shown(window), "A text holds at most 1 MiB.");
    // Frees one byte, while the paste needs two. The size must stay at limit - 1: taking the 'y'
    // alone would fill the text and cut the paste in half.
    x_stroke(XK_BackSpace);
    gtk_clipboard_set_text(clipboard, "yz", -1);
    x_stroke(XK_v, XK_Control_L);
    EXPECT_EQ(the_text()->text().size(), limit - 1) << "a paste past it is refused whole";
    // The free byte can still be filled, so a refusal does not block later typing.
    x_stroke(XK_Return);
    EXPECT_EQ(the_text()->text().size(), limit);
    EXPECT_EQ(ending(), "xa\n");
}

// Takes the label as it was set, with the underscore of its mnemonic, where gtk_label_get_text()
// would drop it. That is why the expected labels read "_Undo ...".
std::string label_of(GtkWidget *item)
{
    return gtk_label_get_label(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))));
}

TEST_F(TextTool, undo_while_a_text_is_typed_ends_the_editing_and_undoes_it)
{
    // The later checks of the count and the labels rely on a history with no steps from before.
    ASSERT_EQ(history_undo_count(), 0u) << "a drawing just opened";
    click(100, 100);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(undo1)) << "an empty new text: nothing to undo";
    x_stroke(XK_h);
    x_stroke(XK_i);
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(undo1));
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(tool_undo));
    EXPECT_EQ(label_of(undo1), "_Undo Type Text");
    // Ctrl+Z arrives while the editing is still open: the editing ends, its typing becomes a step,
    // and that step is undone at once. As the text was new, the element goes with it.
    x_stroke(XK_z, XK_Control_L);
    EXPECT_FALSE(text_edit_active());
    EXPECT_TRUE(elems.empty()) << "the typing undone";
    EXPECT_EQ(label_of(redo1), "_Redo Type Text");
    x_stroke(XK_y, XK_Control_L);
    ASSERT_NE(the_text(), nullptr);
    EXPECT_EQ(the_text()->text(), "hi");

    /* Into the text that is there, while a step waits to be redone. */
    click(102, 104);
    // Leaves "h" as a finished step. The Ctrl+Z below takes it back, so the next editing opens
    // with "Edit Text" waiting to be redone.
    for (unsigned key : {XK_End, XK_BackSpace, XK_Escape})
        x_stroke(key);
    x_stroke(XK_z, XK_Control_L);
    ASSERT_EQ(the_text()->text(), "hi");
    click(102, 104);
    ASSERT_EQ(text_edit_target(), the_text());
    // Opening a text for editing must not touch the history by itself. The redo step is lost with
    // the first change and not with the click.
    EXPECT_EQ(label_of(undo1), "_Undo Type Text") << "nothing changed yet";
    EXPECT_EQ(label_of(redo1), "_Redo Edit Text");
    x_stroke(XK_End);
    x_stroke(XK_o);
    EXPECT_EQ(label_of(undo1), "_Undo Edit Text");
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(redo1)) << "the editing's step leaves nothing to redo";
    // The same through the menu item and without Escape: the open editing is ended first, then its
    // step is undone, which makes "hio" "hi" again.
    gtk_menu_item_activate(GTK_MENU_ITEM(undo1));
    EXPECT_FALSE(text_edit_active());
    EXPECT_EQ(the_text()->text(), "hi");
    EXPECT_EQ(history_undo_count(), 1u) << "only the typing is left to undo";
    EXPECT_EQ(label_of(redo1), "_Redo Edit Text");
    x_stroke(XK_y, XK_Control_L);
    EXPECT_EQ(the_text()->text(), "hio");
}

TEST_F(TextTool, undo_while_an_emptied_text_is_edited_undoes_the_step_before)
{
    click(100, 100);
    x_stroke(XK_a);
    x_stroke(XK_Escape);
    click(300, 100);
    x_stroke(XK_b);
    // The second text is empty again, so it has nothing of its own to undo, and the menu item
    // speaks of the step before it.
    x_stroke(XK_BackSpace);
    EXPECT_EQ(label_of(undo1), "_Undo Type Text") << "the first text's";
    x_stroke(XK_z, XK_Control_L);
    EXPECT_FALSE(text_edit_active());
    EXPECT_TRUE(elems.empty()) << "the empty text dropped, the first one undone";
    // The element counter is kept apart from elems, so an empty list alone would not show that it
    // was brought down too.
    EXPECT_EQ(CElem::elemcnt, 0);
}

TEST_F(TextTool, control_shortcuts_keep_working_while_a_text_is_edited)
{
    click(100, 100);
    x_stroke(XK_q);
    // Has to be in place before Ctrl+N, since the question comes up while that key is being
    // handled.
    DialogAnswers answers({GTK_RESPONSE_CLOSE});
    x_stroke(XK_n, XK_Control_L);
    EXPECT_EQ(answers.questions.size(), 1u) << "the typed text is an unsaved change";
    EXPECT_TRUE(elems.empty()) << "Ctrl+N emptied the drawing";
    EXPECT_FALSE(text_edit_active());
    x_stroke(XK_z);
    EXPECT_TRUE(elems.empty()) << "no text takes keys any more";
}

TEST_F(TextTool, a_paste_while_editing_puts_the_clipboard_s_text_at_the_caret)
{
    click(100, 100);
    x_stroke(XK_a);
    x_stroke(XK_b);
    x_stroke(XK_Left);
    // Holds both kinds of line end to convert: "\r\n" and a lone "\r" each become one new line.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "one\r\ntwo\rthree", -1);
    x_stroke(XK_v, XK_Control_L);
    ASSERT_TRUE(text_edit_active());
    EXPECT_EQ(the_text()->text(), "aone\ntwo\nthreeb");
    // The caret was at 1, between 'a' and 'b'. The converted paste has 3 + 1 + 3 + 1 + 5 = 13
    // bytes, which puts the caret at 14, behind it.
    EXPECT_EQ(text_edit_caret(), 14u);
    EXPECT_EQ(elems.size(), 1u) << "the text is pasted into the text, not as an element";
    x_stroke(XK_Escape);
    EXPECT_TRUE(history_undo());
    EXPECT_TRUE(elems.empty()) << "typing and pasting into a new text: one step";
}

TEST_F(TextTool, an_empty_text_is_discarded_however_the_editing_ends)
{
    // The ways to end an editing, as plain function pointers, which lambdas without captures
    // convert to.
    struct Ending {
        const char *what;
        void (*end)();
    } endings[] = {
        {"Escape", [] { x_stroke(XK_Escape); }},
        {"another tool", [] { choose_tool(0); }},
        {"a right click", [] { right_click(10, 10); }},
        {"Delete from the menu", [] { menu_delete_clicked(nullptr, nullptr); }},
    };
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.what);
        // Needed in each round: the ending by another tool leaves tool 0 current, and the next
        // click would then place no text.
        choose_tool(TOOL_TEXT);
        click(200, 200);
        x_stroke(XK_a);
        x_stroke(XK_BackSpace);
        // While it is edited, the empty text is still an element of the drawing. It goes when the
        // editing ends.
        ASSERT_EQ(elems.size(), 1u);
        ending.end();
        EXPECT_FALSE(text_edit_active());
        EXPECT_TRUE(elems.empty());
        EXPECT_EQ(CElem::elemcnt, 0);
    }
}

TEST_F(TextTool, a_click_elsewhere_ends_the_editing_and_a_click_on_a_text_edits_it_there)
{
    click(48, 48);
    for (unsigned key : {XK_o, XK_n, XK_e})
        x_stroke(key);
    CElemText *first = the_text();
    ASSERT_NE(first, nullptr);
    // Outside the first text, so one click does two things: it finishes the first text, which
    // stays and is no longer picked, and places a new one.
    click(300, 200);
    EXPECT_EQ(elems.size(), 2u) << "a second text is being edited";
    EXPECT_EQ(first->selected, 0);
    click(48, 150); /* ends the second, empty one */
    // The click drops the empty text and places another, so the count stays at two and does not
    // grow with empty texts.
    EXPECT_EQ(elems.size(), 2u);
    click(48, 150);
    ASSERT_EQ(elems.size(), 2u);

    /* A click between the first text's 'n' and 'e' puts the caret there. */
    CElem::tPoint before_e, bottom;
    // Asks the element for the caret's line before byte 2, so the test does not depend on the
    // font's widths. Half a unit to the right of it is still nearer to this gap than to the one
    // behind the 'e'.
    first->caretLine(2, &before_e, &bottom);
    choose_tool(TOOL_TEXT);
    click(before_e.x + 0.5, before_e.y + 2);
    EXPECT_EQ(text_edit_target(), first);
    EXPECT_EQ(text_edit_caret(), 2u);
    EXPECT_EQ(first->selected, 1);
    x_stroke(XK_w);
    EXPECT_EQ(first->text(), "onwe");
    EXPECT_EQ(first->anchor().x, 48.0) << "editing does not move the text";
}

TEST_F(TextTool, typing_changing_and_emptying_a_text_are_one_undo_step_each)
{
    // Sends the keys one after the other. A run that ends with Escape is one editing and must
    // become one step, however many keys it has.
    auto type = [](std::initializer_list<unsigned> keys) {
        for (unsigned key : keys)
            x_stroke(key);
    };
    click(48, 48);
    type({XK_o, XK_n, XK_e, XK_Escape});
    ASSERT_NE(the_text(), nullptr);
    EXPECT_STREQ(history_undo_label(), "Type Text");

    click(50, 52); /* into the text */
    type({XK_End, XK_s, XK_Escape});
    EXPECT_EQ(the_text()->text(), "ones");
    EXPECT_STREQ(history_undo_label(), "Edit Text");
    // Takes back the added 's' alone. The text itself goes with the second undo, which shows that
    // there were two steps.
    x_stroke(XK_z, XK_Control_L);
    EXPECT_EQ(the_text()->text(), "one");
    x_stroke(XK_z, XK_Control_L);
    EXPECT_EQ(the_text(), nullptr) << "the typing undone";
    x_stroke(XK_y, XK_Control_L);
    x_stroke(XK_y, XK_Control_L);
    ASSERT_NE(the_text(), nullptr);
    EXPECT_EQ(the_text()->text(), "ones");

    click(50, 52);
    // Four times BackSpace for the four letters of "ones". The step is then named "Delete Text"
    // and not "Edit Text", because the element leaves the drawing with its last letter.
    type({XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_Escape});
    EXPECT_EQ(the_text(), nullptr) << "an emptied text leaves the drawing";
    EXPECT_STREQ(history_undo_label(), "Delete Text");
    x_stroke(XK_z, XK_Control_L);
    ASSERT_NE(the_text(), nullptr);
    EXPECT_EQ(the_text()->text(), "ones");
}

TEST_F(TextTool, the_font_button_restyles_the_picked_texts_and_gives_new_texts_their_font)
{
    click(48, 48);
    x_stroke(XK_a);
    CElemText *picked = the_text();
    click(48, 200);
    x_stroke(XK_b);
    x_stroke(XK_Escape);
    ASSERT_EQ(elems.size(), 2u);
    // The two are taken by their places in elems, and their picked state is checked at once. If
    // the order or the picking changes, the test stops here and not at a puzzling font check.
    auto *unpicked = static_cast<CElemText *>(elems[0]);
    picked = static_cast<CElemText *>(elems[1]);
    ASSERT_EQ(picked->selected, 1);
    ASSERT_EQ(unpicked->selected, 0);
    double unpicked_size = unpicked->size();

    // Setting the name from code does not emit "font-set", which GTK sends when a user picks a
    // font. The test therefore emits it itself on the next line.
    gtk_font_button_set_font_name(GTK_FONT_BUTTON(pick_font), "Serif Bold Italic 30");
    g_signal_emit_by_name(pick_font, "font-set");
    EXPECT_EQ(picked->family(), "Serif");
    EXPECT_EQ(picked->size(), 30.0);
    EXPECT_EQ(picked->weight(), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(picked->style(), PANGO_STYLE_ITALIC);
    EXPECT_EQ(unpicked->size(), unpicked_size);

    // Placed after the font was chosen and never restyled, so its font must come from the button.
    click(300, 300);
    CElemText *fresh = text_edit_target();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->family(), "Serif");
    EXPECT_EQ(fresh->size(), 30.0);
}

TEST_F(TextTool, a_text_takes_the_colours_and_fill_of_the_style_controls)
{
    // A GdkColor starts with the pixel value, so the second number is red and the fourth is blue,
    // in a range up to 65535.
    GdkColor red = {0, 50000, 0, 0}, blue = {0, 0, 0, 50000};
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_fg), &red);
    gtk_color_button_set_color(GTK_COLOR_BUTTON(pick_color_bg), &blue);
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toolbutton_filled), TRUE);
    click(100, 100);
    ASSERT_NE(the_text(), nullptr);
    EXPECT_EQ(the_text()->fg.red, 50000);
    EXPECT_EQ(the_text()->bg.blue, 50000);
    EXPECT_EQ(the_text()->filled, 1);
}

/* The ids of the saved file's <tspan> lines, in order, "-" for a line without one. */
std::string saved_line_ids(const std::string &path)
{
    // Saves the drawing first and reads the ids back with xmllint, so it shows what reaches the
    // file. Each id is followed by a space, also the last: "l1 l2 l3 ".
    std::string why;
    EXPECT_TRUE(document_save_to(path, &why)) << why;
    std::string ids;
    // XPath counts from 1. The loop ends at the first number that has no line, or when xmllint
    // gives no answer.
    for (int line = 1;; line++) {
        // The brackets make the number count through the whole document and not within each
        // parent. local-name() avoids having to declare the SVG namespace.
        std::string at = "(//*[local-name()=\"tspan\"])[" + std::to_string(line) + "]";
        if (shell_output("xmllint --xpath 'count(" + at + ")' '" + path + "'") != "1\n")
            return ids;
        // For a missing id the string is empty and xmllint prints a bare new line at most, which
        // becomes "-". Otherwise the new line at the end is cut off.
        std::string id = shell_output("xmllint --xpath 'string(" + at + "/@id)' '" + path + "'");
        ids += (id == "\n" || id.empty() ? std::string("-") : id.substr(0, id.size() - 1)) + " ";
    }
}

TEST_F(TextTool, a_line_broken_by_typing_is_new_and_the_other_lines_keep_their_attributes)
{
    std::string dir = fresh_dir(), path = dir + "/lines.svg";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is opened as a document.
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' "
                           "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
                           "width='400' height='300'><text x='40' y='60' "
                           "style='font-family:sans-serif;font-size:16px' id='text1'>"
                           "<tspan sodipodi:role='line' id='l1' x='40' y='60'>one</tspan>"
                           "<tspan sodipodi:role='line' id='l2' x='40' y='79'>two</tspan>"
                           "<tspan sodipodi:role='line' id='l3' x='40' y='98'>three</tspan></text>"
                           "</svg>";
    std::string why;
    ASSERT_TRUE(document_open_file(path, &why)) << why;
    CElemText *text = the_text();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->text(), "one\ntwo\nthree");
    EXPECT_EQ(saved_line_ids(dir + "/opened.svg"), "l1 l2 l3 ");

    CElem::tPoint before_w, bottom;
    // Byte 5 lies between the 't' and the 'w' of the second line: "one" and its new line take the
    // bytes 0 to 3, and the 't' is byte 4.
    text->caretLine(5, &before_w, &bottom);
    choose_tool(TOOL_TEXT);
    click(before_w.x + 0.5, (before_w.y + bottom.y) / 2);
    ASSERT_EQ(text_edit_target(), text);
    ASSERT_EQ(text_edit_caret(), 5u);
    x_stroke(XK_Return);
    x_stroke(XK_x);
    x_stroke(XK_Escape);
    EXPECT_EQ(text->text(), "one\nt\nxwo\nthree");
    // Return split "two" into "t" and "xwo". The part before the break keeps l2, the part after it
    // is a new line without an id, and l3 moves down with "three" and is not handed on by line
    // number.
    EXPECT_EQ(saved_line_ids(dir + "/edited.svg"), "l1 l2 - l3 ");
    // Undo has to bring back the attributes of the lines together with the text, and redo has to
    // drop them in the same way.
    x_stroke(XK_z, XK_Control_L);
    EXPECT_EQ(saved_line_ids(dir + "/undone.svg"), "l1 l2 l3 ");
    x_stroke(XK_y, XK_Control_L);
    EXPECT_EQ(saved_line_ids(dir + "/redone.svg"), "l1 l2 - l3 ");
}

} // namespace
