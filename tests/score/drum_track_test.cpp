// The automatic drum track: style files, the playback walk through a style, the list of styles
// over ranges of measures with its rules (kept under random edits), its section of the score
// file and the dialog's selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "records/recordstream.h"
#include "score/drum_track_list.h"

namespace drum_track_test {

using Bytes = std::vector<std::uint8_t>;
using Range = std::tuple<std::int32_t, std::int32_t, std::string>;  // first, last, style
constexpr std::int32_t kOpen = CDrumTrackList::kOpenEnd;

// A style of one bar: its KEY on every beat of BEATS, saved among the user's styles.
void SaveStyle(const std::string& name, int key, int beats = 4, int measures = 1) {
    CDrumData style(name);
    for (int m = 0; m < measures; ++m)
        for (int b = 0; b < beats; ++b)
            style.AddEvent({std::uint16_t(m), std::uint8_t(b), 0, std::uint8_t(key), 250, 100});
    ASSERT_TRUE(style.Save()) << name;
}

std::vector<Range> Ranges(const CDrumTrackList& list) {
    std::vector<Range> ranges;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CDrumData& e = list.GetEntry(i);
        ranges.emplace_back(e.GetFirst(), e.GetLast(), e.GetName());
    }
    return ranges;
}

// ---------------------------------------------------------------- the style file

// Two strokes, as the file's layout gives them.
const Bytes kTwoStrokes = {
    'L', 'Y', 'D', 'P',  1, 0,                 // tag, version 1
    16,                                        // category: Swing
    4,   0,   2,   0,                          // 4 beats, 2 measures
    2,   0,   0,   0,                          // two strokes
    1,   0,   3,   0xF4, 1, 42, 0xFA, 0, 90,   // measure 1, beat 3, 500/1000, closed hi-hat, 250, 90
    0,   0,   0,   0,    0, 36, 0xE8, 3, 127,  // measure 0, beat 0, bass drum, a whole beat, 127
};

TEST(DrumStyle, TheFileAsItsLayoutGivesIt) {
    CDrumData style("Brushes");
    ASSERT_TRUE(style.LoadBytes(kTwoStrokes.data(), kTwoStrokes.size(), true));
    EXPECT_EQ(style.GetCategory(), 16);
    EXPECT_EQ(style.GetBeats(), 4);
    EXPECT_EQ(style.GetMeasures(), 2);
    const std::vector<DrumEvent> strokes = {{1, 3, 500, 42, 250, 90}, {0, 0, 0, 36, 1000, 127}};
    EXPECT_EQ(style.GetEvents(), strokes);
    EXPECT_EQ(style.ToBytes(), kTwoStrokes);

    // Saved and read back by name; the header alone leaves the strokes out.
    ASSERT_TRUE(style.Save());
    EXPECT_TRUE(style.Exists());
    EXPECT_EQ(*ly::ReadFileBytes(style.GetFilePath(false)), kTwoStrokes);
    CDrumData back("Brushes");
    ASSERT_TRUE(back.Load(true));
    EXPECT_EQ(back.GetEvents(), strokes);
    ASSERT_TRUE(back.Load(false));
    EXPECT_FALSE(back.HasEvents());
    EXPECT_EQ(back.GetMeasures(), 2);
    std::remove(style.GetFilePath(true).c_str());
    EXPECT_FALSE(back.Exists());
    EXPECT_FALSE(back.Load(true));
}

