/*
 * The command line of the real binary: --version and --help, export
 * without a display, the errors that end with status 2 and write nothing,
 * opening a FILE, and the question before unsaved work is closed.
 */
#include <chrono>
#include <fstream>
#include <thread>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "editor_process.h"

namespace
{

// The geometry is 100 x 50, and the tests expect an unscaled page of 132 x 82 from it: 32 more in
// each direction. Changing the rectangle means changing those sizes and the pixel that the title
// test samples. Tests also compare the file with this text byte for byte to show that it was left
// alone.
const char DRAWING[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"10\" y=\"20\" width=\"100\" "
    "height=\"50\" fill=\"#ff0000\" stroke=\"#0000ff\"/></svg>\n";

/* One element that only librsvg draws, a blurred rectangle kept as its XML, with the
 * rectangle's further attributes. */
std::string kept_drawing(const std::string &attributes)
{
    // The attributes are put in right behind the filter attribute, so a non-empty argument has to
    // begin with a space, as " opacity=\"0\"" does; without it the XML would not be well formed.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"><filter id=\"soft\"><feGaussianBlur "
           "stdDeviation=\"3\"/></filter><rect x=\"10\" y=\"10\" width=\"40\" "
           "height=\"20\" fill=\"#ff0000\" filter=\"url(#soft)\"" +
           attributes + "/></svg>\n";
}

std::string source_dir()
{
    return PENTARI_SOURCE_DIR;
}

/* A fresh directory holding drawing.svg. */
std::string dir_with_drawing()
{
    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before a child process can be started to read it.
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/drawing.svg") << DRAWING;
    return dir;
}

/* A fresh directory holding kept.svg and, the same drawn invisibly, unseen.svg. */
std::string dir_with_kept_drawings()
{
    // The two files differ in opacity alone. A comparison of their pictures therefore shows
    // whether the blurred rectangle was really drawn, and not merely that two exports agree on an
    // empty picture.
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/kept.svg") << kept_drawing("");
    std::ofstream(dir + "/unseen.svg") << kept_drawing(" opacity=\"0\"");
    return dir;
}

bool exists(const std::string &path)
{
    struct stat st;
    // True for a directory or a FIFO as well, since only the success of stat counts; a path that
    // cannot be examined for another reason counts as absent.
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(CommandLine, version_prints_the_version_and_nothing_else)
{
    EditorProcess editor(source_dir(), false, {"--version"});
    // The comparison below is exact, final newline included, so a banner or a toolkit message on
    // standard output would fail it. The process runs without a display, which --version must not
    // need.
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
    EXPECT_EQ(editor.standard_output(), "Pentari 0.1.0\n");
}

TEST(CommandLine, help_lists_the_options)
{
    EditorProcess editor(source_dir(), false, {"--help"});
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
    std::string out = editor.standard_output();
    EXPECT_NE(out.find("--export=OUT"), std::string::npos) << out;
    EXPECT_NE(out.find("[FILE]"), std::string::npos) << out;
}

TEST(CommandLine, export_needs_no_display)
{
    std::string dir = dir_with_drawing();
    // The extension of the output name is what selects the format; one fresh process is started
    // for each, with all three outputs going to the same directory.
    for (const char *name : {"out.png", "out.pdf", "out.svg"}) {
        SCOPED_TRACE(name);
        EditorProcess editor(dir, false, {"--export", dir + "/" + name, dir + "/drawing.svg"});
        EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
        EXPECT_EQ(editor.standard_output(), "") << "no banner outside the interactive editor";
        EXPECT_TRUE(exists(dir + "/" + name));
    }
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the three characters
    // from index 1. On an empty string substr(1, 3) throws, which also fails the test.
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");
    std::string info = shell_output("pdfinfo '" + dir + "/out.pdf'");
    // 100 + 32 = 132 and 50 + 32 = 82: with no page size in the file, the page is made from the
    // drawing's extent with room around it.
    EXPECT_NE(info.find("Page size:       132 x 82 pts"), std::string::npos) << info;
    EXPECT_NE(read_file(dir + "/out.svg").find("<svg"), std::string::npos);
}

/* LD_DEBUG=files makes the dynamic linker name every library it loads on standard error. */
std::string libraries_loaded_by(const std::string &arguments)
{
    // The order of the redirections matters: standard error goes to the pipe first, and only then
    // is standard output discarded. The "calling init:" lines name the libraries being
    // initialised. The pipeline hides the program's own exit status, so callers check the file it
    // wrote. The arguments reach the shell as they are, so callers quote their paths.
    return shell_output("env -u DISPLAY LD_DEBUG=files '" PENTARI_BINARY_PATH "' " + arguments +
                        " 2>&1 >/dev/null | grep 'calling init:'");
}

TEST(CommandLine, export_and_version_load_no_toolkit)
{
    std::string dir = dir_with_drawing();
    // The second element is spelled std::string because the loop deduces one type for the whole
    // braced list; a bare literal beside the concatenated string would not compile.
    for (std::string arguments :
         {"--export '" + dir + "/out.png' '" + dir + "/drawing.svg'", std::string("--version")}) {
        SCOPED_TRACE(arguments);
        std::string loaded = libraries_loaded_by(arguments);
        // Finding libcairo shows that the trace worked. Without this check an empty trace would
        // satisfy the five checks for absent libraries that follow.
        EXPECT_NE(loaded.find("libcairo"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("libgtk-x11"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("libgdk-x11"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("libatk"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("librsvg"), std::string::npos) << "no kept elements: " << loaded;
        EXPECT_EQ(loaded.find("libpango"), std::string::npos) << "no text: " << loaded;
    }
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");
}

TEST(CommandLine, kept_elements_are_drawn_by_the_librsvg_that_the_export_loads_for_them)
{
    std::string dir = dir_with_kept_drawings();
    // This run both writes kept.png, which is compared further down, and yields the list of
    // libraries; its exit status is not seen here, so the PNG check below stands in for it.
    std::string loaded =
        libraries_loaded_by("--export '" + dir + "/kept.png' '" + dir + "/kept.svg'");
    EXPECT_NE(loaded.find("pentari-rsvg.so"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("librsvg"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libgtk-x11"), std::string::npos) << loaded;

    /* The editor, linked with librsvg, draws the same pixels. */
    std::string editor_program = std::string(PENTARI_BINARY_PATH) + "-editor";
    // The linked program exports both drawings: "kept" to be equal to the picture from the
    // separate module, "unseen" to differ from it.
    for (const char *name : {"kept", "unseen"}) {
        EditorProcess editor(
            dir, false, {"--export", dir + "/" + name + "-linked.png", dir + "/" + name + ".svg"},
            editor_program);
        EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
    }
    std::string drawn = read_file(dir + "/kept.png");
    EXPECT_EQ(drawn.substr(1, 3), "PNG");
    // The whole files are compared, so equal pixels with a different encoding or different
    // metadata would fail too.
    EXPECT_EQ(drawn, read_file(dir + "/kept-linked.png"));
    // Were the rectangle skipped by both programs, the equality above would still hold; the
    // difference from the invisible drawing rules that out.
    EXPECT_NE(drawn, read_file(dir + "/unseen-linked.png")) << "the blurred rectangle is drawn";
}

const char TEXT_DRAWING[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"10\" y=\"30\" font-family=\"DejaVu "
    "Sans\" font-size=\"20\">Ab</text></svg>\n";

TEST(CommandLine, a_text_is_drawn_by_the_pango_that_the_export_loads_for_it)
{
    // The one element is a text, so the loading of Pango seen below can be put down to it; the
    // rectangle-only drawing in the toolkit test loads none.
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/text.svg") << TEXT_DRAWING;
    std::string loaded =
        libraries_loaded_by("--export '" + dir + "/text.png' '" + dir + "/text.svg'");
    EXPECT_NE(loaded.find("libpangocairo-1.0"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("libpango-1.0"), std::string::npos) << loaded;

    /* The editor, linked with Pango, draws the same pixels. */
    EditorProcess editor(dir, false, {"--export", dir + "/linked.png", dir + "/text.svg"},
                         std::string(PENTARI_BINARY_PATH) + "-editor");
    EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
    EXPECT_EQ(read_file(dir + "/text.png").substr(1, 3), "PNG");
    // Both files come from the same SVG, one through Pango loaded during the export and one
    // through Pango linked in, and must match byte for byte.
    EXPECT_EQ(read_file(dir + "/text.png"), read_file(dir + "/linked.png"));
}

/* A library that cannot be loaded stands first in the search path in place of Pango's. */
TEST(CommandLine, without_pango_an_export_of_a_text_says_why_and_writes_nothing)
{
    // The directory starts with drawing.svg because the second half needs a drawing without text
    // under the same broken search path.
    std::string dir = dir_with_drawing();
    std::ofstream(dir + "/text.svg") << TEXT_DRAWING;
    // The empty file bears the library's file name. The dynamic linker finds it first through
    // LD_LIBRARY_PATH and refuses it as "file too short", which gives a fixed message on a machine
    // that has Pango installed.
    std::ofstream(dir + "/libpangocairo-1.0.so.0") << "";
    // The command ends inside an open quote; each use below appends the output path and closes it.
    std::string without_pango =
        "LD_LIBRARY_PATH='" + dir + "' '" PENTARI_BINARY_PATH "' --export '";
    // There is no pipe here, so $? is the status of pentari itself. The exact comparison covers
    // the message, the status and the absence of further output at once.
    EXPECT_EQ(shell_output(without_pango + dir + "/text.png' '" + dir +
                           "/text.svg' 2>&1; echo status $?"),
              "pentari: cannot load Pango, which texts need: " + dir +
                  "/libpangocairo-1.0.so.0: file too short\nstatus 2\n");
    EXPECT_FALSE(exists(dir + "/text.png"));
    // Same environment, so the library is just as unusable; status 0 with nothing printed shows
    // that it was not asked for.
    EXPECT_EQ(shell_output(without_pango + dir + "/out.png' '" + dir +
                           "/drawing.svg' 2>&1; echo status $?"),
              "status 0\n")
        << "a drawing without a text needs no Pango";
}

/* librsvg draws nothing outside SVG's namespace: such data is kept without it. */
TEST(CommandLine, another_programs_data_is_kept_without_loading_librsvg)
{
    // The foreign element holds a rect that is in the SVG namespace by default, so the test also
    // covers SVG content nested in data that is not drawn.
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/data.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:o=\"urn:other\"><o:view zoom=\"2\">"
           "<rect width=\"9\" height=\"9\"/></o:view><rect width=\"5\" height=\"5\"/></svg>\n";
    for (const char *name : {"out.png", "out.svg"}) {
        SCOPED_TRACE(name);
        std::string loaded =
            libraries_loaded_by("--export '" + dir + "/" + name + "' '" + dir + "/data.svg'");
        // Neither the PNG, where the element is left undrawn, nor the SVG, where it is written
        // back, may bring in librsvg.
        EXPECT_EQ(loaded.find("librsvg"), std::string::npos) << loaded;
    }
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");
    std::string saved = read_file(dir + "/out.svg");
    // The text searched for runs from the attribute to the closing tag, so the nested rect has to
    // come back inside its parent and with its attributes in the same order.
    EXPECT_NE(saved.find("zoom=\"2\"><rect width=\"9\" height=\"9\"/></o:view>"), std::string::npos)
        << saved;
}

/* The module is looked for beside the program. */
TEST(CommandLine, without_its_librsvg_module_an_export_of_kept_elements_says_why_and_writes_nothing)
{
    std::string dir = dir_with_kept_drawings();
    // A copy in a directory of its own has no module beside it, which is how the test controls
    // what the program finds without touching the build directory.
    std::string bin = dir + "/bin", alone = bin + "/pentari", module = bin + "/pentari-rsvg.so";
    // The final echo runs only if mkdir and cp both succeeded, so the output doubles as the
    // success check; the rest would be meaningless without the copy.
    ASSERT_EQ(shell_output("mkdir '" + bin + "' && cp '" PENTARI_BINARY_PATH "' '" + alone +
                           "' && echo copied"),
              "copied\n");
    struct Case {
        const char *module_content; /* null: no module */
        std::string reason;
    };
    // The order matters: nothing removes the module between cases, so the one without a module
    // must come first. The reasons are the dynamic linker's own wording behind the module's path.
    const Case cases[] = {
        {nullptr, module + ": cannot open shared object file: No such file or directory"},
        {"", module + ": file too short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // Null leaves the directory as it is, while "" creates an empty file; the two must not be
        // confused, as they lead to different messages.
        if (c.module_content != nullptr)
            std::ofstream(module) << c.module_content;
        EditorProcess exporting(dir, false, {"--export", dir + "/out.png", dir + "/kept.svg"},
                                alone);
        EXPECT_EQ(exporting.wait_for_exit(20000), 2);
        EXPECT_EQ(exporting.standard_error(),
                  "pentari: cannot read " + dir +
                      "/kept.svg: the drawing has kept elements, which need librsvg: " + c.reason +
                      "\n");
        // Checked after each case, since a file left by the first would otherwise be taken for one
        // written by the second.
        EXPECT_FALSE(exists(dir + "/out.png"));
    }
}

TEST(CommandLine, the_toolkit_options_still_go_with_an_export)
{
    // Both options belong to GTK and stand between the output name and FILE. An option that is not
    // recognised ends with status 2, so status 0 shows that they were accepted.
    std::string dir = dir_with_drawing();
    /* The display named is never opened: an export needs none. */
    EditorProcess editor(dir, false,
                         {"--export", dir + "/out.png", "--display=:65000", "--g-fatal-warnings",
                          dir + "/drawing.svg"});
    EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
    EXPECT_EQ(editor.standard_output(), "");
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");
}

TEST(CommandLine, without_the_editor_beside_it_pentari_still_exports_and_says_what_is_missing)
{
    std::string dir = dir_with_drawing();
    // Only this one program is copied. The export below succeeds with it alone, while opening the
    // window needs pentari-editor from the same directory.
    std::string alone = dir + "/pentari";
    ASSERT_EQ(shell_output("cp '" PENTARI_BINARY_PATH "' '" + alone + "' && echo copied"),
              "copied\n");
    EditorProcess exporting(dir, false, {"--export", dir + "/out.png", dir + "/drawing.svg"},
                            alone);
    EXPECT_EQ(exporting.wait_for_exit(20000), 0) << exporting.standard_error();
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");

    // A display is given, so the failure cannot come from its absence. The status is 1 here,
    // unlike the 2 of the command-line errors.
    EditorProcess editing(dir, true, {dir + "/drawing.svg"}, alone);
    EXPECT_EQ(editing.wait_for_exit(10000), 1);
    EXPECT_EQ(editing.standard_error(),
              "pentari: cannot start " + dir + "/pentari-editor: No such file or directory\n");
}

TEST(CommandLine, the_png_scale_is_an_option)
{
    std::string dir = dir_with_drawing();
    EditorProcess editor(dir, false,
                         {"--export", dir + "/big.png", "--scale", "2", dir + "/drawing.svg"});
    EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
    // Twice the unscaled page of 132 x 82: 2 * 132 = 264 and 2 * 82 = 164.
    EXPECT_EQ(shell_output("identify -format '%w %h' '" + dir + "/big.png'"), "264 164");
}

TEST(CommandLine, a_file_with_a_page_exports_exactly_the_page)
{
    std::string dir = make_temp_dir();
    // The rectangle runs from x = -50 to 50 while the view box covers 0 to 20. An output sized by
    // the drawing's extent, as for a file without a page, would therefore have other proportions
    // than 2 to 1.
    std::ofstream(dir + "/page.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='2in' "
                                        "height='1in' viewBox='0 0 20 10'><rect x='-50' y='2' "
                                        "width='100' height='5' fill='#ff0000'/></svg>";
    for (const char *name : {"page.png", "page.pdf"}) {
        EditorProcess editor(dir, false,
                             {"--export", dir + "/" + name, "--scale", "2", dir + "/page.svg"});
        EXPECT_EQ(editor.wait_for_exit(20000), 0) << editor.standard_error();
    }
    // An inch is 96 pixels at scale 1, so 2in x 1in at scale 2 gives 2 * 96 * 2 = 384 by 1 * 96 *
    // 2 = 192.
    EXPECT_EQ(shell_output("identify -format '%w %h' '" + dir + "/page.png'"), "384 192");
    std::string info = shell_output("pdfinfo '" + dir + "/page.pdf'");
    // A PDF has 72 points to the inch, which makes 144 x 72; the scale of 2 passed here leaves it
    // unchanged.
    EXPECT_NE(info.find("Page size:       144 x 72 pts"), std::string::npos) << info;
}

namespace
{

// One row of the table below. The name becomes part of the test's name, for which GoogleTest
// accepts only letters, digits and underscores, and it must be unique in the table.
struct UsageError {
    const char *name;
    std::vector<std::string> arguments; /* "DIR" stands for the test's directory */
    const char *message;                /* a part of the line on standard error */
};

// Rows may use only the files that the test body creates, and a row that needs a new one also
// changes the directory listing expected at the end of that body.
const UsageError usage_errors[] = {
    {"unknown_option", {"--no-such-option"}, "Unknown option --no-such-option"},
    {"unknown_option_with_export",
     {"--export", "DIR/out.png", "--no-such-option", "DIR/drawing.svg"},
     "Unknown option --no-such-option"},
    {"missing_argument", {"--export"}, "Missing argument for --export"},
    {"export_without_file", {"--export", "DIR/out.png"}, "needs the FILE"},
    {"unknown_format", {"--export", "DIR/out.doc", "DIR/drawing.svg"}, "format is not known"},
    {"unreadable_file_to_export",
     {"--export", "DIR/out.png", "DIR/missing.svg"},
     "cannot read DIR/missing.svg"},
    {"zero_scale", {"--export", "DIR/out.png", "--scale", "0", "DIR/drawing.svg"}, "positive"},
    {"negative_scale", {"--export", "DIR/out.png", "--scale", "-1", "DIR/drawing.svg"}, "positive"},
    {"nan_scale", {"--export", "DIR/out.png", "--scale", "nan", "DIR/drawing.svg"}, "positive"},
    {"infinite_scale",
     {"--export", "DIR/out.png", "--scale", "inf", "DIR/drawing.svg"},
     "positive"},
    /* a FIFO without a writer: refused at once rather than waited on */
    {"fifo_to_export",
     {"--export", "DIR/out.png", "DIR/fifo.svg"},
     "cannot read DIR/fifo.svg: \u201cfifo.svg\u201d is not a regular file"},
    /* hostile files: a picture of a gigabyte from 96 bytes, and entity definitions */
    {"picture_too_large", {"--export", "DIR/out.png", "DIR/far.svg"}, "more than 268435456 pixels"},
    {"entity_definitions", {"--export", "DIR/out.png", "DIR/bomb.svg"}, "cannot read DIR/bomb.svg"},
    {"two_files", {"DIR/drawing.svg", "DIR/drawing.svg"}, "only one FILE"},
};

std::string with_dir(std::string text, const std::string &dir)
{
    // Each pass searches from the beginning again, so the directory's own path must not contain
    // the letters DIR.
    for (size_t at; (at = text.find("DIR")) != std::string::npos;)
        text.replace(at, 3, dir);
    return text;
}

// Empty because the base class does the work: it supplies GetParam() with the row being tested.
class CommandLineError : public testing::TestWithParam<UsageError>
{
};

} // namespace

TEST_P(CommandLineError, prints_one_line_and_ends_with_status_2_writing_nothing)
{
    std::string dir = dir_with_drawing();
    std::ofstream(dir + "/broken.svg") << "<svg";
    // Opening a FIFO for reading normally blocks until a writer appears. A program that did so
    // would run into the timeout below and give -1 instead of 2.
    ASSERT_EQ(mkfifo((dir + "/fifo.svg").c_str(), 0644), 0);
    // 32600 * 32600 is about 1063 million pixels, roughly four times the limit of 268435456 named
    // in the expected message.
    std::ofstream(dir + "/far.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"><line x1=\"0\" "
                                       "y1=\"0\" x2=\"32600\" y2=\"32600\" stroke=\"#000\"/></svg>";
    // Expanded, b would be eight times the eight letters of a, 64 in all.
    std::ofstream(dir + "/bomb.svg") << "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
                                        "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><svg>&b;</svg>";
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(with_dir(argument, dir));
    // A display is available, so a row that wrongly got past the argument checks could open a
    // window; it would then miss the status, the timeout or the check for no banner.
    EditorProcess editor(dir, true, arguments);
    EXPECT_EQ(editor.wait_for_exit(10000), 2);
    std::vector<std::string> errors = lines_of(editor.standard_error());
    ASSERT_EQ(errors.size(), 1u) << editor.standard_error();
    EXPECT_NE(errors[0].find(with_dir(GetParam().message, dir)), std::string::npos) << errors[0];
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(errors[0].rfind("pentari: ", 0), 0u) << errors[0];
    EXPECT_EQ(editor.standard_output(), "") << "no banner";
    // The listing must be exactly the files made above, in the order ls sorts them; this catches
    // an output under any name, a partly written or temporary one included.
    EXPECT_EQ(shell_output("ls '" + dir + "'"),
              "bomb.svg\nbroken.svg\ndrawing.svg\nfar.svg\nfifo.svg\n");
}

// The lambda replaces the default numbering with the row's name, so a failure or a test filter
// shows for instance "zero_scale" instead of an index.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineError, testing::ValuesIn(usage_errors),
                         [](const testing::TestParamInfo<UsageError> &case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(CommandLine, a_file_opens_with_its_name_in_the_title)
{
    std::string dir = dir_with_drawing();
    EditorProcess editor(source_dir(), true, {dir + "/drawing.svg"});
    // The title is matched as a regular expression: the dots of the file name are escaped, and the
    // lone dot stands for the one character between name and program.
    ASSERT_NE(editor.wait_for_window("^drawing\\.svg . Pentari$"), "");
    EXPECT_EQ(lines_of(editor.standard_output()).at(0), "Pentari 0.1.0, May 26 2006");
    ScreenRect area = editor.canvas();
    Screenshot shot("e2e-opened.png");
    // (60, 45) is the middle of the rectangle: 10 + 100 / 2 and 20 + 50 / 2. It is found there
    // only if the drawing opens unscaled with its origin at the canvas's corner.
    EXPECT_EQ(shot.pixel(area.x + 60, area.y + 45), 0xFF0000u) << "the rectangle's fill";
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0) << "nothing changed, nothing asked";
}

TEST(CommandLine, a_file_read_with_losses_says_so_in_the_title)
{
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/lossy.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                         "<text><textPath href=\"#p\">a</textPath></text>"
                                         "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/></svg>";
    EditorProcess editor(source_dir(), true, {dir + "/lossy.svg"});
    // The line survives while the textPath does not, so the file opens under its name with the
    // remark added. The clean exit below shows that such losses do not count as unsaved changes.
    EXPECT_NE(editor.wait_for_window("^lossy\\.svg \\(imported with losses\\) . Pentari$"), "");
    editor.request_close();
    EXPECT_EQ(editor.wait_for_exit(10000), 0) << "nothing changed, nothing asked";
}

/* Started from a desktop menu with a file it cannot read: the window still opens, on a new
 * drawing, and a dialog gives the reason. */
TEST(CommandLine, a_file_that_cannot_be_read_opens_an_empty_window_and_says_why)
{
    std::string dir = dir_with_drawing();
    std::ofstream(dir + "/broken.svg") << "<svg";
    ASSERT_EQ(mkfifo((dir + "/fifo.svg").c_str(), 0644), 0);
    // Three different reasons: no such file, XML that breaks off, and a path that is not a regular
    // file and must not be waited on.
    for (const char *name : {"missing.svg", "broken.svg", "fifo.svg"}) {
        SCOPED_TRACE(name);
        EditorProcess editor(source_dir(), true, {dir + "/" + name});
        ASSERT_NE(editor.wait_for_window("^Pentari$"), "") << "untitled";
        std::string search = "xdotool search --onlyvisible --pid " +
                             std::to_string(editor.process_id()) + " --name '^Pentari$'";
        std::vector<std::string> shown = lines_of(shell_output(search));
        // The dialog carries the same title as the main window, so a search by process and title
        // finds both; the order in which they are listed is not relied on.
        ASSERT_EQ(shown.size(), 2u) << "the window and the error dialog";
        EXPECT_NE(editor.standard_error().find("cannot read " + dir + "/" + name),
                  std::string::npos)
            << editor.standard_error();
        /* The dialog is the smaller of the two; there is no window manager to focus it. */
        auto area = [](const std::string &id) {
            // awk prints width times height as one number, which lets the two windows be compared
            // by their area.
            return std::stoi(shell_output("xwininfo -id " + id +
                                          " | awk '/Width:/{w=$2} "
                                          "/Height:/{h=$2} END{print w*h}'"));
        };
        std::string dialog = area(shown[0]) < area(shown[1]) ? shown[0] : shown[1];
        // --sync waits until the dialog has the focus before the key is sent in the same xdotool
        // call.
        shell_output("xdotool windowfocus --sync " + dialog + " key Return");
        // Polls up to 50 times with 100 ms between, about five seconds, as the dialog disappears
        // some time after the key.
        for (int tries = 0; tries < 50 && lines_of(shell_output(search)).size() > 1; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(lines_of(shell_output(search)).size(), 1u) << "Return closes the dialog";
        // The first lookup could match either window; now that a single one bears the title, this
        // finds the main window before it is asked to close.
        ASSERT_NE(editor.wait_for_window("^Pentari$"), "");
        editor.request_close();
        EXPECT_EQ(editor.wait_for_exit(10000), 0) << "nothing to save";
    }
}

/* The question through real input: Escape cancels, Close without saving ends with 0. */
TEST(CommandLine, closing_with_unsaved_changes_asks_first)
{
    std::string dir = dir_with_drawing();
    EditorProcess editor(source_dir(), true, {dir + "/drawing.svg"});
    ASSERT_NE(editor.wait_for_window("^drawing\\.svg"), "");
    ScreenRect area = editor.canvas();
    // The pointer is put over the canvas before the key is sent, since without a window manager
    // the keyboard input goes where the pointer is.
    mouse_move(area.x + 200, area.y + 200);
    press_keys("Delete"); /* nothing is picked: no change */
    std::vector<ScreenRect> tools = editor.tool_buttons();
    // Guards the index 2 used next.
    ASSERT_GE(tools.size(), 3u);
    mouse_click(tools[2].x + tools[2].width / 2, tools[2].y + tools[2].height / 2); /* Line */
    // Two clicks make a line, the change that the editor then has to ask about.
    mouse_click(area.x + 200, area.y + 200);
    mouse_click(area.x + 260, area.y + 230);
    mouse_move(area.x + area.width / 2, area.y + area.height / 2);

    editor.request_close();
    Screenshot asked("e2e-question.png");
    press_keys("Escape");
    // Here the timeout is the expected result. -1 would also stand for a death by signal, but then
    // the status 0 expected at the end could not be reached.
    EXPECT_EQ(editor.wait_for_exit(1500), -1) << "Cancel keeps the editor";
    EXPECT_EQ(read_file(dir + "/drawing.svg"), DRAWING) << "and the file as it was";

    // The cancelled request leaves nothing behind, so a second one must bring the question up
    // again. Alt+W then picks Close without saving, and --clearmodifiers keeps held modifier keys
    // from interfering.
    editor.request_close();
    press_keys("--clearmodifiers alt+w");
    EXPECT_EQ(editor.wait_for_exit(10000), 0);
    EXPECT_EQ(read_file(dir + "/drawing.svg"), DRAWING);
}
