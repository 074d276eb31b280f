/* Gradients in element snapshots, and what the list operations do with them. */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/CElemPath.h"
#include "model/arrange.h"
#include "model/paint_server.h"

namespace
{

// Builds elements carrying gradients, writes them to snapshots and reads them back, then checks
// that moves, turns and box measurements treat those gradients properly. The two gradient makers
// return fresh equal values on each call, so a test can attach one to an element and later compare
// a loaded copy with another. Round trips go through snapshot_of() and element_of(); the refusal
// test edits bytes of a good snapshot at computed offsets, so it depends on the order in which the
// blocks are stored.
Gradient radial_gradient()
{
    Gradient g;
    g.kind = GRADIENT_RADIAL;
    g.units = GRADIENT_USER;
    g.spread = SPREAD_REFLECT;
    g.cx = 10, g.cy = -20, g.r = 30, g.fx = 12.5, g.fy = -21;
    // The translation (100, -0.0) is where the move test starts from, so its expected 105 and -3
    // change if these numbers do.
    g.transform = {0.5, 0.25, -0.25, 2, 100, -0.0};
    // Two stops share the offset 0.5 on purpose: equal offsets must load, while falling ones are
    // refused further down. The four stops also count in the offset arithmetic of the refusal
    // test.
    g.stops = {
        {0, {1, 2, 3}, 1}, {0.5, {65535, 0, 4660}, 0.25}, {0.5, {7, 8, 9}, 0}, {1, {0, 0, 0}, 1}};
    return g;
}

// Leaves kind and units at the defaults of Gradient. It has two stops where the radial one has
// four, so the two gradients take up different lengths in a snapshot.
Gradient linear_gradient()
{
    Gradient g;
    g.spread = SPREAD_REPEAT;
    g.x1 = 0.1, g.y1 = 0.2, g.x2 = 0.9, g.y2 = 0.7;
    g.stops = {{0.25, {100, 200, 300}, 0.5}, {0.75, {400, 500, 600}, 1}};
    return g;
}

// save() hands over a buffer that the caller must release with free(), so the bytes are copied
// into a vector first and the buffer is freed here.
std::vector<unsigned char> snapshot_of(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    std::vector<unsigned char> copy(bytes, bytes + length);
    free(bytes);
    return copy;
}

// Takes ownership of what fromSnapshot() returns; a refused snapshot gives a null pointer, which
// the tests check as false.
std::unique_ptr<CElem> element_of(const std::vector<unsigned char> &bytes)
{
    return std::unique_ptr<CElem>(CElem::fromSnapshot(bytes.data(), bytes.size()));
}

std::unique_ptr<CElem> path_element()
{
    auto path = std::make_unique<CElemPath>();
    path->moveTo({0, 0});
    path->cubicTo({10, -5}, {20, 15}, {30, 0});
    path->close();
    return path;
}

/* Each kind, each of fill and outline with a gradient or without. */
struct PaintCase {
    const char *name;
    // A function instead of an element, so that each run of the test starts with a new element
    // without gradients.
    std::function<std::unique_ptr<CElem>()> make;
    bool fill, stroke;
};

// Fill alone, outline alone and both together each occur, so a gradient that came back in the
// wrong one of the two places would show.
const PaintCase paint_cases[] = {
    {"polygon_fill",
     [] {
         return make_elem(Kind::polygon, {{0, 0}, {5, 0}, {0, 5}});
     },
     true, false},
    {"lines_outline",
     [] {
         return make_elem(Kind::lines, {{0, 0}, {5, 5}});
     },
     false, true},
    {"ellipse_both",
     [] {
         return make_elem(Kind::ellipse, {{0, 0}, {5, 3}});
     },
     true, true},
    {"text_both",
     [] {
         return make_elem(Kind::text, {{4, 4}});
     },
     true, true},
    {"path_both", path_element, true, true},
};

class GradientSnapshot : public testing::TestWithParam<PaintCase>
{
};

} // namespace

