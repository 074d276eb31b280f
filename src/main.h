/*
 * The editor's shared state and its one fatal-error routine.
 *
 * Everything the signal handlers keep between events lives in the globals
 * declared here (the callbacks module adds the pointer-drag state of its own).
 * The entry point itself is in entry.cpp; it calls
 * install_allocation_failure_handler(), print_banner() and fill_min_points()
 * before it starts the toolkit.
 */
#ifndef PENTARI_MAIN_H
#define PENTARI_MAIN_H

#include <gtk/gtk.h>
#include <vector>

class CElem;

enum { TOOL_COUNT = 12 };

extern int pointer;                    /* index of the current tool, 0 to 10 */
extern int snap_to_grid;               /* 1: clicks snap to the 16-unit grid */
extern double zoom;                    /* pixels per world unit */
extern double scroll[2];               /* world point shown at picture (0, 0): x, y */
extern int can_width, can_height;      /* canvas and back buffer size, pixels */
extern int min_points[TOOL_COUNT];     /* clicks that make an interrupted element worth keeping */
extern std::vector<CElem *> elems;     /* the drawing, in drawing order; owns its elements */
extern double double_zero_zero;        /* always 0.0: 1.0 / it is +infinity */
extern GtkWidget *togbut[TOOL_COUNT];  /* tool buttons by tool index; null at 9 */
extern gulong toghandlers[TOOL_COUNT]; /* ids of their "clicked" connections */

/* Ends the process: code 1 after a failed malloc, 2 after a failed new. */
[[noreturn]] void error(int code, const char *file, int line);
/* Makes every failed operator new, also inside a standard container, end through error(). */
void install_allocation_failure_handler();

void print_banner();
void fill_min_points();

#endif
