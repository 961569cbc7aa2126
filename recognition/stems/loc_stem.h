#pragma once
// One stem of a stave and everything the recognition steps learn about it: the beam lines at its
// two ends, its note heads (at most 16, left of the stem first), their accidentals and dots, its
// flags and articulations. A stem record becomes one chord of the score.
#include <cstdint>
#include <memory>

#include "platform/geometry.h"
#include "recognition/stems/beam_line.h"

class CImage;
class CRecognizedMask;
// Program settings of the chord marks: flags printed by hymnal fonts, and bowing marks.
inline constexpr std::int32_t kHymnalFontsSetting = 520;
inline constexpr std::int32_t kBowingsSetting = 523;

class CStaveParams;
class ILocOwner;
class CScoreBuilder;
class StemPatch;

// Rectangles of the stem records: right and bottom exclusive, empty when left >= right or
// top >= bottom.
bool IsEmptyLocRect(const RECT& r);
// A united with B; an empty rectangle adds nothing.
void UniteLocRect(RECT* a, const RECT& b);

// Staff step of a head: 128 the bottom line, 136 the top line, odd in spaces.
struct CLocNote {
    std::int32_t used = 0;
    RECT head{};
    std::int32_t left = 0;
    std::int32_t filled = 0;
    double score = 0;
    std::int32_t step = 0;
    RECT sideRect{};
    std::int32_t sideKind = -1;
    std::int32_t sideValue = 0;
    std::int32_t dotCount = 0;
    RECT dotsRect{};
    std::int32_t staveOffset = 0;
    const ILocOwner* owner = nullptr;

    void Clear();
};

// The beam lines counted at one stem end.
struct CLocBeamCounts {
    std::int32_t left = 0;   // lines reaching out left of the stem
    std::int32_t right = 0;  // ... right of it
    std::int32_t firstEdge = 0;
    std::int32_t leftInner = 0;
    std::int32_t rightInner = 0;
    std::int32_t step = 0;  // from one line to the next, pointing into the stem
    double slope = 0;

    bool Any() const { return left > 0 || right > 0; }
};

class CLocStem {
public:
    static constexpr int kNotes = 16;
    static constexpr int kTries = 56;
    static constexpr int kArticulations = 12;
    static constexpr int kTop = 0;
    static constexpr int kBottom = 1;

    struct HeadTry {
        RECT rect{};
        std::int32_t side = 0;
        std::int32_t step = 0;
    };

    CLocStem() { Clear(); }
    // A copy's order list points into its own note slots.
    CLocStem(const CLocStem& other);
    CLocStem& operator=(const CLocStem& other);

    void Reset(const ILocOwner* owner);
    void SetOwner(const ILocOwner* owner);
    void Clear();

    CLocNote& GetNote(int i);
    void InitNote(CLocNote& slot, int step, const RECT& rect);
    void AddWholeHead(int step, const RECT& rect);
    void SortNotes();
    void RemoveNote(int i);
    void RemoveSide(int side);
    void RemoveHeadsOfKind(int keepFilled);
    bool TrimStem(int top, int bottom);
    void RecomputeHeadRects();
    void UpdateBounds(bool recompute);
    void DecideDirection();
    bool IsSharedStem(const CStaveParams& params) const;
    TLocBeamLine& GetBeamSlot(int end);

    // Beam lines at the stem ends.
    int TraceStemEnds(CStaveParams& params);
    // From row YFROM towards YTO, past the solid rows the scan starts in, the next stretch of at
    // least two rows whose run through XLEFT reaches XRIGHT (MODE 0: or whose run through XRIGHT
    // starts left of the stem's middle): 1 with its first and last row.
    int FindSolidStretch(int mode, int yFrom, int yTo, int xLeft, int xRight, int* start, int* end) const;
    void CountBeamLines(int end, CStaveParams& params);
    void RemeasureBeamLines(int end, CStaveParams& params);
    int AttachBeam(int y, int x1, int x2, int thickness, double slope, int end);
    TLocBeamLine* CorrectBeamLines(CStaveParams& params, int end);
    int GetBeamLineExtent(int end, int side, int* x, int* top, int* bottom) const;
    void ClearBeamLines(int end);
    // A line parallel to SLOPE between FROMY and TOY at the stem side STEMX towards FARX: 1 with
    // its first row (seen from FROMY) in *FOUND and the row beyond its last in *FAREDGE.
    int FindParallelLine(int fromY, int toY, int* found, int stemX, int farX, double slope,
                         const CStaveParams& params, int* farEdge = nullptr) const;
    // How far a line of THICKNESS through (X, Y) can be followed along SLOPE towards FARX.
    int TraceAlongSlope(int x, int y, int farX, double slope, int thickness) const;

