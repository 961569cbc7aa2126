// A score rendered to MIDI and written as a Standard MIDI File reads in another library (mido)
// as the notes the score plays: keys, channels, starts and lengths in beats, through a repeat
// with first and second endings, a tie across a bar line and a tempo mark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midifilewriter.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/tempo_marks.h"
#include "tests/performance/linked_score.h"

namespace independent_reader_test {

namespace fs = std::filesystem;
using perftest::LinkedScore;

const char* kPython = "/usr/bin/python3";

bool HaveMido() {
    return fs::exists(kPython) &&
           std::system((std::string(kPython) + " -c 'import mido' 2>/dev/null").c_str()) == 0;
}

// The script's exit status and what it printed.
int RunCheck(const std::string& midiPath, const std::string& jsonPath, std::string& output) {
    const std::string script = std::string(LYRANO_SOURCE_DIR) + "/tests/performance/data/smf_notes.py";
    FILE* pipe =
        popen((std::string(kPython) + " " + script + " " + midiPath + " " + jsonPath + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kWhole = CDurationChunk::kWhole;
constexpr int kHalf = CDurationChunk::kHalf;
constexpr int kQuarter = CDurationChunk::kQuarter;

// Steps of a staff without a clef: the bottom line sounds E4 (64), each step a white key.
constexpr std::int32_t Step(std::int32_t position) { return 0x88000 + position; }
constexpr std::int32_t kC3 = Step(-9), kE3 = Step(-7), kF3 = Step(-6), kG3 = Step(-5);
constexpr std::int32_t kG4 = Step(2), kC5 = Step(5), kD5 = Step(6), kE5 = Step(7), kF5 = Step(8),
                       kG5 = Step(9);

struct Note {
    int key, channel;
    double start, length;  // beats
};

// Two staves in 4/4 (channels 0 and 1), five bars: A |: B [1. C :| [2. D ] E, played
// A B C B D E; the upper staff ties its last note of D into E; D starts with a quarter at 90.
TEST(IndependentReader, ReadsTheWrittenFileAsTheScorePlays) {
    if (!HaveMido()) GTEST_SKIP() << "python3-mido is not installed";
    LinkedScore s(2, 5);
    s.AddTime(0, 4, 4);
    s.AddRepeatWithTwoEndings();

    auto* mark = new CTempoMarkChunk(++s.grid.doc.counter);
    mark->SetTempo(4, 0, 90, true);
    mark->AttachToMeasure(s.Measure(0, 3));

    struct Placed {
        int staff, bar;
        std::int32_t position;
        int type;
        std::int32_t step;
    };
    const Placed placed[] = {
        {0, 0, 0x0000, kQuarter, kC5}, {0, 0, 0x2000, kQuarter, kD5}, {0, 0, 0x4000, kHalf, kE5},
        {0, 1, 0x0000, kWhole, kF5},   {0, 2, 0x0000, kHalf, kG5},    {0, 2, 0x4000, kHalf, kE5},
        {0, 3, 0x0000, kHalf, kD5},    {0, 3, 0x4000, kHalf, kC5},    {0, 4, 0x0000, kQuarter, kC5},
        {0, 4, 0x2000, kQuarter, kG4}, {0, 4, 0x4000, kHalf, kC5},    {1, 0, 0x0000, kWhole, kC3},
        {1, 1, 0x0000, kHalf, kF3},    {1, 1, 0x4000, kHalf, kG3},    {1, 2, 0x0000, kWhole, kE3},
        {1, 3, 0x0000, kWhole, kG3},   {1, 4, 0x0000, kWhole, kC3},
    };
    std::vector<CStemChunk*> chords;
    for (const Placed& p : placed) {
        chords.push_back(s.AddChord(p.staff, p.bar, p.position, p.type, {p.step}));
        ASSERT_NE(chords.back(), nullptr);
    }
    for (int staff = 0; staff < 2; ++staff) {
        for (int bar = 0; bar < 5; ++bar) s.Measure(staff, bar)->RecomputeTimes();
        CMidiInstrument* instrument = s.grid.Staff(staff)->GetVoiceInstrument(0);
        ASSERT_NE(instrument, nullptr);
        instrument->SetChannel(staff);
    }
    s.Transaction().Begin(0);
    ASSERT_NE(chords[7]->GetNotes().front()->CreateTieToNext(s.Transaction(), false), nullptr);
    s.Transaction().End();
    s.Link();

    const std::string stem = ::testing::TempDir() + std::to_string(::getpid()) + "-independent";
    s.midi.SetFileFormat(1);
    ASSERT_TRUE(CMidiFileWriter(&s.midi).Write(false, stem + ".mid"));

    // Bars start at beats A 0, B 4, C 8, B 12, D 16, E 20; keys C3 48 E3 52 F3 53 G3 55 G4 67
    // C5 72 D5 74 E5 76 F5 77 G5 79.
    const Note notes[] = {
        {72, 0, 0, 1},  {74, 0, 1, 1},  {76, 0, 2, 2},  {48, 1, 0, 4},  // A
        {77, 0, 4, 4},  {53, 1, 4, 2},  {55, 1, 6, 2},                  // B
        {79, 0, 8, 2},  {76, 0, 10, 2}, {52, 1, 8, 4},                  // C
        {77, 0, 12, 4}, {53, 1, 12, 2}, {55, 1, 14, 2},                 // B
        {74, 0, 16, 2}, {72, 0, 18, 3}, {55, 1, 16, 4},                 // D, tied
        {67, 0, 21, 1}, {72, 0, 22, 2}, {48, 1, 20, 4},                 // E
    };
    std::string json = "{\"notes\": [";
    for (const Note& n : notes) {
        if (&n != notes) json += ", ";
        json += "{\"key\": " + std::to_string(n.key) + ", \"channel\": " + std::to_string(n.channel) +
                ", \"start\": " + std::to_string(n.start) + ", \"length\": " + std::to_string(n.length) + "}";
    }
    // The default quarter at 120 from the start, a quarter at 90 from D.
    json +=
        "], \"tempos\": [{\"beat\": 0, \"microseconds\": 500000}, {\"beat\": 16, \"microseconds\": 666666}]}";
    std::ofstream(stem + ".json") << json;

    std::string output;
    EXPECT_EQ(RunCheck(stem + ".mid", stem + ".json", output), 0) << output;
    std::remove((stem + ".mid").c_str());
    std::remove((stem + ".json").c_str());
}

}  // namespace independent_reader_test
