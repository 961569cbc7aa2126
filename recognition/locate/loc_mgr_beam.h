#pragma once
// The beams of a page: records of the stems a beam joins, collected from the beam lines at the
// stems' ends, emitted with their stems and erased as recognised.
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "recognition/locate/loc_mgr.h"
#include "recognition/stems/beam_line.h"

class CLocContainer;
class CLocStem;
class CStaveParams;

// One beam: its outermost line and up to 32 stems, each (stave, stem, end); end 0 the beam lies
// at the stem's top, 1 at its bottom. A free slot holds (-1, -1, 0).
class CLocBeamPage {
public:
    static constexpr int kStems = 32;
    struct Slot {
        std::int32_t stave = -1;
        std::int32_t stem = -1;
        std::int32_t end = 0;
    };

    CLocBeamPage() = default;

    // Throw CLocExc_BadNumStem with N outside the stems.
    Slot GetStem(int n) const;
    void SetStem(int n, int stave, int stem, int end);
    void RemoveStem(int n);
    // 0, changing nothing, when 32 stems are held; else 1.
    int AddStem(int stave, int stem, int end);
    bool HasStem(int stave, int stem, int end) const;
    // Any end.
    bool HoldsStem(int stave, int stem) const;
    // The stems of OTHER whose stave and stem are not held yet, in its order.
    void AddStemsFrom(const CLocBeamPage& other);
    // By stave ascending, within a stave by stem descending.
    void SortStems();
    // The stave holding most stems (the first met on a tie) into *STAVE; the majority end (1 when
    // at least half the slots have end 1) into *END and as the answer. CLocExc_NoStemsInBeam
    // without stems.
    int GetMainStave(int* stave, int* end) const;
    // Whether the beam reaches the stem STEMRECT within TOLERANCE; the end it meets into *END.
    bool ReachesStem(const RECT& stemRect, int tolerance, int* end, const CStaveParams& params) const;

    TLocBeamLine line;
    std::int32_t stemCount = 0;
    std::int32_t initialCount = 0;
    Slot slots[kStems];
};

class CLocMgrBeam : public CLocMgr {
public:
    explicit CLocMgrBeam(CLocContainer* container) : container_(container) {}

    void Clear() override {
        beams_.clear();
        CLocMgr::Clear();
    }
    // Joins the stems' beam lines into beam records.
    void CollectBeams();
    void PostProcess();
    // Stem STEM of STAVE left its table: its slots go, later stems move down.
    void RemoveStem(int stave, int stem);
    // A stem was inserted at B of STAVE: later slots move up; slots of B too unless SPLIT, and
    // with SPLIT only those at the bottom end.
    void ShiftStems(int stave, int stem, int split);
    void EmitAll(CScoreBuilder& builder, int slot) override;
    void MarkItems(CRecognizedMask& mask) override;

    int GetBeamCount() const { return static_cast<int>(beams_.size()); }
    int GetBeamStemCount(int n) const;
    int GetBeamMainStave(int n, int* end) const;
    int GetBeamStart(int n, POINT* point) const;
    int GetBeamEnd(int n, POINT* point) const;
    CStaveParams& GetBeamStaveParams(int n);
    const CLocBeamPage& Beam(int n) const { return beams_[static_cast<std::size_t>(n)]; }
    // The first beam whose box meets RECT: RECT becomes the box, true.
    bool FindBeamAt(RECT* rect) const;
    CLocContainer* Container() const { return container_; }

    // The passes of CollectBeams, in order.
    void AddStemBeamLines();
    void AddCrossingStems();
    void MergeLines();
    void TrimToStems();
    void RemoveShortAndNested();
    void UnifyBeamThickness();
    void NotifyStems();
    void AttachStems();

private:
    CLocStem& StemOf(const CLocBeamPage::Slot& slot) const;
    CStaveParams& ParamsOf(int stave) const;
    int PageWidth() const;
    // Moves record N to its place by left x; its new index.
    int Reposition(int n);
    bool IsSecondaryLine(const CLocBeamPage& p, const CLocBeamPage& r) const;
    void ExtendToStems(CLocBeamPage& record) const;
    void Erase(int n) { beams_.erase(beams_.begin() + n); }

    CLocContainer* container_;
    std::vector<CLocBeamPage> beams_;
};
