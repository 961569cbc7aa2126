#pragma once
// The recogniser of one page: the context every stage of page analysis works in (resolution,
// page size, run-length image, the page's stave records and barline lists) and the staff stage
// that finds the staff lines and staves.
//
// Distances are page pixels, x to the right and y downwards from the top left corner. Most
// thresholds are multiples of the unit (max(1, dpi >> 6), 4 at 300 dpi) and the sixth (dpi / 6,
// 50 at 300 dpi). Integer divisions truncate toward zero.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "platform/globalmem.h"
#include "recognition/driver/barline_list.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/signature_slot.h"
#include "recognition/driver/staff_line_list.h"
#include "recognition/driver/stave_candidate.h"
#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"

class CLocContainer;
struct AccidentalFinding;
struct AccidentalHead;
class CProgressJob;
class CScoreBuilder;
struct RecogPageJob;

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
// ... and of the system and barline stages.
inline constexpr UINT kSystemsTextMemory = 24641;
inline constexpr UINT kSystemsCaptionError = 24642;
inline constexpr UINT kBarlinesTextMemory = 24646;

// ... and of the symbol stage's.
inline constexpr UINT kSignsTextMemory = 24657;
inline constexpr UINT kChordsTextMemory = 24656;

// Bytes of the per-page lists of barlines and of gap strokes (one 1,500-byte list per stave).
inline constexpr SIZE_T kBarlineListBytes = 1500;
inline constexpr SIZE_T kPageBarlineBytes = kBarlineListBytes * kMaxStaves;

// The work buffers of the symbol stages of one page: the signature slots, one per barline index,
// and ten chord buffers.
struct SignStageBuffers {
    static constexpr int kChordBuffers = 10;
    HGLOBAL slotsHandle = nullptr;
    SignatureSlot* slots = nullptr;
    int slotCount = 0;
    HGLOBAL chordHandles[kChordBuffers] = {};
    std::uint8_t* chord[kChordBuffers] = {};
    SIZE_T chordBytes[kChordBuffers] = {};
};

// A key signature as its stage found it: the item's value and the accidentals' rectangles.
struct KeySignatureParts {
    std::int32_t value = 0;
    int count = 0;
    Rect16 parts[8];
};

class CPageRecognizer {
public:
    // Program settings read by the page's stages.
    static constexpr std::int32_t kTextSetting = 515;
    static constexpr std::int32_t kOssiasSetting = 529;
    // Progress steps of the symbol stages of a page.
    static constexpr int kSignSteps = 12;
    // The symbol stage's chord buffers: most of this size, the fifth and sixth 8 bytes per pixel
    // of the page's longer side, the ninth and tenth of these sizes.
    static constexpr SIZE_T kChordBufferBytes = 2008;
    static constexpr SIZE_T kNinthChordBufferBytes = 204800;
    static constexpr SIZE_T kTenthChordBufferBytes = 206848;

    CPageRecognizer();
    virtual ~CPageRecognizer();  // frees the page's buffers
    CPageRecognizer(const CPageRecognizer&) = delete;
    CPageRecognizer& operator=(const CPageRecognizer&) = delete;

    // The page's resolution (0 taken as 300) and with it the unit and the sixth.
    // Recognises the prepared page of JOB into the page score of its builder: 1 when it was
    // recognised; 0 on failure, or with JOB's skew set when the page should be turned straight
    // and recognised again.
    int RecognizePage(RecogPageJob& job, CProgressJob* line);
    // Dots per inch of a header's pixels per metre (11811 gives 300, as does the raster library's
    // 300 x 39); 300 for 0 or a value that does not fit 16 bits.
    static int ResolutionFromPixelsPerMetre(std::int32_t perMetre);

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
    // RECORD into the stave list: at INDEX when INSERT is set (the staves from there on move down
    // with their barline and gap-stroke lists), otherwise after the last; the new stave gets empty
    // lists. Its index, or -1 when the list is full.
    int InsertStave(const StaveRecord& record, bool insert, int index);
    // Stave INDEX out of the list, the later ones moving up with their lists; false outside.
    bool RemoveStave(int index);
    // Frees every buffer of the page (run lists included).
    void FreePageBuffers();
    // The bits of the page being recognised (first stored row), null between pages.
    std::uint8_t* PageBits() const { return pageBits_; }
    // A page recognised stage by stage (not through RecognizePage) names its bits here.
    void SetPageBits(std::uint8_t* bits) { pageBits_ = bits; }

