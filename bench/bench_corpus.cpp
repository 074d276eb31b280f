/*
 * Opening other programs' drawings: the corpus test's sample of Debian's
 * icon themes and clip art, each opened and drawn to a PNG by a whole
 * process of Pentari (pentari --export) and of rsvg-convert, started alike
 * without a shell.  Counters: the seconds of each over the sample, their
 * ratio (Pentari's over rsvg-convert's; the aim is at most 0.5), the
 * seconds of Pentari's reader alone in this process, and the floor of both:
 * as many processes that only start, link their libraries and print their
 * version (pentari_start_s, rsvg_start_s).
 */
#include <chrono>
#include <glib.h>
#include <glib/gstdio.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "files/svg_read.h"
#include "svg_corpus.h"

namespace
{

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* The seconds a process of the command takes, its output thrown away. */
double process_seconds(std::vector<std::string> command)
{
    std::vector<char *> argv;
    for (std::string &word : command)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    g_spawn_sync(
        nullptr, argv.data(), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return seconds_since(start);
}

void BM_CorpusOpenAgainstRsvg(benchmark::State &state)
{
    const std::vector<std::string> &files = svg_corpus_sample();
    if (files.empty()) {
        state.SkipWithError("no corpus installed (scripts/install-deps.sh test)");
        return;
    }
    gchar *dir = g_dir_make_tmp("pentari-bench-XXXXXX", nullptr);
    std::string out = std::string(dir) + "/out.png";
    double pentari = 0, rsvg = 0, reader = 0, pentari_start = 0, rsvg_start = 0;
    for (auto _ : state) {
        for (const std::string &file : files) {
            pentari += process_seconds({PENTARI_BINARY_PATH, "--export", out, file});
            rsvg += process_seconds({"rsvg-convert", "-o", out, file});
            auto start = std::chrono::steady_clock::now();
            std::vector<CElem *> list;
            svg_read_file(file.c_str(), list);
            reader += seconds_since(start);
            svg_free_elements(list);
            pentari_start += process_seconds({PENTARI_BINARY_PATH, "--version"});
            rsvg_start += process_seconds({"rsvg-convert", "--version"});
        }
    }
    g_remove(out.c_str());
    g_rmdir(dir);
    g_free(dir);
    double runs = double(state.iterations());
    state.counters["files"] = double(files.size());
    state.counters["pentari_s"] = pentari / runs;
    state.counters["rsvg_s"] = rsvg / runs;
    state.counters["ratio"] = rsvg > 0 ? pentari / rsvg : 0;
    state.counters["reader_s"] = reader / runs;
    state.counters["pentari_start_s"] = pentari_start / runs;
    state.counters["rsvg_start_s"] = rsvg_start / runs;
}
BENCHMARK(BM_CorpusOpenAgainstRsvg)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
