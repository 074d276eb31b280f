/*
 * The operations over a whole drawing: drawing with handles, picking by a
 * click and by a rectangle, grouping, ungrouping, moving and deleting.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

/* The Select tool's at zoom 1: drawn within 5 units, or a pick point within 10. */
const CElem::tPickReach REACH = {5, 100};

/* Three upright lines 40 long, far apart, at x = 0, 100 and 200; the first
 * one is picked. */
class ThreeLines : public testing::Test
{
  protected:
    // Gtest makes a new fixture for each test, so the lines are built anew and what one test picks
    // or hides does not reach the next.
    void SetUp() override
    {
        for (double x : {0.0, 100.0, 200.0})
            drawing.add(Kind::lines, {{x, 0}, {x, 40}});
        drawing.list[0]->selected = 1;
    }

    /* Back to the picks SetUp() made. */
    void reset_picks()
    {
        // Clears every mark and not just the first line's, because a case may have picked any
        // element, also one the test added after SetUp().
        for (CElem *elem : drawing.list)
            elem->selected = 0;
        drawing.list[0]->selected = 1;
    }

    Drawing drawing;
};

// With no elements each operation must return 0 and leave the list empty, even for a rectangle
// that covers a very large area.
TEST(EmptyDrawing, EveryOperationReturnsZero)
{
    Drawing drawing;
    EXPECT_EQ(CElem::selectElems(drawing.list, 0, 0, false, REACH), 0);
    EXPECT_EQ(CElem::selectElemsInside(drawing.list, -1e9, -1e9, 1e9, 1e9, false, false), 0);
    EXPECT_EQ(CElem::groupElems(drawing.list), 0);
    EXPECT_EQ(CElem::ungroupElems(drawing.list), 0);
    EXPECT_EQ(CElem::moveElems(drawing.list, 16, -16), 0);
    EXPECT_EQ(CElem::delElems(drawing.list), 0);
    EXPECT_TRUE(drawing.list.empty());
}

// A click hits an element if it is near one of its pick points or near what is drawn. The cases
// sit on both sides of these limits, with and without adding to the earlier picks.
TEST_F(ThreeLines, ClickPicksWhatIsStrictlyWithinTheTolerance)
{
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{300, 0}}));
    // The box is measured and not written as numbers, since its size depends on the font. The
    // anchor is the box's upper left corner, so with the anchor at y = 0 the height is also the
    // bottom edge.
    const double right = 300 + text.boxWidth(), bottom = text.boxHeight();
    // The number marked is what the call returns: the elements this click hit. In "additive hit"
    // it is 1 although two elements are picked afterwards.
    struct Case {
        const char *what;
        double x, y;
        bool add;
        int marked;
        // One entry for each element in list order: the three lines and then the text. At 209.99
        // the squared distance to the end at 200 is 99.8, below 100, so it hits; at 10 it is
        // exactly 100 and does not. The point (100, 20) is 20 from both ends and hits only because
        // it lies on the drawn line.
        std::vector<bool> picks;
    } cases[] = {
        {"on a vertex", 100, 40, false, 1, {false, true, false, false}},
        {"just within reach", 209.99, 40, false, 1, {false, false, true, false}},
        {"exactly at the tolerance", 10, 0, false, 0, {false, false, false, false}},
        {"segment middle, far from vertices", 100, 20, false, 1, {false, true, false, false}},
        {"nothing hit unpicks everything", 50, 50, false, 0, {false, false, false, false}},
        {"additive hit keeps the others", 200, 0, true, 1, {true, false, true, false}},
        {"additive miss changes nothing", 50, 50, true, 0, {true, false, false, false}},
        {"near a text's anchor", 302, 3, false, 1, {false, false, false, true}},
        {"near a text's far corner", right - 3, bottom + 2, false, 1, {false, false, false, true}},
        {"a text's middle is in its box",
         (300 + right) / 2,
         bottom / 2,
         false,
         1,
         {false, false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change the picks, and the additive ones depend on the first line being picked,
        // so each starts from the same state.
        reset_picks();
        EXPECT_EQ(CElem::selectElems(drawing.list, c.x, c.y, c.add, REACH), c.marked);
        EXPECT_EQ(drawing.picks(), c.picks);
    }
}

// Hiding an element protects it from being hit but not from losing its mark: a click that does not
// add clears all marks first, also those of hidden elements.
TEST_F(ThreeLines, InvisibleElementIsNotHitButANonAdditivePickUnpicksIt)
{
    drawing.list[1]->visible = 0;
    drawing.list[1]->selected = 1;
    EXPECT_EQ(CElem::selectElems(drawing.list, 100, 0, false, REACH), 0);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, false, false}));

    // The rectangle holds the hidden line completely, so only its being invisible keeps it from
    // being picked.
    EXPECT_EQ(CElem::selectElemsInside(drawing.list, 90, -5, 110, 45, false, true), 0);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, false, false}));
}

