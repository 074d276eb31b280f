/*
 * Running the real main loop around one action, for the tests of how the
 * window ends: Ctrl+Q, the window manager's close button.
 */
#ifndef PENTARI_TEST_MAIN_LOOP_ACTIONS_H
#define PENTARI_TEST_MAIN_LOOP_ACTIONS_H

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

/* Runs the main loop until it ends or five seconds have passed; true when it ended. */
inline bool main_loop_ends_after(GSourceFunc action, gpointer data)
{
    bool timed_out = false;
    g_idle_add(action, data);
    guint timer = g_timeout_add(
        5000,
        [](gpointer flag) -> gboolean {
            *static_cast<bool *>(flag) = true;
            gtk_main_quit();
            return FALSE;
        },
        &timed_out);
    gtk_main();
    if (!timed_out)
        g_source_remove(timer);
    return !timed_out;
}

inline gboolean press_ctrl_q(gpointer window)
{
    gtk_accel_groups_activate(G_OBJECT(window), GDK_q, GDK_CONTROL_MASK);
    return FALSE;
}

/* What the window manager's close button sends. */
inline gboolean send_delete_event(gpointer window)
{
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(window)->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return FALSE;
}

#endif
