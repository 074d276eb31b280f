/*
 * The undo history of the drawing in elems.  A step holds only what one user
 * action changed: snapshots of the elements it inserted, removed or changed,
 * the places of the elements it restacked, and the picks before and after.
 * Undo and redo replay a step backwards or forwards; the picks of that moment
 * come back with it.  The steps together stay within a memory budget, the
 * oldest dropped first (the newest step is always kept).
 *
 * Recording: history_begin() opens a step, the note and record calls add to
 * it as the caller changes the drawing, history_commit() closes it.  A step
 * that changed nothing is dropped.  Elements never know about any of this.
 */
#ifndef PENTARI_HISTORY_H
#define PENTARI_HISTORY_H

#include <cstddef>
#include <vector>

/* Positions in elems, ascending. */
using Positions = std::vector<size_t>;

/* Opens a step named for the menu ("Move" gives "Undo Move"); an open step is
 * committed first.  A mergeable step joins the step recorded just before it
 * when that one has the same name and changed the same elements (a run of
 * nudges, a width spun in one go).  picks_before replaces the picks of now. */
void history_begin(const char *label, bool mergeable = false,
                   const Positions *picks_before = nullptr);
bool history_is_open();
/* Before the elements at these positions change in place. */
void history_note_changes(const Positions &positions);
void history_note_picked_changes();
/* Before the elements at these positions are removed. */
void history_record_removal(const Positions &positions);
/* After elements were inserted so that they stand at these positions. */
void history_record_insertion(const Positions &positions);
/* After a restacking that took the elements at `from` to `to`, in their order. */
void history_record_reorder(const Positions &from, const Positions &to);
void history_commit();
/* The next step starts a run of its own instead of merging. */
void history_close_merging();

/* Each returns false when there is nothing to undo or redo. */
bool history_undo();
bool history_redo();
/* The names of the next steps, or null. */
const char *history_undo_label();
const char *history_redo_label();

/* Positions of the picked elements. */
Positions picked_positions();

/* The saved point: the drawing as it was last saved. */
void history_mark_saved();
bool history_is_at_saved();
/* Forgets every step; the drawing as it stands becomes the saved point. */
void history_clear();
/* Adds a function called after every record, undo, redo, clear and mark. */
void history_set_listener(void (*listener)());

/* Memory held by the steps, bytes, and the budget that bounds it. */
size_t history_bytes();
void history_set_budget(size_t bytes);
/* Steps that can be undone, and redone. */
size_t history_undo_count();
size_t history_redo_count();

#endif
