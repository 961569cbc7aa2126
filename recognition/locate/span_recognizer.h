#pragma once
// The slurs, ties, hairpins, tuplets and endings of a page: found stave by stave on the page as it
// was before recognised symbols were erased, kept in three lists, and emitted with the page.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "recognition/locate/arche_info.h"
#include "recognition/locate/ending.h"
#include "recognition/locate/triplet.h"
#include "recognition/stems/stave_params.h"

class CLocContainer;
class CRleImage;
class CScoreBuilder;
struct StaveList;
struct StaveRecord;

class CSpanRecognizer {
public:
    // Program settings, read at each test.
    static constexpr std::int32_t kEndingsSetting = 514;
    static constexpr std::int32_t kTripletsSetting = 517;
    static constexpr std::int32_t kImpliedTripletsSetting = 518;

    explicit CSpanRecognizer(CLocContainer* container);
    virtual ~CSpanRecognizer();
    CSpanRecognizer(const CSpanRecognizer&) = delete;
    CSpanRecognizer& operator=(const CSpanRecognizer&) = delete;

    // ---------------------------------------------------------------- the stage
    // (The scan and what it tries on a seed are virtual, so that a test can watch them.)
    // Searches every stave of STAVES on the container's run images; DATA is the caller's.
    void Recognize(StaveList* staves, void* data = nullptr);
    // The seed scan of one stave region (top-down, then bottom-up).
    virtual void ScanRegion(int left, int top, int right, int bottom);
    // Every symbol kind tried on one seed run (SEED's right exclusive, top == bottom).
    virtual void TraceSeed(const RECT& seed, bool fromTop);
    // Arcs and hairpins, tuplets and endings into the page score at BUILDER's cursor SLOT.
    void EmitAll(CScoreBuilder& builder, int slot);
    // Forgets what the page found.
    void Clear();
    CLocContainer* Container() const { return container_; }

    // ---------------------------------------------------------------- slurs and ties
    virtual void TraceArc(const RECT& seed, bool fromTop);
    void TraceStaveBowl(const RECT& seed);
    void TraceStaveCap(const RECT& seed);
    void TraceOuterBowl(const RECT& seed);
    void TraceOuterCap(const RECT& seed);
    // At most 0.4 of the seed's columns have a column run longer than 0.8 B at its row.
    bool IsThinSeed(const RECT& seed) const;
    // Files CANDIDATE unless it joins or duplicates a kept arc (which may absorb it); true when
    // it was appended.
    bool KeepArc(const CArcheInfo& candidate);
    // After all staves: bowls above the first stave with what nests in them, S shapes and loops.
    void RemoveArcPairs();
    // The two emission passes of the arcs and hairpins.
    void EmitArcs(CScoreBuilder& builder, int slot);

    // ---------------------------------------------------------------- hairpins
    virtual bool TraceHairpin1(const RECT& seed);
    virtual bool TraceHairpin2(const RECT& seed);

    // ---------------------------------------------------------------- tuplets
    // 1 and the digit's box in *RECT when it holds a 3.
    int FindDigitThree(RECT* rect, int side, const CStaveParams* params, bool widen);
    virtual void TraceTupletBracket(const RECT& seed);
    // True when ARC carried a 3 and so is a tuplet (the arc is then not kept).
    bool TraceArcTuplet(const CArcheInfo& arc);
    virtual void CompleteTuplets();
    virtual void FindBeamTuplets();
    // Inside a complete tuplet's box widened by 10 pixels.
    bool IsInCompleteTuplet(const RECT& rect) const;
    void EmitTuplets(CScoreBuilder& builder, int slot);

    // ---------------------------------------------------------------- endings
    virtual void TraceEnding(const RECT& seed);
    // The mean column-run length at row Y over X1..X2-1 (each capped at B); 0 without ink.
    int MeanLineThickness(int x1, int y, int x2, const CStaveParams& params) const;
    bool IsEndingCovered(const RECT& rect) const;
    void EmitEndings(CScoreBuilder& builder, int slot);

    // ---------------------------------------------------------------- shared
    // Follows the line of row Y outward from [*X1, *X2) through columns whose column run is
    // shorter than (2L) / 5 + 2, stepping to a neighbouring row where the row ends; *TOP gets
    // the highest row the line reaches. Without ink at (*X1, Y) nothing moves.
    void ExtendLine(int* x1, int y, int* x2, int* top) const;
    // The stave being scanned (or STAVE's) top and bottom line y at X.
    int TopLineAt(int x) const;
    int BottomLineAt(int x) const;
    int StaveTopLineAt(int stave, int x) const;
    int StaveBottomLineAt(int stave, int x) const;
    // Stave STAVE's parameters (from its stem table), or null.
    const CStaveParams* StaveParamsOf(int stave) const;
    static bool SettingOn(std::int32_t id);

    // The values of the stave being scanned: stave height, hollow head width, beam thickness,
    // line spacing and column-count threshold.
    int H() const { return params_.Height(); }
    int W() const { return params_.HollowWidth(); }
    int B() const { return params_.BeamThickness(); }
    int S() const;
    int L() const;
    const CStaveParams& Params() const { return params_; }
    const CRleImage& Image() const;
    int StaveIndex() const { return staveIndex_; }
    int StaveCount() const { return staveCount_; }
    const StaveList* Staves() const { return staves_; }

    const std::vector<std::unique_ptr<CArcheInfo>>& Arcs() const { return arcs_; }
    const std::vector<std::unique_ptr<CTriplet>>& Triplets() const { return triplets_; }
    const std::vector<std::unique_ptr<CEnding>>& Endings() const { return endings_; }
    std::vector<std::unique_ptr<CArcheInfo>>& Arcs() { return arcs_; }
    std::vector<std::unique_ptr<CTriplet>>& Triplets() { return triplets_; }
    std::vector<std::unique_ptr<CEnding>>& Endings() { return endings_; }

    // For tests: scan with the parameters of stave STAVE of STAVES as Recognize would.
    void SelectStave(StaveList* staves, int stave);

private:
    CStaveParams params_;
    const StaveRecord* stave_ = nullptr;
    StaveList* staves_ = nullptr;
    int staveIndex_ = 0;
    int staveCount_ = 0;
    std::vector<std::unique_ptr<CArcheInfo>> arcs_;
    std::vector<std::unique_ptr<CTriplet>> triplets_;
    std::vector<std::unique_ptr<CEnding>> endings_;
    CLocContainer* container_;
    int minimumOverhang_ = 0;
    void* data_ = nullptr;
};
