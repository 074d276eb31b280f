/*
 * Flips, quarter turns, alignment and distribution of the picked elements,
 * checked by their geometry: every kind keeps its shape (an ellipse stays
 * upright, its box turned), groups move as one, and inverse commands give
 * the drawing back exactly.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/CElemPath.h"
#include "model/arrange.h"
#include "model_fixtures.h"

namespace
{

// Turns each element's snapshot into a byte string, so two states of a whole drawing can be
// compared with ==. The comparison is exact: one changed bit in a coordinate, a width or anything
// else the snapshot holds makes the states differ.
std::vector<std::string> state_of(const std::vector<CElem *> &list)
{
    std::vector<std::string> state;
    for (const CElem *elem : list) {
        int length = 0;
        unsigned char *bytes = elem->save(&length);
        // The length is passed explicitly because a snapshot is binary: a zero byte inside it must
        // not end the string. The string copies the bytes, so the buffer from save() can be freed
        // right after.
        state.emplace_back(reinterpret_cast<char *>(bytes), size_t(length));
        free(bytes);
    }
    return state;
}

/* A curved, closed path inside the box (100, 0) to (160, 40). */
CElem *curved_path()
{
    // The path is allocated with new and handed over as a bare pointer; the one caller puts it
    // straight into a drawing's list.
    auto *path = new CElemPath();
    path->moveTo({100, 0});
    // Both coordinates only grow along this curve (x control values 100, 130, 160, 160 and y 0, 0,
    // 10, 40), so it stays between its end points and the path's box is exactly 60 by 40.
    path->cubicTo({130, 0}, {160, 10}, {160, 40});
    path->lineTo({100, 40});
    path->close();
    return path;
}

/* One picked element of every kind. */
class EveryKind : public testing::Test
{
  protected:
    // The order of the additions matters, because the tests address the elements by index: 0
    // lines, 1 polygon, 2 ellipse, 3 text, 4 path.
    void SetUp() override
    {
        drawing.add(Kind::lines, {{0, 0}, {10, 0}, {10, 20}}, 0, true);
        drawing.add(Kind::polygon, {{20, 0}, {60, 0}, {60, 20}}, 0, true);
        // The first point is the centre and the second a corner of the box, so (80, 10) and (110,
        // 20) give an ellipse 60 wide and 20 high.
        drawing.add(Kind::ellipse, {{80, 10}, {110, 20}}, 0, true);
        drawing.add(Kind::text, {{200, 0}}, 0, true);
        // The path goes into the list directly instead of through add(), so its selected flag is
        // set by hand to make it a pick like the other four.
        drawing.list.push_back(curved_path());
        drawing.list.back()->selected = 1;
    }

    Drawing drawing;
};

// Joins the boxes of the picked elements only. It is worked out here from element_box(),
// independently of the commands under test, so it can serve as the expected value for them.
Bounds picks_box(const std::vector<CElem *> &list)
{
    Bounds box;
    for (const CElem *elem : list)
        if (elem->selected)
            box.add(element_box(*elem));
    return box;
}

TEST_F(EveryKind, FlipMirrorsEveryPointAboutTheCommonBox)
{
    const Bounds box = picks_box(drawing.list);
    // This is the sum of the two edges, twice the position of the mirror line, so a point x lands
    // at axis - x. In a box from 0 to 210, for example, x = 10 goes to 200.
    const double axis = box.min_x + box.max_x;
    std::vector<Points> before;
    for (const CElem *elem : drawing.list)
        before.push_back(list_points(*elem));
    // Also a sum of two edges, not a halved middle. Mirroring the box gives (axis - max) + (axis -
    // min), hence the 2 * axis - text_middle expected below.
    double text_middle =
        (element_box(*drawing.list[3]).min_x + element_box(*drawing.list[3]).max_x);
    EXPECT_EQ(flip_picked(drawing.list, Flip::horizontal), 5);
    // Index 3, the text, is left out here: its box moves to the mirrored place but its point does
    // not mirror, so it gets its own checks after the loop.
    for (size_t i : {0, 1, 2, 4}) {
        SCOPED_TRACE(i);
        Points now = list_points(*drawing.list[i]);
        ASSERT_EQ(now.size(), before[i].size());
        for (size_t p = 0; p < now.size(); p++)
            EXPECT_EQ(now[p], (CElem::tPoint{axis - before[i][p].x, before[i][p].y}));
    }
    const Bounds text = element_box(*drawing.list[3]);
    EXPECT_DOUBLE_EQ(text.min_x + text.max_x, 2 * axis - text_middle) << "the box's centre";
    EXPECT_EQ(list_points(*drawing.list[3])[0].y, 0) << "a text does not mirror";
    // Mirroring about the middle of the common box maps that box onto itself, which is why a
    // second flip can find the same axis again.
    EXPECT_EQ(picks_box(drawing.list).min_x, box.min_x);
    EXPECT_EQ(picks_box(drawing.list).max_x, box.max_x);
}

