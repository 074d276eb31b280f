/*
 * The table of tools by index, and what every tool shares between events:
 * the drag anchor, the click count and the ending of unfinished work.
 */
#include "window/tools/tools.h"

#include "model/CElem.h"
#include "window/textedit.h"
#include "window/tools/common.h"

double lx = -1.0, ly = -1.0; /* world anchor of a Select or Move drag */
int clicked_points = 0;      /* left releases for the element under construction */
int left_mouse_hold = 0;     /* 1 from a left press on the canvas to its release */
bool drag_anchored = false;  /* a Select or Move press set lx, ly; see tools.h */

/* Index 9 has no tool: no button, no key, no hint. */
static const Tool no_tool = {};

static const Tool *const tool_table[TOOL_COUNT] = {
    &select_tool, &line_tool,    &multiline_tool, &triangle_tool, &rectangle_tool, &ellipse_tool,
    &text_tool,   &polygon_tool, &pen_tool,       &no_tool,       &move_tool,      &points_tool};

const Tool &tool_at(int index)
{
    return *tool_table[index];
}

const Tool &current_tool()
{
    return tool_at(pointer);
}

DragChange anticipated_drag(int tool)
{
    const Tool &entry = tool_at(tool);
    return entry.drag != nullptr ? entry.drag() : DRAG_CHANGES_NOTHING;
}

void draw_tool_furniture(int tool)
{
    if (tool_at(tool).furniture != nullptr)
        tool_at(tool).furniture();
}

bool construction_in_progress()
{
    return current_tool().constructs && clicked_points > 0;
}

void check_elem_completion()
{
    text_edit_end();
    if (current_tool().finish != nullptr)
        current_tool().finish();
    clicked_points = 0;
}

void unselect_all()
{
    for (CElem *elem : elems)
        elem->selected = 0;
}
