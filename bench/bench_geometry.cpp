/*
 * The curve geometry on outlines of 10,000 cubic segments: flattening every
 * segment into a polyline, and the inside test of random points against a
 * closed outline made of them, under both fill rules.  Each benchmark
 * reports time_per_segment (seconds, with an SI prefix: "12.3n" is 12.3 ns);
 * flattening also reports the points it gave per segment.
 */
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/geometry.h"

namespace
{

const int SEGMENTS = 10000;
const double RADIUS = 5000;   /* of the circle the outline wanders round */
const double WOBBLE = 2;      /* how far its control points stray from the circle */
const double TOLERANCE = 0.1; /* a quarter of a pixel at 2.5 times zoom */

Point on_circle(double angle, double radius)
{
    return {RADIUS + radius * std::cos(angle), RADIUS + radius * std::sin(angle)};
}

/* A closed wavy outline round a circle: one subpath of SEGMENTS cubics whose
 * control points swing in and out at random. */
Path wavy_outline()
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> swing(-WOBBLE, WOBBLE);
    const double step = 2 * 3.14159265358979323846 / SEGMENTS;
    Subpath outline;
    outline.start = on_circle(0, RADIUS);
    for (int i = 0; i < SEGMENTS; i++) {
        PathSegment segment;
        segment.curve = true;
        segment.control1 = on_circle((i + 1.0 / 3) * step, RADIUS + swing(random));
        segment.control2 = on_circle((i + 2.0 / 3) * step, RADIUS + swing(random));
        segment.end = on_circle((i + 1) * step, RADIUS);
        outline.segments.push_back(segment);
    }
    return {outline};
}

void count_per_segment(benchmark::State &state)
{
    state.counters["time_per_segment"] = benchmark::Counter(
        SEGMENTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FlattenSegments(benchmark::State &state)
{
    Path path = wavy_outline();
    std::vector<Point> polyline;
    for (auto _ : state) {
        polyline.clear();
        Point from = path[0].start;
        for (const PathSegment &segment : path[0].segments) {
            cubic_flatten(segment_cubic(from, segment), TOLERANCE, polyline);
            from = segment.end;
        }
        benchmark::DoNotOptimize(polyline.data());
    }
    count_per_segment(state);
    state.counters["points_per_segment"] = double(polyline.size()) / SEGMENTS;
}

/* Random points anywhere in the outline's box, or only in the band where
 * its segments wander, where the test has to flatten them. */
std::vector<Point> probes(bool near_outline)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-WOBBLE, 2 * RADIUS + WOBBLE);
    std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979323846);
    std::uniform_real_distribution<double> band(RADIUS - WOBBLE, RADIUS + WOBBLE);
    std::vector<Point> points(1024);
    for (Point &p : points)
        p = near_outline ? on_circle(angle(random), band(random))
                         : Point{coordinate(random), coordinate(random)};
    return points;
}

void BM_PointInPath(benchmark::State &state)
{
    Path path = wavy_outline();
    FillRule rule = state.range(0) ? FillRule::even_odd : FillRule::nonzero;
    std::vector<Point> points = probes(state.range(1) != 0);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(point_in_path(points[next], path, rule, TOLERANCE));
        next = (next + 1) % points.size();
    }
    count_per_segment(state);
}

} // namespace

BENCHMARK(BM_FlattenSegments);
BENCHMARK(BM_PointInPath)->ArgNames({"even_odd", "near_outline"})->ArgsProduct({{0, 1}, {0, 1}});
