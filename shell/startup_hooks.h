#pragma once
// What start-up, the message loop and the score document call of parts of the program that
// come later: each does the least it can until its part is there.
#include "platform/cstring.h"
#include "platform/messages.h"

class CLyrano4Doc;
class CHint;
class CView;

// Whether a scanner library ("TWAIN_32.DLL") can be loaded.
bool IsTwainInstalled();
// Reads the custom instrument and drum names from a ".CIF" file; false when it cannot (no
// reader yet, so always).
bool LoadCustomInstrumentNames(const CString& path);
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
// Opens the playback console on DOCUMENT (no console yet).
void OpenPlaybackConsole(CLyrano4Doc* document);
// The playback console's view when it shows DOCUMENT's MIDI document, else null (no console yet).
CView* GetPlaybackConsoleView(CLyrano4Doc* document);
// The playback console hears a change of DOCUMENT's MIDI document (no console yet).
void NotifyMidiConsole(CLyrano4Doc* document, int code, CHint* hint);
