#pragma once
// The NIFF and FFIN builders walk the laid-out score, not the score model: the cursor steps
// through the score parts, pages, lines and staff rows of the paginated score, and for the
// current row collects its objects in left-to-right drawing order with their rectangles. It
// converts layout units (9144 per inch) into the file's units (300 per inch).
#include <cstdint>
#include <memory>
#include <vector>

#include "interchange/niff/layout_entry.h"
#include "platform/gdi.h"

class CChunk;
class CDurationChunk;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CPart;
class CScore;
class CScoreDrawContext;
class CStemChunk;
class CVerticalEventChunk;
class HitRect;
class LineStaff;
class ScoreLine;
class ScorePage;

namespace niff {

class LayoutCursor {
public:
    static constexpr std::size_t kReserved = 1000;
    // The y of this position word is the row's top staff line.
    static constexpr std::int32_t kTopLine = 0x08800800;

    LayoutCursor();
    ~LayoutCursor();
    LayoutCursor(const LayoutCursor&) = delete;
    LayoutCursor& operator=(const LayoutCursor&) = delete;

    // VALUE x SCALE / 9144, truncated toward zero.
    static std::int32_t Scale(std::int64_t value, std::int32_t scale);

    // Takes SCORE: every line of its pages gets its rows' rectangles, and a drawing context of
    // scale 100 registers every page at (0, 0).
    void Init(CScore* score);

    // Each makes the i-th score part, page, line or row current and clears the levels below; an
    // index at or beyond the count clears the level and answers false.
    bool SelectScorePart(int i);
    bool SelectPage(int i);
    bool SelectLine(int i);
    bool SelectRow(int i);

    CScore* GetScore() const { return score_; }
    CPart* GetPart() const { return part_; }
    ScorePage* GetPage() const { return page_; }
    ScoreLine* GetLine() const { return line_; }
    LineStaff* GetRow() const { return row_; }
    int GetPartIndex() const { return partIndex_; }
    int GetPageIndex() const { return pageIndex_; }
    int GetLineIndex() const { return lineIndex_; }
    int GetRowIndex() const { return rowIndex_; }
    int GetPageCount() const;
    int GetLineCount() const;
    int GetRowCount() const;

    // The staff number of row I of the current line, -1 when there is none.
    int RowStaffNumber(int i) const;
    // Row I's rectangle between its top and bottom staff lines, from the page's and the line's
    // left offsets to their right offsets, scaled.
    CRect RowRect(std::int32_t scale, int i);
    // The union of the first and the last row's rectangles.
    CRect LineRect(std::int32_t scale);
    // Row I's space below and the next row's space above (the next line's first row after the
    // last row of a line that is not the last on its page), scaled.
    std::int32_t RowGapBelow(std::int32_t scale, int i);

    // The table of the current row's objects.
    void BuildEntries();
    int GetEntryCount() const { return int(entries_.size()); }
    const LayoutEntry* GetEntry(int i) const;
    int SetCurrent(int i);
    int GetCurrent() const { return current_; }
    // The next index, -1 at the last entry.
    int Next();
    TypeTag TypeOf(int i) const;
    // The first index after I whose type is TYPE (any type for 0); -1 when none.
    int FindNext(TypeTag type, int i) const;
    int IndexOf(const CScoreObject* object) const;
    CRect EntryRect(int i, std::int32_t scale) const;
    CPoint EntryPoint(int i, int k, std::int32_t scale) const;

    // The first hit rectangle of CHUNK on ROW; null when it has none there.
    static HitRect* FindHitRectOf(const CChunk* chunk, const LineStaff* row);
    // The chunk's first hit rectangle on any row; null when it has none.
    static HitRect* GetFirstHitRect(const CChunk* chunk);
    // The spanning symbol of a start or end marker; null for any other object.
    static CLongChunkData* SpanOf(const CScoreObject* marker);

private:
    // Y of a position word below the current row's top staff line.
    std::int32_t YOf(std::int32_t position) const;
    void AddBarline(CChunk* barline, std::int32_t x);
    bool AddPlain(CChunk* chunk, TypeTag type);
    bool AddPlain(CChunk* chunk);
    void AddSpanStart(CMeasureChunk* marker);
    void AddSpanEnd(CMeasureChunk* marker);
    void AddSlice(CVerticalEventChunk* slice, std::int32_t measureX);
    void AddStem(CStemChunk* stem);
    // Tuplet entries of a stem or rest that starts or ends them.
    void AddTuplets(CDurationChunk* chunk, const LayoutEntry& host);
    void SetSlurPoints(LayoutEntry& entry, const CMeasureChunk* marker) const;
    void Add(const LayoutEntry& entry);

    CScore* score_ = nullptr;
    CPart* part_ = nullptr;
    ScorePage* page_ = nullptr;
    ScoreLine* line_ = nullptr;
    LineStaff* row_ = nullptr;
    std::unique_ptr<CScoreDrawContext> context_;
    int partIndex_ = -1;
    int pageIndex_ = -1;
    int lineIndex_ = -1;
    int rowIndex_ = -1;
    int current_ = -1;
    std::int32_t topLineY_ = 0;
    std::vector<LayoutEntry> entries_;
};

}  // namespace niff
