/*
 * The path element: building subpaths and reading them back, its snapshot
 * and the snapshots it refuses, its tight bounds, its outline and fill
 * under both fill rules, the rubber band's rule, and the list operations.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/CElemPath.h"
#include "model_fixtures.h"

namespace
{

using Role = CElemPath::Role;

// The control points stay at zero and carry no meaning while the first member, curve, is false.
PathSegment line(Point end)
{
    return {false, {}, {}, end};
}

PathSegment curve(Point control1, Point control2, Point end)
{
    return {true, control1, control2, end};
}

/* A path with the subpaths, built through the builders. */
std::unique_ptr<CElemPath> make_path(const Path &subpaths, FillRule rule = FillRule::nonzero)
{
    auto path = std::make_unique<CElemPath>();
    path->setFillRule(rule);
    for (const Subpath &subpath : subpaths) {
        path->moveTo(subpath.start);
        for (const PathSegment &s : subpath.segments) {
            bool added =
                s.curve ? path->cubicTo(s.control1, s.control2, s.end) : path->lineTo(s.end);
            // A builder refuses a segment when no subpath is open. After the moveTo() above that
            // cannot be the reason, so a refusal here is a failure of the path itself.
            EXPECT_TRUE(added);
        }
        if (subpath.closed) {
            EXPECT_TRUE(path->close());
        }
    }
    return path;
}

// Compares exactly. Building, saving and copying must hand coordinates on unchanged, so a
// tolerance would hide a loss.
bool same_point(Point a, Point b)
{
    return a.x == b.x && a.y == b.y;
}

bool same_segment(const PathSegment &a, const PathSegment &b)
{
    if (a.curve != b.curve || !same_point(a.end, b.end))
        return false;
    // The controls of a straight line are left out of the comparison, since they say nothing about
    // its shape.
    return !a.curve || (same_point(a.control1, b.control1) && same_point(a.control2, b.control2));
}

bool same_path(const Path &a, const Path &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        const Subpath &s = a[i], &t = b[i];
        // The segment counts are compared here because the loop below indexes both lists.
        if (!same_point(s.start, t.start) || s.closed != t.closed ||
            s.segments.size() != t.segments.size())
            return false;
        for (size_t j = 0; j < s.segments.size(); j++)
            if (!same_segment(s.segments[j], t.segments[j]))
                return false;
    }
    return true;
}

// Only three sides are segments; the fourth is the closing line. Clockwise is meant with y growing
// downwards: right, down, then left. The direction matters to the nonzero fill rule, which the
// hole test uses.
Subpath square(Point corner, double side, bool clockwise)
{
    Point a = corner, b = {corner.x + side, corner.y}, c = {corner.x + side, corner.y + side},
          d = {corner.x, corner.y + side};
    if (clockwise)
        return {a, {line(b), line(c), line(d)}, true};
    return {a, {line(d), line(c), line(b)}, true};
}

/* Paths that together have every role, open and closed subpaths, a lone
 * start, and both fill rules. */
struct Sample {
    const char *what;
    Path subpaths;
    FillRule rule;
    // One role for each point in path order. A curve takes three, for its two controls and its
    // end, so the third sample has 6 + 1 + 5 = 12 roles. Closing a subpath changes the role of its
    // start and adds no point.
    std::vector<Role> roles;
};

const std::vector<Sample> &samples()
{
    // The table is static so that the returned reference stays valid. Two tests take samples()[2]
    // by its position, so a new sample belongs after that one.
    static const std::vector<Sample> table = {
        {"one open line",
         {{{1, 2}, {line({3, 4})}, false}},
         FillRule::nonzero,
         {CElemPath::OPEN_START, CElemPath::LINE_END}},
        {"a closed curve",
         {{{0, 0}, {curve({10, -20}, {30, -20}, {40, 0})}, true}},
         FillRule::even_odd,
         {CElemPath::CLOSED_START, CElemPath::FIRST_CONTROL, CElemPath::SECOND_CONTROL,
          CElemPath::CURVE_END}},
        {"closed and open, lines and curves, a lone start",
         {{{0, 0}, {line({100, 0}), curve({120, 50}, {80, 90}, {100, 100}), line({0, 100})}, true},
          {{5, 5}, {}, false},
          {{-7.5, 3.25}, {curve({1, 1}, {2, -2}, {3, 0}), line({9, 9})}, false}},
         FillRule::even_odd,
         {CElemPath::CLOSED_START, CElemPath::LINE_END, CElemPath::FIRST_CONTROL,
          CElemPath::SECOND_CONTROL, CElemPath::CURVE_END, CElemPath::LINE_END,
          CElemPath::OPEN_START, CElemPath::OPEN_START, CElemPath::FIRST_CONTROL,
          CElemPath::SECOND_CONTROL, CElemPath::CURVE_END, CElemPath::LINE_END}},
        {"no subpaths", {}, FillRule::nonzero, {}},
    };
    return table;
}

