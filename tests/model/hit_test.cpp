/*
 * Picking where the elements are drawn: a click hits an outline within reach
 * (half its width added), the fill of a filled shape, a text's box; the
 * topmost of them is picked unless a pick point lies nearer, and Alt+click
 * walks down through what lies at the point.
 */
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/CElemPath.h"
#include "model/geometry.h"
#include "model_fixtures.h"

namespace
{

/* The Select tool's reach at a zoom: 5 pixels.  No pick point counts, so that only
 * where the element is drawn decides. */
CElem::tPickReach drawn_only(double zoom)
{
    // A click tolerance is fixed on the screen, so its size in drawing units shrinks as the zoom
    // grows: 5 at zoom 1, 40 at zoom 1/8, 0.625 at zoom 8. The zero turns pick points off.
    return {5 / zoom, 0};
}

/* A 100 x 100 square from (0, 0) with a 40 x 40 square hole in the middle (both
 * subpaths run the same way, so the nonzero rule fills the hole). */
CElem *square_with_hole(FillRule rule)
{
    // At (50, 50) both subpaths wind once in the same direction. The nonzero rule counts 2 and
    // fills, while the even-odd rule sees an even count and leaves a hole. Reversing either
    // subpath would make the nonzero count 0 and break the case that expects a fill.
    auto *path = new CElemPath();
    path->moveTo({0, 0});
    path->lineTo({100, 0});
    path->lineTo({100, 100});
    path->lineTo({0, 100});
    path->close();
    path->moveTo({30, 30});
    path->lineTo({70, 30});
    path->lineTo({70, 70});
    path->lineTo({30, 70});
    path->close();
    path->setFillRule(rule);
    path->filled = 1;
    return path;
}

struct HitCase {
    const char *what;
    // A factory rather than an element, so that each case puts a newly made one into its own
    // drawing.
    std::function<CElem *()> make;
    double zoom;
    CElem::tPoint click;
    bool hit;
};

// Half the width adds to the reach. At zoom 1 a width of 1 is hit up to 5.5 away, so 4.9 hits and
// 5.6 misses; a width of 10 is hit up to 10 away, so 9.9 hits and 10.6 misses.
CElem *line_of_width(int width)
{
    CElem *line = make_elem(Kind::lines, {{0, 0}, {100, 0}}).release();
    line->width = width;
    return line;
}

CElem *rectangle(bool filled)
{
    CElem *square = make_elem(Kind::polygon, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}).release();
    square->filled = filled;
    return square;
}

/* Centre (0, 0), radii 100 and 50. */
CElem *ellipse(bool filled)
{
    CElem *oval = make_elem(Kind::ellipse, {{0, 0}, {100, 50}}).release();
    oval->filled = filled;
    return oval;
}

/* The point at 45 degrees round the ellipse above, moved along its outward normal. */
CElem::tPoint off_the_ellipse(double along_normal)
{
    // The gradient of the ellipse's equation, (x / rx², y / ry²), gives the normal's direction;
    // the line from the centre would not. Here the point is about (70.7, 35.4) and the unit normal
    // (0.447, 0.894), so an offset of 4 gives about (72.5, 38.9). The offsets used are small
    // against the curve's radius there, about 99, so each one is also the distance to the outline.
    const double x = 100 * std::sqrt(0.5), y = 50 * std::sqrt(0.5);
    double nx = x / (100.0 * 100), ny = y / (50.0 * 50), length = std::hypot(nx, ny);
    return {x + along_normal * nx / length, y + along_normal * ny / length};
}

CElem *text_at_origin()
{
    return make_elem(Kind::text, {{0, 0}}).release();
}

// The width of the text's box is measured rather than written down, since it depends on the font
// in use. The cases place their clicks relative to it: 4 beyond the right edge is within the reach
// of 5, 6 is not.
double text_width()
{
    std::unique_ptr<CElem> text(text_at_origin());
    // The cast is unchecked and relies on Kind::text making a CElemText.
    return static_cast<CElemText &>(*text).boxWidth();
}

