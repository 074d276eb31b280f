/*
 * The edit commands on the drawing and the recording of every change as one
 * history step: drawing, moving, restyling, grouping, deleting, New, the
 * clipboard commands, duplicate, select all, nudge, the stacking order and the
 * arranging commands (flips, quarter turns, alignment, distribution).
 * The handlers of callbacks.cpp call these and then redraw.
 */
#ifndef PENTARI_EDIT_H
#define PENTARI_EDIT_H

#include <cstddef>
#include <optional>
#include <vector>

class CElem;
struct Affine;
class CElemText;

/* A construction starts: the picks of now are what undoing the element brings back. */
void edit_construction_started();
/* The last element of the drawing is finished (or kept after an interruption). */
void edit_element_finished(const char *label);

/* The editing of a text, begun and ended by the text editor, is one step: typing a
 * new text, changing one that was there, or emptying it (which removes it). */
void edit_text_started(const CElemText *text, bool is_new);
void edit_text_ended(CElemText *text);

/* One drag of the Move tool is one step, ended by edit_end_drag(). */
void edit_drag_picked(double dx, double dy);
void edit_end_drag();
/* One scale or turn drag of the handles is one step, named label, ended by edit_end_drag():
 * each call maps the picks as the drag found them by m. */
void edit_transform_drag(const char *label, const Affine &m, bool scale_widths);
/* Ends the drag with the elements back where it found them, and no step. */
void edit_cancel_drag();

/* Point editing of one element of the drawing (model/points.h), each a step: one drag of
 * its points, ended by edit_end_drag(); one deletion of points, which removes the element
 * when it would keep too few (then false); one point inserted on a side, whose index it
 * returns. */
void edit_shift_points(CElem *elem, const std::vector<size_t> &indices, double dx, double dy);
bool edit_delete_points(CElem *elem, const std::vector<size_t> &indices);
std::optional<size_t> edit_insert_point(CElem *elem, double x, double y, double reach);

/* A change of every picked element between these two calls is one step; while
 * an element is under construction or a new text is typed (the only one picked)
 * nothing is recorded, since it is recorded whole when it is finished. */
void edit_begin_picked_change(const char *label, bool mergeable = false);
void edit_end_picked_change();

void edit_delete_picked();
void edit_new();
void edit_undo();
void edit_redo();
/* The names of the steps Undo and Redo would act on now, or null.  While a text is edited they
 * count the step that ending the editing would record (which leaves nothing to redo). */
const char *edit_undo_label();
const char *edit_redo_label();

void edit_copy();
void edit_cut();
/* Runs the main loop while another program answers: the drawing may change meanwhile. */
std::vector<CElem *> edit_read_clipboard();
/* Puts the elements read on top of the drawing and takes them over. */
void edit_paste(std::vector<CElem *> &incoming);
/* Pastes the clipboard's text at the caret of the text being edited; runs the main loop
 * while another program answers. */
void edit_paste_into_text();
void edit_duplicate();
void edit_select_all();

/* Moves the picked elements by one step in the direction (-1, 0 or 1 on each axis). */
void edit_nudge(int x_direction, int y_direction, bool large);

enum StackMove { STACK_TO_TOP = 0, STACK_UP = 1, STACK_DOWN = 2, STACK_TO_BOTTOM = 3 };
void edit_restack(int move);

/* The Object menu's arranging commands, each one step. */
enum ArrangeCommand {
    ARRANGE_FLIP_HORIZONTAL,
    ARRANGE_FLIP_VERTICAL,
    ARRANGE_TURN_CLOCKWISE,
    ARRANGE_TURN_ANTICLOCKWISE,
    ARRANGE_ALIGN_LEFT,
    ARRANGE_ALIGN_CENTRE,
    ARRANGE_ALIGN_RIGHT,
    ARRANGE_ALIGN_TOP,
    ARRANGE_ALIGN_MIDDLE,
    ARRANGE_ALIGN_BOTTOM,
    ARRANGE_DISTRIBUTE_HORIZONTALLY,
    ARRANGE_DISTRIBUTE_VERTICALLY,
    ARRANGE_COMMAND_COUNT
};
/* to_first: align to the first picked element instead of the picks' common box. */
void edit_arrange(int command, bool to_first);

#endif