// save() hands over a block that the caller must release with free(), not delete[], so the bytes
// are copied and the block is freed here.
std::vector<unsigned char> snapshot_of(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    std::vector<unsigned char> copy(bytes, bytes + length);
    free(bytes);
    return copy;
}

TEST(PathBuilding, SubpathsRolesAndHandlesReadBackAsBuilt)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.what);
        auto path = make_path(sample.subpaths, sample.rule);
        EXPECT_TRUE(same_path(path->subpaths(), sample.subpaths));
        EXPECT_EQ(path->roles(), sample.roles);
        EXPECT_EQ(path->npoints, sample.roles.size());
        // Starts and segment ends are handles, control points are not: the third sample has 12
        // points but, with two curves, 12 - 4 = 8 handles. The sample without subpaths expects an
        // empty list, which handles_of() makes of a null array.
        Points nodes;
        for (const Subpath &subpath : sample.subpaths) {
            nodes.push_back({subpath.start.x, subpath.start.y});
            for (const PathSegment &segment : subpath.segments)
                nodes.push_back({segment.end.x, segment.end.y});
        }
        EXPECT_EQ(handles_of(*path), nodes) << "the nodes, in path order";
    }
}

TEST(PathBuilding, SegmentsNeedAnOpenSubpath)
{
    CElemPath path;
    // With no subpath there is nothing to continue or close. Each call must say so and leave the
    // path empty, as the count below checks.
    EXPECT_FALSE(path.lineTo({1, 1}));
    EXPECT_FALSE(path.cubicTo({1, 1}, {2, 2}, {3, 3}));
    EXPECT_FALSE(path.close());
    EXPECT_EQ(path.npoints, 0u);
    path.moveTo({0, 0});
    ASSERT_TRUE(path.lineTo({10, 0}));
    ASSERT_TRUE(path.close());
    EXPECT_FALSE(path.lineTo({1, 1})) << "a closed subpath is finished";
    EXPECT_FALSE(path.cubicTo({1, 1}, {2, 2}, {3, 3}));
    EXPECT_FALSE(path.close());
    // The start and one line end. Neither close() nor the refused calls added a point.
    EXPECT_EQ(path.npoints, 2u);
    // Another moveTo() is the way to go on after closing; it starts a second subpath beside the
    // finished one.
    path.moveTo({20, 0});
    EXPECT_TRUE(path.lineTo({30, 0}));
    EXPECT_EQ(path.subpaths().size(), 2u);
}

TEST(PathPicking, NodesArePickPointsAndControlPointsAreNot)
{
    auto path = make_path({{{0, 0}, {curve({0, -100}, {100, -100}, {100, 0})}, false}});
    // distance() gives the square: 3 * 3 + 4 * 4 = 25 from the start at (0, 0).
    EXPECT_DOUBLE_EQ(path->distance({3, 4}), 25);
    // The point lies exactly on the first control, so 0 would mean that controls count. The
    // nearest node, (0, 0), is 100 away.
    EXPECT_DOUBLE_EQ(path->distance({0, -100}), 100 * 100) << "a control point";
    // Infinity lets an empty path lose against every element that has a point.
    EXPECT_TRUE(std::isinf(CElemPath().distance({0, 0})));
    EXPECT_EQ(CElemPath().boundary(nullptr), nullptr);
}

