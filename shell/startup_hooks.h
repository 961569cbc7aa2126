#pragma once
// What start-up and the message loop call of parts of the program that come later: each does
// the least it can until its part is there.
#include "platform/cstring.h"
#include "platform/messages.h"

// Whether a scanner library ("TWAIN_32.DLL") can be loaded.
bool IsTwainInstalled();
// Offers to reopen the scores an autosave kept; there are none to offer yet.
void RecoverAutosavedFiles();
// Reads the custom instrument and drum names from a ".CIF" file; false when it cannot (no
// reader yet, so always).
bool LoadCustomInstrumentNames(const CString& path);
// The name of the guitar-chord tool's remembered chord ("undefined": none chosen yet).
void SetRememberedGuitarChordName(const CString& name);
CString GetRememberedGuitarChordName();
// The step-time keypad's keys; TRUE when it took the message (never while there is no keypad).
BOOL StepKeypadPreTranslate(MSG* msg);
