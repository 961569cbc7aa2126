// The symbol matcher: one candidate fitted, featured and offered to every kind.
#include "recognition/locate/symbol_matcher.h"

#include <algorithm>

#include "operations/properties.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/shape_moments.h"
#include "recognition/locate/loc_container.h"

namespace {

// V x 1000 truncated, kept within what an int holds.
int Thousandths(double v) {
    // The bounds are tested before the conversion because converting an out-of-range double to int
    // is undefined. The negated comparison also sends NaN to the lower bound. For example, 0.2896
    // gives 289.
    const double t = v * 1000;
    if (!(t > -1e9)) return -1000000000;
    if (t > 1e9) return 1000000000;
    return int(t);
}

// Kinds() indexes.
constexpr int kPP = 2, kP = 3, kMP = 4, kFP = 5, kSFZ = 12, kPed = 13, kStar = 14;

}  // namespace

CSymbolMatcher::CSymbolMatcher(const CRleImage& rle, const CPageRecognizer& page, CLocContainer& container)
    : rle_(rle),
      page_(page),
      tried_(&container),
      profile_(std::size_t(std::max(rle.Page().width, rle.Page().height)) + 16, 0),
      shapes_(rle, page),
      container_(container) {
    // The kinds keep using one shared buffer, so profile_ must keep its size and storage after
    // this point.
    for (CSymbol* kind : CSymbolMatcher::Kinds()) kind->Bind(page.Staves(), profile_.data());
    tried_.Bind(page.Staves(), profile_.data());
}

CSymbolMatcher::~CSymbolMatcher() { tried_.Clear(); }

// The positions here are what kPP to kStar and the ranges passed to Ask rely on; moving an entry
// means changing those too.
std::array<CSymbol*, CSymbolMatcher::kKinds> CSymbolMatcher::Kinds() const {
    CLocContainer& c = container_;
    return {&c.PPPP(), &c.PPP(), &c.PP(),   &c.P(),  &c.MP(),  &c.FP(),  &c.MF(),     &c.F(),
            &c.FF(),   &c.FFF(), &c.FFFF(), &c.SF(), &c.SFZ(), &c.Ped(), &c.PedStar()};
}

SymbolFeatures CSymbolMatcher::ComputeFeatures(const RECT& r) const {
    CShapeMoments moments(&rle_);
    moments.Compute(r.left, r.top, r.right, r.bottom);
    SymbolFeatures out;
    out.f = {Thousandths(moments.GetSum()),  Thousandths(moments.Hu2Root()), Thousandths(moments.Hu3Root()),
             Thousandths(moments.Hu4Root()), Thousandths(moments.Hu5Root()), Thousandths(moments.Hu6Root())};
    out.black = moments.inkCount;
    return out;
}

bool CSymbolMatcher::AnyKindMeets(const RECT& rect) const {
    // star before Ped, as the kinds are asked otherwise
    const auto kinds = Kinds();
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kStar, kPed}) {
        // Each kind gets a fresh copy, since FindOverlapping takes a pointer it could write
        // through.
        RECT r = rect;
        if (kinds[std::size_t(i)]->FindOverlapping(&r)) return true;
    }
    return false;
}

void CSymbolMatcher::Ask(int first, int end, const RECT& rect, int stave, int* best, CSymbol** winner) {
    const auto kinds = Kinds();
    for (int i = first; i < end; ++i) {
        CSymbol* kind = kinds[std::size_t(i)];
        const int cost = kind->ScoreCandidate(rect, stave, *this);
        // A negative cost drops the kind. The comparison is strict, so on a tie the kind asked
        // earlier keeps the candidate.
        if (cost >= 0 && cost < *best) {
            *best = cost;
            *winner = kind;
        }
    }
}

void CSymbolMatcher::RemoveMeeting(const RECT& rect) {
    // Items are walked from the last to the first so that a removal does not shift those still to
    // be visited. Rectangles that merely share an edge count as meeting.
    for (CSymbol* kind : Kinds())
        for (int i = kind->GetCount() - 1; i >= 0; --i) {
            const RECT& r = kind->GetItem(i)->rect;
            if (r.left <= rect.right && rect.left <= r.right && r.top <= rect.bottom && rect.top <= r.bottom)
                kind->RemoveItem(i);
        }
}

bool CSymbolMatcher::Match(const RECT& rect, int stave) {
    ++tries_;
    if (tried_.HasItemContaining(rect, stave)) {
        ++repeats_;
        return false;
    }
    if (AnyKindMeets(rect)) return false;
    RECT fitted = rect;
    if (!shapes_.FitCandidate(&fitted, stave)) {
        // The failed rectangle is remembered as the fitting left it, so a later candidate inside
        // it is refused at the top.
        tried_.AddSymbolItem(stave, fitted);
        return false;
    }
    // Fitting may have grown the rectangle into a filed mark, so the check is repeated.
    if (AnyKindMeets(fitted)) return false;
    tried_.AddSymbolItem(stave, fitted);
    // This must precede Ask: the kinds receive the matcher itself, and Features() has to describe
    // the rectangle being scored.
    features_ = ComputeFeatures(fitted);

    int best = kThreshold;
    CSymbol* winner = nullptr;
    Ask(0, kMP, fitted, stave, &best, &winner);
    if (winner == Kinds()[kP]) {
        // A p may be the right letter of a pp, mp or fp: the rectangle widened to the left by its
        // own width is scored as those. The letters filed on their own there give way to it.
        RECT wide{2 * fitted.left - fitted.right, fitted.top, fitted.right, fitted.bottom};
        shapes_.FitCandidate(&wide, stave);
        const SymbolFeatures own = features_;
        features_ = ComputeFeatures(wide);
        int wideBest = kThreshold;
        CSymbol* wideWinner = nullptr;
        Ask(kPP, kPP + 1, wide, stave, &wideBest, &wideWinner);
        Ask(kMP, kFP + 1, wide, stave, &wideBest, &wideWinner);
        // The narrow rectangle's features come back because the remaining kinds are asked about it
        // when no wide kind wins.
        features_ = own;
        if (wideWinner) {
            // Clearing comes before filing; the other way round the new item would be removed as
            // well.
            RemoveMeeting(wide);
            wideWinner->AddSymbolItem(stave, wide);
            return true;
        }
    }
    // The best cost carries over, so these kinds must beat the one already found among the first
    // four.
    Ask(kMP, kSFZ + 1, fitted, stave, &best, &winner);
    if (ly::ProgramSettingBoolOr(kPedalsSetting, false)) Ask(kPed, kStar + 1, fitted, stave, &best, &winner);
    if (winner && best < kThreshold) {
        winner->AddSymbolItem(stave, fitted);
        return true;
    }
    return false;
}
