#pragma once
// The Guitar Chord dialog as the score view, the chord tool and the chord symbol open it, on the
// active score document's chord settings.
namespace ly {
struct ScoreViewDialogs;
}

// Puts the Guitar Chord dialog into DIALOGS (the chord tool and Edit > Guitar Chord Library) and
// installs it as the chord symbol's dialog.
void InstallGuitarChordDialogs(ly::ScoreViewDialogs& dialogs);
