// The clef, key and time at the start of a stave are signs, not notes: the first bar of every
// system plays only its written notes, so each system starts on its beat with the notes the
// engraver wrote there, and the song has as many notes as it was written with.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/outside_readers.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace opening_signs_test {

namespace fs = std::filesystem;

// The pitches sounding from ONSET (480 ticks a quarter) in NOTES.
std::multiset<int> PitchesAt(const std::vector<lytest::PlayedNote>& notes, int onset) {
    std::multiset<int> pitches;
    for (const lytest::PlayedNote& n : notes)
        if (n.onset == onset) pitches.insert(n.pitch);
    return pitches;
}

TEST(OpeningSigns, EverySystemStartsWithItsWrittenNotesOnly) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    if (std::system((std::string(lytest::kPython) + " -c 'import mido' > /dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "python3-mido is not installed";
    const fs::path lily = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    struct Case {
        const char* fixture;
        std::vector<int> systemStarts;  // onsets of the systems' first beats
    };
    // a voice over a piano, three sharps and 3/4, two systems of four bars (12 quarters); a lone
    // stave with three sharps and 4/4 (no barline opens it)
    const Case cases[] = {{"opening-signs", {0, 4 * 3 * 480}}, {"keys-a", {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const lytest::TempDir folder;
        const fs::path midi = folder / "found.mid";
        const std::string command =
            lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted(midi.string()) + " " +
            lytest::ShellQuoted((lily / (std::string(c.fixture) + ".tif")).string()) + " > " +
            lytest::ShellQuoted((folder / "recognize.log").string()) + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string error;
        const lytest::TempDir truthDir, foundDir;
        const auto truth =
            lytest::ReadNotesWithMido((lily / (std::string(c.fixture) + ".mid")).string(), truthDir, error);
        ASSERT_FALSE(truth.empty()) << error;
        const auto found = lytest::ReadNotesWithMido(midi.string(), foundDir, error);
        ASSERT_FALSE(found.empty()) << error;
        EXPECT_EQ(found.size(), truth.size());
        for (const int onset : c.systemStarts) {
            ASSERT_FALSE(PitchesAt(truth, onset).empty()) << onset;
            EXPECT_EQ(PitchesAt(found, onset), PitchesAt(truth, onset)) << "the system starting at " << onset;
        }
    }
}

}  // namespace opening_signs_test
