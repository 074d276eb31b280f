/*
 * How a save reaches the disk: the order of the calls that make it durable,
 * failures at each of them leaving the old file as it was, the owner and
 * mode kept, symbolic links and hard links kept, long names, read-only
 * files refused, and the temporary files of killed saves cleared away.
 */
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "files/document.h"
#include "scratch_files.h"

namespace
{

// NEW is longer than OLD, so a save that wrote only part of it, or left part of OLD behind, shows
// up in a plain comparison of the contents.
const std::string OLD = "old drawing\n";
const std::string NEW = "<svg>new drawing</svg>\n";

// Names of all entries, hidden ones included but without "." and "..", sorted because a folder
// lists them in no fixed order. A dot sorts before letters, so temporary files come first. A
// folder that can't be opened gives an empty list.
std::vector<std::string> entries_of(const std::string &dir)
{
    std::vector<std::string> names;
    GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
    while (const char *name = listing ? g_dir_read_name(listing) : nullptr)
        names.push_back(name);
    if (listing)
        g_dir_close(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link is described itself and not its target. On failure the test is
// marked failed and the result is all zeros.
struct stat stat_of(const std::string &path)
{
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

/* Watches the save's calls, passing them on to the real ones; a call named in fail_at
   fails instead, with EIO, the n-th time it is made (counting from 1). */
class RecordedCalls
{
  public:
    // The save reaches the system through the global table save_calls, so swapping its entries is
    // enough to watch it. The real calls are kept first, since the recorders pass on to them. Only
    // one recorder may exist at a time, as they share current.
    RecordedCalls(std::string fail = "", int nth = 1) : fail_at(std::move(fail)), fail_nth(nth)
    {
        saved = save_calls;
        current = this;
        save_calls = {record_write, record_fsync, record_rename};
    }
    // Puts the real calls back even when an ASSERT leaves the test early, so the next test doesn't
    // call into a dead recorder.
    ~RecordedCalls()
    {
        save_calls = saved;
        current = nullptr;
    }
    // A copy's destructor would restore the table and clear current while the first recorder is
    // still in use.
    RecordedCalls(const RecordedCalls &) = delete;
    RecordedCalls &operator=(const RecordedCalls &) = delete;

    std::vector<std::string> calls; /* consecutive writes are one "write" */
    std::string renamed_from;

  private:
    // The table holds plain function pointers, which carry no object; the static recorders find
    // theirs here.
    static RecordedCalls *current;
    SaveCalls saved;
    std::string fail_at;
    int fail_nth;
    // Counts only calls named in fail_at, because the comparison in fails() stops before the
    // increment for other names.
    std::map<std::string, int> made;

    // Logs the call before deciding, so a failed call is in the list too. The name is cut at the
    // space, which makes "fsync file" and "fsync folder" count together as "fsync": with ("fsync",
    // 2) the first sync passes, whatever it is on, and the second fails. Later ones pass again, as
    // the count has gone beyond fail_nth.
    bool fails(const std::string &call)
    {
        if (calls.empty() || calls.back() != call || call != "write")
            calls.push_back(call);
        std::string name = call.substr(0, call.find(' '));
        if (name != fail_at || ++made[name] != fail_nth)
            return false;
        errno = EIO;
        return true;
    }
    static ssize_t record_write(int fd, const void *bytes, size_t count)
    {
        return current->fails("write") ? -1 : current->saved.write(fd, bytes, count);
    }
    static int record_fsync(int fd)
    {
        // The descriptor alone doesn't say what is being synced; its file type tells the folder
        // from the file.
        struct stat st;
        fstat(fd, &st);
        return current->fails(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file")
                   ? -1
                   : current->saved.fsync(fd);
    }
    static int record_rename(const char *from, const char *to)
    {
        current->renamed_from = from;
        return current->fails("rename") ? -1 : current->saved.rename(from, to);
    }
};

RecordedCalls *RecordedCalls::current = nullptr;

class SafeSave : public testing::Test
{
  protected:
    // Must stay declared before path, whose initializer uses it.
    std::string dir = fresh_dir("pentari-save-");
    std::string path = dir + "/plan.svg";
    std::string why;

    void SetUp() override { std::ofstream(path) << OLD; }
};

} // namespace

TEST_F(SafeSave, the_contents_reach_the_disk_before_the_name_and_the_name_after)
{
    RecordedCalls recorded;
    ASSERT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"write", "fsync file", "rename", "fsync folder"}));
    EXPECT_EQ(read_all(path), NEW);
}

TEST_F(SafeSave, a_failure_at_any_step_leaves_the_old_file_and_no_temporary_file)
{
    // Each pass needs the old file that the one before left intact. "fsync" fails at its first
    // call, the one on the file, so the rename is not reached.
    for (const char *call : {"write", "fsync", "rename"}) {
        SCOPED_TRACE(call);
        RecordedCalls failing(call);
        EXPECT_FALSE(write_file_atomically(path, NEW, &why));
        EXPECT_EQ(why, g_strerror(EIO));
        EXPECT_EQ(read_all(path), OLD);
        EXPECT_EQ(entries_of(dir), std::vector<std::string>{"plan.svg"});
    }
}

TEST_F(SafeSave, the_owner_group_and_mode_stay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // A newly made temporary file belongs to the process that saves, so these values survive the
    // rename only if the save copies them over.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_all(path), NEW);
}

TEST_F(SafeSave, a_chain_of_links_writes_its_final_target_and_stays)
{
    mkdir((dir + "/sub").c_str(), 0755);
    std::string real = dir + "/sub/real.svg";
    std::ofstream(real) << OLD;
    // Both targets are relative and so count from the folder of the link: link2 leads to link1,
    // and that to sub/real.svg. The save has to follow both steps.
    ASSERT_EQ(symlink("sub/real.svg", (dir + "/link1").c_str()), 0);
    ASSERT_EQ(symlink("link1", (dir + "/link2").c_str()), 0);
    RecordedCalls recorded;
    ASSERT_TRUE(write_file_atomically(dir + "/link2", NEW, &why)) << why;
    EXPECT_EQ(read_all(real), NEW);
    EXPECT_TRUE(S_ISLNK(stat_of(dir + "/link1").st_mode));
    EXPECT_TRUE(S_ISLNK(stat_of(dir + "/link2").st_mode));
    // A rename works only within one file system, and the target's folder may be on another one
    // than the link's. rfind with position 0 tests for a prefix.
    EXPECT_EQ(recorded.renamed_from.rfind(dir + "/sub/", 0), 0u)
        << "the temporary file is beside the target: " << recorded.renamed_from;
    EXPECT_EQ(entries_of(dir + "/sub"), std::vector<std::string>{"real.svg"});
}

TEST_F(SafeSave, a_file_with_hard_links_is_written_in_place_for_all_its_names)
{
    std::string other = dir + "/other-name.svg";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    // A rename would give path a new inode and leave the other name with the old contents; the
    // same inode afterwards shows that the file itself was rewritten.
    ino_t inode = stat_of(path).st_ino;
    RecordedCalls recorded;
    ASSERT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    EXPECT_EQ(read_all(other), NEW);
    EXPECT_EQ(stat_of(path).st_ino, inode);
    EXPECT_EQ(stat_of(path).st_nlink, 2u);
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"write", "fsync file", "write", "fsync file"}))
        << "the temporary file is complete before the old one changes";
    EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"other-name.svg", "plan.svg"}));
    ASSERT_TRUE(write_file_atomically(path, "short\n", &why)) << why;
    EXPECT_EQ(read_all(other), "short\n") << "the longer old contents are cut off";
}

