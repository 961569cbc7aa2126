#pragma once
// The score builder: the one object through which recognition makes score objects in a page's
// score. It opens the page score's part, turns every recognised system of a page into a bar of
// the part's grid, keeps the page's systems and staves for the stages to walk with four cursor
// slots, converts page pixels into score lengths and staff positions, and counts what it built.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "recognition/builder/page_layout.h"
#include "recognition/recognition_engine.h"
#include "score/guitar_chord_data.h"
#include "score/page_template.h"

class CAccelerandoChunkData;
class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CClefChunk;
class CCrescendoChunkData;
class CDynaSymbolChunk;
class CEditTransaction;
class CGuchLibrary;
class CGuitarChordChunk;
class CHairpinChunkData;
class CJumpChunk;
class CKeySignatureChunk;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class COssiaChunkData;
class CPart;
class CPedalChunk;
class CRestChunk;
class CScore;
class CScoreObject;
class CSlurChunkData;
class CStemChunk;
class CSystem;
class CTempoSymbolChunk;
class CTextChunk;
class CTieChunkData;
class CTimeSignatureChunk;
class CTrillChunkData;
class CTupletChunkData;
class CVerticalEventChunk;
struct StaveList;
struct StaveRecord;

class CScoreBuilder {
public:
    static constexpr int kSlots = 4;
    // NextSystem and NextMeasure: the one after the current one; NextMeasure: the one before.
    static constexpr int kNext = 32767;
    static constexpr int kPrevious = -1;
    // Program setting: non-zero links the staves of a part from the top.
    static constexpr std::int32_t kPartLinkingSetting = 524;
    // The staff position of a stave's bottom line; a stave spans 2048 above it.
    static constexpr std::int32_t kBottomLinePosition = 8388608;
    // The part of a page's outer staff gaps that stays with the staff.
    static constexpr std::int32_t kKeptStaffGap = 2286;
    static constexpr std::int32_t kMaxMarginShift = 6858;
    // The figures of RecognitionStatistics that the builder keeps.
    enum Statistic : int { kSystems = 0, kPages = 1, kMostStaves = 2, kMostCount = 3, kMostPage = 4 };

    enum PageState : int { kDetached = 0, kPageEnded = 1, kPageBegun = 2, kSystemsSet = 3 };

    // Takes SCORE, which it deletes unless ReleaseScore hands it on.
    explicit CScoreBuilder(std::unique_ptr<CScore> score);
    virtual ~CScoreBuilder();
    CScoreBuilder(const CScoreBuilder&) = delete;
    CScoreBuilder& operator=(const CScoreBuilder&) = delete;

    CScore* GetScore() const { return score_.get(); }
    std::unique_ptr<CScore> ReleaseScore();
    CPart* GetPart() const { return part_; }
    // The page is done: no part, no page.
    void Detach();
    CEditTransaction& GetTransaction() { return *transaction_; }
    std::uint32_t NextId();

    CPart* NewPart();
    void BeginPage(const std::string& imagePath, std::int32_t pageNumber, const PageTemplate& page,
                   std::int32_t resolution);
    void SetSystemsFromStaves(const StaveList& staves);
    // The gaps between the page's staves become the spacing of their measures.
    void SetVerticalSpacing();
    // The page's staves numbered again in page order (after ossia staves went in).
    void NumberStaves() {
        if (layout_) layout_->NumberStaves();
    }
    void EndPage();

    int GetPageState() const { return pageState_; }
    bool IsNewPart() const { return newPart_; }
    void SetNewPart(bool on) { newPart_ = on; }
    std::int32_t GetResolution() const { return resolution_; }
    std::int32_t GetPageImageIndex() const { return pageImageIndex_; }
    int GetPageIndex() const { return pageIndex_; }
    const PageTemplate& GetPageTemplate() const { return template_; }
    const std::vector<CSystem*>& GetPageBars() const { return pageBars_; }
    const CPageLayout* GetPageLayout() const { return layout_.get(); }
    const RecognitionStatistics& GetStatistics() const { return statistics_; }

