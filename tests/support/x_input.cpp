/*
 * Sends synthetic pointer and key events to the X server over GDK's own connection, and runs the
 * pending GTK events after each one, before the next is sent.
 */
#include "x_input.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

static Display *display()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

void x_move_pointer_to(GdkWindow *window, int x, int y)
{
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    // XTest wants root coordinates: with the window's origin at (100, 50), position (10, 20)
    // becomes (110, 70).
    XTestFakeMotionEvent(display(), -1, origin_x + x, origin_y + y, CurrentTime);
    x_sync_and_flush_events();
}

void x_pointer_button(int button, bool press)
{
    XTestFakeButtonEvent(display(), button, press, CurrentTime);
    x_sync_and_flush_events();
}

void x_key(unsigned keysym, bool press)
{
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), keysym), press, CurrentTime);
    x_sync_and_flush_events();
}

void x_stroke(unsigned keysym, unsigned modifier)
{
    if (modifier != 0)
        x_key(modifier, true);
    x_key(keysym, true);
    x_key(keysym, false);
    // Released last, so the key's press and release both happen with the modifier down.
    if (modifier != 0)
        x_key(modifier, false);
}

void x_sync_and_flush_events()
{
    // Must precede the loop: it blocks until the server has handled the requests, so the events
    // they caused can be found pending.
    XSync(display(), False);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}
