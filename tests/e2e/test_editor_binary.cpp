/* The real binary under the test display, driven by real X input. */
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>
#include <unistd.h>

#include "editor_process.h"

namespace
{

// Tests compare this with the whole first line of standard output, so it must match the program's
// version line exactly.
const char *const BANNER = "Pentari 0.1.0, May 26 2006";

std::string source_dir()
{
    return PENTARI_SOURCE_DIR;
}

TEST(Binary, prints_the_banner_first_and_closing_the_window_ends_with_status_0)
{
    // The source directory is the working directory because its res/ holds the icons; that is why
    // no missing pixmap may be reported below.
    EditorProcess editor(source_dir(), true);
    ASSERT_NE(editor.wait_for_window(), "");
    std::vector<std::string> out = lines_of(editor.standard_output());
    // Fatal on a mismatch, as the two lines are indexed right after.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], BANNER);
    EXPECT_EQ(out[1].rfind("  ", 0), 0u) << "the credit line is indented";
    EXPECT_EQ(editor.standard_error().find("Couldn't find pixmap file"), std::string::npos);

    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

TEST(Binary, without_a_display_prints_the_banner_then_the_toolkit_message)
{
    EditorProcess editor(source_dir(), false);
    int status = editor.wait_for_exit(10000);
    // The exact status is left open, as the toolkit ends the program here; only success is ruled
    // out.
    EXPECT_NE(status, 0);
    // at(0) throws when nothing was printed, which fails the test instead of reading past the end.
    EXPECT_EQ(lines_of(editor.standard_output()).at(0), BANNER);
    EXPECT_NE(editor.standard_error().find("cannot open display"), std::string::npos)
        << editor.standard_error();
}

TEST(Binary, the_toolkit_options_still_work)
{
    // --name takes the following word as its value and --sync takes none, so neither leaves a word
    // over to be read as a FILE.
    EditorProcess editor(source_dir(), true, {"--name", "pentari-test", "--sync"});
    EXPECT_NE(editor.wait_for_window(), "");
    EXPECT_EQ(lines_of(editor.standard_output()).at(0), BANNER);
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

TEST(Binary, without_images_warns_once_per_file_in_build_order_and_still_shows_the_window)
{
    // With an installed copy the icons would be found there, no warnings would appear, and the
    // test could not show anything.
    if (access(PENTARI_INSTALLED_PIXMAP_DIR "/main.png", F_OK) == 0)
        GTEST_SKIP() << "an installed copy's images are in " PENTARI_INSTALLED_PIXMAP_DIR;
    std::string empty = make_temp_dir();
    EditorProcess editor(empty, true);
    ASSERT_NE(editor.wait_for_window(), "");
    // The order is part of the test: the warnings are compared with this list position by
    // position, so a new icon belongs at the place where the window's construction loads it.
    const char *const files[] = {
        "main.png",       "group.png",      "ungroup.png",     "partial.png",   "whole.png",
        "grid.png",       "outline_no.png", "outline_yes.png", "filled_no.png", "filled_yes.png",
        "dash_solid.png", "dash_dash.png",  "pointer.png",     "move.png",      "line.png",
        "multiline.png",  "triangle.png",   "rectangle.png",   "ellipse.png",   "text.png",
        "polygon.png",    "pen.png",         "points.png"};
    // Other messages on standard error are left out, so that only the pixmap warnings are counted
    // and compared.
    std::vector<std::string> warnings;
    for (const std::string &line : lines_of(editor.standard_error()))
        if (line.find("Couldn't find pixmap file") != std::string::npos)
            warnings.push_back(line);
    // Equal counts together with the comparison by position show one warning per file, with none
    // repeated. It is fatal because the loop indexes the list by the number of warnings.
    ASSERT_EQ(warnings.size(), std::size(files)) << editor.standard_error();
    for (size_t i = 0; i < warnings.size(); i++)
        EXPECT_NE(warnings[i].find(std::string("Couldn't find pixmap file: ") + files[i]),
                  std::string::npos)
            << warnings[i];
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

/* One editor shown and ready, with its canvas and tool buttons located on screen. */
class RealInput : public ::testing::Test
{
  protected:
    // The window has to be shown before the canvas and the buttons can be measured. A failed
    // ASSERT here keeps the test body from running, so tests can rely on area and on the tool
    // count that choose() indexes into.
    void SetUp() override
    {
        editor = std::make_unique<EditorProcess>(source_dir(), true);
        ASSERT_NE(editor->wait_for_window(), "");
        area = editor->canvas();
        tools = editor->tool_buttons();
        ASSERT_GT(area.width, 300);
        ASSERT_EQ(tools.size(), 11u) << "select, move, line, multiline, triangle, rectangle, "
                                        "ellipse, text, polygon, pen, edit points";
    }

    // Runs after a failed test as well, so each test also checks that the editor can still be
    // ended with status 0.
    void TearDown() override
    {
        if (editor) {
            // The shortcut goes to the window under the pointer, which a test may have left over
            // another place.
            mouse_move(area.x + area.width / 2, area.y + area.height / 2);
            press_keys("--clearmodifiers ctrl+q");
            /* With something drawn, the editor asks first; the answer lets the drawing go. */
            int status = editor->wait_for_exit(3000);
            // Still running after three seconds is taken to mean that the question about unsaved
            // work is showing; an editor without changes has already ended with its status.
            if (status == -1) {
                press_keys("--clearmodifiers alt+w");
                status = editor->wait_for_exit(10000);
            }
            EXPECT_EQ(status, 0) << "Ctrl+Q ends the editor";
        }
    }

    // The values are positions in the toolbar from the top, counted from 0: select, move and line
    // are 0 to 2, and text is 7 after multiline, triangle, rectangle and ellipse.
    enum { SELECT, MOVE, LINE, TEXT = 7 };
    void choose(int tool)
    {
        const ScreenRect &b = tools[tool];
        mouse_click(b.x + b.width / 2, b.y + b.height / 2);
    }
    /* A left click at canvas pixel (x, y). */
    void click_canvas(int x, int y) { mouse_click(area.x + x, area.y + y); }
    // Screenshots cover the whole screen, so canvas coordinates are shifted by the canvas's
    // position on it.
    unsigned canvas_pixel(const Screenshot &shot, int x, int y)
    {
        return shot.pixel(area.x + x, area.y + y);
    }

    /* A line from canvas (10, 10) to (40, 20): snapped to (16, 16) - (48, 16). */
    void draw_snapped_line()
    {
        // The snapping goes to multiples of 16: 10 becomes 16, 40 lies halfway between 32 and 48
        // and becomes 48, and 20 becomes 16. The finished line stays picked, which the tests for
        // moving and deleting build on.
        choose(LINE);
        click_canvas(10, 10);
        click_canvas(40, 20);
    }

    std::unique_ptr<EditorProcess> editor;
    ScreenRect area;
    std::vector<ScreenRect> tools;
};

// Colours as Screenshot::pixel gives them, 0xRRGGBB. They are compared exactly, so a change in how
// the handles or the selection rectangle are painted has to be followed here.
const unsigned BLACK = 0x000000, HANDLE_GREEN = 0x27D627, SELECTION_GREY = 0x3A3A3A;

TEST_F(RealInput, a_snapped_line_shows_with_its_handles_where_it_belongs)
{
    draw_snapped_line();
    Screenshot shot("e2e-line.png");
    // (32, 16) is the middle of the line from 16 to 48, away from the handles at its ends.
    EXPECT_EQ(canvas_pixel(shot, 32, 16), BLACK) << "the line runs along y = 16";
    EXPECT_NE(canvas_pixel(shot, 32, 22), BLACK);
    EXPECT_EQ(canvas_pixel(shot, 16, 16), HANDLE_GREEN) << "handle at the first click";
    EXPECT_EQ(canvas_pixel(shot, 48, 16), HANDLE_GREEN) << "handle at the second click";
    // Five pixels left of the handle's centre at 16 and so before the line begins: black here can
    // only be the frame.
    EXPECT_EQ(canvas_pixel(shot, 11, 16), BLACK) << "handle frame";
}

TEST_F(RealInput, dragging_with_select_shows_the_selection_rectangle_until_the_release)
{
    choose(SELECT);
    mouse_move(area.x + 100, area.y + 100);
    mouse_down();
    mouse_move(area.x + 200, area.y + 180);
    mouse_move(area.x + 250, area.y + 200);
    // Taken while the button is still down, because the rectangle exists only during the drag.
    Screenshot during;
    mouse_up();
    Screenshot after;
    int grey_during = 0, grey_after = 0;
    // The drag goes from (100, 100) to (250, 200), so row 100 is the rectangle's top edge. The
    // loop looks at 140 of its pixels clear of the corners, and asking for more than 30 grey ones
    // allows for an edge that is not solid.
    for (int x = 105; x < 245; x++) {
        grey_during += canvas_pixel(during, x, 100) == SELECTION_GREY;
        grey_after += canvas_pixel(after, x, 100) == SELECTION_GREY;
    }
    EXPECT_GT(grey_during, 30);
    EXPECT_EQ(grey_after, 0);
}

TEST_F(RealInput, the_move_tool_drags_the_picked_line_and_ctrl_n_empties_the_canvas)
{
    draw_snapped_line();
    choose(MOVE);
    // The drag runs from (30, 30) to (62, 62), a shift of (32, 32). The line's ends go from (16,
    // 16) and (48, 16) to (48, 48) and (80, 48), with the middle at (64, 48).
    mouse_move(area.x + 30, area.y + 30);
    mouse_down();
    mouse_move(area.x + 45, area.y + 40);
    mouse_move(area.x + 62, area.y + 62);
    mouse_up();
    Screenshot moved("e2e-moved.png");
    EXPECT_EQ(canvas_pixel(moved, 64, 48), BLACK) << "moved by (32, 32)";
    EXPECT_NE(canvas_pixel(moved, 32, 16), BLACK);

    press_keys("--clearmodifiers ctrl+n");
    press_keys("--clearmodifiers alt+w"); /* the moved line is not saved: close without saving */
    Screenshot emptied;
    EXPECT_NE(canvas_pixel(emptied, 64, 48), BLACK);
    // (80, 48) is where the moved line's right handle was, so both the line and its handles must
    // be gone.
    EXPECT_NE(canvas_pixel(emptied, 80, 48), HANDLE_GREEN);
}

TEST_F(RealInput, typed_letters_show_where_the_text_tool_was_clicked_and_delete_edits_them)
{
    choose(TEXT);
    click_canvas(100, 100);                                  /* snapped to (96, 96) */
    // Delete at the end of "HHH" finds nothing to remove, Left steps before the last H, BackSpace
    // removes the middle one, and Return splits the remaining pair into two lines.
    press_keys("H H H Delete Left BackSpace Return Escape"); /* "H", a new line, "H" */
    choose(SELECT);
    click_canvas(400, 300); /* unpicks it, so that no handle covers it */
    Screenshot shot("e2e-text.png");
    auto dark_pixels = [&](int left, int top, int right, int bottom) {
        int count = 0;
        // The packed colour is compared as one number, so red decides first. The handle green
        // 0x27D627 is below 0x404040 and would count as dark, which is why the text is unpicked
        // before the screenshot.
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                count += canvas_pixel(shot, x, y) < 0x404040;
        return count;
    };
    EXPECT_GT(dark_pixels(96, 96, 112, 114), 10) << "an H on the first line";
    EXPECT_GT(dark_pixels(96, 114, 112, 133), 10) << "an H on the second line";
    // A third H that survived the editing keys would show up in this area.
    EXPECT_EQ(dark_pixels(114, 90, 200, 140), 0) << "nothing more to the right";
    EXPECT_EQ(dark_pixels(60, 60, 200, 95), 0) << "nothing above the anchor";
}

TEST_F(RealInput, delete_removes_the_picked_line)
{
    // No click is needed before Delete, as a line just drawn is still picked.
    draw_snapped_line();
    mouse_move(area.x + 200, area.y + 200);
    press_keys("Delete");
    Screenshot shot;
    EXPECT_NE(canvas_pixel(shot, 32, 16), BLACK);
    EXPECT_NE(canvas_pixel(shot, 16, 16), HANDLE_GREEN);
}

TEST_F(RealInput, space_and_return_right_after_start_keep_the_drawing_and_nothing_is_printed)
{
    draw_snapped_line();
    // In GTK, space and Return activate a button that holds the keyboard focus; were a toolbar
    // button focused at the start, they could set off its action on the drawing.
    press_keys("space");
    press_keys("Return");
    Screenshot shot;
    EXPECT_EQ(canvas_pixel(shot, 32, 16), BLACK) << "the line is still there";
    EXPECT_EQ(editor->standard_error(), "");
}

TEST_F(RealInput, after_typing_a_width_a_click_on_the_canvas_gives_delete_back_to_the_drawing)
{
    draw_snapped_line();
    ScreenRect field = editor->width_field();
    ASSERT_GT(field.width, 0) << "the width field is on screen";
    // The click moves the keyboard focus into the entry, where Delete would edit the number
    // instead of the drawing.
    mouse_click(field.x + field.width / 2, field.y + field.height / 2);
    press_keys("3");
    choose(SELECT);
    // (16, 16) is the snapped start of the line. The click has to do two things: pick the line and
    // take the focus back from the width field.
    click_canvas(16, 16);
    press_keys("Delete");
    Screenshot shot;
    EXPECT_NE(canvas_pixel(shot, 32, 16), BLACK) << "the picked line is deleted";
    EXPECT_NE(canvas_pixel(shot, 16, 16), HANDLE_GREEN);
}

} // namespace

namespace
{

/* A directory whose res/ holds files that are not images where images belong. */
std::string hostile_images_dir()
{
    std::string dir = make_temp_dir();
    std::string res = dir + "/res";
    // This gives one file for each kind of trouble: main.png and line.png are empty, pointer.png
    // breaks off after 40 bytes, grid.png is plain text and move.png is a directory. The icons not
    // named here are missing altogether.
    shell_output("mkdir -p '" + res + "' && cd '" + res + "' && : > main.png && : > line.png" +
                 " && head -c 40 '" + source_dir() + "/res/pointer.png' > pointer.png" +
                 " && echo 'not an image' > grid.png && mkdir move.png");
    return dir;
}

TEST(Binary, broken_images_are_reported_and_the_window_still_comes_up)
{
    EditorProcess editor(hostile_images_dir(), true);
    ASSERT_NE(editor.wait_for_window(), "");
    std::string errors = editor.standard_error();
    EXPECT_NE(errors.find("Failed to load pixbuf file: ./res/main.png: "), std::string::npos)
        << errors;
    /* The other icons are found and shown as the toolkit's broken-image picture. */
    EXPECT_EQ(errors.find("Couldn't find pixmap file: line.png"), std::string::npos) << errors;
    // ellipse.png was not created, so it is reported as missing, while the empty line.png counts
    // as found; the two checks keep absent and unreadable files apart.
    EXPECT_NE(errors.find("Couldn't find pixmap file: ellipse.png"), std::string::npos) << errors;
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

TEST(Binary, a_window_icon_that_is_a_directory_is_reported_too)
{
    std::string dir = hostile_images_dir();
    // The empty main.png has to go first, since mkdir fails on a name that exists.
    shell_output("cd '" + dir + "/res' && rm main.png && mkdir main.png");
    EditorProcess editor(dir, true);
    ASSERT_NE(editor.wait_for_window(), "");
    // The text searched for ends before the reason, which need not be the same for a directory as
    // for an empty file.
    EXPECT_NE(editor.standard_error().find("Failed to load pixbuf file: ./res/main.png: "),
              std::string::npos)
        << editor.standard_error();
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

} // namespace
