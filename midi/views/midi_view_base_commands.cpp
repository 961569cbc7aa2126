// The view base's commands (File Settings, Zoom, Shuttle), the settings the File and System
// Settings dialogs give back, and the commit of a dragged event's new start, end or place.
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "editing/palette_set.h"
#include "midi/conversion/notation_from_midi.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_file_dialog.h"
#include "midi/views/midi_view_base.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "score/score.h"

using midiview::UpdateAll;

namespace {

// Microseconds per quarter of a tempo in beats per minute.
std::int32_t TempoToMicroseconds(std::int32_t bpm) { return TempoMicrosecondsToBpm(bpm); }

// The column's time signature, the key in KEYMEASURE (in every measure of the column without
// one) and the column's tempo.
void ChangeColumn(CEditTransaction& transaction, CMidiSystem& column, CMidiMeasure* keyMeasure,
                  const MidiSystemSettings& values) {
    // A value the dialog could not give (no signature to show) changes nothing.
    if (values.numerator > 0 && values.denominator > 0)
        column.ChangeTimeSignature(transaction, values.numerator, values.denominator);
    // Zero is a real key here (no sharps or flats), so the test is a range and not "greater than
    // zero" as for the other values. Anything outside -7 to 7 leaves the key alone.
    if (values.keySharps >= -7 && values.keySharps <= 7) {
        if (keyMeasure)
            keyMeasure->ChangeKeySignature(transaction, values.keySharps, values.minor ? 1 : 0);
        else
            column.ChangeKeySignature(transaction, values.keySharps, values.minor ? 1 : 0);
    }
    if (values.tempo > 0) column.ChangeTempo(transaction, TempoToMicroseconds(values.tempo));
}

}  // namespace

// ---------------------------------------------------------------- File and System Settings

void CMidiViewBase::OnFileSettings() {
    // Row -1 asks the derived view for the measure whose track the settings speak for. The base
    // class answers null, and then the track stays null, which later sends the key to every
    // measure of the first column. Nothing is changed until the hook returns true, so a declined
    // dialog leaves the part untouched.
    if (!m_pPart) return;
    CMidiSystem* first = m_pPart->GetFirstSystem();
    CMidiMeasure* own = first ? GetRowMeasure(first, -1) : nullptr;
    CMidiTrack* track = own ? own->GetTrack() : nullptr;
    const auto hooks = ly::GetMidiViewHooks();
    if (!GetMidi() || !hooks || !hooks->fileSettings) return;
    MidiFileSettings values;
    if (!hooks->fileSettings(*m_pPart, track, this, values)) return;
    ApplyFileSettings(track, values);
}

void CMidiViewBase::ApplyFileSettings(CMidiTrack* track, const MidiFileSettings& values) {
    if (m_pPart) ApplyMidiFileSettings(*m_pPart, track, values);
}

// Gives the number in TEXT, or 0 when it is no usable time base; callers read 0 as "keep the old
// one". Spaces and tabs around the number are skipped, but the digits must reach the end of what
// remains: " 480 " gives 480, while "480x", "4 80", a number too large for 32 bits and a blank
// text all give 0.
std::int32_t ParseMidiTimeBase(const std::string& text) {
    const std::size_t from = text.find_first_not_of(" \t");
    const std::size_t to = text.find_last_not_of(" \t");
    if (from == std::string::npos) return 0;
    std::int32_t value = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to + 1;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value < 1 || value > CMidiFileDialog::kMaxTimeBase) return 0;
    return value;
}

void ApplyMidiFileSettings(CMidiPart& part, CMidiTrack* track, const MidiFileSettings& values) {
    CMidi* midi = part.GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // Leaving before Begin keeps Begin and End paired on every path.
    if (!transaction) return;
    transaction->Begin(CMidiViewBase::kUndoFileSettings);
    if (CMidiSystem* first = part.GetFirstSystem())
        ChangeColumn(*transaction, *first, track ? first->GetMeasure(track) : nullptr, values);
    // Text that is no time base leaves the ticks per quarter as they are.
    if (const std::int32_t timeBase = ParseMidiTimeBase(values.timeBase); timeBase > 0)
        midi->SetTicksPerQuarterUndoable(*transaction, timeBase);
    // Runs before End because it writes through the same transaction, so undoing the settings
    // takes the channel changes back with them.
    part.UpdateEventChannels(*transaction);
    transaction->End();
    part.RelayoutScorePart();
    // Set after End and without the transaction, so the instrument system is not part of the undo
    // step above. Values outside 0 to 2 leave it as it is.
    if (CScore* score = midi->GetScore();
        score && values.instrumentSystem >= 0 && values.instrumentSystem <= 2)
        score->SetInstrumentSystem(static_cast<std::int16_t>(values.instrumentSystem));
    UpdateAll(midi->GetDocument(), 0);
}

