/*
 * Image lookup in the image directories, the registry of named widgets on
 * their window, and the accessibility helper.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "window/interface.h"
#include "window/support.h"

namespace
{

/* Collects the messages logged while it lives, keeping the log domain of each. */
class LogCapture
{
  public:
    // The handler is a plain C callback, so the object passes itself as the user data through
    // which record() finds it again.
    LogCapture() { previous = g_log_set_default_handler(record, this); }
    // The handler found at the start is put back, so captures that overlap must end in the reverse
    // order of their creation.
    ~LogCapture() { g_log_set_default_handler(previous, nullptr); }

    /* The warnings logged without a log domain, as this program logs its own. */
    std::vector<std::string> plain_warnings() const
    {
        // The level is a set of flags that can carry other bits beside the warning bit, so it is
        // tested with a mask and not for equality. Messages from libraries that set a log domain,
        // as GTK does, are passed over.
        std::vector<std::string> found;
        for (const Entry &entry : entries)
            if (!entry.has_domain && (entry.level & G_LOG_LEVEL_WARNING))
                found.push_back(entry.message);
        return found;
    }
    // This counts messages of every level and domain, so it is a stricter check than an empty
    // plain_warnings().
    bool empty() const { return entries.empty(); }

  private:
    struct Entry {
        bool has_domain;
        int level;
        // A copy, because GLib's message text need not outlive the handler call.
        std::string message;
    };
    std::vector<Entry> entries;
    GLogFunc previous;

    static void record(const gchar *domain, GLogLevelFlags level, const gchar *message,
                       gpointer self)
    {
        static_cast<LogCapture *>(self)->entries.push_back({domain != nullptr, level, message});
    }
};

/* Sends standard error to a temporary file until finish() hands back what was written. */
class StderrCapture
{
  public:
    // `saved` is a second descriptor for the original standard error; without it there would be no
    // way back after the dup2() below.
    StderrCapture() : file(tmpfile()), saved(dup(STDERR_FILENO))
    {
        // Text still buffered from before the capture goes to the real standard error first, so it
        // cannot end up in the file.
        fflush(stderr);
        dup2(fileno(file), STDERR_FILENO);
    }
    // This restores standard error even when a failed assertion leaves the test before it calls
    // finish().
    ~StderrCapture() { finish(); }

    std::string finish()
    {
        // A null `file` marks a finished capture. The destructor's call after an explicit finish()
        // therefore does nothing, and a repeated call returns the same text.
        if (file == nullptr)
            return text;
        // Buffered text must reach the file before descriptor 2 points back to the original, or it
        // would appear there and be missing from the result.
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        // Both descriptors share one file offset, which stands at the end after the writes, so
        // reading has to start over from the beginning.
        rewind(file);
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        fclose(file);
        file = nullptr;
        return text;
    }

  private:
    FILE *file;
    int saved;
    std::string text;
};

/* A fresh directory, removed with everything in it at the end of the test. */
class TempDir
{
  public:
    TempDir()
    {
        // mkdtemp() replaces the six X characters in place, so the name has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/pentari-images-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }

    std::string path_of(const std::string &name) const { return path + "/" + name; }

    /* A square PNG, so that the side tells which file was loaded. */
    void write_png(const std::string &name, int side) const
    {
        GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
        // The colour plays no part in the tests; only the side length is read back.
        gdk_pixbuf_fill(pixbuf, 0x336699ff);
        ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path_of(name).c_str(), "png", nullptr, nullptr));
        g_object_unref(pixbuf);
    }
    void write_text(const std::string &name) const
    {
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // the method returns.
        std::ofstream(path_of(name)) << "not a picture\n";
    }
    void make_dir(const std::string &name) const
    {
        std::filesystem::create_directory(path_of(name));
    }

    std::string path;
};

/* Takes ownership of a new, unparented image widget. */
class OwnedImage
{
  public:
    // A new widget has a floating reference. Sinking it makes this object the owner, since no
    // container will take the image.
    explicit OwnedImage(GtkWidget *widget) : image(GTK_IMAGE(widget)) { g_object_ref_sink(image); }
    ~OwnedImage()
    {
        // Destroying tells the widget to let go of what it holds, while our own reference keeps
        // the memory valid until the unref.
        gtk_widget_destroy(GTK_WIDGET(image));
        g_object_unref(image);
    }
    GtkImageType type() const { return gtk_image_get_storage_type(image); }
    // Only an image that stores a pixbuf has one to measure, so a test checks type() first where
    // the kind is in question.
    int width() const { return gdk_pixbuf_get_width(gtk_image_get_pixbuf(image)); }
    std::string stock_id() const
    {
        // The string belongs to the image and is not freed here. A null becomes an empty string,
        // as std::string cannot be built from null.
        gchar *stock = nullptr;
        gtk_image_get_stock(image, &stock, nullptr);
        return stock != nullptr ? stock : "";
    }