    // Pixels of the page in score lengths (1/9144 inch).
    std::int32_t ToScore(std::int32_t pixels) const;

    // ---------------------------------------------------------------- cursor slots
    void ResetCursor(int slot);
    void ResetMeasureCursor(int slot);
    void CopyCursor(int from, int to);
    // The cursor stack: Push keeps a copy of the four slots, Pop puts the latest copy back and
    // drops it (nothing when the stack is empty).
    void PushCursor();
    void PopCursor();
    virtual bool NextSystem(int slot, int index = kNext);
    virtual bool NextMeasure(int slot, int index = kNext);
    CPageSystem* GetCursorSystem(int slot) const;
    CPositionedItem* GetCursorMeasure(int slot) const;
    int GetCursorSystemIndex(int slot) const;
    int GetCursorMeasureIndex(int slot) const;
    int GetCursorMeasureNumber(int slot) const;
    int GetMeasureCount(int slot) const;
    int GetSystemCount() const;
    virtual bool SeekMeasure(int slot, int n);
    bool SeekMeasureByX(int slot, int y);
    bool SeekMeasureByRect(int slot, int y);
    bool TrySeekMeasureByX(int slot, int y);
    bool TrySeekMeasureByRect(int slot, int y);

    // ---------------------------------------------------------------- bars
    // The bar of the slot's system under X (a score length from the system's start) and the rest
    // of X in it; the walk ends at the system's last bar.
    CSystem* MeasureAt(int slot, std::int32_t x, std::int32_t* remainder) const;
    // The measure of the slot's stave in the bar under page x X, and the rest of the score x.
    CMeasure* MeasureAtPageX(int slot, std::int32_t x, std::int32_t* remainder) const;
    // The barline at page x X of the slot's system: an existing one near a bar's ends, otherwise
    // that of a new bar split off there.
    CBarlineChunk* SplitMeasureAt(int slot, std::int32_t x);
    bool IsPageSystem(const CScoreObject* object) const;
    static std::int32_t StavePosition(const CPositionedItem& stave, std::int32_t y);

    // ---------------------------------------------------------------- emitters
    // (The cursor moves and the emitters the localisation managers call are virtual, so that a
    // test can watch them.)
    // Symbols given in page pixels become score objects on the stave a slot designates. An
    // emitter that finds no measure under a position makes nothing and answers null (false, 0).
    // The flag of a stored vertical position.
    static constexpr std::int32_t kPositionFlag = 0x8000000;
    // The placement bits of a step word: on the own staff, on the staff above, below.
    static constexpr std::int32_t kOnStaff = 0x80000;
    static constexpr std::int32_t kOnStaffAbove = 0x200000;
    static constexpr std::int32_t kOnStaffBelow = 0x10000;
    // A step offset plus this is a staff step (offset 128 the bottom line).
    static constexpr std::int32_t kStepOffsetBase = 32640;
    // The bit of a clef word that keeps the clef where it stands in the bar.
    static constexpr int kMidBarClef = 128;
    // What AddArc made: a tie, a slur, nothing.
    static constexpr int kTieCode = 16414;
    static constexpr int kSlurCode = 16436;
    // The anchor of a tuplet bracket under the notes: six steps below the bottom line.
    static constexpr std::int32_t kTupletBelowAnchor = 0x87FFA00;

