#pragma once
// Barlines and the jump marks attached to them. A barline sits between two bars of a part's grid:
// it ends the bar on its left and starts the bar on its right, and it carries its kind, the
// alternative-ending bracket that starts or ends at it, the repeat count, the page-layout mark and
// the bar number shown at it. Jump marks (D.C., D.S., Fine, Coda, segno...) hang on a barline.
#include <cstdint>
#include <string>
#include <vector>

#include "score/chunk.h"
#include "score/symbol_seams.h"

class CBarlineChunk;
class CPart;
class CSystem;
class ScoreLine;

// A jump mark ("repe") attached to a barline.
class CJumpChunk : public CChunk {
public:
    enum Kind : int {
        kSegno = 0,
        kDaCapoAlCoda = 1,
        kDalSegnoAlCoda = 2,
        kDaCapoAlFine = 3,
        kDaCapoAlSegno = 4,
        kFine = 5,
        kSegnoSign = 6,
        kDalSegnoAlFine = 7,
        kCoda = 8,
        kToCoda = 9,
        kRepeatLastMeasure = 10,
        kDaCapo = 11,
        kDalSegno = 12,
    };
    static constexpr std::int32_t kDefaultPlacement = 0x8800E00;
    // Reference row of a loaded jump: the barline id.
    static constexpr std::size_t kRowBarline = 0;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44083;      // "Insert jump symbol"
    static constexpr std::int32_t kDeleteName = 44084;      // "Delete jump symbol"
    static constexpr std::int32_t kVisibilityName = 44115;  // "Change chunk visibility"

    explicit CJumpChunk(std::uint32_t id = 0, int kind = kSegno);
    // The kind a jump tool attaches; Da Capo al Coda for a tool of no jump.
    static int KindOfTool(int tool);
    // Leaves its barline's list.
    ~CJumpChunk() override;

    int GetToolId() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    // Drawing, handles and drags go through the installed chunk painter.
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void PrepareReferenceRows() override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    // The barline the jump names takes it.
    void LinkObject(CScoreObject* object) override;
    bool IsHeldThroughRow(std::size_t row) const override { return row == kRowBarline; }

    int GetKind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    std::int32_t GetXOffset() const { return xOffset_; }
    std::int32_t GetPlacement() const { return placement_; }
    void SetPosition(std::int32_t placement, std::int32_t xOffset) {
        placement_ = placement;
        xOffset_ = xOffset;
    }
    CBarlineChunk* GetBarline() const { return barline_; }
    // Sets the barline and joins its list (at INDEX of it; beyond the list: at its end).
    void AttachToBarline(CBarlineChunk* barline, int index = -1);
    // Leaves the barline's list and forgets it; deletes itself when asked.
    void Detach(bool deleteIt);
    // Undoable changes: the display flag, the place, a copy on another barline (the copy or
    // null), and the deletion (one undo step that brings place and flag back).
    void SetHidden(CEditTransaction& transaction, bool hidden);
    void SetPosition(CEditTransaction& transaction, std::int32_t placement, std::int32_t xOffset);
    CJumpChunk* CopyTo(CBarlineChunk* barline, CEditTransaction& transaction) const;
    bool Delete(CEditTransaction& transaction) override;
    // The barline id kept for linking (paste).
    void SetBarlineRef(std::uint32_t id);
    std::uint32_t GetBarlineRef() const;

private:
    friend class CBarlineChunk;
    CBarlineChunk* barline_ = nullptr;
    int kind_ = kSegno;
    std::int32_t xOffset_ = 0;
    std::int32_t placement_ = kDefaultPlacement;
};

