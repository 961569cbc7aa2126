// The written notes of the 24 real songs (engraved by MuseScore 3, rendered into the build) as
// the program recognises them: each song's pages recognised by lyrano_recognize (File >
// Recognize and Save As, a process of its own), the score's MusicXML scored note by note against
// the song's by bench/recognition_score.py (bar, onset, pitch step and duration all the same).
// The LilyPond fixtures of tests/recognition/data/lily are scored against their own MIDI files
// (pitch and onset within a sixteenth, and the duration). Every song's and fixture's matched notes
// and precision are held against a committed baseline that may only get better.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/real_songs.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace song_notes_test {

namespace fs = std::filesystem;
using lytest::RunShell;
using lytest::ShellQuoted;

struct Figures {
    int truth = 0, found = 0, matched = 0;
    // the scorer's further counts, by the names of kHeld; -1 where the baseline has none
    std::vector<int> held;
};

// Counts of the scorer kept besides: notes placed right (bar, onset, step), and held: of them those
// with the right alteration and duration; staff-bars with the right clef, key and time in force; rests and dynamics
// matched.
const char* const kHeld[] = {"notes_placed", "notes_alter_right", "notes_duration_right", "clefs_right",
                             "keys_right",   "times_right",       "rests_matched",        "dynamics_matched"};
constexpr std::size_t kHeldCount = std::size(kHeld);

fs::path BaselineFile() {
    return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "songs" / "note-baseline.txt";
}

// Song name (its first 12 characters) to its figures.
std::map<std::string, Figures> Baseline() {
    std::map<std::string, Figures> out;
    std::ifstream in(BaselineFile());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string song;
        Figures f;
        if (!(fields >> song >> f.truth >> f.found >> f.matched)) continue;
        f.held.assign(kHeldCount, -1);
        for (int& value : f.held)
            if (!(fields >> value)) break;
        out[song] = f;
    }
    return out;
}

// The figures of one song recognised into DIR; false with the reason in ERROR.
bool Measure(const fs::path& program, const lytest::RealSongs::Song& song, const fs::path& dir, Figures* out,
             std::string* error) {
    fs::create_directories(dir);
    const fs::path midi = dir / "recognised.mid";
    RunShell(ShellQuoted(program.string()) + " " + ShellQuoted(midi.string()) + " " +
             ShellQuoted(song.pages.string()) + " > " + ShellQuoted((dir / "recognised.log").string()) +
             " 2>&1");
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".xml") found += " " + ShellQuoted(entry.path().string());
    if (found.empty()) found = " -";
    const fs::path scores = dir / "recognised.score";
    const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/recognition_score.py";
    if (RunShell("python3 " + ShellQuoted(scorer) + " " + ShellQuoted(song.midi.string()) + " - --xml " +
                 ShellQuoted(song.xml.string()) + " --found-xml" + found + " > " +
                 ShellQuoted(scores.string()) + " 2>&1") != 0) {
        std::ifstream in(scores);
        *error = "the scorer failed: " + std::string(std::istreambuf_iterator<char>(in), {});
        return false;
    }
    std::ifstream in(scores);
    std::map<std::string, int> words;
    for (std::string word; in >> word;)
        if (const auto eq = word.find('='); eq != std::string::npos)
            words[word.substr(0, eq)] = std::atoi(word.c_str() + eq + 1);
    out->truth = words["notes_truth"];
    out->found = words["notes_found"];
    out->matched = words["notes_matched"];
    out->held.clear();
    for (const char* name : kHeld) out->held.push_back(words[name]);
    return true;
}