TEST_F(SafeSave, a_failed_copy_in_place_keeps_the_whole_drawing_in_the_temporary_file)
{
    ASSERT_EQ(link(path.c_str(), (dir + "/other-name.svg").c_str()), 0);
    // The first sync is on the temporary file, the second on the old file after the copy into it
    // has begun. By then the old contents are gone, so the temporary file must not be removed.
    RecordedCalls failing("fsync", 2);
    EXPECT_FALSE(write_file_atomically(path, NEW, &why));
    EXPECT_NE(why.find("the whole drawing is kept in \u201c.pentari-"), std::string::npos) << why;
    std::vector<std::string> names = entries_of(dir);
    ASSERT_EQ(names.size(), 3u);
    // The temporary file's name starts with a dot and sorts before "other-name.svg" and
    // "plan.svg", so it is the first.
    EXPECT_EQ(read_all(dir + "/" + names[0]), NEW);
}

TEST_F(SafeSave, a_name_of_255_bytes_is_saved)
{
    // 251 letters and the 4 of ".svg" make 255 bytes, the longest name common Linux file systems
    // take. A temporary name built by adding to this one would be too long.
    std::string longest = dir + "/" + std::string(251, 'n') + ".svg";
    ASSERT_TRUE(write_file_atomically(longest, NEW, &why)) << why;
    EXPECT_EQ(read_all(longest), NEW);
}

