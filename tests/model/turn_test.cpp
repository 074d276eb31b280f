/*
 * Turned ellipses and texts, and any affine map of the picks: every kind
 * under a turn, an unequal scale, a skew and mirrors, checked by geometry
 * (points on the outline before map to points on the outline after); the
 * turned shapes' picking and bounds; their snapshots; the undo of a map that
 * made an ellipse a path; and their SVG, written and read, Pentari's own and
 * another program's.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "files/svg_read.h"
#include "files/svg_write.h"
#include "main.h"
#include "model/CElemPath.h"
#include "model/arrange.h"
#include "model/history.h"
#include "model_fixtures.h"

namespace
{

// The corner is given as for an upright ellipse, at centre + (rx, ry), and the turn is set apart
// from it as an angle. The caller owns the returned element, either through a unique_ptr or by
// pushing it into an element list.
CElemEllipse *new_ellipse(Point centre, double rx, double ry, double degrees)
{
    auto *ellipse = new CElemEllipse();
    ellipse->addPoint(0, centre.x + rx, centre.y + ry);
    ellipse->addPoint(0, centre.x, centre.y);
    ellipse->setAngle(degrees);
    return ellipse;
}

// One curved and one straight segment, then a close, so outline_samples goes through both of its
// branches for a path.
CElem *new_path()
{
    auto *path = new CElemPath();
    path->moveTo({10, 10});
    path->cubicTo({40, -10}, {80, 30}, {90, 60});
    path->lineTo({20, 70});
    path->close();
    return path;
}

// Releases the unique_ptr because the factories in ShapeCase hand out raw pointers, which then go
// into an element list.
CElem *new_shape(Kind kind, const Points &points)
{
    return make_elem(kind, points).release();
}

/* Points along the drawn outline of each shape kind. */
std::vector<Point> outline_samples(const CElem &elem)
{
    std::vector<Point> samples;
    if (elem.kind == CElem::KIND_ELLIPSE) {
        // The 16 points are found in the ellipse's own upright frame, 22.5 degrees of parameter
        // apart, then turned and moved to the centre. Steps 0, 4, 8 and 12 are the axis ends.
        TurnedEllipse e = static_cast<const CElemEllipse &>(elem).shape();
        for (int i = 0; i < 16; i++) {
            double t = 2 * M_PI * i / 16;
            samples.push_back(e.centre +
                              turned({e.rx * std::cos(t), e.ry * std::sin(t)}, e.degrees));
        }
        return samples;
    }
    if (elem.kind == CElem::KIND_PATH) {
        for (const Subpath &subpath : static_cast<const CElemPath &>(elem).subpaths()) {
            Point from = subpath.start;
            for (const PathSegment &segment : subpath.segments) {
                // t = 1 is left out because the next segment takes the same point as its t = 0.
                for (double t : {0.0, 0.3, 0.7})
                    samples.push_back(segment.curve ? cubic_point(segment_cubic(from, segment), t)
                                                    : from + t * (segment.end - from));
                // A segment stores just its end, so the start of the next one has to be carried
                // along.
                from = segment.end;
            }
        }
        return samples;
    }
    Points points = list_points(elem);
    // Each edge gives its start and its middle. An open line of n points has n - 1 edges, while a
    // polygon has n, the last wrapping round to point 0. Lines through (0,0), (30,10), (60,70)
    // thus give (0,0), (15,5), (30,10), (45,40). The 1 is added to i rather than taken from
    // size(), which is unsigned and would wrap for an empty list.
    for (size_t i = 0; i + (elem.kind == CElem::KIND_LINES ? 1 : 0) < points.size(); i++) {
        CElem::tPoint a = points[i], b = points[(i + 1) % points.size()];
        samples.push_back({a.x, a.y});
        samples.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
    return samples;
}

/* The one place inside each shape that must stay off the outline: a turned ellipse's
 * centre, a vertex-free point of the others. */
Point inner_point(const CElem &elem)
{
    if (elem.kind == CElem::KIND_ELLIPSE)
        return static_cast<const CElemEllipse &>(elem).shape().centre;
    // The box's centre is off the outline for the shapes in this table, though that does not hold
    // for shapes in general. The lines, for example, have the box centre (30, 35), about 11 units
    // from their steep second edge. A new shape needs this checked.
    Bounds box = element_box(elem);
    return {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
}

struct MapCase {
    const char *name;
    Affine map;
};

// The six numbers stand in the order of an SVG matrix: {-1, 0, 0, 1, 100, 0} takes x to 100 - x,
// and {1, 0, 0, -1, 0, 80} takes y to 80 - y. In a product the right factor acts first, so the
// last map mirrors and grows by 1.5, then turns by 50 degrees.
const MapCase maps[] = {
    {"turn30", affine_rotate_about(30, {50, 40})},
    {"scale2by1", affine_scale(2, 1)},
    {"skew", affine_skew_x(30)},
    {"mirror_left_right", {-1, 0, 0, 1, 100, 0}},
    {"mirror_top_bottom", {1, 0, 0, -1, 0, 80}},
    {"mirror_turned", affine_rotate(50) * affine_scale(-1.5, 1.5)},
};

// A shape is made anew for each case, since the map changes or replaces the element. The kinds are
// looked up by the index into maps, so a map added, removed or moved needs the same change in each
// row here and in the array's size.
struct ShapeCase {
    const char *name;
    std::function<CElem *()> make;
    /* The kind after each map, in the order of `maps`. */
    int kinds[6];
};

const int L = CElem::KIND_LINES, G = CElem::KIND_POLYGON, E = CElem::KIND_ELLIPSE,
          P = CElem::KIND_PATH;

// An ellipse stays one as long as its axes are still at right angles after the map. Turns and
// mirrors keep them so. Scaling by 2 and 1 keeps them for an ellipse at 0 or 90 degrees, whose
// axes lie along x and y, but not for one at 20 degrees, which becomes a path. The skew makes a
// path of all three.
const ShapeCase shapes[] = {
    {"lines",
     [] {
         return new_shape(Kind::lines, {{0, 0}, {30, 10}, {60, 70}});
     },
     {L, L, L, L, L, L}},
    {"polygon",
     [] {
         return new_shape(Kind::polygon, {{0, 0}, {50, 5}, {20, 60}});
     },
     {G, G, G, G, G, G}},
    {"path", new_path, {P, P, P, P, P, P}},
    {"upright_ellipse",
     [] {
         return new_ellipse({40, 30}, 30, 12, 0);
     },
     {E, E, P, E, E, E}},
    {"turned_ellipse",
     [] {
         return new_ellipse({40, 30}, 30, 12, 20);
     },
     {E, P, P, E, E, E}},
    {"right_angle_ellipse",
     [] {
         return new_ellipse({40, 30}, 30, 12, 90);
     },
     {E, E, P, E, E, E}},
};

// The parameter is a pair of indices, first into shapes, then into maps.
class EveryShapeUnderEveryMap : public testing::TestWithParam<std::tuple<size_t, size_t>>
{
};

/* 4 cubics stray from the ellipse by 0.03 % of its radius, here under 0.03 units. */
TEST_P(EveryShapeUnderEveryMap, the_outline_maps_onto_the_new_outline)
{
    const ShapeCase &shape = shapes[std::get<0>(GetParam())];
    size_t map_index = std::get<1>(GetParam());
    const Affine &m = maps[map_index].map;
    Drawing drawing;
    drawing.list.push_back(shape.make());
    drawing.list[0]->selected = 1;
    drawing.list[0]->width = 3;
    drawing.list[0]->fg = {1, 2, 3};
    // Both the samples and the inner point must be taken before the map, which changes the element
    // in the list.
    std::vector<Point> before = outline_samples(*drawing.list[0]);
    Point inner = inner_point(*drawing.list[0]);

    EXPECT_EQ(transform_picked(drawing.list, m, false), 1);
    // Fetched from the list again because an ellipse that turned into a path is an object of
    // another class; a reference taken before the map could dangle.
    const CElem &after = *drawing.list[0];
    EXPECT_EQ(after.kind, shape.kinds[map_index]);
    for (Point p : before) {
        Point q = affine_apply(m, p);
        // outlineDistance gives a squared distance, so the tolerance of 0.03 units is squared too.
        EXPECT_LT(after.outlineDistance({q.x, q.y}), 0.03 * 0.03) << q.x << ", " << q.y;
    }
    Point q = affine_apply(m, inner);
    // Guards against an outlineDistance that is near zero everywhere, which would satisfy the loop
    // above.
    EXPECT_GT(after.outlineDistance({q.x, q.y}), 1) << "the inside stays off the outline";
    EXPECT_EQ(after.width, 3) << "widths are not scaled unless asked";
    EXPECT_EQ(after.fg, (tColor{1, 2, 3})) << "the style goes with the shape";
    EXPECT_EQ(after.selected, 1);
}

// Combines each shape with each map, 36 cases in all, and names them after both tables, as in
// polygon_skew. GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Turn, EveryShapeUnderEveryMap,
                         testing::Combine(testing::Range(size_t(0), std::size(shapes)),
                                          testing::Range(size_t(0), std::size(maps))),
                         [](const auto &case_info) {
                             return std::string(shapes[std::get<0>(case_info.param)].name) + "_" +
                                    maps[std::get<1>(case_info.param)].name;
                         });

/* The centre of a text's turned box. */
Point box_centre(const CElemText &text)
{
    // The anchor is the corner the box turns about, so half the box is turned as an offset and
    // then added to it.
    CElem::tPoint a = text.anchor();
    return Point{a.x, a.y} + turned({text.boxWidth() / 2, text.boxHeight() / 2}, text.angle());
}

// The expected angle and size are absolute, not changes, and hold for a text that starts upright
// at size 16.
struct TextMapCase {
    const char *name;
    Affine map;
    double angle, size; /* after, from 0 degrees and size 16 */
    bool anchor_maps;   /* otherwise the box's centre does */
};

// The size grows by the square root of the area scale: 2 by 1 gives 16 * sqrt(2), about 22.6,
// while a skew keeps the area and so the 16. Letters are not mirrored. A left-right mirror leaves
// the text upright and a top-bottom one turns it by 180 degrees, and in both the centre of the box
// is what lands on its mapped place. Shrinking to 0.01 would give 0.16, so the smallest size is
// expected instead.
const TextMapCase text_maps[] = {
    {"turn30", affine_rotate_about(30, {50, 40}), 30, 16, true},
    {"scale2by1", affine_scale(2, 1), 0, 16 * M_SQRT2, true},
    {"skew", affine_skew_x(30), 0, 16, true},
    {"turn_and_grow", affine_rotate(-120) * affine_scale(3, 3), -120, 48, true},
    {"mirror_left_right", {-1, 0, 0, 1, 100, 0}, 0, 16, false},
    {"mirror_top_bottom", {1, 0, 0, -1, 0, 80}, 180, 16, false},
    {"shrink_below_the_smallest_size", affine_scale(0.01, 0.01), 0, CElemText::MIN_SIZE, true},
};

class TextUnderMap : public testing::TestWithParam<TextMapCase>
{
};

TEST_P(TextUnderMap, turns_with_its_baseline_and_scales_its_font)
{
    const TextMapCase &c = GetParam();
    Drawing drawing;
    // The last argument picks the text, without which transform_picked would pass it by. The
    // reference is used again after the map, so this test relies on a text being changed in place,
    // unlike an ellipse that becomes a path.
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{20, 30}}, 0, true));
    // Needed from before the map, for the mirror cases that compare centres.
    Point centre = box_centre(text);
    EXPECT_EQ(transform_picked(drawing.list, c.map, false), 1);
    EXPECT_NEAR(text.angle(), c.angle, 1e-9);
    EXPECT_NEAR(text.size(), c.size, 1e-9);
    Point expected = affine_apply(c.map, c.anchor_maps ? Point{20, 30} : centre);
    Point got = c.anchor_maps ? Point{text.anchor().x, text.anchor().y} : box_centre(text);
    EXPECT_NEAR(got.x, expected.x, 1e-9);
    EXPECT_NEAR(got.y, expected.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turn, TextUnderMap, testing::ValuesIn(text_maps),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// The corners are compared index by index, so their order must survive the turn as well as their
// places. The turn is about the origin, which moves the anchor too.
TEST(Turn, a_turned_texts_box_corners_go_where_the_turn_takes_them)
{
    Drawing drawing;
    CElem &text = drawing.add(Kind::text, {{20, 30}}, 0, true);
    Points before = handles_of(text);
    Affine turn = affine_rotate_about(30, {0, 0});
    transform_picked(drawing.list, turn, false);
    Points after = handles_of(text);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        Point expected = affine_apply(turn, {before[i].x, before[i].y});
        EXPECT_NEAR(after[i].x, expected.x, 1e-9);
        EXPECT_NEAR(after[i].y, expected.y, 1e-9);
    }
}

