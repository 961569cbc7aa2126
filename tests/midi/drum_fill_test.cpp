// The automatic drum track: a measure filled from a drum pattern, and the track refilled from the
// score's drum-track list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "midi/model/midinote.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"

namespace {

using miditest::Document;

// A pattern whose events are given per bar, with times and lengths in thousandths of a bar.
struct FakeDrumPattern : ly::IDrumPattern {
    std::vector<std::vector<ly::DrumPatternEvent>> bars;
    mutable std::vector<std::int32_t> seeks;
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> scaledFor;  // (bar length, numerator)

    struct Iterator : ly::IDrumPatternIterator {
        explicit Iterator(const FakeDrumPattern& p) : pattern(p) {}
        void Seek(std::int32_t position) override {
            pattern.seeks.push_back(position);
            bar = std::size_t(position) % pattern.bars.size();
            next = 0;
        }
        const ly::DrumPatternEvent* Next() override {
            const auto& events = pattern.bars[bar];
            return next < events.size() ? &events[next++] : nullptr;
        }
        const FakeDrumPattern& pattern;
        std::size_t bar = 0, next = 0;
    };

    std::unique_ptr<ly::IDrumPatternIterator> NewIterator() const override {
        return std::make_unique<Iterator>(*this);
    }
    std::int32_t ScaleTime(const ly::DrumPatternEvent& e, std::int32_t barLength,
                           std::int32_t numerator) const override {
        scaledFor.emplace_back(barLength, numerator);
        return e.time * barLength / 1000;
    }
    // May answer 0, as no pattern should, to show that such an event is left out.
    std::int32_t ScaledLength(const ly::DrumPatternEvent& e, std::int32_t barLength,
                              std::int32_t numerator) const override {
        return e.length * barLength / 1000;
    }
};

// Each style is a pattern of one bar with one event: the style's key at the start, a quarter of
// a bar long.
struct FakeDrumLoader : ly::IDrumStyleLoader {
    std::map<std::string, int> keys;
    std::shared_ptr<const ly::IDrumPattern> LoadStyle(const std::string& name) override {
        auto it = keys.find(name);
        if (it == keys.end()) return nullptr;
        auto p = std::make_shared<FakeDrumPattern>();
        p->bars = {{{it->second, 100, 0, 250}}};
        return p;
    }
};

// (key, velocity, offset, duration) of the notes of a measure, in order; controllers as
// (-controller, value >> 7, offset, 0).
using DrumSeen = std::vector<std::tuple<int, int, int, int>>;
DrumSeen DrumEvents(const CMidiMeasure* m) {
    DrumSeen seen;
    for (const CMidiTrackEvent* e : m->GetEvents()) {
        if (auto* n = dynamic_cast<const CMidiNote*>(e))
            seen.emplace_back(n->GetKey(), n->GetOnVelocity(), n->GetOffset(), n->GetDuration());
        else if (auto* c = dynamic_cast<const CMidiControlEvent*>(e))
            seen.emplace_back(-c->GetController(), c->GetValue() >> 7, c->GetOffset(), 0);
    }
    return seen;
}

// A part of one track and three 4/4 columns (480 ticks a bar), the second of two bars.
struct DrumFill : testing::Test {
    DrumFill() {
        part = doc.MakePart(2, 3);
        track = part->GetTrack(1);
        part->GetSystemAt(1)->SetBarCount(2);
        pattern->bars = {{
            {36, 100, 0, 250},    // a quarter at the start
            {38, 90, 500, 0},     // no length: left out
            {42, 80, 750, 500},   // cut at the bar's end to a quarter
            {49, 70, 1000, 250},  // at the bar's end: the bar ends here
            {51, 60, 100, 100},   // never reached
        }};
        entry.name = "Rock";
        entry.pattern = pattern;
    }
    Document doc;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    std::shared_ptr<FakeDrumPattern> pattern = std::make_shared<FakeDrumPattern>();
    CDrumTrackList::Entry entry;
};

TEST_F(DrumFill, AMeasureTakesThePatternOfEachOfItsBars) {
    ASSERT_EQ(part->GetSystemAt(0)->GetBarLength(), 480);
    CMidiMeasure* second = track->GetMeasureByIndex(1);
    second->AddEvent(new CMidiNote(doc.midi.NextObjectId(), 60, 64, 10, 20));
    second->FillFromDrumPattern(&entry);
    // Bars 1 and 2 of the part; the second bar's notes 480 ticks later.
    EXPECT_EQ(pattern->seeks, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(DrumEvents(second),
              (DrumSeen{{36, 100, 0, 120}, {42, 80, 360, 120}, {36, 100, 480, 120}, {42, 80, 840, 120}}));
    for (const auto& [length, numerator] : pattern->scaledFor) {
        EXPECT_EQ(length, 480);
        EXPECT_EQ(numerator, 4);
    }
    // The notes play on the percussion instrument.
    for (const CMidiTrackEvent* e : second->GetEvents())
        if (NoteCast(e)) EXPECT_EQ(e->GetInstrument(), doc.instruments.GetPercussionInstrumentIfAny());
}

TEST_F(DrumFill, TheFirstMeasureKeepsPanAndVolume) {
    const struct {
        const char* name;
        bool ownPan;  // the measure has a pan controller of its own
        DrumSeen controllers;
    } table[] = {
        // Made from the percussion instrument: pan 64, volume 100.
        {"both made", false, {{-10, 64, 0, 0}, {-7, 100, 0, 0}}},
        {"its own pan kept where it was", true, {{-10, 30, 200, 0}, {-7, 100, 0, 0}}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CMidiMeasure* first = track->GetFirstMeasure();
        first->DetachAllEvents(true);
        CMidiControlEvent* own = nullptr;
        if (row.ownPan) {
            own = miditest::Controller(doc.midi.NextObjectId(), 10, 30 << 7, 200);
            first->AddEvent(own);
        }
        first->AddEvent(miditest::Controller(doc.midi.NextObjectId(), 11, 5 << 7, 0));
        first->FillFromDrumPattern(&entry);
        DrumSeen seen = DrumEvents(first);
        DrumSeen controllers;
        for (const auto& s : seen)
            if (std::get<0>(s) < 0) controllers.push_back(s);
        std::sort(controllers.begin(), controllers.end());
        DrumSeen expected = row.controllers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(controllers, expected);
        EXPECT_EQ(seen.size(), controllers.size() + 2);  // and the pattern's two notes
        if (own) EXPECT_TRUE(first->Contains(own));
    }
}

TEST_F(DrumFill, WithoutAnEntryTheMeasureIsEmptied) {
    for (int i = 0; i < 2; ++i) {
        CMidiMeasure* m = track->GetMeasureByIndex(i);
        m->AddEvent(miditest::Controller(doc.midi.NextObjectId(), 10, 30 << 7, 0));
        m->AddEvent(new CMidiNote(doc.midi.NextObjectId(), 60, 64, 10, 20));
        m->FillFromDrumPattern(nullptr);
        EXPECT_EQ(m->GetEventCount(), 0) << i;
    }
}

// The track is refilled from the score's list: each measure from the entry that holds it, the
// next entry after an entry's last measure, silence where no entry holds a measure.
TEST(DrumTrackRefill, EachMeasureTakesItsEntry) {
    const struct {
        const char* name;
        std::vector<std::tuple<std::string, int, int>> entries;  // style, first, last
        std::vector<int> keys;                                   // of each measure, 0 none
    } table[] = {
        {"two entries", {{"A", 0, 1}, {"B", 2, CDrumTrackList::kOpenEnd}}, {36, 36, 38, 38, 38}},
        {"a gap and an end", {{"A", 0, 0}, {"B", 2, 3}}, {36, 0, 38, 38, 0}},
        {"starting later", {{"B", 3, CDrumTrackList::kOpenEnd}}, {0, 0, 0, 38, 38}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        FakeDrumLoader loader;
        loader.keys = {{"A", 36}, {"B", 38}};
        ly::ScopedService<ly::DrumStyleLoaderService> scope(&loader);
        Document doc;
        CScore score;
        doc.midi.SetPeer(&score);
        CMidiPart* part = doc.MakePart(2, 5);
        CDrumTrackList list;
        for (const auto& [name, first, last] : row.entries) list.Append(name, first, last);
        ASSERT_TRUE(list.LoadStyles());
        score.GetDrumTrack() = list;
        CMidiTrack* drums = doc.midi.SetDrumTrackPart(part);
        ASSERT_NE(drums, nullptr);
        std::vector<int> keys;
        for (CMidiMeasure* m = drums->GetFirstMeasure(); m; m = m->GetNext()) {
            int key = 0;
            for (const CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<const CMidiNote*>(e)) key = n->GetKey();
            keys.push_back(key);
        }
        EXPECT_EQ(keys, row.keys);
        // Refilled from a later column, the measures before it are left as they are.
        score.GetDrumTrack().Reset();
        drums->RefillDrumTrack(part->GetSystemAt(2));
        EXPECT_EQ(DrumEvents(drums->GetFirstMeasure()).empty(), row.keys[0] == 0);
        EXPECT_EQ(drums->GetMeasureByIndex(2)->GetEventCount(), 0);
        doc.midi.SetDrumTrackPart(nullptr);
        doc.midi.UnlinkScorePeer();
    }
}

}  // namespace
