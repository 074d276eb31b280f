/*
 * A path's outline for cairo.  Curves whose control points lie within a
 * tenth of a device unit of their chord are drawn as the chord, and a run
 * of straight pieces whose nodes all lie within a tenth of the line from
 * the run's start to its end is drawn as that line: the picture cairo's
 * own flattening (a tenth of a unit) would give, while the stroker, whose
 * cost grows with every piece and join, sees one piece.  A long outline of
 * pieces smaller than a pixel then costs as much as one of pixel-sized
 * pieces.  A dashed outline keeps every piece: its dashes run along the
 * pieces' lengths, which a run would shorten.
 */
#include "picture/path_trace.h"

#include <algorithm>
#include <cmath>

namespace
{

/* cairo's own flattening tolerance, in device units, and its square. */
const double TENTH = 0.1;
const double TENTH_SQUARED = TENTH * TENTH;

double cross(Point p, Point q)
{
    return p.x * q.y - p.y * q.x;
}

/* A curve lies in the hull of its four points, so one whose control points lie within a
 * tenth of its chord is drawn as the chord, without cairo's subdivision of curves smaller
 * than a pixel. */
bool flat_within_a_tenth(Point from, Point c1, Point c2, Point to)
{
    return squared_distance_to_segment(c1, from, to) <= TENTH_SQUARED &&
           squared_distance_to_segment(c2, from, to) <= TENTH_SQUARED;
}

/*
 * The straight runs, each node looked at once.  A node at distance r > a
 * tenth from the run's start lies within a tenth of the line from the start
 * in direction u exactly when u is within asin(0.1 / r) of the node's own
 * direction: the run keeps the intersection of these wedges, its bounds as
 * vectors of any length (each wedge is narrower than a half turn, and every
 * wedge holds the direction of the end that joined it, so the bounds compare
 * by the sign of a cross product).  A new end extends the run when its
 * direction lies in the wedge and no node lies farther from the start than
 * it does, so that every node lies within a tenth of the segment, not only
 * of its line.  Nodes within a tenth of the start bound nothing.
 */
class StraightRuns
{
  public:
    StraightRuns(cairo_t *cr, bool merge) : cr_(cr), merge_(merge) {}

    void move_to(Point start)
    {
        flush();
        cairo_move_to(cr_, start.x, start.y);
        begin_run(start);
    }
    void line_to(Point end)
    {
        if (!merge_) {
            cairo_line_to(cr_, end.x, end.y);
            return;
        }
        if (has_end_ && !extends_run(end))
            flush();
        take_into_run(end);
    }
    void curve_to(Point c1, Point c2, Point end)
    {
        flush();
        cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
        begin_run(end);
    }
    /* The run so far, drawn before the end of a subpath. */
    void flush()
    {
        if (!has_end_)
            return;
        cairo_line_to(cr_, end_.x, end_.y);
        begin_run(end_);
    }

  private:
    cairo_t *cr_;
    bool merge_;
    Point start_ = {0, 0}, end_ = {0, 0};
    bool has_end_ = false;
    bool bounded_ = false;         /* some node lies farther than a tenth from the start */
    Point clockwise_ = {0, 0};     /* the wedge's bounds: clockwise_ turned counter- */
    Point anticlockwise_ = {0, 0}; /* clockwise by less than a half turn is anticlockwise_ */
    double farthest2_ = 0;         /* the squared distance of the farthest node */

    void begin_run(Point start)
    {
        start_ = start;
        has_end_ = false;
        bounded_ = false;
        farthest2_ = 0;
    }
    bool extends_run(Point end) const
    {
        if (!bounded_)
            return true; /* every node lies within a tenth of the start */
        Point way = end - start_;
        return squared_length(way) >= farthest2_ && cross(clockwise_, way) >= 0 &&
               cross(way, anticlockwise_) >= 0;
    }
    void take_into_run(Point end)
    {
        end_ = end;
        has_end_ = true;
        Point way = end - start_;
        double distance2 = squared_length(way);
        farthest2_ = std::max(farthest2_, distance2);
        if (distance2 <= TENTH_SQUARED)
            return;
        /* The way turned each side by asin(TENTH / distance), times the distance. */
        double along = std::sqrt(distance2 - TENTH_SQUARED);
        Point clockwise = {way.x * along + way.y * TENTH, way.y * along - way.x * TENTH};
        Point anticlockwise = {way.x * along - way.y * TENTH, way.y * along + way.x * TENTH};
        if (!bounded_ || cross(clockwise_, clockwise) > 0)
            clockwise_ = clockwise;
        if (!bounded_ || cross(anticlockwise_, anticlockwise) < 0)
            anticlockwise_ = anticlockwise;
        bounded_ = true;
    }
};

} // namespace

DevicePath path_at_view(const CElemPath &elem, const RenderView &view)
{
    DevicePath device;
    /* The list runs from the last point of the path back to the first. */
    device.at.assign(elem.roles().size(), Point{0, 0});
    size_t i = device.at.size();
    device.min_x = device.min_y = INFINITY;
    device.max_x = device.max_y = -INFINITY;
    for (const tPointNode *node = elem.points; node && i > 0; node = node->next) {
        Point p = {(node->x - view.origin_x) * view.scale, (node->y - view.origin_y) * view.scale};
        device.at[--i] = p;
        device.min_x = std::min(device.min_x, p.x);
        device.min_y = std::min(device.min_y, p.y);
        device.max_x = std::max(device.max_x, p.x);
        device.max_y = std::max(device.max_y, p.y);
    }
    return device;
}

void trace_device_path(cairo_t *cr, const std::vector<CElemPath::Role> &roles,
                       const DevicePath &device, bool merge_straight_runs)
{
    StraightRuns runs(cr, merge_straight_runs);
    const std::vector<Point> &at = device.at;
    bool closed = false;
    for (size_t i = 0; i < roles.size(); i++) {
        switch (roles[i]) {
        case CElemPath::OPEN_START:
        case CElemPath::CLOSED_START:
            runs.flush();
            if (closed)
                cairo_close_path(cr);
            runs.move_to(at[i]);
            closed = roles[i] == CElemPath::CLOSED_START;
            break;
        case CElemPath::LINE_END:
            runs.line_to(at[i]);
            break;
        case CElemPath::CURVE_END: /* after its two control points, which follow a node */
            if (flat_within_a_tenth(at[i - 3], at[i - 2], at[i - 1], at[i]))
                runs.line_to(at[i]);
            else
                runs.curve_to(at[i - 2], at[i - 1], at[i]);
            break;
        default: /* a control point, taken with its curve's end */
            break;
        }
    }
    runs.flush();
    if (closed)
        cairo_close_path(cr);
}
