/*
 * Point editing on a long path: one motion of a node drag (the path taken
 * apart, the node and its handles moved, the path built and loaded again)
 * and the listing of the points that every redraw of the tool asks for, at
 * 1,000 to 100,000 curves.  time_per_node stays flat while the cost is
 * linear in the path's length.
 */
#include <benchmark/benchmark.h>

#include "model/CElemPath.h"
#include "model/points.h"

namespace
{

/* A zigzag of curves, each node with both handles. */
CElemPath *long_path(int curves)
{
    auto *path = new CElemPath();
    path->moveTo({0, 0});
    for (int i = 1; i <= curves; i++) {
        double x = 10.0 * i, y = i % 2 == 0 ? 0 : 20;
        path->cubicTo({x - 7, y}, {x - 3, y}, {x, y});
    }
    return path;
}

void BM_DragPathNode(benchmark::State &state)
{
    CElemPath *path = long_path(int(state.range(0)));
    size_t middle = 3 * size_t(state.range(0) / 2);
    double step = 1;
    for (auto _ : state) {
        shift_edit_points(*path, {middle}, {step, 0});
        step = -step;
    }
    state.counters["time_per_node"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete path;
}
BENCHMARK(BM_DragPathNode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListPathPoints(benchmark::State &state)
{
    CElemPath *path = long_path(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(edit_points(*path).size());
    state.counters["time_per_node"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete path;
}
BENCHMARK(BM_ListPathPoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
