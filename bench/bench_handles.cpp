/*
 * The cost of one pointer motion while the Select tool's handles scale or
 * turn the picks, on the real canvas with real X input: one element picked
 * among many, and everything picked.  Each figure is set beside a full
 * redraw of the same drawing, timed before the drag: "x_redraw" is a
 * motion's time over the redraw's (the aim: at most 0.05 for one among
 * 10,000, at most 1 for all of them).
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "main.h"
#include "model/CElem.h"
#include "model/arrange.h"
#include "picture/paint.h"
#include "window/callbacks.h"
#include "window/interface.h"
#include "window/support.h"
#include "window/tools/handles.h"

namespace
{

using Clock = std::chrono::steady_clock;

Display *x_display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

/* Runs the toolkit until the X server has drawn everything asked of it. */
void settle()
{
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
}

/* The main window, unless another benchmark of this program has shown it already. */
void show_main_window_once()
{
    if (canvas != nullptr)
        return;
    fill_min_points();
    add_pixmap_directory("./res");
    GtkWidget *window = create_main_window();
    gtk_window_resize(GTK_WINDOW(window), 1024, 768);
    gtk_widget_show(window);
    while (bbuf == nullptr)
        settle();
    settle();
}

/* `count` mixed elements inside (100, 100) to (600, 450), so that the handles around all of
 * them lie on the canvas; the one in the middle of the order picked, or every one. */
void make_drawing(int count, bool pick_all)
{
    menu_new_clicked(nullptr, nullptr);
    std::mt19937 random(11);
    /* Each element's points lie within 60 of its first one, an ellipse's extent too. */
    std::uniform_real_distribution<double> x(160, 540), y(160, 390), near(-30, 30);
    for (int i = 0; i < count; i++) {
        CElem *elem = i % 3 == 0   ? static_cast<CElem *>(new CElemLines(0))
                      : i % 3 == 1 ? static_cast<CElem *>(new CElemPolygon(0))
                                   : static_cast<CElem *>(new CElemEllipse());
        int points = i % 3 == 2 ? 2 : 3 + i % 3;
        double first_x = x(random), first_y = y(random);
        for (int p = 0; p < points; p++)
            elem->addPoint(0, first_x + near(random), first_y + near(random));
        elem->bg = {40000, 50000, 60000};
        elem->width = i % 7 == 0 ? 5 : 1;
        elem->filled = i % 4 == 0;
        elem->selected = pick_all || i == count / 2;
        elems.push_back(elem);
    }
    snap_to_grid = 0;
    pointer = 0; /* the Select tool */
    redraw();
    settle();
}

double seconds_per_redraw()
{
    const int rounds = 5;
    auto start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        redraw();
        settle();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

void move_real_pointer(int x, int y)
{
    int origin_x, origin_y;
    gdk_window_get_origin(canvas->window, &origin_x, &origin_y);
    XTestFakeMotionEvent(x_display(), -1, origin_x + x, origin_y + y, CurrentTime);
    settle();
}

void hold_real_button1(bool down)
{
    XTestFakeButtonEvent(x_display(), 1, down, CurrentTime);
    settle();
}

/* The canvas pixel of the handle drawn 12 pixels out from the picks' top right corner. */
void top_right_handle(int *px, int *py)
{
    Bounds box = picked_box(elems);
    world_to_picture(box.max_x, box.min_y, px, py);
    *px += 12;
    *py -= 12;
}

/* Presses the top right handle (a ring after the mode's switch) and drags it in and
 * out, each motion timed and set beside a full redraw. */
void handle_drag(benchmark::State &state, bool pick_all, bool turn)
{
    show_main_window_once();
    make_drawing(int(state.range(0)), pick_all);
    double redraw_seconds = seconds_per_redraw();
    if (turn)
        handles_switch_mode();
    redraw();
    int x, y;
    top_right_handle(&x, &y);
    move_real_pointer(x, y);
    hold_real_button1(true);
    move_real_pointer(x - 20, y + 10); /* past the click bound: the drag begins */
    int step = 0;
    double motion_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        move_real_pointer(step % 2 ? x - 20 : x - 40, y + 10 + step % 2 * 20);
        motion_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        step++;
    }
    if (!handles_held())
        state.SkipWithError("the press took no handle");
    hold_real_button1(false);
    state.counters["elements"] = double(elems.size());
    state.counters["redraw_ms"] = redraw_seconds * 1e3;
    state.counters["x_redraw"] = motion_seconds / double(step) / redraw_seconds;
    menu_new_clicked(nullptr, nullptr);
}

void BM_HandleScaleOnePick(benchmark::State &state)
{
    handle_drag(state, false, false);
}
void BM_HandleScaleEverything(benchmark::State &state)
{
    handle_drag(state, true, false);
}
void BM_HandleTurnOnePick(benchmark::State &state)
{
    handle_drag(state, false, true);
}
void BM_HandleTurnEverything(benchmark::State &state)
{
    handle_drag(state, true, true);
}

BENCHMARK(BM_HandleScaleOnePick)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleScaleEverything)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleTurnOnePick)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandleTurnEverything)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
