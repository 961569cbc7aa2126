// The page view's commands that open a dialog of another module: each runs through the hooks the
// application installed, and is disabled while its hook is missing.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editing/score_view_dialogs.h"
#include "operations/edit_transaction.h"
#include "platform/docview.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/splitter.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"

namespace {
constexpr UINT kTranspose = 32851;
constexpr UINT kSystemManager = 32819;
constexpr UINT kPartLinking = 32939;
constexpr UINT kStaffSpacing = 35025;
constexpr UINT kTextStyles = 33212;
constexpr UINT kGuitarChordLibrary = 149;
constexpr UINT kDocumentPreferences = 35024;
constexpr UINT kAssociateImages = 32814;
constexpr UINT kImageInformation = 32815;
constexpr UINT kFileSave = 57603;
constexpr UINT kFileSaveAs = 57604;

constexpr std::int32_t kTransposeStep = 44184;
constexpr UINT kTranspositionFailed = 24744;
constexpr UINT kFailedToCreateDocument = 61700;
// Equal to the platform's IDYES. OnSystemManager builds a new document on this result and on no
// other.
constexpr int kSystemManagerYes = 6;

using Dialogs = std::shared_ptr<const ly::ScoreViewDialogs>;
}  // namespace

// Sets up two independent handlers per command: an update handler driven by the table below, and a
// command handler that does the work. Both call GetScoreViewDialogs when they run, not here, so
// mapping the commands doesn't depend on the hooks being installed yet. The command handlers
// repeat the checks because a command message can arrive without its update handler having run
// first.
void CLyrano4View::MapDialogCommands() {
    // Which hooks each command needs.
    struct DialogCommand {
        UINT id;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        bool (*installed)(const ly::ScoreViewDialogs&);
    };
    // Transposing needs two hooks, one for the sheet and one that makes the transposer. Its third
    // hook, saveTransposeSettings, is optional and therefore not tested here.
    const DialogCommand commands[] = {
        {kTranspose, [](const ly::ScoreViewDialogs& d) { return d.transposeSheet && d.makeTransposer; }},
        {kSystemManager, [](const ly::ScoreViewDialogs& d) { return bool(d.systemManager); }},
        {kPartLinking, [](const ly::ScoreViewDialogs& d) { return bool(d.partLinking); }},
        {kStaffSpacing, [](const ly::ScoreViewDialogs& d) { return bool(d.staffSpacing); }},
        {kTextStyles, [](const ly::ScoreViewDialogs& d) { return bool(d.textStyles); }},
        {kGuitarChordLibrary, [](const ly::ScoreViewDialogs& d) { return bool(d.guitarChordLibrary); }},
        {kDocumentPreferences, [](const ly::ScoreViewDialogs& d) { return bool(d.editPreferences); }},
        {kAssociateImages, [](const ly::ScoreViewDialogs& d) { return bool(d.associateImages); }},
        {kImageInformation, [](const ly::ScoreViewDialogs& d) { return bool(d.showImageInfo); }},
    };
    for (const DialogCommand& command : commands) {
        // Copied out of the row because the table is a local array: the lambda outlives this
        // method, and a captured reference to the row would dangle.
        const auto installed = command.installed;
        const bool needsImage = command.id == kImageInformation;
        MapUpdateUI(command.id, [this, installed, needsImage](CCmdUI* ui) {
            const Dialogs dialogs = ly::GetScoreViewDialogs();
            // The order matters: the hook set is tested before it is dereferenced, and m_pEditor
            // is known to be set when the image test below uses it.
            bool enabled = dialogs && installed(*dialogs) && m_pEditor && GetDocument();
            if (enabled && needsImage) enabled = m_pEditor->HasPageImage();
            ui->Enable(enabled);
        });
    }

    // Transposing, the system manager and the two line dialogs run on the lower pane's view, so
    // they work with that view's editor whichever pane received the command.
    MapCommand(kTranspose, [this] {
        if (CLyrano4View* lower = GetLowerPane()) lower->OnTranspose();
    });
    MapCommand(kSystemManager, [this] {
        if (CLyrano4View* lower = GetLowerPane()) lower->OnSystemManager();
    });
    MapCommand(kPartLinking, [this] {
        // This shared pointer also keeps the hook set alive while RunLineDialog holds a reference
        // to one of its members.
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        if (!dialogs || !dialogs->partLinking) return;
        if (CLyrano4View* lower = GetLowerPane()) lower->RunLineDialog(false, dialogs->partLinking);
    });
    MapCommand(kStaffSpacing, [this] {
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        if (!dialogs || !dialogs->staffSpacing) return;
        if (CLyrano4View* lower = GetLowerPane()) lower->RunLineDialog(true, dialogs->staffSpacing);
    });
    MapCommand(kTextStyles, [this] {
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        CScore* score = GetScore();
        // The hook edits through the editor's transaction, so without an editor or a transaction
        // the dialog is not opened at all.
        CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
        if (!dialogs || !dialogs->textStyles || !score || !transaction) return;
        dialogs->textStyles(*score, *transaction);
        // The styles change the size of the staff texts.
        PrepareScoreLayout();
        score->Paginate(nullptr);
        Invalidate(TRUE);
    });
    MapCommand(kGuitarChordLibrary, [this] {
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        CLyrano4Doc* doc = GetDocument();
        if (dialogs && dialogs->guitarChordLibrary && doc) dialogs->guitarChordLibrary(*doc);
    });
    MapCommand(kDocumentPreferences, [this] {
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        CLyrano4Doc* doc = GetDocument();
        if (!dialogs || !dialogs->editPreferences || !doc || !m_pEditor) return;
        dialogs->editPreferences(*doc, this);
        m_pEditor->UpdateAfterEdit();
        // The score is asked for after the dialog has closed, and the parts are renumbered before
        // the views are told to repaint.
        if (CScore* score = GetScore()) score->RenumberAllParts();
        UpdateAllViews(kHintAll);
    });
    MapCommand(kAssociateImages, [this] { OnAssociateImages(); });
    MapCommand(kImageInformation, [this] {
        const Dialogs dialogs = ly::GetScoreViewDialogs();
        if (!dialogs || !dialogs->showImageInfo || !m_pEditor || !m_pEditor->HasPageImage()) return;
        std::string path;
        int page = 0;
        // GetPageImage fills in both the path and the page number; if it returns false, nothing is
        // shown.
        if (m_pEditor->GetPageImage(path, page)) dialogs->showImageInfo(path, page);
    });

    // The text being typed goes into the score before the document is written.
    for (const bool saveAs : {false, true})
        MapCommand(saveAs ? kFileSaveAs : kFileSave, [this, saveAs] {
            if (m_pEditor && m_pEditor->HasTextEditor()) m_pEditor->EndTextEdit();
            CLyrano4Doc* doc = GetDocument();
            if (!doc) return;
            if (saveAs)
                doc->OnFileSaveAs();
            else
                doc->OnFileSave();
        });
    // Saving needs no dialog hook, so these two stay enabled even when no hooks are installed.
    for (UINT id : {kFileSave, kFileSaveAs}) MapUpdateUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

// Shows the transpose sheet on a copy of the selection, settles which bars and staves are meant,
// then runs the transposer inside one transaction. Cancelling skips all of that but still reaches
// the refresh at the end.
void CLyrano4View::OnTranspose() {
    const Dialogs dialogs = ly::GetScoreViewDialogs();
    if (!dialogs || !dialogs->transposeSheet || !dialogs->makeTransposer || !m_pEditor) return;
    CScoreEditor& editor = *m_pEditor;
    // Must outlive the transposer, which is handed a raw pointer to it when the chosen range keeps
    // the current selection. Being declared first, it is destroyed last.
    std::unique_ptr<CScoreSelection> copy = editor.CopySelection();
    const bool hasSelection = copy && !copy->IsEmpty();
    if (hasSelection) copy->CollectMeasures();
    ly::TransposeChoice choice;
    if (dialogs->transposeSheet(editor, copy.get(), hasSelection, choice)) {
        // Limited before the settings are saved, so what is stored is in range too: 5 octaves
        // becomes 2, and -15 semitones becomes -12.
        choice.octaves = std::clamp(choice.octaves, -2, 2);
        choice.semitones = std::clamp(choice.semitones, -12, 12);
        if (dialogs->saveTransposeSettings) dialogs->saveTransposeSettings(choice);
        CScoreSelection* selection = copy.get();
        // Range 0 takes the whole score and range 2 the given bars; other values keep the copied
        // selection. The sheet counts from 1 and SelectBars from 0, with -1 for no limit: bars 5
        // to 8 become 4 and 7, staff 3 becomes 2, and staff 0 becomes -1.
        if (choice.range == 0 || choice.range == 2) {
            const bool whole = choice.range == 0;
            selection = editor.SelectBars(whole ? -1 : choice.from - 1, whole ? -1 : choice.to - 1,
                                          choice.staff > 0 ? choice.staff - 1 : -1);
        }
        std::unique_ptr<ly::ITransposer> transposer =
            dialogs->makeTransposer(editor, selection, editor.GetCurrentPart(), choice);
        CEditTransaction* transaction = editor.GetTransaction();
        if (transposer && transaction) {
            // The meaning of the two numbers depends on the type: interval and octaves for type 0,
            // key difference and direction for type 1, semitones and direction otherwise. For type
            // 1, going from key 2 to key 5 gives 3.
            int first = choice.semitones;
            int second = choice.direction;
            if (choice.type == 0) {
                first = choice.interval;
                second = choice.octaves;
            } else if (choice.type == 1) {
                first = choice.newTargetKey - choice.oldTargetKey;
            }
            // Begin and End must stay paired around Run; End is reached whether Run returns true
            // or false.
            transaction->Begin(kTransposeStep);
            const bool ran = transposer->Run(choice.type, first, second, choice.option);
            transaction->End();
            // A Run that returns false is passed over silently; the message is for one that ran
            // and then reports a failure.
            if (ran && transposer->Failed()) AfxMessageBox(kTranspositionFailed, MB_OK);
        }
    }
    editor.EndDrag(true);
    editor.UpdateAfterEdit();
    UpdateAllViews(kHintAll);
}

// Builds a new document window holding a copy of this view's score for the current part. On
// failure it shows a message, removes what it had created and returns null, so a caller given a
// document can rely on its GetScore() being set.
CLyrano4Doc* CLyrano4View::CreateDocumentFromPart() {
    CLyrano4Doc* source = GetDocument();
    // The application's score template is preferred, then the template of this view's document;
    // with neither, the creation below counts as failed.
    CDocTemplate* scores = g_pApp && g_pApp->m_pScoreTemplate ? g_pApp->m_pScoreTemplate
                                                              : (source ? source->GetDocTemplate() : nullptr);
    auto* doc = scores ? dynamic_cast<CLyrano4Doc*>(scores->CreateNewDocument()) : nullptr;
    if (!doc) {
        AfxMessageBox(kFailedToCreateDocument, MB_OK);
        return nullptr;
    }
    // While the frame is being created, a failing frame could take the document down with it. With
    // the flag off, the document survives and is deleted exactly once, in the branch below.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = scores->CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(kFailedToCreateDocument, MB_OK);
        delete doc;
        return nullptr;
    }
    scores->SetDefaultTitle(doc);
    doc->m_bEmbedded = TRUE;
    // A document without its score would be shown empty and then written to: it goes with its
    // frame instead.
    if (!doc->CreateFromScoreCopy(source, m_pEditor ? m_pEditor->GetCurrentPart() : nullptr) ||
        !doc->GetScore()) {
        AfxMessageBox(kFailedToCreateDocument, MB_OK);
        // The auto-delete flag has its old value again by now, so deleting doc here as well, as
        // the branch above does, would free it twice.
        frame->DestroyWindow();
        return nullptr;
    }
    // Advanced once the score is in place, so a failed attempt does not use up an untitled number.
    if (auto* multi = dynamic_cast<CMultiDocTemplate*>(scores)) ++multi->m_nUntitledCount;
    scores->InitialUpdateFrame(frame, doc, TRUE);
    return doc;
}

