/*
 * Saving and opening documents of 1,000, 10,000 and 100,000 elements.
 * "Rectangles" are four-point polygons on the 16-unit grid, as the
 * Rectangle tool makes them; "Mixed" cycles through the kinds with
 * coordinates that are arbitrary doubles, the worst case for the number
 * text.  Save is the whole path of File > Save (SVG text, temporary file,
 * flush, rename); open is the whole path of File > Open up to the fresh
 * list.  Counters: time_per_element, and bytes_per_element of the file.
 */
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/CElem.h"
#include "files/document.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

// The fixed seed gives the same drawing on every run, so that times can be compared. Corners fall
// on multiples of 16 up to 9600, and sides run from 16 to 320, since cell % 20 is 0 to 19. The
// caller owns the elements and releases them with svg_free_elements.
std::vector<CElem *> rectangles(size_t count)
{
    std::mt19937 random(20060526);
    std::uniform_int_distribution<int> cell(0, 600);
    std::vector<CElem *> list;
    for (size_t i = 0; i < count; i++) {
        double x = 16.0 * cell(random), y = 16.0 * cell(random);
        double w = 16.0 * (1 + cell(random) % 20), h = 16.0 * (1 + cell(random) % 20);
        CElem *rect = new CElemPolygon(0);
        for (CElem::tPoint p : {CElem::tPoint{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}})
            rect->addPoint(rect->npoints, p.x, p.y);
        rect->bg = {65535, 65535, 65535};
        list.push_back(rect);
    }
    return list;
}

std::vector<CElem *> mixed(size_t count)
{
    std::mt19937 random(20060526);
    std::uniform_real_distribution<double> position(0, 10000), offset(-40, 40);
    // Indexed by shape, in step with the kinds chosen below: 0 and 1 are lines, 2, 3 and 5
    // polygons, 4 an ellipse. The six sum to 24, so four points on average.
    static const unsigned point_counts[] = {2, 6, 3, 4, 2, 7};
    std::vector<CElem *> list;
    for (size_t i = 0; i < count; i++) {
        size_t shape = i % 6;
        // The casts give the branches one common type, which the conditional operator needs.
        CElem *elem = shape == 4  ? static_cast<CElem *>(new CElemEllipse())
                      : shape < 2 ? static_cast<CElem *>(new CElemLines(0))
                                  : static_cast<CElem *>(new CElemPolygon(0));
        double x = position(random), y = position(random);
        for (unsigned p = 0; p < point_counts[shape]; p++)
            elem->addPoint(0, x + offset(random), y + offset(random));
        elem->fg = {4660, 22136, 39612};
        // The first three of every ten elements share a group number and the other seven get 0:
        // elements 0 to 2 are in group 1, 10 to 12 in group 2.
        elem->group = i % 10 < 3 ? int32_t(i / 10 + 1) : 0;
        list.push_back(elem);
    }
    return list;
}

// The process id keeps two runs at the same time off each other's file. Within one process the
// path is the same for every benchmark, so each unlinks it when done.
std::string bench_path()
{
    return "/tmp/pentari-bench-" + std::to_string(getpid()) + ".svg";
}

void report(benchmark::State &state, size_t bytes)
{
    double count = static_cast<double>(state.range(0));
    // The rate is count times iterations over the time, and kInvert turns it into seconds per
    // element: 1,000 elements in 2 ms give 2 us.
    state.counters["time_per_element"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_element"] = static_cast<double>(bytes) / count;
}

void save(benchmark::State &state, std::vector<CElem *> (*make)(size_t))
{
    std::vector<CElem *> list = make(state.range(0));
    std::string path = bench_path(), why;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = svg_write(list, true);
        bytes = text.size();
        if (!write_file_atomically(path, text, &why))
            state.SkipWithError(why.c_str());
    }
    report(state, bytes);
    svg_free_elements(list);
    unlink(path.c_str());
}

void open(benchmark::State &state, std::vector<CElem *> (*make)(size_t))
{
    std::vector<CElem *> list = make(state.range(0));
    std::string path = bench_path(), why, text = svg_write(list, true);
    // Only the text's size is needed from here on; every iteration reads the one file written
    // before the loop.
    svg_free_elements(list);
    if (!write_file_atomically(path, text, &why))
        state.SkipWithError(why.c_str());
    for (auto _ : state) {
        std::vector<CElem *> read;
        SvgReadResult result = svg_read_file(path.c_str(), read);
        // A file read only in part would show a falsely short time, so the count must match.
        if (!result.ok || read.size() != size_t(state.range(0)))
            state.SkipWithError("the file did not read back");
        // Inside the loop, so the time includes releasing each list.
        svg_free_elements(read);
    }
    report(state, text.size());
    unlink(path.c_str());
}

void BM_SaveRectangles(benchmark::State &state)
{
    save(state, rectangles);
}
void BM_OpenRectangles(benchmark::State &state)
{
    open(state, rectangles);
}
void BM_SaveMixed(benchmark::State &state)
{
    save(state, mixed);
}
void BM_OpenMixed(benchmark::State &state)
{
    open(state, mixed);
}

} // namespace

// With the default multiplier of 8 the sizes between the ends would be 4096 and 32768 instead of
// 10,000.
BENCHMARK(BM_SaveRectangles)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRectangles)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMixed)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMixed)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
