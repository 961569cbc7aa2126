#pragma once
// The scrolling MIDI views (piano roll, overview, controllers view, karaoke view): a scrolling
// view of the score document with the MIDI view's side and its shared commands.
#include "editing/scroll_views.h"
#include "midi/views/midi_view.h"

class CMidiScrView : public CScrView, public CMidiView {
    DECLARE_DYNAMIC(CMidiScrView)
public:
    CMidiScrView();

    // The document's MIDI document, or null.
    CMidi* GetMidi() const override;
    // The view's own document.
    ly::IMidiDocument* GetMidiDocument() const override;
};
