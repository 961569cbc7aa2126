// Texts and lyrics typed on the page: opening and closing the in-place editor, its keys and
// characters, and lyric entry syllable by syllable.
#include <climits>
#include <cstdint>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "drawing/text_block_renderer.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "platform/input.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/slice.h"
#include "symbols/text_chunk.h"

namespace {

// The score's lyric text style.
constexpr std::int32_t kLyricStyle = 1;
constexpr int kKindNewText = 1;
constexpr int kKindText = 2;
constexpr int kKindFirstLyric = 3;
constexpr int kKindLastLyric = 10;

bool IsLyricKind(int kind) { return kind >= kKindFirstLyric && kind <= kKindLastLyric; }

// The chunk with ID, looked for first in MEASURE when that measure is still in SCORE, then in
// every measure. MEASURE is only compared.
CMeasureChunk* FindChunkInScore(const CScore* score, std::uint32_t id, const CMeasure* measure) {
    // Id 0 means that no chunk is being edited, which is the state BeginTextEdit sets for a new
    // text.
    if (!score || id == 0) return nullptr;
    CMeasureChunk* found = nullptr;
    bool inOwnMeasure = false;
    // Walks part by part, bar by bar and staff by staff. A match outside MEASURE is kept while the
    // search goes on, and a match in MEASURE ends all three loops through inOwnMeasure, so the
    // latter wins if the id turns up twice.
    for (int p = 0; p < score->GetPartCount() && !inOwnMeasure; ++p) {
        const CPart* part = score->GetPart(p);
        const CSystemManager* grid = part ? part->GetGrid() : nullptr;
        if (!grid) continue;
        for (int b = 0; b < grid->GetSystemCount() && !inOwnMeasure; ++b) {
            const CSystem* bar = grid->GetSystem(b);
            if (!bar) continue;
            for (int s = 0; s < grid->GetStaffCount(); ++s) {
                CMeasure* m = bar->GetMeasure(s);
                if (!m) continue;
                auto* chunk = dynamic_cast<CMeasureChunk*>(m->FindChunkById(id));
                if (!chunk) continue;
                found = chunk;
                // Only the addresses are compared. MEASURE may have been deleted since the editor
                // opened, so it must not be dereferenced here.
                if (m == measure) {
                    inOwnMeasure = true;
                    break;
                }
            }
        }
    }
    return found;
}

// The lyric rectangle of SLICE in its pool, or null.
HitRect* LyricHitOf(const CMeasureChunk* slice) {
    auto* pool = slice ? dynamic_cast<HitRectPool*>(slice->GetHitPool()) : nullptr;
    if (!pool) return nullptr;
    for (std::int32_t index : slice->GetHitRects()) {
        HitRect* hit = pool->Get(index);
        // The slice holds indices into the pool, not pointers, so each entry is checked to belong
        // to this slice and to be a lyric. The row is required because callers go on to use
        // hit->row.
        if (hit && hit->pool && hit->chunk == slice && (hit->flags & ly::kHitLyric) && hit->row) return hit;
    }
    return nullptr;
}

// The staff row of SCORE's pages that shows MEASURE.
LineStaff* RowOfMeasure(const CScore* score, const CMeasure* measure) {
    if (!score || !measure) return nullptr;
    // Searches by address and returns the first row that shows the measure. The row stays owned by
    // its line, so the pointer is for immediate use and should not be kept across a new layout.
    for (const ScorePage* page : score->GetPages())
        for (const auto& line : page->GetLines())
            for (const auto& row : line->GetRows())
                for (const CMeasure* m : row->GetMeasures())
                    if (m == measure) return row.get();
    return nullptr;
}

// The lyric rectangle of SLICE; rows that have no rectangles yet build them first.
HitRect* FindLyricHit(const CScore* score, const CMeasureChunk* slice) {
    if (HitRect* hit = LyricHitOf(slice)) return hit;
    if (!score || !slice) return nullptr;
    LineStaff* row = RowOfMeasure(score, slice->GetMeasure());
    if (!row || !row->GetLine()) return nullptr;
    // Updating the line's staves gives the slice its rectangles, so a second look can succeed. It
    // still gives null when the slice ends up without a lyric rectangle.
    row->GetLine()->UpdateStaves(false);
    return LyricHitOf(slice);
}

// X of the row's left edge plus OFFSET (page units) in scrolled pixels.
std::int32_t RowPixelX(CScoreDrawContext& context, LineStaff* row, std::int32_t offset) {
    // Selecting the staff is also a side effect that callers rely on: BeginTextEdit and
    // BeginLyricEdit ask the context for a y on this staff right after the call.
    context.SelectStaff(row);
    const ly::StaffRecord* record = context.GetCurrentStaffRecord();
    // Falls back on the row's own left edge when the context has no record for the staff. The
    // scale is a percentage: left 1000 plus offset 200 at scale 50 gives 1200 * 50 * 0.01 = 600
    // pixels.
    const std::int64_t left = record ? record->x : row->GetLeftX();
    return static_cast<std::int32_t>(static_cast<double>(left + offset) * context.GetScale() * 0.01);
}

// Sets lyric LINE of SLICE, as one "Set lyric" step when there is a transaction.
void StoreLyric(CEditTransaction* transaction, CVerticalEventChunk& slice, int line, const std::string& text,
                char separator) {
    if (transaction)
        slice.ChangeLyricText(*transaction, line, text, separator);
    else
        slice.SetLyric(LyricSyllable(text, separator, line), line);
}

// A transaction step that is open while it lives (nothing without a transaction).
class LyricStep {
public:
    explicit LyricStep(CEditTransaction* transaction) : m_transaction(transaction) {
        // Begin here and End in the destructor pair up on every way out of the caller's block,
        // including the early returns in OnKeyDown.
        if (m_transaction) m_transaction->Begin(CVerticalEventChunk::kSetLyricName);
    }
    ~LyricStep() {
        if (m_transaction) m_transaction->End();
    }
    // A copy would call End a second time for a single Begin.
    LyricStep(const LyricStep&) = delete;
    LyricStep& operator=(const LyricStep&) = delete;

private:
    // Not owned, and null when the editor works without a transaction.
    CEditTransaction* m_transaction;
};

}  // namespace

