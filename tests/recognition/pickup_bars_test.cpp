// A song that starts on an upbeat: its first bar plays as long as it is written, so every later
// note of the recognised MIDI falls where the engraved song's own MIDI has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace pickup_bars_test {

namespace fs = std::filesystem;

TEST(PickupBars, ARecognisedUpbeatKeepsEveryLaterNoteOnItsBeat) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const fs::path lily = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    const lytest::TempDir folder;
    const fs::path midi = folder.path() / "pickup.mid";
    lytest::RunShell(lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted(midi.string()) + " " +
                     lytest::ShellQuoted((lily / "pickup.tif").string()) + " > " +
                     lytest::ShellQuoted((folder.path() / "pickup.log").string()) + " 2>&1");
    ASSERT_TRUE(fs::exists(midi));
    const fs::path scores = folder.path() / "pickup.score";
    const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/recognition_score.py";
    ASSERT_EQ(lytest::RunShell("python3 " + lytest::ShellQuoted(scorer) + " " +
                               lytest::ShellQuoted((lily / "pickup.mid").string()) + " " +
                               lytest::ShellQuoted(midi.string()) + " > " +
                               lytest::ShellQuoted(scores.string()) + " 2>&1"),
              0);
    std::ifstream in(scores);
    std::map<std::string, int> words;
    for (std::string word; in >> word;)
        if (const auto eq = word.find('='); eq != std::string::npos)
            words[word.substr(0, eq)] = std::atoi(word.c_str() + eq + 1);
    // the upbeat g, then c e g | e c | d b | c: nine notes, each at its own time and pitch
    EXPECT_EQ(words["truth"], 9);
    EXPECT_EQ(words["found"], 9);
    EXPECT_EQ(words["matched"], 9);
}

}  // namespace pickup_bars_test
