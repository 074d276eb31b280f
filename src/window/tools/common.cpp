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

static tColor button_colour(GtkWidget *button)
{
    GdkColor colour;
    gtk_color_button_get_color(GTK_COLOR_BUTTON(button), &colour);
    return to_color(colour);
}

/* The colours as their buttons show them: a button set by the program emits nothing, so the
 * current style may not have heard of it. */
CurrentStyle read_current_style()
{
    CurrentStyle style = {style_current(), toggle_state(toolbutton_whole)};
    style.element.outline = button_colour(pick_color_fg);
    style.element.fill = button_colour(pick_color_bg);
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
    style_give(*elem, style.element);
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
