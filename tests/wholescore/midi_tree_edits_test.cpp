// The whole score linked to its MIDI document: after each structural edit, its undo and its redo,
// the MIDI tree is the one a fresh build of the score makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/wholescore/edited_score.h"

namespace {

using edited::Edited;

struct LinkedWhole {
    LinkedWhole() {
        e.grid.doc.midi = &midi;
        midi.SetScore(&e.Score());
        midi.SetDocument(&side);
        renderer.BuildMidiTree(e.Score(), midi);
    }
    ~LinkedWhole() {
        midi.SetScore(nullptr);
        midi.RemoveAllParts();
    }
    std::string Rebuilt(bool timing = true) { return miditest::RebuiltShape(e.Score(), midi, timing); }

    miditest::InstalledRenderer installed;
    ly::CScoreMidiRenderer& renderer = installed.renderer;
    Edited e;
    miditest::MidiSideOf side{e.grid.doc};
    CMidi midi;
};

TEST(MidiTreeEdits, TheWholeScoreBuildsOnePartPerPartAndOneTrackPerNormalStaff) {
    LinkedWhole w;
    CScore& score = w.e.Score();
    ASSERT_EQ(w.midi.GetPartCount(), score.GetPartCount());
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetGrid();
        CMidiPart* part = w.midi.GetPart(p);
        EXPECT_EQ(part->GetPeer(), score.GetPart(p));
        EXPECT_EQ(part->GetSystemCount(), grid->GetSystemCount());
        // The part that plays the score's drum track (a shipped style) has its drum track too.
        const bool drums = score.GetPart(p) == score.GetCurrentPart();
        EXPECT_EQ(part->GetDrumTrack() != nullptr, drums);
        EXPECT_EQ(part->GetTrackCount(), 1 + grid->CountNormalStaves() + (drums ? 1 : 0));
    }
    const std::string kept = miditest::Shape(w.midi);
    EXPECT_EQ(w.Rebuilt(), kept);
}