TEST_F(EveryKind, AQuarterTurnTurnsTheBoxesAndKeepsTheEllipseUpright)
{
    const Bounds box = picks_box(drawing.list);
    // The turn goes about the centre of the common box, so it has to be measured before the
    // command moves anything.
    const double cx = (box.min_x + box.max_x) / 2, cy = (box.min_y + box.max_y) / 2;
    Points polygon = list_points(*drawing.list[1]);
    turn_picked(drawing.list, Turn::clockwise);
    Points turned = list_points(*drawing.list[1]);
    // With y pointing down, a clockwise quarter turn takes the offset (dx, dy) from the centre to
    // (-dy, dx): a point 10 to the right of the centre ends up 10 below it.
    for (size_t p = 0; p < polygon.size(); p++)
        EXPECT_EQ(turned[p], (CElem::tPoint{cx - (polygon[p].y - cy), cy + (polygon[p].x - cx)}));
    const Bounds oval = element_box(*drawing.list[2]);
    EXPECT_DOUBLE_EQ(oval.max_x - oval.min_x, 20) << "was 60 wide and 20 high";
    EXPECT_DOUBLE_EQ(oval.max_y - oval.min_y, 60);
    const Bounds path = element_box(*drawing.list[4]);
    // The path was 60 wide and 40 high. A small tolerance is allowed because its turned
    // coordinates pass through a centre that need not be a round number.
    EXPECT_NEAR(path.max_x - path.min_x, 40, 1e-9);
    EXPECT_NEAR(path.max_y - path.min_y, 60, 1e-9);
}

TEST_F(EveryKind, InverseCommandsGiveTheDrawingBackExactly)
{
    // Snapshots are compared rather than points with a tolerance, so any rounding left behind by a
    // flip and its inverse would show.
    const std::vector<std::string> before = state_of(drawing.list);
    flip_picked(drawing.list, Flip::horizontal);
    flip_picked(drawing.list, Flip::horizontal);
    EXPECT_EQ(state_of(drawing.list), before) << "flipped twice";
    flip_picked(drawing.list, Flip::vertical);
    flip_picked(drawing.list, Flip::vertical);
    EXPECT_EQ(state_of(drawing.list), before) << "flipped twice vertically";
    /* A text keeps its box upright, which changes the common box of a turn. */
    drawing.list[3]->selected = 0;
    const std::vector<std::string> unturned = state_of(drawing.list);
    turn_picked(drawing.list, Turn::clockwise);
    // Makes sure the turn really changed something; a command that did nothing would pass the
    // round trip below as well.
    EXPECT_NE(state_of(drawing.list), unturned);
    turn_picked(drawing.list, Turn::anticlockwise);
    EXPECT_EQ(state_of(drawing.list), unturned) << "turned there and back";
    // Each turn measures the common box anew. Without the text that box only swaps width and
    // height about the same centre, so the four turns add up to a full circle.
    for (int i = 0; i < 4; i++)
        turn_picked(drawing.list, Turn::anticlockwise);
    EXPECT_EQ(state_of(drawing.list), unturned) << "four quarter turns";
}

TEST_F(EveryKind, UnpickedElementsStayWhereTheyAre)
{
    drawing.list[1]->selected = 0;
    // Saved after the pick is cleared, so the comparison at the end holds whether or not the
    // snapshot contains the selected flag.
    const std::string polygon = state_of(drawing.list)[1];
    flip_picked(drawing.list, Flip::vertical);
    turn_picked(drawing.list, Turn::clockwise);
    align_picked(drawing.list, Align::right, false);
    // Four elements are still picked here, enough for a distribution to do its work, so the
    // polygon is tested against a command that acts.
    distribute_picked(drawing.list, Spread::horizontal);
    EXPECT_EQ(state_of(drawing.list)[1], polygon);
}

void add_square(Drawing &drawing, double x, double y, double size)
{
    // The corners run from the top left through the top right, and the last argument makes the
    // square a pick.
    drawing.add(Kind::polygon, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, 0,
                true);
}