// Same order as for the file settings: change, update the channels, close the step, then lay out
// and redraw. The undo name is the key signature's whichever of the values changed.
void CMidiViewBase::ApplySystemSettings(CMidiSystem* column, const MidiSystemSettings& values) {
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!column || !m_pPart || !transaction) return;
    transaction->Begin(kUndoChangeKeySignature);
    ChangeColumn(*transaction, *column, GetRowMeasure(column, -1), values);
    m_pPart->UpdateEventChannels(*transaction);
    transaction->End();
    m_pPart->RelayoutScorePart();
    UpdateAll(GetMidiDocument(), 0);
}

// ---------------------------------------------------------------- Zoom and Shuttle

void ToggleMidiZoomMode() {
    // What zoom mode keeps to restore; the Properties tool until zoom has been entered here.
    static std::uint32_t s_kept = MODE_PROPERTIES;
    if (!(g_paletteSet.GetModeFlags() & MODE_ZOOM)) {
        // The kept bits are static, so all views share them: zoom switched on in one view and off
        // in another still restores the tool from before.
        s_kept = g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE;
        g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_ZOOM);
        return;
    }
    // If no exclusive mode was set on entry, the kept bits are 0 and this leaves no tool selected;
    // the test below catches that.
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, s_kept & MODE_EXCLUSIVE);
    // Zoom kept (entered elsewhere), or nothing: the Properties tool.
    if ((g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE & ~static_cast<std::uint32_t>(MODE_ZOOM)) == 0)
        g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_PROPERTIES);
}

void CMidiViewBase::OnZoomCommand() {
    ToggleMidiZoomMode();
    g_paletteSet.RefreshToolCursor();
    UpdateAll(GetMidiDocument(), 0);
}

void CMidiViewBase::OnShuttleCommand() {
    s_bShuttle = !s_bShuttle;
    if (s_bShuttle) return;
    // A tick of -1 means that no cursor is shown. The drawing needs the old tick, so it comes
    // before the reset.
    if (m_nPlayCursorTick != -1 && m_hWnd) {
        CClientDC dc(this);
        DrawPlayCursor(m_nPlayCursorTick, &dc);
    }
    m_nPlayCursorTick = -1;
}

// ---------------------------------------------------------------- a dragged event

bool CMidiViewBase::ApplyEventEdit(CMidiTrackEvent* event, std::int32_t id, std::int32_t value) {
    if (!event) return false;
    auto* note = dynamic_cast<CMidiNote*>(event);
    // Dragging any note of a tied chain edits the whole chain: both pointers move to its head, and
    // the start and duration below are read from there.
    if (note) event = note = note->GetTieHead();
    CMidi* midi = GetMidi();
    ly::IMidiDocument* document = GetMidiDocument();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!document || !transaction) return false;
    CMidiTrack* track = event->GetTrack();
    const bool withStaff = track && track->IsLinked();
    // Notes of a staff change directly; the notation made again from them is the undo step.
    CEditTransaction direct(document, nullptr, document->GetIdCounter());
    CEditTransaction& edits = withStaff ? direct : *transaction;
    // Begun even if the value turns out to be unchanged, so the matching End stands before the
    // early return.
    if (withStaff) direct.Begin(0);
    // Collected before the edit, while the event still lies in its old measures; these need new
    // notation too once it has left them.
    std::vector<CMidiMeasure*> measures;
    if (note)
        CollectTiedMeasures(note, measures);
    else if (event->GetMeasure())
        measures.push_back(event->GetMeasure());
    const int mode = GetTimeMode();
    const std::int32_t t = event->GetTickOf(mode);
    const std::int32_t d = note ? note->GetTiedDuration(mode) : 0;
    bool changed = false;
    switch (id) {
        case kUndoNoteStart:
            if (value == t) break;
            // VALUE is the new start and the end stays put. With start 480, duration 240 and value
            // 600, the duration becomes 240 + 480 - 600 = 120, so the end remains 720.
            if (note)
                note->ChangeTiedTime(edits, value, d + t - value);
            else
                event->ChangeTime(edits, value);
            changed = true;
            break;
        case kUndoNoteDuration:
            if (!note || t + d == value) break;
            // VALUE is the new end tick, not a length: start 480 and value 960 give a duration of
            // 480.
            note->ChangeTiedDuration(edits, value - t);
            changed = true;
            break;
        case kUndoMoveNote:
            if (value == t) break;
            if (note)
                note->ChangeTiedTime(edits, value, d);
            else
                event->ChangeTime(edits, value);
            changed = true;
            break;
        default:
            break;
    }
    if (withStaff) direct.End();
    if (!changed) return false;
    // Without a linked staff the edits already went to the document's transaction, and no notation
    // has to be made again.
    if (!withStaff) {
        event->RebindInstrument(*transaction);
        return true;
    }
    if (note) {
        // Adds the measures the event lies in now, so that a note dragged from one bar into the
        // next has both bars notated again.
        CollectTiedMeasures(note, measures);
    } else if (CMidiMeasure* now = event->GetMeasure()) {
        if (std::find(measures.begin(), measures.end(), now) == measures.end()) measures.push_back(now);
    }
    UpdateScoreFromMidiMeasures(measures, *transaction);
    if (CScore* score = midi->GetScore()) score->Paginate(nullptr);
    return true;
}
