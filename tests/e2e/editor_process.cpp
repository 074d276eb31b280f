/*
 * Starts the editor as a child process and drives it from outside, through X command-line tools
 * and one Xlib message, as a user at the screen would. The constructor sets pid, which the waiting
 * and the window search use; wait_for_window then sets window_id, which the geometry queries and
 * request_close need. The canvas is picked out of the child windows by size, and the buttons and
 * the width field by their place beside it. Rectangles, mouse input and screenshots share root
 * window coordinates, so a rectangle found here can be clicked or sampled directly.
 */
#include "editor_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkdtemp writes the chosen name over the X's, hence the writable, null-terminated copy. Returns
// an empty string on failure.
std::string make_temp_dir()
{
    std::string pattern = std::string(P_tmpdir) + "/pentari-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

EditorProcess::EditorProcess(const std::string &directory, bool with_display,
                             const std::vector<std::string> &arguments, const std::string &binary)
{
    std::string base = make_temp_dir();
    out_path = base + "/stdout";
    err_path = base + "/stderr";
    pid = fork();
    // The parent leaves here. The child must never return into the test program, so its failures
    // end in _exit, which also skips exit handlers and stdio buffers copied from the parent.
    if (pid != 0)
        return;
    if (chdir(directory.c_str()) != 0)
        _exit(126);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    if (!with_display)
        unsetenv("DISPLAY");
    /* Every widget window a real X window, so that xwininfo can locate the canvas and
     * the tool buttons. */
    setenv("GDK_NATIVE_WINDOWS", "1", 1);
    /* A sanitizer build of the editor reports only leaks of its own (sanitizer_defaults.cpp). */
    setenv("LSAN_OPTIONS", "suppressions=" PENTARI_LSAN_SUPPRESSIONS ":malloc_context_size=3", 1);
    std::vector<char *> argv = {const_cast<char *>(binary.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure, so a status of 127 means the binary did not start, and 126
    // that the directory could not be entered.
    execv(binary.c_str(), argv.data());
    _exit(127);
}

EditorProcess::~EditorProcess()
{
    if (pid > 0 && wait_for_exit(0) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// The child is asked before the clock, so a timeout of 0 still collects one that has already
// ended. A timeout, a failed waitpid and an end by a signal all give -1.
int EditorProcess::wait_for_exit(int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Returns the first match, or an empty string when none appears within 30 seconds. Later geometry
// queries apply to the window found last.
std::string EditorProcess::wait_for_window(const std::string &title_pattern)
{
    std::string id =
        shell_output("timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                     " --name '" + title_pattern + "' 2>/dev/null");
    window_id = lines_of(id).empty() ? "" : lines_of(id)[0];
    /* Let the first expose reach the screen. */
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return window_id;
}

std::vector<ScreenRect> EditorProcess::child_windows() const
{
    std::vector<ScreenRect> windows;
    std::string tree = shell_output("xwininfo -tree -id " + window_id);
    /* "0x...: (...)  WxH+X+Y  +ABSX+ABSY" */
    std::regex geometry(R"((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
    for (const std::string &line : lines_of(tree)) {
        std::smatch m;
        if (line.find("0x") == std::string::npos || !std::regex_search(line, m, geometry))
            continue;
        // The absolute position comes last on the line: "200x30+-5+0  +95+40" gives x 95, y 40,
        // width 200, height 30.
        windows.push_back({std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])});
    }
    return windows;
}

ScreenRect EditorProcess::canvas() const
{
    ScreenRect largest;
    for (const ScreenRect &r : child_windows())
        if (r.width * r.height > largest.width * largest.height)
            largest = r;
    return largest;
}

// Sorted from top to bottom, so an index follows the column. With the canvas at x 100, a window at
// x 60 counts if 30 wide, but not if 50 wide, as it would end at 110.
std::vector<ScreenRect> EditorProcess::tool_buttons() const
{
    ScreenRect area = canvas();
    std::vector<ScreenRect> buttons;
    for (const ScreenRect &r : child_windows()) {
        bool left_of_canvas = r.x + r.width <= area.x && r.y >= area.y - 2;
        bool button_sized = r.width < 60 && r.height < 60 && r.width > 10;
        if (left_of_canvas && button_sized)
            buttons.push_back(r);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](const ScreenRect &a, const ScreenRect &b) { return a.y < b.y; });
    return buttons;
}

// Of the windows that fit, the rightmost wins.
ScreenRect EditorProcess::width_field() const
{
    ScreenRect area = canvas();
    ScreenRect field;
    for (const ScreenRect &r : child_windows()) {
        bool above_canvas = r.y + r.height <= area.y;
        bool text_sized = r.width > 20 && r.width < 60 && r.height < 30;
        if (above_canvas && text_sized && r.x > field.x)
            field = r;
    }
    return field;
}

// Asks as a window manager does, so the editor runs its own closing code, and returns without
// waiting for it. window_id must be set, since stoul throws on an empty string.
void EditorProcess::request_close() const
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    Window window = std::stoul(window_id);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Closing the display also flushes the queued event to the server.
    XCloseDisplay(display);
}

Screenshot::Screenshot(const std::string &png_path)
{
    std::string dir = make_temp_dir();
    std::string raw = dir + "/screen.rgb";
    std::string size = shell_output("xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}'");
    if (sscanf(size.c_str(), "%dx%d", &width, &height) != 2)
        width = height = 0;
    // Raw RGB has no header, so the size has to come from xdpyinfo. If the capture fails, rgb
    // stays empty and pixel() finds nothing.
    if (system(("import -window root -depth 8 rgb:" + raw).c_str()) == 0)
        rgb = read_file(raw);
    if (!png_path.empty())
        shell_output("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                     " -depth 8 rgb:" + raw + " " + png_path);
}

// Gives 0xRRGGBB, or 0xFFFFFFFF outside the picture, which no colour can equal. At width 1280, the
// point (2, 1) starts at byte 3 * 1282 = 3846.
unsigned Screenshot::pixel(int x, int y) const
{
    size_t at = 3 * ((size_t)y * width + x);
    if (x < 0 || y < 0 || x >= width || y >= height || at + 2 >= rgb.size())
        return 0xFFFFFFFFu;
    // Without the unsigned char step, a byte above 127 could sign-extend and spill over the other
    // channels.
    auto byte = [&](size_t i) { return (unsigned)(unsigned char)rgb[i]; };
    return byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
}

static void xdotool(const std::string &arguments)
{
    shell_output("xdotool " + arguments + " 2>/dev/null");
    /* Time for the editor to take the input and redraw, also in a slow sanitizer build. */
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void mouse_move(int x, int y)
{
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

void mouse_click(int x, int y, int button)
{
    mouse_move(x, y);
    xdotool("click " + std::to_string(button));
}

// Kept apart from mouse_up so that mouse_move calls in between make a drag.
void mouse_down(int button)
{
    xdotool("mousedown " + std::to_string(button));
}
void mouse_up(int button)
{
    xdotool("mouseup " + std::to_string(button));
}
void press_keys(const std::string &keys)
{
    xdotool("key " + keys);
}
