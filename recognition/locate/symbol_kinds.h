#pragma once
// The dynamics and pedal marks the symbol matcher files: one manager per kind, each a rectangle
// manager that scores candidates against its shape. Matching and the kinds' emission come with the
// matcher; until then no kind matches and none emits.
#include "recognition/locate/loc_mgr.h"

class CLocContainer;

class CSymbol : public CLocMgr {
public:
    explicit CSymbol(CLocContainer* container) : container_(container) {}
    // The match cost of RECT on STAVE (0 or more, lower is better); -1 for no match.
    virtual int ScoreCandidate(const RECT& /*rect*/, int /*stave*/) { return -1; }
    CLocContainer* Container() const { return container_; }

private:
    CLocContainer* container_;
};

class CDynamicSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
};

class CPedalSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
};

#define LY_SYMBOL_KIND(Name, Base) \
    class Name : public Base {     \
    public:                        \
        using Base::Base;          \
    };
LY_SYMBOL_KIND(CPedalPed, CPedalSymbol)
LY_SYMBOL_KIND(CPedalStar, CPedalSymbol)
LY_SYMBOL_KIND(CDynamicPPPP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicPPP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicPP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicMP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFP, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicMF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFFF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicFFFF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicSF, CDynamicSymbol)
LY_SYMBOL_KIND(CDynamicSFZ, CDynamicSymbol)
#undef LY_SYMBOL_KIND
