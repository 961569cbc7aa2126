/*
 * Checks how a file type is registered with a Linux desktop: a MIME package and a desktop entry
 * are written under the user's data folder, then an update of the desktop's caches is requested.
 * The fixture points XDG_DATA_HOME at a temporary folder and records update requests, so tests can
 * compare both the files and the number of requests. The last test runs the desktop's real tools
 * instead and waits for their result.
 */
#include "platform/file_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as empty text, which lets the last test poll for files that
// don't exist yet.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private data folder and a recorder in place of the desktop's cache tools.
class FileTypes : public ::testing::Test {
protected:
    lytest::TempDir data_;
    // The order of these members matters: the folder must exist before its path is exported, and
    // the vector before the hook that fills it. Destruction runs in reverse, so the hook is gone
    // before the vector.
    lytest::ScopedEnv env_{"XDG_DATA_HOME", data_.path().c_str()};
    std::vector<std::string> updates_;
    ly::ScopedService<ly::DesktopCacheUpdateService> hook_{
        [this](const std::string& folder) { updates_.push_back(folder); }};

    fs::path Package() const { return data_ / "mime/packages/lyrano-enffile.xml"; }
    fs::path Entry() const { return data_ / "applications/lyrano-enffile.desktop"; }
};

TEST_F(FileTypes, ScoreTemplateWritesMimeTypeAndDesktopEntry) {
    ASSERT_TRUE(RegisterFileType(129, 1, nullptr));
    EXPECT_EQ(Slurp(Package()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-enffile\">\n"
              "    <comment>Enhanced Notation Format</comment>\n"
              "    <glob pattern=\"*.enf\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    // The Exec line names the running test program, so its path is asked for here. The plain
    // comparison holds while that path has no character that Exec quoting changes, such as a
    // dollar sign.
    const std::string exe = ly::GetModuleFilePath();
    EXPECT_EQ(Slurp(Entry()),
              "[Desktop Entry]\nType=Application\nName=Lyrano\nComment=Enhanced Notation Format\n"
              "Exec=\"" +
                  exe +
                  "\" %f\nMimeType=application/x-enffile;\nNoDisplay=true\n"
                  "Terminal=false\n");
    // Two files were written, but one request is made, and it names the data folder above both.
    EXPECT_EQ(updates_, std::vector<std::string>{data_.path().string()});

    // Registering again at the next start changes nothing and runs no tool.
    ASSERT_TRUE(RegisterFileType(129, 1, nullptr));
    EXPECT_EQ(updates_.size(), 1u);
    // A changed entry is written again.
    std::ofstream(Entry()) << "[Desktop Entry]\n";
    ASSERT_TRUE(RegisterFileType(129, 1, nullptr));
    // The package was still up to date; one differing file is enough for a second request.
    EXPECT_EQ(updates_.size(), 2u);
    EXPECT_NE(Slurp(Entry()).find("MimeType=application/x-enffile;"), std::string::npos);
}

TEST_F(FileTypes, WithoutTypeNameNothingIsWritten) {
    // The first call passes an empty type name directly, the second a string number that yields
    // none. Both must be refused before any folder is created.
    EXPECT_FALSE(ly::RegisterFileType(ly::FileTypeRegistration{".enf", "", "x", "/bin/true"}));
    EXPECT_FALSE(RegisterFileType(0xFFFFFF0u, 1, nullptr));  // no such string
    EXPECT_FALSE(fs::exists(data_ / "mime"));
    EXPECT_FALSE(fs::exists(data_ / "applications"));
    EXPECT_TRUE(updates_.empty());
}

TEST_F(FileTypes, TextsAreQuotedForTheirFiles) {
    ly::FileTypeRegistration reg{"", "my type/x", "A <b> & \"c\"", "/opt/my $dir/50%\\lyrano"};
    // The blank and the slash both become underscores, since a slash would add a further level to
    // the MIME name.
    EXPECT_EQ(ly::MimeTypeName(reg), "application/x-my_type_x");
    const std::string package = ly::MimePackageText(reg);
    EXPECT_NE(package.find("<comment>A &lt;b&gt; &amp; &quot;c&quot;</comment>"), std::string::npos);
    EXPECT_EQ(package.find("<glob"), std::string::npos);  // no extension, no pattern
    const std::string entry = ly::DesktopEntryText(reg);
    // Exec: quoted, '$' and '\' escaped, '%' doubled; then the value's backslashes doubled.
    EXPECT_NE(entry.find("Exec=\"/opt/my \\\\$dir/50%%\\\\\\\\lyrano\" %f\n"), std::string::npos) << entry;
}

TEST_F(FileTypes, FailedWriteEndsTheRegistration) {
    fs::create_directories(data_ / "mime");
    // A plain file in the folder's place makes the write fail for any user, whereas permission
    // bits would not stop root.
    std::ofstream(data_ / "mime/packages") << "a file where a folder should be";
    EXPECT_FALSE(RegisterFileType(129, 1, nullptr));
    // The package comes first, so its failure must leave no desktop entry for a type the desktop
    // doesn't know.
    EXPECT_FALSE(fs::exists(Entry()));
}

// With the desktop's own tools the type becomes known by its extension; they run while the
// registration has already returned.
TEST(FileTypesDesktop, SystemMimeDatabaseLearnsTheExtension) {
    if (std::system("command -v update-mime-database > /dev/null 2>&1") != 0 ||
        std::system("command -v update-desktop-database > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the desktop's cache tools are not installed";
    lytest::TempDir data;
    lytest::ScopedEnv env("XDG_DATA_HOME", data.path().c_str());
    // With a null service in place of a recorder, the real tools do the work.
    ly::ScopedService<ly::DesktopCacheUpdateService> none(nullptr);
    ASSERT_TRUE(RegisterFileType(129, 1, nullptr));
    const fs::path globs = data / "mime/globs2", desktop = data / "applications/mimeinfo.cache";
    // Two separate tools write these two caches, so one being ready says nothing about the other.
    const auto known = [&] {
        return Slurp(globs).find("application/x-enffile:*.enf") != std::string::npos &&
               Slurp(desktop).find("application/x-enffile=lyrano-enffile.desktop") != std::string::npos;
    };
    // Polls every 10 ms and stops at the first success; 2000 rounds allow about 20 seconds before
    // the check below fails with both files' contents.
    for (int i = 0; i < 2000 && !known(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(known()) << Slurp(globs) << Slurp(desktop);
}

}  // namespace
