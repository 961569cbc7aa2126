// The user's data folder and the shipped copies in the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

// The temporary stream is closed at the end of the statement, so the text is in the file when Put
// returns. It creates no folders; the parent must already exist.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DataFiles, UserDataFolderFollowsXdgDataHome) {
    lytest::TempDir dir;
    lytest::ScopedEnv home("HOME", dir.path().c_str());
    {
        lytest::ScopedEnv data("XDG_DATA_HOME", (dir / "share").c_str());
        EXPECT_EQ(ly::GetUserDataFolder(), (dir / "share" / "lyrano").string());
    }
    // A null, empty or relative value counts as no setting, and the folder falls back to the one
    // under HOME, which points into the temporary folder here.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/share"}) {
        lytest::ScopedEnv data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(ly::GetUserDataFolder(), (dir / ".local" / "share" / "lyrano").string());
    }
}

TEST(DataFiles, UserStateFolderFollowsXdgStateHome) {
    lytest::TempDir dir;
    lytest::ScopedEnv home("HOME", dir.path().c_str());
    {
        lytest::ScopedEnv state("XDG_STATE_HOME", (dir / "state").c_str());
        EXPECT_EQ(ly::GetUserStateFolder(), (dir / "state" / "lyrano").string());
    }
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        lytest::ScopedEnv state("XDG_STATE_HOME", unusable);
        EXPECT_EQ(ly::GetUserStateFolder(), (dir / ".local" / "state" / "lyrano").string());
    }
}

TEST(DataFiles, TheUsersCopyComesFirstThenTheShippedOne) {
    lytest::TempDir dir;
    lytest::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    const std::string shipped = ly::GetProgramFolder() + "instemp.dat";  // copied beside the tests
    ASSERT_TRUE(ly::FileExists(shipped));
    // No copy of the user's exists yet, so the search falls through to the program folder.
    EXPECT_EQ(ly::FindDataFile("instemp.dat"), shipped);
    EXPECT_EQ(ly::FindDataFile("INSTEMP.DAT"), shipped);  // names stored by other systems

    const std::string own = (dir / "lyrano" / "instemp.dat").string();
    EXPECT_EQ(ly::UserDataFilePath("instemp.dat"), own);
    // This makes the parent folders, not the file, so Put below has somewhere to write.
    ASSERT_TRUE(ly::MakeFoldersFor(own));
    struct stat st;
    ASSERT_EQ(stat((dir / "lyrano").c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Put(own, "1, 0, 7,\n");
    EXPECT_EQ(ly::FindDataFile("instemp.dat"), own);
    EXPECT_EQ(ly::FindDataFile("Instemp.Dat"), own);

    // Files in subfolders, with either separator.
    EXPECT_EQ(ly::UserDataFilePath("Style\\Rock.lyd"), (dir / "lyrano" / "Style" / "Rock.lyd").string());
    EXPECT_EQ(ly::FindDataFile("Style/Rock.lyd"), ly::GetProgramFolder() + "Style/Rock.lyd");
    ASSERT_TRUE(ly::MakeFoldersFor(ly::UserDataFilePath("Style/Rock.lyd")));
    Put(ly::UserDataFilePath("Style/Rock.lyd"), "x");
    // The answer carries the spelling found on disk, not the one asked for, so the path can be
    // opened on a case-sensitive file system.
    EXPECT_EQ(ly::FindDataFile("style\\rock.LYD"), (dir / "lyrano" / "Style" / "Rock.lyd").string());
}

TEST(DataFiles, NamesOutsideTheDataFoldersNameNoFile) {
    // Absolute paths, drive letters and parent steps are refused by both functions, even when the
    // step is hidden behind a subfolder.
    for (const char* name : {"", "/etc/passwd", "../secret", "Style/../../x", "C:\\x.dat", ".."}) {
        EXPECT_EQ(ly::FindDataFile(name), "") << name;
        EXPECT_EQ(ly::UserDataFilePath(name), "") << name;
    }
    // Two dots inside a name are ordinary characters; only a whole path component of dots climbs
    // out.
    EXPECT_NE(ly::UserDataFilePath("a..b.dat"), "");
}

}  // namespace
