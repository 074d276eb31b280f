/*
 * Paths in files: path data of every command reads into the expected
 * subpaths (and stops at an error, keeping what came before), arcs come
 * within 0.01 units of the true arc, the reader builds one path element
 * with its fill rule under transforms and limits, and random paths save
 * and open as the same path, byte-identically the second time.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "model/CElemPath.h"
#include "files/svg_read.h"
#include "files/svg_syntax.h"
#include "files/svg_write.h"

namespace
{

// Rounds to six significant digits, so computed values compare equal to short literals: -1 + 1e-3
// prints as "-0.999". That is too coarse for coordinates that have to be read back precisely;
// exact_pair serves those.
std::string number_text(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.6g", value + 0.0); /* + 0.0: no "-0" */
    return text;
}

std::string pair_text(Point p)
{
    return number_text(p.x) + "," + number_text(p.y);
}

/* "M0,0 L1,0 C1,1 2,2 3,3 Z M5,5": the subpaths, numbers to six digits. */
std::string describe(const Path &path)
{
    // Builds the text in path order. A line or curve prints no start of its own, since it begins
    // where the one before ended; a lone moveto gives just "M3,4" and an empty path gives "".
    std::string text;
    for (const Subpath &subpath : path) {
        // The space goes only between subpaths, so a path of one subpath compares equal to a
        // literal without a leading blank.
        text += (text.empty() ? "M" : " M") + pair_text(subpath.start);
        for (const PathSegment &segment : subpath.segments) {
            // Quadratics and arcs have no form of their own in a PathSegment: they show as the
            // cubics they became. From 0,0 the data "Q30 30 60 0" gives "C20,20 40,20 60,0", each
            // control lying two thirds of the way from an end to 30,30.
            if (segment.curve)
                text += " C" + pair_text(segment.control1) + " " + pair_text(segment.control2) +
                        " " + pair_text(segment.end);
            else
                text += " L" + pair_text(segment.end);
        }
        if (subpath.closed)
            text += " Z";
    }
    return text;
}

// One row per rule of the path syntax. The name becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct ParseCase {
    const char *name;
    const char *data;
    const char *expected; /* describe() of the path read */
    // False when the reading stopped before the end of the data. The expected text then holds the
    // segments finished before the error: "M0 0 L10 0 L20" loses the half-given last line and
    // keeps "M0,0 L10,0".
    bool complete;
};

