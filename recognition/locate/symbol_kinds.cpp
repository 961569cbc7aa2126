// The dynamics and pedal kinds: their references, gates and letter tests, and their emission.
#include "recognition/locate/symbol_kinds.h"

#include <algorithm>
#include <cmath>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/symbol_matcher.h"

// The plain p of CDynamicP, id 16510, has no case of its own and gets its 5 from the default.
int DynamicsCode(std::int32_t toolId) {
    switch (toolId) {
        case 16508:
            return 3;
        case 16509:
            return 4;
        case 16511:
            return 6;
        case 16512:
            return 7;
        case 16513:
            return 8;
        case 16514:
            return 9;
        case 16515:
            return 10;
        case 16554:
            return 13;
        case 16555:
            return 14;
        case 16558:
            return 15;
        default:
            return 5;
    }
}

int CSymbol::Spacing(int stave) const {
    // The 0 also covers a missing stave list. Every ScoreCandidate here turns a spacing of 0 into
    // no match before it looks at the features.
    if (!staves_ || stave < 0 || stave >= staves_->count || stave >= kMaxStaves) return 0;
    return staves_->staves[stave].spacing;
}

double CSymbol::Distance(const SymbolFeatures& features) const {
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
        // A plain Euclidean distance over six unweighted features. Against the pp references, a
        // candidate off by 30 in the first and 40 in the second lies at 50, inside the tolerance
        // of 60.
        const double d = features.f[std::size_t(k)] - references_[std::size_t(k)];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void CDynamicSymbol::EmitItem(int i, CScoreBuilder& builder, int slot) {
    // The index is checked before GetItem's result is dereferenced.
    CheckIndex(i);
    builder.AddDynamic(slot, GetItem(i)->rect, DynamicsCode(ToolId()));
}

void CPedalSymbol::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    // The kind follows the class of the object and not its tool id, so a new pedal class would be
    // emitted as 0 unless it derives from CPedalPed.
    builder.AddPedal(slot, GetItem(i)->rect, dynamic_cast<const CPedalPed*>(this) ? 1 : 0);
}

namespace {

// Held as doubles so that gates such as 2.4 spacings are not cut to whole pixels.
struct Size {
    double w, h, s;
};

Size SizeOf(const RECT& r, int s) {
    return Size{double(r.right - r.left), double(r.bottom - r.top), double(s)};
}

// The distance of FEATURES to REFERENCES, F4..F6 all compared with the fourth reference.
double DistanceOnFourth(const SymbolFeatures& features, const CSymbol::References& references) {
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
        // The index stops at 3, so the fifth and sixth references are not read. A candidate equal
        // to the sf references in all six features still lies at about 20.2, from 17 and 11
        // squared.
        const double d = features.f[std::size_t(k)] - references[std::size_t(std::min(k, 3))];
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace

CDynamicPP::CDynamicPP(CLocContainer* c) : CDynamicSymbol(c, 16509, {290, 163, 21, 8, 0, 1}, 60) {}

int CDynamicPP::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // At a spacing of 10 the mark must be at least 24 wide and 14 high.
    if (z.s <= 0 || !(z.w >= 2.4 * z.s && z.h >= 1.4 * z.s)) return -1;
    const double d = Distance(m.Features());
    // Compared before truncation, so 60.4 fails a tolerance of 60. Leaving here also spares the
    // letter tests, which are evaluated before Cost is entered.
    if (d > Tolerance()) return -1;
    const int s = Spacing(stave);
    // The right half must read as a p by itself, and so must the part PPLeftPart cuts out. For a
    // rectangle from 100 to 130 the right half starts at 115.
    const RECT right{(r.left + r.right) / 2, r.top, r.right, r.bottom};
    return Cost(d, m.Shapes().PTest(right, s) && m.Shapes().PTest(m.Shapes().PPLeftPart(r), s));
}

CDynamicP::CDynamicP(CLocContainer* c) : CDynamicSymbol(c, 16510, {265, 136, 66, 21, 0, 7}, 60) {}

int CDynamicP::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // The width range overlaps that of pp: at a spacing of 10 a mark 26 wide passes both size
    // gates, and distance and letter tests must tell them apart. A sixth feature of 0 rules out a
    // p at once.
    if (z.s <= 0 || !(z.w >= z.s && z.h >= 1.4 * z.s && z.w < 2.8 * z.s && m.Features().f[5] != 0)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().PTest(r, Spacing(stave)));
}

CDynamicMP::CDynamicMP(CLocContainer* c) : CDynamicSymbol(c, 16511, {287, 178, 59, 12, 0, 1}, 50) {}

int CDynamicMP::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // At a spacing of 10 this allows widths from 26 to 38 and heights from 15 up.
    if (z.s <= 0 || !(z.w >= 2.6 * z.s && z.h >= 1.5 * z.s && z.w <= 3.8 * z.s)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    const int s = Spacing(stave);
    const RECT right{(r.left + r.right) / 2, r.top, r.right, r.bottom};
    // The m is looked for in the whole rectangle, the p in its right half only.
    return Cost(d, m.Shapes().MTest(r, s) && m.Shapes().PTest(right, s));
}

