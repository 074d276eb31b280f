/*
 * The entry point of the editor program, pentari-editor, which pentari
 * starts for everything but an export or --version: command line, banner,
 * tool table, toolkit, image directory, the main window with the document
 * to start with, and the main loop.  Everything after start-up happens in
 * the signal handlers of callbacks.cpp.
 */
#include <gtk/gtk.h>

#include "files/cmdline.h"
#include "files/document.h"
#include "window/file_dialogs.h"
#include "window/interface.h"
#include "main.h"
#include "window/support.h"

int main(int argc, char **argv)
{
    install_allocation_failure_handler();
    gtk_set_locale();
    StartDocument start;
    int status = cmdline_run(&argc, &argv, &start, gtk_get_option_group(FALSE));
    if (status != CMDLINE_CONTINUE)
        return status;

    print_banner();
    fill_min_points();
    gtk_init(&argc, &argv);

    /* "./res" is added last, so it is searched before the installed images. */
    add_installed_pixmap_directories(PENTARI_INSTALLED_PIXMAP_DIR, PENTARI_PIXMAP_DIR_FROM_BINDIR);
    add_pixmap_directory("./res");

    GtkWidget *main_window = create_main_window();
    if (!start.path.empty())
        document_adopt(start.elems, start.path, start.skipped, start.page, start.kept_head);
    gtk_widget_show(main_window);
    if (!start.unread_path.empty())
        document_report_open_failure(start.unread_path, start.unread_reason);

    gtk_main();
    return 0;
}
