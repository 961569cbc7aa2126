#pragma once
// The recogniser of one page: the context every stage of page analysis works in (resolution,
// page size, run-length image, the page's stave records and barline lists) and the staff stage
// that finds the staff lines and staves.
//
// Distances are page pixels, x to the right and y downwards from the top left corner. Most
// thresholds are multiples of the unit (max(1, dpi >> 6), 4 at 300 dpi) and the sixth (dpi / 6,
// 50 at 300 dpi). Integer divisions truncate toward zero.
#include <cstdint>

#include "platform/globalmem.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/staff_line_list.h"
#include "recognition/driver/stave_candidate.h"
#include "recognition/driver/stave_list.h"

// String-table ids of the staff stage's message boxes.
inline constexpr UINT kStaffTextMemory = 24643;
inline constexpr UINT kStaffCaptionImproveEnds = 24644;
inline constexpr UINT kStaffCaptionReachEnds = 24645;
inline constexpr UINT kStaffCaptionMessage = 24648;
inline constexpr UINT kStaffTextLongRuns = 24649;
inline constexpr UINT kStaffTextRleAlloc = 24651;
inline constexpr UINT kStaffTextRleLock = 24652;
inline constexpr UINT kStaffTextBarlines = 24654;
inline constexpr UINT kStaffTextGapStrokes = 24655;
inline constexpr UINT kStaffCaptionWarning = 24597;
inline constexpr UINT kStaffTextTooManyStaves = 24728;

// Bytes of the per-page lists of barlines and of gap strokes (one 1,500-byte list per stave).
inline constexpr SIZE_T kBarlineListBytes = 1500;
inline constexpr SIZE_T kPageBarlineBytes = kBarlineListBytes * kMaxStaves;

class CPageRecognizer {
public:
    CPageRecognizer();
    ~CPageRecognizer();  // frees the page's buffers
    CPageRecognizer(const CPageRecognizer&) = delete;
    CPageRecognizer& operator=(const CPageRecognizer&) = delete;

    // The page's resolution (0 taken as 300) and with it the unit and the sixth.
    void SetResolution(int dpi);
    int Resolution() const { return resolution_; }
    int Unit() const { return unit_; }
    int Sixth() const { return sixth_; }

    // The page as the run-list builders read it.
    void SetImageDescription(const PageImageDesc& desc) { desc_ = desc; }
    const PageImageDesc& Page() const { return desc_; }
    int Width() const { return desc_.width; }
    int Height() const { return desc_.height; }
    const CRleImage& Rle() const { return rle_; }
    CRleImage& Rle() { return rle_; }

    // The page's stave records, barline lists and gap-stroke lists (null before the staff stage
    // and after the buffers are freed).
    StaveList* Staves() const { return staves_; }
    std::uint8_t* BarlineLists() const { return barlines_; }
    std::uint8_t* GapStrokeLists() const { return gapStrokes_; }
    // Frees every buffer of the page (run lists included).
    void FreePageBuffers();

    // The y of the five staff lines of STAVE at *X (top first): interpolated between its
    // columns, 1; or, at or beyond an end, the end column copied (its x too), 0.
    int GetStaffLinesAt(int* x, std::int32_t* ys, const StaveRecord& stave) const;
    // The same for the stave at the stave list's cursor.
    int GetCurrentStaffLinesAt(int* x, std::int32_t* ys) const;

    // The staff stage of a page whose bits (the first stored row) are BITS: run lists, staff
    // lines, staves with their ends, columns, skew and split. 1, or 0 when memory failed or no
    // staff line was found.
    int RecognizeStaves(const std::uint8_t* bits);
    // Staff lines and staves from the run lists: 0 when no line was found (or the list
    // overflowed, or memory failed), else 1 (the stave count may be 0).
    int FindStaffLines();
    // Staves from the lines; the number of staves, or 0 when the system step failed.
    int BuildStaves(StaffLineList* lines);
    // Appends the five-line CANDIDATE to LIST when it makes an acceptable stave.
    bool AddStave(StaveList* list, const StaveCandidate& candidate);
    // The y of a candidate line's polyline at X.
    int LineYAt(int x, const CandidateLine& line) const;
    // Removes the columns that do not lie right of the column before them.
    void DropBackwardColumns();
    // The page's skew from the staves' drift, also written to the list header.
    int MeasureSkew();
    // Splits one system interrupted by a wide blank band into two side-by-side systems; 0 when
    // its work buffer cannot be had.
    int SplitSideBySideSystems();
    // Links the staves into systems; 1, or 0 when it failed.
    int GetSystems();

