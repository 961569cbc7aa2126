#pragma once
// One staff row of a laid-out line: a staff's measures over the line's bars, with the hit
// rectangles and handles of their symbols.
//
// Lengths are layout units (1/9144 inch); vertical values inside a row are staff positions.
#include <cstdint>
#include <map>
#include <vector>

#include "drawing/controller_handles.h"
#include "drawing/hit_rects.h"
#include "drawing/score_pools.h"
#include "platform/gdi.h"
#include "records/typetags.h"
#include "score/layout_seams.h"

class CEditTransaction;
class CMeasure;
class CMeasureChunk;
class CScoreDrawContext;
class ScoreLine;
struct LineBarEntry;

namespace ly {
class IScoreEditorState;
}

// Document setting of the lyrics: 0 "Show and Print", 1 "Don't show or print".
inline constexpr std::int32_t kLyricAppearanceSetting = 8247;

// One staff row of a line.
class LineStaff {
public:
    LineStaff(ly::ILayoutStaff* staff, ScoreLine* line, ScorePools& pools);
    ~LineStaff();
    LineStaff(const LineStaff&) = delete;
    LineStaff& operator=(const LineStaff&) = delete;

    // The first measure sets the row's gaps and line distance; every measure takes the distance.
    void AddMeasure(CMeasure* measure);