// clang-format off
const ParseCase parse_cases[] = {
    {"absolute_lines", "M0 0 L10 0 H20 V10 Z", "M0,0 L10,0 L20,0 L20,10 Z", true},
    {"relative_lines", "m10 10 l5 0 h5 v5", "M10,10 L15,10 L20,10 L20,15", true},
    {"implicit_lines_after_a_moveto", "M1 1 2 2 3 3 m1 1 1 1", "M1,1 L2,2 L3,3 M4,4 L5,5", true},
    {"implicit_repeats_of_every_command", "M0 0 h1 2 v3 4 L5 5 6 6", "M0,0 L1,0 L3,0 L3,3 L3,7 L5,5 L6,6", true},
    {"a_relative_first_moveto_counts_from_the_origin", "m5 5 10 0", "M5,5 L15,5", true},
    {"two_subpaths_stay_apart", "M0 0 L10 0 M100 100 100 110", "M0,0 L10,0 M100,100 L100,110", true},
    {"closing_keeps_a_repeated_last_point", "M0 0 L10 0 L10 10 L0 0 z", "M0,0 L10,0 L10,10 L0,0 Z", true},
    {"commands_after_a_close_start_from_its_start", "M10 10 L20 10 L20 20 Z l5 0 l0 5",
     "M10,10 L20,10 L20,20 Z M10,10 L15,10 L15,15", true},
    {"a_relative_moveto_after_a_close", "M0 0 h10 v10 z m 5 5 h1", "M0,0 L10,0 L10,10 Z M5,5 L6,5", true},
    {"a_lone_moveto_is_kept", "M3 4", "M3,4", true},
    {"a_closed_lone_moveto", "M3 4 Z", "M3,4 Z", true},
    {"cubics", "M0 0 C1 2 3 4 5 6 c1 1 2 2 3 3", "M0,0 C1,2 3,4 5,6 C6,7 7,8 8,9", true},
    {"smooth_cubic_reflects_the_last_control", "M0 0 C0 10 10 10 10 0 S20 -10 20 0",
     "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0", true},
    {"relative_smooth_cubic", "M0 0 c0 10 10 10 10 0 s10 -10 10 0",
     "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0", true},
    {"smooth_cubic_without_a_cubic_before_starts_at_the_point", "M0 0 L6 0 S9 3 12 0",
     "M0,0 L6,0 C6,0 9,3 12,0", true},
    {"quadratic_becomes_its_exact_cubic", "M0 0 Q30 30 60 0", "M0,0 C20,20 40,20 60,0", true},
    {"relative_quadratic", "M10 10 q30 30 60 0", "M10,10 C30,30 50,30 70,10", true},
    {"smooth_quadratic_reflects_the_control", "M0 0 Q30 30 60 0 T120 0",
     "M0,0 C20,20 40,20 60,0 C80,-20 100,-20 120,0", true},
    {"smooth_quadratics_chain", "M0 0 Q30 30 60 0 t60 0 60 0",
     "M0,0 C20,20 40,20 60,0 C80,-20 100,-20 120,0 C140,20 160,20 180,0", true},
    {"smooth_quadratic_after_a_cubic_is_straight", "M0 0 C1 1 2 2 3 0 T9 0",
     "M0,0 C1,1 2,2 3,0 C3,0 5,0 9,0", true},
    {"arc_of_a_zero_radius_is_a_line", "M0 0 A0 5 0 0 1 10 10", "M0,0 L10,10", true},
    {"arc_to_its_own_start_is_nothing", "M5 5 A5 5 0 0 1 5 5 L6 6", "M5,5 L6,6", true},
    {"odd_numbers_split_where_they_must", "M1.5.5L-1-2l1e-3.5E1", "M1.5,0.5 L-1,-2 L-0.999,3", true},
    {"commas_and_spaces_mixed", "M 1,2,3,4\n\tL5 ,6", "M1,2 L3,4 L5,6", true},
    {"empty_data", "", "", true},
    {"a_path_must_begin_with_a_moveto", "L10 10", "", false},
    {"an_unknown_command_stops_there", "M0 0 L10 0 X 5 5 L20 20", "M0,0 L10,0", false},
    {"a_missing_number_drops_the_segment", "M0 0 L10 0 L20", "M0,0 L10,0", false},
    {"a_broken_cubic_keeps_the_segments_before", "M0 0 L1 1 C1 2 3 4", "M0,0 L1,1", false},
    {"numbers_after_a_close_stop_there", "M0 0 L5 0 Z 3 3", "M0,0 L5,0 Z", false},
    {"a_bad_flag_stops_the_arc", "M0 0 L1 0 A1 1 0 2 1 3 3", "M0,0 L1,0", false},
    {"numbers_before_a_command", "5 5 M0 0", "", false},
    {"a_comma_before_the_first_number", "M,1 2", "", false},
    {"infinity_is_no_number", "M0 0 L1e999 0", "M0,0", false},
};
// clang-format on

class PathData : public testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(PathData, reads_into_the_expected_subpaths)
{
    const ParseCase &c = GetParam();
    Path path;
    // The tolerance matters only to arcs that become curves, and the arcs in the table turn into a
    // line, nothing or an error, so the expected texts do not depend on it. The full limit is far
    // above any row, hence too_long must stay false even where complete is false.
    SvgPathRead read = svg_parse_path(c.data, path, 0.01, SVG_MAX_PATH_POINTS);
    EXPECT_EQ(describe(path), c.expected);
    EXPECT_EQ(read.complete, c.complete);
    EXPECT_FALSE(read.too_long);
}

