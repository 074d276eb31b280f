/*
 * Real X input for tests: the pointer and its buttons through the XTest
 * extension, so that handlers that ask the server for the pointer see it.
 */
#ifndef PENTARI_TEST_X_INPUT_H
#define PENTARI_TEST_X_INPUT_H

#include <gtk/gtk.h>

/* Moves the real pointer to a position in the window's coordinates. */
void x_move_pointer_to(GdkWindow *window, int x, int y);
/* Presses or releases a real pointer button (1 to 5). */
void x_pointer_button(int button, bool press);
/* Presses or releases a real key, by keysym. */
void x_key(unsigned keysym, bool press);
/* One real key stroke, with a modifier key (Shift, Control, Alt) held when one is given. */
void x_stroke(unsigned keysym, unsigned modifier = 0);
/* Waits for the server to act on everything sent, then runs the toolkit's pending events. */
void x_sync_and_flush_events();

#endif