// The click hits the first line only, but the mark spreads to all elements with its group number,
// the hidden one included, and the count covers them all.
TEST_F(ThreeLines, ClickOnOneMemberPicksTheWholeGroupInvisibleMembersToo)
{
    drawing.add(Kind::lines, {{300, 0}, {300, 40}});
    for (int i : {0, 2, 3})
        drawing.list[i]->group = 7;
    drawing.list[3]->visible = 0;

    EXPECT_EQ(CElem::selectElems(drawing.list, 0, 0, false, REACH), 3);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, false, true, true}));

    // The second line has group 0, which means no group, so it is picked alone and the group's
    // marks are cleared.
    EXPECT_EQ(CElem::selectElems(drawing.list, 100, 0, false, REACH), 1);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, true, false, false}));
}

// The point (2, 0) is 2 from the start of the first line and 3 from that of the second, so both
// are hit. The result must be 2 and not 4, as it would be if each hit counted the whole group
// again.
TEST(GroupPicking, GroupHitThroughTwoMembersCountsEachMemberOnce)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{0, 0}, {50, 0}}, 3);
    drawing.add(Kind::lines, {{5, 0}, {50, 50}}, 3);
    EXPECT_EQ(CElem::selectElems(drawing.list, 2, 0, false, REACH), 2);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, true}));
}

// With "whole" all pick points must lie in the rectangle; without it, touching the element is
// enough. The corners may come in any order, as a drag can go in any direction.
TEST_F(ThreeLines, RectanglePicksByPickPointsWholeOrPartly)
{
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{300, 0}}));
    const double right = 300 + text.boxWidth(), bottom = text.boxHeight();
    // A strip 2 wide around this x crosses the text's box without holding any of its corners. It
    // picks the text partly, which a test of the corners alone would miss, and does not pick it
    // whole.
    const double middle = (300 + right) / 2;
    // For "one end in" the rectangle reaches from y = -5 to 10, so it holds the ends at y = 0 but
    // not those at 40. "Bounds count" has no width at all and still holds the line that lies on
    // its edge.
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        bool add, whole;
        int marked;
        std::vector<bool> picks;
    } cases[] = {
        {"whole line inside", -5, -5, 5, 45, false, true, 1, {true, false, false, false}},
        {"dragged up and left", 205, 45, 95, -5, false, true, 2, {false, true, true, false}},
        {"one end in, whole", 95, -5, 205, 10, false, true, 0, {false, false, false, false}},
        {"one end in, partly", 95, -5, 205, 10, false, false, 2, {false, true, true, false}},
        {"bounds count", 0, 0, 0, 40, false, true, 1, {true, false, false, false}},
        {"additive keeps earlier picks",
         195,
         -5,
         205,
         45,
         true,
         true,
         1,
         {true, false, true, false}},
        {"empty rectangle unpicks", 40, 40, 60, 60, false, false, 0, {false, false, false, false}},
        {"a text's box inside", 300, 0, right, bottom, false, true, 1, {false, false, false, true}},
        {"across a text's middle, partly",
         middle - 1,
         -20,
         middle + 1,
         bottom + 20,
         false,
         false,
         1,
         {false, false, false, true}},
        {"across a text's middle, whole",
         middle - 1,
         -20,
         middle + 1,
         bottom + 20,
         false,
         true,
         0,
         {false, false, false, false}},
        {"beside a text's box",
         right + 1,
         -5,
         right + 50,
         bottom + 5,
         false,
         false,
         0,
         {false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_picks();
        EXPECT_EQ(CElem::selectElemsInside(drawing.list, c.x1, c.y1, c.x2, c.y2, c.add, c.whole),
                  c.marked);
        EXPECT_EQ(drawing.picks(), c.picks);
    }
}

// The other member is at x = 200, far outside the rectangle. Even with "whole" it is picked: the
// condition applies to the member that is hit, not to the group as a unit.
TEST_F(ThreeLines, RectangleAroundOneMemberPicksTheWholeGroup)
{
    drawing.list[0]->group = 2;
    drawing.list[2]->group = 2;
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "partly");
        EXPECT_EQ(CElem::selectElemsInside(drawing.list, -5, -5, 5, 45, false, whole), 2);
        EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, false, true}));
    }
}

