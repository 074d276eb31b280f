/*
 * What the tools share: the element under construction, the style controls
 * as a new element takes them, and the snapping of world points.
 */
#include "window/tools/common.h"

#include <cassert>

#include "picture/paint.h"
#include "window/edit.h"
#include "window/interface.h"

static int toggle_state(GtkWidget *toggle)
{
    return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle)) ? 1 : 0;
}

CurrentStyle read_current_style()
{
    CurrentStyle style;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_fg), &style.fg);
    gtk_color_button_get_color(GTK_COLOR_BUTTON(pick_color_bg), &style.bg);
    style.filled = toggle_state(toolbutton_filled);
    style.width = (int)gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_width));
    style.dashed = toggle_state(toolbutton_dashed);
    style.whole = toggle_state(toolbutton_whole);
    return style;
}

tColor to_color(const GdkColor &color)
{
    return {color.red, color.green, color.blue};
}

const char *current_font()
{
    return gtk_font_button_get_font_name(GTK_FONT_BUTTON(pick_font));
}

void event_world_point(const GdkEventButton *event, double *wx, double *wy)
{
    picture_to_world((int)event->x, (int)event->y, wx, wy);
}

void snap_if_on(double *wx, double *wy)
{
    if (snap_to_grid)
        snapToGrid(*wx, *wy, wx, wy);
}

CElem *last_element()
{
    assert(!elems.empty());
    return elems.back();
}

void discard_last_element()
{
    delete last_element();
    elems.pop_back();
}

void start_element(CElem *elem, const CurrentStyle &style, int count, double wx, double wy)
{
    edit_construction_started();
    unselect_all();
    elem->fg = to_color(style.fg);
    elem->width = style.width;
    elem->solid = style.dashed ? 0 : 1;
    if (elem->kind != CElem::KIND_LINES) {
        elem->bg = to_color(style.bg);
        elem->filled = (uint8_t)style.filled;
    }
    elem->selected = 1;
    for (int i = 0; i < count; i++)
        elem->addPoint(0, wx, wy);
    elems.push_back(elem);
}

CElem *allocated(CElem *elem, const char *file, int line)
{
    if (elem == nullptr)
        error(2, file, line);
    return elem;
}