// ---- opening

void CScoreEditor::BeginTextEdit(const ScaledSize& point, HitRect* hit, int kind) {
    if (kind != kKindNewText && kind != kKindText) return;
    // A hit without a row counts as no text, since the position below is worked out from the row.
    CTextChunk* text = hit && hit->row ? dynamic_cast<CTextChunk*>(hit->chunk) : nullptr;
    if (kind == kKindText && !text) return;
    // An editor still open is committed first, because its kind, id and measure are about to be
    // overwritten. No reformat is asked for, as editing goes on.
    if (m_pTextEditor) EndTextEdit(false);

    std::int32_t x = point.x, y = point.y;
    if (text) {
        // An existing text opens at its own place rather than at the click. This line must come
        // before StepToY, which needs the staff that RowPixelX selects.
        x = RowPixelX(m_context, hit->row, hit->left);
        y = m_context.StepToY(static_cast<std::int32_t>(text->GetPlacement()));
    }
    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    auto editor =
        std::make_unique<InPlaceTextEditor>(x, y, m_context.GetScale(), view, m_context.GetTextStyles());
    if (text) {
        editor->SetText(text->GetTextBlock());
        text->SetEditing(true);
        // The text is remembered by id and measure rather than by pointer. EndTextEdit looks it up
        // again and stores nothing if it has gone in the meantime.
        m_nEditedId = text->GetObjectId();
        m_pEditedMeasure = text->GetMeasure();
    } else {
        m_nEditedId = 0;
        m_pEditedMeasure = nullptr;
    }
    m_pTextEditor = std::move(editor);
    m_nTextEditKind = kind;
    m_pHover = hit;
    CDC measure;
    // A 1 by 1 bitmap is enough, as the DC serves only to measure text. The layout comes before
    // the hit test that places the caret and before the rectangle is read for repainting.
    if (ly::CreateMemoryDC(measure, 1, 1)) m_pTextEditor->Layout(&measure);
    m_pTextEditor->HitTest(CPoint(point.x, point.y), true);
    InvalidateTextRect(m_pTextEditor->GetRect());
}