// The generator names each test after its row, so a failure tells which piece of syntax broke
// instead of giving an index.
INSTANTIATE_TEST_SUITE_P(SvgPath, PathData, testing::ValuesIn(parse_cases),
                         [](const testing::TestParamInfo<ParseCase> &case_info) {
                             return std::string(case_info.param.name);
                         });

// A flag is a single digit, so "00" is two flags and the numbers 1 1 follow as the end point. Read
// as an ordinary number, "00" would be one value and the arc would come up one argument short.
TEST(SvgPath, arc_flags_may_touch_the_numbers_after_them)
{
    Path touching, apart;
    svg_parse_path("M0 0 a1 1 0 00 1 1", touching, 0.01, SVG_MAX_PATH_POINTS);
    svg_parse_path("M0 0 a1 1 0 0 0 1 1", apart, 0.01, SVG_MAX_PATH_POINTS);
    EXPECT_EQ(describe(touching), describe(apart));
    // Two empty paths would also compare equal above, so the arc must be shown to exist; stopping
    // here also keeps back() away from an empty list.
    ASSERT_EQ(touching.size(), 1u);
    ASSERT_FALSE(touching[0].segments.empty());
    EXPECT_EQ(pair_text(touching[0].segments.back().end), "1,1");
}

// The moveto and the line use two points and the cubic needs three more, which makes 5 against a
// limit of 4. The cubic is dropped whole, not cut, and the reading ends there: the later L7 7 is
// not taken although its one point would fit.
TEST(SvgPath, the_point_limit_stops_the_reading_before_it)
{
    Path path;
    SvgPathRead read = svg_parse_path("M0 0 L1 1 C1 2 3 4 5 6 L7 7", path, 0.01, 4);
    EXPECT_TRUE(read.too_long);
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(read.points, 2u);
    EXPECT_EQ(describe(path), "M0,0 L1,1");
}

/* ---- arcs against the true ellipse ---- */

namespace
{

// Text for path data instead of for comparing. Six digits would turn 866.025403 into 866.025, an
// error of 4e-4, while the end of an arc is checked to 1e-6.
std::string exact_pair(Point p)
{
    return svg_number(p.x) + "," + svg_number(p.y);
}

// An arc given by its ellipse around the origin, from which the test derives both the path data
// and the true curve. The radii are those written in the data, before the scale.
struct ArcCase {
    double rx, ry, rotation;        /* degrees */
    double from_angle, sweep_angle; /* degrees on the ellipse, the sweep signed */
    double scale;                   /* of the transform around the path */
};

// Sweeps on both sides of 180 degrees and of both signs exercise all four flag pairs; 359 degrees
// puts the two ends close together on a long arc. The scale of 25 shows that the tolerance counts
// after the transform: curves fitted to 0.01 before it could stray 0.25 once enlarged.
const ArcCase arc_cases[] = {
    {100, 100, 0, 0, 90, 1},    {100, 100, 0, 0, -270, 1},   {200, 50, 0, 10, 160, 1},
    {200, 50, 30, -40, 300, 1}, {5, 3, 75, 200, -120, 1},    {300, 120, -20, 90, 359, 1},
    {40, 25, 45, 0, 200, 25},   {1000, 800, 10, 30, 100, 3},
};

// The angle is the ellipse's parameter, not the direction seen from the centre: with radii 200 and
// 50, 45 degrees gives 141.4,35.4, which lies at about 14 degrees. The turn comes after the radii
// and the scale last, so the result is in the drawing's final coordinates.
Point on_ellipse(const ArcCase &c, double degrees)
{
    double t = degrees * M_PI / 180, phi = c.rotation * M_PI / 180;
    double x = c.rx * std::cos(t), y = c.ry * std::sin(t);
    return {c.scale * (x * std::cos(phi) - y * std::sin(phi)),
            c.scale * (x * std::sin(phi) + y * std::cos(phi))};
}

// Measures to the pieces between the points, not just to the points, so a coarse polyline is not
// punished for its spacing. Squares are compared and the root is taken once. A line of fewer than
// two points gives infinity, which fails the tolerance check.
double distance_to_polyline(Point p, const std::vector<Point> &line)
{
    double nearest = INFINITY;
    for (size_t i = 1; i < line.size(); i++)
        nearest = std::min(nearest, squared_distance_to_segment(p, line[i - 1], line[i]));
    return std::sqrt(nearest);
}

/* The path's single subpath as a fine polyline along its curves. */
std::vector<Point> flattened(const CElemPath &elem)
{
    Path path = elem.subpaths();
    std::vector<Point> line = {path.at(0).start};
    // The last point so far is the start of the next segment, so the line has to be seeded with
    // the subpath's start and each segment added in order. Straight segments go through the same
    // conversion to a cubic.
    for (const PathSegment &segment : path.at(0).segments)
        cubic_flatten(segment_cubic(line.back(), segment), 1e-4, line);
    return line;
}

} // namespace

