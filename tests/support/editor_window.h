/*
 * A fixture that builds the real main window in the test process, shows it
 * and waits until the canvas has its back buffer, as at start-up.
 */
#ifndef PENTARI_TEST_EDITOR_WINDOW_H
#define PENTARI_TEST_EDITOR_WINDOW_H

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "window/callbacks.h"
#include "window/interface.h"
#include "main.h"
#include "picture/paint.h"
#include "window/support.h"

/* Runs the toolkit until nothing is pending. */
inline void run_pending_events()
{
    gdk_flush();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

class EditorWindow : public ::testing::Test
{
  protected:
    GtkWidget *window = nullptr;

    void SetUp() override
    {
        ASSERT_NE(gdk_display_get_default(), nullptr) << "no X display";
        fill_min_points();
        add_pixmap_directory("./res");
        window = create_main_window();
        gtk_widget_show(window);
        /* The first configure of the canvas creates the back buffer. */
        for (int tries = 0; tries < 200 && (bbuf == nullptr || !GTK_WIDGET_MAPPED(canvas));
             tries++) {
            run_pending_events();
            g_usleep(5000);
        }
        ASSERT_NE(bbuf, nullptr) << "the canvas never got its back buffer";
        run_pending_events();
    }
};

#endif
