/*
 * The edit commands.  Each one changes elems through CElem's list operations
 * and records what it changed in the history, in the same place, so that a
 * command and its undo step cannot drift apart.  The clipboard module moves
 * elements to and from the system clipboard; everything about where pasted
 * elements go is here.
 *
 * Start reading at edit_paste(), which shows the pattern: begin a step, make
 * the change, record it, commit.
 */
#include "window/edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "model/arrange.h"
#include "model/points.h"
#include "window/callbacks.h"
#include "files/clipboard.h"
#include "model/history.h"
#include "window/textedit.h"
#include "main.h"
#include "window/status.h"

namespace
{

/* World units between an original and its pasted or duplicated copy. */
const double PASTE_OFFSET = 16.0;
/* Nudge steps, world units: plain and with Shift, without and with snapping. */
const double NUDGE_FREE = 1.0, NUDGE_FREE_LARGE = 16.0;
const double NUDGE_GRID = 16.0, NUDGE_GRID_LARGE = 80.0;

Positions construction_picks;
bool recording_picked_change = false;

/* The picked elements as the Move drag in progress found them, by position. */
std::vector<std::pair<size_t, std::string>> drag_start;

/* The text being edited: whether it was placed for this editing, and, when it
 * was there before, its snapshot and the picks as the editing began. */
const CElemText *edited_text = nullptr;
bool edited_text_is_new = false;
std::string edited_text_before;
Positions edited_text_picks;

std::string snapshot_of(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    std::string snapshot(reinterpret_cast<char *>(bytes), size_t(length));
    free(bytes);
    return snapshot;
}

void restore_snapshot(CElem &elem, const std::string &snapshot)
{
    bool loaded =
        elem.load(reinterpret_cast<const unsigned char *>(snapshot.data()), snapshot.size());
    g_assert(loaded);
}

/* The element at the position as the snapshot holds it, whatever kind it has become. */
void restore_in_list(size_t position, const std::string &snapshot)
{
    bool loaded = CElem::loadInto(
        elems[position], reinterpret_cast<const unsigned char *>(snapshot.data()), snapshot.size());
    g_assert(loaded);
}

void remove_element(size_t position)
{
    delete elems[position];
    elems.erase(elems.begin() + long(position));
}

Positions all_positions()
{
    Positions positions(elems.size());
    for (size_t i = 0; i < positions.size(); i++)
        positions[i] = i;
    return positions;
}

struct Box {
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    bool empty() const { return min_x > max_x; }
};

Box bounding_box(const std::vector<CElem *> &list)
{
    Box box;
    for (const CElem *elem : list) {
        for (const tPointNode *node = elem->points; node != nullptr; node = node->next) {
            box.min_x = std::min(box.min_x, node->x);
            box.min_y = std::min(box.min_y, node->y);
            box.max_x = std::max(box.max_x, node->x);
            box.max_y = std::max(box.max_y, node->y);
        }
    }
    return box;
}

/* The world rectangle the canvas shows. */
Box view_box()
{
    Box box;
    box.min_x = scroll[0];
    box.min_y = scroll[1];
    box.max_x = scroll[0] + can_width / zoom;
    box.max_y = scroll[1] + can_height / zoom;
    return box;
}

bool overlaps(const Box &a, const Box &b)
{
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

/* Offset of pasted elements: beside the originals while they are in view,
 * otherwise centred in the view. */
void paste_offset(const std::vector<CElem *> &incoming, double *dx, double *dy)
{
    Box box = bounding_box(incoming), view = view_box();
    if (box.empty() || overlaps(box, view)) {
        *dx = *dy = PASTE_OFFSET;
        return;
    }
    *dx = (view.min_x + view.max_x) / 2 - (box.min_x + box.max_x) / 2;
    *dy = (view.min_y + view.max_y) / 2 - (box.min_y + box.max_y) / 2;
}

/* Groups of the incoming elements get numbers above every group in the drawing. */
void renumber_groups(std::vector<CElem *> &incoming)
{
    int32_t next = CElem::largestGroup(elems) + 1;
    std::map<int32_t, int32_t> numbers;
    for (CElem *elem : incoming) {
        if (elem->group == 0)
            continue;
        auto found = numbers.find(elem->group);
        if (found == numbers.end())
            found = numbers.emplace(elem->group, next++).first;
        elem->group = found->second;
    }
}

/* Appends the elements on top, picked alone, as one step.  An incoming element whose kept id
 * the drawing already holds (a duplicate, a second paste) loses it. */
void insert_on_top(const char *label, std::vector<CElem *> &incoming, double dx, double dy)
{
    if (incoming.empty())
        return;
    history_begin(label);
    renumber_groups(incoming);
    drop_taken_ids(elems, incoming);
    for (CElem *elem : elems)
        elem->selected = 0;
    Positions positions;
    for (CElem *elem : incoming) {
        elem->selected = 1;
        elem->visible = 1;
        positions.push_back(elems.size());
        elems.push_back(elem);
    }
    CElem::moveElems(incoming, dx, dy);
    history_record_insertion(positions);
    history_commit();
}

} // namespace

void edit_construction_started()
{
    construction_picks = picked_positions();
}

void edit_element_finished(const char *label)
{
    history_begin(label, false, &construction_picks);
    history_record_insertion({elems.size() - 1});
    history_commit();
}

void edit_text_started(const CElemText *text, bool is_new)
{
    edited_text = text;
    edited_text_is_new = is_new;
    if (is_new)
        return; /* the picks before it came are those of edit_construction_started() */
    edited_text_before = snapshot_of(*text);
    edited_text_picks = picked_positions();
}

/* The step that ending the editing of the text records, or null when it records none. */
static const char *editing_step_of(const CElemText &text)
{
    bool empty = text.text().empty();
    if (edited_text_is_new)
        return empty ? nullptr : "Type Text";
    if (!empty && snapshot_of(text) == edited_text_before)
        return nullptr;
    return empty ? "Delete Text" : "Edit Text";
}

/*
 * A new text that was typed into is one insertion; a text that was there is
 * one change, or one removal when it was emptied.  The history takes the state
 * before a change from the element itself, so the old snapshot goes back in
 * for that moment.
 */
void edit_text_ended(CElemText *text)
{
    size_t position = size_t(std::find(elems.begin(), elems.end(), text) - elems.begin());
    g_assert(text == edited_text && position < elems.size());
    const char *label = editing_step_of(*text);
    edited_text = nullptr;
    if (edited_text_is_new) {
        if (label == nullptr) {
            remove_element(position); /* never part of the drawing's history */
            return;
        }
        history_begin(label, false, &construction_picks);
        history_record_insertion({position});
        history_commit();
        return;
    }
    if (label == nullptr)
        return;
    bool emptied = text->text().empty();
    std::string now = snapshot_of(*text);
    restore_snapshot(*text, edited_text_before);
    history_begin(label, false, &edited_text_picks);
    if (emptied) {
        history_record_removal({position});
        remove_element(position);
    } else {
        history_note_changes({position});
        restore_snapshot(*text, now);
    }
    history_commit();
}

/* The step of the text being edited, as ending the editing now would record it. */
static const char *pending_text_step()
{
    if (edited_text == nullptr || text_edit_target() != edited_text)
        return nullptr;
    return editing_step_of(*edited_text);
}

const char *edit_undo_label()
{
    const char *pending = pending_text_step();
    return pending != nullptr ? pending : history_undo_label();
}

const char *edit_redo_label()
{
    return pending_text_step() != nullptr ? nullptr : history_redo_label();
}

/* A drag's step opens at its first motion, with the picks as they were. */
static void begin_drag_step(const char *label)
{
    history_begin(label);
    history_note_picked_changes();
    drag_start.clear();
    for (size_t position : picked_positions())
        drag_start.emplace_back(position, snapshot_of(*elems[position]));
}

void edit_drag_picked(double dx, double dy)
{
    if (!history_is_open())
        begin_drag_step("Move");
    CElem::moveElems(elems, dx, dy);
}

/* Every motion maps the picks from where the drag found them, so that the map of the
 * latest motion alone counts, whatever the motions before it did. */
void edit_transform_drag(const char *label, const Affine &m, bool scale_widths)
{
    if (!history_is_open())
        begin_drag_step(label);
    else
        for (const auto &[position, snapshot] : drag_start)
            restore_snapshot(*elems[position], snapshot);
    transform_picked(elems, m, scale_widths);
}

void edit_end_drag()
{
    drag_start.clear();
    history_commit();
}

/* The elements get their exact points back, so the step changes nothing and is dropped. */
void edit_cancel_drag()
{
    for (const auto &[position, snapshot] : drag_start)
        restore_in_list(position, snapshot);
    edit_end_drag();
}

void edit_begin_picked_change(const char *label, bool mergeable)
{
    /* A new text being typed is, like an element under construction, recorded whole
     * when its editing ends. */
    bool new_text_edited =
        edited_text_is_new && edited_text != nullptr && text_edit_target() == edited_text;
    recording_picked_change = !construction_in_progress() && !new_text_edited;
    if (!recording_picked_change)
        return;
    history_begin(label, mergeable);
    history_note_picked_changes();
}

void edit_end_picked_change()
{
    if (recording_picked_change)
        history_commit();
    recording_picked_change = false;
}

void edit_delete_picked()
{
    history_begin("Delete");
    history_record_removal(picked_positions());
    CElem::delElems(elems);
    history_commit();
}

void edit_new()
{
    history_begin("New");
    history_record_removal(all_positions());
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_commit();
}

/* While a text is edited, Undo ends the editing first: the step that records is the one
 * undone, or, when it recorded none, the step before. */
void edit_undo()
{
    text_edit_end();
    history_undo();
}

void edit_redo()
{
    history_redo();
}

void edit_copy()
{
    std::vector<CElem *> picked;
    for (CElem *elem : elems)
        if (elem->selected)
            picked.push_back(elem);
    if (!picked.empty())
        clipboard_offer(picked);
}

void edit_cut()
{
    edit_copy();
    history_begin("Cut");
    history_record_removal(picked_positions());
    CElem::delElems(elems);
    history_commit();
}

void edit_paste_into_text()
{
    /* the text becomes part of the editing's own step, as typed characters do */
    text_edit_insert(clipboard_take_text());
}

/* A refused paste says why, as File > Open does; one that skipped constructs says what. */
std::vector<CElem *> edit_read_clipboard()
{
    std::vector<CElem *> incoming;
    std::string message;
    if (!clipboard_take(&incoming, &message))
        message = "Nothing pasted: " + message;
    status_show_message(message.c_str());
    return incoming;
}

void edit_paste(std::vector<CElem *> &incoming)
{
    double dx, dy;
    paste_offset(incoming, &dx, &dy);
    insert_on_top("Paste", incoming, dx, dy);
}

void edit_duplicate()
{
    std::vector<CElem *> copies;
    CElem::copyElems(elems, copies);
    insert_on_top("Duplicate", copies, PASTE_OFFSET, PASTE_OFFSET);
}

void edit_select_all()
{
    CElem::selectAllElems(elems);
}

void edit_nudge(int x_direction, int y_direction, bool large)
{
    double step = snap_to_grid ? (large ? NUDGE_GRID_LARGE : NUDGE_GRID)
                               : (large ? NUDGE_FREE_LARGE : NUDGE_FREE);
    history_begin("Nudge", true);
    history_note_picked_changes();
    CElem::moveElems(elems, x_direction * step, y_direction * step);
    history_commit();
}

void edit_restack(int move)
{
    static const char *const labels[] = {"Raise to Top", "Raise", "Lower", "Lower to Bottom"};
    if (move < STACK_TO_TOP || move > STACK_TO_BOTTOM)
        return;
    history_begin(labels[move]);
    Positions from = picked_positions();
    int changed = 0;
    switch (move) {
    case STACK_TO_TOP:
        changed = CElem::raiseElemsToTop(elems);
        break;
    case STACK_UP:
        changed = CElem::raiseElems(elems);
        break;
    case STACK_DOWN:
        changed = CElem::lowerElems(elems);
        break;
    default:
        changed = CElem::lowerElemsToBottom(elems);
        break;
    }
    if (changed > 0)
        history_record_reorder(from, picked_positions());
    history_commit();
}

namespace
{

const char *const arrange_labels[ARRANGE_COMMAND_COUNT] = {
    "Flip Horizontal",
    "Flip Vertical",
    "Rotate Clockwise",
    "Rotate Anticlockwise",
    "Align Left",
    "Align Centre",
    "Align Right",
    "Align Top",
    "Align Middle",
    "Align Bottom",
    "Distribute Horizontally",
    "Distribute Vertically",
};

void arrange(int command, bool to_first)
{
    static const Align aligns[] = {Align::left, Align::centre, Align::right,
                                   Align::top,  Align::middle, Align::bottom};
    switch (command) {
    case ARRANGE_FLIP_HORIZONTAL:
    case ARRANGE_FLIP_VERTICAL:
        flip_picked(elems, command == ARRANGE_FLIP_HORIZONTAL ? Flip::horizontal : Flip::vertical);
        break;
    case ARRANGE_TURN_CLOCKWISE:
    case ARRANGE_TURN_ANTICLOCKWISE:
        turn_picked(elems,
                    command == ARRANGE_TURN_CLOCKWISE ? Turn::clockwise : Turn::anticlockwise);
        break;
    case ARRANGE_DISTRIBUTE_HORIZONTALLY:
    case ARRANGE_DISTRIBUTE_VERTICALLY:
        distribute_picked(elems, command == ARRANGE_DISTRIBUTE_HORIZONTALLY ? Spread::horizontal
                                                                            : Spread::vertical);
        break;
    default:
        align_picked(elems, aligns[command - ARRANGE_ALIGN_LEFT], to_first);
        break;
    }
}

} // namespace

/* A command that moves nothing (one pick to align, two to distribute) records no step. */
void edit_arrange(int command, bool to_first)
{
    if (command < 0 || command >= ARRANGE_COMMAND_COUNT)
        return;
    history_begin(arrange_labels[command]);
    history_note_picked_changes();
    arrange(command, to_first);
    history_commit();
}

static size_t position_of(const CElem *elem)
{
    size_t position = size_t(std::find(elems.begin(), elems.end(), elem) - elems.begin());
    g_assert(position < elems.size());
    return position;
}

void edit_shift_points(CElem *elem, const std::vector<size_t> &indices, double dx, double dy)
{
    if (!history_is_open()) {
        history_begin("Move Points");
        history_note_changes({position_of(elem)});
    }
    shift_edit_points(*elem, indices, {dx, dy});
}

/* Whether deleting the points would leave too few: tried on a copy, so that the step
 * records either a change or a removal. */
static bool deletion_leaves_too_few(const CElem &elem, const std::vector<size_t> &indices)
{
    std::string snapshot = snapshot_of(elem);
    CElem *copy = CElem::fromSnapshot(reinterpret_cast<const unsigned char *>(snapshot.data()),
                                      snapshot.size());
    g_assert(copy != nullptr);
    bool too_few = delete_edit_points(*copy, indices) == PointsDeleted::too_few;
    delete copy;
    return too_few;
}

bool edit_delete_points(CElem *elem, const std::vector<size_t> &indices)
{
    size_t position = position_of(elem);
    history_begin("Delete Points");
    bool kept = !deletion_leaves_too_few(*elem, indices);
    if (kept) {
        history_note_changes({position});
        delete_edit_points(*elem, indices);
    } else {
        history_record_removal({position});
        remove_element(position);
    }
    history_commit();
    return kept;
}

/* A double click beside every side changes nothing, and the step is dropped. */
std::optional<size_t> edit_insert_point(CElem *elem, double x, double y, double reach)
{
    history_begin("Insert Point");
    history_note_changes({position_of(elem)});
    std::optional<size_t> index = insert_edit_point(*elem, {x, y}, reach);
    history_commit();
    return index;
}
