#pragma once
// The page recogniser's store of everything located on the current page: the localisation
// managers, the dynamics and pedal kinds, one stem table per stave, the arpeggio collector, the
// span recogniser, the recognised-pixel mask and a saved copy of the page as it was before symbols
// were erased. The symbol stages file into it and ask it; the symbol stage sequencer runs its
// passes, emits it into the page score and clears it for the next page.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "recognition/driver/rect16.h"
#include "recognition/locate/arpeggio_collector.h"
#include "recognition/locate/loc_managers.h"
#include "recognition/locate/loc_mgr_beam.h"
#include "recognition/locate/span_recognizer.h"
#include "recognition/locate/symbol_kinds.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "recognition/symbols/recognized_mask.h"

class CImage;
class CLocStem;
class CPageRecognizer;
class CRleImage;
class CScoreBuilder;
struct StaveList;
struct StaveRecord;

// Two values per stave handed to every new beam record of the stave.
struct LocStaveInfo {
    std::int32_t first = 1;
    std::int32_t second = 1;
};

class CLocContainer : public ILocOwner, public IStemObstacles {
public:
    static constexpr int kMaxStaves = 64;
    // Program setting: the strings of a fret diagram.
    static constexpr std::int32_t kFretboardStringsSetting = 513;
    // The level of the mask's staff-line pieces.
    static constexpr int kMaskLevel = 3;

    CLocContainer(CRleImage* rle, CPageRecognizer* recognizer);
    virtual ~CLocContainer();
    CLocContainer(const CLocContainer&) = delete;
    CLocContainer& operator=(const CLocContainer&) = delete;

    CPageRecognizer* Recognizer() const { return recognizer_; }
    CRleImage* Rle() const { return rle_; }
    const CRleImage& Image() const override { return *rle_; }
    const CPageRecognizer& Page() const override { return *recognizer_; }
    // The page's stave records (null between pages).
    StaveList* Staves() const;

    // ---------------------------------------------------------------- stem tables
    // The stem table of STAVE (0..63), made on first use. Throws CLocExc_BadNumStave outside.
    CLocStemTable* GetStaveStems(int stave);
    // Stem STEM of STAVE's table; CLocExc_BadNumStave when the stave is outside or has no table.
    CLocStem& GetStem(int stave, int stem);
    // CLocExc_BadNumStave outside 0..63.
    LocStaveInfo& GetStaveInfo(int stave);
    // The tables made since the last ClearAll.
    int GetStaveCount() const { return stemTableCount_; }
    // The table of STAVE, or null (no exception).
    CLocStemTable* StemTableAt(int stave) const;

    // ---------------------------------------------------------------- per stave
    // The candidate finder and then STAVE's table take the stave; a CLocExc is swallowed.
    void SetStave(int stave, const StaveRecord* record);
    // STAVE's parameters set up from its record and the two initial head widths; a stave without
    // two columns is left without them (and so without stems).
    void SetStaveParams(int stave, const StaveRecord* record, int firstHeadWidth, int secondHeadWidth);
    // The stem candidates of one bar of STAVE; the finder's result.
    int AnalyzeCandidate(int stave);
    // Multi-measure rests in the bar of STAVE the symbol window was prepared for (CANDIDATE).
    void AnalyzeColumn(int stave, int candidate);
    // The same in RECT, whose rows become those from staff line 2 to line 4: each bar between two
    // end strokes of one height goes to the multi-measure-rest manager with the value 2.
    void AnalyzeColumn(int stave, Rect16* rect);
    // A small five-line stave in RECT, the band above STAVE: when one is found, RECT becomes its
    // rectangle, *RIGHT its right edge, and its record goes into the stave list (at INDEX when
    // INSERT is set, else after the last) marked as an ossia; its index, or -1.
    int OssiaProfile(int stave, Rect16* rect, int* right, bool insert, int index);
    // The ossia stave AT out of the stave list again, with what its insertion changed.
    void RemoveOssia(int at);
    // Segno and coda signs above STAVE near the start of candidate CANDIDATE (the bar whose bands
    // the page recogniser holds); LASTX, kept by the caller across a stave's candidates (0 at its
    // start), is where the last look ended. 0.
    int ProcessStaveCandidate(int stave, int candidate, int* lastX);
    // What the jump signs are told apart by: 'S' segno, 'C' coda, '0' neither, from the picture
    // of a box (ink set).
    using JumpSignClassifier = char (*)(const CImage& picture);
    void SetJumpSignClassifier(JumpSignClassifier classify) { jumpClassifier_ = classify; }
    static char DefaultJumpSignClassifier(const CImage& picture);
    // Files a fret-diagram frame (grown by 3 to the right and below) unless one within 5 pixels
    // on every side is there.
    void AddGuitarFrame(int stave, const RECT& rect);