TEST(HitTest, ClickHitsWhereTheElementIsDrawn)
{
    const double right = text_width();
    const HitCase cases[] = {
        {"on a segment", [] { return line_of_width(1); }, 1, {50, 0}, true},
        {"4.9 off a thin line", [] { return line_of_width(1); }, 1, {50, 4.9}, true},
        {"5.6 off a thin line", [] { return line_of_width(1); }, 1, {50, 5.6}, false},
        {"beyond a line's end", [] { return line_of_width(1); }, 1, {104, 0}, true},
        {"9.9 off a 10 wide line", [] { return line_of_width(10); }, 1, {50, 9.9}, true},
        {"10.6 off a 10 wide line", [] { return line_of_width(10); }, 1, {50, 10.6}, false},
        {"zoom 1/8: 40 units is 5 pixels",
         [] { return line_of_width(1); },
         0.125,
         {50, 40.4},
         true},
        {"zoom 1/8: 41 units", [] { return line_of_width(1); }, 0.125, {50, 41}, false},
        {"zoom 8: a unit off", [] { return line_of_width(1); }, 8, {50, 1.0}, true},
        {"zoom 8: 1.2 units off", [] { return line_of_width(1); }, 8, {50, 1.2}, false},
        {"inside an unfilled rectangle", [] { return rectangle(false); }, 1, {50, 50}, false},
        {"inside a filled rectangle", [] { return rectangle(true); }, 1, {50, 50}, true},
        {"near the closing side", [] { return rectangle(false); }, 1, {-4, 50}, true},
        {"inside an unfilled ellipse", [] { return ellipse(false); }, 1, {40, 20}, false},
        {"inside a filled ellipse", [] { return ellipse(true); }, 1, {40, 20}, true},
        {"4 outside an ellipse", [] { return ellipse(false); }, 1, off_the_ellipse(4), true},
        {"4 inside an ellipse", [] { return ellipse(false); }, 1, off_the_ellipse(-4), true},
        {"6 outside an ellipse", [] { return ellipse(false); }, 1, off_the_ellipse(6), false},
        {"6 inside an ellipse", [] { return ellipse(false); }, 1, off_the_ellipse(-6), false},
        {"an even-odd hole",
         [] { return square_with_hole(FillRule::even_odd); },
         1,
         {50, 50},
         false},
        {"a hole's rim", [] { return square_with_hole(FillRule::even_odd); }, 1, {50, 33}, true},
        {"the nonzero rule fills it",
         [] { return square_with_hole(FillRule::nonzero); },
         1,
         {50, 50},
         true},
        {"the even-odd ring",
         [] { return square_with_hole(FillRule::even_odd); },
         1,
         {15, 50},
         true},
        {"a text's box", text_at_origin, 1, {right / 2, 5}, true},
        {"4 right of a text's box", text_at_origin, 1, {right + 4, 5}, true},
        {"6 right of a text's box", text_at_origin, 1, {right + 6, 5}, false},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing drawing;
        drawing.list.push_back(c.make());
        // The drawing holds a single element, so a result that is not null can only be that one.
        CElem *hit = CElem::elemAt(drawing.list, c.click.x, c.click.y, drawn_only(c.zoom));
        EXPECT_EQ(hit != nullptr, c.hit);
    }
}

// The click lies inside the fill and the reach lets pick points count as well, so neither way of
// being hit may bring a hidden element back.
TEST(HitTest, HiddenElementsAreNeverHit)
{
    Drawing drawing;
    drawing.list.push_back(rectangle(true));
    drawing.list[0]->visible = 0;
    EXPECT_EQ(CElem::elemAt(drawing.list, 50, 50, {5, 100}), nullptr);
}

/* Three filled squares over each other, the first one lowest, all under (50, 50). */
class Stack : public testing::Test
{
  protected:
    // List order is drawing order from the bottom up, so list[2] is the topmost and list[0] the
    // lowest. The squares coincide, which leaves the order alone to decide between them.
    void SetUp() override
    {
        for (int i = 0; i < 3; i++)
            drawing.list.push_back(rectangle(true));
    }

    CElem *at_middle() { return CElem::elemAt(drawing.list, 50, 50, REACH); }
    CElem *below_at_middle() { return CElem::elemBelowPicks(drawing.list, 50, 50, REACH); }

    const CElem::tPickReach REACH = {5, 100};
    Drawing drawing;
};

TEST_F(Stack, ClickPicksTheTopmostAlone)
{
    EXPECT_EQ(CElem::selectElems(drawing.list, 50, 50, false, REACH), 1);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, false, true}));
}

// With a single pick, each step goes to the next element below it: from list[2] to list[1], to
// list[0], and from the lowest back to list[2]. The target is worked out before selectElem
// replaces the pick, so each step starts from the previous one.
TEST_F(Stack, AltClickWalksDownAndStartsAgainAtTheTop)
{
    EXPECT_EQ(below_at_middle(), drawing.list[2]) << "nothing picked there: the topmost";
    const std::vector<std::vector<bool>> expected = {
        {false, false, true}, {false, true, false}, {true, false, false}, {false, false, true}};
    for (const auto &picks : expected) {
        CElem::selectElem(drawing.list, below_at_middle(), false);
        EXPECT_EQ(drawing.picks(), picks);
    }
}

// Adding keeps the earlier picks, so the walk has to continue below the lowest picked element, not
// the topmost. Once all three are picked it stays at list[0] instead of starting again at the top.
TEST_F(Stack, AltClickWithShiftAddsTheNextOneBelow)
{
    drawing.list[2]->selected = 1;
    CElem::selectElem(drawing.list, below_at_middle(), true);
    CElem::selectElem(drawing.list, below_at_middle(), true);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(below_at_middle(), drawing.list[0]) << "all picked: the lowest stays";
}

TEST_F(Stack, AltClickSkipsTheMembersOfThePickedGroup)
{
    // Picking list[2] picks list[1] along with it, as both are in group 4. The next step must
    // therefore pass over list[1], which is already picked, and reach list[0].
    drawing.list[1]->group = drawing.list[2]->group = 4;
    CElem::selectElem(drawing.list, at_middle(), false);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(below_at_middle(), drawing.list[0]);
}

