#pragma once
// A score document for MIDI tests: id counter, undo list, transaction, instrument list and a
// record of the view hints; and builders of small MIDI parts.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midibase.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "score/midi_instrument.h"

namespace miditest {

struct Document : ly::IMidiDocument {
    std::uint32_t counter = 0;
    CUndoList undo;
    CEditTransaction transaction{this, &undo, &counter};
    CMidiInstrumentList instruments{this};
    CMidi midi;
    // (code, object id of the hint's part or track, or -1)
    std::vector<std::pair<int, std::int32_t>> hints;

    Document() {
        undo.SetOwner(this);
        midi.SetDocument(this);
    }
    ~Document() override {
        midi.RemoveAllParts();
        instruments.Clear();
    }

    ly::IPathObject* GetEditScore() override { return nullptr; }
    ly::IPathObject* GetEditMidi() override { return &midi; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    std::uint32_t* GetIdCounter() override { return &counter; }
    CUndoList* GetUndoList() override { return &undo; }
    CEditTransaction* GetEditTransaction() override { return &transaction; }
    CMidiInstrumentList* GetInstrumentList() override { return &instruments; }
    void UpdateMidiViews(int code, CHint* hint) override {
        std::int32_t id = -1;
        if (auto* h = dynamic_cast<CMidiPartRemoveHint*>(hint)) id = h->GetPartId();
        if (auto* h = dynamic_cast<CMidiTrackRemoveHint*>(hint)) id = h->GetTrackId();
        if (auto* h = dynamic_cast<CMidiPartInsertHint*>(hint)) id = h->GetPart()->GetObjectId();
        if (auto* h = dynamic_cast<CMidiTrackInsertHint*>(hint)) id = h->GetTrack()->GetObjectId();
        hints.emplace_back(code, id);
    }

    // A part with TRACKS tracks (track 0 the conductor) and COLUMNS 4/4 columns, every track
    // with a measure in every column.
    CMidiPart* MakePart(int tracks, int columns) {
        CMidiPart* part = midi.CreatePart(midi.GetPartCount());
        for (int t = 1; t < tracks; ++t) part->AppendTrack(new CMidiTrack(midi.NextObjectId(), part, false));
        for (int c = 0; c < columns; ++c) part->AppendSystem(true);
        return part;
    }
};

// A controller event (detached) at an offset.
inline CMidiControlEvent* Controller(int id, int number, int value, int offset) {
    auto* e = new CMidiControlEvent(id);
    e->SetData1(number);
    e->SetValue(value);
    e->SetTimes(offset, offset);
    return e;
}

// Program settings with the time and value display items.
struct ProgramSettings {
    IPropertiesOwner owner;
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
    explicit ProgramSettings(int timeDisplay, int valueDisplay = 1) {
        owner.NewSettingSet();
        owner.AddIntItem(1282, false, 0);
        owner.AddIntItem(1283, false, 1);
        owner.SetSettingInt(1282, timeDisplay);
        owner.SetSettingInt(1283, valueDisplay);
    }
};

// Links the part, first staff and first BARS bars of a one-staff score GRID cell by cell to
// MIDIPART (track 1, one column per bar); Unlink takes the links back.
template <class Grid>
void LinkCells(Grid& grid, CMidiPart* midiPart, int bars) {
    midiPart->SetPeer(grid.part);
    grid.Staff(0)->SetPeer(midiPart->GetTrack(1));
    for (int b = 0; b < bars; ++b) {
        grid.Bar(b)->SetPeer(midiPart->GetSystemAt(b));
        grid.Bar(b)->GetMeasure(0)->SetPeer(midiPart->GetSystemAt(b)->GetMeasureAtIndex(1));
    }
}
template <class Grid>
void UnlinkCells(Grid& grid, CMidiPart* midiPart, int bars) {
    for (int b = 0; b < bars; ++b) {
        grid.Bar(b)->GetMeasure(0)->UnlinkMidiPeer();
        grid.Bar(b)->UnlinkMidiPeer();
    }
    grid.Staff(0)->UnlinkMidiPeer();
    midiPart->UnlinkScorePeer();
}

}  // namespace miditest
