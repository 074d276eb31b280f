/*
 * The entry point: banner, tool table, toolkit, image directory, the main
 * window, and the main loop.  Everything after start-up happens in the
 * signal handlers of callbacks.cpp.
 */
#include <gtk/gtk.h>

#include "interface.h"
#include "main.h"
#include "support.h"

int main(int argc, char **argv)
{
    print_banner();
    fill_min_points();

    gtk_set_locale();
    gtk_init(&argc, &argv);

    add_pixmap_directory("./res");

    GtkWidget *main_window = create_main_window();
    gtk_widget_show(main_window);

    gtk_main();
    return 0;
}