    // Note heads. The stem's whole head step: heads, their side symbols and dots, direction,
    // position check and flags; 1 when the stem keeps its heads.
    int RecognizeNoteHeads(CStaveParams& params);
    // Tries tested and conflicts resolved; the note count.
    int FindHeadsOnStem(CStaveParams& params);
    // The head tries left and right of the stem; their count.
    int MakeHeadTries(CStaveParams& params);
    // The line positions crossing the band LEFT..RIGHT (inclusive) between rows TOP and BOTTOM:
    // up to 32 ys top to bottom into YS, *COUNT of them, *TOPSTEP the step of the first, *AREA
    // the ledger lines found. STAFF holds the five staff-line ys at the column, A the line
    // distance. Answers the number of ledger lines found in the image.
    int FindColumnLines(int left, int right, int top, int bottom, const std::int32_t* staff, int a,
                        CStaveParams& params, int* ys, int* count, int* topStep, RECT* area) const;
    void AddHeadTry(const RECT& rect, int step, int side);
    // Measures the try RECT on STEP (LEFT: left of the stem) into SLOT; 1 when a head is there.
    // PATCH: the ink around the stem when the caller has it. SHARED: the sides (1 above, 2 below)
    // already known to touch a head a third away.
    int TestHead(CLocNote& slot, int left, int step, const RECT& rect, CStaveParams& params,
                 const StemPatch* patch = nullptr, int shared = 0);
    struct HeadImage;
    // The hollow-head score; *MET gets the sides (1 above, 2 below) where the outline ran into ink
    // more than 2 pixels beyond the head.
    double TestHollowHead(const HeadImage& image, CStaveParams& params, int* met = nullptr);
    double TestFilledHead(const HeadImage& image, CStaveParams& params);
    // Head widths measured along PROFILE (COUNT columns from the stem side outwards).
    static int EstimateFilledWidth(const int* profile, int count, int filledWidth, int height);
    static int EstimateHollowWidth(const int* profile, int count, int hollowWidth);
    void ResolveHeadConflicts(CStaveParams& params);
    // The accidentals before the heads: each head that got one takes its code as side-symbol
    // kind, its box and VALUE; the bounds grow to it. The number of heads that got one.
    int FindSideSymbols(CStaveParams& params, int value);
    // The dots right of every head: each head's count (0 to 3) and rectangle. A dot found that
    // meets PASS (a flag's tip taken for one) is passed over for the rows below it.
    void FindDots(CStaveParams& params, const RECT* pass = nullptr);
    // The chord's dot count (the heads' most frequent one, the smaller on a tie) and its right edge.
    void RecountDots();
    // Drops or shortens the dots RECT covers; 1 when anything changed.
    int RemoveDotsUnder(const RECT& rect);
    // The flags right of STEMRECT hanging from its free end: their number (at most 6), their area
    // united into *FLAGS. The hymnal variant for flags printed as short solid wedges.
    int FindFlags(const RECT& stemRect, bool stemUp, RECT* flags, CStaveParams& params);
    int FindFlagsHymnal(const RECT& stemRect, bool stemUp, RECT* flags, CStaveParams& params);
    // One flag from its widest row PEAKROW along DIRECTION (+1 down) right of column X: true with
    // its area. Its start is looked for back from the peak no farther than row LIMIT (-1 none).
    bool MeasureFlag(int x, int peakRow, int direction, CStaveParams& params, RECT* area,
                     int limit = -1) const;
    // The articulation bits and rectangles of the chord (see the bits below); 1 when any is set.
    int FindArticulations(CStaveParams& params);
    // Clears the tenuto bits whose marks meet RECT grown vertically by a tenth of the stave
    // height (a staff or ledger line is no tenuto); 1 when one was cleared.
    int DropTenutoUnder(const RECT& rect, const CStaveParams& params);
    // Beam lines touch either end.
    bool HasSideMarks() const { return counts[kTop].Any() || counts[kBottom].Any(); }

