#pragma once
// A LilyPond fixture recognised as a musician does it (lyrano_recognize: its pages in, the MIDI
// file out), the notes of that MIDI scored against the fixture's own MIDI by the benchmark's scorer.
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace lytest {

// The recogniser built beside the tests, or an empty path when it is not there.
inline std::filesystem::path RecogniserBesideTests() {
    std::error_code ec;
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    return std::filesystem::exists(program) ? program : std::filesystem::path();
}

// The scorer's NAME=VALUE words (truth, found, matched ...) for fixture NAME's recognised MIDI;
// empty when the recogniser wrote no MIDI file.
inline std::map<std::string, double> ScoreRecognisedFixture(const std::filesystem::path& program,
                                                            const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path lily = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    const TempDir folder;
    const fs::path midi = folder.path() / (name + ".mid");
    RunShell(ShellQuoted(program.string()) + " " + ShellQuoted(midi.string()) + " " +
             ShellQuoted((lily / (name + ".tif")).string()) + " > " +
             ShellQuoted((folder.path() / (name + ".log")).string()) + " 2>&1");
    if (!fs::exists(midi)) return {};
    const fs::path scores = folder.path() / (name + ".score");
    const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/recognition_score.py";
    if (RunShell("python3 " + ShellQuoted(scorer) + " " + ShellQuoted((lily / (name + ".mid")).string()) +
                 " " + ShellQuoted(midi.string()) + " > " + ShellQuoted(scores.string()) + " 2>&1") != 0)
        return {};
    return ScoreWords(ReadTextFile(scores));
}

}  // namespace lytest