TEST(SvgPath, arcs_stay_within_a_hundredth_of_a_unit_of_the_true_arc_after_the_transform)
{
    for (const ArcCase &c : arc_cases) {
        SCOPED_TRACE("arc " + number_text(c.rx) + " " + number_text(c.ry) + " turned " +
                     number_text(c.rotation) + " sweeping " + number_text(c.sweep_angle) +
                     " scaled " + number_text(c.scale));
        // These ends are in final coordinates, scale included; the data below divides it out
        // again, because the transform attribute will apply it once more.
        Point from = on_ellipse(c, c.from_angle), to = on_ellipse(c, c.from_angle + c.sweep_angle);
        // Two ends and two radii fit up to four arcs, and the flags choose one: the first is set
        // for a sweep over 180 degrees, the second for a positive sweep. A sweep of 300 gives "1
        // 1", one of -120 gives "0 0". The radii are whole numbers, which the six decimals of
        // to_string hold exactly.
        std::string data =
            "M" + exact_pair({from.x / c.scale, from.y / c.scale}) + " A" + std::to_string(c.rx) +
            " " + std::to_string(c.ry) + " " + std::to_string(c.rotation) +
            (std::fabs(c.sweep_angle) > 180 ? " 1" : " 0") + (c.sweep_angle > 0 ? " 1 " : " 0 ") +
            exact_pair({to.x / c.scale, to.y / c.scale});
        std::string text = "<svg xmlns='http://www.w3.org/2000/svg'><path transform='scale(" +
                           number_text(c.scale) + ")' d='" + data + "'/></svg>";
        Drawing drawing;
        ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
        ASSERT_EQ(drawing.list.size(), 1u);
        std::vector<Point> read = flattened(static_cast<const CElemPath &>(*drawing.list[0]));
        /* The true arc, finely: a chord of it strays far less than the tolerance. */
        std::vector<Point> truth;
        for (int i = 0; i <= 20000; i++)
            truth.push_back(on_ellipse(c, c.from_angle + c.sweep_angle * i / 20000));
        double worst = 0;
        // Distances are taken both ways, since one alone can miss an error: the two ends of a
        // straight chord both lie on the true arc, and only measuring from the arc back to what
        // was read shows the missing bulge.
        for (Point p : read)
            worst = std::max(worst, distance_to_polyline(p, truth));
        // Every tenth point still checks 2001 places, the last one included, at a tenth of the
        // cost.
        for (size_t i = 0; i < truth.size(); i += 10)
            worst = std::max(worst, distance_to_polyline(truth[i], read));
        EXPECT_LE(worst, 0.01);
        // The end is held much tighter than the curve because a following command would start from
        // it, and an error there would carry on through the rest of the path.
        EXPECT_LE(std::hypot(read.back().x - to.x, read.back().y - to.y), 1e-6);
    }
}