// The turn goes into the angle, 30 + 90 = 120, and the radii are not swapped as they could be for
// an upright ellipse.
TEST(Turn, quarter_turns_of_a_turned_ellipse_add_right_angles_and_keep_its_radii)
{
    Drawing drawing;
    drawing.list.push_back(new_ellipse({0, 0}, 30, 10, 30));
    drawing.list[0]->selected = 1;
    turn_picked(drawing.list, Turn::clockwise);
    auto &ellipse = static_cast<CElemEllipse &>(*drawing.list[0]);
    ASSERT_EQ(ellipse.kind, CElem::KIND_ELLIPSE);
    EXPECT_NEAR(ellipse.angle(), 120, 1e-9);
    EXPECT_NEAR(ellipse.shape().rx, 30, 1e-9);
    EXPECT_NEAR(ellipse.shape().ry, 10, 1e-9);
    // Further turns pass half a turn, and angles are held above -180 and up to 180: 120, -150,
    // -60, 30. The reference taken after the first turn is still used here, so the ellipse must be
    // changed in place.
    for (int i = 0; i < 3; i++)
        turn_picked(drawing.list, Turn::clockwise);
    EXPECT_NEAR(ellipse.angle(), 30, 1e-9) << "four quarter turns come round";
}

// The mean is the geometric one: sqrt(2 * 8) = 4, so a width of 2 becomes 8; the arithmetic mean
// of 5 would give 10. The ellipse at 30 degrees becomes a path here, so the width must also reach
// the new element.
TEST(Turn, scale_widths_scales_by_the_mean_scale)
{
    Drawing drawing;
    drawing.list.push_back(new_ellipse({0, 0}, 30, 10, 30));
    drawing.list[0]->selected = 1;
    drawing.list[0]->width = 2;
    transform_picked(drawing.list, affine_scale(2, 8), true);
    EXPECT_EQ(drawing.list[0]->kind, CElem::KIND_PATH);
    EXPECT_DOUBLE_EQ(drawing.list[0]->width, 8);
}