/* Three picked squares of sizes 10, 20 and 30 at different places. */
void add_three_squares(Drawing &drawing)
{
    // The squares cover (40, 50) to (50, 60), (0, 0) to (20, 20) and (100, 10) to (130, 40). Their
    // common box is therefore (0, 0) to (130, 60), the source of the numbers expected by the
    // alignment tests.
    add_square(drawing, 40, 50, 10);
    add_square(drawing, 0, 0, 20);
    add_square(drawing, 100, 10, 30);
}

class ThreeSquares : public testing::Test
{
  protected:
    void SetUp() override { add_three_squares(drawing); }

    // Measures the element anew at each call, so a Bounds kept from before a command still holds
    // the old place.
    Bounds box(size_t i) const { return element_box(*drawing.list[i]); }

    Drawing drawing;
};

TEST(Align, LinesTheBoxesUpWithTheCommonBox)
{
    struct Case {
        Align align;
        // Picks the one edge or the middle that the alignment should bring to the same value for
        // all the squares. Lambdas without captures convert to this plain function pointer.
        double (*side)(const Bounds &);
        double expected;
    } cases[] = {
        {Align::left, [](const Bounds &b) { return b.min_x; }, 0},
        {Align::right, [](const Bounds &b) { return b.max_x; }, 130},
        {Align::centre, [](const Bounds &b) { return (b.min_x + b.max_x) / 2; }, 65},
        {Align::top, [](const Bounds &b) { return b.min_y; }, 0},
        {Align::bottom, [](const Bounds &b) { return b.max_y; }, 60},
        {Align::middle, [](const Bounds &b) { return (b.min_y + b.max_y) / 2; }, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.align));
        // Each case starts from a new drawing; otherwise an alignment would work on squares
        // already moved by the case before.
        Drawing drawing;
        add_three_squares(drawing);
        align_picked(drawing.list, c.align, false);
        for (const CElem *elem : drawing.list)
            EXPECT_DOUBLE_EQ(c.side(element_box(*elem)), c.expected);
    }
}

TEST_F(ThreeSquares, AlignToTheFirstPickedLeavesItWhereItIs)
{
    drawing.list[0]->selected = 0; /* the first picked is now the 20 square at (0, 0) */
    const Bounds first = box(1);
    align_picked(drawing.list, Align::bottom, true);
    EXPECT_EQ(box(1).max_y, first.max_y);
    EXPECT_EQ(box(1).min_x, first.min_x);
    // The 30 square spans 10 to 40 in height. Its bottom must meet that of the first picked square
    // at 20, not that of the common box at 40, so it moves up by 20.
    EXPECT_EQ(box(2).max_y, 20);
    EXPECT_EQ(box(2).min_x, 100) << "bottom alignment moves only up and down";
    EXPECT_EQ(box(0).max_y, 60) << "unpicked";
}

TEST_F(ThreeSquares, AGroupIsAlignedAsOne)
{
    // The two members have a common box from 40 to 130. Aligning it to 0 moves both by -40, which
    // takes the 30 square from 100 to 60 rather than to 0.
    drawing.list[0]->group = drawing.list[2]->group = 3;
    align_picked(drawing.list, Align::left, false);
    EXPECT_EQ(box(0).min_x, 0);
    EXPECT_EQ(box(2).min_x, 60) << "keeps its offset from the other member";
    EXPECT_EQ(box(1).min_x, 0);
}

TEST_F(ThreeSquares, DistributeMakesTheGapsEqualAndKeepsTheOuterTwo)
{
    add_square(drawing, 200, 0, 10);
    distribute_picked(drawing.list, Spread::horizontal);
    /* By their centres: the 20 square (0 to 20), the 10 (40), the 30 (100), the 10 (200 to 210). */
    EXPECT_EQ(box(1).min_x, 0);
    EXPECT_EQ(box(3).min_x, 200);
    // Between the outer squares, from 20 to 200, lie 180 units. The two inner squares fill 40 of
    // them, and the other 140 are shared by three gaps of about 46.67 each.
    const double gap = (200 - 20 - 10 - 30) / 3.0;
    EXPECT_DOUBLE_EQ(box(0).min_x, 20 + gap);
    // With that gap the 10 square starts at about 66.67 and the 30 square at about 123.33. The
    // latter ends at about 153.33, one gap before 200.
    EXPECT_DOUBLE_EQ(box(2).min_x, 20 + gap + 10 + gap);
    EXPECT_EQ(box(0).min_y, 50) << "across the spread nothing moves";
}

