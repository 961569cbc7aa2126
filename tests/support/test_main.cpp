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

namespace {

namespace fs = std::filesystem;

// A test program never sees the user's own settings or data: before anything else runs it
// gets fresh config, data and state folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME)
// under a temporary folder of its own, removed when it ends, and an in-memory profile.
class PrivateFolders {
public:
    PrivateFolders() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "lytest-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("lytest: cannot make a private folder");
            std::abort();
        }
        root_ = pattern;
        config_ = root_ / "config";
        data_ = root_ / "data";
        state_ = root_ / "state";
        fs::create_directories(config_);
        fs::create_directories(data_);
        fs::create_directories(state_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("XDG_STATE_HOME", state_.c_str(), 1);
        ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    }
    ~PrivateFolders() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const fs::path& Root() const { return root_; }

private:
    fs::path root_, config_, data_, state_;
};

// Made before the static objects of every other file of the program.
__attribute__((init_priority(101))) PrivateFolders g_folders;

bool Inside(const fs::path& path, const fs::path& folder) {
    auto rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ly::InitTestApplication(argc, argv);
    int rc = RUN_ALL_TESTS();
    ly::ShutdownApplication();
    return rc;
}