    // Conflicts with a later stem OTHER of the same stave. Each answers 1 when one of the two
    // must go, with *OUT 1 when it is this one and 0 when it is OTHER; 0 keeps both (possibly
    // changed).
    // The left stem cut back (or dropped) where an accidental of the right stem's heads crosses it.
    int CutByNeighbourAccidental(CLocStem& other, int* out, const CStaveParams& params);
    // A flag taken for heads of a stem beside it.
    int ResolveFlagOverlap(CLocStem& other, int* out, const CStaveParams& params);
    // Two stems claiming the same heads.
    int MergeWith(CLocStem& other, int* out, const CStaveParams& params);
    // Side symbols meeting the foreign rectangle RECT go, unless one sits closer to its head than
    // a head's width: then *OUT 1 and 1 (the foreign symbol yields). Whether anything went.
    int RemoveSideSymbolsUnder(const RECT& rect, int* out);
    // Marks the heads of this stem (MINE) and of OTHER (THEIRS) that overlap within AREA: 1 on
    // equal steps (matched), 2 on different steps; the matched count and step range. Whether
    // any pair overlapped.
    int MatchHeads(CLocStem& other, const RECT& area, int* mine, int* theirs, int* matched, int* overlapping,
                   int* minStep, int* maxStep);
    // Heads that cannot belong to the stem as it points (only those MARKS marks when given);
    // whether one went.
    int DropStrayHeads(const int* marks);
    // Points for being a real stem next to OTHER.
    int StemEvidence(const CStaveParams& params, const CLocStem& other) const;
    // A stem carrying two voices: the lower voice moves into NEWSTEM (pointing down), this stem
    // keeps the upper one (pointing up).
    void SplitSharedStem(CLocStem& newStem);
    void SplitByKind(CLocStem& newStem);
    // Heads of this stem lying on OTHER's stave (the stave above when FROMTOP, else below) get
    // that stave's offset and their step there.
    void AssignHeadStaves(const CLocStem& other, const CStaveParams& otherParams, int fromTop);
    // The stem's last clean-up before marking and emission; 1 when it must go.
    int FinishStem(CStaveParams& params);
    // Erases the stem, its flags, heads and side symbols from the page (with SYMBOLSONLY only
    // the side symbols of a later search); the number of heads.
    int MarkStem(CRecognizedMask& mask, int symbolsOnly, const CStaveParams& params);

    // Grace notes. A grace note standing just left of the stem, as the grace-note classifier sees
    // the picture of its area: 1 with the area in *RECT and its head's staff step in *STEP, else 0.
    int DetectGraceNote(const CStaveParams& params, RECT* rect, std::int32_t* step) const;
    // The picture DetectGraceNote hands the classifier, with its place on the page in *AREA;
    // null when no small stem stands in front of this one.
    std::unique_ptr<CImage> GracePicture(const CStaveParams& params, RECT* area) const;
    // Where a grace note of this stem is looked for: left of its bounds, reaching the staff.
    RECT GraceSearchArea(const CStaveParams& params) const;
    // Narrows AREA to the small stem of a grace note (with its head); 1 when one was found.
    int FindGraceStem(RECT* area, const CStaveParams& params) const;
    // The staff step of RECT's centre (128 the bottom line, 136 the top line).
    int StaffStepAt(const CStaveParams& params, const RECT& rect) const;

    // The stem as one chord of the page score at the builder's cursor SLOT: STAVEOFFSET the
    // stave relative to the beam's main stave, END the stem end the beam lies at, BEAM the beam's
    // line (its beam data the chord joins) or null. RESERVED, BEAMINDEX and MAJORITYEND are not
    // read. The stem-length step's result; 0 when the builder refused the duration.
    int EmitStem(CScoreBuilder& builder, int slot, int reserved, int staveOffset, int beamIndex,
                 int majorityEnd, int end, const TLocBeamLine* beam);
    // The duration code: 2 whole, 3 half, 4 quarter, each further code half the value.
    int DurationCode(int end) const;

    int Height() const { return stem.bottom - stem.top; }
    int Middle() const { return (stem.left + stem.right) / 2; }

    std::int32_t recognised = 0;
    std::int32_t copied = 0;
    RECT stem{};
    RECT bounds{};
    std::int32_t direction = 0;  // 0 up (heads at the lower end), 1 down
    const ILocOwner* owner = nullptr;
    CLocBeamCounts counts[2];
    TLocBeamLine lines[2];
    HeadTry tries[kTries];
    std::int32_t tryCount = 0;
    CLocNote notes[kNotes];
    CLocNote* order[kNotes] = {};
    std::int32_t noteCount = 0;
    RECT headsRect{};
    RECT marksRect{};
    std::int32_t filled = 1;
    std::int32_t whole = 0;
    std::int32_t leftCount = 0;
    std::int32_t rightCount = 0;
    std::int32_t ledgerCount = 0;
    RECT ledgerRect{};
    std::int32_t dotCount = 0;
    std::int32_t dotsRight = 0;
    // Bit n (rectangle n): 0 up-bow, 1 down-bow, then above/below pairs: 2-3 fermata, 4-5
    // accent, 6-7 strong accent, 8-9 tenuto, 10-11 staccato.
    RECT articulations[kArticulations]{};
    std::int32_t articulationBits = 0;
    std::int32_t flagMarker = 1;
    std::int32_t flagCount = 0;
    RECT flagRect{};
    std::int32_t emitted = 0;

private:
    // The ink of the slanted band of HEIGHT rows from (X0, Y0) along SLOPE over LENGTH columns
    // (LENGTH signed: the direction): its mean per column.
    int MeasureBandInk(int x0, int y0, int length, int height, double slope, int* minimum,
                       int* maximum) const;
};

// Side symbols of STEM that a side symbol of OTHER overlaps (by H/8 across and H/4 down) go.
void SuppressOverlappingSymbols(CLocStem& stem, const CLocStem& other, const CStaveParams& params);
