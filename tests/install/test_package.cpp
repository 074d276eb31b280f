/*
 * The Debian package that `make package` builds, made here with CPack from
 * this build into a private directory: its file list and control fields,
 * lintian's verdict, and an install and removal with dpkg in a scratch root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "command_output.h"
#include "installed_copy.h"

namespace fs = std::filesystem;

namespace
{

class Package : public ::testing::Test
{
  protected:
    // Runs before each test, so each one builds a package of its own in a fresh directory. A
    // failed build stops here, before the test body.
    void SetUp() override
    {
        CommandResult made = run_command("cpack -G DEB --config " +
                                         shell_quoted(PENTARI_BUILD_DIR "/CPackConfig.cmake") +
                                         " -B " + shell_quoted(out.path));
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        // The package's file name isn't assumed; it is found by its extension. If there is none,
        // deb stays empty and the assertion below prints what cpack wrote.
        for (const fs::directory_entry &entry : fs::directory_iterator(out.path))
            if (entry.path().extension() == ".deb")
                deb = entry.path().string();
        ASSERT_NE(deb, "") << made.out;
    }
    std::string field(const std::string &name) const
    {
        // The name goes into the command unquoted, so it must be a plain word such as Depends.
        std::string value = run_command("dpkg-deb -f " + shell_quoted(deb) + " " + name).out;
        // Cuts the newline that ends the output. Output without other characters gives npos, and
        // npos + 1 is 0, so the result is empty.
        return value.substr(0, value.find_last_not_of('\n') + 1);
    }

    ScratchDir out;
    std::string deb;
};

std::set<std::string> expected_package_files()
{
    std::set<std::string> files;
    // The package always installs under usr/, whichever prefix this build was configured with.
    for (const std::string &file : expected_installed_files())
        files.insert("usr/" + file);
    return files;
}

} // namespace

TEST_F(Package, holds_the_installed_files_under_usr)
{
    std::set<std::string> files;
    /* "-rw-r--r-- root/root  336 2026-12-22 17:16 ./usr/share/applications/pentari.desktop" */
    for (const std::string &line : lines_of(run_command("dpkg-deb -c " + shell_quoted(deb)).out)) {
        // The mode takes ten characters, type letter included, so the owner begins at offset 10. A
        // file owned by the building user would fail here.
        EXPECT_EQ(line.find(" root/root "), 10u) << line;
        // A mode starting with "d" marks a directory, and the expected list has only files.
        // Skipping three characters from " ./" leaves "usr/share/...", the form of that list.
        if (line[0] != 'd')
            files.insert(line.substr(line.find(" ./") + 3));
    }
    EXPECT_EQ(files, expected_package_files());
}

TEST_F(Package, names_its_libraries_in_depends_and_belongs_to_graphics)
{
    EXPECT_EQ(field("Package"), "pentari");
    EXPECT_EQ(field("Version"), PENTARI_VERSION);
    EXPECT_EQ(field("Section"), "graphics");
    std::string depends = field("Depends");
    // The opening "(>= " requires a minimum version with each library, not just its name.
    for (const char *library : {"libgtk2.0-0 (>= ", "libglib2.0-0 (>= ", "libc6 (>= "})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
}

TEST_F(Package, lintian_finds_no_error)
{
    CommandResult check = run_command("lintian --no-tag-display-limit " + shell_quoted(deb));
    // rfind with position 0 tests the start of the line only. Tags of other levels, such as "W: ",
    // pass this loop and are kept in the test's recorded output.
    for (const std::string &line : lines_of(check.out))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    RecordProperty("lintian", check.out);
}

TEST_F(Package, dpkg_installs_and_removes_it_in_a_scratch_root)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "dpkg --root needs root to give the files their owner";
    ScratchDir root;
    // dpkg expects its database in the root it works on. These two directories and an empty status
    // file describe a system with nothing installed.
    fs::create_directories(root.path + "/var/lib/dpkg/info");
    fs::create_directories(root.path + "/var/lib/dpkg/updates");
    run_command("touch " + shell_quoted(root.path + "/var/lib/dpkg/status"));
    std::string dpkg = "dpkg --root=" + shell_quoted(root.path) + " --log=/dev/null ";

    /* The scratch root has none of the libraries the package depends on. */
    CommandResult install = run_command(dpkg + "--force-depends -i " + shell_quoted(deb));
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    // files_under throws if usr/ is missing, so the status has to be asserted before this line.
    std::set<std::string> installed = files_under(root.path + "/usr");
    std::set<std::string> expected;
    for (const std::string &file : expected_installed_files())
        expected.insert(file);
    EXPECT_EQ(installed, expected);

    CommandResult removal = run_command(dpkg + "-r pentari");
    ASSERT_EQ(removal.status, 0) << removal.out << removal.err;
    // Nothing else lives under this root's /usr, so dpkg should remove its directories too once
    // they are empty.
    EXPECT_FALSE(fs::exists(root.path + "/usr")) << "nothing of the package is left";
}
