/*
 * Opening and saving drawings whose every element keeps attributes from
 * another program (an id, an Inkscape label, a class), against the same
 * drawing without them: what keeping them costs.  Counters as in
 * bench_document.cpp: time_per_element, and bytes_per_element of the text.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/CElem.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

const char INKSCAPE[] = "http://www.inkscape.org/namespaces/inkscape";

/* Rectangles in a row of cells, with the three attributes when labelled. */
std::vector<CElem *> rectangles(size_t count, bool labelled)
{
    std::vector<CElem *> list;
    for (size_t i = 0; i < count; i++) {
        double x = 16.0 * double(i % 500), y = 16.0 * double(i / 500);
        CElem *rect = new CElemPolygon(0);
        for (CElem::tPoint p : {CElem::tPoint{x, y + 12}, {x + 12, y + 12}, {x + 12, y}, {x, y}})
            rect->addPoint(rect->npoints, p.x, p.y);
        if (labelled)
            rect->kept = std::make_shared<const KeptAttributes>(
                KeptAttributes{{"id", "rect" + std::to_string(i), ""},
                               {"inkscape:label", "Box " + std::to_string(i), INKSCAPE},
                               {"class", "card", ""}});
        list.push_back(rect);
    }
    return list;
}

void report(benchmark::State &state, size_t bytes)
{
    double count = static_cast<double>(state.range(0));
    state.counters["time_per_element"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_element"] = static_cast<double>(bytes) / count;
}

void BM_OpenKeptAttributes(benchmark::State &state)
{
    std::vector<CElem *> list = rectangles(size_t(state.range(0)), state.range(1) != 0);
    std::string text = svg_write(list, true);
    svg_free_elements(list);
    for (auto _ : state) {
        std::vector<CElem *> read;
        SvgReadResult result = svg_read(text.data(), text.size(), read);
        if (!result.ok || read.size() != size_t(state.range(0)))
            state.SkipWithError("the text did not read back");
        svg_free_elements(read);
    }
    report(state, text.size());
}

void BM_SaveKeptAttributes(benchmark::State &state)
{
    std::vector<CElem *> list = rectangles(size_t(state.range(0)), state.range(1) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = svg_write(list, true);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, bytes);
    svg_free_elements(list);
}

} // namespace

/* Second argument: 0 without the attributes, 1 with them. */
BENCHMARK(BM_OpenKeptAttributes)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeptAttributes)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