TEST_F(Stack, AltClickWhereNothingIsPicksNothing)
{
    EXPECT_EQ(CElem::elemBelowPicks(drawing.list, 500, 500, REACH), nullptr);
}

TEST_F(Stack, APickPointNearerThanTheTopOutlineWins)
{
    // Without fills the outlines and pick points decide by distance.
    drawing.list[2]->filled = 0;
    drawing.list[1]->filled = 0;
    drawing.list[0]->filled = 0;
    /* (50, 4): 4 below the top side of every square; a line below them has its end 2 away. */
    drawing.list.insert(drawing.list.begin(),
                        make_elem(Kind::lines, {{52, 4}, {52, -50}}).release());
    // Inserting the line at the front moves the squares to list[1] to list[3]. At (50, 4) the
    // line's end (52, 4) is 2 away and beats the top side at 4. At (50, 1) that side is 1 away and
    // the end about 3.6, so the topmost square wins.
    EXPECT_EQ(CElem::elemAt(drawing.list, 50, 4, REACH), drawing.list[0]);
    EXPECT_EQ(CElem::elemAt(drawing.list, 50, 1, REACH), drawing.list[3])
        << "the top side is nearer now";
}

// The line's end is just 1 away from the click, but a point inside the topmost fill needs no
// nearer rival considered.
TEST_F(Stack, AFillHitBeatsAnyPickPointBelow)
{
    drawing.list.insert(drawing.list.begin(),
                        make_elem(Kind::lines, {{51, 50}, {51, 0}}).release());
    EXPECT_EQ(at_middle(), drawing.list[3]);
}

TEST(HitTest, ShiftToggleUnpicksTheWholeGroup)
{
    Drawing drawing;
    // The first two lines share group 5 and the third has no group, so unpicking one member takes
    // its partner along and leaves the third picked. The returned 2 is the number unpicked.
    for (int i = 0; i < 3; i++)
        drawing.add(Kind::lines, {{i * 100.0, 0}, {i * 100.0, 40}}, i < 2 ? 5 : 0, true);
    EXPECT_EQ(CElem::unselectElem(drawing.list, drawing.list[1]), 2);
    EXPECT_EQ(drawing.picks(), (std::vector<bool>{false, false, true}));
}

/* The exact distance against a fine sampling of the outline, over random ellipses and points. */
TEST(EllipseDistance, AgreesWithASampledOutline)
{
    // The fixed seed repeats the same sequence on each run, so a failing trial can be found again
    // by its number.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> radius(-200, 200), coordinate(-300, 300);
    for (int trial = 0; trial < 200; trial++) {
        // Radii may come out negative, and their sign must not change the distance. Each tenth
        // trial has no height, which flattens the ellipse to a segment; trials 0, 70 and 140 are
        // also made circles and so shrink to a point.
        Ellipse e = {{coordinate(random) / 3, coordinate(random) / 3},
                     radius(random),
                     trial % 10 == 0 ? 0.0 : radius(random)};
        if (trial % 7 == 0)
            e.rx = e.ry; /* a circle */
        Point p = {coordinate(random), coordinate(random)};
        double sampled = INFINITY;
        const int SAMPLES = 20000;
        for (int i = 0; i < SAMPLES; i++) {
            double angle = 2 * M_PI * i / SAMPLES;
            Point q = {e.centre.x + e.rx * std::cos(angle), e.centre.y + e.ry * std::sin(angle)};
            sampled = std::min(sampled, squared_length(p - q));
        }
        double exact = squared_distance_to_ellipse(p, e);
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Each sample lies on the outline, so the exact distance cannot exceed the sampled one
        // beyond rounding. With radii up to 200, neighbouring samples are at most about 0.063
        // apart, so some sample is within about 0.032 of the nearest point; 0.05 covers that.
        EXPECT_LE(std::sqrt(exact), std::sqrt(sampled) + 1e-9);
        EXPECT_NEAR(std::sqrt(exact), std::sqrt(sampled), 0.05);
    }
}

TEST(EllipseDistance, CentreAndAxes)
{
    // The negative radius must act like 50. From (10, 90) the distance is 70 - 50 = 20, and from
    // (130, 20) it is 120 - 100 = 20, both 400 when squared.
    const Ellipse e = {{10, 20}, 100, -50};
    EXPECT_DOUBLE_EQ(squared_distance_to_ellipse({10, 20}, e), 2500) << "the short radius";
    EXPECT_DOUBLE_EQ(squared_distance_to_ellipse({10, 90}, e), 400);
    EXPECT_DOUBLE_EQ(squared_distance_to_ellipse({130, 20}, e), 400);
    EXPECT_TRUE(point_in_ellipse({109, 20}, e));
    EXPECT_FALSE(point_in_ellipse({111, 20}, e));
    EXPECT_FALSE(point_in_ellipse({10, 20}, {{10, 20}, 0, 50})) << "no width: no inside";
}

} // namespace