/* The gradients come back equal, and the copy's snapshot is the same bytes. */
TEST_P(GradientSnapshot, round_trips_through_its_kind)
{
    std::unique_ptr<CElem> elem = GetParam().make();
    // Measured before any gradient is attached, as the length the snapshot must return to once
    // both are removed.
    size_t plain_length = snapshot_of(*elem).size();
    if (GetParam().fill)
        elem->fill_gradient = std::make_shared<const Gradient>(radial_gradient());
    if (GetParam().stroke)
        elem->stroke_gradient = std::make_shared<const Gradient>(linear_gradient());
    std::vector<unsigned char> bytes = snapshot_of(*elem);
    EXPECT_GT(bytes.size(), plain_length);
    std::unique_ptr<CElem> copy = element_of(bytes);
    // Stops the test here on a refused snapshot, because the lines below dereference copy.
    ASSERT_TRUE(copy) << "the snapshot loads";
    EXPECT_EQ(copy->fill_gradient != nullptr, GetParam().fill);
    EXPECT_EQ(copy->stroke_gradient != nullptr, GetParam().stroke);
    if (GetParam().fill) {
        EXPECT_TRUE(*copy->fill_gradient == radial_gradient());
    }
    if (GetParam().stroke) {
        EXPECT_TRUE(*copy->stroke_gradient == linear_gradient());
    }
    // Stricter than comparing values: doubles compare 0 and -0.0 as equal, but their bytes differ,
    // and the radial transform ends in -0.0.
    EXPECT_EQ(snapshot_of(*copy), bytes);
    /* Loading a snapshot without gradients takes them away again. */
    elem->fill_gradient.reset();
    elem->stroke_gradient.reset();
    std::vector<unsigned char> plain = snapshot_of(*elem);
    EXPECT_EQ(plain.size(), plain_length);
    // Loads into the copy that still holds gradients, so load() has to clear what the new bytes do
    // not mention and not merely fill in what they do.
    ASSERT_TRUE(copy->load(plain.data(), plain.size()));
    EXPECT_FALSE(copy->fill_gradient || copy->stroke_gradient);
}

INSTANTIATE_TEST_SUITE_P(Gradients, GradientSnapshot, testing::ValuesIn(paint_cases),
                         [](const testing::TestParamInfo<PaintCase> &paint_case) {
                             // GoogleTest makes this part of the test's name, so each name in the
                             // table must be unique and hold only letters, digits and underscores.
                             return std::string(paint_case.param.name);
                         });

/* A spoiled gradient block is refused, by fromSnapshot() and by load(), which then changes
 * nothing. */
TEST(GradientSnapshotRefusal, refuses_broken_gradients_and_changes_nothing)
{
    std::unique_ptr<CElem> text = make_elem(Kind::text, {{1, 2}});
    text->fill_gradient = std::make_shared<const Gradient>(linear_gradient());
    text->stroke_gradient = std::make_shared<const Gradient>(radial_gradient());
    const std::vector<unsigned char> good = snapshot_of(*text);
    // The flags byte lies at offset 47. Both paints together give 3 there, which is why 7 below
    // means an unknown bit beside both.
    const size_t flags = 4 + 43, end = good.size();
    // Counted back from the end: the last four bytes hold the block's length, before them comes
    // the outline's gradient with four stops, and before that the fill's with two. Giving either
    // gradient another number of stops means changing this sum.
    const size_t fill_at =
        end - 4 - (GRADIENT_HEADER + 2 * GRADIENT_STOP) - (GRADIENT_HEADER + 4 * GRADIENT_STOP);
    const size_t stroke_at = fill_at + GRADIENT_HEADER + 2 * GRADIENT_STOP;
    // Copies byte by byte with memcpy because the offsets need not be aligned for a double.
    auto put_double = [](std::vector<unsigned char> &b, size_t at, double value) {
        memcpy(&b[at], &value, 8); /* the test hosts are little-endian */
    };
    struct Case {
        const char *name;
        std::function<void(std::vector<unsigned char> &)> spoil;
    };
    // Within a gradient, bytes 0 to 3 are kind, units, spread and filler, and the stop count
    // starts at 4, low byte first, so 2 and 1 there read as 258 stops. Coordinates start at 8,
    // with the radius seventh at 8 + 6 * 8 = 56, and the transform at 80. A stop begins with its
    // offset and has its opacity at 14. In "offsets falling" the first stop becomes 0.9, above the
    // second's 0.75.
    const Case cases[] = {
        {"a flag of no paint", [&](auto &b) { b[flags] = 4; }},
        {"a flag without its gradient", [&](auto &b) { b[flags] = 1; }},
        {"a flag of no paint beside both", [&](auto &b) { b[flags] = 7; }},
        {"no flags but the block", [&](auto &b) { b[flags] = 0; }},
        {"the block's length one more", [&](auto &b) { b[end - 4]++; }},
        {"the block's length beyond the snapshot", [&](auto &b) { b[end - 1] = 0x7f; }},
        {"cut short", [&](auto &b) { b.pop_back(); }},
        {"a kind of gradient that is none", [&](auto &b) { b[fill_at] = 2; }},
        {"units that are none", [&](auto &b) { b[fill_at + 1] = 2; }},
        {"a spread that is none", [&](auto &b) { b[stroke_at + 2] = 3; }},
        {"a filler byte set", [&](auto &b) { b[fill_at + 3] = 1; }},
        {"one stop", [&](auto &b) { b[fill_at + 4] = 1; }},
        {"more stops than held", [&](auto &b) { b[fill_at + 4] = 2, b[fill_at + 5] = 1; }},
        {"a negative radius", [&](auto &b) { put_double(b, stroke_at + 8 + 6 * 8, -1); }},
        {"a coordinate not a number", [&](auto &b) { put_double(b, fill_at + 8, NAN); }},
        {"a coordinate beyond the limit", [&](auto &b) { put_double(b, fill_at + 16, 2e9); }},
        {"a transform that is infinite", [&](auto &b) { put_double(b, fill_at + 80, INFINITY); }},
        {"offsets falling", [&](auto &b) { put_double(b, fill_at + GRADIENT_HEADER, 0.9); }},
        {"an offset past 1",
         [&](auto &b) { put_double(b, fill_at + GRADIENT_HEADER + GRADIENT_STOP, 1.5); }},
        {"an opacity past 1",
         [&](auto &b) { put_double(b, fill_at + GRADIENT_HEADER + 14, 1.01); }},
    };
    // Without this check, a snapshot refused for some other reason would make every case below
    // pass.
    ASSERT_TRUE(element_of(good)) << "the good snapshot loads";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so the faults do not add up.
        std::vector<unsigned char> bad = good;
        c.spoil(bad);
        EXPECT_FALSE(element_of(bad));
        // Differs from the spoiled element in position and has no gradients, so even a partly
        // applied load would change its snapshot.
        std::unique_ptr<CElem> target = make_elem(Kind::text, {{7, 8}});
        std::vector<unsigned char> before = snapshot_of(*target);
        EXPECT_FALSE(target->load(bad.data(), bad.size()));
        EXPECT_EQ(snapshot_of(*target), before);
    }
}