    // Everything located on the page.
    CLocContainer& Container() const { return *container_; }

    // ---------------------------------------------------------------- symbol stages
    // Every symbol stage of the page in order, then the emission into BUILDER's page score:
    // non-zero when all ran; 0 without a stave, when the user cancelled on LINE, or when a work
    // buffer could not be had.
    int RecognizeSigns(CScoreBuilder& builder, RecogPageJob& job, CProgressJob* line);
    // The ossia pass run before it when the ossia option is set: 1, or 0 when its buffers
    // could not be had.
    int RecognizeOssias(CScoreBuilder& builder, RecogPageJob& job, CProgressJob* line);
    // The two initial head widths of a stave whose line 5 lies D below line 1, each at most 255.
    static void InitialHeadWidths(int d, int* first, int* second);
    // The symbol stage's buffers while it runs.
    SignStageBuffers& SignBuffers() { return signBuffers_; }
    // One area between two consecutive barlines of a stave, bounded by the staff lines there.
    struct BarArea {
        int stave;
        int above;  // the joined stave above, -1 when none
        int left, right;
        std::int32_t leftLines[5];
        std::int32_t rightLines[5];
    };
    // The areas of every stave of the page, in stave and then x order.
    const std::vector<BarArea>& BarAreas() const { return barAreas_; }
    // Staves the ossia pass marked as ossias.
    std::vector<int>& OssiaStaves() { return ossiaStaves_; }

    // The stages the sequencer runs; each later stage fills its own in.
    // The opening clef of STAVE: its kind (0 when none), RECT its box.
    virtual int RecognizeClef(RECT* rect, int stave);
    // The key signature after STAVE's clef: the key code (0 when none), PARTS its accidentals.
    virtual int RecognizeKeySignature(int stave, int clef, KeySignatureParts* parts);
    // The time signatures of signature slot SLOT, every system from the first on.
    virtual int RecognizeTimeSignature(int slot);
    // The time signature right of BOX on STAVE: its time code (0 when none), BOX then its box.
    virtual int RecognizeStaveTimeSignature(Rect16* box, int stave);
    // A time code for BOX itself on STAVE (nonzero for a time signature, 0 for an accidental).
    virtual int ProbeTimeSignature(const Rect16& box, int stave);
    // 0 when BOX on STAVE looks like a barline rather than the digits of a time signature.
    int PrecheckTimeDigits(const Rect16& box, int stave) const;
    // Whether BOX, over a stave whose five lines are LINES, holds a cut-time (common-time) sign.
    bool VerifyCutTime(const Rect16& box, const std::int32_t* lines) const;
    bool VerifyCommonTime(const Rect16& box, const std::int32_t* lines) const;
    // The search bands of bar BAR of STAVE into the symbol window: 0 when that bar does not exist.
    virtual int PrepareBarSymbols(int bar, int stave);
    // The prepared bar's note column: the vertical strokes of its three bands into the chord
    // buffers' segment lists (1 above, 2 over, 3 below the stave; 4 and 5 profiles; 6 and 7 what
    // other symbols explain, boxes), merged and refined into the boxes of strokes (left, top,
    // right, bottom) that buffer 0 gathers for the stave, bar after bar. 0 when the bar has no
    // band above the stave.
    virtual int TraceNoteColumn(int stave);
    // The merged segments MERGED over the stave band BAND, less the columns EXPLAINED (boxes)
    // holds, fitted to the columns tall enough for a stroke and cut where their rows leave a gap
    // of more than half a space: the strokes appended to BOXES; their number.
    int RefineNoteColumnSegments(const std::int16_t* merged, const Rect16& band,
                                 const std::int16_t* explained, std::int16_t* boxes) const;
    virtual int RecognizeClefChange(int stave);
    virtual int RecognizeKeyChange(int stave);