    ly::ILayoutStaff* GetStaff() const { return staff_; }
    ScoreLine* GetLine() const { return line_; }
    const std::vector<CMeasure*>& GetMeasures() const { return measures_; }
    bool IsHidden() const { return staff_ && staff_->IsStaffHidden(); }
    bool IsOssia() const { return staff_ && staff_->GetOssiaKind() != 0; }
    std::int32_t GetLineCount() const { return staff_ ? staff_->GetLineCount() : 5; }
    std::int32_t GetStaffHeight() const { return (GetLineCount() - 1) * lineDistance_; }
    int GetStaffNumber() const { return staff_ ? staff_->GetStaffNumber() : 0; }
    int GetShownIndex() const { return staff_ ? staff_->GetShownIndex() : -1; }
    std::int32_t GetGapAbove() const { return gapAbove_; }
    std::int32_t GetGapBelow() const { return gapBelow_; }
    std::int32_t GetLineDistance() const { return lineDistance_; }
    void SetGaps(std::int32_t above, std::int32_t below) {
        gapAbove_ = above;
        gapBelow_ = below;
    }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags | ly::kGroupBarlineMember; }
    CMeasure* GetFirstMeasurePlacement() const { return measures_.empty() ? nullptr : measures_.front(); }
    bool HasVoice(int voice) const;

    // ---- staff groups
    // A member row of the group becomes its start when the group's start staff lies between the
    // row above's staff (ABOVE, null for the first row) and this row's staff, or above all rows.
    void CorrectGroupStart(const ly::ILayoutStaff* above, std::uint32_t member, std::uint32_t start);
    void CorrectGroupEnd(const ly::ILayoutStaff* below, std::uint32_t member, std::uint32_t end);
    // Start, then end, of the barline, brace and grand-staff groups.
    void CorrectGroupFlags(const ly::ILayoutStaff* above, const ly::ILayoutStaff* below);

    // ---- drawing (EDITOR null when printing)
    // The measures' frames along the row.
    void Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip,
              std::int32_t extra);
    // Selects the row in CONTEXT with the origin its line draws its rectangles at, for drawing
    // one of them on its own (a highlight).
    void SelectForHitRects(CScoreDrawContext& context);
    // Every main-list rectangle draws its chunk.
    void DrawHitRects(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip);
    void DrawSecondaryRects(CScoreDrawContext& context, const RECT* clip);
    void DrawLyricLinks(CScoreDrawContext& context);
    void DrawHandles(CScoreDrawContext& context);

    // ---- edits (recorded in the caller's open transaction)
    // The measures of the row keep two of their spacing values and take A as the gap above
    // (First), the gap below, or the staff-line distance (Last).
    void SetMeasureSpacingFirst(CEditTransaction& transaction, std::int32_t a);
    void SetMeasureSpacing(CEditTransaction& transaction, std::int32_t a);
    void SetMeasureSpacingLast(CEditTransaction& transaction, std::int32_t a);
    // Metronome marks, tempo words and texts go to the measures of OTHER (same count only).
    void MoveTextsTo(CEditTransaction& transaction, LineStaff& other);
    // The row's content leaves the line: texts are rescued, adjacent ossia rows and the row are
    // cleared and hidden.
    void DeleteStaff(CEditTransaction& transaction);
    // The staff's chunks of VOICE go from the row's first measure to its last one, or to the end
    // of the staff with TOEND.
    void ApplyUnusedVoice(CEditTransaction& transaction, int voice, bool toEnd);
    // The selected chords and rests of the row's measures move by STEPS and, by DIRECTION,
    // towards the staff below (+1) or above (-1).
    void ShiftVerticals(CEditTransaction& transaction, std::int32_t steps, int direction);

    // View geometry (layout units in the view's page coordinates).
    std::int32_t GetLeftX() const { return leftX_; }
    std::int32_t GetRightX() const { return rightX_; }
    std::int32_t GetTopY() const { return topY_; }
    std::int32_t GetBottomY() const { return bottomY_; }
    void SetViewGeometry(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        leftX_ = left;
        topY_ = top;
        rightX_ = right;
        bottomY_ = bottom;
    }
    // The row's view geometry from its staff record in CONTEXT.
    void UpdateGeometry(CScoreDrawContext& context);

    // The measure under X (relative to the row's left edge) and X's offset in it.
    CMeasure* MeasureAtOffset(std::int32_t x, std::int32_t& offset, bool clamp) const;
    // The same with X in line coordinates.
    bool MeasureAtX(std::int32_t x, CMeasure*& measure, std::int32_t& offset, bool clamp) const;
    // Offset of X (line coordinates) inside MEASURE; false when the measure is not on the row.
    bool OffsetOfMeasure(const CMeasure* measure, std::int32_t x, std::int32_t& offset) const;
    // The next chunk of TAG after AFTER (from the first measure for null), across the measures.
    CMeasureChunk* FindChunk(const CMeasureChunk* after, TypeTag tag) const;
    CMeasureChunk* GetFirstVe() const { return FindChunk(nullptr, tags::kVertical); }
    // Room for measure I's clef and key signature at the row's line distance.
    std::int32_t ClefRoom(int i) const;
    std::int32_t KeyRoom(int i) const;

    // ---- hit rectangles and handles
    void BuildHitRects(const std::vector<LineBarEntry>& bars, bool keepMain);
    void FreeHitRects(bool keepMain);
    void RemoveHitRect(std::int32_t index);
    // The smallest rectangle under (X in line coordinates, Y a staff step) whose chunk accepts
    // the tool; false when none.
    bool HitTest(std::int32_t x, std::int32_t y, std::uint32_t extra, std::uint32_t mode, int tool,
                 HitRect*& rect);
    // Main-list rectangles that overlap BAND (x in line coordinates, y in device pixels) and
    // accept the tool, appended to SELECTION (nothing without one).
    void CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                       std::uint32_t extra, std::uint32_t mode, int tool);
    // Measures whose box overlaps BAND.
    void CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                               const RECT& band);
    std::int32_t IndexOfSliceRect(const CMeasureChunk* slice) const;
    void BuildLayoutRecords();
    void FreeLayoutRecords();
    void RemoveLayoutRecord(std::int32_t index);
    // The first handle drawn less than 4 pixels from POINT (device pixels) in x and in y.
    LayoutRecord* FindLayoutRecordNear(POINT point);
    LayoutRecord* FindLayoutRecordByKey(const LayoutRecord::Key& key);
    void DragSelectedHandles(CEditTransaction& transaction, std::int32_t dx, std::int32_t dy,
                             std::int32_t side);

    // ---- graphical controllers (line_staff_controllers.cpp); x relative to the row, y staff
    // positions
    // A handle per main-list slice with note heads, just left of its rectangle.
    void BuildVelocityHandles();
    void FreeVelocityHandles();
    // The tempo steps of the line's metronome marks and tempo words, and the ramps of its
    // accelerandos, sorted by x.
    void BuildTempoHandles();
    // Frees the tempo handles and forgets the last accelerando's measures.
    void FreeTempoHandles();
    // Takes the handle INDEX of POOL out of its list.
    void RemoveControllerHandle(const ControllerHandlePool* pool, std::int32_t index);
    const std::vector<std::int32_t>& GetVelocityHandles() const { return velocityHandles_; }
    const std::vector<std::int32_t>& GetTempoHandles() const { return tempoHandles_; }
    ControllerHandlePool& GetVelocityPool() const { return pools_->velocityHandles; }
    ControllerHandlePool& GetTempoPool() const { return pools_->tempoHandles; }
    // A bar per slice at its average velocity, or at the velocity a dynamics line or hairpin
    // gives a slice whose notes keep the default velocity. Nothing on an ossia row.
    void DrawVelocity(CScoreDrawContext& context);
    // The tempo as a step line from the first bar's tempo (BARS: the line's entries).
    void DrawTempo(CScoreDrawContext& context, const std::vector<LineBarEntry>& bars,
                   const ly::ILayoutBar* firstBar);
    // The slices whose handle the segment (X0, Y0)-(X1, Y1) passes take its velocity there; true
    // when a velocity changed.
    bool SetVelocitiesAlong(CEditTransaction& transaction, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                            std::int32_t y1);
    // Deletes the row's metronome marks after X0 up to X1 (from X1 up to before X0 when X1 is
    // smaller); true when one went.
    bool DeleteMetronomeMarksBetween(CEditTransaction& transaction, std::int32_t x0, std::int32_t ignored,
                                     std::int32_t x1);
    // Y per main-list rectangle index: the slices of SPAN on this row interpolated from velocity A
    // to B over the span's time, where their notes keep the default velocity.
    void ApplySpanVelocities(const std::vector<CMeasureChunk*>& span, std::int32_t a, std::int32_t b,
                             std::map<std::int32_t, std::int32_t>& map) const;
    // The times of the span's first and last slices, the last counted on over the bars between.
    static void SpanTimes(const std::vector<CMeasureChunk*>& span, std::int32_t& start, std::int32_t& end);
    // Where measure I of the row starts.
    std::int32_t MeasureX(std::size_t i) const;

    // ---- ossia rows
    struct OssiaRange {
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t value = 0;
    };
    void BuildOssiaRanges();
    std::int32_t OssiaValueAt(std::int32_t x) const;
    // The object id of the ossia section whose piece spans X (from the row's left edge), taken
    // from the row's hit rectangles; 0 for none.
    std::uint32_t OssiaIdAtX(std::int32_t x) const;
    void DropRectsOutsideOssia();
    const std::vector<OssiaRange>& GetOssiaRanges() const { return ossiaRanges_; }

    const std::vector<std::int32_t>& GetMainHits() const { return mainHits_; }
    const std::vector<std::int32_t>& GetSecondaryHits() const { return secondaryHits_; }
    const std::vector<std::int32_t>& GetLyricHits() const { return lyricHits_; }
    const std::vector<std::int32_t>& GetLayoutRecords() const { return layoutRecords_; }
    HitRectPool* GetHitPool() const { return &pools_->hitRects; }
    LayoutRecordPool* GetLayoutPool() const { return &pools_->layoutRecords; }
    bool AreHitsBuilt() const { return hitsBuilt_; }
    bool AreLayoutRecordsBuilt() const { return layoutBuilt_; }
    // The graphs are built again on their next use.
    void InvalidateControllerHandles() {
        FreeVelocityHandles();
        FreeTempoHandles();
    }
    // Lyrics are shown (document setting 8247 is 0).
    bool AreLyricsShown() const;

