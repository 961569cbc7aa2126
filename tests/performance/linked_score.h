#pragma once
// A score document whose score is linked to its MIDI document through the program's renderer,
// with helpers that place time signatures, slices and chords directly (no undo).
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <tuple>

#include "drawing/score_pools.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/performance/score_renderer.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "score/barline.h"
#include "score/midi_instrument.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/support/score_grid.h"

namespace perftest {

// A played note: key, offset in its measure and duration (written or performed, as the test reads).
struct Played {
    int key, tick, duration;
    bool operator==(const Played& o) const {
        return std::tie(key, tick, duration) == std::tie(o.key, o.tick, o.duration);
    }
};
inline std::ostream& operator<<(std::ostream& out, const Played& p) {
    return out << "{" << p.key << " @" << p.tick << " /" << p.duration << "}";
}

struct Document : ly::IMidiDocument {
    Document() {
        undo.SetOwner(this);
        settings.NewPreferenceSet();
        settings.AddIntItem(8242, false, 1);
        settings.AddIntItem(8320, false, 1);
        settings.AddIntItem(8321, false, 0);
        settings.NewSettingSet();
    }
    ~Document() override { instruments.Clear(); }

    std::uint32_t* GetIdCounter() override { return &counter; }
    ly::IPathObject* GetEditScore() override { return score; }
    ly::IPathObject* GetEditMidi() override { return midi; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return &undo; }
    CEditTransaction* GetEditTransaction() override { return &transaction; }
    CMidiInstrumentList* GetInstrumentList() override { return &instruments; }
    IPropertiesOwner* GetSettingsOwner() override { return &settings; }
    void UpdateMidiViews(int, CHint*) override {}
    bool HasOwnScore() override { return true; }

    std::uint32_t counter = 0;
    CUndoList undo;
    CEditTransaction transaction{this, &undo, &counter};
    IPropertiesOwner settings;
    CMidiInstrumentList instruments{this};
    ly::IPathObject* score = nullptr;
    ly::IPathObject* midi = nullptr;
};

// The program's renderer and symbol classes for the scope of a test; the sync switch is put
// back as it was.
struct RendererScope {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::ScoreMidiBuilderService> builder{&ly::GetScoreMidiRenderer()};
    ly::ScopedService<ly::ScoreMidiPerformanceService> performance{&ly::GetScoreMidiRenderer()};
    ly::ScopedService<ly::MidiRendererService> renderer{&ly::GetScoreMidiRenderer()};
    ly::ScopedService<ly::MidiSyncService> sync{ly::IsMidiSyncEnabled()};
};

// A score of one part with STAVES x BARS, and its MIDI document (linked by Link).
struct LinkedScore : RendererScope {
    LinkedScore(int staves, int bars) : grid(staves, bars) {}
    ~LinkedScore() {
        midi.RemoveAllParts();
        midi.SetScore(nullptr);
    }

    void Link() {
        grid.doc.midi = &midi;
        midi.SetScore(&grid.score);
    }
    CScore& Score() { return grid.score; }
    CSystem* Bar(int bar) const { return grid.Bar(bar); }
    CMeasure* Measure(int staff, int bar) const { return grid.Bar(bar)->GetMeasure(staff); }
    CEditTransaction& Transaction() { return grid.doc.transaction; }

    // A |: B [1. C :| [2. D ]: a repeat from bar 1 with a first ending on bar 2 and a second on
    // bar 3, played A B C B D.
    void AddRepeatWithTwoEndings() {
        Bar(0)->GetEndBarline()->SetKind(CBarlineChunk::kRepeatStart);
        Bar(1)->GetEndBarline()->SetEndingNumbersValue(1);
        Bar(2)->GetEndBarline()->SetKind(CBarlineChunk::kRepeatEnd);
        Bar(2)->GetEndBarline()->SetEndingNumbersValue(2);
        Bar(3)->GetEndBarline()->SetEndingEndValue(true);
    }
    // A time signature from BAR to the last bar.
    void AddTime(int bar, int numerator, int denominator) {
        auto* time = new CTimeSignatureChunk(++grid.doc.counter);
        time->Set(numerator, denominator, true);
        for (int b = bar; b < grid.grid->GetSystemCount(); ++b) time->AddMeasure(Bar(b), true);
    }
    CVerticalEventChunk* AddSlice(CMeasure* measure, std::int32_t position) {
        auto* slice = new CVerticalEventChunk(++grid.doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(measure);
        return slice;
    }
    // A chord of value TYPE (CDurationChunk codes) with heads at STEPS in a slice of its own.
    CStemChunk* AddChord(int staff, int bar, std::int32_t position, int type,
                         std::initializer_list<std::int32_t> steps, int dots = 0) {
        auto* chord = new CStemChunk(++grid.doc.counter, type, dots);
        if (!chord->AttachToSlice(AddSlice(Measure(staff, bar), position))) {
            delete chord;
            return nullptr;
        }
        for (std::int32_t step : steps) chord->CreateNote(++grid.doc.counter, step);
        return chord;
    }

    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    lytest::ScoreGrid<Document> grid;
    CMidi midi;
};

}  // namespace perftest