  private:
    GtkImage *image;
};

// Consumes the caller's reference, so the result of create_pixbuf() can be passed straight in.
// Null gives -1, which no real image has as its width.
int pixbuf_width(GdkPixbuf *pixbuf)
{
    int width = pixbuf != nullptr ? gdk_pixbuf_get_width(pixbuf) : -1;
    if (pixbuf != nullptr)
        g_object_unref(pixbuf);
    return width;
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    // A text shorter than the prefix simply compares unequal, so an empty capture gives false and
    // not an exception.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

/* ---- image lookup ---- */

TEST(ImageLookup, the_directory_added_last_is_searched_first)
{
    // The sides tell the files apart: both.png is 3 wide in the first directory and 5 in the
    // second, so a width of 5 proves that the second was searched first.
    TempDir first, second;
    first.write_png("both.png", 3);
    second.write_png("both.png", 5);
    first.write_png("first_only.png", 7);
    add_pixmap_directory(first.path.c_str());
    add_pixmap_directory(second.path.c_str());

    EXPECT_EQ(pixbuf_width(create_pixbuf("both.png")), 5);
    OwnedImage image(create_pixmap(nullptr, "both.png"));
    ASSERT_EQ(image.type(), GTK_IMAGE_PIXBUF);
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(pixbuf_width(create_pixbuf("first_only.png")), 7)
        << "the earlier directory is still searched";
}

TEST(ImageLookup, a_missing_file_is_logged_and_gives_an_empty_image)
{
    TempDir dir;
    add_pixmap_directory(dir.path.c_str());
    LogCapture log;

    OwnedImage image(create_pixmap(nullptr, "nowhere.png"));
    EXPECT_EQ(image.type(), GTK_IMAGE_EMPTY);
    EXPECT_EQ(create_pixbuf("nowhere.png"), nullptr);

    // One warning comes from create_pixmap() and one from create_pixbuf(), since each looks the
    // name up for itself.
    const std::vector<std::string> expected = {"Couldn't find pixmap file: nowhere.png",
                                               "Couldn't find pixmap file: nowhere.png"};
    EXPECT_EQ(log.plain_warnings(), expected);
}

TEST(ImageLookup, an_empty_name_gives_an_empty_image_without_a_word)
{
    LogCapture log;
    StderrCapture err;
    OwnedImage empty_name(create_pixmap(nullptr, ""));
    OwnedImage no_name(create_pixmap(nullptr, nullptr));
    EXPECT_EQ(create_pixbuf(""), nullptr);
    EXPECT_EQ(create_pixbuf(nullptr), nullptr);

    EXPECT_EQ(empty_name.type(), GTK_IMAGE_EMPTY);
    EXPECT_EQ(no_name.type(), GTK_IMAGE_EMPTY);
    // Not even a GTK or GLib complaint about a null argument may appear, which is why this asks
    // for an empty log and not just for no plain warnings.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(err.finish(), "");
}

// A missing file leaves the image empty, but here the lookup succeeds and the loading fails, so
// GTK's missing-image icon appears and no "Couldn't find" warning is logged.
TEST(ImageLookup, a_directory_under_the_name_counts_as_found_and_shows_a_broken_image)
{
    TempDir dir;
    dir.make_dir("folder.png");
    add_pixmap_directory(dir.path.c_str());
    LogCapture log;
    StderrCapture err;

    OwnedImage image(create_pixmap(nullptr, "folder.png"));
    EXPECT_EQ(image.type(), GTK_IMAGE_STOCK);
    EXPECT_EQ(image.stock_id(), GTK_STOCK_MISSING_IMAGE);
    EXPECT_EQ(create_pixbuf("folder.png"), nullptr);

    // Only the start is compared, because the rest of the line is the reason given by the image
    // loader.
    EXPECT_TRUE(
        starts_with(err.finish(), "Failed to load pixbuf file: " + dir.path_of("folder.png")));
    EXPECT_TRUE(log.plain_warnings().empty());
}

/* The separator goes in even after a trailing one, and the message names that very path. */
TEST(ImageLookup, a_file_that_is_no_image_gives_no_pixbuf_and_a_line_on_stderr)
{
    TempDir dir;
    dir.write_text("notes.png");
    add_pixmap_directory((dir.path + "/").c_str());
    LogCapture log;

    StderrCapture pixmap_err;
    OwnedImage image(create_pixmap(nullptr, "notes.png"));
    // The first capture ends here, before the second begins, so each one saves and restores the
    // real standard error.
    EXPECT_EQ(pixmap_err.finish(), "") << "the broken image needs no message";
    EXPECT_EQ(image.stock_id(), GTK_STOCK_MISSING_IMAGE);

    StderrCapture pixbuf_err;
    EXPECT_EQ(create_pixbuf("notes.png"), nullptr);
    std::string line = pixbuf_err.finish();
    EXPECT_TRUE(starts_with(line, "Failed to load pixbuf file: " + dir.path + "//notes.png: "))
        << line;
    // On an empty line size() - 1 would wrap round to the largest value, which equals what find()
    // returns for no match, and the next check would pass.
    ASSERT_FALSE(line.empty());
    // The first newline must be the last character: that rules out both a second line and a
    // missing line end.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    EXPECT_TRUE(log.plain_warnings().empty());
}

/* Sets the working directory for the life of the object, as the program finds "./res" there. */
class WorkingDirectory
{
  public:
    // The old directory is saved in the initializer list, before the body changes it.
    explicit WorkingDirectory(const std::string &path) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(saved); }

  private:
    std::filesystem::path saved;
};

