/*
 * Opening and saving another program's drawing whose rectangles sit in
 * levels (Inkscape layers of a thousand, each rectangle inside a link of
 * its own), against the same rectangles directly in the root: what keeping
 * the levels costs.  Counters as in bench_document.cpp: time_per_element,
 * and bytes_per_element of the text.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/CElem.h"
#include "files/svg_read.h"
#include "files/svg_write.h"

namespace
{

const size_t PER_LAYER = 1000;

/* The rectangles in a row of cells, in layers and links when nested. */
std::string document(size_t count, bool nested)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>";
    for (size_t i = 0; i < count; i++) {
        if (nested && i % PER_LAYER == 0)
            text += "<g id='layer" + std::to_string(i / PER_LAYER) +
                    "' inkscape:label='Layer' inkscape:groupmode='layer'>";
        std::string x = std::to_string(16 * (i % 500)), y = std::to_string(16 * (i / 500));
        std::string rect = "<rect x='" + x + "' y='" + y + "' width='12' height='12'/>";
        text += nested ? "<a href='#r" + std::to_string(i) + "'>" + rect + "</a>" : rect;
        if (nested && (i % PER_LAYER == PER_LAYER - 1 || i + 1 == count))
            text += "</g>";
    }
    return text + "</svg>";
}

void report(benchmark::State &state, size_t bytes)
{
    double count = static_cast<double>(state.range(0));
    state.counters["time_per_element"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_element"] = static_cast<double>(bytes) / count;
}

void BM_OpenLevels(benchmark::State &state)
{
    std::string text = document(size_t(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::vector<CElem *> read;
        SvgReadResult result = svg_read(text.data(), text.size(), read);
        if (!result.ok || read.size() != size_t(state.range(0)))
            state.SkipWithError("the text did not read");
        svg_free_elements(read);
    }
    report(state, text.size());
}

void BM_SaveLevels(benchmark::State &state)
{
    std::string source = document(size_t(state.range(0)), state.range(1) != 0);
    std::vector<CElem *> list;
    if (!svg_read(source.data(), source.size(), list).ok)
        state.SkipWithError("the text did not read");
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

/* Second argument: 0 without levels, 1 in layers and links. */
BENCHMARK(BM_OpenLevels)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLevels)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
