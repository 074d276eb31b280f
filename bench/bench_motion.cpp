/*
 * The cost of one pointer-motion event on the real canvas: dragging the
 * selection rectangle, dragging picked elements with the Move tool and the
 * element under construction following the pointer, beside one plain redraw
 * of the same drawing, and the selection drag with and without the status
 * bar.  Every figure includes the X server's drawing and the copy of the
 * changed part of the back buffer to the window.
 *
 * The drags go through the cached layers: BM_FirstMotion* time the first
 * motion of a drag, which builds them (from the copy that the redraw before
 * kept, when that redraw expected the drag) or, after a press of the Move
 * tool, which built them, only composites them; layers_MB is the memory they
 * hold.  The figures of the Move drag and the redraw they are set against
 * come on all cores and on one thread (the threads counter; the bands of
 * picture/bands.h draw the layers and the redraw).
 */
#include <benchmark/benchmark.h>
#include <random>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "model/CElem.h"
#include "window/callbacks.h"
#include "window/interface.h"
#include "picture/bands.h"
#include "picture/layers.h"
#include "main.h"
#include "picture/paint.h"
#include "window/status.h"
#include "window/support.h"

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

/* Where the drawing lies: over the canvas and past its edges, or gathered well inside it. */
enum Extent { OVER_THE_CANVAS, INSIDE_THE_CANVAS };

/* A drawing of `count` mixed elements, about a tenth of them picked. */
void make_drawing(int count, Extent extent = OVER_THE_CANVAS)
{
    menu_new_clicked(nullptr, nullptr);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(extent == OVER_THE_CANVAS ? 0 : 100,
                                                      extent == OVER_THE_CANVAS ? 900 : 500);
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
        /* An ellipse reaches as far again beyond its centre as its corner lies from it: its
         * corner lies close by. */
        if (extent == INSIDE_THE_CANVAS && i % 3 == 2)
            elem->movePoint(1, elem->points->x + (elem->points->next->x - elem->points->x) / 4,
                            elem->points->y + (elem->points->next->y - elem->points->y) / 4);
        elem->fg = {0, 0, 0};
        elem->bg = {40000, 50000, 60000};
        elem->width = i % 7 == 0 ? 5 : 1;
        elem->dash = i % 5 != 0 ? CElem::DASH_SOLID : CElem::DASH_DASHED;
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
    state.counters["layers_MB"] = layers_memory() / 1e6;
}

/* The bands draw on as many threads as the benchmark's argument `index` says, 0 for one per
 * core, while it lives. */
class BandThreads
{
  public:
    BandThreads(benchmark::State &state, int index)
    {
        bands_set_threads(unsigned(state.range(index)));
        state.counters["threads"] = bands_threads();
    }
    ~BandThreads() { bands_set_threads(0); }
};

/* Where the Move benchmarks pick: every tenth element, a block of a hundredth of them, or all. */
enum Picks { EVERY_TENTH, BLOCK_AT_THE_BOTTOM, BLOCK_IN_THE_MIDDLE, BLOCK_AT_THE_TOP, EVERYTHING };

void pick(Picks picks)
{
    size_t count = elems.size(), block = count / 100;
    size_t start = picks == BLOCK_AT_THE_BOTTOM   ? 0
                   : picks == BLOCK_IN_THE_MIDDLE ? (count - block) / 2
                                                  : count - block;
    for (size_t i = 0; i < count; i++)
        elems[i]->selected = picks == EVERYTHING    ? true
                             : picks == EVERY_TENTH ? i % 10 == 0
                                                    : i >= start && i < start + block;
}

void plain_redraw(benchmark::State &state, Extent extent)
{
    BandThreads threads(state, 1);
    show_main_window_once();
    make_drawing((int)state.range(0), extent);
    for (auto _ : state) {
        redraw();
        settle();
    }
    report_drawing_size(state);
}

void BM_PlainRedraw(benchmark::State &state)
{
    plain_redraw(state, OVER_THE_CANVAS);
}

/* The drawing of BM_MotionMoveEverythingInside. */
void BM_PlainRedrawInside(benchmark::State &state)
{
    plain_redraw(state, INSIDE_THE_CANVAS);
}

enum { SELECT = 0, POLYGON = 7, MOVE = 10 };

/* Starts a drag: the button held under Select and Move, three corners placed under Polygon. */
void start_drag(int tool)
{
    pointer = tool;
    move_real_pointer(100, 100);
    if (tool != POLYGON) {
        hold_real_button1(true);
        return;
    }
    for (int corner = 0; corner < 3; corner++) {
        GdkEventButton click = {};
        click.type = GDK_BUTTON_RELEASE;
        click.window = canvas->window;
        click.button = 1;
        click.x = 100 + 50 * corner;
        click.y = 100 + 30 * (corner % 2);
        canvas_mouse_up(canvas, &click, nullptr);
    }
    settle();
}