    // Key signatures. A key code: 0 none, else the count (1-7) with 0x100 for sharps or 0x200
    // for flats. LIST holds eight boxes: on entry LIST[0] the clef box (START 1, a stave's
    // opening) or the box whose right edge is the measure start (START 0); on return the
    // accidentals found, left to right, then the window after the last one.
    int ReadKeySignature(int start, int clefKind, Rect16* list, int stave);
    // The accidentals of KIND (kKeySharps or kKeyFlats) at the staff positions of TABLE (ended by
    // 0) from LIST[0]'s right edge on: how many were matched in a row, their boxes into LIST.
    int MatchKeyAccidentals(Rect16* list, const std::uint8_t* table, int kind, int start, int clefKind,
                            int stave);
    // The accidental of KIND at staff position POSITION in the window ENTRY (left to right edge):
    // its confidence (0 when none), ENTRY then its box.
    int FindKeyAccidental(int kind, Rect16* entry, int position, int stave);
    int FindKeySharp(Rect16* entry, int position, int stave);
    int FindKeyFlat(Rect16* entry, int position, int stave);
    // The naturals cancelling the key KEY from the right edge of ENTRY on, STROKES the stave's
    // stroke boxes (the note-column trace's list): how many accidentals they cancel (0 when
    // none), ENTRY then their box.
    int FindCancelNaturals(int clefKind, int key, Rect16* entry, const std::int16_t* strokes, int stave);
    // The key change at the measure start of signature slot SLOT on STAVE: 1 when a change or a
    // time signature was found there.
    int RecognizeKeyChangeAt(int stave, int slot, int x);
    static constexpr int kKeySharps = 16;
    static constexpr int kKeyFlats = 1;
    // The search bands over the whole of STAVE, and the fret diagrams above it.
    virtual int PrepareStaveSymbols(int stave);
    virtual int ScanFretDiagrams(int stave);
    // The signs between the staves.
    virtual void RecognizeSignCandidates();

    // Clef recognition. A clef region: its columns and its rows from the top to the bottom
    // line, and the stave's lines at both ends (a skewed stave is followed along it).
    struct ClefRegion {
        int stave = 0;
        Rect16 rect;
        int leftTop = 0, leftBottom = 0, rightTop = 0, rightBottom = 0;
    };
    // The candidate searches of the three families: MODE 1 keeps the best candidate in *BEST and
    // its score in *SCORE (-1 when there was none); MODE 0 hands every one scoring above 0.86
    // on to the clef manager as a clef change. The number of candidates scored.
    int FindFClefs(int mode, const ClefRegion& region, Rect16* best, double* score);
    int FindGClefs(int mode, const ClefRegion& region, Rect16* best, double* score);
    int FindCClefs(int mode, const ClefRegion& region, Rect16* best, double* score, int* kind);
    // The family classifiers on CANDIDATE (its rows the stave's top and bottom lines there):
    // 0 .. 1.
    double ScoreFClef(const Rect16& candidate, int stave, int mode) const;
    double ScoreGClef(const Rect16& candidate, int stave, int mode) const;
    double ScoreCClef(const Rect16& candidate, int stave, int mode) const;
    // The percussion clef's two bars in REGION: *SCORE 0, 0.5 or 1, *RECT spanning them.
    void ScorePercussionClef(const ClefRegion& region, Rect16* rect, double* score) const;
    // The kind of the G (1) or F (2) clef in CLEF (its columns; its rows the stave's top and
    // bottom lines there) once the small 8 an octave clef carries is looked for: 6 or 8 with the
    // 8 above the clef, 7 or 9 with it below; KIND itself otherwise.
    int OctaveClefKind(const Rect16& clef, int kind) const;
    // The rows of the four staff spaces of STAVE at CANDIDATE, relative to its top and clipped
    // to it: BANDS[k] = {first, last}; an empty band has first > last.
    void StaffSpaceBands(const Rect16& candidate, int stave, int bands[4][2]) const;
    // The stave's top and bottom lines at both ends of the columns LEFT .. RIGHT (clipped to the
    // page) into *REGION; the stave size S.
    int ClefChangeRegion(int left, int right, int stave, ClefRegion* region) const;

