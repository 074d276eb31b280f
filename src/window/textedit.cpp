/*
 * Editing a text in place.  The state is the text being edited (an element
 * of elems), the caret as a byte index into its text, and one input-method
 * context of the toolkit's simple kind, attached to the canvas: printable
 * keys reach the text through its "commit" signal, as UTF-8 that the input
 * method has composed; the editing keys (Backspace, Delete, the arrows,
 * Home, End, Return, Escape) are handled here.
 *
 * Start reading at text_edit_key().
 */
#include "window/textedit.h"

#include <algorithm>
#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <string>

#include "model/CElemText.h"
#include "window/edit.h"
#include "window/interface.h"
#include "main.h"
#include "picture/paint.h"
#include "window/status.h"

static CElemText *editing = nullptr;         /* the text being edited; null when none */
static size_t caret = 0;                     /* byte index into its text, at a character start */
static GtkIMContext *input_method = nullptr; /* made on the first editing */

/* ---- the text being edited ---- */

static bool in_drawing(const CElemText *text)
{
    return std::find(elems.begin(), elems.end(), text) != elems.end();
}

/*
 * Forgets a text that some other path has removed from the drawing, and
 * keeps the caret at a character start of a text that another path changed.
 */
static bool still_editing()
{
    if (editing != nullptr && !in_drawing(editing))
        editing = nullptr;
    if (editing == nullptr)
        return false;
    const std::string &text = editing->text();
    caret = std::min(caret, text.size());
    while (caret > 0 && (text[caret] & 0xC0) == 0x80)
        caret--;
    return true;
}

CElemText *text_at(double wx, double wy)
{
    for (auto elem = elems.rbegin(); elem != elems.rend(); ++elem) {
        if ((*elem)->kind != CElem::KIND_TEXT || !(*elem)->visible)
            continue;
        auto *text = static_cast<CElemText *>(*elem);
        if (text->contains({wx, wy}))
            return text;
    }
    return nullptr;
}

bool text_edit_active()
{
    return still_editing();
}

CElemText *text_edit_target()
{
    return still_editing() ? editing : nullptr;
}

size_t text_edit_caret()
{
    still_editing();
    return caret;
}

/* ---- changes at the caret ---- */

/* Undo names the editing's step once the text has changed. */
static void text_changed()
{
    check_undo_gray();
}

/* Bytes as typed or pasted, of any length; refused whole, with a message, when the text would
 * grow past CElemText::MAX_TEXT_BYTES. */
static void insert_at_caret(const char *bytes, size_t length)
{
    std::string inserted = CElemText::clean(bytes, length);
    std::string text = editing->text();
    if (inserted.size() > CElemText::MAX_TEXT_BYTES - text.size()) {
        std::string refusal =
            "A text holds at most " + std::to_string(CElemText::MAX_TEXT_BYTES >> 20) + " MiB.";
        status_show_message(refusal.c_str());
        return;
    }
    text.insert(caret, inserted);
    editing->setText(text); /* clean already: kept as it is */
    caret += inserted.size();
    text_changed();
}

static void commit(GtkIMContext *, const char *utf8, gpointer)
{
    if (still_editing())
        insert_at_caret(utf8, strlen(utf8));
}

void text_edit_insert(const std::string &text)
{
    if (still_editing())
        insert_at_caret(text.data(), text.size());
}

static size_t previous_character(size_t index)
{
    const char *start = editing->text().c_str();
    if (index == 0)
        return 0;
    return size_t(g_utf8_find_prev_char(start, start + index) - start);
}

static size_t next_character(size_t index)
{
    const std::string &text = editing->text();
    if (index >= text.size())
        return text.size();
    return size_t(g_utf8_next_char(text.c_str() + index) - text.c_str());
}

/* Removes the bytes from one character start to another. */
static void erase_between(size_t from, size_t to)
{
    if (from >= to)
        return;
    std::string text = editing->text();
    text.erase(from, to - from);
    editing->setText(text);
    caret = from;
    text_changed();
}

static size_t line_start(size_t index)
{
    size_t newline = index == 0 ? std::string::npos : editing->text().rfind('\n', index - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

static size_t line_end(size_t index)
{
    size_t newline = editing->text().find('\n', index);
    return newline == std::string::npos ? editing->text().size() : newline;
}

/* The caret place one line above (lines < 0) or below, at the same x. */
static size_t line_step(size_t index, int lines)
{
    CElem::tPoint top, bottom;
    editing->caretLine(index, &top, &bottom);
    /* Half a line beyond the caret's end, along the caret: a turned text's lines are turned. */
    double half_x = (bottom.x - top.x) / 2, half_y = (bottom.y - top.y) / 2;
    if (lines < 0)
        return editing->indexAt({top.x - half_x, top.y - half_y});
    return editing->indexAt({bottom.x + half_x, bottom.y + half_y});
}

/* ---- keys ---- */

/* An editing key, or false when the key is none. */
static bool edit_by_key(guint keyval)
{
    switch (keyval) {
    case GDK_BackSpace:
        erase_between(previous_character(caret), caret);
        return true;
    case GDK_Delete:
    case GDK_KP_Delete:
        erase_between(caret, next_character(caret));
        return true;
    case GDK_Left:
    case GDK_KP_Left:
        caret = previous_character(caret);
        return true;
    case GDK_Right:
    case GDK_KP_Right:
        caret = next_character(caret);
        return true;
    case GDK_Up:
    case GDK_KP_Up:
        caret = line_step(caret, -1);
        return true;
    case GDK_Down:
    case GDK_KP_Down:
        caret = line_step(caret, 1);
        return true;
    case GDK_Home:
    case GDK_KP_Home:
        caret = line_start(caret);
        return true;
    case GDK_End:
    case GDK_KP_End:
        caret = line_end(caret);
        return true;
    case GDK_Return:
    case GDK_KP_Enter:
        insert_at_caret("\n", 1);
        return true;
    default:
        return false;
    }
}

gboolean text_edit_key(GdkEventKey *event)
{
    if (!still_editing() || event->type != GDK_KEY_PRESS)
        return FALSE;
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return FALSE; /* shortcuts and menu mnemonics keep working */
    if (event->keyval == GDK_Escape) {
        text_edit_end();
        return TRUE;
    }
    if (!edit_by_key(event->keyval))
        gtk_im_context_filter_keypress(input_method, event);
    return TRUE; /* every other key belongs to the text, even one that types nothing */
}

/* ---- start and end ---- */

static void attach_input_method()
{
    if (input_method == nullptr) {
        input_method = gtk_im_context_simple_new();
        g_signal_connect(input_method, "commit", G_CALLBACK(commit), nullptr);
    }
    gtk_im_context_set_client_window(input_method, canvas != nullptr ? canvas->window : nullptr);
    gtk_im_context_focus_in(input_method);
}

void text_edit_begin(CElemText *text, size_t index, bool is_new)
{
    if (text != text_edit_target())
        text_edit_end();
    if (text != editing)
        edit_text_started(text, is_new);
    editing = text;
    caret = std::min(index, text->text().size());
    attach_input_method();
    check_undo_gray();
}

void text_edit_end()
{
    if (!still_editing())
        return;
    gtk_im_context_reset(input_method);
    gtk_im_context_focus_out(input_method);
    CElemText *ended = editing;
    editing = nullptr;
    caret = 0;
    edit_text_ended(ended);
    check_undo_gray(); /* a new text left empty goes without a step */
}

void text_edit_draw_caret()
{
    if (!still_editing())
        return;
    CElem::tPoint top, bottom;
    editing->caretLine(caret, &top, &bottom);
    draw_caret(top, bottom, editing->fg);
}
