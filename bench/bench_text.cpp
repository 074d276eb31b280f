/*
 * Texts against polylines: a full redraw (grid and elements, until the X
 * server has drawn it) of 1,000 short texts, beside one of 1,000 polylines
 * in the same 1024 x 768 back buffer.  Each iteration reports the texts'
 * redraw; the counters give the polylines' time per redraw (polylines_ms)
 * and how many times slower the texts are (vs_polylines).  A second case
 * changes the zoom before every redraw, so that Pango lays every text out
 * again.
 */
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <gtk/gtk.h>
#include <random>
#include <string>
#include <vector>

#include "model/CElem.h"
#include "model/CElemText.h"
#include "main.h"
#include "picture/paint.h"

namespace
{

const int buffer_width = 1024, buffer_height = 768; /* pixels */

std::vector<CElem *> make_polylines(int count, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(0, buffer_width), y(0, buffer_height);
    std::uniform_real_distribution<double> spread(-60, 60);
    std::vector<CElem *> list;
    for (int i = 0; i < count; i++) {
        auto *line = new CElemLines(0);
        double cx = x(random), cy = y(random);
        for (int vertex = 2 + i % 6; vertex > 0; vertex--)
            line->addPoint(0, cx + spread(random), cy + spread(random));
        list.push_back(line);
    }
    return list;
}

/* Labels of one or two lines, a tenth of them picked and a fifth filled. */
std::vector<CElem *> make_texts(int count, std::mt19937 &random)
{
    std::uniform_real_distribution<double> x(-20, buffer_width), y(-10, buffer_height);
    std::vector<CElem *> list;
    for (int i = 0; i < count; i++) {
        auto *text = new CElemText(x(random), y(random));
        std::string label = "Label " + std::to_string(i);
        text->setText(i % 4 == 0 ? label + "\nsecond line" : label);
        text->selected = i % 10 == 0;
        text->filled = i % 5 == 0;
        text->bg = {60000, 60000, 40000};
        list.push_back(text);
    }
    return list;
}

void release(std::vector<CElem *> &list)
{
    for (CElem *elem : list)
        delete elem;
    list.clear();
}

/* One redraw of the picture into the back buffer; in seconds. */
double timed_redraw(std::vector<CElem *> &list)
{
    auto start = std::chrono::steady_clock::now();
    draw_grid();
    draw_elements(list);
    cairo_surface_flush(bbuf);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_texts_beside_polylines(benchmark::State &state)
{
    bool zoom_changes = state.range(0) != 0;
    scroll[0] = scroll[1] = 0.0;
    zoom = 1.0;
    paint_resize_buffer(buffer_width, buffer_height);
    can_width = buffer_width;
    can_height = buffer_height;
    std::mt19937 random(20061222);
    std::vector<CElem *> polylines = make_polylines(1000, random);
    std::vector<CElem *> texts = make_texts(1000, random);
    timed_redraw(texts); /* lays the texts out once, as the first redraw after a change does */

    double texts_total = 0, polylines_total = 0;
    int round = 0;
    for (auto _ : state) {
        if (zoom_changes)
            zoom = ++round % 2 == 0 ? 1.0 : 0.5;
        double seconds = timed_redraw(texts);
        polylines_total += timed_redraw(polylines);
        texts_total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["polylines_ms"] =
        benchmark::Counter(polylines_total * 1e3, benchmark::Counter::kAvgIterations);
    if (polylines_total > 0)
        state.counters["vs_polylines"] = texts_total / polylines_total;

    release(polylines);
    release(texts);
    cairo_surface_destroy(bbuf);
    bbuf = nullptr;
    zoom = 1.0;
}

BENCHMARK(BM_texts_beside_polylines)
    ->ArgName("zoom_changes")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/*
 * What one key stroke costs in the longest text a text holds (1 MiB, in lines
 * of 80 letters): setText() cleans the whole text again (range 0), and the
 * next redraw lays it out again (range 1).
 */
void BM_typing_into_a_mebibyte_text(benchmark::State &state)
{
    bool lay_out = state.range(0) != 0;
    std::string content(CElemText::MAX_TEXT_BYTES - 1, 'x');
    for (size_t i = 80; i < content.size(); i += 81)
        content[i] = '\n';
    CElemText text(0, 0);
    for (auto _ : state) {
        text.setText(content);
        if (lay_out)
            benchmark::DoNotOptimize(text.boxHeight());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}

BENCHMARK(BM_typing_into_a_mebibyte_text)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/*
 * The same key strokes, a letter typed into the middle line and taken back in turn, without
 * (range 0) and with (range 1) an id kept on every line: what carrying the lines' attributes
 * through each edit costs.
 */
void BM_typing_into_lines_that_keep_attributes(benchmark::State &state)
{
    std::string content(CElemText::MAX_TEXT_BYTES - 2, 'x');
    for (size_t i = 80; i < content.size(); i += 81)
        content[i] = '\n';
    std::string typed = content;
    typed.insert(content.size() / 2, "y");
    CElemText text(0, 0);
    text.setText(content);
    if (state.range(0) != 0) {
        CElemText::LineKept lines;
        size_t count = size_t(std::count(content.begin(), content.end(), '\n')) + 1;
        for (size_t line = 0; line < count; line++)
            lines.push_back(std::make_shared<const KeptAttributes>(
                KeptAttributes{{"id", "tspan" + std::to_string(line), ""}}));
        if (!text.setLineKept(lines))
            state.SkipWithError("one list per line");
    }
    bool letter = false;
    for (auto _ : state) {
        letter = !letter;
        text.setText(letter ? typed : content);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}

BENCHMARK(BM_typing_into_lines_that_keep_attributes)
    ->ArgName("kept")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
