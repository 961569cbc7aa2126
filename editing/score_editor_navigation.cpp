// The editor's moves by line, page and part, Go To, and removing the current part.
#include <algorithm>
#include <climits>

#include "drawing/hit_rects.h"
#include "drawing/part_page_list.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system_manager.h"

namespace {
// These numbers are also subscripts into the value and maximum arrays of the Go To request, so
// they must stay 0, 1 and 2 without gaps.
constexpr int kKindPart = 0;
constexpr int kKindPage = 1;
constexpr int kKindBar = 2;
}  // namespace

// ---- availability

bool CScoreEditor::HasNextPart() { return CheckLayoutStamp() && m_nPartIndex < GetPartCount() - 1; }

bool CScoreEditor::HasPreviousPart() { return CheckLayoutStamp() && m_nPartIndex > 0; }

// The stamp check comes first because the page pointer is used right after it. A following part
// counts as a next page, since the cursor's page index runs through the whole score and not
// through one part.
bool CScoreEditor::HasNextPage() {
    if (!CheckLayoutStamp() || !m_pPart) return false;
    // The page's own index counts from 0 within the part: in a part of three pages, index 1 has a
    // next page, while index 2 has one only if another part follows.
    return HasNextPart() || m_pPage->GetPageIndex() < m_pPart->GetPageCount() - 1;
}

bool CScoreEditor::HasPreviousPage() {
    if (!CheckLayoutStamp()) return false;
    return m_nPartIndex >= 1 || m_pPage->GetPageIndex() > 0;
}

bool CScoreEditor::HasNextLine() { return HasNextPage() || (m_pLine && !m_pLine->IsLastOnPage()); }

bool CScoreEditor::HasPreviousLine() { return HasPreviousPage() || (m_pLine && !m_pLine->IsFirstOnPage()); }

// ---- moves

void CScoreEditor::MoveCursorTo(int pageIndex, int lineIndex) {
    // The cursor is kept as indexes. They are set first, the resynchronisation then works from
    // them, and the scroll comes last so that it goes to the new line.
    m_nPageIndex = pageIndex;
    m_nLineIndex = lineIndex;
    ResyncAfterMove();
    ScrollToLine(0, nullptr);
}

void CScoreEditor::GoToNextLine() {
    if (!HasNextLine()) return;
    // On the last line of a page, HasNextLine can be true only through HasNextPage, so the page
    // index can be raised by one here.
    if (m_pLine->IsLastOnPage())
        MoveCursorTo(m_nPageIndex + 1, 0);
    else
        MoveCursorTo(m_nPageIndex, m_nLineIndex + 1);
}

void CScoreEditor::GoToPreviousLine() {
    if (!HasPreviousLine()) return;
    // The synchronisation takes the largest index to the previous page's last line.
    if (m_pLine->IsFirstOnPage())
        MoveCursorTo(m_nPageIndex - 1, INT_MAX);
    else
        MoveCursorTo(m_nPageIndex, m_nLineIndex - 1);
}

void CScoreEditor::GoToNextPage() {
    if (HasNextPage()) MoveCursorTo(m_nPageIndex + 1, 0);
}

void CScoreEditor::GoToPreviousPage() {
    // Lands on the first line of the page, while GoToPreviousLine lands on the last.
    if (HasPreviousPage()) MoveCursorTo(m_nPageIndex - 1, 0);
}

void CScoreEditor::GoToNextPart() {
    if (!HasNextPart() || !m_pPart) return;
    const ScorePage* last = m_pPart->GetLastPage();
    // The page after the part's last one begins the next part. If the part covers score pages 3 to
    // 5, the cursor goes to page 6.
    if (last) MoveCursorTo(m_pScore->IndexOfPage(last) + 1, 0);
}

void CScoreEditor::GoToPreviousPart() {
    if (!HasPreviousPart() || !m_pPart) return;
    const ScorePage* first = m_pPart->GetFirstPage();
    // The page before the part's first one is the last page of the part before: from a part
    // covering pages 3 to 5, the cursor goes to page 2.
    if (first) MoveCursorTo(m_pScore->IndexOfPage(first) - 1, 0);
}

// The index counts from 0 for each kind; GoToDialog takes 1 off the number typed by the user.
void CScoreEditor::GoToPosition(int kind, int index) {
    if (!m_pScore) return;
    CheckLayoutStamp();
    // A target that does not exist leaves the cursor and the view where they are.
    if (kind == kKindPart) {
        const CPart* part = m_pScore->GetPart(index);
        const ScorePage* first = part ? part->GetFirstPage() : nullptr;
        const int pageIndex = first ? m_pScore->IndexOfPage(first) : -1;
        if (pageIndex >= 0) MoveCursorTo(pageIndex, 0);
    } else if (kind == kKindPage) {
        if (index >= 0) MoveCursorTo(index, 0);
    } else if (kind == kKindBar) {
        // Bars are looked up in the current part's pages only, so the jump stays in this part. The
        // line found then gives both its page and its place on that page.
        const PartPageList* pages = m_pPart ? ly::PagesOf(*m_pPart) : nullptr;
        ScoreLine* line = pages ? FindLineOfBarNumber(pages->CollectLines(), index) : nullptr;
        ScorePage* page = line ? line->GetPage() : nullptr;
        const int pageIndex = page ? m_pScore->IndexOfPage(page) : -1;
        if (pageIndex >= 0) MoveCursorTo(pageIndex, page->IndexOfLine(line));
    }
}

