/*
 * Helpers of the installation tests: shell commands with their output and
 * status, private scratch directories, and a copy of the program installed
 * from this build into one of them, as `make install DESTDIR=...` does.
 */
#ifndef PENTARI_TEST_INSTALLED_COPY_H
#define PENTARI_TEST_INSTALLED_COPY_H

#include <set>
#include <string>

struct CommandResult {
    int status = -1; /* exit status, or -1 when the command did not end normally */
    std::string out, err;
};

/* Runs `command` through the shell. */
CommandResult run_command(const std::string &command);

/* The text quoted for the shell. */
std::string shell_quoted(const std::string &text);

/* A fresh directory of its own, removed with everything in it at the end. */
class ScratchDir
{
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path;
};

/* The regular files (and links) under `root`, as paths relative to it. */
std::set<std::string> files_under(const std::string &root);

/* The files the install rules put under the prefix, relative to it. */
std::set<std::string> expected_installed_files();

/* This build installed below a scratch directory with DESTDIR. */
class InstalledCopy
{
  public:
    InstalledCopy();
    /* Runs the uninstall script on this copy; its result. */
    CommandResult uninstall() const;

    ScratchDir root;    /* the DESTDIR */
    std::string prefix; /* the installation prefix below it */
    CommandResult install_result;
};

#endif
