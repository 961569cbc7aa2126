/*
 * Holds what MIDI views share besides their windows: the part and track shown, the time mode, tick
 * snapping and the common commands. GetMidi supplies the document, and the methods here cope with
 * its being null. The selection dialog and undo are reached through the hooks of
 * ly::GetMidiViewHooks, and an unset hook makes the command do nothing. Changing the part or the
 * time mode ends in Update with code 0, where a view class does its refresh.
 */
#include "midi/views/midi_view.h"

#include <algorithm>
#include <cstdlib>

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/trackevent.h"
#include "midi/views/midi_per_part_view.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/midi_view_hooks.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/cmdtarget.h"
#include "platform/docview.h"

namespace {
// One hook for all views; while it is null, OnViewCreated does nothing.
CMidiView::CreatedHook g_createdHook = nullptr;
}  // namespace

void CMidiView::SetCreatedHook(CreatedHook hook) { g_createdHook = hook; }

void CMidiView::OnViewCreated(CView* view) {
    if (g_createdHook) g_createdHook(view);
}

void CMidiView::SetMidiViewPartTrack(CMidi* midi, CMidiPart* part, CMidiTrack* track) {
    if (!part && track) part = track->GetPart();
    if (!part && midi && midi->GetPartCount() > 0) part = midi->GetPart(0);
    m_pViewPart = part;
    m_pViewTrack = track;
    // The same object may also be a per-part or per-track view, which the casts find out. A null
    // part is passed on, but a null track is not, so a track view then keeps the track it has.
    if (auto* perPart = dynamic_cast<CMidiPerPartView*>(this)) perPart->SetPart(part);
    if (auto* perTrack = dynamic_cast<CMidiPerTrackView*>(this); perTrack && track) perTrack->SetTrack(track);
    Update(nullptr, 0, nullptr);
}

std::int32_t CMidiView::GetSnapTicks() const {
    const CMidi* midi = GetMidi();
    // A grid of 0 (the 32nd grids below 8 ticks per quarter) means no snap.
    return midi ? std::max<std::int32_t>(1, midi->GetSnapGrid()) : 1;
}

std::int32_t CMidiView::SnapTick(std::int32_t tick, std::int32_t candidate) const {
    if (!GetMidi()) return tick;
    const std::int32_t grid = GetSnapTicks();
    if (grid <= 1) return tick;
    // With a grid of 120, tick 190 has a remainder of 70, above 60, and goes up to 240; tick 180
    // has exactly 60 and goes down to 120.
    const std::int32_t rest = tick % grid;
    // 64 bits, since adding the grid near the largest tick would overflow 32; the result is
    // clamped on return.
    std::int64_t point = static_cast<std::int64_t>(tick) - rest;
    if (rest > grid / 2) point += grid;
    const std::int64_t toCandidate = std::llabs(static_cast<std::int64_t>(tick) - candidate);
    const std::int64_t toPoint = std::llabs(static_cast<std::int64_t>(tick) - point);
    // A tie goes to the grid point: for tick 190 and point 240, candidate 200 wins with 10 against
    // 50, but candidate 140, also 50 away, loses.
    if (toCandidate < toPoint) return candidate;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(point, INT32_MIN, INT32_MAX));
}

ly::IMidiDocument* CMidiView::GetMidiDocument() const {
    const CMidi* midi = GetMidi();
    return midi ? midi->GetDocument() : nullptr;
}

bool CMidiView::ShowsEvent(const CMidiTrackEvent* event) const {
    return event && event->IsIncluded(ShowsWrittenTimes());
}

// ---------------------------------------------------------------- shared commands

void CMidiView::OnSynchronize() {
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetSettingBool(kSynchronizeSetting, !settings->GetSettingBool(kSynchronizeSetting));
}

void CMidiView::OnUpdateSynchronize(CCmdUI* ui) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    ui->SetCheck(settings && settings->GetSettingBool(kSynchronizeSetting) ? 1 : 0);
}

void CMidiView::OnSnapTo(UINT id) {
    if (CMidi* midi = GetMidi()) midi->SetSnap(static_cast<std::int32_t>(id));
}

void CMidiView::OnUpdateSnapTo(CCmdUI* ui) {
    const CMidi* midi = GetMidi();
    // Without a document the eighth-note item is shown as chosen.
    const UINT current = midi ? static_cast<UINT>(midi->GetSnapCommand()) : kSnapEighth;
    ui->SetRadio(ui->m_nID == current ? TRUE : FALSE);
}

void CMidiView::OnShowActualPlayback() {
    // Goes through the virtual SetTimeMode, so an override such as CMidiViewBase's can pass the
    // mode on to the frame.
    SetTimeMode(m_nWrittenTimes == 0 ? 1 : 0);
    Update(nullptr, 0, nullptr);
}

void CMidiView::OnUpdateShowActualPlayback(CCmdUI* ui, bool always) {
    // The item is checked for performed times, which is mode 0.
    ui->SetCheck(m_nWrittenTimes == 0 ? 1 : 0);
    if (always) return;
    ly::IMidiDocument* document = GetMidiDocument();
    ui->Enable(document && document->HasOwnScore() && document->HasOwnMidi() ? TRUE : FALSE);
}

void CMidiView::OnSelectCommand() {
    CMidi* midi = GetMidi();
    const auto hooks = ly::GetMidiViewHooks();
    if (midi && hooks && hooks->selection) hooks->selection(*midi, *this);
}

void CMidiView::OnUndoCommand(CView* view, bool redo, bool list) {
    const auto hooks = ly::GetMidiViewHooks();
    if (!hooks) return;
    if (list) {
        if (hooks->undoRedoList) hooks->undoRedoList(view, redo);
    } else if (hooks->undoRedo) {
        hooks->undoRedo(view->GetDocument(), redo);
    }
}

void CMidiView::OnUpdateUndoCommand(CCmdUI* ui, bool redo) {
    ly::IMidiDocument* document = GetMidiDocument();
    CUndoList* steps = document ? document->GetUndoList() : nullptr;
    ui->Enable(steps && (redo ? steps->CanRedo() : steps->CanUndo()) ? TRUE : FALSE);
}