TEST_F(ThreeSquares, FewerThanThreeAreNotDistributed)
{
    // Two picks remain. They would be the outer two, which a distribution keeps in place, so there
    // is nothing between them to move and the count is 0.
    drawing.list[2]->selected = 0;
    const std::vector<std::string> before = state_of(drawing.list);
    EXPECT_EQ(distribute_picked(drawing.list, Spread::vertical), 0);
    EXPECT_EQ(state_of(drawing.list), before);
}

TEST(Arrange, NothingPickedChangesNothing)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{0, 0}, {10, 10}});
    EXPECT_EQ(flip_picked(drawing.list, Flip::horizontal), 0);
    EXPECT_EQ(turn_picked(drawing.list, Turn::clockwise), 0);
    // The case with the first pick as the reference: there is no first pick to align to, and the
    // command must still return 0.
    EXPECT_EQ(align_picked(drawing.list, Align::left, true), 0);
}

TEST(Arrange, TurnedPointsStopAtTheCoordinateLimit)
{
    Drawing drawing;
    const double limit = CElem::COORDINATE_LIMIT;
    // The centre of this box is (0, 5). A clockwise turn takes the right end to y = 5 + limit,
    // five units too far, so this is the point that has to be held at the limit.
    drawing.add(Kind::lines, {{-limit, 0}, {limit, 10}}, 0, true);
    turn_picked(drawing.list, Turn::clockwise);
    for (const CElem::tPoint &p : list_points(*drawing.list[0]))
        EXPECT_LE(std::fabs(p.y), limit);
    int length = 0;
    unsigned char *bytes = drawing.list[0]->save(&length);
    // fromSnapshot() gives null for bytes it refuses. Loading the snapshot again shows that the
    // turned coordinates are within what the loader accepts.
    std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes, size_t(length)));
    free(bytes);
    EXPECT_NE(copy, nullptr) << "the snapshot loads again";
}

} // namespace

namespace
{

TEST(Transform, AScaleMapsThePointsAndTheWidthsOnlyWhenAsked)
{
    // Runs the same scale twice on a new drawing, once leaving the line width alone and once
    // scaling it.
    for (bool scale_widths : {false, true}) {
        Drawing drawing;
        drawing.add(Kind::polygon, {{10, 10}, {30, 10}, {30, 20}}, 0, true);
        drawing.add(Kind::lines, {{0, 0}, {5, 5}});
        drawing.list[0]->width = 3;
        const std::vector<CElem::tPoint> before = list_points(*drawing.list[0]);
        const std::vector<CElem::tPoint> unpicked = list_points(*drawing.list[1]);
        // The factors 2 and 8 have the geometric mean 4, which takes the width from 3 to 12; an
        // arithmetic mean of 5 would give 15. Both are powers of two, so the points can be
        // compared exactly.
        EXPECT_EQ(transform_picked(drawing.list, affine_scale(2, 8), scale_widths), 1);
        std::vector<CElem::tPoint> points = list_points(*drawing.list[0]);
        ASSERT_EQ(points.size(), before.size());
        for (size_t i = 0; i < before.size(); i++) {
            EXPECT_EQ(points[i].x, 2 * before[i].x);
            EXPECT_EQ(points[i].y, 8 * before[i].y);
        }
        EXPECT_EQ(drawing.list[0]->width, scale_widths ? 12 : 3) << "the mean scale is 4";
        EXPECT_EQ(list_points(*drawing.list[1])[1].y, unpicked[1].y) << "unpicked elements stay";
    }
}

TEST(Transform, PickedBoxIsTheCommonBoxOfThePicks)
{
    Drawing drawing;
    drawing.add(Kind::lines, {{0, 0}, {10, 20}}, 0, true);
    drawing.add(Kind::lines, {{50, -5}, {60, 5}}, 0, true);
    // This line is not picked and is larger than the other two together. If it were counted, the
    // box would reach from -100 to 100.
    drawing.add(Kind::lines, {{-100, -100}, {100, 100}});
    Bounds box = picked_box(drawing.list);
    EXPECT_EQ(box.min_x, 0);
    EXPECT_EQ(box.min_y, -5);
    EXPECT_EQ(box.max_x, 60);
    EXPECT_EQ(box.max_y, 20);
}

} // namespace