void CLyrano4View::OnSystemManager() {
    const Dialogs dialogs = ly::GetScoreViewDialogs();
    if (!dialogs || !dialogs->systemManager || !m_pEditor) return;
    std::unique_ptr<ly::ISystemManagerDialog> dialog = dialogs->systemManager(*m_pEditor);
    // All the early returns come before the line dialog flags are set, so none of them has to
    // clear the flags.
    if (!dialog) return;
    m_pEditor->SetLineDialogFlags(true, false);
    Invalidate(TRUE);
    if (dialog->DoModal() == kSystemManagerYes) {
        // Pending changes are settled in this score before it is copied into the new document.
        m_pEditor->UpdateAfterEdit();
        CScore* score = GetScore();
        if (CLyrano4Doc* copy = score ? CreateDocumentFromPart() : nullptr) {
            // No null test is needed, because CreateDocumentFromPart gives up when the copy has no
            // score. The voice table is set before BuildNewDocument fills the new score.
            copy->GetScore()->SetVoiceTable(score->GetVoiceTable());
            if (CEditTransaction* transaction = copy->GetTransaction())
                dialog->BuildNewDocument(*copy->GetScore(), *transaction, m_pEditor->GetCurrentPart());
        }
    }
    // Reached for each dialog result, so the display mode switched on above ends with the dialog.
    m_pEditor->SetLineDialogFlags(false, false);
    if (CScore* score = GetScore()) score->Paginate(nullptr);
    UpdateAllViews(kHintAll);
}