TEST_F(SafeSave, a_read_only_file_is_refused_even_for_root)
{
    // Root may write to a file whatever its mode, so the refusal has to come from the mode bits
    // and not from a failed open.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(document_file_is_read_only(path));
    EXPECT_FALSE(write_file_atomically(path, NEW, &why));
    EXPECT_EQ(why, "\u201cplan.svg\u201d is read-only");
    EXPECT_EQ(read_all(path), OLD);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_FALSE(document_file_is_read_only(path)) << "writable by its owner";
    EXPECT_TRUE(write_file_atomically(path, NEW, &why)) << why;
}

namespace
{

/* The name of the temporary file of a save to path, as a save killed before its rename
   leaves it. */
std::string temporary_name_of(const std::string &path)
{
    // Makes a whole save to learn the name its temporary file had. The rename has used that file
    // up, so the name is free to plant again, and path holds NEW afterwards.
    std::string why;
    RecordedCalls recorded;
    EXPECT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    return recorded.renamed_from.substr(recorded.renamed_from.rfind('/') + 1);
}

void plant(const std::string &path, int age_seconds)
{
    std::ofstream(path) << "half a drawing";
    // Set after the stream has closed, since writing would renew the modification time. Both the
    // access and the modification time go back by age_seconds.
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age_seconds;
    times[1] = times[0];
    utimes(path.c_str(), times);
}

} // namespace

TEST_F(SafeSave, a_save_clears_the_old_temporary_files_of_saves_to_the_same_file)
{
    std::string stale = temporary_name_of(path);
    ASSERT_EQ(stale.rfind(".pentari-", 0), 0u) << stale;
    // Cuts off the six characters that mkstemp fills in; what stays is common to the saves to this
    // path.
    std::string prefix = stale.substr(0, stale.size() - 6);
    plant(dir + "/" + stale, 3600);
    plant(dir + "/" + prefix + "young1", 0);         /* may be a save in progress */
    plant(dir + "/" + prefix + "longer-name", 3600); /* not a name mkstemp makes */
    plant(dir + "/.pentari-00000000-abcdef", 3600);  /* a save to another file */
    plant(dir + "/.plan.svg.abcdef", 3600);          /* another program's */
    ASSERT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    std::vector<std::string> expected = {".pentari-00000000-abcdef", prefix + "longer-name",
                                         prefix + "young1", ".plan.svg.abcdef", "plan.svg"};
    // Where the prefix sorts against ".pentari-00000000-" depends on the path, so the expected
    // names are sorted as entries_of sorts them.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries_of(dir), expected);
}

TEST_F(SafeSave, a_temporary_file_locked_by_a_save_in_progress_stays)
{
    std::string stale = temporary_name_of(path);
    plant(dir + "/" + stale, 3600);
    /* held as another Pentari's save holds it: a lock through another open is refused */
    int fd = open((dir + "/" + stale).c_str(), O_RDONLY);
    // flock locks belong to the open file and not to the process, so this one stands in the way of
    // the save below although both run in one process. It must be held until the save returns.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(write_file_atomically(path, NEW, &why)) << why;
    close(fd);
    EXPECT_EQ(entries_of(dir), (std::vector<std::string>{stale, "plan.svg"}));
}