// A barline ("brln").
class CBarlineChunk : public CChunk, public ly::IBarlineChunk {
public:
    enum Kind : int {
        kSingle = 1,
        kDouble = 2,
        kFinal = 3,
        kRepeatStart = 4,
        kRepeatEnd = 5,
        kRepeatEndStart = 6,
        kRepeatStartDouble = 7,  // closes the previous line as a double barline
        kRepeatStartFinal = 8,   // closes the previous line as a final barline
    };
    // Parameters by index.
    enum Param : int { kParamKind = 0, kParamInvisible = 1, kParamBreakMark = 2, kParamRepeatCount = 3 };
    // Page-layout marks.
    enum BreakMark : int { kNoBreakMark = 0, kPageBreak = 1, kKeepTogether = 2 };
    static constexpr int kDefaultRepeatCount = 2;
    // Files from this version on store the repeat count.
    static constexpr std::uint16_t kFirstVersionWithRepeatCount = 518;
    // Reference rows of a loaded barline.
    enum : std::size_t { kRowBars = 0, kRowPart = 1, kRowJumps = 2, kRowCount = 3 };

    explicit CBarlineChunk(std::uint32_t id = 0, CPart* part = nullptr, int kind = kSingle);
    // Destroys its jumps.
    ~CBarlineChunk() override;