    // ---------------------------------------------------------------- claims
    // Each answers whether RECT is taken; on a hit the taker's rectangle is written back.
    // A dynamics or pedal mark, in the kinds' order Ped, star, pppp ... sfz.
    bool IsClaimed(RECT* rect) const override;
    // The guitar and clef items the stem candidates keep out of.
    int ItemCount(int manager) const override;
    RECT Item(int manager, int index) const override;
    // A fret-diagram frame extended upward by a sixth of its height.
    bool FindGuitarFrame(RECT* rect) const;
    bool FindClefAt(RECT* rect) const;
    bool FindTimeSignatureAt(RECT* rect) const;
    bool FindBeamAt(RECT* rect) const;
    // In the name zone above a chord diagram: horizontally over it, vertically between a
    // diagram's height and half its height above its top. Nothing is written back.
    bool IsBesideChordSymbol(const RECT& rect) const;
    // Under a stem's fermata or in a rest's fermata area. Nothing is written back.
    bool IsCoveredByStemOrRest(const RECT& rect) const;
    // The fret-diagram strings setting minus 1.
    static int GetFretboardStringsOption();

    // ---------------------------------------------------------------- page bitmap
    // Puts the saved page in place of the current one, or back; nothing when none is saved.
    void SwapPageBitmap();
    bool HasSavedPageBitmap() const { return mask_.KeepsPage(); }
    // Keeps the page as it stands (the mask's page) for the passes that need it whole: the mask
    // keeps what its marks change.
    void SavePageBitmap();

    // ---------------------------------------------------------------- passes, in page order
    void CrossStaveStemPass();
    // Each table's stem ends, then note heads, in stave order; a CLocExc out of one table skips
    // that table only. The walks stop at the first stave without a table.
    void TraceStemEnds();
    void RecognizeNoteHeads();
    void PostProcessStems();
    // The stem-pair pass over every stave's stems (the new stems meet their neighbours).
    void StemPairPass();
    // Files the grace note found in front of each stem (the stems stay as they are).
    void FindGraceNotes();
    // Erases every recognised symbol from the page (the staff lines stay), keeping the page as it
    // was as the saved page, and rebuilds the run images; then marks the side symbols a second
    // search finds.
    void MarkRecognized();
    void PostProcessSigns();
    // The stems with their heads into the page score (in EmitAll, after the beams).
    void EmitStems(CScoreBuilder& builder, int slot);
    // The span stage on the page as it was before symbols were erased.
    void RecognizeSlursTupletsEndings();
    // Every kind into the page score through BUILDER's cursor SLOT, in the fixed order.
    void EmitAll(CScoreBuilder& builder, int slot);
    // Back to the empty page: every item, table and the saved page go; stave pairs (1, 1).
    void ClearAll();

