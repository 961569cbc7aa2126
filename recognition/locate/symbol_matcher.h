#pragma once
// The symbol matcher of one sign-recogniser run: fits a candidate rectangle to its ink, computes
// its shape features once, asks every dynamics and pedal kind of the container for a cost and
// files the candidate with the cheapest kind below the threshold. A candidate already tried on its
// stave, or meeting a mark already filed, is refused unscored.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "recognition/locate/symbol_kinds.h"
#include "recognition/locate/symbol_shape_tests.h"

class CLocContainer;
class CPageRecognizer;
class CRleImage;

// Program setting: pedal marks are recognised.
inline constexpr std::int32_t kPedalsSetting = 522;

class CSymbolMatcher {
public:
    static constexpr int kThreshold = 80;
    static constexpr int kKinds = 15;

    // Binds every kind of CONTAINER to the page's staves and the matcher's profile buffer.
    CSymbolMatcher(const CRleImage& rle, const CPageRecognizer& page, CLocContainer& container);
    virtual ~CSymbolMatcher();  // clears the tried list
    CSymbolMatcher(const CSymbolMatcher&) = delete;
    CSymbolMatcher& operator=(const CSymbolMatcher&) = delete;

    // True when RECT on STAVE was filed with a kind (the item carries the fitted rectangle).
    bool Match(const RECT& rect, int stave);

    // The features of the candidate being scored.
    const SymbolFeatures& Features() const { return features_; }
    // The features of RECT (right and bottom exclusive).
    SymbolFeatures ComputeFeatures(const RECT& rect) const;
    const CSymbolShapeTests& Shapes() const { return shapes_; }

    int Tries() const { return tries_; }
    int Repeats() const { return repeats_; }
    const CLocMgr& Tried() const { return tried_; }

protected:
    // The kinds in the order they are asked: pppp, ppp, pp, p, mp, fp, mf, f, ff, fff, ffff, sf,
    // sfz, Ped, star (the container's).
    virtual std::array<CSymbol*, kKinds> Kinds() const;

private:
    // Whether a kind holds an item meeting RECT.
    bool AnyKindMeets(const RECT& rect) const;
    // Asks KINDS [FIRST, END) for RECT on STAVE; a lower cost than *BEST makes the kind *WINNER.
    void Ask(int first, int end, const RECT& rect, int stave, int* best, CSymbol** winner);
    // Takes every item meeting RECT out of the kinds.
    void RemoveMeeting(const RECT& rect);

    const CRleImage& rle_;
    const CPageRecognizer& page_;
    CSymbol tried_;
    int tries_ = 0;
    int repeats_ = 0;
    std::vector<std::int16_t> profile_;
    CSymbolShapeTests shapes_;
    SymbolFeatures features_;
    CLocContainer& container_;
};
