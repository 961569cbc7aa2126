// Score-wide dialogs applied to the current part: Format Score and Unify Score (as progress
// jobs), bracketing, the header, the drum set; the Spacing dialog's tables and the page image.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/progress.h"
#include "platform/stringtable.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/staff_groups.h"
#include "score/system_manager.h"
#include "score/textstyle.h"

namespace {

constexpr std::int32_t kFormatScoreName = 44166;   // "Format score"
constexpr std::int32_t kUnifyScoreName = 44157;    // "Unify Score"
constexpr std::int32_t kChangeHeaderName = 44103;  // "Change header"
constexpr UINT kInchesString = 52000;
constexpr UINT kCentimetresString = 52001;
constexpr std::int32_t kLaunchUnifyPreference = 530;
constexpr double kUnitsPerInch = ly::kUnitsPerInch;
constexpr double kUnitsPerCentimetre = 10.0 * ly::kUnitsPerMillimetre;
constexpr int kTitleStyle = 2;
constexpr int kComposerStyle = 3;

// A length in the display unit, rounded to a thousandth.
double ToDisplayUnit(std::int32_t length, double unit) {
    // Rounding is floor(x + 0.5), so halves go up. With a unit of 100, a length of 37 becomes
    // floor(370.5) = 370 thousandths, shown as 0.37. The shown value is off by at most 0.0005 of
    // the unit, less than half a page unit as long as the unit is shorter than 1000 page units;
    // the way back depends on that.
    return std::floor(double(length) * 1000.0 / unit + 0.5) * 0.001;
}

// Back to page units, rounded to the nearest unit: a value shown unchanged comes back as it was.
std::int32_t FromDisplayUnit(double value, double unit) {
    // Adding a half before floor matters because the product may fall just short of a whole
    // number: with a unit of 100, 36.9999 still gives 37, where a plain cast would give 36.
    return static_cast<std::int32_t>(std::floor(value * unit + 0.5));
}

// One step of the job's current stage.
void Step(CProgressJob* job) {
    if (job) job->Step();
}

}  // namespace

// Runs the body as a progress job and returns what Run gives. The body is captured by reference,
// so it has to live until Run returns; the callers pass a lambda over their own locals.
int CScoreEditor::RunScoreJob(const std::function<int(CProgressJob*)>& body) {
    // Declared before the job, so its destructor runs after the job's and clears the busy mark on
    // an exception too.
    struct Busy {
        explicit Busy(ly::IScoreEditorHost* host) : host(host) {
            if (host) host->SetDocumentBusy(true);
        }
        ~Busy() {
            if (host) host->SetDocumentBusy(false);
        }
        ly::IScoreEditorHost* host;
    } busy(m_pView);
    CProgressJob job([&body](CProgressJob* j, void*) { return body(j); }, nullptr);
    return job.Run();
}

// ---- Format Score

void CScoreEditor::FormatScore() {
    // The condition runs left to right, so the layout stamp is checked before m_pPart and m_pLine
    // are tested.
    if (!m_pTransaction || !m_pView || !CheckLayoutStamp() || !m_pPart || !m_pLine) return;
    CPart* part = m_pPart;
    // The display units of the preferences: 0 inches, otherwise centimetres.
    const bool centimetres = CScrollZoomView::GetDisplayUnits() != 0;
    // The unit travels with the request, so the job converts back by the same factor the dialog
    // was filled with.
    FormatScoreData data;
    data.unit = centimetres ? kUnitsPerCentimetre : kUnitsPerInch;
    ly::IScoreEditorHost::FormatScoreRequest& request = data.request;
    request.measures = m_pLine->GetBarCount();
    const ScorePage* first = part->GetFirstPage();
    // Without a first page or a line on it, the indent keeps the request's initial value.
    if (first && !first->GetLines().empty())
        request.firstIndent = ToDisplayUnit(first->GetLines().front()->GetLeftIndent(), data.unit);
    request.betweenSystems = ToDisplayUnit(m_pLine->GetTopGap(), data.unit);
    if (m_pRow) {
        request.overStaff = ToDisplayUnit(m_pRow->GetGapAbove(), data.unit);
        request.belowStaff = ToDisplayUnit(m_pRow->GetGapBelow(), data.unit);
    }
    request.unitName = ly::LoadStringById(centimetres ? kCentimetresString : kInchesString).value_or("");
    if (!m_pView->RunFormatScoreDialog(request)) return;
    // The job lays the part out again: nothing may point into the old pages meanwhile.
    DropPagePointers();
    RunScoreJob([&](CProgressJob* job) { return FormatScoreJob(job, *part, data); });
    ReformatAndResync();
}

