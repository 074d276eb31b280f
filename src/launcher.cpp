/*
 * The pentari program: a quick start for the command line, linked without
 * the toolkit, so that an export or --version loads no window system
 * libraries.  Everything else (the interactive editor, --help, the toolkit's
 * options, every error of the options) is the editor program's, which is
 * started in this process with the same arguments.  Start reading at main().
 */
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <glib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/cmdline.h"
#include "main.h"

namespace
{

/* The editor program lies beside this one. */
const char EDITOR_PROGRAM[] = "pentari-editor";

/* The folder of the running program, "" when the system does not tell. */
std::string folder_of_this_program()
{
    gchar *self = g_file_read_link("/proc/self/exe", nullptr);
    if (self == nullptr)
        return "";
    gchar *folder = g_path_get_dirname(self);
    std::string text = folder;
    g_free(folder);
    g_free(self);
    return text;
}

/* Replaces this process by the editor with the arguments given; returns only on failure. */
int start_editor(std::vector<char *> &arguments)
{
    std::string editor = folder_of_this_program() + "/" + EDITOR_PROGRAM;
    arguments.push_back(nullptr);
    execv(editor.c_str(), arguments.data());
    fprintf(stderr, "pentari: cannot start %s: %s\n", editor.c_str(), strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    install_allocation_failure_handler();
    setlocale(LC_ALL, "");
    /* The option parser takes out what it reads; the editor gets every argument. */
    std::vector<char *> arguments(argv, argv + argc);
    StartDocument start;
    int status = cmdline_run(&argc, &argv, &start, nullptr);
    if (status == CMDLINE_NEEDS_EDITOR)
        return start_editor(arguments);
    return status;
}