TEST(SongNotes, WrittenNotesHoldTheBaseline) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const std::map<std::string, Figures> baseline = Baseline();
    ASSERT_FALSE(baseline.empty()) << BaselineFile();

    // the songs rendered here, then recognised three at a time
    struct Job {
        std::string name;
        lytest::RealSongs::Song song;
        Figures figures;
        std::string error;
        bool ok = false;
    };
    std::vector<Job> jobs;
    for (const fs::path& source : lytest::RealSongs::Sources()) {
        Job job;
        job.name = source.stem().string().substr(0, 12);
        if (!baseline.count(job.name)) continue;
        std::string error;
        ASSERT_TRUE(lytest::RealSongs::Render(source, &job.song, &error)) << error;
        jobs.push_back(job);
    }
    // a folder of this run's own: test programs may run side by side
    const lytest::TempDir folder;
    const fs::path work = folder.path() / "song-notes";
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < jobs.size();)
                jobs[i].ok =
                    Measure(program, jobs[i].song, work / jobs[i].name, &jobs[i].figures, &jobs[i].error);
        });
    for (std::thread& t : workers) t.join();

    std::string table;
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        ASSERT_TRUE(job.ok) << job.error;
        const Figures& now = job.figures;
        const Figures& was = baseline.at(job.name);
        char line[128];
        std::snprintf(line, sizeof line, "%s %5d %5d %5d", job.name.c_str(), now.truth, now.found,
                      now.matched);
        table += line;
        for (const int value : now.held) table += " " + std::to_string(value);
        table += "\n";
        EXPECT_EQ(now.truth, was.truth);
        // no fewer notes right, and no smaller share of the found notes right
        EXPECT_GE(now.matched, was.matched);
        EXPECT_GE(static_cast<long long>(now.matched) * was.found,
                  static_cast<long long>(was.matched) * now.found)
            << "precision " << now.matched << "/" << now.found << " was " << was.matched << "/" << was.found;
        // the notes placed right only tell what the two after them are shares of
        for (std::size_t i = 1; i < kHeldCount; ++i)
            if (was.held[i] >= 0) EXPECT_GE(now.held[i], was.held[i]) << kHeld[i];
    }
    std::size_t songs = 0;
    for (const auto& entry : baseline) songs += entry.first.rfind("lily/", 0) != 0;
    EXPECT_EQ(jobs.size(), songs);
    // the figures as the baseline file writes them
    std::printf("%s", table.c_str());
}

TEST(SongNotes, LilyPondFixturesHoldTheBaseline) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const std::map<std::string, Figures> baseline = Baseline();
    const fs::path lily = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    // a folder of this run's own: test programs may run side by side
    const lytest::TempDir folder;
    const fs::path work = folder.path() / "lily-notes";
    fs::create_directories(work);
    int held = 0;
    for (const auto& [name, was] : baseline) {
        if (name.rfind("lily/", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++held;
        const std::string fixture = name.substr(5);
        const fs::path midi = work / (fixture + ".mid"), scores = work / (fixture + ".score");
        RunShell(ShellQuoted(program.string()) + " " + ShellQuoted(midi.string()) + " " +
                 ShellQuoted((lily / (fixture + ".tif")).string()) + " > " +
                 ShellQuoted((work / (fixture + ".log")).string()) + " 2>&1");
        const std::string scorer = std::string(LYRANO_SOURCE_DIR) + "/bench/recognition_score.py";
        ASSERT_EQ(RunShell("python3 " + ShellQuoted(scorer) + " " +
                           ShellQuoted((lily / (fixture + ".mid")).string()) + " " +
                           (fs::exists(midi) ? ShellQuoted(midi.string()) : std::string("-")) + " > " +
                           ShellQuoted(scores.string()) + " 2>&1"),
                  0);
        std::ifstream in(scores);
        std::map<std::string, int> words;
        for (std::string word; in >> word;)
            if (const auto eq = word.find('='); eq != std::string::npos)
                words[word.substr(0, eq)] = std::atoi(word.c_str() + eq + 1);
        // with the duration
        const Figures now{words["truth"], words["found"], words["matched_duration"]};
        std::printf("%s %d %d %d\n", name.c_str(), now.truth, now.found, now.matched);
        EXPECT_EQ(now.truth, was.truth);
        EXPECT_GE(now.matched, was.matched);
        EXPECT_GE(static_cast<long long>(now.matched) * was.found,
                  static_cast<long long>(was.matched) * now.found);
    }
    EXPECT_GT(held, 0);
}

}  // namespace song_notes_test