void CScoreEditor::GoToDialog() {
    if (!m_pView || !CheckLayoutStamp() || !m_pPart) return;
    ly::IScoreEditorHost::GoToRequest request;
    request.newView = true;
    const ly::ILayoutBar* firstBar = m_pLine ? m_pLine->GetFirstBar() : nullptr;
    const CSystemManager* grid = m_pPart->GetGrid();
    // The dialog shows numbers from 1, so the indexes go in with 1 added. Without a current line
    // the bar starts as 1.
    request.value[kKindPart] = m_nPartIndex + 1;
    request.value[kKindPage] = m_nPageIndex + 1;
    request.value[kKindBar] = firstBar ? firstBar->GetBarIndex() + 1 : 1;
    request.maximum[kKindPart] = GetPartCount();
    request.maximum[kKindPage] = static_cast<int>(m_pScore->GetPages().size());
    request.maximum[kKindBar] = grid ? grid->GetSystemCount() : 1;
    if (!m_pView->RunGoToDialog(request)) return;
    // The kind comes back from the dialog and is used as a subscript next, so it has to be in
    // range first.
    if (request.kind < kKindPart || request.kind > kKindBar) return;
    const int index = request.value[request.kind] - 1;
    // With a new view wanted, its editor makes the move and this one stays where it is; if no view
    // could be opened, this editor moves instead.
    CScoreEditor* target = this;
    if (request.newView)
        if (CScoreEditor* opened = m_pView->OpenNewView()) target = opened;
    target->GoToPosition(request.kind, index);
}

void CScoreEditor::RemovePart() {
    // A score keeps at least one part, so the last one is not removed.
    if (!m_pTransaction || !CheckLayoutStamp() || !m_pPart || GetPartCount() < 2) return;
    // The part before becomes current; without one, the part that follows.
    const int index = m_pScore->IndexOfPart(m_pPart);
    CPart* target = m_pScore->GetPart(index > 0 ? index - 1 : index + 1);
    // Kept in a local variable because m_pPart is cleared before the score is told which part to
    // remove.
    CPart* removed = m_pPart;
    if (!target) return;
    // The removal frees the part's pages: nothing may point into them meanwhile.
    m_pPart = nullptr;
    DropPagePointers();
    m_pScore->RemovePart(removed, *m_pTransaction);
    // The page indexes may have shifted with the removal, so -1 asks for the target part's first
    // page to be looked up afresh.
    ResyncAtPage(-1, target);
    ScrollToLine(0, nullptr);
}

// Clears pointers only. The page, line and row indexes stay, which lets PageSetup return to the
// same page; m_pPart also stays, so RemovePart has to clear it itself.
void CScoreEditor::DropPagePointers() {
    m_pPage = nullptr;
    m_pLine = nullptr;
    m_pRow = nullptr;
    m_pHover = nullptr;
}

// A negative page index means the first page of the given part, and page 0 if that cannot be
// found. Line and row start again at 0. Unlike MoveCursorTo, this does not scroll.
void CScoreEditor::ResyncAtPage(int pageIndex, const CPart* part) {
    if (pageIndex < 0) {
        const ScorePage* first = part ? part->GetFirstPage() : nullptr;
        pageIndex = first ? std::max(0, m_pScore->IndexOfPage(first)) : 0;
    }
    m_nPageIndex = pageIndex;
    m_nLineIndex = 0;
    m_nRowIndex = 0;
    ResyncAfterMove();
}

// Returns false only after Apply, when the changes have been made; OK, Cancel and the early exits
// return true.
bool CScoreEditor::PageSetup() {
    constexpr std::int32_t kPageSettingsName = 44135;
    constexpr int kOkResult = 1;
    constexpr int kApplyResult = 20900;
    if (!m_pTransaction || !m_pView || !CheckLayoutStamp() || !m_pPart) return true;
    ly::IScoreEditorHost::PageSetupRequest request;
    request.pageSetup = m_pPart->GetPageTemplates();
    request.partCount = GetPartCount();
    const int result = m_pView->RunPageSetupDialog(request);
    if (result != kOkResult && result != kApplyResult) return true;
    CPart* part = m_pPart;
    // Pagination frees the pages: nothing may point into them meanwhile.
    DropPagePointers();
    {
        ly::EditScope scope(*m_pTransaction, kPageSettingsName);
        RunScoreJob([&](CProgressJob* job) { return PageSetupJob(job, *part, request); });
        // The layout no longer follows the scanned pages.
        ClearLayoutFlag();
    }
    m_pScore->Paginate(nullptr);
    const int count = static_cast<int>(m_pScore->GetPages().size());
    // The current page is kept if the new layout still has it. With page index 7 and only 6 pages
    // left, -1 leads to the part's first page.
    ResyncAtPage(m_nPageIndex < count ? m_nPageIndex : -1, part);
    return result != kApplyResult;
}

// ---- scrolling

void CScoreEditor::ScrollToShowObject(HitRect* hit, bool onlyCurrentPart, bool rowMode) {
    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    if (!view) return;
    CRect visible;
    if (view->GetSafeHwnd()) view->GetClientRect(&visible);
    // The client rectangle starts at 0,0, so it is moved by the scroll position to cover what is
    // on view: 600 high and scrolled down by 400, it spans 400 to 1000.
    visible.OffsetRect(view->GetScrollPosition());
    ShowObject(hit, onlyCurrentPart, &visible, rowMode);
}

CPoint CScoreEditor::GetPageOriginByIndex() {
    CheckLayoutStamp();
    return m_context.GetPageOrigin(m_nPageIndex);
}
