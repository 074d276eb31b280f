/*
 * The editor's shared state, the banner and the tool table, and error(),
 * through which every failed allocation ends the program (a failed operator
 * new reaches it through the handler that main() installs first).  Start reading at
 * main() in entry.cpp.
 */
#include "main.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "model/CElem.h"

int pointer = 0;                   /* the Select tool */
int snap_to_grid = 1;              /* snapping starts on */
double zoom = 1.0;                 /* pixels per world unit */
double scroll[2] = {0.0, 0.0};     /* world x, y at the canvas's top-left pixel */
int can_width = 0, can_height = 0; /* set by every configure of the canvas */
int min_points[TOOL_COUNT];        /* filled by fill_min_points() */
std::vector<CElem *> elems;        /* the drawing */
double double_zero_zero = 0.0;     /* never changed */
GtkWidget *togbut[TOOL_COUNT];     /* filled by the main window */
gulong toghandlers[TOOL_COUNT];    /* filled by the main window's wiring */

/*
 * Releases whatever the drawing still holds when the process ends normally.
 * Defined after elems, so it is destroyed before it.
 */
static struct DrawingReleaser {
    ~DrawingReleaser()
    {
        for (CElem *elem : elems)
            delete elem;
        elems.clear();
    }
} drawing_releaser;

void error(int code, const char *file, int line)
{
    const char *message = "unspecified failure";
    int status = 255;
    if (code == 1) {
        message = "malloc() couln't be satisfied";
        status = 3;
    } else if (code == 2) {
        message = "operator new couln't be satisfied";
        status = 3;
    }
    fprintf(stderr, "error: %s in file: %s, line: %d\n", message, file, line);
    exit(status);
}

/*
 * What operator new calls when it cannot allocate, wherever that happens (a
 * standard container included).  The std::bad_alloc it would throw instead
 * could reach no handler of ours: it would have to pass the toolkit's C code
 * between a signal and its handler, and end the program without a word.
 */
static void allocation_failed()
{
    error(2, "main", __LINE__);
}

void install_allocation_failure_handler()
{
    std::set_new_handler(allocation_failed);
}

void print_banner()
{
    printf("Pentari 0.1.0, May 26 2006\n");
    printf("  a small vector drawing editor, by the Pentari developers\n");
    fflush(stdout);
}

void fill_min_points()
{
    /* Select, Line, Multiline, Triangle, Rectangle, Ellipse, Text, Polygon, -, -, Move;
     * a text is made by one click and never counts as under construction. */
    static const int table[TOOL_COUNT] = {0, 2, 2, 3, 2, 2, 1, 3, 4, 1, 0, 0};
    for (int tool = 0; tool < TOOL_COUNT; tool++)
        min_points[tool] = table[tool];
}
