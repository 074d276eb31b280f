/*
 * Point editing over every kind: the points each kind shows, moving some of
 * them, deleting them down to too few, and inserting on a segment, where a
 * path's split keeps its outline.
 */
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "model/CElemPath.h"
#include "model/points.h"
#include "model_fixtures.h"

namespace
{

using Make = std::function<CElem *()>;

// Returns the same pointer it was given, so a factory can build and fill an element in one
// expression. Ownership stays with the caller.
CElem *shape(CElem *elem, const Points &points)
{
    add_in_list_order(*elem, points);
    return elem;
}

Make lines(const Points &points)
{
    // The points are captured by value: the case tables keep the Make long after the argument is
    // gone, and each call builds a new element from the same points.
    return [points] { return shape(new CElemLines(0), points); };
}

Make polygon(const Points &points)
{
    return [points] { return shape(new CElemPolygon(0), points); };
}

Make ellipse(Point centre, Point corner)
{
    // The element stores centre and corner, but its edit points are the corner and the one
    // opposite. Centre 10 10 with corner 20 16 shows as "20 16, 0 4", since 2 * 10 - 20 = 0 and 2
    // * 10 - 16 = 4.
    return [=] { return shape(new CElemEllipse(), {{centre.x, centre.y}, {corner.x, corner.y}}); };
}

Make text(Point anchor)
{
    return [=] { return new CElemText(anchor.x, anchor.y); };
}

/* Paths in a small notation: "M x y", "L x y", "C x y x y x y", "Z". */
Make path(const char *commands)
{
    std::string source = commands;
    return [source] {
        auto *p = new CElemPath();
        const char *at = source.c_str();
        char command;
        int used;
        // %n stores how many characters were read and does not count in sscanf's result, so 1
        // means a command letter was found. At the end of the text sscanf returns EOF and the loop
        // stops.
        while (sscanf(at, " %c%n", &command, &used) == 1) {
            at += used;
            double v[6] = {};
            // C takes three points, Z takes no numbers, M and L take one point. The count must
            // match the notation, or the next command letter would be read from the wrong place.
            int wanted = command == 'C' ? 6 : command == 'Z' ? 0 : 2;
            for (int i = 0; i < wanted; i++) {
                sscanf(at, " %lf%n", &v[i], &used);
                at += used;
            }
            if (command == 'M')
                p->moveTo({v[0], v[1]});
            else if (command == 'L')
                p->lineTo({v[0], v[1]});
            else if (command == 'C')
                p->cubicTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
            else
                p->close();
        }
        return p;
    };
}

std::string number(double v)
{
    char text[32];
    // Adding 0.0 turns -0.0 into 0.0, which would otherwise print as "-0" and fail a text
    // comparison. %g keeps six significant digits, so tiny rounding differences do not show
    // either.
    snprintf(text, sizeof text, "%g", v + 0.0);
    return text;
}

std::string pair_text(Point p)
{
    return number(p.x) + " " + number(p.y);
}

/* A path in the notation path() reads. */
std::string path_text(const CElem &elem)
{
    std::string text;
    // The cast is unchecked, so elem must be a CElemPath; the tests look at its kind before they
    // call this. A closing line appears only as Z, not as an L segment.
    for (const Subpath &subpath : static_cast<const CElemPath &>(elem).subpaths()) {
        text += (text.empty() ? "M " : " M ") + pair_text(subpath.start);
        for (const PathSegment &s : subpath.segments)
            text += s.curve ? " C " + pair_text(s.control1) + " " + pair_text(s.control2) + " " +
                                  pair_text(s.end)
                            : " L " + pair_text(s.end);
        if (subpath.closed)
            text += " Z";
    }
    return text;
}

/* The edit points as "x y, x y h, ...": h marks a handle. */
std::string points_text(const CElem &elem)
{
    std::string text;
    for (const EditPoint &p : edit_points(elem))
        text += (text.empty() ? "" : ", ") + pair_text(p.at) + (p.handle ? " h" : "");
    return text;
}

std::string snapshot(const CElem &elem)
{
    int length = 0;
    unsigned char *bytes = elem.save(&length);
    // The length is passed explicitly because the saved bytes may contain zeros, which would end a
    // C string early. The buffer belongs to the caller and is released with free.
    std::string s(reinterpret_cast<char *>(bytes), size_t(length));
    free(bytes);
    return s;
}

// The last curve ends exactly on the start, so the start and the closing node are two edit points,
// 0 and 4, at one position. Moving or deleting the start has to take the closing node along.
const char *const twin_closed = "M 0 0 L 10 0 C 10 10 0 10 0 0 Z";

/* ---- the points and moving them ---- */

struct MoveCase {
    // Becomes part of the gtest name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char *name;
    Make make;
    // Indices into edit_points, where handles count too: in "M 0 0 C 10 0 20 10 20 20" the end
    // node is 3, not 1.
    std::vector<size_t> moved;
    Point by;
    const char *before, *after;
};

// A moved node carries the handles next to it: node 3 at 20 20 moved by 1 1 takes handle 2 from 20
// 10 to 21 11, while handle 1 belongs to the start and stays. With both 2 and 3 listed, the handle
// still moves once, to 21 10 and not 22 10. Dragging one ellipse corner from 20 16 to 30 20 leaves
// 0 4 in place, so the centre has to move to 15 12.
const MoveCase move_cases[] = {
    {"polyline_vertex",
     lines({{0, 0}, {10, 0}, {20, 10}}),
     {1},
     {5, 5},
     "0 0, 10 0, 20 10",
     "0 0, 15 5, 20 10"},
    {"polygon_two_vertices",
     polygon({{0, 0}, {10, 0}, {10, 10}}),
     {0, 2},
     {-1, 2},
     "0 0, 10 0, 10 10",
     "-1 2, 10 0, 9 12"},
    {"ellipse_corner_keeps_the_opposite",
     ellipse({10, 10}, {20, 16}),
     {0},
     {10, 4},
     "20 16, 0 4",
     "30 20, 0 4"},
    {"ellipse_opposite_corner",
     ellipse({10, 10}, {20, 16}),
     {1},
     {-10, -4},
     "20 16, 0 4",
     "20 16, -10 0"},
    {"ellipse_both_corners_move_it",
     ellipse({10, 10}, {20, 16}),
     {0, 1},
     {3, 3},
     "20 16, 0 4",
     "23 19, 3 7"},
    {"text_anchor", text({5, 5}), {0}, {3, 4}, "5 5", "8 9"},
    {"path_node_takes_its_handle",
     path("M 0 0 C 10 0 20 10 20 20 L 40 20"),
     {3},
     {1, 1},
     "0 0, 10 0 h, 20 10 h, 20 20, 40 20",
     "0 0, 10 0 h, 21 11 h, 21 21, 40 20"},
    {"path_handle_alone",
     path("M 0 0 C 10 0 20 10 20 20 L 40 20"),
     {1},
     {0, 5},
     "0 0, 10 0 h, 20 10 h, 20 20, 40 20",
     "0 0, 10 5 h, 20 10 h, 20 20, 40 20"},
    {"path_node_and_its_handle_move_once",
     path("M 0 0 C 10 0 20 10 20 20"),
     {2, 3},
     {1, 0},
     "0 0, 10 0 h, 20 10 h, 20 20",
     "0 0, 10 0 h, 21 10 h, 21 20"},
    {"closed_path_start_moves_its_closing_node",
     path(twin_closed),
     {0},
     {2, 0},
     "0 0, 10 0, 10 10 h, 0 10 h, 0 0",
     "2 0, 10 0, 10 10 h, 2 10 h, 2 0"},
    {"index_past_the_list_is_ignored",
     lines({{0, 0}, {10, 0}}),
     {2},
     {5, 5},
     "0 0, 10 0",
     "0 0, 10 0"},
};

// The instantiated suite is called EveryKind/MovePoints, so the plain TESTs named MovePoints below
// do not clash with this fixture.
class MovePoints : public testing::TestWithParam<MoveCase>
{
};

TEST_P(MovePoints, moves_the_listed_points_and_keeps_the_rest)
{
    const MoveCase &c = GetParam();
    std::unique_ptr<CElem> elem(c.make());
    EXPECT_EQ(points_text(*elem), c.before);
    shift_edit_points(*elem, c.moved, c.by);
    EXPECT_EQ(points_text(*elem), c.after);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MovePoints, testing::ValuesIn(move_cases),
                         [](const testing::TestParamInfo<MoveCase> &param) {
                             return std::string(param.param.name);
                         });

/* A drag keeps the element what it was: moving there and back gives the same snapshot,
 * a line stays a line, and the point count stays for the drag's indices. */
TEST(MovePoints, there_and_back_gives_the_same_element_for_every_point_of_every_kind)
{
    // The last two paths both end on their start, one by a curve and one by a line; the fifth has
    // an open and a closed subpath.
    const Make makes[] = {lines({{0, 0}, {10, 0}, {20, 10}}),
                          polygon({{0, 0}, {10, 0}, {10, 10}}),
                          ellipse({10, 10}, {20, 16}),
                          text({5, 5}),
                          path("M 0 0 C 10 0 20 10 20 20 L 40 20 M 50 50 L 60 60 Z"),
                          path(twin_closed),
                          path("M 0 0 L 10 0 L 0 0 Z")};
    for (const Make &make : makes) {
        std::unique_ptr<CElem> elem(make());
        std::string before = snapshot(*elem);
        for (size_t k = 0; k < edit_points(*elem).size(); k++) {
            SCOPED_TRACE(points_text(*elem) + " point " + std::to_string(k));
            shift_edit_points(*elem, {k}, {16, -32});
            // Without this check a shift that does nothing would pass the round trip. The offsets
            // are whole numbers that doubles add and subtract exactly here, so the bytes can be
            // compared without a tolerance.
            EXPECT_NE(snapshot(*elem), before);
            shift_edit_points(*elem, {k}, {-16, 32});
            EXPECT_EQ(snapshot(*elem), before);
        }
    }
}

TEST(MovePoints, a_moved_element_keeps_its_style)
{
    std::unique_ptr<CElem> elem(path("M 0 0 L 10 0")());
    elem->width = 7;
    elem->selected = 1;
    elem->fg = {1, 2, 3};
    shift_edit_points(*elem, {1}, {5, 5});
    EXPECT_EQ(elem->width, 7);
    EXPECT_EQ(elem->selected, 1);
    EXPECT_EQ(elem->fg, (tColor{1, 2, 3}));
}

/* ---- deleting ---- */

struct DeleteCase {
    const char *name;
    Make make;
    std::vector<size_t> deleted;
    PointsDeleted result;
    const char *after; /* points_text, or path_text for a path */
};

// Deleting a node between two curves keeps the outer handles: "C 0 10 10 10 10 0 C 10 -10 20 -10
// 20 0" becomes "C 0 10 20 -10 20 0". A line next to a curve acts as a curve with its handles on
// its ends, hence the control at 0 0. A polyline needs two points and a polygon three. A subpath
// left with one node is dropped, and the result is too_few only when no subpath would remain.
const DeleteCase delete_cases[] = {
    {"polyline_vertex",
     lines({{0, 0}, {10, 0}, {20, 10}}),
     {1},
     PointsDeleted::changed,
     "0 0, 20 10"},
    {"polyline_down_to_one", lines({{0, 0}, {10, 0}}), {0}, PointsDeleted::too_few, "0 0, 10 0"},
    {"polygon_down_to_three",
     polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     {3},
     PointsDeleted::changed,
     "0 0, 10 0, 10 10"},
    {"polygon_down_to_two",
     polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
     {0, 2},
     PointsDeleted::too_few,
     "0 0, 10 0, 10 10, 0 10"},
    {"ellipse_corner", ellipse({10, 10}, {20, 16}), {1}, PointsDeleted::too_few, "20 16, 0 4"},
    {"text_anchor", text({5, 5}), {0}, PointsDeleted::too_few, "5 5"},
    {"path_middle_of_lines",
     path("M 0 0 L 10 0 L 20 0 L 30 0"),
     {2},
     PointsDeleted::changed,
     "M 0 0 L 10 0 L 30 0"},
    {"path_node_joins_its_curves",
     path("M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0"),
     {3},
     PointsDeleted::changed,
     "M 0 0 C 0 10 20 -10 20 0"},
    {"path_node_between_a_line_and_a_curve",
     path("M 0 0 L 10 0 C 20 0 30 10 30 20"),
     {1},
     PointsDeleted::changed,
     "M 0 0 C 0 0 30 10 30 20"},
    {"path_open_start", path("M 0 0 L 10 0 L 20 5"), {0}, PointsDeleted::changed, "M 10 0 L 20 5"},
    {"path_handle_goes_onto_its_node",
     path("M 0 0 C 0 10 10 10 10 0"),
     {2},
     PointsDeleted::changed,
     "M 0 0 C 0 10 10 0 10 0"},
    {"closed_path_start_and_its_closing_node",
     path("M 0 0 L 10 0 L 10 10 C 5 15 0 5 0 0 Z"),
     {0},
     PointsDeleted::changed,
     "M 10 0 L 10 10 C 5 15 10 0 10 0 Z"},
    {"closed_path_of_two_nodes_down_to_one",
     path(twin_closed),
     {0},
     PointsDeleted::too_few,
     "M 0 0 L 10 0 C 10 10 0 10 0 0 Z"},
    {"closed_path_loses_its_last_node_and_the_closing_line",
     path("M 0 0 L 10 0 L 10 10 Z"),
     {2},
     PointsDeleted::changed,
     "M 0 0 L 10 0 Z"},
    {"subpath_left_with_one_node_goes",
     path("M 0 0 L 10 0 M 50 50 L 60 60"),
     {0},
     PointsDeleted::changed,
     "M 50 50 L 60 60"},
    {"path_down_to_one_node",
     path("M 0 0 L 10 0 M 50 50 L 60 60"),
     {0, 3},
     PointsDeleted::too_few,
     "M 0 0 L 10 0 M 50 50 L 60 60"},
};

class DeletePoints : public testing::TestWithParam<DeleteCase>
{
};

TEST_P(DeletePoints, removes_the_points_or_says_too_few_and_changes_nothing)
{
    const DeleteCase &c = GetParam();
    std::unique_ptr<CElem> elem(c.make());
    EXPECT_EQ(delete_edit_points(*elem, c.deleted), c.result);
    // Paths are compared by path_text because points_text shows neither where a subpath begins nor
    // whether it is closed. For too_few the expected text is the original, which also catches a
    // deletion that stops halfway.
    EXPECT_EQ(elem->kind == CElem::KIND_PATH ? path_text(*elem) : points_text(*elem), c.after);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DeletePoints, testing::ValuesIn(delete_cases),
                         [](const testing::TestParamInfo<DeleteCase> &param) {
                             return std::string(param.param.name);
                         });

/* ---- inserting ---- */

struct InsertCase {
    const char *name;
    Make make;
    Point near;
    // Where the new node stands in edit_points afterwards, or nullopt when nothing was inserted.
    std::optional<size_t> index;
    const char *after;
};

// The new point is the nearest one on the side, not the given one: 4 5 lands on the polygon's
// diagonal at 4.5 4.5. A closing side has no end node of its own in the list, so its new point
// goes last, at index 3. The point 5 4 is 4 away from its side, beyond the reach of 2.
const InsertCase insert_cases[] = {
    {"polyline_side", lines({{0, 0}, {10, 0}, {20, 10}}), {4, 1}, 1, "0 0, 4 0, 10 0, 20 10"},
    {"polygon_closing_side",
     polygon({{0, 0}, {10, 0}, {10, 10}}),
     {4, 5},
     3,
     "0 0, 10 0, 10 10, 4.5 4.5"},
    {"polyline_far_from_every_side", lines({{0, 0}, {10, 0}}), {5, 4}, std::nullopt, "0 0, 10 0"},
    {"ellipse_has_no_sides", ellipse({10, 10}, {20, 16}), {20, 10}, std::nullopt, "20 16, 0 4"},
    {"text_has_no_sides", text({5, 5}), {5, 5}, std::nullopt, "5 5"},
    {"path_line", path("M 0 0 L 10 0 L 10 10"), {10, 6}, 2, "M 0 0 L 10 0 L 10 6 L 10 10"},
    {"closed_path_closing_line",
     path("M 0 0 L 10 0 L 10 10 Z"),
     {5, 6},
     3,
     "M 0 0 L 10 0 L 10 10 L 5.5 5.5 Z"},
};

class InsertPoint : public testing::TestWithParam<InsertCase>
{
};

TEST_P(InsertPoint, puts_a_point_on_the_nearest_side_within_reach)
{
    const InsertCase &c = GetParam();
    std::unique_ptr<CElem> elem(c.make());
    EXPECT_EQ(insert_edit_point(*elem, c.near, 2), c.index);
    EXPECT_EQ(elem->kind == CElem::KIND_PATH ? path_text(*elem) : points_text(*elem), c.after);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, InsertPoint, testing::ValuesIn(insert_cases),
                         [](const testing::TestParamInfo<InsertCase> &param) {
                             return std::string(param.param.name);
                         });

/* Every point of one outline lies on the other. */
void expect_on_outline(const CElemPath &from, const CElemPath &on)
{
    Path outline = on.subpaths();
    for (const Subpath &subpath : from.subpaths()) {
        Point start = subpath.start;
        for (const PathSegment &segment : subpath.segments) {
            // A line becomes a cubic with its controls on its ends, which traces the same straight
            // line, so one sampling loop serves both.
            Cubic curve = segment.curve ? segment_cubic(start, segment)
                                        : Cubic{start, start, segment.end, segment.end};
            // Takes 51 samples, both ends included. The limit applies to a squared distance, so
            // 1e-9 allows about 3e-5 units.
            for (int i = 0; i <= 50; i++)
                EXPECT_LT(squared_distance_to_path(cubic_point(curve, i / 50.0), outline, 1e-6),
                          1e-9);
            start = segment.end;
        }
    }
}

TEST(InsertPoint, splitting_a_curve_keeps_the_outline_and_puts_the_node_on_it)
{
    const Cubic curve = {{0, 0}, {0, 90}, {120, 90}, {120, 0}};
    std::unique_ptr<CElem> before(path("M 0 0 C 0 90 120 90 120 0 Z")());
    std::unique_ptr<CElem> elem(path("M 0 0 C 0 90 120 90 120 0 Z")());
    // At 0.3 the curve is at 25.92 56.7; the offset moves the point about 0.71 away, within the
    // reach of 2. The curve above must stay equal to the one in the path text.
    Point near = cubic_point(curve, 0.3) + Point{0.5, 0.5};
    std::optional<size_t> index = insert_edit_point(*elem, near, 2);
    // The list grows from start, two handles, end to start, two handles, new node, two handles,
    // end, so the new node is 3 with its handles at 2 and 4.
    ASSERT_EQ(index, 3u);
    std::vector<EditPoint> points = edit_points(*elem);
    ASSERT_EQ(points.size(), 7u) << "two more handles and the node";
    EXPECT_FALSE(points[3].handle);
    EXPECT_TRUE(points[2].handle && points[4].handle);
    EXPECT_LT(squared_length(points[3].at - cubic_point(curve, 0.3)), 1.0);
    const auto &a = static_cast<const CElemPath &>(*before);
    const auto &b = static_cast<const CElemPath &>(*elem);
    // Both directions are needed: a split path that covered only part of the old outline would
    // pass the second check alone.
    expect_on_outline(a, b);
    expect_on_outline(b, a);
}

} // namespace