TEST(PathSnapshot, LoadGivesBackWhatWasSaved)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.what);
        auto path = make_path(sample.subpaths, sample.rule);
        // These values differ from path to path in real drawings and travel in the header. The
        // group is read back by itself, the colour and the fill flag through the comparison of the
        // bytes.
        path->group = 7;
        path->fg = {1, 2, 3};
        path->filled = 1;
        std::vector<unsigned char> bytes = snapshot_of(*path);
        // After the header come 20 bytes for each point, one byte for the fill rule and one role
        // byte for each point: 240 + 1 + 12 = 253 bytes after the header for the third sample.
        ASSERT_EQ(bytes.size(), CElem::SNAPSHOT_HEADER + 20 * path->npoints + 1 + path->npoints);

        std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes.data(), bytes.size()));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->kind, CElem::KIND_PATH);
        auto &loaded = static_cast<CElemPath &>(*copy);
        EXPECT_TRUE(same_path(loaded.subpaths(), sample.subpaths));
        EXPECT_EQ(loaded.roles(), sample.roles);
        EXPECT_EQ(loaded.fillRule(), sample.rule);
        EXPECT_EQ(loaded.group, 7);
        // Saving again must give the same bytes, which covers the fields not compared one by one.
        EXPECT_EQ(snapshot_of(loaded), bytes);

        CElemPath target;
        // The target already has a point, so this shows that load() replaces the contents and does
        // not add to them.
        target.moveTo({9, 9});
        ASSERT_TRUE(target.load(bytes.data(), bytes.size()));
        EXPECT_EQ(snapshot_of(target), bytes);
    }
}

TEST(PathSnapshot, ALoadedPathBuildsOnItsLastSubpath)
{
    auto path = make_path({{{0, 0}, {line({1, 0})}, true}, {{5, 5}, {line({6, 5})}, false}});
    std::vector<unsigned char> bytes = snapshot_of(*path);
    std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes.data(), bytes.size()));
    ASSERT_NE(copy, nullptr);
    auto &loaded = static_cast<CElemPath &>(*copy);
    // The last subpath was saved open, so loading must leave the path ready to go on from (6, 5).
    // The closed subpath before it must stay as it was.
    ASSERT_TRUE(loaded.lineTo({7, 7}));
    ASSERT_TRUE(loaded.close());
    Path expected = {{{0, 0}, {line({1, 0})}, true}, {{5, 5}, {line({6, 5}), line({7, 7})}, true}};
    EXPECT_TRUE(same_path(loaded.subpaths(), expected));
}

/* A closed subpath of a line and a curve, then an open one of a line: seven
 * points, so the roles start at byte SNAPSHOT_HEADER + 140 + 1. */
class PathSnapshotRefusal : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The positions used below are 0 for the closed start, 1 for the line end, 2 and 3 for the
        // controls, 4 for the curve end, 5 for the open start and 6 for the last line end. The
        // helpers count on exactly these seven points.
        original =
            make_path({{{0, 0}, {line({100, 0}), curve({120, 50}, {80, 90}, {100, 100})}, true},
                       {{5, 5}, {line({6, 6})}, false}});
        bytes = snapshot_of(*original);
    }

    /* The byte of the role of the point at a path position. */
    static size_t role_byte(size_t position)
    {
        // Points and roles are stored last point first, so the last point's role follows the fill
        // rule directly and the start's role, at position 0, is the final byte.
        return CElem::SNAPSHOT_HEADER + 20 * 7 + 1 + (7 - 1 - position);
    }
    /* The x of the point at a path position. */
    static size_t x_bytes(size_t position)
    {
        // Position 6 has the first record and position 3 begins 60 bytes later. The y follows its
        // x by 8 bytes.
        return CElem::SNAPSHOT_HEADER + 20 * (7 - 1 - position);
    }

    std::unique_ptr<CElemPath> original;
    std::vector<unsigned char> bytes;
};

// Writes the bits lowest byte first, as the snapshot stores them, whatever the byte order of the
// machine. memcpy() gets at the bits without breaking the aliasing rules.
void put_double(std::vector<unsigned char> &bytes, size_t at, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++)
        bytes[at + i] = static_cast<unsigned char>(bits >> (8 * i));
}

