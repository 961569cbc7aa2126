/*
 * Runs the GoogleTest suite inside one application: the private folders are set up during static
 * initialisation, then main parses the test flags, starts the application, runs the tests and
 * shuts it down. The one test here checks that the environment, the platform's folder functions
 * and the profile store really use that private setup.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/app.h"
#include "platform/datafiles.h"
#include "platform/profile.h"
#include "tests/support/private_folders.h"

namespace {

namespace fs = std::filesystem;

// Made before the static objects of every other file of the program.
__attribute__((init_priority(101))) lytest::PrivateFolders g_folders;

bool Inside(const fs::path& path, const fs::path& folder) {
    auto rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    // The folder itself gives "." and counts as inside, while /tmp/b against /tmp/a gives "../b"
    // and does not. An empty result means that no relative path exists.
    return !rel.empty() && *rel.begin() != "..";
}

TEST(TestIsolation, ProgramStartsWithPrivateFoldersAndAMemoryProfile) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* state = std::getenv("XDG_STATE_HOME");
    ASSERT_TRUE(config && data && state);
    EXPECT_TRUE(Inside(config, g_folders.Root()));
    EXPECT_TRUE(Inside(data, g_folders.Root()));
    EXPECT_TRUE(Inside(state, g_folders.Root()));
    EXPECT_TRUE(Inside(ly::GetUserConfigFolder(), g_folders.Root()));
    EXPECT_TRUE(Inside(ly::GetUserStateFolder(), g_folders.Root()));
    EXPECT_TRUE(Inside(ly::GetProfileFilePath(), g_folders.Root()));
    EXPECT_NE(dynamic_cast<ly::MemoryProfileStore*>(ly::GetProfileStore().get()), nullptr);
    EXPECT_EQ(dynamic_cast<ly::IniProfileStore*>(ly::GetProfileStore().get()), nullptr);
}

}  // namespace

// SANE's test backend loses its reader's buffer when a scan is cancelled in the middle; that
// memory is the backend's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so the application gets only the
    // rest.
    ly::InitTestApplication(argc, argv);
    int rc = RUN_ALL_TESTS();
    ly::ShutdownApplication();
    return rc;
}
