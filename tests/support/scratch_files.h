/*
 * Files for tests that save and read: a fresh directory of their own and
 * the whole content of a file.
 */
#ifndef PENTARI_TEST_SCRATCH_FILES_H
#define PENTARI_TEST_SCRATCH_FILES_H

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

/* A new empty directory under the test's temporary directory; "" when none can be made. */
inline std::string fresh_dir(const std::string &prefix = "pentari-doc-")
{
    std::string dir = testing::TempDir() + prefix + "XXXXXX";
    return mkdtemp(&dir[0]) ? dir : "";
}

/* The file's bytes; "" when it cannot be read. */
inline std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

#endif