/* ---- the element the reader makes ---- */

namespace
{

// Wraps the body in an svg element and reads it into the drawing. A caller who cares about what
// was left out passes result; for the others only a failed reading is reported.
void read_body(Drawing &drawing, const std::string &body, SvgReadResult *result = nullptr)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg'>" + body + "</svg>";
    SvgReadResult read = svg_read(text.data(), text.size(), drawing.list);
    EXPECT_TRUE(read.ok) << read.error;
    if (result)
        *result = read;
}

// The kind is compared before the cast, so an element of another kind shows up as a failure. An
// index past the end throws from at(). The reference lasts as long as the element in the drawing.
const CElemPath &path_at(const Drawing &drawing, size_t index)
{
    const CElem *elem = drawing.list.at(index);
    EXPECT_EQ(elem->kind, CElem::KIND_PATH);
    return static_cast<const CElemPath &>(*elem);
}

} // namespace

TEST(SvgPath, every_subpath_goes_into_one_element_with_its_style)
{
    SvgReadResult result;
    Drawing drawing;
    read_body(drawing, "<path d='M0 0 L10 0 L10 10 Z M2 2 Q5 5 8 2' fill='#ff0000' stroke='blue'/>",
              &result);
    EXPECT_TRUE(result.skipped.empty()) << result.skipped_summary();
    ASSERT_EQ(drawing.list.size(), 1u);
    const CElemPath &path = path_at(drawing, 0);
    // The second subpath's quadratic runs from 2,2 by 5,5 to 8,2, so its controls are 2 + 2/3 * 3
    // = 4 and 8 - 2/3 * 3 = 6, both at height 4.
    EXPECT_EQ(describe(path.subpaths()), "M0,0 L10,0 L10,10 Z M2,2 C4,4 6,4 8,2");
    EXPECT_EQ(path.filled, 1);
    // Colours hold 16 bits a channel: ff is widened to 255 * 257 = 65535. The fill goes to bg and
    // the outline to fg.
    EXPECT_EQ(path.bg.red, 65535);
    EXPECT_EQ(path.fg.blue, 65535);
    EXPECT_EQ(path.fillRule(), FillRule::nonzero);
}

TEST(SvgPath, the_fill_rule_comes_from_attributes_styles_and_parents)
{
    Drawing drawing;
    read_body(drawing, "<path d='M0 0 L1 0 L1 1' fill-rule='evenodd'/>"
                       "<path d='M0 0 L1 0 L1 1' style='fill-rule: evenodd'/>"
                       "<g fill-rule='evenodd'><path d='M0 0 L1 0 L1 1'/>"
                       "<path d='M0 0 L1 0 L1 1' fill-rule='nonzero'/>"
                       "<path d='M0 0 L1 0 L1 1' fill-rule='bogus'/></g>"
                       "<path d='M0 0 L1 0 L1 1'/>");
    // Six elements are required before the loop, which indexes the expected rules by element.
    ASSERT_EQ(drawing.list.size(), 6u);
    // The fourth path overrides its group. The fifth has an unknown value, which is ignored, so
    // the group's rule still holds; the sixth stands outside the group and gets the initial
    // nonzero.
    const FillRule expected[] = {FillRule::even_odd, FillRule::even_odd, FillRule::even_odd,
                                 FillRule::nonzero,  FillRule::even_odd, FillRule::nonzero};
    for (size_t i = 0; i < drawing.list.size(); i++)
        EXPECT_EQ(path_at(drawing, i).fillRule(), expected[i]) << "path " << i;
}

TEST(SvgPath, a_path_under_transforms_gets_its_points_transformed)
{
    Drawing drawing;
    read_body(drawing, "<g transform='translate(10 20)'><path transform='scale(2)' "
                       "d='M1 1 L2 1 C3 1 3 2 3 3 Z'/></g>");
    ASSERT_EQ(drawing.list.size(), 1u);
    // The inner transform applies first: 1,1 doubles to 2,2 and then moves to 12,22. The other
    // order would give 22,42. Control points are transformed like end points.
    EXPECT_EQ(describe(path_at(drawing, 0).subpaths()), "M12,22 L14,22 C16,22 16,24 16,26 Z");
}

