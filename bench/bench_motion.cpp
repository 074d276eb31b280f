/*
 * The cost of one pointer-motion event on the real canvas: dragging the
 * selection rectangle and dragging picked elements with the Move tool,
 * beside one plain redraw of the same drawing.  Every figure includes the
 * X server's drawing and the copy of the back buffer to the window.
 */
#include <benchmark/benchmark.h>
#include <random>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "CElem.h"
#include "callbacks.h"
#include "interface.h"
#include "main.h"
#include "paint.h"
#include "support.h"

namespace
{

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

void show_main_window_once()
{
    static bool shown = false;
    if (shown)
        return;
    shown = true;
    fill_min_points();
    add_pixmap_directory("./res");
    GtkWidget *window = create_main_window();
    gtk_window_resize(GTK_WINDOW(window), 1024, 768);
    gtk_widget_show(window);
    while (bbuf == nullptr)
        settle();
    settle();
}

/* A drawing of `count` mixed elements, about a tenth of them picked. */
void make_drawing(int count)
{
    menu_new_clicked(nullptr, nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 900);
    for (int i = 0; i < count; i++) {
        CElem *elem;
        if (i % 3 == 0)
            elem = new CElemLines(0);
        else if (i % 3 == 1)
            elem = new CElemPolygon(0);
        else
            elem = new CElemEllipse();
        int points = i % 3 == 2 ? 2 : 3 + i % 3;
        for (int p = 0; p < points; p++)
            elem->addPoint(0, coordinate(random), coordinate(random) * 0.7);
        elem->fg = {0, 0, 0};
        elem->bg = {40000, 50000, 60000};
        elem->width = i % 7 == 0 ? 5 : 1;
        elem->solid = i % 5 != 0;
        elem->filled = i % 4 == 0;
        elem->selected = i % 10 == 0;
        elems.push_back(elem);
    }
}

void move_real_pointer(int x, int y)
{
    int origin_x, origin_y;
    gdk_window_get_origin(canvas->window, &origin_x, &origin_y);
    XTestFakeMotionEvent(x_display(), -1, origin_x + x, origin_y + y, CurrentTime);
}

void hold_real_button1(bool down)
{
    XTestFakeButtonEvent(x_display(), 1, down, CurrentTime);
    settle();
}

void report_drawing_size(benchmark::State &state)
{
    state.counters["elements"] = (double)elems.size();
}

void BM_PlainRedraw(benchmark::State &state)
{
    show_main_window_once();
    make_drawing((int)state.range(0));
    for (auto _ : state) {
        redraw();
        settle();
    }
    report_drawing_size(state);
}

/* Drags the pointer back and forth with the button held under one tool. */
void drag_benchmark(benchmark::State &state, int tool)
{
    show_main_window_once();
    make_drawing((int)state.range(0));
    pointer = tool;
    move_real_pointer(100, 100);
    hold_real_button1(true);
    int step = 0;
    for (auto _ : state) {
        /* The server sends one motion hint, which the real handler takes. */
        move_real_pointer(step % 2 ? 300 : 332, 200);
        step++;
        settle();
    }
    hold_real_button1(false);
    pointer = 0;
    report_drawing_size(state);
}

void BM_MotionSelectionRectangle(benchmark::State &state)
{
    drag_benchmark(state, 0);
}
void BM_MotionMoveTool(benchmark::State &state)
{
    drag_benchmark(state, 10);
}

BENCHMARK(BM_PlainRedraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionSelectionRectangle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveTool)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