/* A gradient in world units goes with its element's points; one over the box follows the box. */
TEST(GradientMoves, user_space_gradients_move_and_turn_with_their_element)
{
    Drawing drawing;
    CElem &polygon = drawing.add(Kind::polygon, {{0, 0}, {10, 0}, {0, 10}}, 0, true);
    polygon.fill_gradient = std::make_shared<const Gradient>(radial_gradient());
    polygon.stroke_gradient = std::make_shared<const Gradient>(linear_gradient());
    CElem::moveElems(drawing.list, 5, -3);
    // A copy, so the values checked next are those after the move and before the turn.
    Affine moved = polygon.fill_gradient->transform;
    EXPECT_EQ(moved.e, 105);
    EXPECT_EQ(moved.f, -3);
    EXPECT_TRUE(*polygon.stroke_gradient == linear_gradient()) << "the box moves it already";
    transform_picked(drawing.list, affine_rotate(90), false);
    // The gradient's origin lies at (105, -3) after the move; a quarter turn about (0, 0) takes
    // (x, y) to (-y, x), which gives (3, 105). The comparison allows a small error because the
    // turn's sine and cosine are rounded.
    Point centre = affine_apply(polygon.fill_gradient->transform, {0, 0});
    EXPECT_NEAR(centre.x, 3, 1e-9);
    EXPECT_NEAR(centre.y, 105, 1e-9);
}

/* The box a gradient spans is the geometry's, curves and ellipses tightly, under the map. */
TEST(GradientBox, is_the_mapped_geometry_box)
{
    // The first point is the centre and the second a corner of the box, so the radii are 4 and 1.
    std::unique_ptr<CElem> ellipse = make_elem(Kind::ellipse, {{10, 20}, {14, 21}});
    std::unique_ptr<CElem> path = path_element();
    struct Case {
        const char *name;
        // Only a reference: the ellipse and the path above must outlive the table.
        const CElem &elem;
        Affine map;
        Bounds box;
    };
    // Under a map the half width is the root of the summed squares of each radius times its
    // factor. The skew takes x to x + 2y, so the centre goes to 10 + 40 = 50 and the half width is
    // sqrt(4² + 2²) = sqrt(20). An eighth turn gives sqrt((16 + 1) / 2) = sqrt(8.5) both ways.
    const Case cases[] = {
        {"ellipse", *ellipse, Affine(), {6, 19, 14, 21}},
        {"ellipse turned a quarter", *ellipse, affine_rotate(90), {-21, 6, -19, 14}},
        {"ellipse skewed",
         *ellipse,
         Affine{1, 0, 2, 1, 0, 0},
         {50 - std::sqrt(20), 19, 50 + std::sqrt(20), 21}},
        {"ellipse turned an eighth",
         *ellipse,
         affine_rotate_about(45, {10, 20}),
         {10 - std::sqrt(8.5), 20 - std::sqrt(8.5), 10 + std::sqrt(8.5), 20 + std::sqrt(8.5)}},
        /* The cubic from (0, 0) to (30, 0) through (10, -5) and (20, 15): its turning points,
         * well inside the control points' hull. */
        {"path", *path, Affine(), {0, -0.8244560125714598, 30, 5.685567123678739}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bounds box = paint_box(c.elem, c.map);
        EXPECT_NEAR(box.min_x, c.box.min_x, 1e-6);
        EXPECT_NEAR(box.min_y, c.box.min_y, 1e-6);
        EXPECT_NEAR(box.max_x, c.box.max_x, 1e-6);
        EXPECT_NEAR(box.max_y, c.box.max_y, 1e-6);
    }
}