void end_drag(int tool)
{
    if (tool != POLYGON)
        hold_real_button1(false);
    menu_new_clicked(nullptr, nullptr); /* also ends the element under construction */
    pointer = SELECT;
}

/* Which motion of a drag is timed. */
enum Motion {
    LATER_MOTION,       /* one of many in a row, through layers built before */
    FIRST_AFTER_REDRAW, /* the first after a redraw under the drag's tool, which keeps its below */
    FIRST_AFTER_REDRAW_FOR_ANOTHER_TOOL, /* the first after a redraw that expected another
                                            drag: every layer is built from nothing */
    FIRST_AFTER_PRESS, /* the first after a release, its redraw and a new press of the button */
};

/* A full redraw, untimed, which drops the layers: the next motion is the first of its drag. */
void redraw_untimed(benchmark::State &state, int tool, Motion motion)
{
    state.PauseTiming();
    int current = pointer;
    if (motion == FIRST_AFTER_REDRAW_FOR_ANOTHER_TOOL)
        pointer = tool == SELECT ? MOVE : SELECT;
    redraw();
    pointer = current;
    settle();
    state.ResumeTiming();
}

/* The button released and pressed again, untimed: the press prepares the next drag. */
void press_again_untimed(benchmark::State &state)
{
    state.PauseTiming();
    hold_real_button1(false);
    hold_real_button1(true);
    state.ResumeTiming();
}

/* Drags the pointer back and forth under one tool. */
void drag_benchmark(benchmark::State &state, int tool, Picks picks, Motion motion = LATER_MOTION,
                    Extent extent = OVER_THE_CANVAS)
{
    show_main_window_once();
    make_drawing((int)state.range(0), extent);
    pick(picks);
    start_drag(tool);
    int step = 0;
    if (motion == LATER_MOTION) {
        /* The first motion builds what the later ones reuse; it is timed by BM_FirstMotion*. */
        move_real_pointer(332, 200);
        settle();
    }
    for (auto _ : state) {
        if (motion == FIRST_AFTER_PRESS)
            press_again_untimed(state);
        else if (motion != LATER_MOTION)
            redraw_untimed(state, tool, motion);
        /* The server sends one motion hint, which the real handler takes. */
        move_real_pointer(step % 2 ? 300 : 332, 200);
        step++;
        settle();
    }
    report_drawing_size(state);
    end_drag(tool);
}

void BM_MotionSelectionRectangle(benchmark::State &state)
{
    drag_benchmark(state, SELECT, EVERY_TENTH);
}
void BM_MotionUnderConstruction(benchmark::State &state)
{
    drag_benchmark(state, POLYGON, EVERY_TENTH);
}
void BM_MotionMoveTool(benchmark::State &state)
{
    BandThreads threads(state, 1);
    drag_benchmark(state, MOVE, EVERY_TENTH);
}
void BM_MotionMoveEverything(benchmark::State &state)
{
    BandThreads threads(state, 1);
    drag_benchmark(state, MOVE, EVERYTHING);
}
/* Every element picked, the drawing and its drag well inside the canvas: the moved layer
 * stands for the drawing at every motion.  (While a pick's outline meets the canvas's
 * left or right edge, the picks are drawn anew: cairo's edges there do not move with the
 * picture.) */
void BM_MotionMoveEverythingInside(benchmark::State &state)
{
    BandThreads threads(state, 1);
    drag_benchmark(state, MOVE, EVERYTHING, LATER_MOTION, INSIDE_THE_CANVAS);
}
/* Every tenth element picked, well inside the canvas: the picks' layer moves over a layer of
 * the elements between them. */
