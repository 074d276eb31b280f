/*
 * The real pentari binary as a child process under the test display, with
 * its standard output and error captured, and the means to drive it from
 * outside: real X input through xdotool, screenshots through ImageMagick,
 * and a window manager's close request through Xlib.
 */
#ifndef PENTARI_TEST_EDITOR_PROCESS_H
#define PENTARI_TEST_EDITOR_PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

#include "command_output.h"

std::string read_file(const std::string &path);

/* A fresh empty directory under the system's temporary directory. */
std::string make_temp_dir();

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0; /* root-window pixels */
};

class EditorProcess
{
  public:
    /* Starts the binary in `directory`; without a display when `with_display` is false. */
    EditorProcess(const std::string &directory, bool with_display,
                  const std::vector<std::string> &arguments = {},
                  const std::string &binary = PENTARI_BINARY_PATH);
    ~EditorProcess();

    /* Waits for the process to end; its exit status, or -1 after a signal or the timeout. */
    int wait_for_exit(int timeout_ms);
    std::string standard_output() const { return read_file(out_path); }
    std::string standard_error() const { return read_file(err_path); }

    /* The X id of the main window once it is shown ("" after the timeout); the title
     * pattern is a regular expression. */
    std::string wait_for_window(const std::string &title_pattern = "^Pentari$");
    /* The canvas: the largest window inside the main window. */
    ScreenRect canvas() const;
    /* The tool buttons of the vertical toolbar, top to bottom. */
    std::vector<ScreenRect> tool_buttons() const;
    /* The text of the line-width field: the right-most text-sized window above the canvas. */
    ScreenRect width_field() const;
    /* Asks the window to close, as a window manager does. */
    void request_close() const;
    pid_t process_id() const { return pid; }

  private:
    std::vector<ScreenRect> child_windows() const;

    pid_t pid = -1;
    std::string window_id;
    std::string out_path, err_path;
};

/* The screen as rows of 0xRRGGBB pixels; also saved as PNG at `png_path` when given. */
class Screenshot
{
  public:
    explicit Screenshot(const std::string &png_path = "");
    unsigned pixel(int x, int y) const;

  private:
    int width = 0, height = 0;
    std::string rgb;
};

/* Real input: xdotool against the root window. */
void mouse_move(int x, int y);
void mouse_click(int x, int y, int button = 1);
void mouse_down(int button = 1);
void mouse_up(int button = 1);
void press_keys(const std::string &keys);

#endif