TEST(DrumStyle, FilesThatAreRefused) {
    const struct {
        const char* name;
        std::size_t at;  // byte changed, or the length kept
        std::uint8_t value;
        bool cut;
        std::uint16_t beats;  // read before the refusal
    } rows[] = {
        {"version 2", 4, 2, false, 1},
        {"another tag", 0, 'l', false, 1},
        {"cut in the header", 8, 0, true, 1},
        {"cut in a stroke", 30, 0, true, 4},
        {"more strokes than bytes", 11, 3, false, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = kTwoStrokes;
        if (row.cut)
            bytes.resize(row.at);
        else
            bytes[row.at] = row.value;
        CDrumData style("X");
        EXPECT_FALSE(style.LoadBytes(bytes.data(), bytes.size(), true));
        EXPECT_FALSE(style.HasEvents());
        EXPECT_EQ(style.GetBeats(), row.beats);
    }
    // A version-0 file is read.
    Bytes old = kTwoStrokes;
    old[4] = 0;
    CDrumData style("X");
    EXPECT_TRUE(style.LoadBytes(old.data(), old.size(), true));
}

// A name that is not one file name touches no file: the entry keeps it and plays nothing.
TEST(DrumStyle, NamesThatNameNoFile) {
    for (const std::string& name :
         std::vector<std::string>{"../Escape", "a/b", "a\\b", ".", "..", std::string("x\0y", 3)}) {
        SCOPED_TRACE(name);
        CDrumData style(name);
        style.AddEvent({0, 0, 0, 36, 100, 100});
        EXPECT_FALSE(CDrumData::IsUsableName(name));
        EXPECT_EQ(style.GetFilePath(true), "");
        std::string error;
        EXPECT_FALSE(style.Save(&error));
        EXPECT_FALSE(style.Exists());
        EXPECT_FALSE(style.Load(true));
        EXPECT_EQ(style.GetName(), name);
    }
    EXPECT_TRUE(CDrumData::IsUsableName("Rock 2.1"));
    CDrumData silent;
    EXPECT_TRUE(silent.Load(true));
}

TEST(DrumStyle, TimesInABar) {
    const struct {
        DrumEvent event;
        std::int32_t bar, beats, time, length;
    } rows[] = {
        {{0, 2, 500, 36, 1, 100}, 1920, 4, 1200, 1},  // 960 + 240; a length of 0 becomes 1
        {{0, 0, 0, 36, 1000, 100}, 1920, 4, 0, 480},
        {{0, 3, 999, 36, 2500, 100}, 1440, 3, 1919, 1200},
        {{0, 1, 0, 36, 500, 100}, 480, 0, 480, 240},  // no beats: one
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.event.ScaleTime(row.bar, row.beats), row.time);
        EXPECT_EQ(row.event.ScaledLength(row.bar, row.beats), row.length);
    }
}

TEST(DrumStyle, TheStrokesOfAMeasure) {
    CDrumData style("P");
    for (std::uint16_t m : {0, 1, 0, 1})
        style.AddEvent({m, 0, 0, std::uint8_t(36 + m), 100, std::uint8_t(10 + m)});
    style.SetRange(5, kOpen);
    for (std::int32_t measure : {6, 8, 100}) {
        style.Seek(measure);
        const DrumEvent* a = style.Next();
        const DrumEvent* b = style.Next();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a, &style.GetEvents()[1]);
        EXPECT_EQ(b, &style.GetEvents()[3]);
        EXPECT_EQ(style.Next(), nullptr);
    }
    style.Seek(5);
    EXPECT_EQ(style.Next(), &style.GetEvents()[0]);
    // The pattern grows with its strokes; never below a given length.
    EXPECT_EQ(style.GetMeasures(), 2);
    style.SetMinMeasures(4);
    style.SetMinMeasures(3);
    EXPECT_EQ(style.GetMeasures(), 4);
    // A damaged file without a length plays its strokes every measure.
    Bytes noLength = kTwoStrokes;
    noLength[9] = 0;
    noLength[11] = 0;
    CDrumData empty("Q");
    ASSERT_TRUE(empty.LoadBytes(noLength.data(), noLength.size(), true));
    EXPECT_EQ(empty.GetMeasures(), 0);
    empty.Seek(7);
    EXPECT_EQ(empty.Next(), nullptr);
}

TEST(DrumStyle, LabelsAndCategories) {
    CDrumData entry("Rock");
    entry.SetRange(0, 7);
    EXPECT_EQ(entry.FormatRange(), "  1 - 8  \tRock");
    entry.SetRange(10, kOpen);
    EXPECT_EQ(entry.FormatRange(), " 11 - ...\tRock");
    entry.SetNameFromFileName("Bossa.Nova.lyd");
    EXPECT_EQ(entry.GetName(), "Bossa");
    EXPECT_EQ(GetStyleCategoryName(0), "Rock");
    EXPECT_EQ(GetStyleCategoryName(3), "Rhytm & Blues");
    EXPECT_EQ(GetStyleCategoryName(23), "Waltz");
    EXPECT_EQ(GetStyleCategoryName(24), "Unknown");
}

