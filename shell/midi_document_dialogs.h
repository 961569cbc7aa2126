#pragma once
// The dialogs the score document's MIDI commands open that live in their own modules: the New
// View chooser, the instrument templates and the automatic drum track pattern. The application
// installs what it has; a dialog left empty answers Cancel.
#include <functional>
#include <memory>

#include "platform/services.h"

class CLyrano4Doc;
class CMidi;
class CMidiTrack;
class CWnd;
class VoiceTable;

struct MidiDocumentDialogs {
    // "New View" for DOCUMENT, opening on KIND (0 piano roll, 1 event list, 2 overview, 3 karaoke);
    // true on OK with the chosen kind and track.
    std::function<bool(CLyrano4Doc& document, CWnd* parent, int& kind, CMidiTrack*& track)> newMidiView;
    // "Instrument Templates" on a copy of a score's voice table; true on OK with the table edited.
    std::function<bool(VoiceTable& voices, CWnd* parent)> instrumentTemplates;
    // The automatic drum track pattern of MIDI, modal.
    std::function<void(CMidi& midi, CWnd* parent)> createDrumPattern;
};

namespace ly {
struct MidiDocumentDialogsService {
    using Value = std::shared_ptr<const MidiDocumentDialogs>;
};
}  // namespace ly