TEST(ImageLookup, a_window_started_without_its_images_warns_once_per_image_in_build_order)
{
    TempDir elsewhere;
    LogCapture log;
    GtkWidget *window;
    {
        // "./res" is relative, so the window must be built while the empty directory is current.
        // The block then restores the old one before `elsewhere` is removed, as a directory in use
        // as the current one should not vanish.
        WorkingDirectory cwd(elsewhere.path);
        add_pixmap_directory("./res");
        window = create_main_window();
    }
    std::vector<std::string> expected;
    // The list follows the order in which create_main_window() asks for its images. Adding,
    // removing or moving an image there means changing this list too.
    for (const char *file :
         {"main.png",       "group.png",      "ungroup.png",     "partial.png",   "whole.png",
          "grid.png",       "outline_no.png", "outline_yes.png", "filled_no.png", "filled_yes.png",
          "dash_solid.png", "dash_dash.png",  "pointer.png",     "move.png",      "line.png",
          "multiline.png",  "triangle.png",   "rectangle.png",   "ellipse.png",   "text.png",
          "polygon.png",    "pen.png",         "points.png"})
        expected.push_back(std::string("Couldn't find pixmap file: ") + file);
    EXPECT_EQ(log.plain_warnings(), expected);

    EXPECT_EQ(gtk_window_get_icon(GTK_WINDOW(window)), nullptr);
    // The widgets are fetched by the names under which the window carries them as object data.
    auto *group = GTK_TOOL_BUTTON(g_object_get_data(G_OBJECT(window), "toolbutton_group"));
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(gtk_tool_button_get_icon_widget(group))),
              GTK_IMAGE_EMPTY);
    auto *new_image = GTK_IMAGE(g_object_get_data(G_OBJECT(window), "image10"));
    EXPECT_EQ(gtk_image_get_storage_type(new_image), GTK_IMAGE_STOCK)
        << "the stock images do not need the directory";
}

/* The path from the running test program's directory to `path`, as an installed copy has it. */
std::string relative_to_this_executable(const std::string &path)
{
    // On Linux this link leads to the running program's file. From a program in /opt/bin, for
    // instance, the path to /tmp/x comes out as "../../tmp/x".
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    return std::filesystem::relative(path, executable.parent_path()).string();
}