TEST(MidiTreeEdits, StructuralEditsUndoAndRedoKeepTheTreeAsAFreshBuildMakesIt) {
    const struct {
        const char* name;
        void (*edit)(Edited&);
        bool changesTree = true;  // an ossia staff has no track
        bool timed = true;        // false: the kept notes' times lag behind the edit; counts only
    } table[] = {
        {"bar inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertSystem(e.txn, 2, true); }},
        {"bar inserted after its neighbour",
         [](Edited& e) { e.Flute()->GetGrid()->InsertSystem(e.txn, 1, false); }},
        {"bar deleted", [](Edited& e) { edited::DeleteBar(e.txn, e.Bar(e.Piano(), 1)); }},
        {"staff inserted", [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kNormal, 2); }},
        {"ossia staff inserted",
         [](Edited& e) { e.Piano()->GetGrid()->InsertStaffAt(e.txn, CStaff::kOssiaAbove, 1); }, false},
        {"ossia staff deleted", [](Edited& e) { edited::DeleteStaff(e.txn, e.Staff(e.Piano(), 0)); }, false},
        {"staff deleted", [](Edited& e) { edited::DeleteStaff(e.txn, e.Staff(e.Piano(), 2)); }},
        {"measures swapped in a bar",
         [](Edited& e) {
             e.txn.Add(std::make_unique<COpSwapMeasures>(e.Staff(e.Piano(), 1), e.Bar(e.Piano(), 3),
                                                         e.Staff(e.Piano(), 2), e.Bar(e.Piano(), 3)));
         }},
        {"bar MIDI flag", [](Edited& e) { e.Bar(e.Piano(), 0)->SetFavSysParam(e.txn, 5, 0); }},
        {"controller deleted",
         [](Edited& e) { e.Nth<CControlEvChunk>(e.M(e.Piano(), 1, 1))->Delete(e.txn); }},
        {"chord deleted", [](Edited& e) { e.Voice<CStemChunk>(e.Slice(0), 0)->Delete(e.txn); }, true, false},
        {"measure cleared", [](Edited& e) { e.M(e.Piano(), 1, 1)->Clear(e.txn, false); }},
        {"part inserted", [](Edited& e) { e.Score().InsertPart(e.txn, 1); }},
        {"part removed", [](Edited& e) { e.Score().RemovePart(e.Flute(), e.txn); }},
        {"time signature", [](Edited& e) { e.Bar(e.Piano(), 2)->SetTimeSignature(e.txn, 3, 4); }},
        {"multi-measure rest", [](Edited& e) { e.Bar(e.Piano(), 1)->SetMultiRest(e.txn, 4); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        LinkedWhole w;
        const std::string before = miditest::Shape(w.midi, row.timed);
        ASSERT_TRUE(edited::Record(w.e, row.edit));
        const std::string after = miditest::Shape(w.midi, row.timed);
        EXPECT_EQ(after != before, row.changesTree);
        EXPECT_EQ(w.Rebuilt(row.timed), after) << "after the edit";
        ASSERT_TRUE(w.e.undo.Undo());
        EXPECT_EQ(miditest::Shape(w.midi, row.timed), before) << "after undo";
        ASSERT_TRUE(w.e.undo.Redo());
        EXPECT_EQ(miditest::Shape(w.midi, row.timed), after) << "after redo";
    }
}

}  // namespace

namespace midi_side {

using edited::Bytes;

CMidiPart* PianoPart(LinkedWhole& w) { return w.midi.GetPart(0); }
CMidiTrack* RightTrack(LinkedWhole& w) { return PianoPart(w)->GetTrack(1); }
CMidiMeasure* RightMeasure(LinkedWhole& w, int bar) { return RightTrack(w)->GetMeasureByIndex(bar); }

// The first event of a class in TRACK that SATISFIES asks.
template <class T>
T* FirstEvent(CMidiTrack* track, const std::function<bool(T&)>& satisfies = {}) {
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (auto* t = dynamic_cast<T*>(e); t && (!satisfies || satisfies(*t))) return t;
    return nullptr;
}

// The metronome mark of the right hand's first bar (a dotted quarter at 88).
CTempoMarkChunk* Metronome(LinkedWhole& w) { return w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 0)); }

int Numerator(LinkedWhole& w, int bar) {
    auto* time = w.e.Time(w.e.Piano(), bar);
    return time ? time->GetNumerator() : 0;
}

// An edit made on the MIDI side of the linked whole score: its own undo step (STEPNAME; 0: run in
// a group of the test's), what it leaves in the score, and the MIDI tree a fresh build makes.
struct MidiSideEdit {
    const char* name;
    std::int32_t stepName;
    std::function<void(LinkedWhole&)> edit;
    std::function<void(LinkedWhole&)> check;
    bool rebuilt = true;  // false: the edit leaves MIDI data that only the MIDI side holds
    bool timed = true;    // false: the kept notes' times lag behind the edit; counts only
};