// Keeps the editor's line dialog flags on while the dialog is open, with rows as the second flag,
// and clears them afterwards. The dialog's result is not used. The function must not be empty,
// since calling an empty std::function throws; the callers test it first.
void CLyrano4View::RunLineDialog(bool rows, const std::function<int(CScoreEditor&)>& dialog) {
    if (!m_pEditor) return;
    m_pEditor->SetLineDialogFlags(true, rows);
    Invalidate(TRUE);
    dialog(*m_pEditor);
    m_pEditor->SetLineDialogFlags(false, false);
    UpdateAllViews(kHintAll);
}

void CLyrano4View::OnAssociateImages() {
    const Dialogs dialogs = ly::GetScoreViewDialogs();
    CLyrano4Doc* doc = GetDocument();
    CScore* score = GetScore();
    if (!dialogs || !dialogs->associateImages || !doc || !score) return;
    std::vector<PageImageEntry> associations;
    // The list starts from the images the score already has; the hook edits it in place, and the
    // accepted entries are written back below.
    score->RefreshPageBitmaps(associations);
    if (!dialogs->associateImages(associations, score->GetPartCount())) return;
    for (const PageImageEntry& entry : associations)
        if (entry.pageCount > 0)
            score->SetPartPageImage(entry.partIndex, entry.pageIndex, entry.path, entry.pageNumber);
    // Set after the dialog was accepted, so cancelling leaves the document unmodified.
    doc->SetModifiedFlag(TRUE);
    // The scanned pages get the upper pane.
    if (m_nPaneCount != 2 && score->HasPageBitmaps())
        if (CSplitterWnd* splitter = GetParentSplitter(this, FALSE)) {
            // The view's own height decides the split: a client area 600 pixels high gives an
            // upper pane of 300.
            CRect client;
            GetClientRect(&client);
            splitter->SplitRow(client.Height() / 2);
        }
    UpdateAllViews(kHintPageImages);
}