TEST(SvgPath, a_bad_command_keeps_what_came_before_and_nothing_drawable_is_an_invalid_value)
{
    SvgReadResult result;
    Drawing drawing;
    read_body(drawing, "<path d='M0 0 L5 5 L6 W'/><path d='L1 1'/><path/>", &result);
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(describe(path_at(drawing, 0).subpaths()), "M0,0 L5,5");
    // Only the path without a moveto and the one without data count. The first path lost its tail
    // but still draws, so it is not counted; comparing the whole map shows that nothing else was.
    EXPECT_EQ(result.skipped, (std::map<std::string, int>{{"invalid values", 2}}));
}

TEST(SvgPath, a_path_beyond_a_billion_units_after_the_transform_is_out_of_range)
{
    SvgReadResult result;
    Drawing drawing;
    read_body(drawing,
              "<path d='M0 0 C1 1 2 2 6e8 0'/>"
              "<path transform='scale(2)' d='M0 0 C1 1 2 2 6e8 0'/>"
              "<path d='M0 0 l9e8 0 l9e8 0'/>",
              &result);
    // Only the first path stays. The second reaches 6e8 * 2 = 1.2e9 after its transform, and the
    // third adds two relative steps of 9e8 to 1.8e9, although each number in the data is below a
    // billion.
    ASSERT_EQ(drawing.list.size(), 1u);
    EXPECT_EQ(result.skipped, (std::map<std::string, int>{{"elements out of range", 2}}));
}

TEST(SvgPath, paths_past_the_point_limit_of_a_document_are_left_out)
{
    /* Each arc of a large circle makes many cubics of a few bytes. */
    std::string arcs = "M0 0";
    // Each arc is nearly a full circle that ends one unit to the right. It reaches about 2e8 from
    // its start, well within a billion units, so these paths can be refused only for their length.
    for (int i = 0; i < 3000; i++)
        arcs += " a1e8 1e8 0 1 1 1 0";
    std::string body;
    for (int i = 0; i < 40; i++)
        body += "<path d='" + arcs + "'/>";
    body += "<path d='M0 0 L1 1'/>";
    SvgReadResult result;
    Drawing drawing;
    read_body(drawing, body, &result);
    size_t points = 0;
    for (const CElem *elem : drawing.list)
        points += elem->npoints;
    EXPECT_LE(points, size_t(SVG_MAX_PATH_POINTS));
    // Shows that the limit was really reached; otherwise the checks around it would pass without
    // testing anything.
    ASSERT_GT(result.skipped["paths too long"], 0) << result.skipped_summary();
    // Each of the 40 long paths and the short one is either read whole or counted once, so none is
    // cut short or lost silently.
    EXPECT_EQ(drawing.list.size() + size_t(result.skipped["paths too long"]), 41u);
    // A path that was left out must neither use up the remaining points nor end the reading, or
    // this last path would be missing.
    EXPECT_EQ(drawing.list.back()->npoints, 2u) << "a short path after them still fits";
}

/* ---- round trips ---- */

namespace
{

/* Paths of lines, curves, lone starts, open and closed subpaths, either fill rule. */
class RandomPaths
{
  public:
    // The seed fixes the whole sequence of draws, so the seed in a failure's trace is enough to
    // build the same drawing again.
    explicit RandomPaths(unsigned seed) : random(seed) {}

