/*
 * A path of many straight pieces smaller than a pixel is drawn as cairo
 * draws every piece of it: its corners, its spikes and its last piece stay
 * where they are, although the renderer hands the stroker fewer pieces.  The
 * reference is cairo itself, stroking every node of the same path with the
 * same pen on a picture of the same size.
 */
#include <cmath>
#include <functional>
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

const PiecesCase pieces_cases[] = {
    {"a_square_of_2400_pieces", cut_square, true},
    {"a_circle_of_3000_pieces", cut_circle, true},
    {"a_spike_among_tiny_pieces", line_with_a_spike, false},
    {"teeth_of_a_third_of_a_pixel", fine_teeth, false},
    {"a_turn_after_the_last_tiny_piece", line_turning_at_the_end, false},
};

cairo_surface_t *white_picture()
{
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, SIDE, SIDE);
    cairo_t *cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

/* What the renderer draws for a path through the nodes, at zoom 1 from the world origin. */
cairo_surface_t *rendered(const std::vector<Point> &nodes, bool closed)
{
    CElemPath path;
    path.moveTo(nodes.front());
    for (size_t i = 1; i < nodes.size(); i++)
        path.lineTo(nodes[i]);
    if (closed)
        path.close();
    path.fg = {0, 0, 0};
    path.width = PEN;
    path.filled = 0;
    cairo_surface_t *image = white_picture();
    cairo_t *cr = cairo_create(image);
    std::vector<CElem *> list = {&path};
    render_elements(cr, list, 0, 1, RenderView{1, 0, 0, true}, false);
    cairo_destroy(cr);
    return image;
}

/* Cairo stroking every piece with the path's pen: round caps and joins. */
cairo_surface_t *stroked_by_cairo(const std::vector<Point> &nodes, bool closed)
{
    cairo_surface_t *image = white_picture();
    cairo_t *cr = cairo_create(image);
    cairo_move_to(cr, nodes.front().x, nodes.front().y);
    for (size_t i = 1; i < nodes.size(); i++)
        cairo_line_to(cr, nodes[i].x, nodes[i].y);
    if (closed)
        cairo_close_path(cr);
    cairo_set_line_width(cr, PEN);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return image;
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

class PathPieces : public ::testing::TestWithParam<PiecesCase>
{
};

/* A tenth of a pixel moves an antialiased edge by a tenth of its level range at most; a
 * lost corner, spike or piece shows as a difference of half the range or more. */
TEST_P(PathPieces, look_as_cairo_strokes_every_piece)
{
    const PiecesCase &c = GetParam();
    std::vector<Point> nodes = c.nodes();
    cairo_surface_t *ours = rendered(nodes, c.closed);
    cairo_surface_t *reference = stroked_by_cairo(nodes, c.closed);
    int x = 0, y = 0;
    EXPECT_LE(largest_difference(ours, reference, &x, &y), 40) << "at " << x << ", " << y;
    cairo_surface_destroy(ours);
    cairo_surface_destroy(reference);
}

INSTANTIATE_TEST_SUITE_P(Outlines, PathPieces, ::testing::ValuesIn(pieces_cases),
                         case_name<PiecesCase>);

} // namespace
