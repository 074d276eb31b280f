/*
 * The Text tool: a click writes a new text or edits the one under it.  The
 * editing itself, keys and caret, is the text editor's (window/textedit).
 */
#include <gdk/gdkkeysyms.h>
#include <new>

#include "model/CElemText.h"
#include "window/textedit.h"
#include "window/tools/common.h"

/*
 * A Text release: on the text being edited it moves the caret; elsewhere it
 * ends that editing and edits the text under the pointer (raw_x, raw_y), or
 * else a new one whose top-left corner is the snapped point (wx, wy).
 */
static void text_release(const ToolClick &click)
{
    clicked_points = 0; /* a text is never under construction: it is edited */
    double raw_x = click.raw_x, raw_y = click.raw_y;
    CElemText *text = text_at(raw_x, raw_y);
    if (text == nullptr || text != text_edit_target())
        text_edit_end();
    bool is_new = text == nullptr;
    if (is_new) {
        text = static_cast<CElemText *>(
            allocated(new (std::nothrow) CElemText(click.wx, click.wy), "tools/text", __LINE__));
        text->setFontFromString(current_font());
        start_element(text, read_current_style(), 0, click.wx, click.wy);
    } else {
        unselect_all();
        text->selected = 1;
    }
    text_edit_begin(text, text->indexAt({raw_x, raw_y}), is_new);
}

const Tool text_tool = {
    nullptr, nullptr, text_release,
    nullptr, nullptr, nullptr,
    nullptr, nullptr, {"Text: click to write a new text or to edit one"},
    GDK_x,   true,    nullptr,
};
