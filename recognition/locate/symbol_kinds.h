#pragma once
// The dynamics and pedal marks the symbol matcher files: one manager per kind, each a rectangle
// manager (key: the page-wide stave number) that also scores candidates against its shape: six
// reference shape features, a tolerance on their distance, a size gate in line spacings and the
// letter tests of its mark. Four kinds (pppp, ppp, fff, ffff) never match; sf and sfz are filed
// but never emitted.
#include <array>
#include <cstdint>

#include "recognition/locate/loc_mgr.h"

class CLocContainer;
class CSymbolMatcher;
struct StaveList;

// The features of a candidate: F1..F6 (the sum and the roots of Hu's invariants of its shape
// moments, times 1000, truncated) and its black pixels.
struct SymbolFeatures {
    std::array<int, 6> f{};
    int black = 0;
};

// The score's dynamics code of a palette tool id: 16508 ppp 3, 16509 pp 4, 16511 mp 6,
// 16512 mf 7, 16513 f 8, 16514 ff 9, 16515 fff 10, 16554 pppp 13, 16555 ffff 14, 16558 fp 15;
// every other id 5 (p).
int DynamicsCode(std::int32_t toolId);

class CSymbol : public CLocMgr {
public:
    static constexpr int kDefaultTolerance = 20;
    using References = std::array<int, 6>;

    explicit CSymbol(CLocContainer* container, std::int32_t toolId = 0, const References& references = {},
                     int tolerance = kDefaultTolerance)
        : toolId_(toolId), references_(references), tolerance_(tolerance), container_(container) {}

    // The page's staves (their spacing) and the matcher's profile buffer; not owned.
    void Bind(const StaveList* staves, std::int16_t* profile) {
        staves_ = staves;
        profile_ = profile;
    }
    // The match cost of RECT (fitted) on STAVE with MATCHER's features (0 or more, lower is
    // better); -1 for no match.
    virtual int ScoreCandidate(const RECT& /*rect*/, int /*stave*/, const CSymbolMatcher& /*matcher*/) {
        return -1;
    }

    std::int32_t ToolId() const { return toolId_; }
    const References& GetReferences() const { return references_; }
    int Tolerance() const { return tolerance_; }
    std::int16_t* ProfileBuffer() const { return profile_; }
    CLocContainer* Container() const { return container_; }
    // The line spacing of STAVE; 0 when the page does not hold it.
    int Spacing(int stave) const;
    // The distance of FEATURES to the references.
    double Distance(const SymbolFeatures& features) const;

protected:
    void SetReferences(const References& references) { references_ = references; }
    // The cost of a candidate at distance D that passed its gate: -1 above the tolerance or when
    // TESTS failed, else D truncated.
    int Cost(double d, bool tests) const { return d > tolerance_ || !tests ? -1 : int(d); }

private:
    const StaveList* staves_ = nullptr;
    std::int16_t* profile_ = nullptr;
    std::int32_t toolId_;
    References references_;
    int tolerance_;
    CLocContainer* container_;
};

// A dynamics mark: emitted as a dynamics chunk with the code of its tool id.
class CDynamicSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

// A pedal mark: Ped (pedal kind 1) or the release star (0).
class CPedalSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

#define LY_SYMBOL_KIND(Name, Base)                                                               \
    class Name : public Base {                                                                   \
    public:                                                                                      \
        explicit Name(CLocContainer* container);                                                 \
        int ScoreCandidate(const RECT& rect, int stave, const CSymbolMatcher& matcher) override; \
    };
LY_SYMBOL_KIND(CPedalPed, CPedalSymbol)
LY_SYMBOL_KIND(CPedalStar, CPedalSymbol)
LY_SYMBOL_KIND(CDynamicPP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicMP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicMF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicSF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicSFZ, CDynamicSymbol)
#undef LY_SYMBOL_KIND

// The kinds that never match.
#define LY_SYMBOL_NEVER(Name)                 \
    class Name : public CDynamicSymbol {      \
    public:                                   \
        using CDynamicSymbol::CDynamicSymbol; \
    };
LY_SYMBOL_NEVER(CDynamicPPPP)
LY_SYMBOL_NEVER(CDynamicPPP)
LY_SYMBOL_NEVER(CDynamicFFF)
LY_SYMBOL_NEVER(CDynamicFFFF)
#undef LY_SYMBOL_NEVER
