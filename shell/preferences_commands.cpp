// Edit > Program Preferences and Edit > Document Preferences: the preferences dialog on the
// program's or the document's preference set. After each Apply the active score takes the new
// settings.
#include <memory>

#include "dialogs/bracket_dialog.h"
#include "dialogs/image_info_dialog.h"
#include "dialogs/instrument_settings_dialog.h"
#include "dialogs/instrument_templates_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/staff_list_commands.h"
#include "dialogs/text_styles_command.h"
#include "dialogs/transpose_command.h"
#include "editing/score_editor.h"
#include "editing/score_view_dialogs.h"
#include "platform/cmdtarget.h"
#include "platform/interaction.h"
#include "score/score.h"
#include "shell/associate_dlg.h"
#include "shell/chord_dialogs.h"
#include "shell/doc_templates.h"
#include "shell/drum_dialogs.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"

namespace {

constexpr UINT kVelocityValue = 22414;
constexpr UINT kVelocityPercent = 22415;
constexpr UINT kTickNumber = 22416;
constexpr UINT kMeasureBeatTick = 22417;
// 0 measure:beat:tick, 1 tick number; 1 velocity value 0-127, 0 percent.
constexpr std::int32_t kMidiTimeDisplay = 1282;
constexpr std::int32_t kMidiVelocityDisplay = 1283;

// The score of the main window's active score view renumbers its bars, hands the bars' MIDI
// flags on, recomputes its times and refreshes every bar; the view's editor, the document and
// every view of it follow.
void RefreshActiveScore() {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* view = frame ? dynamic_cast<CLyrano4View*>(frame->GetActiveScoreView()) : nullptr;
    if (!view) return;
    if (CScore* score = view->GetScore()) {
        score->RenumberAllParts();
        score->UpdateMidiSystems();
        score->RecomputeAllTimes();
        score->ForEachPartManagerPass();
    }
    if (CScoreEditor* editor = view->GetEditor()) editor->UpdateAfterEdit();
    if (CLyrano4Doc* doc = view->GetDocument()) {
        doc->ApplyDocumentPreferences();
        doc->UpdateAllViews(nullptr, CLyrano4View::kHintAll, nullptr);
    }
}

// The System Manager with the instrument templates dialog: choosing mode when it asks for a name.
std::unique_ptr<ly::ISystemManagerDialog> SystemManager(CScoreEditor& editor) {
    ly::InstrumentTemplatesRun templates = [](VoiceTable& voices, std::string* chosen) {
        return RunInstrumentTemplates(voices, AfxGetMainWnd(), chosen);
    };
    return ly::MakeSystemManager(editor, std::move(templates));
}

// Text Styles from the view: style 0 current, any style may be chosen.
void EditTextStyles(CScore& score, CEditTransaction& transaction) {
    TextStylesCommand(score, transaction).Run(0, false, AfxGetMainWnd());
}

bool EditBracketing(StaffBracketList& groups) {
    CBracketDlg dialog(groups, AfxGetMainWnd());
    return dialog.DoModal() == IDOK;
}

bool AssociateImages(std::vector<PageImageEntry>& records, int parts) {
    CAssociateDlg dialog(records, parts, AfxGetMainWnd());
    return dialog.DoModal() == IDOK;
}

int EditPreferences(IPropertiesOwner& settings, CWnd* owner) {
    CPropertySet* set = settings.GetPreferenceSet();
    return set ? static_cast<int>(EditInDialog(*set, owner, &RefreshActiveScore)) : IDCANCEL;
}

}  // namespace

void CLyrano4App::MapPreferenceCommands() {
    MapCommand(kProgramPreferences, [this] { OnProgramPreferences(); });
    MapUpdateUI(kProgramPreferences, [this](CCmdUI* ui) { ui->Enable(GetPreferenceSet() != nullptr); });
    // How the MIDI views show times and velocities: each pair of commands sets its setting to
    // one of two values and the views of every document show it.
    const struct {
        UINT command;
        std::int32_t setting, value;
    } displays[] = {{kMeasureBeatTick, kMidiTimeDisplay, 0},
                    {kTickNumber, kMidiTimeDisplay, 1},
                    {kVelocityValue, kMidiVelocityDisplay, 1},
                    {kVelocityPercent, kMidiVelocityDisplay, 0}};
    for (const auto& d : displays) {
        MapCommand(d.command, [this, d] {
            if (GetSettingInt(d.setting) == d.value) return;
            SetSettingInt(d.setting, d.value);
            UpdateAllDocumentsViews(0, nullptr);
        });
        MapUpdateUI(d.command, [this, d](CCmdUI* ui) { ui->SetRadio(GetSettingInt(d.setting) == d.value); });
    }
}

int CLyrano4App::OnProgramPreferences() { return EditPreferences(*this, nullptr); }

void CLyrano4App::InstallScoreViewDialogs() {
    auto dialogs = std::make_shared<ly::ScoreViewDialogs>();
    dialogs->editPreferences = &EditPreferences;
    dialogs->transposeSheet = &ly::RunTransposeSheet;
    dialogs->saveTransposeSettings = &ly::SaveTransposeChoice;
    dialogs->makeTransposer = &ly::MakeTransposer;
    dialogs->systemManager = &SystemManager;
    dialogs->partLinking = &ly::RunPartLinking;
    dialogs->staffSpacing = &ly::RunStaffSpacing;
    dialogs->showImageInfo = &ShowImageInfo;
    dialogs->associateImages = &AssociateImages;
    dialogs->textStyles = &EditTextStyles;
    dialogs->bracketing = &EditBracketing;
    InstallDrumDialogs(*dialogs);
    InstallGuitarChordDialogs(*dialogs);
    ly::SetService<MidiInstrumentSettingsService>(&RunInstrumentSettings);
    ly::SetService<ly::ScoreViewDialogsService>(std::move(dialogs));
    InstallMidiDocumentDialogs();
}