    void fill(Drawing &drawing, int count)
    {
        for (int i = 0; i < count; i++) {
            auto *path = new CElemPath();
            // At least one subpath, because a path with nothing in it is refused by the reader and
            // could not come back.
            int subpaths = uniform(1, 4);
            for (int s = 0; s < subpaths; s++)
                add_subpath(*path);
            path->setFillRule(uniform(0, 1) ? FillRule::even_odd : FillRule::nonzero);
            // Blue of the outline is a multiple of 257, which two hex digits can express; the
            // other drawn channels and the fixed 7 mostly are not, so a save that kept just eight
            // bits a channel would change the snapshot.
            path->fg = {uint16_t(uniform(0, 65535)), 0, uint16_t(uniform(0, 255) * 257)};
            path->bg = {uint16_t(uniform(0, 65535)), uint16_t(uniform(0, 65535)), 7};
            path->filled = uint8_t(uniform(0, 1));
            path->width = uniform(1, 20);
            path->dash = uint8_t(uniform(CElem::DASH_SOLID, CElem::DASH_DOTTED));
            // Whether the path is open depends on its subpaths, so this must come after they are
            // added. Other paths keep the arrowheads they were constructed with.
            if (path->isOpen()) {
                path->arrow_start =
                    uint8_t(uniform(CElem::ARROWHEAD_NONE, CElem::ARROWHEAD_CIRCLE));
                path->arrow_end = uint8_t(uniform(CElem::ARROWHEAD_NONE, CElem::ARROWHEAD_CIRCLE));
            }
            path->visible = uniform(0, 9) != 0;
            // Numbers are drawn per element, so members of one group can have other elements
            // between them in the list.
            path->group = uniform(0, 2) == 0 ? 0 : uniform(1, 3);
            drawing.list.push_back(path);
        }
    }

  private:
    std::mt19937 random;

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Mixes magnitudes that strain number writing in different ways: round multiples of 16, values
    // near zero, values up to the billion units the reader accepts, and ordinary ones with many
    // digits. The written text must bring back the same double in each case.
    double coordinate()
    {
        switch (uniform(0, 3)) {
        case 0:
            return uniform(-100, 100) * 16.0;
        case 1:
            return std::uniform_real_distribution<double>(-1e-6, 1e-6)(random);
        case 2:
            return std::uniform_real_distribution<double>(-1e9, 1e9)(random);
        default:
            return std::uniform_real_distribution<double>(-2000, 2000)(random);
        }
    }

    Point point() { return {coordinate(), coordinate()}; }

    // The moveto comes first, since lines and curves need a current point. With no segments it
    // leaves a lone start, which may also be closed, and both forms must survive saving.
    void add_subpath(CElemPath &path)
    {
        path.moveTo(point());
        int segments = uniform(0, 6);
        for (int i = 0; i < segments; i++) {
            if (uniform(0, 1))
                path.lineTo(point());
            else
                path.cubicTo(point(), point(), point());
        }
        if (uniform(0, 1))
            path.close();
    }
};

// Turns each element into its saved bytes, so two lists can be compared in every saved property at
// once, order and count included. Strings built with an explicit length keep zero bytes.
std::vector<std::string> snapshots(const std::vector<CElem *> &list)
{
    std::vector<std::string> out;
    for (const CElem *elem : list) {
        int length = 0;
        unsigned char *bytes = elem->save(&length);
        out.emplace_back(reinterpret_cast<char *>(bytes), size_t(length));
        // save() hands over a malloc'd buffer, so it is released here once its bytes are copied.
        free(bytes);
    }
    return out;
}

} // namespace

TEST(SvgPath, random_paths_save_and_open_as_the_same_paths_and_save_byte_identically)
{
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drawing drawing;
        RandomPaths(seed).fill(drawing, 12);
        std::string saved = svg_write(drawing.list, true);
        Drawing again;
        SvgReadResult result = svg_read(saved.data(), saved.size(), again.list);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.skipped.empty()) << result.skipped_summary();
        // Bytes are compared without a tolerance: one coordinate off in its last bit fails. The
        // second save below must then repeat the first text, so saving again and again cannot
        // drift.
        EXPECT_EQ(snapshots(again.list), snapshots(drawing.list)) << saved;
        EXPECT_EQ(svg_write(again.list, true), saved);
    }
}