/* ---- picking and bounds ---- */

TEST(Turn, a_turned_ellipse_is_picked_and_bounded_where_it_is_drawn)
{
    std::unique_ptr<CElemEllipse> ellipse(new_ellipse({100, 100}, 40, 10, 90));
    /* Standing up: 20 wide, 80 high. */
    Bounds box = element_box(*ellipse);
    EXPECT_NEAR(box.min_x, 90, 1e-9);
    EXPECT_NEAR(box.max_x, 110, 1e-9);
    EXPECT_NEAR(box.min_y, 60, 1e-9);
    EXPECT_NEAR(box.max_y, 140, 1e-9);
    // This point lies near the lower end of the standing ellipse; the next one would be inside if
    // the angle were ignored.
    EXPECT_TRUE(ellipse->fillContains({100, 135}));
    EXPECT_FALSE(ellipse->fillContains({135, 100}));
    // The lower axis end is at (100, 140), 5 units away, and the result is squared.
    EXPECT_NEAR(ellipse->outlineDistance({100, 145}), 25, 1e-6);
    EXPECT_NEAR(ellipse->distance({100, 140}), 0, 1e-9) << "an axis end is a pick point";
    // With true the whole shape must lie within the rectangle; with false it is enough that the
    // two meet.
    EXPECT_TRUE(ellipse->inside({85, 55}, {115, 145}, true));
    EXPECT_FALSE(ellipse->inside({60, 85}, {140, 115}, true)) << "the upright box";
    EXPECT_TRUE(ellipse->inside({95, 135}, {200, 200}, false)) << "meets an axis end";
    Points handles = handles_of(*ellipse);
    ASSERT_EQ(handles.size(), 9u);
    // Upright, this corner would be (60, 90), an offset of (-40, -10) from the centre. A quarter
    // turn takes (x, y) to (-y, x), so it becomes (10, -40).
    EXPECT_NEAR(handles[1].x, 110, 1e-9) << "the corner opposite point 1, turned";
    EXPECT_NEAR(handles[1].y, 60, 1e-9);
    for (const CElem::tPoint &h : handles) {
        EXPECT_LE(std::fabs(h.x - 100), 10 + 1e-9);
        EXPECT_LE(std::fabs(h.y - 100), 40 + 1e-9);
    }

    ellipse->setAngle(45);
    box = element_box(*ellipse);
    // Half the width of a turned ellipse is sqrt(rx² cos² + ry² sin²), and at 45 degrees the
    // height is the same: sqrt(850), about 29.2. Boxing the turned corners of the upright box
    // instead would give about 35.4, which is too large.
    double half = std::sqrt((40.0 * 40 + 10.0 * 10) / 2);
    EXPECT_NEAR(box.max_x - box.min_x, 2 * half, 1e-9);
    EXPECT_NEAR(box.max_y - box.min_y, 2 * half, 1e-9);
}