    // ---------------------------------------------------------------- members
    CStemCandidateFinder& StemCandidates() { return stemCandidates_; }
    CArpeggioCollector& Arpeggios() { return arpeggios_; }
    CLocMgrTrash& Trash() { return trash_; }
    CLocMgrGuitar& Guitar() { return guitar_; }
    CLocMgrGuitarChord& GuitarChords() { return guitarChords_; }
    CLocMgrText& Text() { return text_; }
    CLocMgrBeam& Beams() { return beams_; }
    CLocMgrClef& Clefs() { return clefs_; }
    CLocMgrKeySign& KeySignatures() { return keySignatures_; }
    CLocMgrTimeSign& TimeSignatures() { return timeSignatures_; }
    CLocMgrRest& Rests() { return rests_; }
    CLocMgrBarline& Barlines() { return barlines_; }
    CLocMgrJumps& Jumps() { return jumps_; }
    CLocMgrMultiMeasureRests& MultiMeasureRests() { return multiMeasureRests_; }
    CLocMgrGraceNotes& GraceNotes() { return graceNotes_; }
    CLocMgrOssia& Ossias() { return ossias_; }
    CPedalPed& Ped() { return ped_; }
    CPedalStar& PedStar() { return star_; }
    CDynamicPPPP& PPPP() { return pppp_; }
    CDynamicPPP& PPP() { return ppp_; }
    CDynamicPP& PP() { return pp_; }
    CDynamicP& P() { return p_; }
    CDynamicMP& MP() { return mp_; }
    CDynamicFP& FP() { return fp_; }
    CDynamicMF& MF() { return mf_; }
    CDynamicF& F() { return f_; }
    CDynamicFF& FF() { return ff_; }
    CDynamicFFF& FFF() { return fff_; }
    CDynamicFFFF& FFFF() { return ffff_; }
    CDynamicSF& SF() { return sf_; }
    CDynamicSFZ& SFZ() { return sfz_; }
    CSpanRecognizer& Spans() { return spans_; }
    CRecognizedMask& Mask() { return mask_; }
    // The symbol kinds in field order: Ped, star, pppp, ppp, pp, p, mp, fp, mf, f, ff, fff,
    // ffff, sf, sfz.
    std::array<CSymbol*, 15> SymbolKinds();
    std::array<const CSymbol*, 15> SymbolKinds() const;

private:
    // Deletes every stem table; pairs (1, 1), count 0.
    void ReleaseStemTables();
    // Stem STEM of STAVE leaves the beam records and its table.
    void RemoveStem(int stave, int stem);
    // The passes of PostProcessStems over the first COUNT staves.
    void SplitSharedStems(int count);
    void VoteOnFlags(int count);
    void SettleNeighbours(int count);
    void SettleCopies(int count);
    static void CheckStave(int stave);
    // The steps of PostProcessSigns after the second sign recogniser, in their order.
    void RemoveDotsUnderRests();
    void SettleKeySignatureAccidentals();
    void SettleArticulations();
    void SettleMarksBetweenStaves();
    // Whether RECT meets a rest whose type code (low four bits) lies in FIRST..LAST.
    bool MeetsRestOfType(const RECT& rect, int first, int last) const;
    // One box of the jump-sign search: tested, classified and filed.
    void TestJumpBox(int stave, Rect16 box, int spacing, int* lastX);
    // A vertical run through the box's middle row, near its middle, longer than 0.8 its width.
    bool HasCodaStroke(const Rect16& box) const;
    // Runs PASS on each table from stave 0 up to the first stave without one.
    template <class Pass>
    void WalkStemTables(Pass pass);

    CPageRecognizer* recognizer_;
    CRleImage* rle_;
    JumpSignClassifier jumpClassifier_ = &DefaultJumpSignClassifier;
    int stemTableCount_ = 0;
    std::unique_ptr<CLocStemTable> stemTables_[kMaxStaves];
    CStemCandidateFinder stemCandidates_;
    CArpeggioCollector arpeggios_;
    CLocMgrTrash trash_;
    CLocMgrGuitar guitar_;
    CLocMgrGuitarChord guitarChords_;
    CLocMgrText text_;
    CLocMgrBeam beams_;
    CLocMgrClef clefs_;
    CLocMgrKeySign keySignatures_;
    CLocMgrTimeSign timeSignatures_;
    CLocMgrRest rests_;
    CLocMgrBarline barlines_;
    CLocMgrJumps jumps_;
    CLocMgrMultiMeasureRests multiMeasureRests_;
    CLocMgrGraceNotes graceNotes_;
    CLocMgrOssia ossias_;
    CPedalPed ped_;
    CPedalStar star_;
    CDynamicPPPP pppp_;
    CDynamicPPP ppp_;
    CDynamicPP pp_;
    CDynamicP p_;
    CDynamicMP mp_;
    CDynamicFP fp_;
    CDynamicMF mf_;
    CDynamicF f_;
    CDynamicFF ff_;
    CDynamicFFF fff_;
    CDynamicFFFF ffff_;
    CDynamicSF sf_;
    CDynamicSFZ sfz_;
    CSpanRecognizer spans_;
    CRecognizedMask mask_;
    // The saved page is swapped in.
    bool savedIn_ = false;
    LocStaveInfo staveInfo_[kMaxStaves];
    // The stem tables' eleven track buffers, each as long as the page's longer side.
    std::vector<std::int16_t> trackStorage_;
    std::int16_t* trackBuffers_[CStaveParams::kTrackBuffers] = {};
};