TEST(SvgPath, a_path_is_written_in_absolute_commands_with_its_fill_rule)
{
    Drawing drawing;
    auto *path = new CElemPath();
    path->moveTo({0, 0.5});
    path->lineTo({10, 0});
    path->cubicTo({1, 2}, {3, 4}, {-5, 6});
    path->close();
    // A moveto after the close starts a second subpath without segments, which must be written as
    // "M7,7" and not dropped.
    path->moveTo({7, 7});
    path->setFillRule(FillRule::even_odd);
    drawing.list.push_back(path);
    std::string saved = svg_write(drawing.list, false);
    EXPECT_NE(saved.find("<path d=\"M0,0.5 L10,0 C1,2 3,4 -5,6 Z M7,7\" fill-rule=\"evenodd\""),
              std::string::npos)
        << saved;
}

/*
 * A rounded rectangle is a closed path of its straight sides and a cubic per
 * corner whose middle lies on the quarter ellipse; radii past half a side
 * are clamped there, and one radius given stands for both.
 */
TEST(SvgPath, a_rounded_rectangle_is_sides_and_quarter_ellipses)
{
    // The rectangle spans 10 to 110 across and 20 to 60 down, so radii are limited to 50 and 20. A
    // negative radius counts as not given: rx='-3' takes the 4 of ry.
    struct Case {
        const char *radii;
        double rx, ry; /* as drawn */
        // With rx at 50 the corners meet along the top and bottom and just the two upright sides
        // remain; with ry at 20 as well there are none.
        size_t sides;  /* straight pieces: none where the corners meet */
    };
    const Case cases[] = {
        {"rx='5' ry='8'", 5, 8, 4},
        {"rx='6'", 6, 6, 4},
        {"ry='6'", 6, 6, 4},
        {"rx='80' ry='5'", 50, 5, 2},
        {"rx='90' ry='90'", 50, 20, 0},
        {"rx='-3' ry='4'", 4, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radii);
        std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg'><rect x='10' "
                                       "y='20' width='100' height='40' ") +
                           c.radii + "/></svg>";
        Drawing drawing;
        ASSERT_TRUE(svg_read(text.data(), text.size(), drawing.list).ok);
        ASSERT_EQ(drawing.list.size(), 1u);
        ASSERT_EQ(drawing.list[0]->kind, CElem::KIND_PATH);
        Path path = static_cast<const CElemPath &>(*drawing.list[0]).subpaths();
        ASSERT_EQ(path.size(), 1u);
        EXPECT_TRUE(path[0].closed);
        size_t sides = 0, corners = 0;
        Point from = path[0].start;
        for (const PathSegment &segment : path[0].segments) {
            if (!segment.curve) {
                sides++;
                from = segment.end;
                continue;
            }
            corners++;
            /* The corner's centre is inside both ends by the radii. */
            double cx = from.x == 10 || segment.end.x == 10 ? 10 + c.rx : 110 - c.rx;
            double cy = from.y == 20 || segment.end.y == 20 ? 20 + c.ry : 60 - c.ry;
            Point middle = cubic_point(segment_cubic(from, segment), 0.5);
            double dx = (middle.x - cx) / c.rx, dy = (middle.y - cy) / c.ry;
            // Dividing by the radii makes the ellipse a unit circle, so a point on it gives 1. A
            // corner cut straight would give 0.5 at its middle.
            EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-3) << "on the quarter ellipse";
            from = segment.end;
        }
        EXPECT_EQ(corners, 4u);
        EXPECT_EQ(sides, c.sides);
        // The segments must return to the start by themselves; otherwise closing the path would
        // draw a further side that the counts above do not include.
        EXPECT_NEAR(from.x, path[0].start.x, 1e-9);
        EXPECT_NEAR(from.y, path[0].start.y, 1e-9);
    }
}