TEST(MidiTreeEdits, MidiSideEditsReachTheScoreAsOneUndoStepBackToTheBytes) {
    const MidiSideEdit table[] = {
        {"a column past the end appends a bar to the score", 44012,
         [](LinkedWhole& w) {
             CMidiSystem* column =
                 PianoPart(w)->EnsureColumnAt(w.e.txn, PianoPart(w)->GetEndTick() + 10, false);
             ASSERT_NE(column, nullptr);
             EXPECT_EQ(column->GetSystemObject(), w.e.Bar(w.e.Piano(), 4));
         },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5); }},
        {"a note recorded past the end stays, in a bar of its own", 0,
         [](LinkedWhole& w) {
             const std::int32_t end = PianoPart(w)->GetEndTick();
             CMidiMeasure* m = RightTrack(w)->EnsureMeasureAt(w.e.txn, end + 20, false);
             ASSERT_NE(m, nullptr);
             CMidiNote* note =
                 InsertNoteEvent(w.e.txn, m, nullptr, end + 20 - m->GetSystem()->GetStartTick(), 30, 61, 90);
             ASSERT_NE(note, nullptr);
             EXPECT_EQ(note->GetTick(), end + 20);
         },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5); }, false},
        {"a column inserted is a bar inserted", 44012,
         [](LinkedWhole& w) { ASSERT_NE(InsertMidiSystem(w.e.txn, PianoPart(w), 1), nullptr); },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Piano()->GetGrid()->GetSystemCount(), 5);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetSystemObject(), w.e.Bar(w.e.Piano(), 1));
         }},
        {"a track added is a named staff", CPart::kCreateStaffName,
         [](LinkedWhole& w) {
             CMidiTrack* track = AddMidiTrack(w.e.txn, PianoPart(w), 2, "Horn");
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->GetName(), "Horn");
             EXPECT_EQ(PianoPart(w)->GetTrack(2), track);
         },
         [](LinkedWhole& w) {
             ASSERT_EQ(w.e.Piano()->GetGrid()->GetStaffCount(), 4);
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 2)->GetName(), "Horn");
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 3)->GetTemplateIndex(), 1);  // the left hand
         }},
        {"a track added after the last staff", CPart::kCreateStaffName,
         [](LinkedWhole& w) { ASSERT_NE(AddMidiTrack(w.e.txn, PianoPart(w), 3, "Horn"), nullptr); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Staff(w.e.Piano(), 3)->GetName(), "Horn"); }},
        {"a track added before the first staff goes above the staff's ossia", CPart::kCreateStaffName,
         [](LinkedWhole& w) { ASSERT_NE(AddMidiTrack(w.e.txn, PianoPart(w), 1, "Horn"), nullptr); },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 0)->GetName(), "Horn");
             EXPECT_EQ(w.e.Staff(w.e.Piano(), 1)->GetOssiaKind(), CStaff::kOssiaAbove);
         }},
        {"a track deleted is its staff deleted", 44004,
         [](LinkedWhole& w) { PianoPart(w)->GetTrack(2)->DeleteUndoable(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Piano()->GetGrid()->GetStaffCount(), 2); }},
        {"a column becomes a multi-measure rest", 0,
         [](LinkedWhole& w) { PianoPart(w)->GetSystemAt(2)->SetMultiRest(w.e.txn, 2); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Bar(w.e.Piano(), 2)->GetMultiRestCount(), 2); }},
        {"a multi-measure rest ends", 0,
         [](LinkedWhole& w) { PianoPart(w)->GetSystemAt(3)->ClearMultiRest(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(w.e.Bar(w.e.Piano(), 3)->GetMultiRestCount(), 0); }},
        {"a column's time signature", 0,
         [](LinkedWhole& w) {
             PianoPart(w)->GetSystemAt(1)->SetTimeSignatureUndoable(w.e.txn, {5, 4, 24, 8});
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 1), 5);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().numerator, 5);
         }},
        {"a time-signature event's values", 0,
         [](LinkedWhole& w) {
             CMidiTimeSignature* time = PianoPart(w)->GetSystemAt(0)->FindTimeSignatureEvent();
             ASSERT_NE(time, nullptr);
             time->ChangeValues(w.e.txn, {6, 4, 24, 8});
         },
         [](LinkedWhole& w) { EXPECT_EQ(Numerator(w, 1), 6); }},
        {"a time-signature event inserted", 0,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertTimeSignatureEvent(w.e.txn, RightMeasure(w, 1), 0, {6, 8, 36, 8}), nullptr);
         },
         [](LinkedWhole& w) { EXPECT_EQ(Numerator(w, 1), 6); }},
        {"a time-signature event deleted: the bar's own signature goes", 44182,
         [](LinkedWhole& w) {
             CMidiTimeSignature* time = PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent();
             ASSERT_NE(time, nullptr);
             time->Delete(w.e.txn);
         },
         [](LinkedWhole& w) {
             EXPECT_FALSE(w.e.Bar(w.e.Piano(), 2)->OwnsTimeSignature());
             EXPECT_EQ(Numerator(w, 2), 3);
         }},
        {"the score's first bar from 3/4 to 2/4: its notes end with the shorter bar", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 0)->SetTimeSignature(w.e.txn, 2, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 1), 2);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().numerator, 2);
         }},
        {"the score's first bar from 3/4 to 3/8", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 0)->SetTimeSignature(w.e.txn, 3, 8); },
         [](LinkedWhole& w) { EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->GetTimeSignature().denominator, 8); }},
        {"a bar from 3/4 to 4/4 just before common time: common time is no change", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 4, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 1), 4);
             EXPECT_NE(PianoPart(w)->GetSystemAt(1)->FindTimeSignatureEvent(), nullptr);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"a bar from 3/4 to 6/8", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 6, 8); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 1), 6);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->GetTimeSignature().numerator, 4);
         }},
        {"common time's first bar to 3/4 continues the 3/4 before it", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 2)->SetTimeSignature(w.e.txn, 3, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(3)->GetTimeSignature().numerator, 3);
         }},
        {"common time's second bar to 3/4", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Piano(), 3)->SetTimeSignature(w.e.txn, 3, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 2), 4);
             EXPECT_EQ(Numerator(w, 3), 3);
         }},
        {"a bar to 4/4 and back to 3/4", 0,
         [](LinkedWhole& w) {
             w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 4, 4);
             w.e.Bar(w.e.Piano(), 1)->SetTimeSignature(w.e.txn, 3, 4);
         },
         [](LinkedWhole& w) {
             EXPECT_TRUE(w.e.Bar(w.e.Piano(), 1)->OwnsTimeSignature());
             EXPECT_EQ(PianoPart(w)->GetSystemAt(1)->FindTimeSignatureEvent(), nullptr);
             EXPECT_NE(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"common time deleted on the score: its bars continue the 3/4", 0,
         [](LinkedWhole& w) { w.e.Time(w.e.Piano(), 2)->Delete(w.e.txn); },
         [](LinkedWhole& w) {
             EXPECT_EQ(Numerator(w, 3), 3);
             EXPECT_EQ(PianoPart(w)->GetSystemAt(2)->FindTimeSignatureEvent(), nullptr);
         }},
        {"a part without a time signature gets one", 0,
         [](LinkedWhole& w) { w.e.Bar(w.e.Flute(), 1)->SetTimeSignature(w.e.txn, 2, 4); },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.midi.GetPart(1)->GetSystemAt(1)->GetTimeSignature().numerator, 2);
         }},
        {"a metronome mark's tempo event", 0,
         [](LinkedWhole& w) {
             auto* tempo = dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer());
             ASSERT_NE(tempo, nullptr);
             tempo->ChangeTempo(w.e.txn, 500000);
         },
         [](LinkedWhole& w) {
             std::int32_t unit = 0, dots = 0, bpm = 0;
             Metronome(w)->GetTempo(unit, dots, bpm);
             EXPECT_EQ(bpm, 80);  // a dotted quarter at 80 is a quarter at 120
         }},
        {"a metronome mark's tempo event moved into the next bar", 0,
         [](LinkedWhole& w) {
             auto* tempo = dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer());
             ASSERT_NE(tempo, nullptr);
             tempo->ChangeTime(w.e.txn, PianoPart(w)->GetSystemAt(1)->GetStartTick() + 120);
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(Metronome(w), nullptr);
             auto* moved = w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 1));
             ASSERT_NE(moved, nullptr);
             EXPECT_NEAR(moved->GetTime(), 43008, 8);  // a quarter into the bar, to a position
         }},
        {"a metronome mark's tempo event deleted", 0,
         [](LinkedWhole& w) { dynamic_cast<CMidiTempo*>(Metronome(w)->GetPeer())->Delete(w.e.txn); },
         [](LinkedWhole& w) { EXPECT_EQ(Metronome(w), nullptr); }},
        {"the document's tempo event", 0,
         [](LinkedWhole& w) {
             ASSERT_NE(w.midi.GetTempoEvent(), nullptr);
             w.midi.GetTempoEvent()->ChangeTempo(w.e.txn, 600000);
         },
         [](LinkedWhole& w) {
             std::int32_t unit = 0, dots = 0, bpm = 0;
             w.e.Score().GetDefaultTempo(unit, dots, bpm);
             EXPECT_EQ(unit, 4);
             EXPECT_EQ(dots, 1);
             EXPECT_EQ(bpm, 66);  // 100 quarters a minute: 66 dotted quarters
             EXPECT_EQ(w.midi.GetTempoEvent()->GetBpm(), 99);
         }},
        {"a tempo event inserted is a hidden metronome mark", 44181,
         [](LinkedWhole& w) {
             CMidiTempo* tempo = InsertTempoEvent(w.e.txn, RightMeasure(w, 1), 60, 400000);
             ASSERT_NE(tempo, nullptr);
             EXPECT_EQ(tempo->GetMicroseconds(), 400000);
         },
         [](LinkedWhole& w) {
             // The first measure of the bar that is no ossia staff's is the right hand's.
             auto* mark = w.e.Nth<CTempoMarkChunk>(w.e.M(w.e.Piano(), 1, 1));
             ASSERT_NE(mark, nullptr);
             EXPECT_TRUE(mark->IsFlagged());
             std::int32_t unit = 0, dots = 0, bpm = 0;
             mark->GetTempo(unit, dots, bpm);
             EXPECT_EQ(unit, 4);
             EXPECT_EQ(bpm, 150);
         }},
        {"a lyric event inserted is a syllable", 44181,
         [](LinkedWhole& w) {
             CMidiLyricText* lyric = InsertLyricEvent(w.e.txn, RightMeasure(w, 2), 0, "la ");
             ASSERT_NE(lyric, nullptr);
             EXPECT_EQ(lyric->GetText(), "la ");
         },
         [](LinkedWhole& w) {
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(slice, nullptr);
             EXPECT_EQ(slice->GetLyric(0).text, "la");
             EXPECT_EQ(slice->GetLyric(0).separator, ' ');
         }},
        {"a lyric event's text", 0,
         [](LinkedWhole& w) {
             auto* lyric = FirstEvent<CMidiLyricText>(RightTrack(w));
             ASSERT_NE(lyric, nullptr);
             lyric->ChangeText(w.e.txn, "Kee");
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Slice(0)->GetLyric(0).text, "Kee");
             EXPECT_EQ(w.e.Slice(0)->GetLyric(0).separator, '-');
         }},
        {"a number event inserted is a meta chunk", 44181,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertMetaNumberEvent(w.e.txn, RightMeasure(w, 2), 30, 0x00, 7), nullptr);
         },
         [](LinkedWhole& w) {
             auto* chunk = w.e.Nth<CMetaEvChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(chunk, nullptr);
             EXPECT_EQ(chunk->GetValues().data, (std::vector<std::uint8_t>{0, 7}));
         }},
        {"an SMPTE offset inserted is a meta chunk", 44181,
         [](LinkedWhole& w) {
             EXPECT_NE(InsertSMPTEOffsetEvent(w.e.txn, RightMeasure(w, 2), 0, {1, 2, 3, 4, 5}), nullptr);
         },
         [](LinkedWhole& w) {
             auto* chunk = w.e.Nth<CMetaEvChunk>(w.e.M(w.e.Piano(), 1, 2));
             ASSERT_NE(chunk, nullptr);
             EXPECT_EQ(chunk->GetValues().data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
         }},
        {"a note's voice: one head of a chord leaves for a chord of its own there", 0,
         [](LinkedWhole& w) {
             auto* note =
                 dynamic_cast<CMidiNote*>(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetNotes()[2]->GetPeer());
             ASSERT_NE(note, nullptr);
             note->ChangeVoice(w.e.txn, 3);
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Voice<CStemChunk>(w.e.Slice(0), 0)->GetNotes().size(), 2u);
             CStemChunk* own = w.e.Voice<CStemChunk>(w.e.Slice(0), 3);
             ASSERT_NE(own, nullptr);
             EXPECT_EQ(own->GetNotes().size(), 1u);
             EXPECT_EQ(own->GetDurationType(), 4);
             EXPECT_EQ(own->GetDots(), 1);
         },
         true, false},
        {"a note's voice: the only head moves with its chord", 0,
         [](LinkedWhole& w) {
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 0), 3);
             auto* note = dynamic_cast<CMidiNote*>(w.e.Voice<CStemChunk>(slice, 0)->GetNotes()[0]->GetPeer());
             ASSERT_NE(note, nullptr);
             note->ChangeVoice(w.e.txn, 2);
         },
         [](LinkedWhole& w) {
             CVerticalEventChunk* slice = w.e.Nth<CVerticalEventChunk>(w.e.M(w.e.Piano(), 1, 0), 3);
             EXPECT_EQ(w.e.Voice<CStemChunk>(slice, 0), nullptr);
             CStemChunk* moved = w.e.Voice<CStemChunk>(slice, 2);
             ASSERT_NE(moved, nullptr);
             EXPECT_EQ(moved->GetPermanentVoice(), 2);
         },
         true, false},
        {"a controller's voice", 0,
         [](LinkedWhole& w) {
             auto* control = dynamic_cast<CMidiControlEvent*>(
                 w.e.Nth<CControlEvChunk>(w.e.M(w.e.Piano(), 1, 1))->GetFirstMidiEvent());
             ASSERT_NE(control, nullptr);
             control->ChangeVoice(w.e.txn, 3);
         },
         [](LinkedWhole& w) {
             EXPECT_EQ(w.e.Nth<CControlEvChunk>(w.e.M(w.e.Piano(), 1, 1))->GetVoice(), 3);
         }},
    };
    // Each row on its own: a failed assertion ends its row only.
    for (const MidiSideEdit& row : table)
        [&] {
            SCOPED_TRACE(row.name);
            LinkedWhole w;
            const Bytes before = lytest::SaveScore(w.e.Score());
            const std::string treeBefore = miditest::Shape(w.midi, row.timed);
            const std::size_t groups = w.e.undo.GetGroupCount();
            if (row.stepName == 0) {
                w.e.txn.Begin(1);
                row.edit(w);
                w.e.txn.End();
            } else {
                row.edit(w);
            }
            ASSERT_EQ(w.e.undo.GetGroupCount(), groups + 1) << "one undo step";
            if (row.stepName != 0) EXPECT_EQ(w.e.undo.GetGroup(0)->GetNameId(), row.stepName);
            row.check(w);
            const Bytes after = lytest::SaveScore(w.e.Score());
            EXPECT_NE(after, before);
            const std::string tree = miditest::Shape(w.midi, row.timed);
            if (row.rebuilt) EXPECT_EQ(w.Rebuilt(row.timed), tree) << "the tree a fresh build makes";
            ASSERT_TRUE(w.e.undo.Undo());
            EXPECT_EQ(edited::Differences(before, lytest::SaveScore(w.e.Score())), "") << "undo";
            EXPECT_EQ(miditest::Shape(w.midi, row.timed), treeBefore) << "after undo";
            ASSERT_TRUE(w.e.undo.Redo());
            EXPECT_EQ(edited::Differences(after, lytest::SaveScore(w.e.Score())), "") << "redo";
            EXPECT_EQ(miditest::Shape(w.midi, row.timed), tree) << "after redo";
        }();
}

TEST(MidiTreeEdits, AScorePartsMidiPartTakesItsName) {
    LinkedWhole w;
    EXPECT_EQ(PianoPart(w)->GetName(), "Piano");
    w.e.Piano()->StoreName("Organ");
    EXPECT_EQ(PianoPart(w)->GetName(), "Organ");
}

}  // namespace midi_side