// Applies the chosen options of the dialog inside one undo scope, so that they share one named
// step. Returns 1 whatever was chosen.
int CScoreEditor::FormatScoreJob(CProgressJob* job, CPart& part, const FormatScoreData& data) {
    const ly::IScoreEditorHost::FormatScoreRequest& request = data.request;
    const std::int32_t between = FromDisplayUnit(request.betweenSystems, data.unit);
    const std::int32_t below = FromDisplayUnit(request.belowStaff, data.unit);
    const std::int32_t over = FromDisplayUnit(request.overStaff, data.unit);
    const std::int32_t indent = FromDisplayUnit(request.firstIndent, data.unit);
    ly::EditScope scope(*m_pTransaction, kFormatScoreName);
    if (job) {
        // Four steps are announced and four are taken: Step also runs for an option left unticked,
        // so the stage is filled in any case.
        job->PushStage(4);
        job->SetTextById(kFormatScoreName);
    }
    if (request.setIndents) part.ResetBarParams(*m_pTransaction, indent);
    Step(job);
    // The range from 0 to INT_MAX takes in all bars of the part.
    if (request.setMeasures) part.SetBarsPerLine(*m_pTransaction, 0, INT_MAX, request.measures);
    Step(job);
    if (request.setSpacing) part.SetStaffDistances(*m_pTransaction, between, over, below);
    Step(job);
    if (request.punctuation) part.RespaceAllBars(*m_pTransaction);
    Step(job);
    // The layout no longer follows the scanned pages.
    ClearLayoutFlag();
    if (job) job->PopStage();
    return 1;
}

// ---- Unify Score

void CScoreEditor::UnifySignatures() {
    if (!m_pTransaction || !m_pView || !CheckLayoutStamp() || !m_pPart) return;
    CPart* part = m_pPart;
    ly::IScoreEditorHost::UnifyScoreRequest request;
    // The stored preference says launch, the request says do not launch, hence the negation here
    // and again on saving. A missing preference counts as launch, so noLaunch starts false.
    request.noLaunch = !ly::PreferenceBoolOr(ly::GetProgramSettings(), kLaunchUnifyPreference, true);
    // The answer is kept rather than tested at once, since the preference is saved before Cancel
    // returns.
    const bool ok = m_pView->RunUnifyScoreDialog(request);
    // Written whenever the dialog closes, Cancel too.
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetPreferenceBool(kLaunchUnifyPreference, !request.noLaunch);
    if (!ok) return;
    DropPagePointers();
    RunScoreJob([&](CProgressJob* job) { return UnifyScoreJob(job, *part, request); });
    ReformatAndResync();
}

int CScoreEditor::UnifyScoreJob(CProgressJob* job, CPart& part,
                                const ly::IScoreEditorHost::UnifyScoreRequest& request) {
    ly::EditScope scope(*m_pTransaction, kUnifyScoreName);
    if (job) {
        // Five for the five Step calls below, which are made for skipped options too.
        job->PushStage(5);
        job->SetTextById(kUnifyScoreName);
    }
    // The first two passes run whatever the request says; its keys, times and clefs options govern
    // the later ones.
    part.RemoveRedundantKeySignatures(*m_pTransaction, job);
    Step(job);
    part.RemoveRedundantClefs(*m_pTransaction, job);
    Step(job);
    if (request.keys) {
        if (request.keyBasis == 0)
            part.UnifyKeySignaturesAcrossStaves(*m_pTransaction);
        else
            part.ResetKeySignaturesToFirst(*m_pTransaction);
    }
    Step(job);
    if (request.times) part.RemoveRedundantTimeSignatures(*m_pTransaction);
    Step(job);
    if (request.clefs) part.ResetClefsToFirst(*m_pTransaction, request.parseChanges);
    Step(job);
    if (job) job->PopStage();
    return 1;
}

// ---- Page Setup

int CScoreEditor::PageSetupJob(CProgressJob* job, CPart& part,
                               const ly::IScoreEditorHost::PageSetupRequest& request) {
    // The score-wide call receives the job itself, so no stage is pushed here; the single-part
    // branch has one stage of one step.
    if (request.allParts) {
        m_pScore->ApplyPageTemplates(*m_pTransaction, request.pageSetup, job);
        return 1;
    }
    if (job) job->PushStage(1);
    part.SetPageTemplatesValue(*m_pTransaction, request.pageSetup);
    Step(job);
    if (job) job->PopStage();
    return 1;
}

