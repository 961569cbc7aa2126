#pragma once
// What the MIDI views ask of the program around them: the main window, the shell's undo and redo,
// and the MIDI dialogs that live in their own modules. The program installs what it has; a hook
// left empty does nothing and a dialog left empty answers Cancel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/services.h"

class CDocument;
class CMidi;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CMidiView;
class CMidiViewBase;
class CView;
class CWnd;

// What the "System Settings" dialog of a measure column gives back after OK.
struct MidiSystemSettings {
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    // Sharps -7..7 (negative: flats) and the minor flag.
    std::int32_t keySharps = 0;
    bool minor = false;
    // Beats per minute.
    std::int32_t tempo = 120;
};

// What the "File Settings" dialog gives back after OK: the first column's values and more.
struct MidiFileSettings : MidiSystemSettings {
    // The "Time Base:" text as typed.
    std::string timeBase;
    // 0 "General Midi", 1 "MT - 32", 2 "Numeric".
    std::int32_t instrumentSystem = 0;
};

// The "Time Base:" text as ticks per quarter: a whole number from 1 to 32767 (the largest a
// Standard MIDI File holds), else 0.
std::int32_t ParseMidiTimeBase(const std::string& text);

// The values of "File Settings" for PART as one undo step (the key in TRACK's measure when a track
// is given); every view of the document is updated.
void ApplyMidiFileSettings(CMidiPart& part, CMidiTrack* track, const MidiFileSettings& values);

struct MidiViewHooks {
    // The main window switches its bars to a view kind (30: a MIDI view).
    std::function<void(int kind)> setMainFrameViewKind;
    // The shell's Undo (Redo with REDO) of DOCUMENT's last step, the score and views brought up to
    // date after it.
    std::function<void(CDocument* document, bool redo)> undoRedo;
    // The drop-down of the undo (redo) steps under the tool bar's button, for VIEW.
    std::function<void(CView* view, bool redo)> undoRedoList;
    // "File Settings" for PART (TRACK: the view's own track, or null); true on OK with VALUES.
    std::function<bool(CMidiPart& part, CMidiTrack* track, CWnd* parent, MidiFileSettings& values)>
        fileSettings;
    // "System Settings" for COLUMN; true on OK with VALUES.
    std::function<bool(CMidiSystem& column, CMidiViewBase& view, MidiSystemSettings& values)> systemSettings;
    // The event dialog for EVENT; true on OK (the dialog has applied its changes).
    std::function<bool(CMidiTrackEvent& event, CMidiViewBase& view)> eventDialog;
    // "Select...": the selection dialog for MIDI and VIEW.
    std::function<void(CMidi& midi, CMidiView& view)> selection;
    // A new MIDI view of KIND (0 piano roll, 1 event list, 2 overview, 3 karaoke) on the document
    // of MIDI, pointed at PART and TRACK; null when none opened.
    std::function<CMidiView*(CMidi& midi, int kind, CMidiPart* part, CMidiTrack* track)> openMidiView;
    // Closes the task window when it is open.
    std::function<void()> closeTaskWindow;
};

namespace ly {
struct MidiViewHooksService {
    using Value = std::shared_ptr<const MidiViewHooks>;
};
// The installed hooks, or null.
inline std::shared_ptr<const MidiViewHooks> GetMidiViewHooks() { return GetService<MidiViewHooksService>(); }
}  // namespace ly
