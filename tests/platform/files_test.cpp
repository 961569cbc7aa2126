/*
 * Exercises file handling on the real file system inside temporary folders: atomic replacement,
 * temporary files, wildcard listing, creating and deleting, and deciding whether two paths mean
 * one file. Contents and permission bits are read back with standard calls, while names come from
 * the folder listing that is itself under test. After a write or a provoked failure, the tests
 * compare the folder's names with the expected ones to detect leftovers. Some tests change the
 * umask or the environment, which belong to the whole process, so they can't share it with tests
 * on other threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace files_test {

// Gives empty text for a file that can't be opened, so a comparison with non-empty contents also
// proves that the file exists.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Put(const std::filesystem::path& p, const std::string& text) {
    // The stream is a temporary and closes at the end of the statement, so the text has left its
    // buffer before the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const ly::FolderEntry& e : ly::ListFolder(folder.string(), "*")) out.push_back(e.name);
    return out;
}

unsigned Mode(const std::filesystem::path& p) {
    struct stat st;
    // The mask drops the file type and keeps the permission, set-id and sticky bits. 0xFFFF lies
    // outside that mask, so a failed stat can't equal an expected mode.
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

TEST(AtomicWrite, CreatesAndReplacesKeepingPermissions) {
    lytest::TempDir dir;
    const auto target = dir / "Song.enf";
    std::string error;
    // With 027 a new file gets 0666 & ~027 = 0640. That differs from the 0644 of the usual 022 and
    // from the 0600 of a private temporary file, so the result shows that the umask was applied.
    umask(027);
    ASSERT_TRUE(ly::AtomicWriteFile(target.string(), std::string_view("first"), &error)) << error;
    umask(022);
    EXPECT_EQ(Slurp(target), "first");
    EXPECT_EQ(Mode(target), 0640u);  // a new file: 0666 less the umask

    // Under the umask now set, a new file would get 0644, so 0604 afterwards can only have been
    // taken over from the old file.
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(ly::AtomicWriteFile(target.string(), std::string_view("second"), &error)) << error;
    EXPECT_EQ(Mode(target), 0604u);

    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // Covers the overload for bytes. The leading zero and the explicit length of 4 below reveal a
    // write that stops at a terminator.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF};
    ASSERT_TRUE(ly::AtomicWriteFile(target.string(), bytes, &error)) << error;
    EXPECT_EQ(Slurp(target), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(Mode(target), 0640u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Song.enf"});
}

TEST(AtomicWrite, FailureAtAnyStageKeepsTheOldFile) {
    for (ly::AtomicWriteStage stage : {ly::AtomicWriteStage::Create, ly::AtomicWriteStage::Write,
                                       ly::AtomicWriteStage::Sync, ly::AtomicWriteStage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        lytest::TempDir dir;
        const auto target = dir / "Song.enf";
        Put(target, "old contents");
        // The hook makes the stage it returns true for fail, and the stages before it really run.
        // At Rename a complete temporary file therefore exists and has to be removed.
        ly::ScopedService<ly::AtomicWriteFailureService> failing(
            [stage](ly::AtomicWriteStage s) { return s == stage; });
        std::string error;
        EXPECT_FALSE(ly::AtomicWriteFile(target.string(), std::string_view("new"), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Slurp(target), "old contents");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Song.enf"});
    }
}

TEST(AtomicWrite, RefusedTargetsLeaveNothingBehind) {
    lytest::TempDir dir;
    std::filesystem::create_directories(dir / "Folder.enf");
    // The file inside lets the test see that the refused write did not replace or empty the
    // folder.
    Put(dir / "Folder.enf" / "inside", "kept");
    std::string error;
    // A folder as target.
    EXPECT_FALSE(ly::AtomicWriteFile((dir / "Folder.enf").string(), std::string_view("x"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp(dir / "Folder.enf" / "inside"), "kept");
    // A name longer than the file system allows: the rename fails, the temporary file goes.
    EXPECT_FALSE(ly::AtomicWriteFile((dir / std::string(300, 'n')).string(), std::string_view("x")));
    // A missing folder.
    EXPECT_FALSE(ly::AtomicWriteFile((dir / "missing" / "a.enf").string(), std::string_view("x")));
    // Neither the overlong name nor the missing folder may add an entry. Those two calls also show
    // that the error pointer may be left out.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Folder.enf"});
}

TEST(AtomicWrite, WriterWithoutCommitChangesNothing) {
    lytest::TempDir dir;
    const auto target = dir / "a.lyd";
    Put(target, "old");
    {
        // The inner block ends the writer's life without a commit; its destructor has to discard
        // the temporary file.
        ly::AtomicFileWriter writer(target.string());
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(writer.Write(std::string_view("partial")));
        // The temporary file must lie beside its target, because a rename is atomic only within
        // one file system.
        EXPECT_EQ(GetFolderOfPath(writer.TempPath()), dir.path().string() + "/");
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.lyd"});

    ly::AtomicFileWriter writer(target.string());
    EXPECT_TRUE(writer.Write(std::string_view("one ")));
    EXPECT_TRUE(writer.Write(std::string_view("two")));
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(Slurp(target), "one two");
    // The first commit finished the writer's work, so a second one reports failure rather than
    // replacing the file again.
    EXPECT_FALSE(writer.Commit());
}

TEST(AtomicWrite, SymbolicLinkTargetReplacesTheLinkedFile) {
    lytest::TempDir dir;
    Put(dir / "real.enf", "old");
    std::filesystem::create_symlink(dir / "real.enf", dir / "link.enf");
    ASSERT_TRUE(ly::AtomicWriteFile((dir / "link.enf").string(), std::string_view("new")));
    // A rename onto the link's own path would turn the link into a plain file, so the writer has
    // to follow the link and replace what it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.enf"));
    EXPECT_EQ(Slurp(dir / "real.enf"), "new");
}

TEST(TempFiles, UniqueUserOnlyFilesInTheTempFolder) {
    lytest::TempDir dir;
    std::string a = ly::CreateTempFile("LY_", "", dir.path().string());
    std::string b = ly::CreateTempFile("LY_", ".mid", dir.path().string());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(GetFileNameOfPath(a).rfind("LY_", 0), 0u);
    EXPECT_TRUE(ly::HasExtension(b, "mid"));
    EXPECT_EQ(ly::GetFileSize(a), 0);
    EXPECT_EQ(Mode(a), 0600u);
    // A prefix with a slash could place the file outside the folder; it is refused with an empty
    // name.
    EXPECT_EQ(ly::CreateTempFile("../LY_"), "");

    {
        lytest::ScopedEnv tmp("TMPDIR", dir.path().c_str());
        EXPECT_EQ(ly::GetTempFolder(), dir.path().string() + "/");
        std::string c = ly::CreateTempFile("LY_");
        EXPECT_EQ(GetFolderOfPath(c), dir.path().string() + "/");
        // A folder that doesn't exist is not passed on to callers: the result falls back to /tmp,
        // with the closing slash that the other results carry too.
        setenv("TMPDIR", "/no/such/folder", 1);
        EXPECT_EQ(ly::GetTempFolder(), "/tmp/");
    }
    lytest::ScopedEnv temp("TEMP", nullptr);
    EXPECT_EQ(ly::GetTempFolderFromEnvironment("TEMP"), "/tmp/");
    setenv("TEMP", dir.path().c_str(), 1);
    EXPECT_EQ(ly::GetTempFolderFromEnvironment("TEMP"), dir.path().string() + "/");
}

TEST(Folders, ListWithWildcard) {
    lytest::TempDir dir;
    Put(dir / "a.lyd", "");
    Put(dir / "B.LYD", "");
    Put(dir / "c.txt", "");
    Put(dir / "noext", "");
    std::filesystem::create_directories(dir / "d.lyd");
    // Matching ignores case, but sorting goes by byte value: B is 0x42 and a is 0x61, so B.LYD
    // comes first. A folder is matched by its name like a file.
    auto lyd = ly::ListFolder(dir.path().string(), "*.lyd");
    ASSERT_EQ(lyd.size(), 3u);
    EXPECT_EQ(lyd[0].name, "B.LYD");
    EXPECT_EQ(lyd[1].name, "a.lyd");
    EXPECT_EQ(lyd[2].name, "d.lyd");
    EXPECT_FALSE(lyd[0].isFolder);
    EXPECT_TRUE(lyd[2].isFolder);
    // Five entries include noext: this pattern also takes names without a dot.
    EXPECT_EQ(ly::ListFolder(dir.path().string(), "*.*").size(), 5u);
    EXPECT_TRUE(ly::ListFolder((dir / "missing").string(), "*").empty());

    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A pattern must cover the whole name, so x.lydx fails, and a question mark stands for exactly
    // one character, so ac fails. An empty pattern doesn't match a non-empty name.
    const Case cases[] = {
        {"TWAIN_32.DLL", "twain*.dll", true},
        {"x.lyd", "*.lyd", true},
        {"x.lydx", "*.lyd", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.c", true},
        {"", "*", true},
        {"abc", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ly::MatchWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(Folders, CreateExistsDelete) {
    lytest::TempDir dir;
    const auto style = dir / "Style";
    EXPECT_TRUE(ly::CreateFolder(style.string()));
    // An existing folder counts as success, so callers needn't check first.
    EXPECT_TRUE(ly::CreateFolder(style.string()));
    EXPECT_TRUE(ly::FolderExists(style.string()));
    EXPECT_FALSE(ly::FileExists(style.string()));
    EXPECT_TRUE(ly::CreateFolders((dir / "x" / "y" / "z").string(), 0700));
    EXPECT_EQ(Mode(dir / "x" / "y" / "z"), 0700u);
    Put(style / "a.lyd", "abc");
    EXPECT_TRUE(ly::FileExists((style / "a.lyd").string()));
    EXPECT_EQ(ly::GetFileSize((style / "a.lyd").string()), 3);
    EXPECT_EQ(ly::ReadFileBytes((style / "a.lyd").string()), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // The file has 3 bytes and the limit is 2: the result is empty, not the first 2 bytes.
    EXPECT_FALSE(ly::ReadFileBytes((style / "a.lyd").string(), 2).has_value());
    EXPECT_TRUE(ly::DeleteFile((style / "a.lyd").string()));
    EXPECT_FALSE(ly::DeleteFile((style / "a.lyd").string()));
    // The folder is empty by now, so the C library's remove would delete it; DeleteFile must still
    // refuse it.
    EXPECT_FALSE(ly::DeleteFile(style.string()));
    EXPECT_FALSE(ly::FileExists((style / "a.lyd").string()));
}

TEST(Folders, SameFileByIdentityNotByName) {
    lytest::TempDir dir;
    // These two names must be separate files, so the test needs a file system that distinguishes
    // case.
    Put(dir / "Score.enf", "a");
    Put(dir / "score.enf", "b");
    std::filesystem::create_symlink(dir / "Score.enf", dir / "link.enf");
    const std::string score = (dir / "Score.enf").string();
    struct Case {
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {score, true},
        {(dir / "score.enf").string(), false},       // differs in case only: another file
        {(dir / "link.enf").string(), true},         // through a symbolic link
        {(dir / "." / "Score.enf").string(), true},  // through "./"
        {(dir / "SCORE.ENF").string(), false},       // missing: its path differs
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ly::IsSameFile(score, c.other), c.same) << c.other;
    // Two paths of files that do not exist yet are the same when their paths are.
    EXPECT_TRUE(ly::IsSameFile((dir / "new.enf").string(), (dir / "." / "new.enf").string()));
    // Neither file exists, so there is no identity to compare and the spelling decides, case
    // included.
    EXPECT_FALSE(ly::IsSameFile((dir / "new.enf").string(), (dir / "New.enf").string()));
}

}  // namespace files_test