void CScoreEditor::BeginLyricEdit(HitRect* hit, int kind) {
    if (!IsLyricKind(kind) || !hit || !hit->row) return;
    auto* slice = dynamic_cast<CVerticalEventChunk*>(hit->chunk);
    if (!slice) return;
    // Closing comes before the syllable is read below, so text just typed into the same syllable
    // is already stored when the new editor picks it up.
    if (m_pTextEditor) EndTextEdit(false);

    const int line = kind - kKindFirstLyric;
    const LyricSyllable syllable = slice->GetLyric(line);
    TextBlock block;
    block.Init(syllable.empty ? std::string() : syllable.text, kLyricStyle);
    const std::int32_t x = RowPixelX(m_context, hit->row, hit->value);
    // Lyric lines hang one below the other from the lyric position under the row.
    const TextBlockRenderer lines(nullptr, block, m_context.GetTextStyles(), m_context.GetScale(), true);
    const double height = lines.GetHeight();
    const auto y = static_cast<std::int32_t>(m_context.StepToYExact(CVerticalEventChunk::kLyricPosition) +
                                             height * line);

    CScrollZoomView* view = m_pView ? m_pView->GetScrollView() : nullptr;
    auto editor =
        std::make_unique<InPlaceTextEditor>(x, y, m_context.GetScale(), view, m_context.GetTextStyles());
    editor->SetCentred(true);
    editor->SetText(block);
    // The stored separator goes into the editor so that a change of the text alone writes the same
    // separator back.
    editor->SetSeparator(syllable.separator);
    editor->SetCaret(0, 0);
    // Marks the line as being edited on the slice; EndTextEdit takes the mark off with -1.
    slice->SetEditedVerse(line);
    m_nEditedId = slice->GetObjectId();
    m_pEditedMeasure = slice->GetMeasure();
    m_pTextEditor = std::move(editor);
    m_nTextEditKind = kind;
    m_pHover = hit;
    CDC measure;
    if (ly::CreateMemoryDC(measure, 1, 1)) m_pTextEditor->Layout(&measure);
    InvalidateTextRect(m_pTextEditor->GetRect());
}

// ---- closing

void CScoreEditor::EndTextEdit(bool resync) {
    if (!m_pTextEditor) return;
    // The editor leaves first: what the commit sets off finds no editor open.
    std::unique_ptr<InPlaceTextEditor> editor = std::move(m_pTextEditor);
    const int kind = m_nTextEditKind;
    m_nTextEditKind = 0;
    // The lookup needs the id and the measure, so it has to come before they are cleared. All the
    // editing state is then reset before the commit starts.
    CMeasureChunk* edited = FindChunkInScore(m_pScore, m_nEditedId, m_pEditedMeasure);
    m_nEditedId = 0;
    m_pEditedMeasure = nullptr;

    if (kind == kKindNewText) {
        // A new text left empty adds nothing to the score.
        if (!editor->GetText().IsEmpty()) InsertTypedText(*editor);
    } else if (kind == kKindText) {
        if (auto* text = dynamic_cast<CTextChunk*>(edited)) {
            text->SetEditing(false);
            // Emptying an existing text deletes it, and a text equal to the stored block is not
            // written again, so opening and closing it makes no change.
            if (editor->GetText().IsEmpty()) {
                if (m_pTransaction) text->Delete(*m_pTransaction);
            } else if (!(editor->GetText() == text->GetTextBlock())) {
                text->SetText(m_pTransaction, editor->GetText());
            }
        }
    } else if (IsLyricKind(kind)) {
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(edited)) {
            const int line = kind - kKindFirstLyric;
            slice->SetEditedVerse(-1);
            // Syllables that were merely passed through are not written back. Of the editor's text
            // only the first line is stored, because a syllable is a single line.
            if (editor->IsModified())
                StoreLyric(m_pTransaction, *slice, line, ly::GetTextLine(editor->GetText(), 0),
                           editor->GetSeparator());
        }
    }
    // The commit may have deleted the symbol under the pointer, so the hover rectangle is dropped.
    m_pHover = nullptr;
    // The local variable still owns the editor here, so its last rectangle can be read before the
    // reset destroys it.
    InvalidateTextRect(editor->GetRect());
    editor.reset();

    if (m_pScore) {
        // Metrics are measured on the view's DC when there is one, which must be given back, and
        // otherwise on a small memory DC.
        CDC* dc = m_pView ? m_pView->GetEditDC() : nullptr;
        if (dc) {
            m_pScore->UpdateStaffMetrics(dc);
            m_pView->ReleaseEditDC(dc);
        } else {
            CDC measure;
            if (ly::CreateMemoryDC(measure, 1, 1)) m_pScore->UpdateStaffMetrics(&measure);
        }
    }
    // Callers that open another editor straight away pass false and do without this update; Escape
    // passes true.
    if (resync) UpdateAfterEdit();
    if (m_pView) m_pView->UpdateAllViews(0);
}