// ---- bracketing, header, drum set

void CScoreEditor::EditBracketing() {
    if (!m_pTransaction || !m_pView || !CheckLayoutStamp() || !m_pPart) return;
    CPart* part = m_pPart;
    StaffBracketList groups;
    groups.Build(*part);
    // The dialog edits the local list, so Cancel leaves the part's brackets alone; the pointers
    // are dropped and the layout synced on both paths.
    if (m_pView->RunBracketDialog(groups)) groups.Apply(*m_pTransaction);
    DropPagePointers();
    ReformatAndResync();
}

void CScoreEditor::EditScoreHeader() {
    if (!m_pTransaction || !m_pView || !CheckLayoutStamp() || !m_pPart) return;
    CPart* part = m_pPart;
    // A local table: the dialog's fonts and colours are written here and reach the score through
    // the style operation at the end, so Cancel changes nothing.
    CETextStyleMgr styles = m_pScore->GetTextStyles();
    // The five fixed styles come with every score; a shorter table gets them back.
    if (styles.GetSize() <= kComposerStyle) styles.SetDefaults();
    ly::IScoreEditorHost::HeaderRequest request;
    request.title = m_pScore->GetTitle();
    request.composer = m_pScore->GetComposer();
    request.partName = part->GetName();
    request.showTitle = part->GetParam(CPart::kParamTitleShown) != 0;
    request.showComposer = part->GetParam(CPart::kParamCreditsShown) != 0;
    request.titleFont = styles[kTitleStyle].font;
    request.titleColour = styles[kTitleStyle].color;
    request.composerFont = styles[kComposerStyle].font;
    request.composerColour = styles[kComposerStyle].color;
    if (m_pView->RunHeaderDialog(request)) {
        // The scope covers the title, the part name, both shown flags and the styles, so one undo
        // takes them all back.
        ly::EditScope scope(*m_pTransaction, kChangeHeaderName);
        m_pTransaction->Add(
            std::make_unique<COpScoreTitleComposer>(m_pScore, request.title, request.composer));
        part->SetName(*m_pTransaction, request.partName);
        part->SetParam(*m_pTransaction, CPart::kParamCreditsShown, request.showComposer ? 1 : 0);
        part->SetParam(*m_pTransaction, CPart::kParamTitleShown, request.showTitle ? 1 : 0);
        styles[kTitleStyle].font = request.titleFont;
        styles[kTitleStyle].color = request.titleColour;
        styles[kComposerStyle].font = request.composerFont;
        styles[kComposerStyle].color = request.composerColour;
        m_pTransaction->Add(std::make_unique<COpScoreTextStylesChange>(m_pScore, styles));
        DropPagePointers();
        m_pView->PrepareScoreLayout();
    }
    DropPagePointers();
    ReformatAndResync();
}

void CScoreEditor::EditDrumSet() {
    if (!m_pTransaction || !m_pView || !m_pScore) return;
    // The dialog works on a copy, which goes to ChangeDrumSet when it is accepted. No current part
    // is needed: the drum set belongs to the score.
    ScoreDrumSet drums = m_pScore->GetDrumSet();
    if (m_pView->RunDrumSetDialog(drums)) m_pScore->ChangeDrumSet(*m_pTransaction, drums);
}

// ---- Spacing dialog and page image

void CScoreEditor::GetStaffHeights(std::int32_t (*table)[4]) {
    // The table is left untouched if a condition fails. Its length is not passed, so the caller
    // must provide enough rows of four.
    if (!table || !CheckLayoutStamp() || !m_pPart || !m_pPart->GetGrid()) return;
    m_pPart->GetGrid()->GetStaffHeights(table);
}

// As GetStaffHeights, but for the current line in place of the part's grid.
void CScoreEditor::GetLineStaffHeights(std::int32_t (*table)[4]) {
    if (!table || !CheckLayoutStamp() || !m_pLine) return;
    m_pLine->GetStaffHeights(table);
}

bool CScoreEditor::HasPageImage() {
    std::string path;
    return CheckLayoutStamp() && m_pPage && m_pPage->GetPageImage(path);
}

bool CScoreEditor::GetPageImage(std::string& path, int& page) {
    if (!CheckLayoutStamp() || !m_pPage || !m_pPart) return false;
    std::int32_t index = 0;
    // The index goes into a local first, so page keeps its value on failure.
    if (!m_pPart->GetPageImage(m_pPage->GetPageIndex(), &path, &index)) return false;
    page = index;
    return true;
}