void BM_MotionMoveToolInside(benchmark::State &state)
{
    BandThreads threads(state, 1);
    drag_benchmark(state, MOVE, EVERY_TENTH, LATER_MOTION, INSIDE_THE_CANVAS);
}
void BM_FirstMotionMoveToolInside(benchmark::State &state)
{
    BandThreads threads(state, 2);
    drag_benchmark(state, MOVE, EVERY_TENTH, Motion(state.range(1)), INSIDE_THE_CANVAS);
}
void BM_FirstMotionMoveEverythingInside(benchmark::State &state)
{
    BandThreads threads(state, 2);
    drag_benchmark(state, MOVE, EVERYTHING, Motion(state.range(1)), INSIDE_THE_CANVAS);
}
void BM_MotionMoveBlockAtTheBottom(benchmark::State &state)
{
    drag_benchmark(state, MOVE, BLOCK_AT_THE_BOTTOM);
}
void BM_MotionMoveBlockInTheMiddle(benchmark::State &state)
{
    drag_benchmark(state, MOVE, BLOCK_IN_THE_MIDDLE);
}
void BM_MotionMoveBlockAtTheTop(benchmark::State &state)
{
    drag_benchmark(state, MOVE, BLOCK_AT_THE_TOP);
}
void BM_FirstMotionSelectionRectangle(benchmark::State &state)
{
    drag_benchmark(state, SELECT, EVERY_TENTH, Motion(state.range(1)));
}
void BM_FirstMotionUnderConstruction(benchmark::State &state)
{
    drag_benchmark(state, POLYGON, EVERY_TENTH, Motion(state.range(1)));
}
void BM_FirstMotionMoveBlockInTheMiddle(benchmark::State &state)
{
    drag_benchmark(state, MOVE, BLOCK_IN_THE_MIDDLE, Motion(state.range(1)));
}
void BM_FirstMotionMoveTool(benchmark::State &state)
{
    BandThreads threads(state, 2);
    drag_benchmark(state, MOVE, EVERY_TENTH, Motion(state.range(1)));
}
void BM_FirstMotionMoveEverything(benchmark::State &state)
{
    BandThreads threads(state, 2);
    drag_benchmark(state, MOVE, EVERYTHING, Motion(state.range(1)));
}

/*
 * The selection-rectangle drag with the status bar following the pointer
 * (argument 1: every event changes its text) and with the status bar
 * detached (argument 0), on the same drawing.
 */
void BM_MotionStatusBar(benchmark::State &state)
{
    show_main_window_once();
    GtkWidget *statusbar = lookup_widget(canvas, "statusbar1");
    if (state.range(1) == 0)
        status_attach(nullptr);
    drag_benchmark(state, SELECT, EVERY_TENTH);
    status_attach(statusbar);
    state.counters["status"] = (double)state.range(1);
}

/* What the status bar adds to one motion event: a new pointer position and
 * the recount of a redraw, with the label's repaint; argument 1 changes
 * the text every time, 0 never. */
void BM_StatusBarUpdate(benchmark::State &state)
{
    show_main_window_once();
    make_drawing((int)state.range(0));
    int step = 0;
    for (auto _ : state) {
        status_show_pointer(state.range(1) != 0 && step++ % 2 ? 300 : 332, 200);
        status_refresh();
        settle();
    }
    report_drawing_size(state);
}

/* Argument 2 of the Move figures and the redraw: the threads, 0 for one per core. */
#define ON_ALL_CORES_AND_ONE_THREAD ArgsProduct({{1000, 10000}, {0, 1}})
BENCHMARK(BM_PlainRedraw)->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRedrawInside)->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionSelectionRectangle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionUnderConstruction)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveTool)->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveEverything)->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveToolInside)->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveEverythingInside)
    ->ON_ALL_CORES_AND_ONE_THREAD->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveBlockAtTheBottom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveBlockInTheMiddle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMoveBlockAtTheTop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
/* Argument 2: 1 after a redraw under the drag's tool, 2 after one for another tool, 3 after a
 * press (Move only). The
 * untimed redraws dwarf a cheap first motion, so the iterations are fixed. */
#define FIRST_MOTION_ARGS                                                                          \
    ArgsProduct({{1000, 10000}, {FIRST_AFTER_REDRAW, FIRST_AFTER_REDRAW_FOR_ANOTHER_TOOL}})        \
        ->Iterations(20)                                                                           \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FirstMotionSelectionRectangle)->FIRST_MOTION_ARGS;
BENCHMARK(BM_FirstMotionUnderConstruction)->FIRST_MOTION_ARGS;
BENCHMARK(BM_FirstMotionMoveBlockInTheMiddle)->FIRST_MOTION_ARGS;
/* Argument 3 of the first motions of the Move tool: the threads, 0 for one per core. */
#define FIRST_MOVE_MOTION_ARGS                                                                     \
    ArgsProduct({{1000, 10000},                                                                    \
                 {FIRST_AFTER_REDRAW, FIRST_AFTER_REDRAW_FOR_ANOTHER_TOOL, FIRST_AFTER_PRESS},     \
                 {0, 1}})                                                                          \
        ->Iterations(20)                                                                           \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FirstMotionMoveTool)->FIRST_MOVE_MOTION_ARGS;
BENCHMARK(BM_FirstMotionMoveEverything)->FIRST_MOVE_MOTION_ARGS;
BENCHMARK(BM_FirstMotionMoveEverythingInside)->FIRST_MOVE_MOTION_ARGS;
BENCHMARK(BM_FirstMotionMoveToolInside)->FIRST_MOVE_MOTION_ARGS;
BENCHMARK(BM_MotionStatusBar)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusBarUpdate)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMicrosecond);

} // namespace