void CScoreEditor::InsertTypedText(const InPlaceTextEditor& editor) {
    if (!CheckLayoutStamp() || !m_pRow) return;
    // The text hangs from the editor's top-left corner.
    const CRect& rect = editor.GetRect();
    // The editor works in scrolled pixels while the score takes a page x and a staff position, so
    // the corner is converted at the current scale first.
    const ScaledSize corner = ScaledSize::FromPixels(rect.left, rect.top, m_context.GetScale());
    InsertTextAt(corner.pageX, ClickStaffPosition(corner), editor.GetText());
}

// ---- keys and characters

namespace {

// The editor's slice while a lyric is edited.
CVerticalEventChunk* EditedSlice(const CScore* score, std::uint32_t id, const CMeasure* measure) {
    // Gives null when the chunk has gone or is not a slice, so callers must test the result.
    return dynamic_cast<CVerticalEventChunk*>(FindChunkInScore(score, id, measure));
}

// The cursor to SLICE (scrolled into sight) and the lyric editor opened there on KIND's line, the
// caret at the end of the syllable with CARETATEND; false when the slice has no lyric rectangle.
bool OpenLyricAt(CScoreEditor& owner, CMeasureChunk* slice, int kind, bool caretAtEnd) {
    // Callers have usually just closed another editor and may have stored a syllable, so the
    // layout is checked before the rectangle is looked up.
    owner.CheckLayoutStamp();
    HitRect* hit = FindLyricHit(owner.GetScore(), slice);
    if (!hit) return false;
    owner.ScrollToShowObject(hit, false, true);
    owner.SetCursorFromHit(hit);
    owner.BeginLyricEdit(hit, kind);
    // BeginLyricEdit returns nothing, so the presence of an editor tells whether it opened.
    InPlaceTextEditor* editor = owner.GetTextEditor();
    if (!editor) return false;
    if (caretAtEnd) editor->SetCaret(INT32_MAX, static_cast<int>(editor->GetText().lines.size()) - 1);
    return true;
}

}  // namespace

bool CScoreEditor::OnKeyDown(std::uint32_t key) {
    if (!m_pTextEditor) return false;
    // Escape closes the editor but does not discard the typing: EndTextEdit commits it as usual.
    if (key == VK_ESCAPE) {
        EndTextEdit(true);
        return true;
    }
    const int kind = m_nTextEditKind;
    if (IsLyricKind(kind)) {
        InPlaceTextEditor& editor = *m_pTextEditor;
        const int line = kind - kKindFirstLyric;
        // Looked up now because EndTextEdit clears the id and the measure, after which the slice
        // could not be found.
        CVerticalEventChunk* slice = EditedSlice(m_pScore, m_nEditedId, m_pEditedMeasure);
        if (key == VK_BACK && editor.IsCaretAtStart()) {
            // Holds the commit of this syllable and the change to the previous one in one step. If
            // the previous syllable is "Glo" with a hyphen, the hyphen becomes a space and the
            // caret lands after "Glo".
            LyricStep step(m_pTransaction);
            EndTextEdit(false);
            CVerticalEventChunk* previous = slice ? slice->GetPrevious(false, true) : nullptr;
            if (previous) {
                const LyricSyllable before = previous->GetLyric(line);
                if (!before.empty && before.separator != ' ')
                    StoreLyric(m_pTransaction, *previous, line, before.text, ' ');
                OpenLyricAt(*this, previous, kind, true);
            }
            return true;
        }
        if (key == VK_RETURN) {
            EndTextEdit(false);
            LineStaff* row = slice ? RowOfMeasure(m_pScore, slice->GetMeasure()) : nullptr;
            // The commit may have changed the row, so its line is updated before the first slice
            // is asked for.
            if (row && row->GetLine()) row->GetLine()->UpdateStaves(false);
            // Below the last lyric line there is none to open.
            if (row && kind < kKindLastLyric) {
                // Grace notes carry no lyrics.
                auto* first = dynamic_cast<CVerticalEventChunk*>(row->GetFirstVe());
                if (first && first->IsGrace()) first = first->GetNext(false, true);
                if (first) OpenLyricAt(*this, first, kind + 1, false);
            }
            return true;
        }
        // Inside a syllable the arrows fall through to the editor; they change slice only at its
        // ends.
        const bool left = key == VK_LEFT && editor.IsCaretAtStart();
        const bool right = key == VK_RIGHT && editor.IsCaretAtEnd();
        if (left || right) {
            LyricStep step(m_pTransaction);
            EndTextEdit(false);
            CVerticalEventChunk* next =
                slice ? (left ? slice->GetPrevious(false, true) : slice->GetNext(false, true)) : nullptr;
            // Going left puts the caret at the end of the syllable and going right at its start,
            // so the caret moves on without a jump. With no neighbour the editor simply stays
            // closed.
            if (next) OpenLyricAt(*this, next, kind, left);
            return true;
        }
        if (key == VK_UP || key == VK_DOWN) {
            const int target = key == VK_UP ? kind - 1 : kind + 1;
            // Up from the first line gives kind 2 and Down from the last gives 11. Neither is a
            // lyric kind, so the editor stays open and the key is swallowed.
            if (IsLyricKind(target)) {
                EndTextEdit(false);
                if (slice) OpenLyricAt(*this, slice, target, false);
            }
            return true;
        }
    }
    // GetKeyState sets the high bit while a key is down, which makes the result negative.
    m_pTextEditor->OnKey(key, GetKeyState(VK_SHIFT) < 0);
    return true;
}