    // Time-signature digits. The two numbers of the time signature in BOX on STAVE: true when
    // both were read and are accepted (a denominator read as 3 or 6 is taken as 8); one not
    // accepted is stored as 0.
    bool ReadTimeFraction(const Rect16& box, int stave, int* numerator, int* denominator) const;
    // BOX split at the stave's middle line into the boxes of the two numbers, each fitted to its
    // ink; LINES the five staff lines averaged over the box's two ends.
    void SplitTimeSignatureBox(const Rect16& box, int stave, Rect16* upper, Rect16* lower,
                               int lines[5]) const;
    // The number in BOX: a digit code, 10 + the digit code of a 1 followed by a digit, or 0.
    // MIDDLE: the y of the staff line crossing the digits' middle.
    int ReadTimeNumber(const Rect16& box, int middle) const;
    // The digit code of one glyph (1-6, 8, 9; 0 when none).
    int ClassifyTimeDigit(const Rect16& box, int middle) const;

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
    // Links the staves into systems (system links, barline grouping, starts and ends moved to
    // the strokes joining them); 1, or 0 when its memory failed.
    int GetSystems();
    // Links the right ends of every pair of a page made only of two-stave systems when most
    // pairs showed such a link.
    void PairTwoStaveSystems();

    // The barline stage: every stave's barline list and gap-stroke list, the grouping and
    // barline-pass bits and the group marks; 1, or 0 when its memory failed.
    int GetBarlines();
    // Stave S's barline list and the list of strokes in the gap above it.
    BarlineList* BarlinesOf(int s) const { return reinterpret_cast<BarlineList*>(barlines_) + s; }
    BarlineList* GapStrokesOf(int s) const { return reinterpret_cast<BarlineList*>(gapStrokes_) + s; }
    // The runs of PROFILE (index 0 = RECT's left column) at or above THRESHOLD into PEAKS (word 0
    // twice the number of peaks, word 1 zero, then x and width of each, at most 99); answers
    // word 0.
    int FindProfilePeaks(int threshold, const Rect16& rect, const std::int16_t* profile,
                         std::int16_t* peaks) const;
    // The barline candidates of stave S verified one by one into TARGET (WORK: the profile
    // buffer); TARGET stays as it was when the stave has no candidate.
    void VerifyStaveBarlines(int s, std::int16_t* work, BarlineList* target);
    // Inserts the barlines of MORE not within two units of one of LIST, in order of x.
    void MergeBarlines(BarlineList* list, const BarlineList& more) const;
    // Aligns the barline lists of the staves FIRST .. END - 1 (one system): barlines only a
    // minority of the staves show are dropped, the missing ones added, the kinds made one.
    void AlignSystemBarlines(int first, int end);
    // Divides each system of BUILDER's page into bars at its aligned barlines, gives each new bar
    // its barline style and leaves record j of every stave as the j-th bar boundary; 1.
    int LayoutSystems(CScoreBuilder& builder);
    // A stave whose first boundary lies well inside gets one at its start; a first boundary at
    // the start is dropped; 0.
    int TrimOpeningBarlines(CScoreBuilder& builder);
    // Thin or thick for every barline index of the staves FIRST .. END - 1 (one system).
    int ClassifyBarlineWidths(int first, int end);
    // Drops the empty records of every list and marks repeat dots beside close pairs.
    void CompactAndPairBarlines();
    // The rectangle every barline step profiles for STAVE.
    Rect16 StaveRectangle(const StaveRecord& stave) const;
    // The stave's column threshold: the ink of a column that crosses only the five lines.
    int StaveColumnThreshold(const StaveRecord& stave, std::int16_t* work, std::int16_t* histogram) const;

