// The tempo, repeats and expression dialogs run for the editor's insertion tools, the page
// setup for File > Page Setup, and the dialogs of the structure and formatting commands.
#include <cstdint>
#include <string>

#include "dialogs/expression_dialog.h"
#include "dialogs/new_score_dialog.h"
#include "dialogs/page_setup_dialog.h"
#include "dialogs/repeats_dialog.h"
#include "dialogs/score_format_dialogs.h"
#include "dialogs/tempo_dialog.h"
#include "editing/score_view_dialogs.h"
#include "platform/messages.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_setup.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"

// The request carries the starting values in and the choice out. It is written after OK alone, so
// on any other result the caller still has its old values; most of the dialogs below follow the
// same pattern.
bool CLyrano4View::RunTempoDialog(TempoRequest& request) {
    CTempoDlg dialog(this);
    dialog.m_nBeatUnit = request.beatUnit;
    dialog.m_nDots = request.dots;
    dialog.m_nTempo = request.tempo;
    if (dialog.DoModal() != IDOK) return false;
    request.beatUnit = dialog.m_nBeatUnit;
    request.dots = dialog.m_nDots;
    request.tempo = dialog.m_nTempo;
    return true;
}

// The mask is handed over whole and replaced whole, and it stays as it was on Cancel.
bool CLyrano4View::RunEndingsDialog(std::uint32_t& mask) {
    CAltEndRepDlg dialog(this);
    dialog.m_nMask = mask;
    if (dialog.DoModal() != IDOK) return false;
    mask = dialog.m_nMask;
    return true;
}

bool CLyrano4View::RunExpressionDialog(std::string& text) {
    CExpressionDlg dialog(this);
    dialog.m_strText = text;
    if (dialog.DoModal() != IDOK) return false;
    text = dialog.m_strText;
    return true;
}

// Returns the dialog's own result instead of a bool, so that the caller can tell Apply from OK.
// Both copy the settings back; any other result leaves the request untouched.
int CLyrano4View::RunPageSetupDialog(PageSetupRequest& request) {
    // The document's "Minimize reformatting".
    constexpr std::int32_t kMinimizeReformatting = 8251;
    CDialogDocumentPageSetup dialog(this);
    dialog.pageSetup = request.pageSetup;
    dialog.partCount = request.partCount;
    // Without a document the dialog keeps its own starting value for this option.
    if (const CLyrano4Doc* document = GetDocument())
        dialog.minimizeReformatting = document->GetPreferenceBool(kMinimizeReformatting) ? 1 : 0;
    const int result = static_cast<int>(dialog.DoModal());
    if (result != IDOK && result != CDialogDocumentPageSetup::kApplyResult) return result;
    request.pageSetup = dialog.pageSetup;
    // An output alone: the request's earlier value is not shown in the dialog.
    request.allParts = dialog.allParts != 0;
    return result;
}

// ---------------------------------------------------------------- structure, formatting, header

void CLyrano4View::SetDocumentBusy(bool busy) {
    CLyrano4Doc* document = GetDocument();
    if (!document) return;
    // Set before any view is invalidated, so the repaint already sees the new state.
    document->m_bBusy = busy ? 1 : 0;
    // Called from another thread, the method just changes the flag; the windows are left to the
    // thread that owns them.
    if (!ly::IsUiThread()) return;
    // Busy views paint "Please Wait..."; afterwards the score again.
    POSITION position = document->GetFirstViewPosition();
    // GetNextView moves the position on and sets it to null after the last view, which ends the
    // loop. A view whose window doesn't exist yet or is already gone is skipped, since Invalidate
    // needs a window.
    while (position)
        if (CView* view = document->GetNextView(position); view && view->m_hWnd) view->Invalidate(TRUE);
}

bool CLyrano4View::RunAddEmptyPagesDialog(AddEmptyPagesRequest& request) {
    CAddEmptyPagesDlg dialog(this);
    dialog.m_nSystems = request.systems;
    dialog.m_nMeasures = request.measures;
    if (dialog.DoModal() != IDOK) return false;
    request.systems = dialog.m_nSystems;
    request.measures = dialog.m_nMeasures;
    return true;
}

// Describes a new part starting from the current score. Without a score there is nothing to start
// from, and the result is the same false as for Cancel.
bool CLyrano4View::RunNewPartDialog(NewPartDescription& part) {
    const CScore* score = GetScore();
    if (!score) return false;
    CNewEmfDlg dialog(this);
    // SetFromDocument both fills the dialog and returns its result, so there is no separate
    // DoModal call here.
    if (dialog.SetFromDocument(*score) != IDOK) return false;
    // Put together from the dialog's three result members after OK, replacing whatever the
    // caller's description held.
    part = MakeNewPartDescription(dialog.m_info, dialog.m_setup, dialog.m_pageSetup);
    return true;
}

