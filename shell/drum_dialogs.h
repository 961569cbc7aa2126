#pragma once
// The drum dialogs of the program: Drum Set and Automatic Drum Track for the score view, Create
// Automatic Drum Track Pattern for the score document.
namespace ly {
struct ScoreViewDialogs;
}

// Puts the Drum Set and Automatic Drum Track dialogs into DIALOGS.
void InstallDrumDialogs(ly::ScoreViewDialogs& dialogs);
// Installs the score document's dialogs (the New View chooser, the instrument templates and the
// drum track pattern).
void InstallMidiDocumentDialogs();