/* ---- grouping ---- */

/* Five lines: groups 2 and 4 in use, nothing picked. */
class Groups : public testing::Test
{
  protected:
    void SetUp() override
    {
        /* A text among them: grouping does not depend on the kind. */
        for (int32_t group : {2, 0, 4, 0, 0})
            drawing.add(group == 4 ? Kind::text : Kind::lines, {{0, 0}, {1, 1}}, group);
    }

    // Replaces the picks instead of adding to them, so a test can call it several times and each
    // call names the full set.
    void pick(std::initializer_list<int> indices)
    {
        for (CElem *elem : drawing.list)
            elem->selected = 0;
        for (int i : indices)
            drawing.list[i]->selected = 1;
    }

    Drawing drawing;
};

// The highest number in use is 4, so the first new group is 5, and after that the next is 6. The
// call returns how many elements were grouped, not the number. Element 0 leaves group 2 for the
// new one, as an element has a single group number.
TEST_F(Groups, NewGroupTakesANumberAboveEveryNumberInUse)
{
    pick({0, 1, 3});
    EXPECT_EQ(CElem::groupElems(drawing.list), 3);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{5, 5, 4, 5, 0}));

    pick({2, 4});
    EXPECT_EQ(CElem::groupElems(drawing.list), 2);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{5, 5, 6, 5, 6}));
}

// Element 2, which holds the 4, is hidden and not picked. If only the picked ones counted, the
// highest would be 2 and the new number 3, and a later group could run into the 4.
TEST_F(Groups, NumbersOfUnpickedAndInvisibleElementsCountToo)
{
    drawing.list[2]->visible = 0;
    pick({0, 1});
    EXPECT_EQ(CElem::groupElems(drawing.list), 2);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{5, 5, 4, 0, 0}));
}

// A group of one makes no sense, so the call returns 0 and the element ends with group 0. For
// element 2 this means that it loses the number 4 it had; element 0 is not picked and keeps its 2.
TEST_F(Groups, ASinglePickedElementIsLeftUngrouped)
{
    for (int index : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "element " << index);
        pick({index});
        EXPECT_EQ(CElem::groupElems(drawing.list), 0);
        EXPECT_EQ(drawing.list[index]->group, 0);
    }
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{2, 0, 0, 0, 0}));
}

TEST_F(Groups, NothingPickedGroupsNothing)
{
    EXPECT_EQ(CElem::groupElems(drawing.list), 0);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{2, 0, 4, 0, 0}));
}

// The result is 2 because it counts the picked elements, also element 1, which had no group to
// leave.
TEST_F(Groups, UngroupClearsThePickedOnesAndKeepsThemPicked)
{
    pick({0, 1});
    EXPECT_EQ(CElem::ungroupElems(drawing.list), 2);
    EXPECT_EQ(drawing.groups(), (std::vector<int32_t>{0, 0, 4, 0, 0}));
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, true, false, false, false}));
}

/* ---- moving and deleting ---- */