    // Barline verification of peak PEAK of the page's peak list for the stave at the cursor:
    // the kind (0 rejected, 1 start mark, 2 thin, 4 thick), RECORD's rectangle written whenever
    // a stroke was measured. RECORDINDEX is RECORD's place in its list.
    int VerifyBarline(int peak, int recordIndex, int tolerance, BarlineRecord* record);
    int VerifyLoneStaveBarline(int peak, int recordIndex, int tolerance, BarlineRecord* record);
    // The stroke measures over PROFILE (index 0 = RECT's left column); see barline_verification.cpp.
    int MeasureBarlineWidth(const Rect16& rect, int lowLevel, int reference, int* x, int* width,
                            const std::int16_t* profile) const;
    int MeasureStroke(const Rect16& rect, int level, int maximum, int mean, int* x, int* width,
                      const std::int16_t* profile, bool zeroWhenNone = false) const;
    int MeasureStrokeWidthClass(const Rect16& rect, int level, int* x, int* width,
                                const std::int16_t* profile) const;
    // Sets the repeat-dot bit of RECORD (of the stave at the cursor) when dots stand beside it.
    void FindRepeatDots(BarlineRecord* record, int direction, int pattern);

    // System connections.
    // The code (0 none; 2 thin, 4 thick crossing the gap; 1, 3, 5, 6 partial) of peak PEAK of a
    // gap profile above the stave at the cursor.
    int ClassifyGapStroke(int peak, int recordIndex, int tolerance, BarlineRecord* record);
    // Positive when a connector joining STAVE to a neighbour stands in RECT.
    int TestStaveConnector(const StaveRecord& stave, const Rect16& rect, int level);
    void AlignGapStrokes();
    void GroupSystemBarlines();
    void BuildSystemBarlines(int first, int end, int mode);
    // Traces STROKE through the staves FIRST .. END - 1; 1 when it was accepted.
    int TraceSystemBarline(const BarlineRecord& stroke, int first, int end, int mode);
    bool StandsFreeOfHeads(const StaveRecord& st, int x, int width);
    // Whether the stroke at X, WIDTH wide, goes on up from TOP (the stave's top line) for a
    // stave's height with no head beside its ends: a barline going on into a small stave above.
    bool RunsOnAbove(const StaveRecord& st, int x, int width, int top);
    void FindStaveGroupMarks();

    // Symbol search bands and segment lists.
    // The stave the symbol window was last prepared for, with its neighbours, and the window.
    const StaveContext& SymbolContext() const { return symbolContext_; }
    const SymbolSearchWindow& SymbolWindow() const { return symbolWindow_; }
    // CONTEXT for stave S of the page: the staves just above and below it.
    void MakeStaveContext(int s, StaveContext* context) const;
    // The three bands of WINDOW over the whole length of the stave of CONTEXT; 1.
    int PrepareStaveSymbols(StaveContext& context, SymbolSearchWindow* window) const;
    // The three bands of bar BAR of that stave (BARLINES its list); 0, with WINDOW unchanged, when
    // the stave has no such bar, else 1.
    int PrepareBarSymbols(int bar, StaveContext& context, SymbolSearchWindow* window,
                          const BarlineList& barlines) const;
    // Appends to LIST a record (x, width, largest value, 0) for every run of RECT's columns whose
    // ink (into PROFILE) reaches THRESHOLD; the number of records of LIST.
    int BuildColumnSegments(int threshold, const Rect16& rect, std::int16_t* profile,
                            std::int16_t* list) const;
    // The records of the x-ordered lists A, B and C into OUT in x order, near ones joined and
    // each widened by the unit; the number of records of OUT.
    int MergeSegmentLists(std::int16_t* out, const std::int16_t* a, const std::int16_t* b,
                          const std::int16_t* c) const;
    // PROFILEA minus PROFILEB over the columns RECTA and RECTB share.
    static void SubtractProfile(const Rect16& rectA, std::int16_t* profileA, const Rect16& rectB,
                                const std::int16_t* profileB);
    // RECORD (four words) into the list kept ordered by its first and second words; 0 when the
    // list is full.
    static int InsertSegmentSorted(const std::int16_t* record, std::int16_t* list);