// ---------------------------------------------------------------- the list

TEST(DrumTrackList, BuildingTheList) {
    SaveStyle("TestRock", 36);
    CDrumTrackList list;
    list.Reset();
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, kOpen, ""}}));
    list.InsertRange("A", 0, 3);
    list.InsertRange("B", 10, kOpen);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 3, "A"}, {4, 9, ""}, {10, kOpen, "B"}}));
    // A style appended inside another runs up to the next style; the one it cut ends before it.
    list.Append("TestRock", 2);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 1, "A"}, {2, 9, "TestRock"}, {10, kOpen, "B"}}));
    EXPECT_TRUE(list.GetEntry(1).HasEvents());
    EXPECT_FALSE(list.GetEntry(0).HasEvents());
    // The same style right after it: one entry.
    list.Append("B", 5);
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 1, "A"}, {2, 4, "TestRock"}, {5, kOpen, "B"}}));
    // Silence from a measure to the next style.
    list.Append("", 3);
    EXPECT_EQ(Ranges(list),
              (std::vector<Range>{{0, 1, "A"}, {2, 2, "TestRock"}, {3, 4, ""}, {5, kOpen, "B"}}));
    EXPECT_EQ(list.CountStyles(), 3);
    std::remove(CDrumData("TestRock").GetFilePath(true).c_str());
}

TEST(DrumTrackList, TheStylesLoadUpToTheFirstThatPlays) {
    SaveStyle("TestPop", 38);
    CDrumTrackList list;
    list.Reset();
    list.InsertRange("Missing", 0, 1);
    list.InsertRange("TestPop", 2, 3);
    list.InsertRange("Later", 4, kOpen);
    // Strokes dropped since: loaded again.
    list.GetEntry(1) = CDrumData("TestPop");
    list.GetEntry(1).SetRange(2, 3);
    EXPECT_TRUE(list.LoadStyles());
    EXPECT_TRUE(list.GetEntry(1).HasEvents());
    std::remove(CDrumData("TestPop").GetFilePath(true).c_str());
    CDrumTrackList silent;
    silent.Reset();
    EXPECT_FALSE(silent.LoadStyles());
}

TEST(DrumTrackList, TheCursorStandsOnTheEntryOfAMeasure) {
    CDrumTrackList list;
    list.Reset();
    list.InsertRange("A", 0, 1);
    list.InsertRange("B", 3, kOpen);
    const struct {
        std::int32_t measure;
        bool held;
        std::vector<std::string> walked;
    } rows[] = {
        {0, true, {"A", "", "B"}}, {2, true, {"", "B"}}, {3, true, {"B"}},
        {100000, true, {"B"}},     {-1, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.measure);
        EXPECT_EQ(list.SeekMeasure(row.measure), row.held);
        std::vector<std::string> walked;
        while (CDrumData* e = list.NextEntry()) walked.push_back(e->GetName());
        EXPECT_EQ(walked, row.walked);
    }
    list.Rewind();
    ASSERT_NE(list.NextEntry(), nullptr);
    EXPECT_EQ(list.NextEntry()->GetName(), "");
}

// ---------------------------------------------------------------- the score's section

