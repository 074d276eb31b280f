/* The undo history over elems: replay, merging, the memory budget and the saved point. */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model/history.h"
#include "main.h"
#include "model_fixtures.h"

namespace
{

/* The whole drawing, element by element, as snapshot bytes. */
std::vector<std::string> drawing_state()
{
    std::vector<std::string> state;
    for (const CElem *elem : elems) {
        // The bytes may contain zeros, so the string is built from the length and not as C text.
        // The buffer belongs to the caller and is released with free().
        int length = 0;
        unsigned char *s = elem->save(&length);
        state.emplace_back(reinterpret_cast<char *>(s), size_t(length));
        free(s);
    }
    return state;
}

// The listener is a plain function with no state of its own, so it counts in a global; the test
// sets this to 0 before it starts counting.
int listener_calls = 0;
void count_call()
{
    listener_calls++;
}

// Starts each test with five triangles, an empty history and a large budget.
class History : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A test may lower the budget, and the setting outlasts it, so each one starts again from
        // 64 << 20, which is 67,108,864 bytes.
        history_set_budget(size_t(64) << 20);
        for (int i = 0; i < 5; i++)
            add(Kind::polygon, {{double(i), 0}, {double(i), 10}, {double(i) + 5, 5}});
        // Comes after the triangles are added, so that they are the starting state and not
        // something to undo.
        history_clear();
    }
    void TearDown() override
    {
        for (CElem *elem : elems)
            delete elem;
        elems.clear();
        history_clear();
    }
    // Adds without recording; a test that wants a step has to record the insertion itself. The
    // reference is to the element and not to its place in the list, so it stays valid when the
    // list grows.
    static CElem &add(Kind kind, const Points &points)
    {
        elems.push_back(make_elem(kind, points).release());
        return *elems.back();
    }
    static void pick_only(std::initializer_list<size_t> positions)
    {
        for (CElem *elem : elems)
            elem->selected = 0;
        for (size_t position : positions)
            elems[position]->selected = 1;
    }
    // One complete step: begin, note the picked elements while they are unchanged, move them,
    // commit. Steps may merge by default, so tests that count separate steps pass false.
    static void nudge_picked(double dx, const char *label = "Nudge", bool mergeable = true)
    {
        history_begin(label, mergeable);
        history_note_picked_changes();
        CElem::moveElems(elems, dx, 0);
        history_commit();
    }
    /* Undoes everything, checks the start, redoes everything, checks the end. */
    static void expect_replay(const std::vector<std::string> &start)
    {
        // Taken before the first undo, as the state that the redos have to reach again.
        std::vector<std::string> end = drawing_state();
        while (history_undo()) {
        }
        EXPECT_EQ(drawing_state(), start);
        // The count of living elements must match the list, which shows elements that a replay
        // leaked or deleted twice.
        EXPECT_EQ(CElem::elemcnt, int32_t(elems.size()));
        while (history_redo()) {
        }
        EXPECT_EQ(drawing_state(), end);
    }
};

TEST_F(History, EveryKindOfChangeReplaysExactlyBackAndForth)
{
    pick_only({1, 3});
    std::vector<std::string> start = drawing_state();
    nudge_picked(7, "Move", false);

    history_begin("Restyle");
    history_note_picked_changes();
    elems[1]->width = 9;
    elems[3]->fg = {1, 2, 3};
    history_commit();

    history_begin("Delete");
    // Recorded before the deletion, while the positions still point at the elements to be kept for
    // undo.
    history_record_removal(picked_positions());
    CElem::delElems(elems);
    history_commit();

    add(Kind::ellipse, {{1, 1}, {4, 4}}).selected = 1;
    history_begin("Draw Ellipse");
    // Recorded after the element is in the list, the other way round from a removal.
    history_record_insertion({elems.size() - 1});
    history_commit();

    // Two of five were deleted and the ellipse added, so position 3 is the ellipse.
    pick_only({0, 3});
    history_begin("Raise");
    // A reorder needs the positions before and after, so the old ones are saved before the
    // elements are raised.
    Positions from = picked_positions();
    CElem::raiseElems(elems);
    history_record_reorder(from, picked_positions());
    history_commit();

    EXPECT_EQ(history_undo_count(), 5u);
    EXPECT_STREQ(history_undo_label(), "Raise");
    expect_replay(start);
}