bool CScoreEditor::OnChar(std::uint32_t character) {
    if (!m_pTextEditor) return false;
    const int kind = m_nTextEditKind;
    // These characters end a syllable only in a lyric; in a text they are typed like others.
    const bool ends = character == '\t' || character == ' ' || character == '-' || character == '_';
    if (!IsLyricKind(kind) || !ends) return m_pTextEditor->InsertChar(static_cast<char32_t>(character));

    InPlaceTextEditor& editor = *m_pTextEditor;
    const int line = kind - kKindFirstLyric;
    // A hyphen or an extender typed into an empty syllable is the syllable.
    const bool asText = (character == '-' || character == '_') && editor.GetText().IsEmpty();
    if (asText)
        editor.InsertChar(static_cast<char32_t>(character));
    else
        editor.SetSeparator(static_cast<char>(character));
    // EndTextEdit stores only a modified syllable, so a changed separator needs this mark. Tab
    // does not set it, and an untouched syllable passed with Tab keeps its stored text and
    // separator.
    if (character != '\t') editor.SetModified(true);

    LyricStep step(m_pTransaction);
    // As in OnKeyDown, the slice must be found before EndTextEdit forgets it.
    CVerticalEventChunk* slice = EditedSlice(m_pScore, m_nEditedId, m_pEditedMeasure);
    EndTextEdit(false);
    CVerticalEventChunk* next = slice ? slice->GetNext(false, true) : nullptr;
    // An underscore typed after "la" stores "la" with that separator, puts "_" as the syllable of
    // the next slice and moves on to the slice after that. At the last slice there is nothing to
    // extend over.
    if (character == '_' && !asText && next) {
        StoreLyric(m_pTransaction, *next, line, "_", ' ');
        next = next->GetNext(false, true);
    }
    LineStaff* row = slice ? RowOfMeasure(m_pScore, slice->GetMeasure()) : nullptr;
    // The line is updated after the syllables are stored, before OpenLyricAt looks for the next
    // rectangle.
    if (row && row->GetLine()) row->GetLine()->UpdateStaves(false);
    if (next) OpenLyricAt(*this, next, kind, false);
    return true;
}

// ---- repainting

void CScoreEditor::InvalidateTextRect(const CRect& rect) {
    if (!m_pView) return;
    CScrollZoomView* view = m_pView->GetScrollView();
    // Without a scroll window there is no area to invalidate, so the whole view is redrawn.
    if (!view || !view->GetSafeHwnd()) {
        m_pView->RedrawView();
        return;
    }
    CRect area = rect;
    const CPoint scroll = view->GetScrollPosition();
    // Turns scrolled pixels into window coordinates: a left edge at 500 with the view scrolled by
    // 300 and a left band of 20 ends up at 220.
    area.OffsetRect(view->GetLeftBand() - scroll.x, view->GetTopBand() - scroll.y);
    // Room for the caret's ends and the selection's margins.
    area.InflateRect(4, 4);
    view->InvalidateRect(&area, FALSE);
}
