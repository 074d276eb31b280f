/*
 * The real main window driven by real X input only (pointer, buttons and
 * keys through XTest), and the drawing compared field by field through the
 * element snapshots.
 */
#ifndef PENTARI_TEST_REAL_EDITOR_H
#define PENTARI_TEST_REAL_EDITOR_H

#include <X11/keysym.h>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "canvas_input.h"
#include "dialog_answer.h"
#include "editor_window.h"
#include "model/history.h"
#include "x_input.h"

/* A list of elements, element by element, as snapshot bytes. */
inline std::vector<std::string> drawing_state_of(const std::vector<CElem *> &list)
{
    std::vector<std::string> state;
    for (const CElem *elem : list) {
        int length = 0;
        unsigned char *s = elem->save(&length);
        state.emplace_back(reinterpret_cast<char *>(s), size_t(length));
        free(s);
    }
    return state;
}

/* Where two drawings first differ: the element and the snapshot byte. */
inline std::string first_difference(const std::vector<std::string> &a,
                                    const std::vector<std::string> &b)
{
    if (a.size() != b.size())
        return std::to_string(a.size()) + " elements against " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i])
            continue;
        size_t byte = 0;
        while (byte < a[i].size() && byte < b[i].size() && a[i][byte] == b[i][byte])
            byte++;
        return "element " + std::to_string(i) + " from snapshot byte " + std::to_string(byte);
    }
    return "none";
}

/* The whole drawing. */
inline std::vector<std::string> drawing_state()
{
    return drawing_state_of(elems);
}

class RealEditor : public EditorWindow
{
  protected:
    /* New asks before it throws a drawing away; these tests always let it go. */
    DialogAnswers close_without_saving{{GTK_RESPONSE_CLOSE}};

    void SetUp() override
    {
        EditorWindow::SetUp();
        /* Keys go to the window under the pointer. */
        x_move_pointer_to(canvas->window, 300, 300);
    }
    void TearDown() override { x_pointer_button(1, false); }

  public:
    static void pointer_to(int x, int y) { x_move_pointer_to(canvas->window, x, y); }
    static void real_click(int x, int y, int button = 1)
    {
        pointer_to(x, y);
        x_pointer_button(button, true);
        x_pointer_button(button, false);
    }
    static void real_drag(int x1, int y1, int x2, int y2)
    {
        pointer_to(x1, y1);
        x_pointer_button(1, true);
        pointer_to((x1 + x2) / 2, (y1 + y2) / 2);
        pointer_to(x2, y2);
        x_pointer_button(1, false);
    }
    /* Presses the keys in order and releases them in reverse: {XK_Control_L, XK_z}. */
    static void real_keys(std::initializer_list<unsigned> keys)
    {
        for (unsigned key : keys)
            x_key(key, true);
        for (auto key = keys.end(); key != keys.begin();)
            x_key(*--key, false);
    }
    static void real_tool(int tool)
    {
        GtkWidget *button = gtk_bin_get_child(GTK_BIN(togbut[tool]));
        int x = button->allocation.x + button->allocation.width / 2;
        int y = button->allocation.y + button->allocation.height / 2;
        x_move_pointer_to(button->window, x, y);
        x_pointer_button(1, true);
        x_pointer_button(1, false);
    }
    /* A real click in the middle of a widget (of a tool item's button). */
    static void real_button(GtkWidget *item)
    {
        GtkWidget *button = GTK_IS_TOOL_ITEM(item) ? gtk_bin_get_child(GTK_BIN(item)) : item;
        /* A widget with a window of its own is placed by that window. */
        int x = GTK_WIDGET_NO_WINDOW(button) ? button->allocation.x : 0;
        int y = GTK_WIDGET_NO_WINDOW(button) ? button->allocation.y : 0;
        x_move_pointer_to(button->window, x + button->allocation.width / 2,
                          y + button->allocation.height / 2);
        x_pointer_button(1, true);
        x_pointer_button(1, false);
    }
    static void shift_click(int x, int y)
    {
        x_key(XK_Shift_L, true);
        real_click(x, y);
        x_key(XK_Shift_L, false);
    }
    /* A line from (x1, y1) to (x2, y2), picked, with the Line tool still chosen. */
    static void draw_line(int x1, int y1, int x2, int y2)
    {
        real_tool(1);
        real_click(x1, y1);
        real_click(x2, y2);
    }
    static void undo_key() { real_keys({XK_Control_L, XK_z}); }
    static void redo_key() { real_keys({XK_Control_L, XK_Shift_L, XK_z}); }
    static std::string menu_label(GtkWidget *item)
    {
        return gtk_label_get_label(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))));
    }
};

#endif
