/*
 * The undo history.  Steps sit in a deque, oldest first; `applied` of them
 * are in the drawing and the rest can be redone.  A step is a list of
 * changes, each of one kind (insert, remove, change in place, restack),
 * replayed in order for redo and in reverse for undo.  Elements are kept as
 * their snapshots (CElem::save) and rebuilt with CElem::load, so a step
 * costs what it changed and never what it left alone.
 *
 * Every state of the drawing that a step leads to has a serial number; the
 * saved point is such a serial, so it survives dropped steps and is lost
 * for good when the redo steps that lead to it are discarded.
 *
 * Start reading at history_commit(), then apply_change().
 */
#include "model/history.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "model/CElem.h"
#include "main.h"

namespace
{

// The cast to size_t comes before the shift, so the product, 67108864 bytes, is computed in that
// type. It applies until history_set_budget() replaces it.
const size_t DEFAULT_BUDGET = size_t(64) << 20;

/* Element snapshots end to end in one buffer. */
class Snapshots
{
  public:
    // The end offsets are running totals: snapshots of 10 and 25 bytes leave ends at {10, 35}.
    void add(const CElem &elem)
    {
        int length = 0;
        unsigned char *snapshot = elem.save(&length);
        bytes.insert(bytes.end(), snapshot, snapshot + length);
        // The buffer from save() belongs to this function once returned, and its bytes have been
        // copied by now.
        free(snapshot);
        ends.push_back(bytes.size());
    }
    // The other object must not be this one, because a vector cannot insert a range of its own
    // elements.
    void add_copy(const Snapshots &other, size_t i)
    {
        bytes.insert(bytes.end(), other.data(i), other.data(i) + other.length(i));
        ends.push_back(bytes.size());
    }
    size_t count() const { return ends.size(); }
    const unsigned char *data(size_t i) const { return bytes.data() + start(i); }
    size_t length(size_t i) const { return ends[i] - start(i); }
    // Equality is that of the saved bytes. Lengths are compared first, so memcmp() never reads
    // past the shorter snapshot.
    bool same(size_t i, const Snapshots &other, size_t j) const
    {
        return length(i) == other.length(j) && memcmp(data(i), other.data(j), length(i)) == 0;
    }
    // The new element belongs to the caller; insert_snapshots() passes it on to elems, where
    // remove_at() may later delete it.
    CElem *rebuild(size_t i) const
    {
        CElem *elem = CElem::fromSnapshot(data(i), length(i));
        assert(elem != nullptr); /* made by save(), so always valid */
        return elem;
    }
    void restore(size_t i, CElem *&slot) const
    {
        // The load stays outside the assert, since a build with NDEBUG drops the asserted
        // expression and would otherwise restore nothing.
        bool loaded = CElem::loadInto(slot, data(i), length(i));
        assert(loaded);
        (void)loaded;
    }
    // Counts capacity rather than size, so shrink() has to run first for the figure to come close
    // to the bytes in use.
    size_t memory() const { return bytes.capacity() + ends.capacity() * sizeof(size_t); }
    void shrink()
    {
        bytes.shrink_to_fit();
        ends.shrink_to_fit();
    }

