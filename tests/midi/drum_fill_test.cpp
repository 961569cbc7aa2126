// The automatic drum track: a measure filled from the styles of a drum track, bar by bar, and the
// track refilled from the score's drum track.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "midi/model/midinote.h"
#include "score/drum_track_list.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"

namespace {

using miditest::Document;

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

// A part of one track and three 4/4 columns (480 ticks a bar, 120 a beat), the second of two
// bars; a drum track of one style of one bar over every measure.
struct DrumFill : testing::Test {
    DrumFill() {
        part = doc.MakePart(2, 3);
        track = part->GetTrack(1);
        part->GetSystemAt(1)->SetBarCount(2);
        drums.Reset();
        drums.Append("Rock", 0);
        CDrumData& rock = drums.GetEntry(0);
        rock.AddEvent({0, 0, 0, 36, 1000, 100});  // a beat long at the start
        rock.AddEvent({0, 3, 0, 42, 2000, 80});   // cut at the bar's end to a beat
        rock.AddEvent({0, 4, 0, 49, 250, 70});    // at the bar's end: the bar ends here
        rock.AddEvent({0, 1, 0, 51, 100, 60});    // never reached
    }
    Document doc;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    CDrumTrackList drums;
};

TEST_F(DrumFill, AMeasureTakesThePatternOfEachOfItsBars) {
    ASSERT_EQ(part->GetSystemAt(0)->GetBarLength(), 480);
    CMidiMeasure* second = track->GetMeasureByIndex(1);
    second->AddEvent(new CMidiNote(doc.midi.NextObjectId(), 60, 64, 10, 20));
    second->FillFromDrumPattern(&drums);
    // Bars 1 and 2 of the part; the second bar's notes 480 ticks later.
    EXPECT_EQ(DrumEvents(second),
              (DrumSeen{{36, 100, 0, 120}, {42, 80, 360, 120}, {36, 100, 480, 120}, {42, 80, 840, 120}}));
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
        first->FillFromDrumPattern(&drums);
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

// A column of two bars over two styles: each bar plays the style of its own measure, and a bar
// over silence stays silent.
TEST_F(DrumFill, EachBarPlaysTheStyleOfItsMeasure) {
    const struct {
        const char* name;
        std::int32_t silentFrom, snareFrom;  // measures
        std::vector<int> keys;               // of the column's two bars
    } rows[] = {
        {"the second bar silent", 2, 3, {36, 42}},
        {"the second bar another style", 3, 2, {36, 42, 38}},
        {"the first bar silent", 1, 2, {38}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drums.Append("", row.silentFrom);
        drums.Append("Snare", row.snareFrom);
        for (int i = 0; i < drums.GetCount(); ++i)
            if (drums.GetEntry(i).GetName() == "Snare" && !drums.GetEntry(i).HasEvents())
                drums.GetEntry(i).AddEvent({0, 0, 0, 38, 1000, 90});
        CMidiMeasure* second = track->GetMeasureByIndex(1);
        second->FillFromDrumPattern(&drums);
        std::vector<int> keys;
        for (const auto& seen : DrumEvents(second)) keys.push_back(std::get<0>(seen));
        EXPECT_EQ(keys, row.keys);
        drums.Reset();
        drums.Append("Rock", 0);
        drums.GetEntry(0).AddEvent({0, 0, 0, 36, 1000, 100});
        drums.GetEntry(0).AddEvent({0, 3, 0, 42, 1000, 80});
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

// The track is refilled from the score's drum track: each measure from the style laid over it,
// silence where none is.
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
        Document doc;
        CScore score;
        doc.midi.SetPeer(&score);
        CMidiPart* part = doc.MakePart(2, 5);
        CDrumTrackList list;
        list.Reset();
        for (const auto& [name, first, last] : row.entries) list.InsertRange(name, first, last);
        for (int i = 0; i < list.GetCount(); ++i)
            if (!list.GetEntry(i).IsSilent())
                list.GetEntry(i).AddEvent(
                    {0, 0, 0, std::uint8_t(list.GetEntry(i).GetName() == "A" ? 36 : 38), 250, 100});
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
        const DrumSeen first = DrumEvents(drums->GetFirstMeasure());
        score.GetDrumTrack().Reset();
        drums->RefillDrumTrack(part->GetSystemAt(2));
        EXPECT_EQ(DrumEvents(drums->GetFirstMeasure()), first);
        EXPECT_EQ(drums->GetMeasureByIndex(2)->GetEventCount(), 0);
        doc.midi.SetDrumTrackPart(nullptr);
        doc.midi.UnlinkScorePeer();
    }
}

}  // namespace
