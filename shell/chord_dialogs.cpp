#include "shell/chord_dialogs.h"

#include "dialogs/guch_main_dialog.h"
#include "editing/palette_set.h"
#include "editing/score_view_dialogs.h"
#include "operations/properties.h"
#include "platform/services.h"
#include "platform/winapp.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"

namespace {

// The settings of the main window's active score document, or null.
IPropertiesOwner* ActiveDocumentSettings() {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<CLyrano4View*>(frame->GetActiveScoreView()) : nullptr;
    return view ? view->GetDocument() : nullptr;
}

// The dialog on RECORD with SETTINGS; on OK the record, display mode and library index chosen.
bool RunGuitarChord(IPropertiesOwner* settings, CGuitarChunkData& record, std::int32_t* displayMode,
                    int* index) {
    CGuchMainDlg dialog(-1, AfxGetMainWnd());
    dialog.settings = settings;
    dialog.chord.SetSettingsStore(settings);
    dialog.SetChord(record);
    if (displayMode) dialog.chord.SetDisplayMode(*displayMode);
    dialog.currentChord = &CPaletteSet::s_currentChord;
    if (dialog.DoModal() != IDOK) return false;
    record = dialog.chord.GetRecord();
    if (displayMode) *displayMode = dialog.chord.GetDisplayMode();
    if (index) *index = dialog.current;
    return true;
}

// The chord symbol's own edit.
class ChordSymbolDialog : public ly::IGuitarChordDialog {
public:
    bool Run(const CGuitarChordChunk&, int, CGuitarChunkData& record, std::int32_t& displayMode,
             int& index) override {
        return RunGuitarChord(ActiveDocumentSettings(), record, &displayMode, &index);
    }
};

}  // namespace

void InstallGuitarChordDialogs(ly::ScoreViewDialogs& dialogs) {
    dialogs.guitarChord = [](CGuitarChunkData& chord) {
        return RunGuitarChord(ActiveDocumentSettings(), chord, nullptr, nullptr);
    };
    dialogs.guitarChordLibrary = [](IPropertiesOwner& documentSettings) {
        CGuitarChunkData chord = CPaletteSet::s_currentChord;
        RunGuitarChord(&documentSettings, chord, nullptr, nullptr);
    };
    static ChordSymbolDialog symbolDialog;
    ly::SetService<ly::GuitarChordDialogService>(&symbolDialog);
}