TEST(Turn, a_turned_text_is_picked_and_bounded_by_its_turned_box)
{
    Drawing drawing;
    auto &text = static_cast<CElemText &>(drawing.add(Kind::text, {{0, 0}}));
    double w = text.boxWidth(), h = text.boxHeight();
    ASSERT_GT(w, 2 * h) << "a text wider than high";
    // The anchor is at the origin and a quarter turn takes (x, y) to (-y, x), so the box of w by h
    // now covers x from -h to 0 and y from 0 to w. The expected values below follow from this.
    text.setAngle(90); /* the box hangs to the left, downwards */
    EXPECT_TRUE(text.fillContains({-h / 2, w / 2}));
    EXPECT_FALSE(text.fillContains({w / 2, h / 2})) << "the upright box";
    // 5 units past the far edge, squared.
    EXPECT_NEAR(text.outlineDistance({-h / 2, w + 5}), 25, 1e-6);
    Bounds box = element_box(text);
    EXPECT_NEAR(box.min_x, -h, 1e-9);
    EXPECT_NEAR(box.max_x, 0, 1e-9);
    EXPECT_NEAR(box.max_y, w, 1e-9);
    EXPECT_TRUE(text.inside({-h - 1, -1}, {1, w + 1}, true));
    EXPECT_FALSE(text.inside({-1, -1}, {w + 1, h + 1}, true));
    EXPECT_TRUE(text.inside({-h / 2 - 1, w / 2 - 1}, {-h / 2 + 1, w / 2 + 1}, false))
        << "a small rectangle inside the box meets it";
    // This rectangle lies wholly at x of 1 or more, where the upright box would be but the turned
    // one is not.
    EXPECT_FALSE(text.inside({1, 1}, {w, h}, false));
    /* The caret after the last letter stands across the turned line, at its far end. */
    CElem::tPoint top, bottom;
    // In the upright frame the caret runs from (w, 0) to (w, h), which the turn takes to (0, w)
    // and (-h, w).
    text.caretLine(text.text().size(), &top, &bottom);
    EXPECT_NEAR(top.x, 0, 1e-9);
    EXPECT_NEAR(top.y, w, 1e-9);
    EXPECT_NEAR(bottom.x, -h, 1e-9);
    EXPECT_NEAR(bottom.y, w, 1e-9);
    // Turned back, this click is at (w + 1, h / 2), just right of the last letter.
    EXPECT_EQ(text.indexAt({-h / 2, w + 1}), text.text().size()) << "a click past the end";
}

