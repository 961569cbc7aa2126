#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "measure_fakes.h"
#include "tests/score/grid_fixture.h"

namespace {

constexpr std::int32_t kWhole = 0x2A000;
constexpr std::int32_t kQuarter = kWhole / 4;
constexpr std::int32_t kSixteenth = kWhole / 16;

// A voice chunk whose reduced duration follows its slice's grace time and its own reduction.
struct Timed : fakes::Duration {
    mfakes::Slice* slice = nullptr;
    std::int32_t GetDuration(bool full) const override {
        return full ? this->full : this->full - graceReduction - (slice ? slice->graceTaken : 0);
    }
};

// Slices and voice chunks of one measure.
struct Music {
    std::vector<std::unique_ptr<Timed>> chunks;
    std::uint32_t nextId = 100;

    mfakes::Slice* Slice(CMeasure* measure, std::int32_t position, bool grace = false) {
        auto* slice = new mfakes::Slice(nextId++, position, 0);
        slice->grace = grace;
        measure->InsertChunk(slice);
        return slice;
    }
    // A chunk in VOICE of SLICE: a stem, or a rest of value code TYPE, lasting FULL.
    Timed* Put(mfakes::Slice* slice, int voice, std::int32_t full, bool stem = true, int type = 4) {
        auto c = std::make_unique<Timed>();
        c->stem = stem;
        c->type = type;
        c->voice = voice;
        c->full = full;
        c->grace = slice->grace;
        c->slice = slice;
        slice->slots[std::size_t(voice)] = c.get();
        chunks.push_back(std::move(c));
        return chunks.back().get();
    }
};

// A measure in a bar of LENGTH (a time signature) or without one (LENGTH 0).
struct Timing {
    explicit Timing(std::int32_t length) {
        if (length) {
            cell.bar.timeSignature = &signature;
            cell.bar.length = length;
        }
    }
    mfakes::Cell cell;
    mfakes::Chunk signature{tags::kTimeSignature, 99};
    Music music;
    CMeasure* m() { return cell.measure; }
};

TEST(Timing, LongRestsAdvanceAtMostOneBar) {
    // A whole rest alone in 3/4: no error, and the measure lasts the bar.
    {
        Timing t(kWhole * 3 / 4);
        mfakes::Slice* s = t.music.Slice(t.m(), 0);
        t.music.Put(s, 0, kWhole, false, 2);
        EXPECT_FALSE(t.m()->RecomputeTimes());
        EXPECT_EQ(t.m()->GetLength(), kWhole * 3 / 4);
        EXPECT_FALSE(t.m()->HasRhythmError());
    }
    // A breve rest in 2/4 lasts one bar.
    {
        Timing t(kWhole / 2);
        mfakes::Slice* s = t.music.Slice(t.m(), 0);
        t.music.Put(s, 0, 2 * kWhole, false, 1);
        t.m()->RecomputeTimes();
        EXPECT_EQ(t.m()->GetLength(), kWhole / 2);
    }
    // Voice 0 four quarters, voice 1 a half rest and two quarters: the rest does not move voice 0.
    {
        Timing t(kWhole);
        mfakes::Slice* s[4];
        for (int i = 0; i < 4; ++i) {
            s[i] = t.music.Slice(t.m(), 0x100 + 0x1000 * i);
            t.music.Put(s[i], 0, kQuarter);
        }
        t.music.Put(s[0], 1, kWhole / 2, false, 3);
        t.music.Put(s[2], 1, kQuarter);
        t.music.Put(s[3], 1, kQuarter);
        EXPECT_FALSE(t.m()->RecomputeTimes());
        EXPECT_EQ(s[1]->GetStartTime(), kQuarter);
        EXPECT_EQ(s[2]->GetStartTime(), 2 * kQuarter);
        EXPECT_EQ(s[3]->GetStartTime(), 3 * kQuarter);
        EXPECT_EQ(t.m()->GetLength(), kWhole);
    }
}

TEST(Timing, OnlyAWholeRestStandsForAWholeBar) {
    struct Row {
        const char* name;
        int type;  // value code of the rest in voice 0
        std::int32_t full, bar;
        bool beside;  // voice 1 fills the bar with quarters
        bool error;
    };
    const Row rows[] = {
        {"whole rest in 3/4", 2, kWhole, kWhole * 3 / 4, false, false},
        {"whole rest beside quarters in 3/4", 2, kWhole, kWhole * 3 / 4, true, false},
        {"breve rest in 2/4", 1, 2 * kWhole, kWhole / 2, false, true},
        {"breve rest beside quarters in 2/4", 1, 2 * kWhole, kWhole / 2, true, true},
        {"breve rest in 4/2", 1, 2 * kWhole, 2 * kWhole, false, false},
        {"half rest in 2/8", 3, kWhole / 2, kWhole / 4, false, true},
        {"half rest in 2/4", 3, kWhole / 2, kWhole / 2, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Timing t(row.bar);
        mfakes::Slice* first = t.music.Slice(t.m(), 0x100);
        t.music.Put(first, 0, row.full, false, row.type);
        for (std::int32_t at = 0; row.beside && at < row.bar; at += kQuarter)
            t.music.Put(at == 0 ? first : t.music.Slice(t.m(), 0x100 + at / 16), 1, kQuarter);
        EXPECT_EQ(t.m()->RecomputeTimes(), row.error);
        EXPECT_EQ(t.m()->HasRhythmError(), row.error);
    }
}

TEST(Timing, GraceNotesBeforeAndOnTheBeat) {
    gridtest::Document doc;
    const std::int32_t grace = kSixteenth / 3;
    for (int before : {1, 0}) {
        doc.SetPreference(CMeasure::kGraceNotesSetting, before);
        Timing t(kWhole);
        t.cell.bar.settings = &doc.settings;
        mfakes::Slice* a = t.music.Slice(t.m(), 0x100);
        Timed* first = t.music.Put(a, 0, kQuarter);
        mfakes::Slice* g = t.music.Slice(t.m(), 0x1800, true);
        t.music.Put(g, 0, grace);
        mfakes::Slice* b = t.music.Slice(t.m(), 0x2000);
        t.music.Put(b, 0, kQuarter);
        t.m()->RecomputeTimes();
        if (before) {
            // The grace note ends where the shortened quarter before it now ends.
            EXPECT_EQ(g->GetStartTime(), kQuarter - grace);
            EXPECT_EQ(first->GetGraceReduction(), grace);
            EXPECT_EQ(b->GetStartTime(), kQuarter);
            EXPECT_EQ(b->GetGraceTimeTaken(), 0);
        } else {
            // On the beat: the following note moves later by the grace duration.
            EXPECT_EQ(g->GetStartTime(), kQuarter);
            EXPECT_EQ(b->GetStartTime(), kQuarter + grace);
            EXPECT_EQ(b->GetGraceTimeTaken(), grace);
            EXPECT_EQ(first->GetGraceReduction(), 0);
        }
    }
}

TEST(Timing, GraceBeforeTheFirstNoteIsOnTheBeat) {
    gridtest::Document doc;
    doc.SetPreference(CMeasure::kGraceNotesSetting, 1);
    Timing t(kWhole);
    t.cell.bar.settings = &doc.settings;
    mfakes::Slice* g = t.music.Slice(t.m(), 0x10, true);
    t.music.Put(g, 0, kSixteenth / 3);
    mfakes::Slice* b = t.music.Slice(t.m(), 0x100);
    t.music.Put(b, 0, kQuarter);
    t.m()->RecomputeTimes();
    EXPECT_EQ(g->GetStartTime(), 0);
    EXPECT_EQ(b->GetStartTime(), kSixteenth / 3);
}

TEST(Timing, GraceSliceWithNothingAroundStartsTheMeasure) {
    Timing t(kWhole);
    mfakes::Slice* g = t.music.Slice(t.m(), 0x10, true);
    t.music.Put(g, 0, kSixteenth / 3);
    t.m()->RecomputeTimes();
    EXPECT_EQ(g->GetStartTime(), 0);  // never the unset value
}

TEST(Timing, VoicesWithinFourUnitsFillTheBar) {
    for (auto [shortBy, error] : {std::pair{4, false}, {5, true}, {-4, false}, {-5, true}}) {
        Timing t(kWhole);
        for (int i = 0; i < 4; ++i) {
            mfakes::Slice* s = t.music.Slice(t.m(), 0x100 + 0x1000 * i);
            t.music.Put(s, 0, i == 0 ? kQuarter - shortBy : kQuarter);
        }
        EXPECT_EQ(t.m()->RecomputeTimes(), error) << shortBy;
        EXPECT_EQ(t.m()->HasRhythmError(), error) << shortBy;
    }
}

TEST(Timing, WholeRestBesideNotesInAShortBar) {
    Timing t(kWhole * 3 / 4);
    mfakes::Slice* s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = t.music.Slice(t.m(), 0x100 + 0x1000 * i);
        t.music.Put(s[i], 1, kQuarter);
    }
    t.music.Put(s[0], 0, kWhole, false, 2);
    EXPECT_FALSE(t.m()->RecomputeTimes());
}

TEST(Timing, AVoiceThatResumesOnTimeHasNoGap) {
    Timing t(kWhole);
    mfakes::Slice* a = t.music.Slice(t.m(), 0x100);
    t.music.Put(a, 0, kQuarter);
    t.music.Put(a, 1, kWhole / 2);
    mfakes::Slice* b = t.music.Slice(t.m(), 0x1000);
    t.music.Put(b, 0, kQuarter);
    mfakes::Slice* c = t.music.Slice(t.m(), 0x2000);
    t.music.Put(c, 1, kWhole / 2);  // voice 1 starts again at the half note: no gap
    t.music.Put(c, 0, kWhole / 2);
    EXPECT_FALSE(t.m()->RecomputeTimes());
    EXPECT_EQ(c->GetStartTime(), kWhole / 2);
}

// With "Play all measures as written" the expected length is the bar's longest measure, and a
// short measure flags every measure of the bar, even when it is checked first.
TEST(Timing, PlayingAsWrittenComparesWithTheLongestMeasure) {
    gridtest::Grid g(2, 1);
    g.doc.SetPreference(CSystem::kTimeSignatureModeSetting, 1);
    Music music;
    CMeasure* top = g.Bar(0)->GetMeasure(0);
    CMeasure* bottom = g.Bar(0)->GetMeasure(1);
    for (int i = 0; i < 3; ++i) music.Put(music.Slice(top, 0x100 + 0x1000 * i), 0, kQuarter);
    for (int i = 0; i < 4; ++i) music.Put(music.Slice(bottom, 0x100 + 0x1000 * i), 0, kQuarter);
    // As after loading: no lengths known yet.
    top->SetLength(0);
    bottom->SetLength(0);
    g.Bar(0)->UpdateContentLength();
    g.Bar(0)->RecomputeTimes();
    EXPECT_EQ(g.Bar(0)->GetContentLength(), std::uint32_t(kWhole));
    EXPECT_TRUE(top->HasRhythmError());
    EXPECT_TRUE(bottom->HasRhythmError());
}

// A measure rest fills whatever the bar's other measures play: the bar is as long as its longest
// other measure, and as long as the rest only when nothing else stands in the bar.
TEST(Timing, AMeasureRestCountsTowardTheBarOnlyWhenNothingElsePlays) {
    enum Content { kEmpty, kMeasureRest, kOneQuarter, kThreeQuarters, kHalfRest, kRestBesideQuarter };
    const struct Row {
        const char* name;
        Content top, bottom;
        std::int32_t length;
    } rows[] = {
        {"a quarter under a measure rest", kMeasureRest, kOneQuarter, kQuarter},
        {"three quarters under a measure rest", kMeasureRest, kThreeQuarters, 3 * kQuarter},
        {"a half rest under a measure rest", kMeasureRest, kHalfRest, kWhole / 2},
        {"measure rests alone", kMeasureRest, kMeasureRest, kWhole},
        {"a measure rest over an empty measure", kMeasureRest, kEmpty, kWhole},
        {"a whole rest beside a quarter in one measure", kRestBesideQuarter, kOneQuarter, kWhole},
        {"a quarter over an empty measure", kOneQuarter, kEmpty, kQuarter},
        {"nothing", kEmpty, kEmpty, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gridtest::Grid g(2, 1);
        Music music;
        auto fill = [&](CMeasure* m, Content content) {
            switch (content) {
                case kEmpty:
                    break;
                case kMeasureRest:
                    music.Put(music.Slice(m, 0x100), 0, kWhole, false, 2);
                    break;
                case kOneQuarter:
                    music.Put(music.Slice(m, 0x100), 0, kQuarter);
                    break;
                case kThreeQuarters:
                    for (int i = 0; i < 3; ++i) music.Put(music.Slice(m, 0x100 + 0x1000 * i), 0, kQuarter);
                    break;
                case kHalfRest:
                    music.Put(music.Slice(m, 0x100), 0, kWhole / 2, false, 3);
                    break;
                case kRestBesideQuarter: {
                    mfakes::Slice* slice = music.Slice(m, 0x100);
                    music.Put(slice, 0, kWhole, false, 2);
                    music.Put(slice, 1, kQuarter);
                    break;
                }
            }
        };
        fill(g.Bar(0)->GetMeasure(0), row.top);
        fill(g.Bar(0)->GetMeasure(1), row.bottom);
        g.Bar(0)->RecomputeTimes();
        EXPECT_EQ(g.Bar(0)->GetContentLength(), std::uint32_t(row.length));
    }
}

// A slice whose voices are all new to the bar starts where the previous slice's earliest voice
// ends, never at or before the previous slice's start.
TEST(Timing, AVoiceEnteringMidBarStartsAfterThePreviousSlice) {
    struct Voice {
        int voice;
        std::int32_t full;
        int type;  // value code; 3 or less with a rest: a long rest
        bool stem = true;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Voice>> slices;
        std::vector<std::int32_t> starts;
    };
    const Case cases[] = {
        {"a second voice after one quarter",
         {{{0, kQuarter, 4}}, {{1, kQuarter, 4}}, {{1, kQuarter, 4}}},
         {0, kQuarter, 2 * kQuarter}},
        {"the earliest end of the previous slice",
         {{{0, kWhole / 2, 3}, {1, kQuarter, 4}}, {{2, kQuarter, 4}}},
         {0, kQuarter}},
        {"after the latest slice, not the first",
         {{{0, kQuarter, 4}}, {{0, kQuarter, 4}}, {{1, kQuarter, 4}}},
         {0, kQuarter, 2 * kQuarter}},
        {"a slice of long rests only does not count as the previous slice",
         {{{0, kQuarter, 4}}, {{1, kWhole, 2, false}}, {{2, kQuarter, 4}}},
         {0, 0, kQuarter}},
        // Voice 1 comes back after its half note while voice 0's half note still sounds.
        {"a voice already further on keeps its own time",
         {{{0, kQuarter, 4}, {1, kWhole / 2, 3}}, {{0, kWhole / 2, 3}}, {{1, kQuarter, 4}}},
         {0, kQuarter, kWhole / 2}},
    };
    for (const Case& c : cases) {
        Timing t(kWhole);
        std::vector<mfakes::Slice*> made;
        for (std::size_t i = 0; i < c.slices.size(); ++i) {
            made.push_back(t.music.Slice(t.m(), 0x100 + 0x1000 * std::int32_t(i)));
            for (const Voice& v : c.slices[i]) t.music.Put(made.back(), v.voice, v.full, v.stem, v.type);
        }
        t.m()->RecomputeTimes();
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i]->GetStartTime(), c.starts[i]) << c.name << ", slice " << i;
    }
}

}  // namespace