Bytes SectionOf(const CDrumTrackList& list) {
    RecordWriter writer;
    list.Write(writer);
    return Bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

CDrumTrackList ReadSection(const Bytes& bytes, std::uint16_t version, bool* failed = nullptr) {
    RecordReader reader(bytes, nullptr);
    reader.SetHeader(0, version);
    CDrumTrackList list;
    list.Read(reader);
    if (failed) *failed = reader.HasError();
    return list;
}

TEST(DrumTrackList, TheScoreFileSection) {
    CDrumTrackList list;
    list.Reset();
    list.InsertRange("A", 0, 3);
    list.InsertRange("B", 10, kOpen);
    const Bytes expected = {
        0, 2,                                            // two named entries
        0, 0, 0, 0,  0,    0,    0,    3,    0, 1, 'A',  // A over 0..3
        0, 0, 0, 10, 0x7F, 0xFF, 0xFF, 0xFF, 0, 1, 'B',  // B from 10 to the end
    };
    EXPECT_EQ(SectionOf(list), expected);
    EXPECT_EQ(Ranges(ReadSection(expected, 530)),
              (std::vector<Range>{{0, 3, "A"}, {4, 9, ""}, {10, kOpen, "B"}}));

    const struct {
        const char* name;
        Bytes bytes;
        std::uint16_t version;
        std::vector<Range> ranges;
        bool failed;
    } rows[] = {
        {"no entries", {0, 0}, 530, {{0, kOpen, ""}}, false},
        {"one style of an older file",
         {0, 4, 'S', 'a', 'm', 'b'},
         294,
         {{0, 0, ""}, {1, kOpen, "Samb"}},
         false},
        {"no style of an older file", {0, 0}, 292, {{0, kOpen, ""}}, false},
        {"no section", {}, 291, {{0, kOpen, ""}}, false},
        {"a count beyond the bytes", {0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 'A'}, 530, {{0, kOpen, ""}}, true},
        {"ranges before the first measure",
         {0, 1, 0xFF, 0xFF, 0xFF, 0xFB, 0, 0, 0, 2, 0, 1, 'A'},
         530,
         {{0, 2, "A"}, {3, kOpen, ""}},
         false},
        {"a range that ends before it starts",
         {0, 1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 1, 'A'},
         530,
         {{0, kOpen, ""}},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool failed = false;
        EXPECT_EQ(Ranges(ReadSection(row.bytes, row.version, &failed)), row.ranges);
        EXPECT_EQ(failed, row.failed);
    }
}

// ---------------------------------------------------------------- the rules under edits

// The five rules of the list.
void ExpectTheRules(const CDrumTrackList& list) {
    ASSERT_GT(list.GetCount(), 0);
    EXPECT_EQ(list.GetEntry(0).GetFirst(), 0);
    EXPECT_TRUE(list.GetEntry(list.GetCount() - 1).IsOpenEnded());
    for (int i = 0; i < list.GetCount(); ++i) {
        const CDrumData& e = list.GetEntry(i);
        EXPECT_LE(e.GetFirst(), e.GetLast()) << i;
        if (e.IsSilent()) EXPECT_FALSE(e.HasEvents()) << i;
        if (i == 0) continue;
        const CDrumData& before = list.GetEntry(i - 1);
        EXPECT_LT(before.GetFirst(), e.GetFirst()) << i;
        EXPECT_EQ(std::int64_t(before.GetLast()) + 1, e.GetFirst()) << i;
        EXPECT_NE(before.GetName(), e.GetName()) << i;
    }
}

// The dialog's Begin and End edits: the selected entry's first or last measure changes within
// the limits the list gives, then the list is put in order again.
void ChangeBegin(CDrumTrackList& list, std::int32_t begin) {
    CDrumData* selected = list.GetSelected();
    if (!selected || selected->IsSilent()) return;
    const bool last = list.IsLastSelected();
    selected->SetFirst(begin);
    if (selected->GetLast() < begin) selected->SetLast(begin);
    if (!last && list.GetSelectedNext()->GetFirst() == begin) list.GetSelectedNext()->SetFirst(begin + 1);
    list.Normalize(true);
}

void ChangeEnd(CDrumTrackList& list, std::int32_t end) {
    CDrumData* selected = list.GetSelected();
    if (!selected || selected->IsSilent() || selected->IsOpenEnded()) return;
    const std::int32_t old = selected->GetLast();
    selected->SetLast(end);
    if (old < end && !list.IsLastSelected()) list.GetSelectedNext()->SetFirst(end + 1);
    list.Normalize(true);
}

TEST(DrumTrackList, RandomEditsKeepTheRules) {
    const char* names[] = {"", "A", "B", "C"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        CDrumTrackList list;
        list.Reset();
        for (int step = 0; step < 60; ++step) {
            const int at = pick(list.GetCount() + 1) - 1;
            list.Select(at);
            switch (pick(8)) {
                case 0:
                    list.Append(names[pick(4)], pick(30));
                    break;
                case 1:
                    list.InsertRange(names[pick(4)], pick(30), pick(4) ? pick(40) : kOpen);
                    break;
                case 2:
                    list.SilenceSelected();
                    break;
                case 3:
                    list.SwapWithNext();
                    break;
                case 4:
                    list.SwapWithPrevious();
                    break;
                case 5: {
                    const std::int32_t lo = list.GetBeginLowerLimit(), hi = list.GetBeginUpperLimit();
                    if (lo <= hi) ChangeBegin(list, lo + pick(hi - lo + 1));
                    break;
                }
                case 6:
                    if (list.GetSelected()) {
                        const std::int32_t lo = list.GetSelected()->GetFirst();
                        const std::int32_t hi = list.GetBeginUpperLimit();
                        if (lo <= hi) ChangeEnd(list, lo + pick(std::min(hi - lo + 1, 50)));
                    }
                    break;
                default:
                    if (pick(10) == 0) list.Reset();
            }
            ExpectTheRules(list);
            if (testing::Test::HasFailure()) return;
            // The section reads back as the same list.
            EXPECT_EQ(Ranges(ReadSection(SectionOf(list), 530)), Ranges(list));
        }
    }
}

// ---------------------------------------------------------------- the dialog's selection

TEST(DrumTrackList, LimitsOfTheSelectedEntry) {
    CDrumTrackList list;
    list.Reset();
    list.InsertRange("A", 0, 3);
    list.InsertRange("B", 6, 9);
    list.InsertRange("C", 12, kOpen);
    // A 0..3, silence 4..5, B 6..9, silence 10..11, C 12..
    const struct {
        int selected;
        std::int32_t lower, upper;
    } rows[] = {
        {0, 0, 8},                              // the first entry; up to one before B's last
        {2, 1, CDrumTrackList::kNoUpperLimit},  // after A, the first entry; C runs to the end
        {3, 7, CDrumTrackList::kNoUpperLimit},
        {4, 7, CDrumTrackList::kNoUpperLimit},
    };
    for (const auto& row : rows) {
        list.Select(row.selected);
        EXPECT_EQ(list.GetBeginLowerLimit(), row.lower) << row.selected;
        EXPECT_EQ(list.GetBeginUpperLimit(), row.upper) << row.selected;
    }
    // Moving B's begin to the lowest limit keeps A.
    list.Select(2);
    ChangeBegin(list, list.GetBeginLowerLimit());
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 0, "A"}, {1, 9, "B"}, {10, 11, ""}, {12, kOpen, "C"}}));
}