TEST_F(PathSnapshotRefusal, SnapshotsTheEditorCouldNotMakeAreRefused)
{
    // This must stay a constant expression, because the lambdas below use it without capturing it.
    const size_t fill_byte = CElem::SNAPSHOT_HEADER + 20 * 7;
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas must not capture; they reach the layout through
        // constants and static helpers.
        void (*spoil)(std::vector<unsigned char> &);
    } cases[] = {
        {"an unknown fill rule", [](std::vector<unsigned char> &b) { b[fill_byte] = 2; }},
        {"a role out of range", [](std::vector<unsigned char> &b) { b[role_byte(5)] = 6; }},
        {"a first point that is no start",
         [](std::vector<unsigned char> &b) { b[role_byte(0)] = CElemPath::LINE_END; }},
        {"a curve end without its controls",
         [](std::vector<unsigned char> &b) { b[role_byte(1)] = CElemPath::CURVE_END; }},
        {"a first control without the second",
         [](std::vector<unsigned char> &b) { b[role_byte(3)] = CElemPath::LINE_END; }},
        {"a second control without the first",
         [](std::vector<unsigned char> &b) { b[role_byte(2)] = CElemPath::LINE_END; }},
        {"a second control right after a start",
         [](std::vector<unsigned char> &b) { b[role_byte(6)] = CElemPath::SECOND_CONTROL; }},
        {"a path that ends at a control",
         [](std::vector<unsigned char> &b) { b[role_byte(6)] = CElemPath::FIRST_CONTROL; }},
        {"a role more than points", [](std::vector<unsigned char> &b) { b.push_back(2); }},
        {"a role fewer than points", [](std::vector<unsigned char> &b) { b.pop_back(); }},
        {"no roles and no fill rule", [](std::vector<unsigned char> &b) { b.resize(fill_byte); }},
        {"a point fewer than roles",
         [](std::vector<unsigned char> &b) {
             // The point count at byte 4 is lowered together with the record that is removed, so
             // count and records still agree and only the seven roles are one too many.
             b[4] = 6;
             b.erase(b.begin() + CElem::SNAPSHOT_HEADER,
                     b.begin() + CElem::SNAPSHOT_HEADER + 20); /* the last point's record */
         }},
        {"a coordinate beyond 1e9",
         [](std::vector<unsigned char> &b) { put_double(b, x_bytes(3), 1.5e9); }},
        {"a y beyond -1e9",
         [](std::vector<unsigned char> &b) { put_double(b, x_bytes(0) + 8, -1e10); }},
        {"a coordinate that is infinite",
         [](std::vector<unsigned char> &b) { put_double(b, x_bytes(2), INFINITY); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy, so a single defect is tested at a time.
        std::vector<unsigned char> spoiled = bytes;
        c.spoil(spoiled);
        EXPECT_EQ(CElem::fromSnapshot(spoiled.data(), spoiled.size()), nullptr);
        // The target differs from the snapshot in both points and fill rule, so a load() that
        // stored part of the data before refusing would show in its bytes.
        auto target = make_path({{{9, 9}, {line({8, 8})}, false}}, FillRule::even_odd);
        std::vector<unsigned char> before = snapshot_of(*target);
        EXPECT_FALSE(target->load(spoiled.data(), spoiled.size()));
        EXPECT_EQ(snapshot_of(*target), before) << "unchanged";
    }
}

TEST_F(PathSnapshotRefusal, CoordinatesUpTo1e9AreKept)
{
    // The limit itself is allowed, at both ends: an x of 1e9 at the second control and, on the
    // next line, a y of -1e9 at the curve's end.
    put_double(bytes, x_bytes(3), 1e9);
    put_double(bytes, x_bytes(4) + 8, -1e9);
    std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes.data(), bytes.size()));
    ASSERT_NE(copy, nullptr);
    // Position 3 is the second control of the curve, and the curve is the second segment of the
    // first subpath.
    EXPECT_EQ(static_cast<CElemPath &>(*copy).subpaths()[0].segments[1].control2.x, 1e9);
}

/* The box of many points along every segment, end points included. */
Bounds sampled_bounds(const Path &path)
{
    // The closing line is not sampled: it is straight between two points that are already in the
    // box and cannot widen it.
    Bounds box;
    for (const Subpath &subpath : path) {
        // A segment stores its end but not its start, so the start is carried along from the
        // segment before.
        Point from = subpath.start;
        box.add(from);
        for (const PathSegment &segment : subpath.segments) {
            // Starting at 1 leaves out the segment's start, which is in the box already; the last
            // step reaches t = 1, the end.
            for (int i = 1; i <= 10000; i++) {
                double t = i / 10000.0;
                box.add(segment.curve ? cubic_point(segment_cubic(from, segment), t)
                                      : from + t * (segment.end - from));
            }
            from = segment.end;
        }
    }
    return box;
}