// The request uses bool and the dialog int flags, so values are turned into 1 or 0 on the way in
// and compared with 0 on the way out.
bool CLyrano4View::RunFormatScoreDialog(FormatScoreRequest& request) {
    CFormatScoreDlg dialog(this);
    dialog.m_nMeasures = request.measures;
    dialog.m_bSetMeasures = request.setMeasures ? 1 : 0;
    dialog.m_bPunctuation = request.punctuation ? 1 : 0;
    dialog.m_bSetIndents = request.setIndents ? 1 : 0;
    dialog.m_bSetSpacing = request.setSpacing ? 1 : 0;
    // An empty name leaves the dialog's own unit name in place. The name goes in one direction: it
    // is not copied back after OK.
    if (!request.unitName.empty()) dialog.m_strUnitName = request.unitName;
    dialog.m_dBetweenSystems = request.betweenSystems;
    dialog.m_dBelowStaff = request.belowStaff;
    dialog.m_dOverStaff = request.overStaff;
    dialog.m_dFirstIndent = request.firstIndent;
    if (dialog.DoModal() != IDOK) return false;
    request.measures = dialog.m_nMeasures;
    request.setMeasures = dialog.m_bSetMeasures != 0;
    request.punctuation = dialog.m_bPunctuation != 0;
    request.setIndents = dialog.m_bSetIndents != 0;
    request.setSpacing = dialog.m_bSetSpacing != 0;
    request.betweenSystems = dialog.m_dBetweenSystems;
    request.belowStaff = dialog.m_dBelowStaff;
    request.overStaff = dialog.m_dOverStaff;
    request.firstIndent = dialog.m_dFirstIndent;
    return true;
}

// Differs from the other dialogs in that one field, noLaunch, is returned after Cancel too; the
// remaining fields are written after OK.
bool CLyrano4View::RunUnifyScoreDialog(UnifyScoreRequest& request) {
    CUnifyScoreDlg dialog(this);
    dialog.m_bUnifyKeys = request.keys ? 1 : 0;
    dialog.m_nKeyBasis = request.keyBasis;
    dialog.m_bUnifyTimes = request.times ? 1 : 0;
    dialog.m_bUnifyClefs = request.clefs ? 1 : 0;
    dialog.m_bParseChanges = request.parseChanges ? 1 : 0;
    dialog.m_bNoLaunch = request.noLaunch ? 1 : 0;
    // The result is kept in a variable because noLaunch has to be copied before the method can
    // return on Cancel.
    const bool ok = dialog.DoModal() == IDOK;
    // Stored by the caller after Cancel as well.
    request.noLaunch = dialog.m_bNoLaunch != 0;
    if (!ok) return false;
    request.keys = dialog.m_bUnifyKeys != 0;
    request.keyBasis = dialog.m_nKeyBasis;
    request.times = dialog.m_bUnifyTimes != 0;
    request.clefs = dialog.m_bUnifyClefs != 0;
    request.parseChanges = dialog.m_bParseChanges != 0;
    return true;
}

// Edits the header texts together with their fonts, colours and visibility. All nine values are
// copied back as a set after OK, so a cancelled dialog can't leave the request half changed.
bool CLyrano4View::RunHeaderDialog(HeaderRequest& request) {
    CFirstPageDlg dialog(this);
    dialog.m_strTitle = request.title;
    dialog.m_strComposer = request.composer;
    dialog.m_strPartName = request.partName;
    dialog.m_bShowTitle = request.showTitle ? 1 : 0;
    dialog.m_bShowComposer = request.showComposer ? 1 : 0;
    dialog.m_titleFont = request.titleFont;
    dialog.m_titleColour = request.titleColour;
    dialog.m_composerFont = request.composerFont;
    dialog.m_composerColour = request.composerColour;
    if (dialog.DoModal() != IDOK) return false;
    request.title = dialog.m_strTitle;
    request.composer = dialog.m_strComposer;
    request.partName = dialog.m_strPartName;
    request.showTitle = dialog.m_bShowTitle != 0;
    request.showComposer = dialog.m_bShowComposer != 0;
    request.titleFont = dialog.m_titleFont;
    request.titleColour = dialog.m_titleColour;
    request.composerFont = dialog.m_composerFont;
    request.composerColour = dialog.m_composerColour;
    return true;
}

namespace {
// The application's dialog HOOK on ARG; false without one.
template <class Arg>
bool RunHook(std::function<bool(Arg&)> ly::ScoreViewDialogs::*hook, Arg& arg) {
    // Holding the shared pointer in a local variable keeps the hook set alive while the dialog is
    // open, even if the application installs another one meanwhile.
    const auto hooks = ly::GetScoreViewDialogs();
    // Tests the set, then the chosen member, then calls it. A missing hook and a cancelled dialog
    // both give false, so the callers need no separate check.
    return hooks && (*hooks).*hook && ((*hooks).*hook)(arg);
}
}  // namespace

// The member pointer picks the hook and the type of the argument follows from it; the drum set and
// guitar chord dialogs work the same way.
bool CLyrano4View::RunBracketDialog(StaffBracketList& groups) {
    return RunHook(&ly::ScoreViewDialogs::bracketing, groups);
}

bool CLyrano4View::RunDrumSetDialog(ScoreDrumSet& drums) {
    return RunHook(&ly::ScoreViewDialogs::drumSet, drums);
}

// Calls its hook directly because RunHook passes a single argument, while this one also needs the
// score and the part. The part is a reference to a pointer, so the hook can make it point to
// another part.
bool CLyrano4View::RunAutoDrumTrackDialog(CDrumTrackList& drums, CPart*& part) {
    const auto hooks = ly::GetScoreViewDialogs();
    CScore* score = GetScore();
    return hooks && hooks->autoDrumTrack && score && hooks->autoDrumTrack(*score, drums, part);
}

bool CLyrano4View::RunGuitarChordDialog(CGuitarChunkData& chord) {
    return RunHook(&ly::ScoreViewDialogs::guitarChord, chord);
}
