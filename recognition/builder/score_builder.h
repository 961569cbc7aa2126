#pragma once
// The score builder: the one object through which recognition makes score objects in a page's
// score. It opens the page score's part, turns every recognised system of a page into a bar of
// the part's grid, keeps the page's systems and staves for the stages to walk with four cursor
// slots, converts page pixels into score lengths and staff positions, and counts what it built.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recognition/builder/page_layout.h"
#include "recognition/recognition_engine.h"
#include "score/page_template.h"

class CBarlineChunk;
class CEditTransaction;
class CMeasure;
class CPart;
class CScore;
class CScoreObject;
class CSystem;
struct StaveList;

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
    ~CScoreBuilder();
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
    bool NextSystem(int slot, int index = kNext);
    bool NextMeasure(int slot, int index = kNext);
    CPageSystem* GetCursorSystem(int slot) const;
    CPositionedItem* GetCursorMeasure(int slot) const;
    int GetCursorSystemIndex(int slot) const;
    int GetCursorMeasureIndex(int slot) const;
    int GetCursorMeasureNumber(int slot) const;
    int GetMeasureCount(int slot) const;
    int GetSystemCount() const;
    bool SeekMeasure(int slot, int n);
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

private:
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
    int pageState_ = kDetached;
    bool newPart_ = true;
    // The grid still holds only the empty bar it was made with.
    bool initialBarFree_ = false;
    RecognitionStatistics statistics_;
};
