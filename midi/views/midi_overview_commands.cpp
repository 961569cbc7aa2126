// The overview's commands: Show Track 0, paging through the parts, Select All, the part's
// clipboard and Velocity/Duration, Delete Track for the one selected track, and Snap to with the
// quantising of the part's selected notes.
#include <algorithm>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/quantizer.h"
#include "midi/views/midi_overview.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"

using midiview::UpdateAll;

// Runs in the constructor, before a part is set, so the handlers look up the part, document and
// time mode when they are called. The editing commands test ShowsWrittenTimes() again themselves
// and do not rely on the menu state alone.
void CMidiOverView::MapCommands() {
    const auto withSelection = [this](CCmdUI* ui) {
        ui->Enable(m_pPart && ShowsWrittenTimes() && m_pPart->IsAnySelected() ? TRUE : FALSE);
    };
    const auto canPaste = [this](CCmdUI* ui) {
        const CMidiClipboard* clipboard = ly::GetMidiClipboard();
        ui->Enable(ShowsWrittenTimes() && clipboard && !clipboard->IsEmpty() ? TRUE : FALSE);
    };
    MapCommand(kShowTrack0, [this] { OnShowTrack0(); });
    // Disabled for format 0, where SetPart forces track 0 to be shown.
    MapUpdateUI(kShowTrack0, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && midi->GetFileFormat() != 0 ? TRUE : FALSE);
        ui->SetCheck(m_bShowTrack0 ? 1 : 0);
    });
    MapCommand(kNextPage, [this] { OnNextPage(true); });
    MapCommand(kPrevPage, [this] { OnNextPage(false); });
    MapUpdateUI(kNextPage, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapUpdateUI(kPrevPage, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kSelectAll, [this] { OnSelectAll(); });
    MapUpdateUI(kSelectAll, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kCopy, [this] { CopyPart(); });
    // Copy changes nothing in the part, so unlike Cut and Delete it does not ask for written
    // times.
    MapUpdateUI(kCopy,
                [this](CCmdUI* ui) { ui->Enable(m_pPart && m_pPart->IsAnySelected() ? TRUE : FALSE); });
    MapCommand(kCut, [this] {
        if (ShowsWrittenTimes()) CutPart();
    });
    MapUpdateUI(kCut, withSelection);
    MapCommand(kDelete, [this] {
        if (ShowsWrittenTimes()) DeletePart();
    });
    MapUpdateUI(kDelete, withSelection);
    MapCommand(kPaste, [this] {
        if (ShowsWrittenTimes()) PastePart(GetEditTick());
    });
    MapUpdateUI(kPaste, canPaste);
    MapCommand(kPasteSpecial, [this] {
        if (!ShowsWrittenTimes()) return;
        const CMidiClipboard* clipboard = ly::GetMidiClipboard();
        // A negative stored track, or no clipboard, falls back to the first shown row: 1 while
        // track 0 is hidden, otherwise 0.
        const int stored = clipboard ? clipboard->GetFirstTrack() : -1;
        PasteSpecialPart(GetEditTick(), stored < 0 ? GetFirstRow() : stored, this);
    });
    MapUpdateUI(kPasteSpecial, canPaste);
    MapCommand(kVelocityDuration, [this] {
        if (ShowsWrittenTimes()) VelocityDurationPart(this);
    });
    MapUpdateUI(kVelocityDuration, withSelection);
    MapCommand(kDeleteTrack, [this] { OnDeleteTrack(); });
    MapUpdateUI(kDeleteTrack, [this](CCmdUI* ui) {
        const CMidiTrack* track = GetSingleSelectedTrack();
        // A track found here implies a part, since GetSingleSelectedTrack returns null without
        // one.
        ui->Enable(track && m_pPart->IsTrackRemovable(track) ? TRUE : FALSE);
    });
    MapCommandRange(kFirstSnap, kLastSnap, [this](UINT id) { OnSnapCommand(id); });
}

std::int32_t CMidiOverView::GetEditTick() const {
    const CMidi* midi = GetMidi();
    return midi ? std::max<std::int32_t>(midi->GetPlayStartTick(), 0) : 0;
}

// The toggle moves GetFirstRow between 1 and 0, which shifts every index into m_rows and
// m_rowKeys, so the view has to be updated right after it.
void CMidiOverView::OnShowTrack0() {
    m_bShowTrack0 = !m_bShowTrack0;
    Update(nullptr, 0, nullptr);
}

// When there is no part in that direction the view stays on the current one.
void CMidiOverView::OnNextPage(bool next) {
    CMidi* midi = GetMidi();
    if (!midi || !m_pPart) return;
    CMidiPart* part = next ? midi->GetNextPart(m_pPart) : midi->GetPrevPart(m_pPart);
    if (!part) return;
    SetPart(part);
    Update(nullptr, 0, nullptr);
}

void CMidiOverView::OnSelectAll() {
    CMidi* midi = GetMidi();
    if (!midi || !m_pPart) return;
    // Clears the whole document first, so that nothing in another part stays selected along with
    // this one.
    midi->DeselectAll(true);
    m_pPart->SelectAll(true);
    UpdateAll(GetMidiDocument(), 10);
}

// Stops at the second selected track. A selected track 0 is not counted while it is hidden, so a
// command on the result cannot hit a row the user does not see.
CMidiTrack* CMidiOverView::GetSingleSelectedTrack() const {
    if (!m_pPart) return nullptr;
    CMidiTrack* single = nullptr;
    for (int row = GetFirstRow(); row < GetRowCount(); ++row) {
        CMidiTrack* track = m_pPart->GetTrack(row);
        if (!track->IsSelected()) continue;
        if (single) return nullptr;
        single = track;
    }
    return single;
}

void CMidiOverView::OnDeleteTrack() {
    CMidiTrack* track = GetSingleSelectedTrack();
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!track || !transaction || !m_pPart->IsTrackRemovable(track)) return;
    track->DeleteUndoable(*transaction);
    UpdateAll(GetMidiDocument());
}

void CMidiOverView::OnSnapCommand(UINT id) {
    // The grid is set before any test, so choosing a snap value works with nothing selected too,
    // and GetSnapTicks below already reads the new grid.
    OnSnapTo(id);
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction || !m_pPart || !ShowsWrittenTimes() || !m_pPart->IsAnySelected()) return;
    const std::int32_t grid = GetSnapTicks();
    // A linked part has a score part whose notation must follow the quantised notes; an unlinked
    // one only needs its event channels brought up to date.
    const bool linked = m_pPart->GetPart() != nullptr;
    // Both callbacks capture locals by reference, so they may run only during this call and must
    // not be stored.
    RunSnapNotes(
        *midi, *transaction, CMidiPerTrackView::kUndoSnapNotes, linked, grid,
        [&](CMidiQuantizer& quantizer) { quantizer.QuantizePart(*m_pPart, grid, grid); },
        [&](CEditTransaction& t) {
            if (linked) {
                UpdateScoreFromMidiPart(*m_pPart, t);
                // laid out twice, as the part's other commands that rebuild its notation
                m_pPart->RelayoutScorePart();
                m_pPart->RelayoutScorePart();
            } else {
                m_pPart->UpdateEventChannels(t);
            }
        });
    UpdateAll(GetMidiDocument());
}