TEST(DrumTrackList, SwappingSilencingAndTheSelection) {
    CDrumTrackList list;
    list.Reset();
    list.InsertRange("A", 0, 3);
    list.InsertRange("B", 4, 9);
    list.Select(-1);
    EXPECT_FALSE(list.SwapWithPrevious());
    EXPECT_FALSE(list.SwapWithNext());
    EXPECT_TRUE(list.IsLastSelected());
    EXPECT_FALSE(list.IsFirstSelected());
    list.Select(0);
    EXPECT_FALSE(list.SwapWithPrevious());
    EXPECT_TRUE(list.SwapWithNext());
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 3, "B"}, {4, 9, "A"}, {10, kOpen, ""}}));
    // A copy selects its own entry at the same place.
    list.Select(1);
    const CDrumTrackList copy = list;
    ASSERT_NE(copy.GetSelected(), nullptr);
    EXPECT_NE(copy.GetSelected(), list.GetSelected());
    EXPECT_EQ(copy.GetSelectedIndex(), 1);
    // "X" on the trailing silence gives the style before it the rest of the score.
    list.Select(99);
    EXPECT_TRUE(list.IsLastSelected());
    list.SilenceSelected();
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 3, "B"}, {4, kOpen, "A"}}));
    EXPECT_EQ(list.GetSelected(), nullptr);  // the entry went
    list.Select(0);
    list.SilenceSelected();
    EXPECT_EQ(Ranges(list), (std::vector<Range>{{0, 3, ""}, {4, kOpen, "A"}}));
    EXPECT_EQ(list.GetSelectedIndex(), -1);
}

}  // namespace drum_track_test