    // ---------------------------------------------------------------- score object
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void CollectObjects(ObjectList& list) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool OwnsReferenceRow(std::size_t row) const override { return row == kRowJumps; }
    bool IsHeldThroughRow(std::size_t row) const override { return row == kRowBars; }
    // The barline names a bar that is there, and each such bar names it on that side.
    bool CheckLinks(const IdMap& map) const override;
    int GetToolId() const override;
    void PrepareReferenceRows() override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    // The records of the attached jumps.
    void SaveChildren(RecordWriter& writer, bool selection) override;
    CScoreObject* FindChild(std::uint32_t id) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    // Drawing, handles and drags go through the installed chunk painter.
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void AddJumpHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                         std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) override;

    // ---------------------------------------------------------------- grid
    // The bar the barline ends (on its left) and the bar it starts (on its right).
    CSystem* GetBarBefore() const { return barBefore_; }
    CSystem* GetBarAfter() const { return barAfter_; }
    void SetBarBefore(CSystem* bar) { barBefore_ = bar; }
    void SetBarAfter(CSystem* bar) { barAfter_ = bar; }
    CPart* GetPart() const { return part_; }
    void SetPart(CPart* part) { part_ = part; }
    bool HasBarsOnBothSides() const { return barBefore_ && barAfter_; }
    // The laid-out line that the barline opens (its bar after is the line's first bar): stored in
    // LINE, true; false and LINE untouched when it opens none.
    bool GetStartedLine(ScoreLine*& line) const;

    // Makes the barline BAR's start barline (ASSTART) or end barline, and records the bar on
    // that side. Answers success; a barline already in that place stays as it is.
    bool AttachToBar(CSystem* bar, bool asStart);
    // Detaches the barline from BAR, which forgets it. Once no bar uses it, its jumps (still
    // attached) and then the barline are handed to RELEASED, whose holder owns them and deletes
    // them front to back; without a list it deletes itself. Answers true when the barline is gone
    // from the grid.
    bool Release(CSystem* bar, ObjectList* released);

    // ---------------------------------------------------------------- values
    int GetKind() const override { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    // The page-layout mark and the invisible flag, as the page flow and the hit layout read them.
    int GetLayoutMark() const override { return breakMark_; }
    bool IsInvisible() const override { return IsFlagged(); }
    std::uint32_t GetEndingNumbers() const { return endingNumbers_; }
    void SetEndingNumbersValue(std::uint32_t mask) { endingNumbers_ = mask; }
    bool HasEndingEnd() const { return endingEnd_; }
    void SetEndingEndValue(bool on) { endingEnd_ = on; }
    int GetRepeatCount() const { return repeatCount_; }
    int GetBreakMark() const { return breakMark_; }
    std::int32_t GetBarNumber() const { return barNumber_; }
    void SetBarNumber(std::int32_t number) { barNumber_ = number; }

    // Parameter 0 kind, 1 invisible flag (0 or 1), 2 page-layout mark, 3 repeat count; 0 for any
    // other index.
    std::int32_t GetParam(int index) const;
    // Stores a parameter (the repeat count held to 1..255); other indexes change nothing.
    void SetParam(int index, std::int32_t value);
    // Undoable forms.
    void ChangeParam(CEditTransaction& transaction, int index, std::int32_t value);
    void SetEndingNumbers(CEditTransaction& transaction, std::uint32_t mask);
    void SetEndingEnd(CEditTransaction& transaction, bool on);
    // Pasting: TARGET takes the kind, the ending end and numbers, the invisible flag, the
    // page-layout mark, the repeat count and a copy of every jump.
    void CopyPropertiesTo(CBarlineChunk& target, CEditTransaction& transaction) const;
    // Sets the kind that the ending data call for (after every change of them).
    void UpdateKindForEnding(CEditTransaction& transaction);
    // The kind UpdateKindForEnding gives a barline of KIND with these ending data.
    static int KindForEnding(int kind, std::uint32_t endingNumbers, bool endingEnd);

    // For a barline that closes an ending: the numbers of the ending it closes (0 when none);
    // START receives the barline where it begins.
    std::uint32_t FindEndingStart(CBarlineChunk** start = nullptr) const;
    // The numbers of the ending closed by a barline with the ending end (FindEndingStart's answer).
    std::uint32_t GetClosedEndingNumbers() const { return FindEndingStart(); }
    // For a barline that starts an ending: the barline that closes it, or null.
    CBarlineChunk* FindEndingEnd() const;

    // Ending numbers or-ed, the larger repeat count, either ending end; every jump of OTHER moves
    // here in its order. The kind stays this barline's.
    void MergeFrom(CBarlineChunk& other);

    // With a bar on both sides: the barline loses its jumps and ending data, the bar after it is
    // merged into the bar before it, which takes both widths, and is deleted. False otherwise.
    bool JoinBars(CEditTransaction& transaction);

    // ---------------------------------------------------------------- jumps
    const std::vector<CJumpChunk*>& GetJumps() const { return jumps_; }
    // Appends JUMP, or puts it at INDEX of the list.
    void AttachJump(CJumpChunk* jump, int index = -1);
    // Removes every occurrence.
    void DetachJump(CJumpChunk* jump);
    CJumpChunk* FindAttached(std::uint32_t id) const;
    // Deletes every attached jump undoably.
    void DeleteJumps(CEditTransaction& transaction);
    CJumpChunk* GetAttached(int n) const;
    bool HasJump(int kind) const;
    CJumpChunk* FindJump(int kind) const;
    // FLAGS[kind] := 1 for every attached jump whose kind is below COUNT.
    void MarkJumpKinds(std::uint8_t* flags, int count) const;
    // The barline's show step, then every jump's.
    void ShowWithJumps();

    // The ids kept for linking (old-version reader, paste).
    void SetBarRefs(std::uint32_t before, std::uint32_t after);

private:
    CSystem* barBefore_ = nullptr;
    CSystem* barAfter_ = nullptr;
    CPart* part_ = nullptr;
    std::int32_t barNumber_ = 0;
    int kind_ = kSingle;
    std::uint32_t endingNumbers_ = 0;
    int repeatCount_ = kDefaultRepeatCount;
    bool endingEnd_ = false;
    int breakMark_ = kNoBreakMark;
    std::vector<CJumpChunk*> jumps_;
};

// Whether the bar number NUMBER is drawn at a barline. APPEARANCE is document setting 8243 (0
// none, 1 every staff, 2 every measure), NUMBERFIRST setting 8241; LINEOPENING and LINECLOSING
// tell where the barline stands in its line and REPEATSIGN marks the repeat-sign rectangle after
// a line's signatures.
bool IsBarNumberShown(const CBarlineChunk& barline, int appearance, bool numberFirst, bool lineOpening,
                      bool lineClosing, bool repeatSign);