TEST(MoveElems, MovesEveryPointOfEveryPickedElementAndNothingElse)
{
    // The picked elements are a polygon, a hidden ellipse, a line without points and a text. All
    // four count as moved, even the one with nothing to move, so the result is 4.
    Drawing drawing;
    drawing.add(Kind::polygon, {{0, 0}, {30, 0}, {0, 40}}, 0, true);
    drawing.add(Kind::lines, {{5, 5}, {6, 6}});
    drawing.add(Kind::ellipse, {{100, 100}, {130, 80}}, 0, true).visible = 0;
    drawing.add(Kind::lines, {}, 0, true);
    drawing.add(Kind::text, {{7, 8}}, 0, true);
    drawing.add(Kind::text, {{9, 9}});

    EXPECT_EQ(CElem::moveElems(drawing.list, 16, -16), 4);

    // A move adds the offsets to each point: (0, 40) becomes (0 + 16, 40 - 16) = (16, 24).
    EXPECT_EQ(list_points(*drawing.list[0]), (Points{{16, -16}, {46, -16}, {16, 24}}));
    EXPECT_EQ(list_points(*drawing.list[1]), (Points{{5, 5}, {6, 6}}));
    EXPECT_EQ(list_points(*drawing.list[2]), (Points{{116, 84}, {146, 64}}));
    EXPECT_EQ(list_points(*drawing.list[3]), Points{});
    EXPECT_EQ(list_points(*drawing.list[4]), (Points{{23, -8}}));
    EXPECT_EQ(list_points(*drawing.list[5]), (Points{{9, 9}}));
}

TEST(DelElems, DeletesThePickedElementsAndKeepsTheOrderOfTheRest)
{
    // Adjacent picks matter because erasing one element shifts the next into its place, where a
    // loop that simply steps on would skip it.
    struct Case {
        const char *what;
        std::vector<bool> picked;
    } cases[] = {
        {"two adjacent", {false, true, true, false, false}},
        {"first and last", {true, false, false, false, true}},
        {"every other", {true, false, true, false, true}},
        {"all", {true, true, true, true, true}},
        {"none", {false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing drawing;
        // Holds the addresses of the elements that must stay, so the later comparison checks both
        // their order and that they are the same objects.
        std::vector<CElem *> survivors;
        for (size_t i = 0; i < c.picked.size(); i++) {
            Kind kind = i % 2 == 0 ? Kind::lines : Kind::text;
            CElem &elem = drawing.add(kind, {{double(i), 0}}, 0, c.picked[i]);
            if (!c.picked[i])
                survivors.push_back(&elem);
        }
        // The count covers all live elements of the program, so only the change from here on is
        // compared. It shows that the picked elements were really destroyed and not just taken out
        // of the list.
        const int32_t live = CElem::elemcnt;
        int deleted = static_cast<int>(c.picked.size() - survivors.size());

        EXPECT_EQ(CElem::delElems(drawing.list), deleted);
        EXPECT_EQ(drawing.list, survivors);
        EXPECT_EQ(CElem::elemcnt, live - deleted);
    }
}

} // namespace

/* A move never takes an element past the coordinate limit, so its snapshot (the history's and
 * the clipboard's) always loads again. */
TEST(CoordinateLimit, MovesStopAtTheLimitAndTheSnapshotLoads)
{
    const double limit = CElem::COORDINATE_LIMIT;
    Drawing drawing;
    // The first point is 1 away from the limit on both axes. The move by (16, -16) would carry it
    // past both, and the second move is three times the limit in a single step.
    drawing.add(Kind::lines, {{limit - 1, -limit + 1}, {limit - 1, 0}});
    drawing.list[0]->selected = 1;
    CElem::moveElems(drawing.list, 16, -16);
    CElem::moveElems(drawing.list, 0, -3 * limit);
    CElem &line = *drawing.list[0];
    for (unsigned i = 0; i < line.npoints; i++) {
        double x, y;
        // The coordinates are set only by a successful call, so a failure must end the test before
        // they are compared.
        ASSERT_TRUE(line.getPoint(i, &x, &y));
        EXPECT_LE(std::fabs(x), limit) << i;
        EXPECT_LE(std::fabs(y), limit) << i;
    }
    int length = 0;
    // The buffer comes from the C allocator and belongs to the caller, so it is released with
    // free(), while the loaded element needs delete. Deleting a null copy does nothing, so the
    // check before it need not end the test.
    unsigned char *snapshot = line.save(&length);
    CElem *copy = CElem::fromSnapshot(snapshot, size_t(length));
    EXPECT_NE(copy, nullptr);
    delete copy;
    free(snapshot);
}