/* ---- snapshots ---- */

TEST(Turn, turned_elements_come_back_from_their_snapshots)
{
    // Angles with a fraction and, for the text, exactly 180, the largest one a snapshot may hold.
    std::unique_ptr<CElem> ellipse(new_ellipse({1, 2}, 3, 4, -33.5));
    auto text = std::make_unique<CElemText>(5, 6);
    text->setText("turned");
    text->setAngle(180);
    for (CElem *elem : {ellipse.get(), static_cast<CElem *>(text.get())}) {
        int length = 0;
        // save returns a buffer the caller must release with free, and puts its size in length.
        unsigned char *bytes = elem->save(&length);
        std::unique_ptr<CElem> copy(CElem::fromSnapshot(bytes, size_t(length)));
        ASSERT_NE(copy, nullptr);
        int copy_length = 0;
        unsigned char *again = copy->save(&copy_length);
        EXPECT_EQ(copy_length, length);
        // Comparing the bytes of a second save covers whatever the snapshot holds, without naming
        // the fields one by one.
        EXPECT_EQ(memcmp(bytes, again, size_t(length)), 0);
        free(bytes);
        free(again);
    }
    // An upright ellipse stores no angle at all: its snapshot is the header and two points, and
    // has to stay that long.
    std::unique_ptr<CElem> upright(new_ellipse({1, 2}, 3, 4, 0));
    int length = 0;
    free(upright->save(&length));
    EXPECT_EQ(length, CElem::SNAPSHOT_HEADER + 2 * CElem::SNAPSHOT_POINT) << "as before";
}

