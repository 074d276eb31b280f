/*
 * `make install` and `make uninstall` on a private copy installed from this
 * build with DESTDIR: the files in place, checked by Debian's desktop and
 * AppStream validators and by man, and the installed program started from
 * an empty directory under the test display.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor_process.h"
#include "installed_copy.h"

namespace fs = std::filesystem;

namespace
{

std::string text_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

/* Width and height from the header of a PNG file, or {0, 0}. */
std::pair<int, int> png_size(const std::string &path)
{
    std::string bytes = text_of(path);
    // The size fields end at byte 24, so shorter input, such as the empty text of an unreadable
    // file, is turned away before any byte is indexed. The letters PNG stand at offset 1, after
    // the signature's first byte.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    // PNG stores its numbers with the high byte first: 00 00 00 30 gives 0x30, or 48. The cast to
    // unsigned char keeps a byte of 0x80 or more from being sign-extended over the bytes already
    // gathered.
    auto be32 = [&](size_t at) {
        unsigned value = 0;
        for (size_t i = at; i < at + 4; i++)
            value = value << 8 | (unsigned char)bytes[i];
        return (int)value;
    };
    return {be32(16), be32(20)};
}

/* Pixels of a screen rectangle that differ from its top-left pixel: the picture on a button. */
int drawn_pixels(const Screenshot &shot, const ScreenRect &r)
{
    // The reference colour is taken one pixel in from the rectangle's corner, and each pixel that
    // differs from it counts as drawn, the button's relief included.
    unsigned background = shot.pixel(r.x + 1, r.y + 1);
    int count = 0;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++)
            count += shot.pixel(x, y) != background;
    return count;
}

// GoogleTest constructs a new fixture for each test, so each one installs its own copy. That lets
// tests below rename, overwrite or uninstall the files without disturbing one another.
class Installed : public ::testing::Test
{
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a failed
    // installation.
    void SetUp() override { ASSERT_EQ(copy.install_result.status, 0) << copy.install_result.err; }
    std::string installed(const std::string &relative) const
    {
        return copy.prefix + "/" + relative;
    }

    InstalledCopy copy;
};

} // namespace

TEST_F(Installed, puts_exactly_the_expected_files_below_destdir)
{
    std::set<std::string> expected;
    // Paths are compared from the DESTDIR, not from the prefix, so a file installed outside the
    // prefix shows up too. A prefix of /usr/local would give "usr/local" here.
    std::string prefix_below_root = fs::relative(copy.prefix, copy.root.path).string();
    for (const std::string &file : expected_installed_files())
        expected.insert(prefix_below_root + "/" + file);
    EXPECT_EQ(files_under(copy.root.path), expected);
    // The expected images are listed from the source's res/, so if that directory lost its files
    // both sets would shrink alike and still be equal. This lower bound catches that.
    EXPECT_GE(expected.size(), 8u + 18u) << "the 18 images at least";

    fs::perms binary = fs::status(installed("bin/pentari")).permissions();
    EXPECT_NE(binary & fs::perms::others_exec, fs::perms::none);
    // A gzip file begins with the bytes 1f 8b. For a missing file text_of gives an empty string,
    // which fails the comparison without throwing.
    for (const char *compressed : {"share/man/man1/pentari.1.gz", "share/doc/pentari/changelog.gz"})
        EXPECT_EQ(text_of(installed(compressed)).substr(0, 2), "\x1f\x8b") << compressed;
}

TEST_F(Installed, the_desktop_entry_is_valid_and_opens_svg_drawings)
{
    std::string entry = installed("share/applications/pentari.desktop");
    CommandResult check = run_command("desktop-file-validate " + shell_quoted(entry));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The output is searched besides the status, so a mere warning fails the test even when the
    // validator exits with 0.
    EXPECT_FALSE(contains(check.out, "error:") || contains(check.out, "warning:")) << check.out;

    std::string text = text_of(entry);
    // The newline ending each string pins the end of the value: "Exec=pentari %f --new" would not
    // match.
    for (const char *line :
         {"Name=Pentari\n", "GenericName=Vector Drawing Editor\n", "Exec=pentari %f\n",
          "Icon=pentari\n", "Categories=Graphics;2DGraphics;VectorGraphics;GTK;\n",
          "MimeType=image/svg+xml;\n", "Type=Application\n"})
        EXPECT_TRUE(contains(text, line)) << line;
}

TEST_F(Installed, the_metainfo_is_valid_and_launches_the_desktop_entry)
{
    std::string metainfo = installed("share/metainfo/org.pentari.Pentari.metainfo.xml");
    // With --no-net the validator doesn't try to reach the URLs in the file, so the result doesn't
    // depend on a connection.
    CommandResult check = run_command("appstreamcli validate --no-net " + shell_quoted(metainfo));
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    std::string text = text_of(metainfo);
    EXPECT_TRUE(contains(text, "<launchable type=\"desktop-id\">pentari.desktop</launchable>"));
    // The closing quote is part of the search, so version 1.2 is not found in 1.20. The tag is
    // left open because other attributes may follow.
    EXPECT_TRUE(contains(text, "<release version=\"" PENTARI_VERSION "\""))
        << "the release is the program's version";
    EXPECT_TRUE(contains(text, "<binary>pentari</binary>"));
}

