/*
 * The element list operations on large drawings: 1,000, 10,000 and 100,000
 * mixed elements of four points on average.  Each benchmark reports
 * time_per_element, the time of one operation over the drawing divided by
 * its number of elements (seconds, printed with an SI prefix: "12.3n" is
 * 12.3 ns).  Nothing is drawn.
 */
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/CElem.h"

namespace
{

const double WORLD_SIZE = 10000; /* the drawing spans 0 to this on both axes */
/* The select tool's reach at zoom 1: drawn within 5 units, a pick point within 10. */
const CElem::tPickReach REACH = {5, 100};

/* Owns count elements cycling through the kinds the tools make: a line (2
 * points), a multiline (6), a triangle (3), a rectangle (4), an ellipse (2)
 * and a polygon (7), so four points on average.  With pick_half every other
 * element is picked. */
class MixedDrawing
{
  public:
    MixedDrawing(size_t count, bool pick_half)
    {
        std::mt19937 random(20060526);
        std::uniform_real_distribution<double> position(0, WORLD_SIZE);
        std::uniform_real_distribution<double> offset(-40, 40);
        static const unsigned point_counts[] = {2, 6, 3, 4, 2, 7};
        list.reserve(count);
        for (size_t i = 0; i < count; i++) {
            CElem *elem = new_element(i % 6);
            double x = position(random), y = position(random);
            for (unsigned p = 0; p < point_counts[i % 6]; p++)
                elem->addPoint(0, x + offset(random), y + offset(random));
            elem->selected = pick_half && i % 2 == 0;
            list.push_back(elem);
        }
    }
    MixedDrawing(const MixedDrawing &) = delete;
    MixedDrawing &operator=(const MixedDrawing &) = delete;
    ~MixedDrawing()
    {
        for (CElem *elem : list)
            delete elem;
    }

    std::vector<CElem *> list;

  private:
    static CElem *new_element(size_t shape)
    {
        if (shape == 4)
            return new CElemEllipse();
        if (shape < 2)
            return new CElemLines(0);
        return new CElemPolygon(0);
    }
};

void report_per_element(benchmark::State &state)
{
    state.counters["time_per_element"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/* A non-additive click in the middle of the drawing. */
void BM_SelectElems(benchmark::State &state)
{
    MixedDrawing drawing(state.range(0), false);
    for (auto _ : state) {
        int marked = CElem::selectElems(drawing.list, WORLD_SIZE / 2, WORLD_SIZE / 2, false, REACH);
        benchmark::DoNotOptimize(marked);
    }
    report_per_element(state);
}

/* A non-additive rectangle over the left half, elements partly inside. */
void BM_SelectElemsInside(benchmark::State &state)
{
    MixedDrawing drawing(state.range(0), false);
    for (auto _ : state) {
        int marked =
            CElem::selectElemsInside(drawing.list, 0, 0, WORLD_SIZE / 2, WORLD_SIZE, false, false);
        benchmark::DoNotOptimize(marked);
    }
    report_per_element(state);
}

/* Half the elements picked, moved back and forth by one grid step. */
void BM_MoveElems(benchmark::State &state)
{
    MixedDrawing drawing(state.range(0), true);
    double step = 16;
    for (auto _ : state) {
        int moved = CElem::moveElems(drawing.list, step, -step);
        benchmark::DoNotOptimize(moved);
        step = -step;
    }
    report_per_element(state);
}

/* Half the elements picked; every iteration makes a new group of them. */
void BM_GroupElems(benchmark::State &state)
{
    MixedDrawing drawing(state.range(0), true);
    for (auto _ : state) {
        int grouped = CElem::groupElems(drawing.list);
        benchmark::DoNotOptimize(grouped);
    }
    report_per_element(state);
}

/* Half the elements picked; each iteration deletes them from a fresh
 * drawing, whose building and release are not timed. */
void BM_DelElems(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            MixedDrawing drawing(state.range(0), true);
            state.ResumeTiming();
            int deleted = CElem::delElems(drawing.list);
            benchmark::DoNotOptimize(deleted);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    report_per_element(state);
}

} // namespace

/* Drawings of 1,000, 10,000 and 100,000 elements. */
static void drawing_sizes(benchmark::internal::Benchmark *run)
{
    run->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SelectElems)->Apply(drawing_sizes);
BENCHMARK(BM_SelectElemsInside)->Apply(drawing_sizes);
BENCHMARK(BM_MoveElems)->Apply(drawing_sizes);
BENCHMARK(BM_GroupElems)->Apply(drawing_sizes);
BENCHMARK(BM_DelElems)->Apply(drawing_sizes);
