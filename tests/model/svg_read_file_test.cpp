/*
 * Reading a drawing from a file: what is not a regular file, or is larger
 * than the reader takes, is refused at once, before a byte is read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "files/svg_read.h"

namespace
{

struct Refusal {
    const char *name;
    /* Makes dir/f.svg. */
    bool (*prepare)(const std::string &path);
    const char *error;
};

/* The file holds only zero bytes, which the parser would refuse as "not XML": the size
   message shows that nothing was read. */
bool sparse_file_over_the_limit(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    bool made = fd >= 0 && ftruncate(fd, off_t(SVG_MAX_BYTES) + 1) == 0;
    if (fd >= 0)
        close(fd);
    return made;
}

const Refusal refusals[] = {
    /* a FIFO without a writer would block an ordinary open for ever */
    {"fifo", [](const std::string &path) { return mkfifo(path.c_str(), 0644) == 0; },
     "\u201cf.svg\u201d is not a regular file"},
    {"folder", [](const std::string &path) { return mkdir(path.c_str(), 0755) == 0; },
     "\u201cf.svg\u201d is not a regular file"},
    {"file_over_the_limit", sparse_file_over_the_limit, "the file is larger than Pentari reads"},
};

class RefusedFile : public testing::TestWithParam<Refusal>
{
};

} // namespace

TEST_P(RefusedFile, is_refused_at_once_with_the_reason)
{
    std::string path = fresh_dir("pentari-read-") + "/f.svg";
    ASSERT_TRUE(GetParam().prepare(path));
    std::vector<CElem *> list;
    SvgReadResult read = svg_read_file(path.c_str(), list);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, GetParam().error);
    EXPECT_TRUE(list.empty());
}

INSTANTIATE_TEST_SUITE_P(SvgReadFile, RefusedFile, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &case_info) {
                             return std::string(case_info.param.name);
                         });