TEST(ImageLookup, res_comes_first_then_the_images_beside_the_program_then_the_installed_ones)
{
    TempDir res, beside, installed;
    // The side names the directory: 3 for res, 5 for the one beside the program, 7 for the
    // installed one. Only installed_only.png departs from this, with 9.
    for (const TempDir *dir : {&res, &beside, &installed})
        dir->write_png("everywhere.png", dir == &res ? 3 : dir == &beside ? 5 : 7);
    beside.write_png("installed_twice.png", 5);
    installed.write_png("installed_twice.png", 7);
    installed.write_png("installed_only.png", 9);

    add_installed_pixmap_directories(installed.path.c_str(),
                                     relative_to_this_executable(beside.path).c_str());
    // Added after the installed directories, because the one added last is searched first; in the
    // other order everywhere.png would come out 5 wide.
    add_pixmap_directory(res.path.c_str());
    LogCapture log;

    EXPECT_EQ(pixbuf_width(create_pixbuf("everywhere.png")), 3);
    EXPECT_EQ(pixbuf_width(create_pixbuf("installed_twice.png")), 5)
        << "a moved installation takes its own images";
    EXPECT_EQ(pixbuf_width(create_pixbuf("installed_only.png")), 9);
    OwnedImage image(create_pixmap(nullptr, "installed_only.png"));
    EXPECT_EQ(image.width(), 9);
    EXPECT_TRUE(log.plain_warnings().empty());

    EXPECT_EQ(create_pixbuf("nowhere.png"), nullptr);
    const std::vector<std::string> expected = {"Couldn't find pixmap file: nowhere.png"};
    EXPECT_EQ(log.plain_warnings(), expected) << "one warning once every directory was tried";
}

TEST(ImageLookup, a_broken_image_beside_the_program_is_reported_with_its_full_path)
{
    TempDir beside;
    beside.write_text("main.png");
    // A null first argument leaves out the installed directory, so main.png can only come from the
    // one beside the program.
    add_installed_pixmap_directories(nullptr, relative_to_this_executable(beside.path).c_str());
    StderrCapture err;
    EXPECT_EQ(create_pixbuf("main.png"), nullptr);
    // The directory was given with ".." steps, yet the message must show the plain absolute path.
    EXPECT_TRUE(
        starts_with(err.finish(), "Failed to load pixbuf file: " + beside.path_of("main.png")))
        << "the directory is made absolute and clean";
}

TEST(ImageLookup, no_installed_directories_leave_every_image_missing)
{
    // Null for both adds no directory at all, and the lookup still ends in the usual warning.
    add_installed_pixmap_directories(nullptr, nullptr);
    LogCapture log;
    EXPECT_EQ(create_pixbuf("main.png"), nullptr);
    const std::vector<std::string> expected = {"Couldn't find pixmap file: main.png"};
    EXPECT_EQ(log.plain_warnings(), expected);
}

/* ---- widget registry ---- */

namespace
{

/* A window with a menu bar whose File item has a submenu with one entry. */
class WindowWithMenu : public ::testing::Test
{
  protected:
    // The widgets are made by the field initializers, so they exist before SetUp() joins them, and
    // GoogleTest builds a new fixture for each test.
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *menubar = gtk_menu_bar_new();
    GtkWidget *file_item = gtk_menu_item_new_with_mnemonic("_File");
    GtkWidget *submenu = gtk_menu_new();
    GtkWidget *entry = gtk_menu_item_new_with_mnemonic("_New");

    void SetUp() override
    {
        gtk_container_add(GTK_CONTAINER(window), menubar);
        gtk_container_add(GTK_CONTAINER(menubar), file_item);
        // A submenu is attached to its item and is not its child: GTK puts a menu in a window of
        // its own. A climb by parents alone would therefore never reach `window` from `entry`.
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(file_item), submenu);
        gtk_container_add(GTK_CONTAINER(submenu), entry);
    }
    void TearDown() override { gtk_widget_destroy(window); }
};

} // namespace

TEST_F(WindowWithMenu, an_entry_of_a_submenu_finds_what_its_window_carries)
{
    LogCapture log;
    register_widget(window, file_item, "file_item");
    // The window is registered without a reference, because one held by the window on itself would
    // keep it alive for good.
    register_widget_no_ref(window, window, "main_window");

    // The climb goes from the entry to the submenu, over to the File item it is attached to, then
    // to the menu bar and the window, where the name is stored.
    EXPECT_EQ(lookup_widget(entry, "file_item"), file_item);
    EXPECT_EQ(lookup_widget(submenu, "main_window"), window);
    EXPECT_EQ(lookup_widget(window, "main_window"), window);
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowWithMenu, a_widget_without_a_parent_climbs_through_its_glade_parent_key)
{
    GtkWidget *loose = gtk_label_new("loose");
    // No container takes this label, so the test sinks the floating reference and releases it
    // itself at the end.
    g_object_ref_sink(loose);
    // The key holds a bare pointer to the next widget to climb to. From `entry` the way to the
    // window is the same as for any menu entry.
    g_object_set_data(G_OBJECT(loose), "GladeParentKey", entry);
    register_widget(window, menubar, "menubar1");

    EXPECT_EQ(lookup_widget(loose, "menubar1"), menubar);
    gtk_widget_destroy(loose);
    g_object_unref(loose);
}