    // Accidental shape tests: each scores the shape in BOX (kept inside the page) around the
    // expected centre Y for a stave H high, measuring into PROFILE; on acceptance ENTRY gets the box
    // and the answer is a confidence of 1 to 1000, else 0 with ENTRY unchanged. T is half the
    // box's width, V half its height. The sharp test measures the rows Y - V to Y + V.
    int ScoreSharp(const Rect16& box, int y, int H, int t, int v, std::int16_t* profile, Rect16* entry) const;
    int ScoreNatural(const Rect16& box, int y, int H, int t, int v, std::int16_t* profile,
                     Rect16* entry) const;
    int ScoreFlat(const Rect16& box, int y, int H, std::int16_t* profile, Rect16* entry) const;
    // Per column from X0 up to X1, the length of the vertical run through row Y (0 on paper) into
    // LENGTHS; *MAXIMUM and *MINIMUM over them (the minimum starts at 4095).
    void ColumnRunLengths(int x0, int x1, int y, std::int16_t* lengths, int* maximum, int* minimum) const;
    // The same, a run whose end lies within NEAR rows of TOP or BOTTOM (the range's rows) joined
    // across a gap of at most GAP rows to the next run there.
    void ColumnRunLengthsBridged(int x0, int x1, int y, int top, int bottom, int gap, int near,
                                 std::int16_t* lengths, int* maximum, int* minimum) const;
    // The same through the row that goes linearly from Y0 at column X0 to Y1 at column X1 - 1.
    void SlantedColumnRuns(int x0, int x1, int y0, int y1, std::int16_t* lengths, int* maximum,
                           int* minimum) const;
    // From LAST down to 0: the first index holding KEY; failing that, the highest index of the
    // first stretch above KEY - TOLERANCE (the scan ends where the profile falls below it again);
    // -1 when nothing lies above KEY - TOLERANCE.
    static int FindProfileEdge(const std::int16_t* profile, int last, int key, int tolerance);
    // The area A shares with B in thousandths of A's area; 0 when they do not meet.
    static int OverlapPerMille(const Rect16& a, const Rect16& b);

    // Accidentals before the COUNT heads of a chord (highest first): RECTS the search rectangles
    // (left: the x left of which to look; top and bottom: the head), STEPS their staff steps.
    // True when a head got one: its rectangle becomes the accidental's box and its step entry the
    // accidental code; every other head's step entry becomes 0. PROFILE is a work buffer.
    bool FindAccidentals(Rect16* rects, std::int16_t* steps, int count, std::int16_t* profile,
                         const StaveRecord& stave) const;
    // The finders of one head whose search rectangle is HEAD and whose centre row is CENTRE: a
    // score (0: none) with the box in *FOUND.
    int FindSharpOrNatural(const Rect16& head, int centre, const StaveRecord& stave, std::int16_t* profile,
                           AccidentalFinding* found) const;
    int FindFlat(const Rect16& head, int centre, const StaveRecord& stave, std::int16_t* profile,
                 AccidentalFinding* found) const;
    int FindDoubleSharp(const Rect16& head, int centre, const StaveRecord& stave, std::int16_t* profile,
                        AccidentalFinding* found) const;
    // The finding of HEAD that becomes its result.
    void ChooseAccidental(AccidentalHead* head, std::int16_t* profile) const;