    // A new slice at X with a chord of CODE and DOTS, which becomes the current chord and joins
    // BEAM when given. A refused duration leaves no current chord.
    CStemChunk* AddDuration(int slot, std::int32_t x, int code, int dots, bool stemUp, CBeamChunkData* beam);
    // A head on the current chord; null without one. STAVEOFFSET < 0: the staff above, > 0 below.
    CNoteChunk* AddNote(std::int32_t stepOffset, int accidental, int staveOffset, const RECT& rect);
    void SetStemLength(int slot, CStemChunk* chord, bool stemUp, const RECT& stem);
    virtual CRestChunk* AddRest(int slot, std::int32_t x, int type, int dots, const RECT& rect);
    virtual CStemChunk* AddGraceNote(int slot, const RECT& rect, std::int32_t stepOffset);
    CBeamChunkData* AddBeam(int slot, std::int32_t startY, std::int32_t endY);
    virtual CClefChunk* AddClef(int slot, const RECT& rect, int word);
    // COUNT accidentals of KIND (128 sharps, 32 flats).
    virtual CKeySignatureChunk* AddKeySignature(int slot, const RECT& rect, int count, int kind);
    virtual CTimeSignatureChunk* AddTimeSignature(int slot, const RECT& rect, int first, int second);
    // The ending marks of the barlines under the box's hooked ends; true when one was set.
    bool AddBarline(int slot, const RECT& box, bool leftHook, bool rightHook);
    virtual bool AddMultiMeasureRest(int slot, const RECT& rect, std::int32_t count);
    virtual CPedalChunk* AddPedal(int slot, const RECT& rect, int kind);
    virtual CDynaSymbolChunk* AddDynamic(int slot, const RECT& rect, int kind);
    CTempoSymbolChunk* AddTempoText(int slot, const RECT& rect, int kind);
    // HEIGHT in pixels gives the size of the text's recognition style.
    CTextChunk* AddText(int slot, const RECT& rect, const std::string& text, std::int32_t height,
                        bool italic);
    // MATCH: the chord's label is looked up in the library; otherwise its diagram names it. The
    // chord symbol keeps no text of its own: TEXT is not stored.
    virtual CGuitarChordChunk* AddGuitarChord(int slot, const RECT& rect, const CGuitarChunkData& record,
                                              bool match, const char* text);
    virtual CJumpChunk* AddJump(int slot, const RECT& rect, int kind);
    virtual CArpeggioChunk* AddArpeggio(int slot, CVerticalEventChunk* slice, const RECT& rect,
                                        CArpeggioChunk* previous);
    virtual CHairpinChunkData* AddHairpin(int slot, const RECT& rect, bool crescendo);
    CCrescendoChunkData* AddCrescendoText(int slot, const RECT& rect, int kind);
    CAccelerandoChunkData* AddAccelerando(int slot, const RECT& rect, int kind);
    CTrillChunkData* AddTrill(int slot, const RECT& rect);
    // A tie where the arc joins two heads, else (when SLURALLOWED) a slur: kTieCode, kSlurCode or 0.
    // BELOW: the arc bows downward. APEX is the arc's apex box, EXTENT its extent box.
    virtual int AddArc(int slot, POINT start, POINT end, bool below, const RECT& apex, const RECT& extent,
                       bool slurAllowed);
    CTieChunkData* AddTie(int slot, POINT start, POINT end, bool below, const RECT& extent);
    CSlurChunkData* AddSlur(int slot, POINT start, POINT end, bool below, const RECT& apex);
    // A box with its bottom above its top marks a tuplet below the notes.
    CTupletChunkData* AddTuplet(int slot, const RECT& box);
    // OSSIA (a recognised stave) becomes an ossia staff above the slot's stave.
    COssiaChunkData* AddOssiaStaff(const StaveRecord& ossia, int slot);
    // Appends the slices of the slot's stave from its system's first bar to the next system's.
    virtual void GatherMeasureObjects(std::vector<CMeasureChunk*>& target, int slot) const;

    // The edit mode the builder makes its objects in: its own word, so that recognition on a
    // worker never touches the editor's. The spans go in under the insert mode alone.
    static constexpr std::uint32_t kExclusiveModes = 0x30BF58;
    static constexpr std::uint32_t kInsertMode = 0x10;
    // Clears the bits of CLEAR, sets those of SET; the new word.
    std::uint32_t SetModeFlags(std::uint32_t clear, std::uint32_t set) {
        return mode_ = (mode_ & ~clear) | set;
    }
    std::uint32_t GetModeFlags() const { return mode_; }