TEST_F(History, UndoBringsBackThePicksOfThatMoment)
{
    pick_only({2});
    nudge_picked(3);
    pick_only({0, 4}); /* picking alone is no step */
    ASSERT_TRUE(history_undo());
    for (size_t i = 0; i < elems.size(); i++)
        EXPECT_EQ(elems[i]->selected, i == 2 ? 1 : 0) << i;
    ASSERT_TRUE(history_redo());
    for (size_t i = 0; i < elems.size(); i++)
        EXPECT_EQ(elems[i]->selected, i == 2 ? 1 : 0) << i;
}

// Covers both ways to change nothing: no element picked, and a picked element moved by 0.
TEST_F(History, AStepThatChangedNothingIsNoStep)
{
    pick_only({});
    nudge_picked(5, "Move", false);
    pick_only({1});
    nudge_picked(0, "Move", false);
    EXPECT_EQ(history_undo_count(), 0u);
    EXPECT_EQ(history_undo_label(), nullptr);
    EXPECT_FALSE(history_undo());
}

TEST_F(History, ANewStepAfterAnUndoDropsTheRedoSteps)
{
    pick_only({0});
    nudge_picked(1, "Move", false);
    nudge_picked(1, "Move", false);
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(history_redo_count(), 1u);
    EXPECT_STREQ(history_redo_label(), "Move");
    nudge_picked(2, "Other", false);
    EXPECT_EQ(history_redo_count(), 0u);
    EXPECT_FALSE(history_redo());
    // Of the two moves one was undone and dropped, so the other move and the new step remain.
    EXPECT_EQ(history_undo_count(), 2u);
}

TEST_F(History, ARunOfMergeableStepsOnTheSameElementsIsOneStep)
{
    pick_only({1});
    std::vector<std::string> start = drawing_state();
    for (int i = 0; i < 10; i++)
        nudge_picked(1);
    EXPECT_EQ(history_undo_count(), 1u);

    pick_only({2});
    nudge_picked(1); /* other elements: a step of its own */
    EXPECT_EQ(history_undo_count(), 2u);
    nudge_picked(1, "Width");
    EXPECT_EQ(history_undo_count(), 3u) << "another name";

    // The drawing is the same after this pair; only the run of merging has ended.
    history_undo();
    history_redo();
    nudge_picked(1, "Width");
    EXPECT_EQ(history_undo_count(), 4u) << "an undo ends the run";

    // Merging into the saved step would change what the saved point stands for, so the next nudge
    // has to be a step of its own.
    history_mark_saved();
    nudge_picked(1, "Width");
    EXPECT_EQ(history_undo_count(), 5u) << "the saved point ends the run";
    history_close_merging();
    nudge_picked(1, "Width");
    EXPECT_EQ(history_undo_count(), 6u);
    expect_replay(start);
}

TEST_F(History, TheBudgetDropsTheOldestStepsAndKeepsTheNewest)
{
    pick_only({0});
    nudge_picked(1, "Move", false);
    size_t one_step = history_bytes();
    // Room for three equal steps, so of the 21 made here the oldest 18 have to go.
    history_set_budget(one_step * 3);
    for (int i = 0; i < 20; i++)
        nudge_picked(1, "Move", false);
    EXPECT_LE(history_bytes(), one_step * 3);
    EXPECT_EQ(history_undo_count(), 3u);

    history_set_budget(1);
    EXPECT_EQ(history_undo_count(), 1u) << "the newest step stays, whatever it costs";
    double x_before = 0, x_after = 0, y = 0;
    // Read before the undo; the same point read after it has to lie exactly 1 to the left.
    elems[0]->getPoint(0, &x_after, &y);
    ASSERT_TRUE(history_undo());
    elems[0]->getPoint(0, &x_before, &y);
    EXPECT_EQ(x_after - x_before, 1.0);
}