struct BadAngle {
    const char *name;
    double angle;
};

class RefusedAngle : public testing::TestWithParam<BadAngle>
{
};

/* The angle is patched into a valid snapshot's last 8 bytes. */
TEST_P(RefusedAngle, makes_the_snapshot_refused)
{
    // The angle must not be 0 here, because an upright ellipse's snapshot has no angle field and
    // the patch would overwrite part of a point.
    std::unique_ptr<CElem> ellipse(new_ellipse({1, 2}, 3, 4, 10));
    auto text = std::make_unique<CElemText>(5, 6);
    text->setAngle(10);
    for (CElem *elem : {ellipse.get(), static_cast<CElem *>(text.get())}) {
        int length = 0;
        unsigned char *bytes = elem->save(&length);
        double angle = GetParam().angle;
        // Copied bytewise, as the field need not be aligned for a double.
        memcpy(bytes + length - 8, &angle, 8);
        EXPECT_EQ(CElem::fromSnapshot(bytes, size_t(length)), nullptr);
        // Loading into an existing element must refuse the same bytes as making a new one.
        EXPECT_FALSE(elem->load(bytes, size_t(length)));
        EXPECT_EQ(CElem::fromSnapshot(bytes, size_t(length) - 4), nullptr) << "cut short";
        free(bytes);
    }
}

// The allowed range leaves out -180, which is the same direction as 180, so a half turn has a
// single stored form. A NaN fails every ordered comparison, so a check that merely asks whether
// the angle is too large or too small would let it through.
const BadAngle bad_angles[] = {
    {"past_half_a_turn", 180.5},
    {"minus_half_a_turn", -180},
    {"not_a_number", NAN},
    {"infinite", INFINITY},
};