// A box around the control points would be too large. The first arch has its controls at y = -100
// but rises only to 3/4 of that, y = -75, at t = 1/2, so the upper checks catch such a box and the
// contains() checks catch one that cuts the curve.
TEST(PathGeometry, BoundsHoldTheCurvesTightly)
{
    const Path cases[] = {
        {{{0, 0}, {curve({0, -100}, {100, -100}, {100, 0})}, false}},
        {{{0, 0}, {curve({200, 50}, {-100, 50}, {100, 0}), line({50, 80})}, true}},
        {{{10, 10}, {curve({-30, 40}, {60, -50}, {20, 20})}, false},
         {{-5, 300}, {line({7, 310}), curve({100, 400}, {-50, 250}, {0, 320})}, true}},
    };
    for (const Path &path : cases) {
        Bounds sampled = sampled_bounds(path);
        Bounds box = make_path(path)->bounds();
        /* Around every sample, and no farther out than the samples' spacing allows. */
        const double slack = 1e-3;
        EXPECT_TRUE(box.contains({sampled.min_x, sampled.min_y}));
        EXPECT_TRUE(box.contains({sampled.max_x, sampled.max_y}));
        EXPECT_GT(box.min_x, sampled.min_x - slack);
        EXPECT_GT(box.min_y, sampled.min_y - slack);
        EXPECT_LT(box.max_x, sampled.max_x + slack);
        EXPECT_LT(box.max_y, sampled.max_y + slack);
    }
    EXPECT_TRUE(CElemPath().bounds().empty());
}

TEST(PathGeometry, AHoleFollowsTheFillRule)
{
    struct Probe {
        const char *where;
        Point p;
        // The ring is what lies in the outer square and not in the inner one, which spans 25 to 75
        // on both axes; the hole is the inner square.
        bool in_ring, in_hole;
    } probes[] = {
        {"in the ring", {10, 50}, true, false},
        {"in the hole", {50, 50}, false, true},
        {"outside", {150, 50}, false, false},
    };
    // The outer square runs clockwise in both rounds and the inner one turns. In the hole the
    // windings add up to 2 or cancel to 0, so nonzero fills it in the first round only. Even-odd
    // counts two crossings each time and leaves it empty.
    for (bool same_direction : {true, false}) {
        Path rings = {square({0, 0}, 100, true), square({25, 25}, 50, same_direction)};
        for (FillRule rule : {FillRule::nonzero, FillRule::even_odd}) {
            auto path = make_path(rings, rule);
            /* Only the nonzero rule fills a hole that runs the outer way. */
            bool hole_filled = rule == FillRule::nonzero && same_direction;
            for (const Probe &probe : probes) {
                SCOPED_TRACE(testing::Message()
                             << probe.where << ", same direction " << same_direction
                             << ", even-odd " << (rule == FillRule::even_odd));
                EXPECT_EQ(path->fillContains({probe.p.x, probe.p.y}),
                          probe.in_ring || (probe.in_hole && hole_filled));
            }
        }
    }
}

