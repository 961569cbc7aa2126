/*
 * Wires the shared MIDI commands of a scrolling view to their handlers once, in the constructor,
 * and reaches the MIDI data through the view's document, looked up again at each call.
 */
#include "midi/views/midi_scr_view.h"

#include "midi/model/midi.h"
#include "midi/model/midi_services.h"

IMPLEMENT_DYNAMIC(CMidiScrView, CScrView)

CMidiScrView::CMidiScrView() {
    MapCommand(kSynchronize, [this] { OnSynchronize(); });
    MapUpdateUI(kSynchronize, [this](CCmdUI* ui) { OnUpdateSynchronize(ui); });
    MapCommandRange(kFirstSnap, kLastSnap, [this](UINT id) { OnSnapTo(id); });
    MapUpdateUIRange(kFirstSnap, kLastSnap, [this](CCmdUI* ui) { OnUpdateSnapTo(ui); });
    MapCommand(kShowActualPlayback, [this] { OnShowActualPlayback(); });
    MapUpdateUI(kShowActualPlayback, [this](CCmdUI* ui) { OnUpdateShowActualPlayback(ui, false); });
    MapCommand(kSelect, [this] { OnSelectCommand(); });
}

// Null when the document offers no MIDI interface or its edit MIDI is not a CMidi, so callers must
// test the result.
CMidi* CMidiScrView::GetMidi() const {
    ly::IMidiDocument* document = GetMidiDocument();
    return document ? dynamic_cast<CMidi*>(document->GetEditMidi()) : nullptr;
}

ly::IMidiDocument* CMidiScrView::GetMidiDocument() const {
    return dynamic_cast<ly::IMidiDocument*>(GetDocument());
}
