/*
 * Stylesheets: parsing 1, 4 and 16 MB of each kind of text, where the
 * bytes_per_second counter stays flat if the time is linear in the size;
 * and the cascade of one element (time_per_element) under a drawing
 * program's sheet of class rules and under the costliest sheet the limits
 * allow: every selector universal and as long as they may be, on an
 * element as deep as an SVG file may nest.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "files/css.h"
#include "files/svg_read.h"

namespace
{

std::string repeated(const std::string &piece, size_t size)
{
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

/* Each kind of text by the piece that makes it up, run to the size. */
const std::vector<std::string> &sheet_pieces()
{
    static const std::vector<std::string> pieces = {
        "rect:hover > g.a, circle#b::before { fill: #123456; stroke-width: 2 !important }\n",
        "x" + std::string(CSS_MAX_NESTING, '(') + std::string(CSS_MAX_NESTING, ')'),
        "a,",
        "\"x",
        "@media print { rect { fill: red } }\n",
    };
    return pieces;
}

void BM_ParseSheet(benchmark::State &state)
{
    std::string sheet =
        repeated(sheet_pieces()[size_t(state.range(0))], size_t(state.range(1)) << 20);
    for (auto _ : state) {
        CssStylesheet stylesheet;
        stylesheet.add(sheet);
        benchmark::DoNotOptimize(stylesheet.selector_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
    state.SetLabel(sheet_pieces()[size_t(state.range(0))].substr(0, 16));
}

/* A path from the root down through `depth` groups to a rect. */
std::vector<CssElement> deep_rect(int depth)
{
    std::vector<CssElement> path = {{"svg", "", {}}};
    for (int i = 0; i < depth; i++)
        path.push_back({"g", "layer" + std::to_string(i), {"layer"}});
    path.push_back({"rect", "rect1", {"st7", "ColorScheme-Text"}});
    return path;
}

void cascade(benchmark::State &state, const CssStylesheet &stylesheet,
             const std::vector<CssElement> &path)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(stylesheet.cascade(path, "stroke-width:2", {{"fill", "none"}}));
    state.counters["time_per_element"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/* 100 class rules and a few by type and descent, as drawing programs write them. */
void BM_CascadeClassRules(benchmark::State &state)
{
    std::string sheet = "* { stroke-linejoin: round } g rect { opacity: 1 } #rect1 { fill: red }\n";
    for (int i = 0; i < 100; i++)
        sheet += ".st" + std::to_string(i) + " { fill: #102030; stroke: #000; stroke-width: 2 }\n";
    CssStylesheet stylesheet;
    stylesheet.add(sheet);
    cascade(state, stylesheet, deep_rect(int(state.range(0))));
}

/* Every selector universal, of the most compounds, none of them matching. */
void BM_CascadeWorstSheet(benchmark::State &state)
{
    std::string selector;
    for (int i = 2; i < CSS_MAX_COMPOUNDS; i++)
        selector += "g.layer ";
    selector += "g.missing *";
    CssStylesheet stylesheet;
    stylesheet.add(repeated(selector + " { fill: red }\n", size_t(CSS_MAX_SELECTORS) * 300));
    if (stylesheet.selector_count() != CSS_MAX_SELECTORS)
        state.SkipWithError("the sheet did not fill to the limit");
    cascade(state, stylesheet, deep_rect(SVG_MAX_DEPTH - 2));
}

} // namespace

BENCHMARK(BM_ParseSheet)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(sheet_pieces().size()) - 1, 1), {1, 4, 16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CascadeClassRules)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CascadeWorstSheet)->Unit(benchmark::kMillisecond);