    // The wavy vertical line test: 1 when RECT holds a wavy vertical line (RECT narrowed to it).
    int IsWavyLine(Rect16* rect, std::int16_t* buffer, int bufferLength, int maxPeriod) const;
    // The same with the recogniser's own buffer and a largest period of a fifth of the height.
    int IsWavyLineAt(Rect16* rect);
    // The edges of the ink of ROW between *LEFT and *RIGHT (exclusive): its first ink column and
    // the end of its last run; both -1 when the row has none there or its ink reaches a side.
    void RowInkEdges(int row, int* left, int* right) const;

    // Dots and marks around chords and rests. ROWS and COLUMNS are work buffers as long as the
    // page's longer side; results are page rectangles, right and bottom exclusive.
    // A small filled dot in AREA between MINSIZE and MAXSIZE on both sides, its right edge more
    // than MARGIN inside AREA's right when MARGIN > 0: non-zero with its rectangle in *DOT.
    int FindDot(const Rect16& area, std::int16_t* rows, std::int16_t* columns, int minSize, int maxSize,
                int margin, Rect16* dot) const;
    // A fermata's arc in BAND with the dot it encloses (BELOW 0: the band above the note, the arc
    // opening downwards): non-zero with the sign's rectangle in *SIGN and *COUNT > 0.
    int FindFermata(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns, int below,
                    Rect16* sign, int* count) const;
    // The band wrappers of the chord's and rest's marks: AREA the chord (or rest), B the stave's
    // length unit, W the head width, TOPLINE and BOTTOMLINE the outer staff lines' y at the
    // area's centre. Each answers its bits; ABOVE gets the rectangle of the mark above the area,
    // BELOW the one under it. Fermata: 4 above, 8 below. Staccato: 0x400 above, 0x800 below.
    int TestFermataMarks(const Rect16& area, int b, int w, int topLine, int bottomLine, std::int16_t* rows,
                         std::int16_t* columns, Rect16* above, Rect16* below) const;
    int TestStaccatoMarks(const Rect16& area, int b, std::int16_t* rows, std::int16_t* columns, Rect16* above,
                          Rect16* below) const;
    // Over the columns X0..X1, the one whose vertical run through row Y reaches farthest below
    // (above) it; runs of LIMIT or more pixels count as none (LIMIT <= 0: no limit). MODE -1 keeps
    // the first of equal reaches, +1 the last, 0 the one nearest the middle (searched outwards,
    // left first). -1 when no column has ink at Y; *REACH the rows reached, Y included.
    int ColumnOfLongestRunBelow(int x0, int x1, int y, int mode, int limit, int* reach = nullptr) const;
    int ColumnOfLongestRunAbove(int x0, int x1, int y, int mode, int limit, int* reach = nullptr) const;
    // The same over the rows Y0..Y1 for the horizontal run through column X reaching farthest
    // left (right) of it; -1 when no row has ink at X (MODE 0 as -1).
    int RowOfLongestRunLeft(int y0, int y1, int x, int mode, int limit, int* reach = nullptr) const;
    int RowOfLongestRunRight(int y0, int y1, int x, int mode, int limit, int* reach = nullptr) const;
    // Shape tests in one band, each non-zero with the sign's rectangle in *SIGN: a wedge of two
    // straight arms meeting at an apex on the band's centre column (APEXDOWN: the apex at the
    // band's bottom; *COUNT > 0 when found), an accent pointing right, a tenuto line (BELOW: the
    // note above the band) and a down-bow bracket.
    int FindWedge(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns, int apexDown,
                  Rect16* sign, int* count) const;
    int FindAccent(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns,
                   Rect16* sign) const;
    int FindTenuto(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns, Rect16* sign,
                   int below) const;
    int FindDownBow(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns,
                    Rect16* sign) const;
    // Band wrappers like the fermata's: bowings (1 an up-bow wedge into ABOVE, 2 a down-bow
    // bracket into BELOW, both searched above the chord), accents (0x10 above, 0x20 below),
    // strong accents (0x40 above, 0x80 below) and tenuto lines (0x100 above, 0x200 below).
    int TestBowingMarks(const Rect16& area, int b, int w, int topLine, int bottomLine, std::int16_t* rows,
                        std::int16_t* columns, Rect16* above, Rect16* below) const;
    int TestAccentMarks(const Rect16& area, int b, int w, int topLine, int bottomLine, std::int16_t* rows,
                        std::int16_t* columns, Rect16* above, Rect16* below) const;
    int TestStrongAccentMarks(const Rect16& area, int b, int w, int topLine, int bottomLine,
                              std::int16_t* rows, std::int16_t* columns, Rect16* above, Rect16* below) const;
    int TestTenutoMarks(const Rect16& area, int b, int w, int topLine, int bottomLine, std::int16_t* rows,
                        std::int16_t* columns, Rect16* above, Rect16* below) const;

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