TEST_F(WindowWithMenu, an_unregistered_name_is_logged_and_gives_null)
{
    LogCapture log;
    EXPECT_EQ(lookup_widget(entry, "no_such_widget"), nullptr);
    const std::vector<std::string> expected = {"Widget not found: no_such_widget"};
    EXPECT_EQ(log.plain_warnings(), expected);
}

TEST(WidgetRegistry, the_window_keeps_a_registered_widget_until_it_goes)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *label = gtk_label_new("kept");
    // The label is never put into the window, so the counts below show the registry's references
    // alone, beside the one the test holds.
    g_object_ref_sink(label);
    ASSERT_EQ(G_OBJECT(label)->ref_count, 1u);

    register_widget(window, label, "label");
    EXPECT_EQ(G_OBJECT(label)->ref_count, 2u);
    register_widget(window, label, "label");
    // The second registration takes one reference and the replaced entry gives one back, so the
    // count stays at 2 and does not grow to 3.
    EXPECT_EQ(G_OBJECT(label)->ref_count, 2u) << "a replaced entry drops its reference";
    register_widget_no_ref(window, label, "label_no_ref");
    EXPECT_EQ(G_OBJECT(label)->ref_count, 2u);

    gtk_widget_destroy(window);
    // Destroying the window drops its last reference and with it the stored entries, so only the
    // test's own reference is left.
    EXPECT_EQ(G_OBJECT(label)->ref_count, 1u);
    g_object_unref(label);
}

/* ---- accessibility ---- */

namespace
{

/* An object with four accessible actions, two of them named "press". */
struct FakeAction {
    // GObject needs the parent structure as the first member, so that a pointer to the object is
    // also a pointer to its parent type; the class structure follows the same rule.
    GObject parent;
};
struct FakeActionClass {
    GObjectClass parent;
};

// The index is the action's number. The entries cover a match, a missing name, a name that differs
// only in case, and a second match after those.
const char *const fake_action_names[] = {"press", nullptr, "Press", "press"};
// Sized from the names, so both arrays share their indexes. The strings start empty, and one that
// is still empty was never described.
std::string fake_descriptions[G_N_ELEMENTS(fake_action_names)];

gint fake_get_n_actions(AtkAction *)
{
    return G_N_ELEMENTS(fake_action_names);
}
const gchar *fake_get_name(AtkAction *, gint i)
{
    return fake_action_names[i];
}
// Records the text under the action's number, where the test reads it back; TRUE reports that the
// description was accepted.
gboolean fake_set_description(AtkAction *, gint i, const gchar *description)
{
    fake_descriptions[i] = description;
    return TRUE;
}

// Fills in the functions for counting, naming and describing; the fake leaves the other entries of
// the interface as they are.
void fake_action_iface_init(AtkActionIface *iface)
{
    iface->get_n_actions = fake_get_n_actions;
    iface->get_name = fake_get_name;
    iface->set_description = fake_set_description;
}

} // namespace

// The macro defines fake_action_get_type(), which registers the type on its first call, and refers
// to fake_action_class_init() and fake_action_init() by these exact names. Both must exist even
// though they have nothing to do.
G_DEFINE_TYPE_WITH_CODE(FakeAction, fake_action, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, fake_action_iface_init))
static void fake_action_class_init(FakeActionClass *) {}
static void fake_action_init(FakeAction *) {}

TEST(AtkActions, every_action_of_exactly_that_name_gets_the_description)
{
    GObject *action = G_OBJECT(g_object_new(fake_action_get_type(), nullptr));
    // Actions 0 and 3 are both named "press", so the search must go on past the first match and
    // the null name to the end.
    glade_set_atk_action_description(ATK_ACTION(action), "press", "Presses it");

    EXPECT_EQ(fake_descriptions[0], "Presses it");
    EXPECT_EQ(fake_descriptions[1], "") << "an action without a name matches nothing";
    EXPECT_EQ(fake_descriptions[2], "") << "names are compared case-sensitively";
    EXPECT_EQ(fake_descriptions[3], "Presses it");
    g_object_unref(action);
}
