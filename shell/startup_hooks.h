#pragma once
// What start-up, the message loop and the score document call of parts of the program that
// come later: each does the least it can until its part is there.
#include <functional>
#include <memory>

#include "platform/cstring.h"
#include "platform/messages.h"
#include "platform/services.h"

class CLyrano4Doc;
class CHint;
class CMidi;
class CView;

// The name of the guitar-chord tool's remembered chord ("undefined": none chosen yet).
void SetRememberedGuitarChordName(const CString& name);
CString GetRememberedGuitarChordName();

// The main window of this thread switches its bars to the layout of view kind KIND (1 score
// view, 30 MIDI view, 32 image view, 0 none).
void SetMainFrameViewKind(int kind);
// The palette set places its palettes (no palettes yet).
void PlacePalettes(int mode);
// The palette set's rehearsal-mark tools show letters (or numbers); no palettes yet.
void SetRehearsalLetters(bool letters);

// The playback console as the score documents see it: one in the process at most, showing one
// MIDI document until it is switched to another or closed.
class IPlaybackConsole {
public:
    virtual ~IPlaybackConsole() = default;
    virtual CMidi* GetMidi() const = 0;
    virtual void SetMidi(CMidi* midi) = 0;
    virtual void Show() = 0;
    // Closes and destroys the console.
    virtual void OnClose() = 0;
    // Destroys the console without asking anything (its document goes).
    virtual void Destroy() {}
    // Its view in the view list of the shown document, or null.
    virtual CView* GetView() = 0;
    // A change of the shown MIDI document.
    virtual void OnMidiNotify(int code, CHint* hint) = 0;
};

// What the console's module installs: the open console (null: none) and the making of one for a
// MIDI document, without parent. Without them there is never a console.
struct PlaybackConsoleHooks {
    std::function<IPlaybackConsole*()> current;
    std::function<IPlaybackConsole*(CMidi* midi)> create;
};
namespace ly {
struct PlaybackConsoleService {
    using Value = std::shared_ptr<const PlaybackConsoleHooks>;
};
}  // namespace ly

// The open playback console, or null.
IPlaybackConsole* GetPlaybackConsole();
// The open console when it shows DOCUMENT's MIDI document, else null.
IPlaybackConsole* GetPlaybackConsoleOf(CLyrano4Doc* document);
// The console shows DOCUMENT's MIDI document: switched to it, or made for it; then shown.
void OpenPlaybackConsole(CLyrano4Doc* document);
// The playback console's view when it shows DOCUMENT's MIDI document, else null.
CView* GetPlaybackConsoleView(CLyrano4Doc* document);
// The playback console hears a change of DOCUMENT's MIDI document when it shows it.
void NotifyMidiConsole(CLyrano4Doc* document, int code, CHint* hint);