    // Staff-line detection over the row runs. Each answers as described beside it.
    // The lines crossing the page's central window: the count word, or -1 when more than 198.
    int FindLongRuns(StaffLineList* lines);
    // Traces a line from START_ROW through the window [B, B + 2M) and its sides: the number of
    // rows before the last row it examined, or -1 when the list overflowed.
    int TraceLongRun(int startRow, StaffLineList* lines, int m, int b);
    // The length of the ink extent of ROW (a row record) at X, short gaps bridged; *END its end.
    int BridgedRunAt(const std::int16_t* row, int x, int* end) const;
    // The length of the run of ROW holding X (0 in a gap); *END its end or the next run's start.
    int RunAt(const std::int16_t* row, int x, int* end) const;
    // Follows one end of LINE (SIDE 0 left, 2 right) outwards; 1 when it moved.
    int ExtendLineEnd(StaffLineRecord* line, int side);
    // Extends the right (FLAGS & 1) and left (FLAGS & 2) ends of every line; 1 when any moved.
    int ExtendLineEnds(StaffLineList* lines, int flags);
    // Keeps the lines longer than LIMIT.
    void DropShortLines(StaffLineList* lines, int limit);
    int EstimateMergeDistance(const StaffLineList& lines) const;
    int MergeDuplicateLines(StaffLineList* lines);
    int DropIsolatedLines(StaffLineList* lines);

    // Stave candidates.
    // A candidate from line FIRST on; the number of list lines it used (at least 3), or 0.
    int BuildStaveCandidate(int mode, int first, StaveCandidate* candidate, StaffLineList* lines);
    // Looks for a line from ROW over ROWS rows with the window [B, B + 2M) into the one-line list
    // WORK: the rows scanned before it was found, ROWS or more when none was.
    int ProbeLineAt(int row, int rows, int m, int b, StaffLineList* work);
    void PutLineInSlot(CandidateLine* slot, const StaffLineRecord& line, int allowance) const;
    void ClusterLineEnds(StaveCandidate* candidate, int side) const;
    // Trims to five lines (MODE 1 then widens by virtual lines); the number of lines.
    int TrimStaveCandidate(StaveCandidate* candidate, int mode) const;
    void FollowLineEnds(StaveCandidate* candidate, int mode, int side);
    // Follows the end of SEGMENT (x0, y0, x1, y1 in increasing x; the end at word SIDE: 0 left,
    // 2 right) into *X, *Y; 1 when it moved.
    int FollowLineEnd(const std::int16_t* segment, int side, int mode, int* x, int* y);

    // Stave ends and column fitting.
    // Moves the candidate's ends on SIDE (0 left, 1 right) where its lines stop; 0 when the
    // caller should try again.
    int ReachStaveEnds(StaveCandidate* candidate, int pass, int side);
    // A blank stretch over the stave's height at its end: 1 with the new end in *NEWEND.
    int ImproveEnds(StaveCandidate* candidate, int* newEnd, Rect16* window, int pass, int side);
    // A line's band in PROFILE (LENGTH rows) near *ROW: its height (0 when none), *ROW its first
    // row and *STRENGTH its largest value.
    int FindLineInProfile(int* row, int* strength, int spacing, int maximum, int floor,
                          const std::int16_t* profile, int length) const;
    // The inner edge of the first blank stretch from *POSITION outwards; false when there is none.
    bool FindBlankRun(int* position, int length, int side, const std::int16_t* profile) const;
    void FitStaveColumns(StaveList* list);
    int FitLinesAtColumn(const Rect16& window, int maximum, int spacing, std::int32_t* ys,
                         const std::int16_t* profile) const;
    void FitLeftEnd(const Rect16& window, int mean, StaveRecord* stave, const std::int16_t* profile) const;
    void FitRightEnd(const Rect16& window, int mean, StaveRecord* stave, const std::int16_t* profile) const;
    // 1 when it set the right-end words of STAVE.
    int CheckStaveRightEnd(StaveRecord* stave, std::int16_t* profile, int capacity, int extra);

private:
    // Follows, clusters and reaches the candidate's line ends on both sides, as many times as
    // each side needs, and trims it to five lines.
    void ReachCandidateEnds(StaveCandidate* candidate);
    // RECORD made from the five-line CANDIDATE; true when it is an acceptable stave.
    bool StaveAcceptable(const StaveCandidate& candidate, StaveRecord* record) const;

    std::int16_t resolution_ = 0;
    std::int16_t unit_ = 0;
    std::int16_t sixth_ = 0;
    PageImageDesc desc_;
    CRleImage rle_;

    HGLOBAL stavesHandle_ = nullptr;
    StaveList* staves_ = nullptr;
    HGLOBAL barlinesHandle_ = nullptr;
    std::uint8_t* barlines_ = nullptr;
    HGLOBAL gapStrokesHandle_ = nullptr;
    std::uint8_t* gapStrokes_ = nullptr;
    // The small projection buffer of the end steps, while staff lines are found.
    HLOCAL smallProjection_ = nullptr;
    int smallProjectionBytes_ = 0;
};