  private:
    // With ends {10, 35}, snapshot 1 starts at 10 and is 35 - 10 = 25 bytes long.
    size_t start(size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::vector<unsigned char> bytes;
    std::vector<size_t> ends;
};

// Only modify needs snapshots of both sides. Undoing an insert or redoing a remove just deletes,
// and a reorder keeps the same objects.
enum class ChangeKind { insert, remove, modify, reorder };

// Snapshot i belongs to positions[i]. The positions hold for the drawing as it stood at this
// change's turn within the step, so changes cannot be replayed out of order.
struct Change {
    ChangeKind kind;
    Positions positions; /* insert: after it; remove: before it; reorder: from */
    Positions targets;   /* reorder: to */
    Snapshots before;    /* remove, modify */
    Snapshots after;     /* insert, modify */
};

struct Step {
    std::string label;
    bool mergeable = false;
    // Names the state after the step; it stays 0 until history_commit() hands out a number.
    uint64_t serial = 0;
    Positions picks_before, picks_after;
    std::vector<Change> changes;
    // The size as it was added to total_bytes, kept so that dropping the step subtracts exactly
    // the same amount.
    size_t bytes = 0;
};

std::deque<Step> steps;
size_t applied = 0; /* steps[0 .. applied) are in the drawing */
Step pending;
bool pending_open = false;
bool may_merge = false; /* the last step was just recorded, nothing since */
size_t budget = DEFAULT_BUDGET;
// The sum of bytes over all of steps, undone ones included; the pending step is not in it.
size_t total_bytes = 0;
// Starts at 1 because 0 already names the initial state, which base_serial and saved_serial share,
// so an untouched drawing counts as saved.
uint64_t next_serial = 1;
uint64_t base_serial = 0; /* the state before steps[0] */
uint64_t saved_serial = 0;
std::vector<void (*)()> listeners;

// Callers finish updating the history first, so a listener can query it. A listener must not
// register a new one from here, as growing the vector would invalidate this loop.
void notify()
{
    for (void (*listener)() : listeners)
        listener();
}

size_t positions_memory(const Positions &positions)
{
    return positions.capacity() * sizeof(size_t);
}

size_t step_memory(const Step &step)
{
    size_t bytes = sizeof(Step) + step.label.capacity() + positions_memory(step.picks_before) +
                   positions_memory(step.picks_after);
    for (const Change &change : step.changes)
        bytes += sizeof(Change) + positions_memory(change.positions) +
                 positions_memory(change.targets) + change.before.memory() + change.after.memory();
    return bytes;
}

// With serials 1, 2, 3 and two steps applied the answer is 2; with none applied it is base_serial.
uint64_t current_serial()
{
    return applied == 0 ? base_serial : steps[applied - 1].serial;
}

/* ---- replaying changes on elems ---- */

void set_picks(const Positions &picks)
{
    // Every old pick is cleared first, so the result is exactly the given list; positions past the
    // end are passed over.
    for (CElem *elem : elems)
        elem->selected = 0;
    for (size_t position : picks)
        if (position < elems.size())
            elems[position]->selected = 1;
}

/* Puts the incoming elements at the positions (ascending, in the result). */
void insert_at(const Positions &positions, const std::vector<CElem *> &incoming)
{
    // Elements A B C with X Y going to {1, 3} become A X B Y C: each position is compared with the
    // length built so far. There must be one ascending position per incoming element, all within
    // the result, or the loop would run out of old elements.
    std::vector<CElem *> merged;
    merged.reserve(elems.size() + incoming.size());
    size_t old = 0, next = 0;
    while (merged.size() < elems.size() + incoming.size()) {
        if (next < positions.size() && positions[next] == merged.size())
            merged.push_back(incoming[next++]);
        else
            merged.push_back(elems[old++]);
    }
    elems.swap(merged);
}

/* Takes the elements at the positions (ascending) out of elems, in their order. */
std::vector<CElem *> take_out(const Positions &positions)
{
    // The reverse of insert_at(): {1, 3} out of A X B Y C gives X Y and leaves A B C. The caller
    // takes over the returned pointers.
    std::vector<CElem *> taken;
    taken.reserve(positions.size());
    size_t kept = 0, next = 0;
    for (size_t i = 0; i < elems.size(); i++) {
        if (next < positions.size() && positions[next] == i) {
            taken.push_back(elems[i]);
            next++;
        } else {
            // kept never exceeds i, so compacting in place overwrites only slots already read.
            elems[kept++] = elems[i];
        }
    }
    elems.resize(kept);
    return taken;
}

void insert_snapshots(const Positions &positions, const Snapshots &snapshots)
{
    // All elements are rebuilt before elems is touched, then placed in one pass.
    std::vector<CElem *> incoming;
    incoming.reserve(snapshots.count());
    for (size_t i = 0; i < snapshots.count(); i++)
        incoming.push_back(snapshots.rebuild(i));
    insert_at(positions, incoming);
}

// The objects are destroyed, and a later undo builds new ones. That is why the history refers to
// elements by position and never by pointer.
void remove_at(const Positions &positions)
{
    for (CElem *elem : take_out(positions))
        delete elem;
}

void restore_in_place(const Positions &positions, const Snapshots &snapshots)
{
    for (size_t i = 0; i < positions.size(); i++)
        snapshots.restore(i, elems[positions[i]]);
}

// Undo is the same operation with the roles swapped: insert and remove mirror each other, modify
// picks the other snapshots, reorder exchanges its two lists.
void apply_change(const Change &change, bool forward)
{
    switch (change.kind) {
    case ChangeKind::insert:
        if (forward)
            insert_snapshots(change.positions, change.after);
        else
            remove_at(change.positions);
        break;
    case ChangeKind::remove:
        if (forward)
            remove_at(change.positions);
        else
            insert_snapshots(change.positions, change.before);
        break;
    case ChangeKind::modify:
        restore_in_place(change.positions, forward ? change.after : change.before);
        break;
    case ChangeKind::reorder:
        // The argument is evaluated first, so insert_at() sees the shortened list. Moving {0} to
        // {2} in A B C D takes out A, leaving B C D, and gives B C A D.
        if (forward)
            insert_at(change.targets, take_out(change.positions));
        else
            insert_at(change.positions, take_out(change.targets));
        break;
    }
}

/* ---- committing ---- */

/* Takes the after-snapshots and forgets the elements that did not change. */
void finish_modify(Change &change)
{
    // Elements are looked up by position at commit time, so those noted must still stand at the
    // same positions when the step closes.
    Positions changed;
    Snapshots before, after;
    for (size_t i = 0; i < change.positions.size(); i++) {
        size_t position = change.positions[i];
        Snapshots now;
        now.add(*elems[position]);
        if (now.same(0, change.before, i))
            continue;
        changed.push_back(position);
        before.add_copy(change.before, i);
        after.add_copy(now, 0);
    }
    // Replaced only after the loop, which still reads the old lists; the three new ones stay
    // parallel, entry by entry.
    change.positions = std::move(changed);
    change.before = std::move(before);
    change.after = std::move(after);
}

// A modify change has to pass through finish_modify() first, as that is what empties its positions
// when nothing differs.
bool change_is_empty(const Change &change)
{
    if (change.kind == ChangeKind::reorder)
        return change.positions == change.targets;
    return change.positions.empty();
}

void discard_redo_steps()
{
    while (steps.size() > applied) {
        total_bytes -= steps.back().bytes;
        steps.pop_back();
    }
}

// Sizes 60, 50, 30 under a budget of 100 lose the first step and stop at 80. The dropped step's
// serial becomes the base, since undo now ends at the state it led to. With nothing applied the
// loop stops: the front step is then the next redo, and later ones build on it.
void drop_oldest_over_budget()
{
    while (total_bytes > budget && steps.size() > 1 && applied > 0) {
        base_serial = steps.front().serial;
        total_bytes -= steps.front().bytes;
        steps.pop_front();
        applied--;
    }
}

// Positions are compared after unchanged elements were dropped, so two steps match by what really
// changed.
bool same_modified_elements(const Step &a, const Step &b)
{
    return a.changes.size() == 1 && b.changes.size() == 1 &&
           a.changes[0].kind == ChangeKind::modify && b.changes[0].kind == ChangeKind::modify &&
           a.changes[0].positions == b.changes[0].positions;
}

/* Joins the new step into the last one when both belong to one run. */
bool merge_into_last(Step &step)
{
    if (!step.mergeable || !may_merge || applied == 0 || applied != steps.size())
        return false;
    Step &last = steps.back();
    // The last step keeps its serial when it grows, so a step that leads to the saved state must
    // not be extended: a changed drawing would then pass for the saved one.
    if (!last.mergeable || last.label != step.label || last.serial == saved_serial ||
        !same_modified_elements(last, step))
        return false;
    total_bytes -= last.bytes;
    // The old before-snapshots stay and only the after side moves on, so nudges from 0 to 1 and
    // from 1 to 2 undo in one go to 0.
    last.changes[0].after = std::move(step.changes[0].after);
    last.picks_after = std::move(step.picks_after);
    last.bytes = step_memory(last);
    total_bytes += last.bytes;
    return true;
}

// The reference is good until the next change is added to the pending step, which may move the
// vector's contents.
Change &open_change(ChangeKind kind)
{
    assert(pending_open);
    pending.changes.push_back(Change{kind, {}, {}, {}, {}});
    return pending.changes.back();
}

} // namespace

// Scanning in drawing order yields ascending positions, as insert_at() and take_out() require.
Positions picked_positions()
{
    Positions picks;
    for (size_t i = 0; i < elems.size(); i++)
        if (elems[i]->selected)
            picks.push_back(i);
    return picks;
}

void history_begin(const char *label, bool mergeable, const Positions *picks_before)
{
    history_commit();
    pending = Step();
    pending.label = label;
    pending.mergeable = mergeable;
    // Both the list and the label are copied here, so the caller's originals need not outlive the
    // call.
    pending.picks_before = picks_before != nullptr ? *picks_before : picked_positions();
    pending_open = true;
}

bool history_is_open()
{
    return pending_open;
}

// Takes the before side now; finish_modify() takes the after side at commit.
void history_note_changes(const Positions &positions)
{
    Change &change = open_change(ChangeKind::modify);
    change.positions = positions;
    for (size_t position : positions)
        change.before.add(*elems[position]);
}

void history_note_picked_changes()
{
    history_note_changes(picked_positions());
}

void history_record_removal(const Positions &positions)
{
    Change &change = open_change(ChangeKind::remove);
    change.positions = positions;
    for (size_t position : positions)
        change.before.add(*elems[position]);
}

// The elements must already be in elems, since their snapshots are read from there for redo.
void history_record_insertion(const Positions &positions)
{
    Change &change = open_change(ChangeKind::insert);
    change.positions = positions;
    for (size_t position : positions)
        change.after.add(*elems[position]);
}

void history_record_reorder(const Positions &from, const Positions &to)
{
    Change &change = open_change(ChangeKind::reorder);
    change.positions = from;
    change.targets = to;
}

void history_commit()
{
    if (!pending_open)
        return;
    pending_open = false;
    // The step is moved out and pending reset before any work, so the recorder is already closed
    // when listeners run.
    Step step = std::move(pending);
    pending = Step();
    for (Change &change : step.changes)
        if (change.kind == ChangeKind::modify)
            finish_modify(change);
    step.changes.erase(std::remove_if(step.changes.begin(), step.changes.end(), change_is_empty),
                       step.changes.end());
    // Leaving here keeps the redo steps and the merging run as they were, and no listener is
    // called. A change of picks alone ends here too.
    if (step.changes.empty())
        return;
    // Spare capacity goes before step_memory() measures the step.
    for (Change &change : step.changes) {
        change.before.shrink();
        change.after.shrink();
    }
    step.picks_after = picked_positions();
    // Redo steps go before the merge test, which requires the last step to be the last applied
    // one.
    discard_redo_steps();
    if (!merge_into_last(step)) {
        step.serial = next_serial++;
        step.bytes = step_memory(step);
        total_bytes += step.bytes;
        steps.push_back(std::move(step));
        applied = steps.size();
        drop_oldest_over_budget();
    }
    may_merge = true;
    notify();
}

void history_close_merging()
{
    may_merge = false;
}

// An open step is committed first, so it is the one undone.
bool history_undo()
{
    history_commit();
    if (applied == 0)
        return false;
    const Step &step = steps[applied - 1];
    // Later changes were recorded against the result of earlier ones, so they are taken back last
    // to first. Testing before the decrement keeps the unsigned index from wrapping in the body.
    for (size_t i = step.changes.size(); i-- > 0;)
        apply_change(step.changes[i], false);
    set_picks(step.picks_before);
    applied--;
    may_merge = false;
    notify();
    return true;
}

bool history_redo()
{
    // Committing an open step that changed something discards the redo steps, and the call then
    // returns false.
    history_commit();
    if (applied == steps.size())
        return false;
    const Step &step = steps[applied];
    for (const Change &change : step.changes)
        apply_change(change, true);
    set_picks(step.picks_after);
    applied++;
    may_merge = false;
    notify();
    return true;
}

// The text belongs to the step, so the pointer must not be kept across calls that can drop steps.
const char *history_undo_label()
{
    return applied > 0 ? steps[applied - 1].label.c_str() : nullptr;
}

const char *history_redo_label()
{
    return applied < steps.size() ? steps[applied].label.c_str() : nullptr;
}

// Commits first, so the saved point covers the open step; ending the run keeps the next change a
// step of its own.
void history_mark_saved()
{
    history_commit();
    saved_serial = current_serial();
    may_merge = false;
    notify();
}

// Changes in a step still open do not count until it is committed.
bool history_is_at_saved()
{
    return current_serial() == saved_serial;
}

// An open step is thrown away here, not committed. Base and saved point share a fresh serial, so
// the drawing counts as saved at once.
void history_clear()
{
    pending_open = false;
    pending = Step();
    steps.clear();
    applied = 0;
    total_bytes = 0;
    base_serial = saved_serial = next_serial++;
    may_merge = false;
    notify();
}

// Null and functions already in the list are ignored, so repeated registration still gives one
// call per event.
void history_set_listener(void (*listener)())
{
    if (listener != nullptr &&
        std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

size_t history_bytes()
{
    return total_bytes;
}

// A smaller budget takes effect at once, but listeners are not told.
void history_set_budget(size_t bytes)
{
    budget = bytes;
    drop_oldest_over_budget();
}

size_t history_undo_count()
{
    return applied;
}

size_t history_redo_count()
{
    return steps.size() - applied;
}
