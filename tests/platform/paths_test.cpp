/*
 * Checks the string helpers that split, join and compare paths, then the helpers that consult the
 * disk. The first group runs tables of literal paths through the functions and needs no files. The
 * later tests build a small tree in a temporary folder and ask for it back in Windows spelling,
 * with drive letters, backslashes and the wrong case. Expected results there are spelled as the
 * files were created, so a helper that merely converted separators would fail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

void Touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

// The split falls at the last separator of either kind, so mixed paths such as "C:\a/b.tif" divide
// at the slash. The flag decides whether the folder keeps that separator: "/x" gives "/" with it
// and an empty text without.
TEST(Paths, FolderAndFileNameTable) {
    struct Case {
        const char* path;
        const char* folderWith;
        const char* folderWithout;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Scores\\Song.enf", "C:\\Scores\\", "C:\\Scores", "Song.enf"},
        {"a\\b\\c", "a\\b\\", "a\\b", "c"},
        {"Song.enf", "", "", "Song.enf"},
        {"", "", "", ""},
        {"/home/u/x.enf", "/home/u/", "/home/u", "x.enf"},
        {"C:/a\\b.tif", "C:/a\\", "C:/a", "b.tif"},
        {"C:\\a/b.tif", "C:\\a/", "C:\\a", "b.tif"},
        {"/x", "/", "", "x"},
        {"dir/", "dir/", "dir", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFolderOfPath(c.path, true), c.folderWith);
        EXPECT_EQ(GetFolderOfPath(c.path, false), c.folderWithout);
        EXPECT_EQ(GetFileNameOfPath(c.path), c.name);
    }
    const CString stored = "Pages\\page1.tif";
    EXPECT_EQ(GetFileNameOfPath(stored).Left(5), "page1");
    EXPECT_EQ(GetFolderOfPath(stored, false), "Pages");
}

// A dot counts only inside the last component and not as its first character, so "a.b/c" and
// ".profile" have no extension. A closing dot is removed even though the extension after it is
// empty: "name." becomes "name".
TEST(Paths, ExtensionTable) {
    struct Case {
        const char* path;
        const char* ext;
        const char* without;
    };
    const Case cases[] = {
        {"Song.ENF", "ENF", "Song"},  {"x.tar.gz", "gz", "x.tar"},
        {"a.b/c", "", "a.b/c"},       {"dir.x\\file", "", "dir.x\\file"},
        {".profile", "", ".profile"}, {"Style\\Default.lyd", "lyd", "Style\\Default"},
        {"name.", "", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ly::GetExtension(c.path), c.ext);
        EXPECT_EQ(ly::RemoveExtension(c.path), c.without);
    }
    EXPECT_EQ(ly::ReplaceExtension("Style\\Default.lyd", "lyp"), "Style\\Default.lyp");
    // The new extension may come with or without its dot, and an empty one removes the old
    // extension together with the dot.
    EXPECT_EQ(ly::ReplaceExtension("a", ".mid"), "a.mid");
    EXPECT_EQ(ly::ReplaceExtension("a.mid", ""), "a");
    EXPECT_TRUE(ly::HasExtension("S.Enf", ".enf"));
    EXPECT_TRUE(ly::HasExtension("S.Enf", "ENF"));
    EXPECT_FALSE(ly::HasExtension("S.enfx", "enf"));
}

TEST(Paths, EqualityIgnoresCaseAndSeparatorKind) {
    EXPECT_TRUE(ly::PathsEqualNoCase("C:\\Music\\A.enf", "c:/music/a.ENF"));
    EXPECT_FALSE(ly::PathsEqualNoCase("a/b", "a/c"));
    // Both texts are two characters long, so the difference has to be found by comparing 'b' with
    // the separator, not by length.
    EXPECT_FALSE(ly::PathsEqualNoCase("ab", "a/"));
    EXPECT_FALSE(ly::PathsEqualNoCase("a/b", "a/b/"));
    EXPECT_TRUE(ly::EqualsNoCase("Settings", "SETTINGS"));
}

TEST(Paths, JoinAndNormalize) {
    EXPECT_EQ(ly::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(ly::JoinPath("/a/", "\\b"), "/a/b");
    EXPECT_EQ(ly::JoinPath("", "b"), "b");
    EXPECT_EQ(ly::NormalizeSeparators("Style\\x\\y.lyd"), "Style/x/y.lyd");
}

TEST(Paths, ProgramFolderHoldsTheRunningProgram) {
    std::string exe = ly::GetModuleFilePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_TRUE(ly::FileExists(exe));
    // Plain concatenation gives the full path back, which requires the program folder to end with
    // its separator.
    EXPECT_EQ(ly::GetProgramFolder() + GetFileNameOfPath(exe), exe);
    EXPECT_EQ(GetProgramFilePath("SysTempl.dat"), ly::GetProgramFolder() + "SysTempl.dat");
}

TEST(Paths, StoredWindowsPathsBecomeUsable) {
    lytest::TempDir dir;
    std::filesystem::create_directories(dir / "Scores");
    std::filesystem::create_directories(dir / "Style");
    Touch(dir / "Scores" / "Song.ENF");
    Touch(dir / "Style" / "Default.lyd");
    const std::string root = dir.path().string();
    // A root of "/t/d" becomes "C:/t/d" here and "C:\t\d" after the loop, the form in which a
    // Windows program would have stored it.
    const std::string winRoot = "C:" + ly::NormalizeSeparators(root);
    std::string backslashed = winRoot;
    for (char& c : backslashed)
        if (c == '/') c = '\\';

    EXPECT_EQ(ly::ToUsablePath(backslashed + "\\scores\\song.enf"), root + "/Scores/Song.ENF");
    EXPECT_EQ(ly::ToUsablePath(root + "/Scores/Song.ENF"), root + "/Scores/Song.ENF");
    EXPECT_EQ(ly::ToUsablePath("Style\\default.LYD", root), root + "/Style/Default.lyd");
    // A drive letter without a separator after it marks a relative path: the "c:" is dropped and
    // the rest is looked up below the given root.
    EXPECT_EQ(ly::ToUsablePath("c:STYLE\\Default.lyd", root), root + "/Style/Default.lyd");
    // Parts that cannot be matched are kept as written.
    EXPECT_EQ(ly::ToUsablePath(backslashed + "\\Scores\\Missing\\A.enf"), root + "/Scores/Missing/A.enf");
    EXPECT_EQ(ly::ToUsablePath("D:\\Nowhere\\x.enf"), "/Nowhere/x.enf");
    EXPECT_EQ(ly::ToUsablePath(""), "");

    // Unlike ToUsablePath, this search answers with an empty text when a part has no match.
    EXPECT_EQ(ly::FindPathNoCase(root + "/SCORES/song.enf"), root + "/Scores/Song.ENF");
    EXPECT_EQ(ly::FindPathNoCase(root + "/Scores/Other.enf"), "");
}

// Needs a file system that tells case apart, as otherwise both calls of Touch would make the same
// file. "A.txt" equals neither name exactly and matches both without case; "A.TXT" wins because
// 'A' (65) sorts before 'a' (97).
TEST(Paths, CaseMatchPrefersExactThenFirstByName) {
    lytest::TempDir dir;
    Touch(dir / "a.txt");
    Touch(dir / "A.TXT");
    const std::string root = dir.path().string();
    EXPECT_EQ(ly::ToUsablePath(root + "/a.txt"), root + "/a.txt");
    EXPECT_EQ(ly::ToUsablePath(root + "/A.txt"), root + "/A.TXT");
}

}  // namespace
