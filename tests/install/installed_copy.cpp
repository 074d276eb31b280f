/*
 * Gives the installation tests a real shell, private directories and an installed copy of the
 * build to work on. Commands run through system() with both output streams sent to files in a
 * scratch directory, which are read back before that directory goes. An InstalledCopy owns such a
 * directory as DESTDIR, installs into it while being constructed and keeps the result for the
 * caller to check. Installing and uninstalling must name the same DESTDIR, so both build their
 * command from the same root path.
 */
#include "installed_copy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

static std::string read_whole_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shell_quoted(const std::string &text)
{
    std::string result = "'";
    // A single quote can't be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

CommandResult run_command(const std::string &command)
{
    ScratchDir scratch;
    std::string out = scratch.path + "/out", err = scratch.path + "/err";
    CommandResult result;
    // The redirections are appended to the text, so in a list such as "a; b" they would cover b
    // alone. Pass one simple command.
    int status = system((command + " >" + shell_quoted(out) + " 2>" + shell_quoted(err)).c_str());
    // system() gives a wait status, not an exit code: exit 3 yields 3 here, an end by signal
    // yields -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_whole_file(out);
    result.err = read_whole_file(err);
    return result;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "pentari-install-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp rewrites the X's in place and needs a writable, terminated buffer.
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr)
        path = name.data();
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    if (!path.empty())
        fs::remove_all(path, ignored);
}

std::set<std::string> files_under(const std::string &root)
{
    std::set<std::string> files;
    // Throws when root doesn't exist, so callers make sure of the directory first.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::set<std::string> expected_installed_files()
{
    std::set<std::string> files = {
        "bin/pentari",
        "bin/pentari-editor",
        "bin/pentari-rsvg.so",
        "share/applications/pentari.desktop",
        "share/metainfo/org.pentari.Pentari.metainfo.xml",
        "share/icons/hicolor/48x48/apps/pentari.png",
        "share/icons/hicolor/scalable/apps/pentari.svg",
        "share/man/man1/pentari.1.gz",
        "share/doc/pentari/copyright",
        "share/doc/pentari/changelog.gz",
    };
    /* Every image of the source's res/, however many there are. */
    for (const std::string &image : files_under(PENTARI_SOURCE_DIR "/res"))
        files.insert("share/pentari/res/" + image);
    return files;
}

// The header declares root before prefix, so the scratch path already exists when prefix is built
// from it.
InstalledCopy::InstalledCopy() : prefix(root.path + PENTARI_INSTALL_PREFIX)
{
    install_result = run_command("DESTDIR=" + shell_quoted(root.path) + " cmake --install " +
                                 shell_quoted(PENTARI_BUILD_DIR));
}

CommandResult InstalledCopy::uninstall() const
{
    return run_command("DESTDIR=" + shell_quoted(root.path) +
                       " cmake -DBUILD_DIR=" + shell_quoted(PENTARI_BUILD_DIR) + " -P " +
                       shell_quoted(PENTARI_SOURCE_DIR "/cmake/Uninstall.cmake"));
}
