/* Benchmark entry: the drawing benchmarks need the toolkit and an X display. */
#include <benchmark/benchmark.h>
#include <cstdio>
#include <gtk/gtk.h>

int main(int argc, char **argv)
{
    gtk_set_locale();
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "the benchmarks need an X display (run them through make bench)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
