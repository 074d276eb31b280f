/*
 * Point editing on each kind.  The shapes change their point lists in
 * place.  A path is taken apart into runs of nodes, each node with the
 * handles on either side of it, changed there, and built again; the built
 * path is loaded into the element, which so keeps its identity and its
 * style.  Moving builds every segment as it was (a line stays a line, an
 * explicit closing segment stays explicit), so a path keeps its point
 * count and its roles through a drag.
 */
#include "model/points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "model/CElemPath.h"

namespace
{

/* ---- the shapes ---- */

Point list_point(const CElem &elem, unsigned index)
{
    Point p;
    elem.getPoint(index, &p.x, &p.y);
    return p;
}

Point clamped(Point p)
{
    const double limit = CElem::COORDINATE_LIMIT;
    return {std::clamp(p.x, -limit, limit), std::clamp(p.y, -limit, limit)};
}

std::vector<size_t> sorted_unique(std::vector<size_t> indices, size_t count)
{
    indices.erase(
        std::remove_if(indices.begin(), indices.end(), [count](size_t i) { return i >= count; }),
        indices.end());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

/* The ellipse's corners: point 1, and its mirror through the centre (point 0). */
void ellipse_corners(const CElem &elem, Point corners[2])
{
    Point centre = list_point(elem, 0);
    corners[0] = list_point(elem, 1);
    corners[1] = 2 * centre - corners[0];
}

void shift_ellipse(CElem &elem, const std::vector<size_t> &indices, Point by)
{
    Point corners[2];
    ellipse_corners(elem, corners);
    for (size_t i : indices)
        corners[i] = clamped(corners[i] + by);
    Point centre = 0.5 * (corners[0] + corners[1]);
    elem.movePoint(0, centre.x, centre.y);
    elem.movePoint(1, corners[0].x, corners[0].y);
}

/* ---- the path as runs of nodes ---- */

struct Node {
    Point at, in, out;     /* in and out: the handles; on the node for a line's side */
    bool curve_in = false; /* the segment into this node (for the start: the closing one) */
};

struct Run {
    std::vector<Node> nodes;
    bool closed = false;
    bool explicit_close =
        false; /* the closing segment is written out to a last node on the start */
};

enum Part { AT, IN, OUT };

/* What a point of the path, by path position, is in the runs. */
struct Place {
    size_t run, node;
    Part part;
};

bool same(Point a, Point b)
{
    return a.x == b.x && a.y == b.y;
}

/* A closed run whose last node lies on its start: the two are one node. */
void merge_closing_node(Run &run, std::vector<Place> &places, size_t run_index)
{
    if (!run.closed || run.nodes.size() < 2 || !same(run.nodes.back().at, run.nodes.front().at))
        return;
    size_t last = run.nodes.size() - 1;
    run.nodes.front().in = run.nodes.back().in;
    run.nodes.front().curve_in = run.nodes.back().curve_in;
    run.nodes.pop_back();
    run.explicit_close = true;
    for (Place &place : places)
        if (place.run == run_index && place.node == last)
            place.node = 0;
}

std::vector<Run> runs_of(const CElemPath &path, std::vector<Place> *places)
{
    std::vector<Run> runs;
    for (const Subpath &subpath : path.subpaths()) {
        size_t r = runs.size();
        Run run;
        run.closed = subpath.closed;
        run.nodes.push_back({subpath.start, subpath.start, subpath.start, false});
        places->push_back({r, 0, AT});
        for (const PathSegment &segment : subpath.segments) {
            size_t n = run.nodes.size();
            Node node = {segment.end, segment.end, segment.end, segment.curve};
            if (segment.curve) {
                run.nodes.back().out = segment.control1;
                node.in = segment.control2;
                places->push_back({r, n - 1, OUT});
                places->push_back({r, n, IN});
            }
            places->push_back({r, n, AT});
            run.nodes.push_back(node);
        }
        merge_closing_node(run, *places, r);
        runs.push_back(run);
    }
    return runs;
}

void add_segment(CElemPath &path, const Node &from, const Node &to)
{
    if (to.curve_in)
        path.cubicTo(from.out, to.in, to.at);
    else
        path.lineTo(to.at);
}

/* The path of the runs, with the element's style, in place of its points. */
void load_runs(CElemPath &path, const std::vector<Run> &runs)
{
    CElemPath built;
    for (const Run &run : runs) {
        built.moveTo(run.nodes.front().at);
        for (size_t i = 1; i < run.nodes.size(); i++)
            add_segment(built, run.nodes[i - 1], run.nodes[i]);
        const Node &first = run.nodes.front();
        if (run.closed && (run.explicit_close || first.curve_in) && run.nodes.size() > 1)
            add_segment(built, run.nodes.back(), first);
        if (run.closed)
            built.close();
    }
    unsigned char common[CElem::SNAPSHOT_HEADER];
    path.saveCommon(common);
    uint32_t npoints = built.npoints;
    built.loadCommon(common);
    built.npoints = npoints;
    built.setFillRule(path.fillRule());
    int length = 0;
    unsigned char *snapshot = built.save(&length);
    path.load(snapshot, size_t(length));
    free(snapshot);
}

Point &part_of(Node &node, Part part)
{
    return part == AT ? node.at : part == IN ? node.in : node.out;
}

std::vector<EditPoint> path_points(const CElemPath &path)
{
    std::vector<Place> places;
    std::vector<Run> runs = runs_of(path, &places);
    std::vector<EditPoint> points;
    for (const Place &place : places) {
        Node &node = runs[place.run].nodes[place.node];
        points.push_back({part_of(node, place.part), place.part != AT, node.at});
    }
    return points;
}

/* A node moves with its handles; a handle alone. */
void shift_path(CElemPath &path, const std::vector<size_t> &indices, Point by)
{
    std::vector<Place> places;
    std::vector<Run> runs = runs_of(path, &places);
    std::set<std::tuple<size_t, size_t, int>> moved;
    auto shift = [&](size_t r, size_t n, Part part) {
        if (moved.insert({r, n, part}).second)
            part_of(runs[r].nodes[n], part) = clamped(part_of(runs[r].nodes[n], part) + by);
    };
    for (size_t i : indices) {
        const Place &place = places[i];
        shift(place.run, place.node, place.part);
        if (place.part == AT) {
            shift(place.run, place.node, IN);
            shift(place.run, place.node, OUT);
        }
    }
    load_runs(path, runs);
}

/* Whether the segment reaching node k, once the removed nodes before it are gone, is a
 * curve: when any of the segments it replaces was one. */
bool joined_curve(const Run &run, const std::vector<bool> &gone, size_t k)
{
    size_t n = run.nodes.size();
    bool curve = run.nodes[k].curve_in;
    for (size_t j = k; gone[(j + n - 1) % n]; j = (j + n - 1) % n) {
        if (j == 0 && !run.closed)
            break;
        curve = curve || run.nodes[(j + n - 1) % n].curve_in;
    }
    return curve;
}

/* Removes the picked nodes of one run, and puts its picked handles back on their nodes. */
void delete_in_run(Run &run, const std::vector<Place> &picked)
{
    std::vector<bool> gone(run.nodes.size(), false);
    for (const Place &place : picked) {
        Node &node = run.nodes[place.node];
        if (place.part == AT)
            gone[place.node] = true;
        else
            part_of(node, place.part) = node.at;
    }
    std::vector<Node> kept;
    for (size_t k = 0; k < run.nodes.size(); k++) {
        if (gone[k])
            continue;
        kept.push_back(run.nodes[k]);
        kept.back().curve_in = joined_curve(run, gone, k);
    }
    if (!kept.empty() && !run.closed)
        kept.front().curve_in = false; /* an open run's start has no segment into it */
    run.nodes = kept;
}

PointsDeleted delete_path_points(CElemPath &path, const std::vector<size_t> &indices)
{
    std::vector<Place> places;
    std::vector<Run> runs = runs_of(path, &places);
    std::vector<Run> kept;
    for (size_t r = 0; r < runs.size(); r++) {
        std::vector<Place> picked;
        for (size_t i : indices)
            if (places[i].run == r)
                picked.push_back(places[i]);
        size_t before = runs[r].nodes.size();
        delete_in_run(runs[r], picked);
        if (runs[r].nodes.size() >= 2 || (runs[r].nodes.size() == before && before > 0))
            kept.push_back(runs[r]);
    }
    bool has_segment =
        std::any_of(kept.begin(), kept.end(), [](const Run &run) { return run.nodes.size() >= 2; });
    if (!has_segment)
        return PointsDeleted::too_few;
    load_runs(path, kept);
    return PointsDeleted::changed;
}

/* ---- inserting on a segment ---- */

struct SegmentHit {
    double distance2 = INFINITY;
    size_t from = 0; /* the segment runs from this point (a node) to the next, cyclically */
    double t = 0;
};

/* The parameter of the point of the segment nearest to p. */
double nearest_on_line(Point p, Point a, Point b)
{
    double length2 = squared_length(b - a);
    return length2 > 0 ? std::clamp(dot(p - a, b - a) / length2, 0.0, 1.0) : 0.0;
}

/* Samples the curve, then narrows in around the nearest sample. */
double nearest_on_cubic(Point p, const Cubic &curve)
{
    const int samples = 64;
    double best = 0, best_d2 = INFINITY;
    for (int i = 0; i <= samples; i++) {
        double t = double(i) / samples;
        double d2 = squared_length(cubic_point(curve, t) - p);
        if (d2 < best_d2) {
            best_d2 = d2;
            best = t;
        }
    }
    for (double step = 0.5 / samples; step > 1e-12; step /= 2) {
        for (double t : {best - step, best + step}) {
            t = std::clamp(t, 0.0, 1.0);
            double d2 = squared_length(cubic_point(curve, t) - p);
            if (d2 < best_d2) {
                best_d2 = d2;
                best = t;
            }
        }
    }
    return best;
}

void consider(SegmentHit *hit, Point p, Point at, size_t from, double t)
{
    double d2 = squared_length(at - p);
    if (d2 < hit->distance2)
        *hit = {d2, from, t};
}

std::optional<size_t> insert_on_shape(CElem &elem, Point p, double reach, bool closed)
{
    unsigned count = elem.npoints;
    if (count < 2)
        return std::nullopt;
    SegmentHit hit;
    unsigned sides = closed ? count : count - 1;
    for (unsigned i = 0; i < sides; i++) {
        Point a = list_point(elem, i), b = list_point(elem, (i + 1) % count);
        double t = nearest_on_line(p, a, b);
        consider(&hit, p, a + t * (b - a), i, t);
    }
    if (!(hit.distance2 <= reach * reach))
        return std::nullopt;
    Point a = list_point(elem, unsigned(hit.from)), b = list_point(elem, (hit.from + 1) % count);
    Point at = a + hit.t * (b - a);
    elem.addPoint(unsigned(hit.from + 1), at.x, at.y);
    return hit.from + 1;
}

Cubic segment_of(const Node &from, const Node &to)
{
    return {from.at, from.out, to.in, to.at};
}

/* A node at parameter t of the segment into runs[r].nodes[n]; the curve keeps its shape. */
void split_segment(Run &run, size_t to_index, double t)
{
    size_t from_index = (to_index + run.nodes.size() - 1) % run.nodes.size();
    Node &from = run.nodes[from_index];
    Node &to = run.nodes[to_index];
    Node middle;
    if (to.curve_in) {
        CubicHalves halves = cubic_split(segment_of(from, to), t);
        from.out = halves.first.p1;
        middle = {halves.first.p3, halves.first.p2, halves.second.p1, true};
        to.in = halves.second.p2;
    } else {
        Point at = from.at + t * (to.at - from.at);
        middle = {at, at, at, false};
    }
    if (to_index == 0)
        run.nodes.push_back(middle); /* on the closing segment: the new last node */
    else
        run.nodes.insert(run.nodes.begin() + long(to_index), middle);
}

std::optional<size_t> insert_on_path(CElemPath &path, Point p, double reach)
{
    std::vector<Place> places;
    std::vector<Run> runs = runs_of(path, &places);
    SegmentHit best;
    size_t best_run = 0;
    for (size_t r = 0; r < runs.size(); r++) {
        const Run &run = runs[r];
        size_t n = run.nodes.size();
        size_t segments = run.closed && n >= 2 ? n : n - 1;
        for (size_t s = 0; s < segments; s++) {
            const Node &from = run.nodes[s], &to = run.nodes[(s + 1) % n];
            double t = to.curve_in ? nearest_on_cubic(p, segment_of(from, to))
                                   : nearest_on_line(p, from.at, to.at);
            Point at = to.curve_in ? cubic_point(segment_of(from, to), t)
                                   : from.at + t * (to.at - from.at);
            SegmentHit before = best;
            consider(&best, p, at, (s + 1) % n, t);
            if (best.distance2 < before.distance2)
                best_run = r;
        }
    }
    if (!(best.distance2 <= reach * reach))
        return std::nullopt;
    split_segment(runs[best_run], best.from, best.t);
    load_runs(path, runs);
    /* The new node's place in the runs, as the built path gives them back. */
    size_t to = best.from == 0 ? runs[best_run].nodes.size() - 1 : best.from;
    std::vector<Place> now;
    runs_of(path, &now);
    for (size_t i = 0; i < now.size(); i++)
        if (now[i].run == best_run && now[i].node == to && now[i].part == AT)
            return i;
    return std::nullopt;
}

} // namespace

/* Whether a shape keeps enough points for its kind without `removed` of them: an
 * ellipse and a text need every one. */
static bool keeps_enough(const CElem &elem, size_t removed)
{
    size_t left = elem.npoints - removed;
    switch (elem.kind) {
    case CElem::KIND_LINES:
        return left >= 2;
    case CElem::KIND_POLYGON:
        return left >= 3;
    default:
        return removed == 0;
    }
}

/* A vertex, corner or anchor: no handle. */
static EditPoint plain_point(Point at)
{
    return {at, false, at};
}

std::vector<EditPoint> edit_points(const CElem &elem)
{
    std::vector<EditPoint> points;
    switch (elem.kind) {
    case CElem::KIND_PATH:
        return path_points(static_cast<const CElemPath &>(elem));
    case CElem::KIND_ELLIPSE:
        if (elem.npoints >= 2) {
            Point corners[2];
            ellipse_corners(elem, corners);
            points = {plain_point(corners[0]), plain_point(corners[1])};
        }
        return points;
    case CElem::KIND_TEXT:
        if (elem.npoints >= 1)
            points.push_back(plain_point(list_point(elem, 0)));
        return points;
    default:
        for (unsigned i = 0; i < elem.npoints; i++)
            points.push_back(plain_point(list_point(elem, i)));
        return points;
    }
}

void shift_edit_points(CElem &elem, const std::vector<size_t> &indices, Point by)
{
    std::vector<size_t> valid = sorted_unique(indices, edit_points(elem).size());
    if (valid.empty())
        return;
    switch (elem.kind) {
    case CElem::KIND_PATH:
        shift_path(static_cast<CElemPath &>(elem), valid, by);
        return;
    case CElem::KIND_ELLIPSE:
        shift_ellipse(elem, valid, by);
        return;
    default:
        for (size_t i : valid) {
            Point p = clamped(list_point(elem, unsigned(i)) + by);
            elem.movePoint(unsigned(i), p.x, p.y);
        }
        return;
    }
}

PointsDeleted delete_edit_points(CElem &elem, const std::vector<size_t> &indices)
{
    std::vector<size_t> valid = sorted_unique(indices, edit_points(elem).size());
    if (valid.empty())
        return PointsDeleted::changed;
    if (elem.kind == CElem::KIND_PATH)
        return delete_path_points(static_cast<CElemPath &>(elem), valid);
    if (!keeps_enough(elem, valid.size()))
        return PointsDeleted::too_few;
    for (auto i = valid.rbegin(); i != valid.rend(); ++i)
        elem.delPoint(unsigned(*i));
    return PointsDeleted::changed;
}

std::optional<size_t> insert_edit_point(CElem &elem, Point near, double reach)
{
    switch (elem.kind) {
    case CElem::KIND_LINES:
        return insert_on_shape(elem, near, reach, false);
    case CElem::KIND_POLYGON:
        return insert_on_shape(elem, near, reach, true);
    case CElem::KIND_PATH:
        return insert_on_path(static_cast<CElemPath &>(elem), near, reach);
    default:
        return std::nullopt;
    }
}