TEST(PathGeometry, OutlineDistanceCountsTheClosingLineOfClosedSubpathsOnly)
{
    Path open_corner = {{{0, 0}, {line({100, 0}), line({100, 100})}, false}};
    // The same three points with the flag set, so a difference between the two cases can come from
    // nothing but the closing line.
    Path closed_corner = open_corner;
    closed_corner[0].closed = true;
    Path ring = {square({0, 0}, 100, true), square({25, 25}, 50, false)};
    Path arch = {{{0, 0}, {curve({0, -100}, {100, -100}, {100, 0})}, false}};
    struct Case {
        const char *what;
        Path path;
        Point p;
        // The squared distance. From (0, 100) the open corner's nearest points are its ends, both
        // 100 away, while the closing line from (100, 100) to (0, 0) passes at 100 / sqrt(2),
        // which squared is 5000.
        double squared;
    } cases[] = {
        {"open: to the far end", open_corner, {0, 100}, 100 * 100},
        {"closed: to the closing line", closed_corner, {0, 100}, 5000},
        {"on the outline", closed_corner, {100, 40}, 0},
        {"in a hole: to its edge", ring, {50, 45}, 20 * 20},
        {"to a curve's top", arch, {50, -85}, 10 * 10},
        {"a lone start is a dot", {{{3, 4}, {}, false}}, {0, 0}, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double squared = make_path(c.path)->outlineDistance({c.p.x, c.p.y});
        // The tolerance is a length, so the roots are compared; a squared distance would be off by
        // an amount that grows with the distance.
        EXPECT_NEAR(std::sqrt(squared), std::sqrt(c.squared), CElemPath::OUTLINE_TOLERANCE);
    }
    EXPECT_TRUE(std::isinf(CElemPath().outlineDistance({0, 0})));
    auto open = make_path(open_corner);
    // The point lies inside the triangle that the missing side from (100, 100) to (0, 0) would
    // complete, since its y of 30 is less than its x of 70.
    EXPECT_TRUE(open->fillContains({70, 30})) << "the fill closes an open subpath";
}

/* A closed arch from (0, 0) to (100, 0) whose curve rises to y = -75, over
 * its chord, and nothing else: its nodes span y = 0 only. */
TEST(PathGeometry, RubberBandTakesTheBoundsWholeOrAnyOfTheOutline)
{
    auto arch = make_path({{{0, 0}, {curve({0, -100}, {100, -100}, {100, 0})}, true}});
    struct Case {
        const char *what;
        // Two opposite corners of the band, in either order.
        CElem::tPoint a, b;
        // Whole asks that the bounds lie in the band, where touching its edge still counts.
        // Partial asks that some of the outline does, closing line included, so a band that lies
        // wholly within the fill takes nothing.
        bool whole, partial;
    } cases[] = {
        {"around the bounds", {-1, -76}, {101, 1}, true, true},
        {"the corners in the other order", {101, 1}, {-1, -76}, true, true},
        {"the bounds exactly", {0, -75}, {100, 0}, true, true},
        {"around the nodes, not the curve", {-10, -10}, {110, 10}, false, true},
        {"over the top of the curve only", {40, -80}, {60, -70}, false, true},
        {"across the chord only", {40, -5}, {60, 5}, false, true},
        {"inside the fill, off the outline", {40, -40}, {60, -30}, false, false},
        {"beside it", {200, -50}, {300, 50}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(arch->inside(c.a, c.b, true), c.whole);
        EXPECT_EQ(arch->inside(c.a, c.b, false), c.partial);
    }
    // An empty path has neither bounds nor outline, so even the largest band must not take it in
    // either mode.
    EXPECT_FALSE(CElemPath().inside({-1e9, -1e9}, {1e9, 1e9}, false));
    EXPECT_FALSE(CElemPath().inside({-1e9, -1e9}, {1e9, 1e9}, true));
}

TEST(PathGeometry, TransformMapsNodesAndControlPoints)
{
    const Sample &sample = samples()[2];
    auto path = make_path(sample.subpaths);
    // A turn combined with uneven scaling makes each new coordinate depend on both old ones, so a
    // mixed-up x and y cannot pass unnoticed.
    Affine m = affine_translate(5, -3) * affine_rotate(30) * affine_scale(2, 0.5);
    path->transform(m);
    Path expected = sample.subpaths;
    // The expected path is mapped point by point, controls included. The comparison is exact, so
    // transform() must do the same arithmetic as affine_apply().
    for (Subpath &subpath : expected) {
        subpath.start = affine_apply(m, subpath.start);
        for (PathSegment &segment : subpath.segments) {
            segment.control1 = affine_apply(m, segment.control1);
            segment.control2 = affine_apply(m, segment.control2);
            segment.end = affine_apply(m, segment.end);
        }
    }
    EXPECT_TRUE(same_path(path->subpaths(), expected));
    // Roles describe how the points belong together, which no mapping of their places may change.
    EXPECT_EQ(path->roles(), sample.roles);
}

TEST(PathListOperations, MovingAndCopyingTakeEveryPoint)
{
    const Sample &sample = samples()[2];
    Drawing drawing;
    // The drawing deletes its elements, so ownership passes to it here.
    drawing.list.push_back(make_path(sample.subpaths, FillRule::even_odd).release());
    drawing.list[0]->selected = 1;
    // This element is not selected, so moving and copying must both count 1 and not 2.
    drawing.add(Kind::lines, {{0, 0}, {1, 1}});

    EXPECT_EQ(CElem::moveElems(drawing.list, 16, -16), 1);
    auto &path = static_cast<CElemPath &>(*drawing.list[0]);
    // The expected place is worked out on a second path from the same sample, through transform()
    // instead of moveElems().
    auto moved = make_path(sample.subpaths);
    moved->transform(affine_translate(16, -16));
    EXPECT_TRUE(same_path(path.subpaths(), moved->subpaths()));

    std::vector<CElem *> copies;
    EXPECT_EQ(CElem::copyElems(drawing.list, copies), 1);
    ASSERT_EQ(copies.size(), 1u);
    // The copies belong to the caller, so this one is wrapped at once and is released even when a
    // later check ends the test.
    std::unique_ptr<CElem> copy(copies[0]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->kind, CElem::KIND_PATH);
    auto &copied = static_cast<CElemPath &>(*copy);
    // The copy was taken after the move, so it must match the path in its new place.
    EXPECT_TRUE(same_path(copied.subpaths(), path.subpaths()));
    EXPECT_EQ(copied.roles(), sample.roles);
    EXPECT_EQ(copied.fillRule(), FillRule::even_odd);
}

} // namespace