    // The y of lines 1 and 5 of STAVE at X.
    void LinesAt(const StaveRecord& stave, int x, int* top, int* bottom) const;
    // The verifiers' window of peak PEAK for the stave at the cursor.
    Rect16 VerifierWindow(int peak, int tolerance) const;
    // Both verifiers: LONE for a stave alone in its system.
    int VerifyCandidate(int peak, int recordIndex, int tolerance, bool lone, BarlineRecord* record);
    // The through-stroke stage shared by both verifiers: the kind, or -1 when it did not decide.
    int ThroughStroke(int peak, int recordIndex, int tolerance, bool lone, BarlineRecord* record);
    // The clean-ends and strip tests of an accepted stroke; false when the stroke runs on.
    bool StrokeEndsClean(int x, int width, int top, int bottom, int tolerancePeak);
    // Places the barline stage's stroke of X, WIDTH on the stave at the cursor.
    void WriteBarlineRecord(BarlineRecord* record, int x, int width) const;
    int CurrentStaveIndex() const { return staves_ ? staves_->current : 0; }
    void SetCurrentStave(int s) {
        staves_->current = s;
        staves_->currentStave = staves_->staves + s;
    }

    // Files every stave's barlines, and the gap strokes at each, with the barline manager.
    void FileBarlines();
    // Frees the symbol stage's buffers.
    void FreeSignBuffers();
    // Allocates the ten chord buffers (the ninth and tenth of NINTH and TENTH bytes); false, with
    // the error box and nothing left allocated, when one cannot be had.
    bool AllocateChordBuffers(SIZE_T ninth, SIZE_T tenth);
    // The staff-line bounds of every bar area of every stave.
    void BoundBarAreas(CScoreBuilder& builder);

    std::unique_ptr<CLocContainer> container_;
    std::uint8_t* pageBits_ = nullptr;
    SignStageBuffers signBuffers_;
    std::vector<BarArea> barAreas_;
    std::vector<int> ossiaStaves_;
    // The page score's builder while the symbol stages run (the fret scan asks its cursor).
    CScoreBuilder* stageBuilder_ = nullptr;
    // The stave whose strokes the first chord buffer gathers.
    int noteColumnStave_ = -1;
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
    // The alignment's tolerance: it grows with the systems of a page, never shrinks.
    int alignTolerance_ = 0;
    // The barline stage's peak list and the verifiers' profile buffer.
    std::int16_t peaks_[200] = {};
    std::int16_t profile_[2000] = {};
    // The stave and bands the symbol stages scan.
    StaveContext symbolContext_;
    SymbolSearchWindow symbolWindow_{};
    // The wavy-line test's buffer, grown to twice the tallest candidate.
    std::vector<std::int16_t> wavyBuffer_;
};
