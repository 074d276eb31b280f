/* The point list every element carries, and the count of live elements. */
#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace
{

/* A polyline holding (1, 1), (2, 2), (3, 3) at indices 0, 1, 2. */
class PointList : public testing::Test
{
  protected:
    void SetUp() override { add_in_list_order(elem, {{1, 1}, {2, 2}, {3, 3}}); }

    CElemLines elem{0};
};

TEST(PointListEmpty, FirstAddedPointIsTheOnlyOne)
{
    CElemLines elem(0);
    elem.addPoint(0, 5, 6);
    EXPECT_EQ(list_points(elem), (Points{{5, 6}}));
    EXPECT_EQ(elem.npoints, 1u);
}

TEST_F(PointList, AddTakesTheGivenIndexAndAnIndexPastTheEndAppends)
{
    // The list holds three points, so 0 inserts before (1, 1), 2 inserts before (3, 3), and 3 is
    // the first index that appends. 4 and 1000 give the same list as 3: an index beyond the count
    // is not refused and leaves no gap.
    struct Case {
        unsigned index;
        Points expected;
    } cases[] = {
        {0, {{9, 9}, {1, 1}, {2, 2}, {3, 3}}}, {1, {{1, 1}, {9, 9}, {2, 2}, {3, 3}}},
        {2, {{1, 1}, {2, 2}, {9, 9}, {3, 3}}}, {3, {{1, 1}, {2, 2}, {3, 3}, {9, 9}}},
        {4, {{1, 1}, {2, 2}, {3, 3}, {9, 9}}}, {1000, {{1, 1}, {2, 2}, {3, 3}, {9, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        // addPoint changes its list, so each case works on a new copy of elem's three points; with
        // a shared list the second case would start from four.
        CElemLines probe(0);
        add_in_list_order(probe, list_points(elem));
        probe.addPoint(c.index, 9, 9);
        EXPECT_EQ(list_points(probe), c.expected);
        EXPECT_EQ(probe.npoints, 4u);
    }
}

TEST(PointListEmpty, AddAtOneOnAOnePointListAppends)
{
    CElemLines elem(0);
    elem.addPoint(0, 1, 1);
    elem.addPoint(1, 2, 2);
    EXPECT_EQ(list_points(elem), (Points{{1, 1}, {2, 2}}));
}

TEST_F(PointList, DeleteRemovesTheNodeAtTheIndex)
{
    struct Case {
        unsigned index;
        Points expected;
    } cases[] = {
        {0, {{2, 2}, {3, 3}}},
        {1, {{1, 1}, {3, 3}}},
        {2, {{1, 1}, {2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        CElemLines probe(0);
        add_in_list_order(probe, list_points(elem));
        EXPECT_TRUE(probe.delPoint(c.index));
        EXPECT_EQ(list_points(probe), c.expected);
        EXPECT_EQ(probe.npoints, 2u);
    }
}

TEST_F(PointList, IndexOutOfRangeYieldsFalseAndChangesNothing)
{
    const Points before = list_points(elem);
    // 3 is the first index past the last node. 0xffffffff is the largest 32-bit unsigned value: a
    // bounds check that adds one to it wraps to 0, and one that converts it to int sees -1.
    for (unsigned index : {3u, 4u, 0xffffffffu}) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        // Neither value occurs in the list, so a getPoint that writes its outputs before it
        // returns false would show.
        double x = -7, y = -8;
        EXPECT_FALSE(elem.delPoint(index));
        EXPECT_FALSE(elem.movePoint(index, 50, 50));
        EXPECT_FALSE(elem.getPoint(index, &x, &y));
        EXPECT_EQ(x, -7);
        EXPECT_EQ(y, -8);
        EXPECT_EQ(list_points(elem), before);
        EXPECT_EQ(elem.npoints, 3u);
    }
}

TEST(PointListEmpty, EveryIndexIsOutOfRange)
{
    CElemLines elem(0);
    double x = -7, y = -8;
    EXPECT_FALSE(elem.delPoint(0));
    EXPECT_FALSE(elem.movePoint(0, 1, 1));
    EXPECT_FALSE(elem.getPoint(0, &x, &y));
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -8);
    EXPECT_EQ(elem.points, nullptr);
    EXPECT_EQ(elem.npoints, 0u);
}

TEST_F(PointList, MoveAndGetReachTheNodeAtTheIndex)
{
    // y is the negated x, so swapped coordinates would fail here.
    EXPECT_TRUE(elem.movePoint(2, 30, -30));
    double x = 0, y = 0;
    EXPECT_TRUE(elem.getPoint(2, &x, &y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -30);
    EXPECT_TRUE(elem.getPoint(0, &x, &y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(list_points(elem), (Points{{1, 1}, {2, 2}, {30, -30}}));
}

TEST_F(PointList, AllocRebuildsNpointsNodesAndDeallocKeepsTheCount)
{
    // npoints is the input of allocPoints: set to 5 while three nodes exist, it must give a list
    // of 5, not 8, so the old nodes do not stay in it.
    elem.npoints = 5;
    elem.allocPoints();
    EXPECT_EQ(list_points(elem).size(), 5u);

    // The nodes go but npoints stays 5, so count and list disagree until the next allocPoints; a
    // loop up to npoints must not run in between.
    elem.deallocPoints();
    EXPECT_EQ(elem.points, nullptr);
    EXPECT_EQ(elem.npoints, 5u);
}

TEST_F(PointList, AllocWithNoPointsLeavesAnEmptyList)
{
    // Three nodes still exist when the count becomes 0, so allocPoints has to drop them, not
    // return early with the old list.
    elem.npoints = 0;
    elem.allocPoints();
    EXPECT_EQ(elem.points, nullptr);
    EXPECT_EQ(elem.npoints, 0u);
}

TEST(ElementConstruction, StartsVisibleUnpickedUngroupedSolidAndOnePointWide)
{
    for (Kind kind : {Kind::lines, Kind::polygon, Kind::ellipse}) {
        SCOPED_TRACE(kind_name(kind));
        std::unique_ptr<CElem> elem = make_elem(kind);
        EXPECT_EQ(elem->points, nullptr);
        EXPECT_EQ(elem->npoints, 0u);
        EXPECT_EQ(elem->reserved, 0u);
        EXPECT_EQ(elem->selected, 0);
        EXPECT_EQ(elem->visible, 1);
        EXPECT_EQ(elem->group, 0);
        EXPECT_EQ(elem->width, 1);
        EXPECT_EQ(elem->dash, CElem::DASH_SOLID);
        EXPECT_EQ(elem->filled, 0);
    }
    EXPECT_EQ(CElemLines(0).kind, 0);
    EXPECT_EQ(CElemEllipse().kind, 1);
    EXPECT_EQ(CElemPolygon(0).kind, 3);
}

TEST(ElementConstruction, PolylineAndPolygonMakeTheNodesTheyAreGiven)
{
    CElemLines lines(4);
    CElemPolygon polygon(3);
    EXPECT_EQ(lines.npoints, 4u);
    EXPECT_EQ(list_points(lines).size(), 4u);
    EXPECT_EQ(polygon.npoints, 3u);
    EXPECT_EQ(list_points(polygon).size(), 3u);
}

TEST(ElementConstruction, ElemcntCountsLiveElementsOfEveryKind)
{
    // The counter is static and shared by the whole program, so the checks are relative to its
    // value here, not to 0.
    const int32_t start = CElem::elemcnt;
    {
        CElemLines lines(2);
        CElemEllipse ellipse;
        EXPECT_EQ(CElem::elemcnt, start + 2);
        CElem *polygon = new CElemPolygon(3);
        EXPECT_EQ(CElem::elemcnt, start + 3);
        delete polygon; /* through the base, as the list operations do */
        EXPECT_EQ(CElem::elemcnt, start + 2);
    }
    EXPECT_EQ(CElem::elemcnt, start);
}

} // namespace