INSTANTIATE_TEST_SUITE_P(Turn, RefusedAngle, testing::ValuesIn(bad_angles),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

/* ---- the history ---- */

std::vector<std::string> drawing_state()
{
    // One string of snapshot bytes per element, in drawing order. This compares by content, so
    // undo and redo may put other objects in the list. The length is passed because the bytes can
    // contain zeros.
    std::vector<std::string> state;
    for (const CElem *elem : elems) {
        int length = 0;
        unsigned char *bytes = elem->save(&length);
        state.emplace_back(reinterpret_cast<char *>(bytes), size_t(length));
        free(bytes);
    }
    return state;
}

TEST(Turn, a_map_that_makes_an_ellipse_a_path_is_undone_and_redone)
{
    // The history works on the program's global list, not on a local Drawing, so this test clears
    // the history before and after and deletes its elements itself.
    history_clear();
    elems.push_back(new_shape(Kind::polygon, {{0, 0}, {10, 0}, {0, 10}}));
    elems.push_back(new_ellipse({50, 50}, 20, 10, 0));
    elems.push_back(new_ellipse({90, 50}, 20, 10, 40));
    for (CElem *elem : elems)
        elem->selected = 1;
    std::vector<std::string> before = drawing_state();
    history_begin("Skew");
    // The picked elements are noted while they still have their old shape, and the map then runs
    // between begin and commit, so that undo can bring back the two ellipses the skew replaces.
    history_note_picked_changes();
    transform_picked(elems, affine_skew_y(20), false);
    history_commit();
    std::vector<std::string> after = drawing_state();
    EXPECT_EQ(elems[1]->kind, CElem::KIND_PATH);
    EXPECT_EQ(elems[2]->kind, CElem::KIND_PATH);

    ASSERT_TRUE(history_undo());
    EXPECT_EQ(drawing_state(), before);
    EXPECT_EQ(elems[2]->kind, CElem::KIND_ELLIPSE);
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(drawing_state(), after);
    // A second undo shows that redo leaves the step ready to be undone again.
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(drawing_state(), before);
    for (CElem *elem : elems)
        delete elem;
    // The list must not keep pointers to the deleted elements for whatever runs next.
    elems.clear();
    history_clear();
}

/* ---- SVG ---- */

SvgReadResult read_svg(const std::string &body, Drawing &drawing)
{
    // Supplies the root element and namespace, so the cases can give just the shapes. What is read
    // lands in the given drawing's list.
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
    return svg_read(text.data(), text.size(), drawing.list);
}

TEST(Turn, turned_elements_are_written_with_a_rotation_and_read_back_exactly)
{
    Drawing drawing;
    drawing.list.push_back(new_ellipse({10.25, -3}, 7, 2.5, 33.3));
    // A large coordinate with a fraction, and an angle close to the limit, would show digits lost
    // in the writing.
    drawing.list.push_back(new_ellipse({1e6 + 0.1, 7}, 0.5, 0.25, -179.9));
    auto *text = new CElemText(12.5, 40.125);
    text->setText("two\nlines");
    text->setAngle(-71.25);
    // The fill gives the text a box of its own, which matters for the plain SVG below.
    text->filled = 1;
    drawing.list.push_back(text);
    std::string written = svg_write(drawing.list, true);
    // The rotation is written about the ellipse's centre; the text's, below, is about its anchor.
    EXPECT_NE(written.find("transform=\"rotate(33.3 10.25 -3)\""), std::string::npos) << written;
    EXPECT_NE(written.find("transform=\"rotate(-71.25 12.5 40.125)\""), std::string::npos);

    Drawing reread;
    SvgReadResult result = svg_read(written.data(), written.size(), reread.list);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(reread.list.size(), 3u);
    // Writing what was read must give the same file again, so repeated saving does not let values
    // drift. The angles are compared with EQ, as this form is expected to lose nothing.
    EXPECT_EQ(svg_write(reread.list, true), written);
    EXPECT_EQ(static_cast<CElemEllipse &>(*reread.list[0]).angle(), 33.3);
    EXPECT_EQ(static_cast<CElemText &>(*reread.list[2]).angle(), -71.25);
    EXPECT_EQ(static_cast<CElemText &>(*reread.list[2]).anchor(), (CElem::tPoint{12.5, 40.125}));

    Drawing plain;
    // With false, the reader has just the ordinary SVG to go by, so angles and positions are
    // compared within a tolerance, and the filled text comes back as two elements: its box at
    // index 2 and the text at index 3.
    std::string plain_svg = svg_write(drawing.list, false);
    ASSERT_TRUE(svg_read(plain_svg.data(), plain_svg.size(), plain.list).ok);
    ASSERT_EQ(plain.list.size(), 4u) << "the text's box is a rectangle of its own there";
    EXPECT_NEAR(static_cast<CElemEllipse &>(*plain.list[0]).angle(), 33.3, 1e-9)
        << "the rotation alone gives the angle";
    EXPECT_EQ(plain.list[2]->kind, CElem::KIND_POLYGON);
    EXPECT_NEAR(static_cast<CElemText &>(*plain.list[3]).angle(), -71.25, 1e-9);
    EXPECT_NEAR(plain.list[3]->points->x, 12.5, 1e-6);
    EXPECT_NEAR(plain.list[3]->points->y, 40.125, 1e-6);
    for (const CElem::tPoint &corner : handles_of(*text))
        EXPECT_LT(plain.list[2]->outlineDistance(corner), 1e-12)
            << "the rectangle turns with the text";
}

// The map is built by hand to match the transform in the SVG text, so the two must be changed
// together. Angle and radii are left at 0 for a case that becomes a path.
struct ForeignEllipse {
    const char *name;
    const char *svg;
    int kind;
    double angle, rx, ry; /* for an ellipse */
    Affine map;           /* what the transform does to the unit ellipse's points */
};

// SVG applies a transform list from right to left, as the matrix products here do. Thus rotate(30)
// scale(2) doubles the radii to 8 and 4 and then turns them. In the mirrored case the x axis goes
// to (-1, 0) and then by -60 degrees to the direction 120. In the last case the ellipse is turned
// first and stretched along y after that, so its axes are no longer at right angles.
const ForeignEllipse foreign_ellipses[] = {
    {"turned_and_grown", "<ellipse cx='10' cy='0' rx='4' ry='2' transform='rotate(30) scale(2)'/>",
     E, 30, 8, 4, affine_rotate(30) * affine_scale(2, 2)},
    {"mirrored_and_turned",
     "<ellipse cx='10' cy='0' rx='4' ry='2' transform='rotate(-60) scale(-1 1)'/>", E, 120, 4, 2,
     affine_rotate(-60) * affine_scale(-1, 1)},
    {"a_circle_in_a_turned_group",
     "<g transform='rotate(45 5 5)'><circle cx='10' cy='0' r='3'/></g>", E, 45, 3, 3,
     affine_rotate_about(45, {5, 5})},
    {"skewed", "<ellipse cx='10' cy='0' rx='4' ry='2' transform='skewX(30)'/>", P, 0, 0, 0,
     affine_skew_x(30)},
    {"turned_then_squeezed",
     "<ellipse cx='10' cy='0' rx='4' ry='2' transform='scale(1 3) rotate(20)'/>", P, 0, 0, 0,
     affine_scale(1, 3) * affine_rotate(20)},
};

class ForeignEllipseRead : public testing::TestWithParam<ForeignEllipse>
{
};

TEST_P(ForeignEllipseRead, keeps_the_outline_the_transform_gives)
{
    const ForeignEllipse &c = GetParam();
    Drawing drawing;
    SvgReadResult result = read_svg(c.svg, drawing);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(drawing.list.size(), 1u);
    const CElem &elem = *drawing.list[0];
    ASSERT_EQ(elem.kind, c.kind);
    // The radii before the transform are told from the element's name, and the centre (10, 0) is
    // fixed in the loop. A new row must use this centre and these radii, or this must change with
    // it.
    double rx = std::strstr(c.svg, "circle") ? 3 : 4, ry = rx == 3 ? 3 : 2;
    for (int i = 0; i < 12; i++) {
        double t = 2 * M_PI * i / 12;
        Point q = affine_apply(c.map, {10 + rx * std::cos(t), ry * std::sin(t)});
        EXPECT_LT(elem.outlineDistance({q.x, q.y}), 0.01 * 0.01) << q.x << ", " << q.y;
    }
    if (c.kind != E)
        return;
    const auto &ellipse = static_cast<const CElemEllipse &>(elem);
    // A circle looks the same at any angle, so its angle is not checked.
    if (c.rx != c.ry) {
        EXPECT_NEAR(ellipse.angle(), c.angle, 1e-9);
    }
    // A mirror may leave a radius negative without changing the outline, so the sign is ignored.
    EXPECT_NEAR(std::fabs(ellipse.shape().rx), c.rx, 1e-9);
    EXPECT_NEAR(std::fabs(ellipse.shape().ry), c.ry, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turn, ForeignEllipseRead, testing::ValuesIn(foreign_ellipses),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

// Turning and scaling carry over to a text's angle and font size; a skew has no counterpart there,
// so the second text keeps angle 0 and size 10.
TEST(Turn, another_programs_turned_text_turns_and_scales_its_font_and_a_skewed_one_does_not)
{
    Drawing drawing;
    ASSERT_TRUE(
        read_svg("<text x='10' y='20' font-size='10' transform='rotate(90) scale(2)'>A</text>"
                 "<text x='10' y='20' font-size='10' transform='skewX(20)'>B</text>",
                 drawing)
            .ok);
    ASSERT_EQ(drawing.list.size(), 2u);
    auto &turned_text = static_cast<CElemText &>(*drawing.list[0]);
    EXPECT_NEAR(turned_text.angle(), 90, 1e-9);
    EXPECT_NEAR(turned_text.size(), 20, 1e-9);
    /* The baseline's start, (10, 20) before the map, is (-40, 20) after it. */
    double ascent = turned_text.baselines().front() - turned_text.anchor().y;
    EXPECT_NEAR(turned_text.anchor().x, -40 + ascent, 1e-9);
    EXPECT_NEAR(turned_text.anchor().y, 20, 1e-9);
    auto &skewed = static_cast<CElemText &>(*drawing.list[1]);
    EXPECT_EQ(skewed.angle(), 0);
    EXPECT_NEAR(skewed.size(), 10, 1e-9);
}

} // namespace