TEST_F(History, AOneElementStepCostsTheSameInAnyDrawing)
{
    pick_only({0});
    nudge_picked(1, "Move", false);
    size_t small = history_bytes();
    history_clear();
    // These are triangles like the first five, so the step on element 7 can be compared byte for
    // byte with the one on element 0.
    for (int i = 0; i < 20000; i++)
        add(Kind::polygon, {{double(i), 1}, {2, 3}, {4, 5}});
    pick_only({7});
    nudge_picked(1, "Move", false);
    EXPECT_EQ(history_bytes(), small) << "the other elements are not copied";
    EXPECT_LT(small, 1024u);
}

// The saved point lies after the first step. Undo and redo may leave it and come back, but a new
// step made from before it drops the branch it was on, and then no position counts as saved.
TEST_F(History, TheSavedPointFollowsUndoAndIsLostWithItsBranch)
{
    EXPECT_TRUE(history_is_at_saved()) << "a cleared history is saved";
    pick_only({0});
    nudge_picked(1, "Move", false);
    EXPECT_FALSE(history_is_at_saved());
    history_mark_saved();
    nudge_picked(1, "Move", false);
    EXPECT_FALSE(history_is_at_saved());
    history_undo();
    EXPECT_TRUE(history_is_at_saved());
    history_undo();
    EXPECT_FALSE(history_is_at_saved());
    history_redo();
    EXPECT_TRUE(history_is_at_saved());

    history_undo();
    nudge_picked(5, "Other", false); /* the saved state can no longer be reached */
    history_undo();
    EXPECT_FALSE(history_is_at_saved());
    while (history_redo()) {
    }
    EXPECT_FALSE(history_is_at_saved());
}

TEST_F(History, TheSavedPointSurvivesDroppedStepsBeforeIt)
{
    pick_only({0});
    nudge_picked(1, "Move", false);
    size_t one_step = history_bytes();
    nudge_picked(1, "Move", false);
    history_mark_saved();
    // The saved point follows two steps, and the budget holds two. The two later nudges push out
    // both steps before it, so it becomes the oldest state that undo can reach and must still be
    // recognised there.
    history_set_budget(one_step * 2);
    nudge_picked(1, "Move", false);
    nudge_picked(1, "Move", false);
    EXPECT_EQ(history_undo_count(), 2u);
    history_undo();
    history_undo();
    EXPECT_TRUE(history_is_at_saved());
    EXPECT_FALSE(history_undo());
}

TEST_F(History, TheListenerHearsOfEveryChange)
{
    history_set_listener(count_call);
    history_set_listener(count_call); /* once is enough */
    listener_calls = 0;
    pick_only({1});
    nudge_picked(1, "Move", false);
    history_undo();
    history_redo();
    history_mark_saved();
    history_clear();
    // One call each for the committed nudge, undo, redo, marking as saved and clearing.
    // Registering the listener twice must not double them.
    EXPECT_EQ(listener_calls, 5);
}

TEST_F(History, NewOfTheWholeDrawingComesBackInItsOrder)
{
    elems[2]->group = 4;
    elems[3]->group = 4;
    // The groups were set directly on the elements, so the history is cleared to make them part of
    // the start.
    history_clear();
    std::vector<std::string> start = drawing_state();
    history_begin("New");
    Positions all;
    for (size_t i = 0; i < elems.size(); i++)
        all.push_back(i);
    // The history has to take what it needs while the elements still exist; they are deleted right
    // after this.
    history_record_removal(all);
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_commit();
    EXPECT_EQ(CElem::elemcnt, 0);
    expect_replay(start);
}

} // namespace