private:
    void ReleaseList(std::vector<std::int32_t>& list);
    // Tempo graph: a handle 5 units wide at (X, Y) in x order; ANCHOR's x in the line (its start
    // or end when it lies before or after the line); the eleven steps of an accelerando from P1 to
    // P2 percent of the tempo before it, and the return to that tempo after it; X on ROW's measure
    // I carried to this row through the time it stands for.
    void AddTempoHandle(CChunk* object, std::int32_t x, std::int32_t y);
    // Where CHUNK stands on the line; false when its measure is on no row of the line.
    bool ChunkXInLine(const CMeasureChunk* chunk, std::int32_t& x) const;
    std::int32_t LineXOfAnchor(const CMeasureChunk* anchor) const;
    void BuildRamp(CMeasureChunk* start, CMeasureChunk* end, std::int32_t p1, std::int32_t p2);
    std::int32_t CarryOverByTime(const LineStaff& row, std::size_t i, std::int32_t x) const;
    // The band in the row's coordinates.
    RECT BandInRow(CScoreDrawContext& context, const RECT& band);

    ly::ILayoutStaff* staff_;
    ScoreLine* line_;
    std::vector<CMeasure*> measures_;
    std::vector<OssiaRange> ossiaRanges_;
    ScorePools* pools_;
    std::int32_t gapAbove_ = 0;
    std::int32_t gapBelow_ = 0;
    std::int32_t lineDistance_ = 0;
    std::int32_t leftX_ = 0, topY_ = 0, rightX_ = 0, bottomY_ = 0;
    std::uint32_t flags_;
    std::vector<std::int32_t> mainHits_;
    std::vector<std::int32_t> secondaryHits_;
    std::vector<std::int32_t> lyricHits_;
    std::vector<std::int32_t> layoutRecords_;
    bool hitsBuilt_ = false;
    bool layoutBuilt_ = false;
    std::vector<std::int32_t> velocityHandles_;
    std::vector<std::int32_t> tempoHandles_;
    bool tempoBuilt_ = false;
    bool velocityBuilt_ = false;
    // The bar indexes of the last accelerando ramp built.
    std::int32_t tempoFrom_ = -1;
    std::int32_t tempoTo_ = -1;
};
