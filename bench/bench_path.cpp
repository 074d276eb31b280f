/*
 * The path element on outlines of 1,000, 10,000 and 100,000 cubic segments:
 * its tight bounding box, and picking it by a node, by the outline, by the
 * fill and by a rubber band.  Each benchmark reports time_per_segment
 * (seconds, with an SI prefix: "12.3n" is 12.3 ns), which stays flat when the
 * cost grows linearly with the segments.
 */
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "model/CElemPath.h"

namespace
{

const double CENTRE = 5000, RADIUS = 4000; /* of the circle the outline wanders round */
const double WOBBLE = 20;                  /* how far its control points stray from the circle */

Point on_circle(double angle, double radius)
{
    return {CENTRE + radius * std::cos(angle), CENTRE + radius * std::sin(angle)};
}

/* One closed subpath of segments cubics round the circle, whose control
 * points swing in and out at random. */
void build_wavy_outline(CElemPath &path, long segments)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> swing(-WOBBLE, WOBBLE);
    const double step = 2 * 3.14159265358979323846 / double(segments);
    path.moveTo(on_circle(0, RADIUS));
    for (long i = 0; i < segments; i++) {
        double angle = step * double(i);
        path.cubicTo(on_circle(angle + step / 3, RADIUS + swing(random)),
                     on_circle(angle + 2 * step / 3, RADIUS + swing(random)),
                     on_circle(angle + step, RADIUS));
    }
    path.close();
}

void report_per_segment(benchmark::State &state)
{
    state.counters["time_per_segment"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PathBounds(benchmark::State &state)
{
    CElemPath path;
    build_wavy_outline(path, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.bounds());
    report_per_segment(state);
}

/* The select tool's click: the nearest node. */
void BM_PathNodeDistance(benchmark::State &state)
{
    CElemPath path;
    build_wavy_outline(path, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.distance({CENTRE + RADIUS + 3, CENTRE + 7}));
    report_per_segment(state);
}

/* From the centre, where every curve is about as near as the nearest one,
 * so that none is passed over unmeasured. */
void BM_PathOutlineDistance(benchmark::State &state)
{
    CElemPath path;
    build_wavy_outline(path, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.outlineDistance({CENTRE, CENTRE}));
    report_per_segment(state);
}

/* A point just inside the outline, level with the start, so that the curves
 * near it are flattened. */
void BM_PathFillContains(benchmark::State &state)
{
    CElemPath path;
    build_wavy_outline(path, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.fillContains({CENTRE + RADIUS - 1, CENTRE + 0.5}));
    report_per_segment(state);
}

/* A partial rubber band inside the fill that meets no curve, so that every
 * one is tested. */
void BM_PathInsidePartial(benchmark::State &state)
{
    CElemPath path;
    build_wavy_outline(path, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            path.inside({CENTRE - 100, CENTRE - 100}, {CENTRE + 100, CENTRE + 100}, false));
    report_per_segment(state);
}

} // namespace

/* Outlines of 1,000, 10,000 and 100,000 segments. */
static void segment_counts(benchmark::internal::Benchmark *run)
{
    run->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PathBounds)->Apply(segment_counts);
BENCHMARK(BM_PathNodeDistance)->Apply(segment_counts);
BENCHMARK(BM_PathOutlineDistance)->Apply(segment_counts);
BENCHMARK(BM_PathFillContains)->Apply(segment_counts);
BENCHMARK(BM_PathInsidePartial)->Apply(segment_counts);