TEST_F(Installed, the_application_icon_comes_as_a_48_pixel_png_and_a_scalable_svg)
{
    EXPECT_EQ(png_size(installed("share/icons/hicolor/48x48/apps/pentari.png")),
              std::make_pair(48, 48));
    ScratchDir scratch;
    std::string rendered = scratch.path + "/icon.png";
    // Only the width is requested, so a height of 256 as well shows that the drawing is square.
    CommandResult render =
        run_command("rsvg-convert --width=256 --output=" + shell_quoted(rendered) + " " +
                    shell_quoted(installed("share/icons/hicolor/scalable/apps/pentari.svg")));
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(png_size(rendered), std::make_pair(256, 256));
}

TEST_F(Installed, the_manual_page_renders_without_warnings)
{
    CommandResult page = run_command("MANWIDTH=80 man --warnings -l " +
                                     shell_quoted(installed("share/man/man1/pentari.1.gz")));
    EXPECT_EQ(page.status, 0);
    // Formatting warnings go to standard error and need not change the exit status, so that stream
    // must be empty.
    EXPECT_EQ(page.err, "");
    EXPECT_TRUE(contains(page.out, "pentari - small vector drawing editor")) << page.out;
}

TEST_F(Installed, the_program_started_from_an_empty_directory_shows_its_icons)
{
    // The working directory has no res/ of its own, so the images can't come from there and have
    // to be found through the installation.
    ScratchDir empty;
    EditorProcess editor(empty.path, true, {}, installed("bin/pentari"));
    std::string window = editor.wait_for_window();
    ASSERT_NE(window, "");
    std::string errors = editor.standard_error();
    EXPECT_FALSE(contains(errors, "Couldn't find pixmap file")) << errors;
    EXPECT_FALSE(contains(errors, "Failed to load pixbuf file")) << errors;

    EXPECT_TRUE(
        contains(run_command("xprop -id " + window + " _NET_WM_ICON").out, "Icon (48 x 48)"))
        << "the window icon main.png";
    std::vector<ScreenRect> tools = editor.tool_buttons();
    ASSERT_EQ(tools.size(), 11u);
    Screenshot shot;
    /* An empty image draws nothing; the pressed Select button has about 220 pixels of relief. */
    for (size_t i = 0; i < tools.size(); i++)
        EXPECT_GT(drawn_pixels(shot, tools[i]), i == 0 ? 500 : 40) << "the icon of tool " << i;
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

TEST_F(Installed, a_moved_installation_takes_its_images_from_beside_itself)
{
    std::string moved = copy.root.path + "/moved/elsewhere";
    // A rename doesn't create missing parents, so "moved" has to exist first. The target stays
    // below the DESTDIR, where it is removed with the rest at the end.
    fs::create_directories(fs::path(moved).parent_path());
    fs::rename(copy.prefix, moved);
    std::string window_icon = moved + "/share/pentari/res/main.png";
    // Spoiling one image makes the program name the path it tried to load, which proves the lookup
    // followed the moved binary and not the configured prefix. The temporary stream closes at the
    // end of this statement, so the text is on disk before the editor starts.
    std::ofstream(window_icon, std::ios::trunc) << "not an image\n";

    ScratchDir empty;
    EditorProcess editor(empty.path, true, {}, moved + "/bin/pentari");
    ASSERT_NE(editor.wait_for_window(), "");
    std::string errors = editor.standard_error();
    EXPECT_TRUE(contains(errors, "Failed to load pixbuf file: " + window_icon + ": ")) << errors;
    EXPECT_FALSE(contains(errors, "Couldn't find pixmap file")) << errors;
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
}

TEST_F(Installed, uninstall_removes_what_install_put_there_and_nothing_else)
{
    // A file the installation didn't create, in a directory it shares with other programs, shows
    // whether the script removes too much.
    std::string other_entry = installed("share/applications/other.desktop");
    std::ofstream(other_entry) << "[Desktop Entry]\n";

    CommandResult removal = copy.uninstall();
    ASSERT_EQ(removal.status, 0) << removal.out << removal.err;
    std::string prefix_below_root = fs::relative(copy.prefix, copy.root.path).string();
    std::set<std::string> left = {prefix_below_root + "/share/applications/other.desktop"};
    EXPECT_EQ(files_under(copy.root.path), left);
    // files_under leaves directories out, so an empty one left behind would not show in the set
    // above. Directories are therefore checked by name.
    EXPECT_FALSE(fs::exists(installed("share/pentari"))) << "the program's own directory goes";
    EXPECT_FALSE(fs::exists(installed("share/doc/pentari")));
    EXPECT_TRUE(fs::exists(installed("share/man/man1"))) << "shared directories stay";

    // Uninstalling twice must succeed: files that are already gone are no error.
    CommandResult again = copy.uninstall();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(files_under(copy.root.path), left);
}