    CStemChunk* GetCurrentChord() const { return currentChord_; }
    int GetFretDiagramCount() const { return fretDiagrams_; }
    std::int32_t GetFretSpacingSum() const { return fretSpacingSum_; }

private:
    // Where a page x falls on the slot's stave.
    struct Placement {
        CSystem* bar = nullptr;
        CMeasure* measure = nullptr;
        std::int32_t remainder = 0;
        std::int32_t position = 0;
    };
    // The score x of page x X in the slot's system.
    std::int32_t SystemX(int slot, std::int32_t x) const;
    // The measure of the slot's stave in BAR.
    CMeasure* MeasureOfStave(CSystem* bar, int slot) const;
    // The measure of stave entry INDEX of SYSTEM in BAR: normal entries take the used measures of
    // normal staves in order, flagged (ossia) entries those of ossia staves.
    static CMeasure* StaveMeasure(const CSystem* bar, const CPageSystem& system, int index);
    bool Place(int slot, std::int32_t x, Placement& place) const;
    // The bar under page x X of the slot's system, with the rest of the score x.
    CSystem* BarAtPageX(int slot, std::int32_t x, std::int32_t* remainder) const;
    // The staff position of page y Y on the slot's stave, with the position flag.
    std::int32_t Height(int slot, std::int32_t y) const;
    std::int32_t StaveHeight(int slot) const;
    CVerticalEventChunk* NewSlice(const Placement& place, bool grace);
    // Both ends of a span, each placed like a symbol at its own x.
    bool PlaceEnds(int slot, std::int32_t from, std::int32_t to, Placement& start, Placement& end) const;
    // DATA joins the start measure's staff and takes new markers STARTTAG and ENDTAG at the ends.
    void AttachSpan(CLongChunkData* data, const Placement& start, const Placement& end,
                    std::uint32_t startTag, std::uint32_t endTag);
    // Whether a slice stands clear before (after) SLICE in its measure, judged by the image.
    bool HasSliceBefore(const CVerticalEventChunk* slice) const;
    bool HasSliceAfter(const CVerticalEventChunk* slice) const;
    // Whether a slice stands clear between FIRST and the later SECOND (of one staff), judged by
    // the image; also true when SECOND's measure does not follow FIRST's.
    bool HasSliceBetween(const CVerticalEventChunk* first, const CVerticalEventChunk* second) const;
    static void WidenInset(CSystem* bar, std::int32_t inset);

    struct Cursor {
        int system = -1;
        int stave = -1;
    };
    bool ValidSlot(int slot) const { return slot >= 0 && slot < kSlots; }
    bool SeekNumber(int slot, int number);
    int PartLinking() const;
    void AddGridStaff();
    // Shows the measures of BAR that a system of COUNT staves uses and hides the others.
    void MarkMeasures(CSystem* bar, int count) const;
    // The bar's measures that a system uses, top to bottom.
    static std::vector<CMeasure*> MarkedMeasures(const CSystem* bar);
    CMeasure* NewMeasure(CSystem* bar, int staffIndex);
    void AddSystem(const StaveList& staves, int first, int last);
    void NoteStaveCount(int count);

    std::unique_ptr<CScore> score_;
    CPart* part_ = nullptr;
    std::uint32_t* idCounter_ = nullptr;
    std::uint32_t ownIdCounter_ = 0;
    std::unique_ptr<CEditTransaction> transaction_;
    std::int32_t pageImageIndex_ = -1;
    PageTemplate template_;
    std::int32_t resolution_ = 300;
    int pageIndex_ = -1;
    std::vector<CSystem*> pageBars_;
    std::unique_ptr<CPageLayout> layout_;
    Cursor cursors_[kSlots];
    std::vector<std::array<Cursor, kSlots>> cursorStack_;
    int pageState_ = kDetached;
    bool newPart_ = true;
    // The grid still holds only the empty bar it was made with.
    bool initialBarFree_ = false;
    RecognitionStatistics statistics_;
    CStemChunk* currentChord_ = nullptr;
    std::unique_ptr<CGuchLibrary> chordLibrary_;
    int fretDiagrams_ = 0;
    std::int32_t fretSpacingSum_ = 0;
    std::uint32_t mode_ = 0;
};
