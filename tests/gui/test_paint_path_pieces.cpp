/*
 * A path of many straight pieces smaller than a pixel is drawn as cairo
 * draws every piece of it: its corners, its spikes and its last piece stay
 * where they are, although the renderer hands the stroker fewer pieces.  The
 * reference is cairo itself, stroking every node of the same path with the
 * same pen (and dashes) on a picture of the same size.  Each outline is
 * drawn at zoom 1, 2 and one half, its world points scaled to meet the
 * same pixels.
 */
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "model/CElemPath.h"
#include "picture/render.h"

#include "test_paint_buffer.h"

namespace
{

const int SIDE = 80;
const double PEN = 1.5;

struct PiecesCase {
    const char *name;
    std::function<std::vector<Point>()> nodes; /* the path's nodes in order, in pixels */
    bool closed;
    bool dashed = false; /* 4 widths on, 4 off */
};

/* The straight line from a to b cut into `count` pieces. */
void add_cut_line(std::vector<Point> &nodes, Point a, Point b, int count)
{
    for (int i = 1; i <= count; i++)
        nodes.push_back({a.x + (b.x - a.x) * i / count, a.y + (b.y - a.y) * i / count});
}

std::vector<Point> cut_square()
{
    std::vector<Point> nodes = {{10, 10}};
    const Point corners[] = {{70, 10}, {70, 70}, {10, 70}, {10, 10}};
    for (const Point &corner : corners) {
        add_cut_line(nodes, nodes.back(), corner, 600);
    }
    return nodes;
}

std::vector<Point> cut_circle()
{
    std::vector<Point> nodes;
    for (int i = 0; i <= 3000; i++) {
        double angle = 2 * M_PI * i / 3000;
        nodes.push_back({40 + 30 * std::cos(angle), 40 + 30 * std::sin(angle)});
    }
    return nodes;
}

/* A level line of tiny pieces with one node five pixels off it half-way along. */
std::vector<Point> line_with_a_spike()
{
    std::vector<Point> nodes = {{5, 40}};
    add_cut_line(nodes, nodes.back(), {40, 40}, 400);
    nodes.push_back({40.05, 35});
    add_cut_line(nodes, {40.1, 40}, {75, 40}, 400);
    return nodes;
}

/* Teeth of a third of a pixel, each a few pieces long: more than the stroke may smooth. */
std::vector<Point> fine_teeth()
{
    std::vector<Point> nodes;
    for (int i = 0; i <= 700; i++)
        nodes.push_back({5 + i * 0.1, 40 + (i / 3 % 2 ? 0.33 : 0)});
    return nodes;
}

/* A long line of tiny pieces that turns at its very end. */
std::vector<Point> line_turning_at_the_end()
{
    std::vector<Point> nodes = {{5, 20}};
    add_cut_line(nodes, nodes.back(), {70, 20}, 900);
    nodes.push_back({70, 70});
    return nodes;
}

/* An arc of a circle so large that it bends less than a tenth of a pixel over a few
 * pixels, but more than half a pixel over its whole length. */
std::vector<Point> slowly_bending_line()
{
    std::vector<Point> nodes;
    const double radius = 1000;
    for (int i = 0; i <= 2000; i++) {
        double angle = (i / 2000.0 - 0.5) * 70 / radius;
        nodes.push_back({40 + radius * std::sin(angle), 10 + radius * (1 - std::cos(angle))});
    }
    return nodes;
}

/* A level line of tiny pieces that turns back along itself half-way and ends there. */
std::vector<Point> line_turning_back()
{
    std::vector<Point> nodes = {{5, 40}};
    add_cut_line(nodes, nodes.back(), {75, 40}, 700);
    add_cut_line(nodes, nodes.back(), {40, 40}, 350);
    return nodes;
}

/* Pieces of a tenth of a pixel swinging up and down by `height` pixels, one after another. */
std::vector<Point> zigzag(double height)
{
    std::vector<Point> nodes;
    for (int i = 0; i <= 650; i++)
        nodes.push_back({7 + i * 0.1, 40 + (i % 2 ? height : 0)});
    return nodes;
}

std::vector<Point> zigzag_within_a_tenth()
{
    return zigzag(0.08);
}

std::vector<Point> zigzag_of_half_a_pixel()
{
    return zigzag(0.5);
}

const PiecesCase pieces_cases[] = {
    {"a_square_of_2400_pieces", cut_square, true},
    {"a_circle_of_3000_pieces", cut_circle, true},
    {"a_spike_among_tiny_pieces", line_with_a_spike, false},
    {"teeth_of_a_third_of_a_pixel", fine_teeth, false},
    {"a_turn_after_the_last_tiny_piece", line_turning_at_the_end, false},
    {"a_long_line_bending_slowly", slowly_bending_line, false},
    {"a_line_turning_back_on_itself", line_turning_back, false},
    {"a_zigzag_within_a_tenth_of_a_pixel", zigzag_within_a_tenth, false},
    {"a_zigzag_of_half_a_pixel", zigzag_of_half_a_pixel, false},
    /* Along the zigzag the dashes are shorter than along its line. */
    {"a_dashed_zigzag_within_a_tenth_of_a_pixel", zigzag_within_a_tenth, false, true},
    {"a_dashed_circle_of_3000_pieces", cut_circle, true, true},
};

/* A piece of an outline with curves, in pixels: a line to `end`, or a curve. */
struct Piece {
    bool curve;
    Point control1, control2, end;
};

Piece line_piece(Point end)
{
    return {false, {}, {}, end};
}

struct CurvesCase {
    const char *name;
    Point start;
    std::function<std::vector<Piece>()> pieces;
};

/* A curve that bulges, then two pieces that turn where they meet, both on the line
 * from the curve's start. */
std::vector<Piece> corner_after_a_curve()
{
    return {{true, {10, 5}, {40, 75}, {40, 10}}, line_piece({50, 40}), line_piece({70, 40})};
}

/* A curve whose second control point lies on the line from its first to its end, its
 * first far off its chord. */
std::vector<Piece> curve_bent_at_its_start()
{
    return {{true, {20, 20}, {30, 15}, {40, 10}}};
}

/* Curves of a third of a pixel round a circle, each bulging out by some three eighths of
 * a pixel: too much to be drawn as their chords. */
std::vector<Piece> bulging_circle()
{
    std::vector<Piece> pieces;
    const int count = 600;
    const double radius = 30, bulge = 0.5; /* the control points' distance from the chord */
    auto at = [](double angle, double from_centre) {
        return Point{40 + from_centre * std::cos(angle), 40 + from_centre * std::sin(angle)};
    };
    for (int i = 0; i < count; i++) {
        double step = 2 * M_PI / count, angle = step * i;
        pieces.push_back({true, at(angle + step / 3, radius + bulge),
                          at(angle + 2 * step / 3, radius + bulge), at(angle + step, radius)});
    }
    return pieces;
}

const CurvesCase curves_cases[] = {
    {"a_corner_after_a_curve", {10, 40}, corner_after_a_curve},
    {"a_curve_bent_at_its_start", {10, 40}, curve_bent_at_its_start},
    {"a_circle_of_600_bulging_curves", {70, 40}, bulging_circle},
};

/* The zooms each outline is drawn at, and their names. */
const double zooms[] = {1, 2, 0.5};

std::string zoom_name(double zoom)
{
    return zoom == 0.5 ? "half" : std::to_string(int(zoom));
}

cairo_surface_t *white_picture()
{
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SIDE, SIDE);
    cairo_t *cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

/* The point in world units that the view at `zoom` from the world origin shows at p. */
Point in_world(Point p, double zoom)
{
    return {p.x / zoom, p.y / zoom};
}

/* A path's pen: black, PEN pixels wide at the zoom, dashed or solid, no fill. */
void give_pen(CElemPath &path, bool dashed, double zoom)
{
    path.fg = {0, 0, 0};
    path.width = PEN / zoom;
    path.dash = dashed ? CElem::DASH_DASHED : CElem::DASH_SOLID;
    path.filled = 0;
}

/* What the renderer draws for the path at `zoom` from the world origin. */
cairo_surface_t *rendered(CElemPath &path, double zoom)
{
    cairo_surface_t *image = white_picture();
    cairo_t *cr = cairo_create(image);
    std::vector<CElem *> list = {&path};
    render_elements(cr, list, 0, 1, RenderView{zoom, 0, 0, true}, false);
    cairo_destroy(cr);
    return image;
}

/* The renderer's picture of a path through the nodes, given in pixels. */
cairo_surface_t *rendered(const std::vector<Point> &nodes, bool closed, bool dashed, double zoom)
{
    CElemPath path;
    path.moveTo(in_world(nodes.front(), zoom));
    for (size_t i = 1; i < nodes.size(); i++)
        path.lineTo(in_world(nodes[i], zoom));
    if (closed)
        path.close();
    give_pen(path, dashed, zoom);
    return rendered(path, zoom);
}

/* Cairo stroking the current path with the path's pen: round caps and joins. */
cairo_surface_t *stroked_by_cairo(cairo_surface_t *image, cairo_t *cr, bool dashed)
{
    cairo_set_line_width(cr, PEN);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double dashes[] = {4 * PEN, 4 * PEN};
    cairo_set_dash(cr, dashes, dashed ? 2 : 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return image;
}

/* Cairo stroking every piece through the nodes. */
cairo_surface_t *stroked_by_cairo(const std::vector<Point> &nodes, bool closed, bool dashed)
{
    cairo_surface_t *image = white_picture();
    cairo_t *cr = cairo_create(image);
    cairo_move_to(cr, nodes.front().x, nodes.front().y);
    for (size_t i = 1; i < nodes.size(); i++)
        cairo_line_to(cr, nodes[i].x, nodes[i].y);
    if (closed)
        cairo_close_path(cr);
    return stroked_by_cairo(image, cr, dashed);
}

/* The largest difference of a grey level between the two pictures. */
int largest_difference(cairo_surface_t *a, cairo_surface_t *b, int *at_x, int *at_y)
{
    Picture first = read_image(a), second = read_image(b);
    int largest = 0;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            int difference = std::abs(int(first.at(x, y) & 0xff) - int(second.at(x, y) & 0xff));
            if (difference > largest) {
                largest = difference;
                *at_x = x;
                *at_y = y;
            }
        }
    return largest;
}

/* A tenth of a pixel moves an antialiased edge by a tenth of its level range at most; a
 * lost corner, spike or piece shows as a difference of half the range or more. */
void expect_alike(cairo_surface_t *ours, cairo_surface_t *reference)
{
    int x = 0, y = 0;
    EXPECT_LE(largest_difference(ours, reference, &x, &y), 40) << "at " << x << ", " << y;
    cairo_surface_destroy(ours);
    cairo_surface_destroy(reference);
}

class PathPieces : public ::testing::TestWithParam<std::tuple<PiecesCase, double>>
{
};

TEST_P(PathPieces, look_as_cairo_strokes_every_piece)
{
    const PiecesCase &c = std::get<0>(GetParam());
    double zoom = std::get<1>(GetParam());
    std::vector<Point> nodes = c.nodes();
    expect_alike(rendered(nodes, c.closed, c.dashed, zoom),
                 stroked_by_cairo(nodes, c.closed, c.dashed));
}

std::string pieces_name(const testing::TestParamInfo<std::tuple<PiecesCase, double>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_at_zoom_" +
           zoom_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Outlines, PathPieces,
                         ::testing::Combine(::testing::ValuesIn(pieces_cases),
                                            ::testing::ValuesIn(zooms)),
                         pieces_name);

class PathCurves : public ::testing::TestWithParam<std::tuple<CurvesCase, double>>
{
};

/* Only curves flat within a tenth of a pixel may be drawn as their chords, and the pieces
 * after a curve are measured from where it ends. */
TEST_P(PathCurves, look_as_cairo_strokes_every_curve)
{
    const CurvesCase &c = std::get<0>(GetParam());
    double zoom = std::get<1>(GetParam());
    std::vector<Piece> pieces = c.pieces();
    CElemPath path;
    path.moveTo(in_world(c.start, zoom));
    cairo_surface_t *image = white_picture();
    cairo_t *cr = cairo_create(image);
    cairo_move_to(cr, c.start.x, c.start.y);
    for (const Piece &piece : pieces) {
        if (piece.curve) {
            path.cubicTo(in_world(piece.control1, zoom), in_world(piece.control2, zoom),
                         in_world(piece.end, zoom));
            cairo_curve_to(cr, piece.control1.x, piece.control1.y, piece.control2.x,
                           piece.control2.y, piece.end.x, piece.end.y);
        } else {
            path.lineTo(in_world(piece.end, zoom));
            cairo_line_to(cr, piece.end.x, piece.end.y);
        }
    }
    give_pen(path, false, zoom);
    expect_alike(rendered(path, zoom), stroked_by_cairo(image, cr, false));
}

std::string curves_name(const testing::TestParamInfo<std::tuple<CurvesCase, double>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_at_zoom_" +
           zoom_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Outlines, PathCurves,
                         ::testing::Combine(::testing::ValuesIn(curves_cases),
                                            ::testing::ValuesIn(zooms)),
                         curves_name);

} // namespace