CDynamicFP::CDynamicFP(CLocContainer* c) : CDynamicSymbol(c, 16558, {257, 85, 64, 27, 1, 7}, 55) {}

int CDynamicFP::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // The same size gate as for mf, so only the references, the tolerance and the letter tests
    // separate the two kinds.
    if (z.s <= 0 || !(z.w >= 2 * z.s && z.h >= 2 * z.s)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().FpSplitTest(r, Spacing(stave)));
}

CDynamicMF::CDynamicMF(CLocContainer* c) : CDynamicSymbol(c, 16512, {253, 137, 88, 28, 1, 6}, 62) {}

int CDynamicMF::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    if (z.s <= 0 || !(z.w >= 2 * z.s && z.h >= 2 * z.s)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    const int s = Spacing(stave);
    // Both letter tests get the whole rectangle; the mark is not halved here as it is for pp and
    // mp.
    return Cost(d, m.Shapes().MTest(r, s) && m.Shapes().FTest(r, s));
}

CDynamicF::CDynamicF(CLocContainer* c) : CDynamicSymbol(c, 16513, {297, 259, 23, 24, 0, 12}, 50) {}

int CDynamicF::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // At a spacing of 10 an f is at least 10 wide and 20 to 40 high, and its width stays below one
    // and a half times its height: under 45 for a height of 30.
    if (z.s <= 0 || !(z.s <= z.w && 2 * z.s <= z.h && z.h <= 4 * z.s && z.w < 1.5 * z.h)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().SingleFTest(r, Spacing(stave)));
}

namespace {
// An ff may resemble either of two reference sets, and the nearer one counts.
constexpr CSymbol::References kFFFirst{265, 156, 11, 12, 0, 4};
constexpr CSymbol::References kFFSecond{250, 164, 11, 10, 0, 0};
}  // namespace

CDynamicFF::CDynamicFF(CLocContainer* c) : CDynamicSymbol(c, 16514, kFFSecond, 25) {}

int CDynamicFF::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    if (z.s <= 0 || !(z.w >= 2 * z.s && z.h >= 2.1 * z.s && z.w <= 1.5 * z.h)) return -1;
    // The letter test comes first here, so Cost is told below that the tests have passed.
    if (!m.Shapes().DoubleFTest(r, m.Features().black)) return -1;
    // Distance reads the object's own references, so they are swapped for each measurement and end
    // on the second set, as the constructor left them. The object changes during the call, so one
    // instance must not score two candidates at once.
    SetReferences(kFFFirst);
    const double first = Distance(m.Features());
    SetReferences(kFFSecond);
    const double d = std::min(first, Distance(m.Features()));
    // Cost alone applies the tolerance of 25. Distances of 30.2 and 18.7 give 18, while two
    // distances above 25 give -1.
    return Cost(d, true);
}

CDynamicSF::CDynamicSF(CLocContainer* c) : CDynamicSymbol(c, 16516, {262, 170, 59, 17, 0, 6}, 60) {}

int CDynamicSF::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    if (z.s <= 0 || !(z.w >= 2 * z.s && z.h >= 2 * z.s)) return -1;
    // Both sf and sfz measure against the fourth reference for the last three features, so their
    // tolerances are not comparable with those of the kinds using Distance.
    const double d = DistanceOnFourth(m.Features(), GetReferences());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().SfTest(r, Spacing(stave)));
}

CDynamicSFZ::CDynamicSFZ(CLocContainer* c) : CDynamicSymbol(c, 16517, {285, 158, 34, 11, 0, 2}, 20) {}

int CDynamicSFZ::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    if (z.s <= 0 || !(z.w >= 2.8 * z.s && z.h >= 2.8 * z.s)) return -1;
    // No letter test backs this kind; the size gate and the tolerance of 20 decide alone.
    return Cost(DistanceOnFourth(m.Features(), GetReferences()), true);
}

CPedalPed::CPedalPed(CLocContainer* c) : CPedalSymbol(c, 16532, {278, 167, 25, 13, 0, 5}, 45) {}

int CPedalPed::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // The narrowest gate of all the kinds, closed on each side: at a spacing of 10, 29 to 38 wide
    // and 17 to 23 high in whole pixels.
    if (z.s <= 0 || !(2.9 * z.s <= z.w && z.w <= 3.8 * z.s && 1.62 * z.s <= z.h && z.h <= 2.3 * z.s))
        return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().PedTest(r, stave, Spacing(stave)));
}

CPedalStar::CPedalStar(CLocContainer* c) : CPedalSymbol(c, 16533, {227, 8, 5, 2, 0, 0}, 35) {}

int CPedalStar::ScoreCandidate(const RECT& r, int stave, const CSymbolMatcher& m) {
    const Size z = SizeOf(r, Spacing(stave));
    // Only a lower limit, 7 by 7 at a spacing of 10, so larger shapes are left to the distance and
    // to StarTest, which also gets the count of black pixels.
    if (z.s <= 0 || !(z.w >= 0.7 * z.s && z.h >= 0.7 * z.s)) return -1;
    const double d = Distance(m.Features());
    if (d > Tolerance()) return -1;
    return Cost(d, m.Shapes().StarTest(r, m.Features().black, Spacing(stave)));
}
