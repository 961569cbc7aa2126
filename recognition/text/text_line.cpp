/*
 * Gathers characters into a line and corrects look-alike marks from their place on it. The
 * constructor seeds the line from its first character; AddChar then updates the height and gap
 * clusters, the mean sizes, the baseline points and the case sums, on which EstimateHeight,
 * BaselineAt and the fixes draw. Each cluster is a running mean with a count, so no single values
 * are kept. The fixes change the character passed in and leave the line as it is.
 */
#include "recognition/text/text_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/text/picture_interface.h"

namespace {

constexpr const char* kCapitals = "ABEFGHKMNRTY";
constexpr const char* kXHeight = "aemn";
constexpr const char* kDescenders = "qypjgJQ";

// One value into two clusters of means LO <= HI (counts NLO, NHI); each new mean is truncated.
template <typename Mean>
void Cluster(Mean& lo, int& nLo, Mean& hi, int& nHi, int v) {
    auto mean2 = [](double a, int na, double b, int nb) { return std::trunc((na * a + nb * b) / (na + nb)); };
    auto addLo = [&] {
        if (nLo == 0) {
            lo = v;
            nLo = 1;
        } else {
            lo = static_cast<Mean>(mean2(lo, nLo, v, 1));
            ++nLo;
        }
    };
    auto addHi = [&] {
        hi = static_cast<Mean>(mean2(hi, nHi, v, 1));
        ++nHi;
    };
    // A value beyond either mean joins the nearer cluster if it lies closer to it than the means
    // lie to each other; otherwise the two merge and it starts a new one. Means 10 and 20 with two
    // values each, given 35, become 15 with four and 35 with one.
    const double d = hi - lo;
    if (v > hi) {
        if (d > v - hi) {
            addHi();
        } else {
            lo = nLo == 0 ? hi : static_cast<Mean>(mean2(lo, nLo, hi, nHi));
            nLo += nHi;
            hi = v;
            nHi = 1;
        }
    } else if (v < lo) {
        if (d > lo - v) {
            addLo();
        } else {
            hi = static_cast<Mean>(mean2(lo, nLo, hi, nHi));
            nHi += nLo;
            lo = v;
            nLo = 1;
        }
    } else if (v - lo < hi - v) {
        addLo();
    } else {
        addHi();
    }
}

}  // namespace

CTextLine::CTextLine(const CTextChar& c) {
    lastText = c.text;
    left = c.left;
    top = c.top;
    right = c.right;
    bottom = c.bottom;
    // x = 0 marks point 1 as holding only a height, until a letter without a descender supplies a
    // real place.
    base1 = {0, c.bottom};
    base2 = {0, 0};
    const int h = c.Height(), w = c.Width();
    if (HoldsOneOf(c.text, " .,-_")) {
        start = {-1, -1};
    } else if (c.status == 1) {
        meanHeight = h;
        meanWidth = w;
        referenceCount = 1;
        start = {c.left, c.top};
        if (!HoldsOneOf(c.text, kDescenders)) base1 = {(c.left + c.right) / 2, c.bottom};
    }
    CountCase(c);
}

void CTextLine::CountCase(const CTextChar& c) {
    if (HoldsOneOf(c.text, kCapitals)) {
        ++capitalCount;
        capitalSum += c.Height();
    } else if (HoldsOneOf(c.text, kXHeight)) {
        ++xHeightCount;
        xHeightSum += c.Height();
    }
}

void CTextLine::Reset() {
    lastText.clear();
    id = 0;
    g0 = g1 = 0;
    nSmall = nLarge = 0;
    lo = hi = nLo = nHi = 0;
    meanWidth = meanHeight = referenceCount = 0;
    capitalSum = capitalCount = xHeightSum = xHeightCount = 0;
    start = {-1, -1};
}

void CTextLine::AddHeight(int v) {
    if (v <= 7) return;
    // A mean of 0 stands for an empty cluster; the first height goes to the high one.
    if (hi == 0) {
        hi = v;
        ++nHi;
        return;
    }
    if (lo == 0) {
        if (v > hi) {
            lo = hi;
            hi = v;
        } else {
            lo = v;
        }
        ++nLo;
    }
    Cluster(lo, nLo, hi, nHi, v);
}

void CTextLine::AddGap(int v) {
    if (g1 == 0) {
        g1 = v;
        ++nLarge;
        return;
    }
    if (g0 == 0 && v != g1) {
        if (v > g1) {
            g0 = g1;
            g1 = v;
        } else {
            g0 = v;
        }
        ++nSmall;
    }
    Cluster(g0, nSmall, g1, nLarge, v);
}

// Runs before AddChar tests the status, so a rejected stroke turned into an apostrophe or comma
// goes on as accepted. On a line from 0 to 40, a stroke from 2 to 12 has its middle, 7, nearer the
// top than the line's middle, 20.
void CTextLine::FixApostropheComma(CTextChar& c) const {
    const int cy = (c.top + c.bottom) / 2, mid = (top + bottom) / 2;
    const int h = c.Height(), w = c.Width();
    // h / w compared without dividing: a stroke one pixel wide has w = 0
    if (std::abs(cy - mid) > std::abs(cy - top)) {
        if (h > 1.5 * w && h <= 0.8 * meanHeight) {
            c.text = "'";
            c.status = 1;
        }
    } else if (std::abs(cy - mid) > std::abs(cy - bottom)) {
        if (h >= 1.5 * w && h <= 0.8 * meanHeight) {
            c.text = ",";
            c.status = 1;
        }
    }
}

void CTextLine::AddChar(CTextChar& c) {
    FixApostropheComma(c);
    c.lineId = id;
    const int n = referenceCount;
    // Only the right edge moves here, so the next gap is measured from this character.
    if (c.status != 1 || c.text == " ") {
        right = c.right;
        return;
    }
    lastText = c.text;
    const int h = c.Height(), w = c.Width();
    if (!HoldsOneOf(c.text, " _-.,'") && !HoldsOneOf(c.text, "()?!/=:;#$&")) {
        AddHeight(h);
        if (!HoldsOneOf(c.text, kDescenders)) {
            const TextPoint p{(c.left + c.right) / 2, c.bottom};
            // The first letter fills point 1 and later ones move point 2, so the baseline spans
            // the first to the newest.
            if (base1.x == base2.x)
                base1 = p;
            else
                base2 = p;
        }
    }
    const int gap = c.left - right;
    // The cap of 20 keeps one wide space from pulling the mean far; the gap must be taken before
    // right moves on.
    if (gap > 0) AddGap(std::min(gap, 20));
    right = std::max(right, c.right);
    CountCase(c);
    if (!HoldsOneOf(c.text, "iIl -.',") && h > 4) {
        meanHeight = (meanHeight * n + h) / (n + 1);
        meanWidth = (meanWidth * n + w) / (n + 1);
        // The vertical range follows the latest reference character instead of growing, so the
        // position tests compare with that character's rows.
        top = c.top;
        bottom = c.bottom;
        referenceCount = n + 1;
    }
    if (start.x < 0 && !HoldsOneOf(c.text, " .,-_")) start = {c.left, c.top};
}

// Prefers the capitals' mean, then the high cluster if it stands more than a fifth above the low
// one, then the scaled overall mean: 30 gives 31.07 and so 31.
int CTextLine::EstimateHeight() const {
    if (capitalCount > 0 && capitalSum / capitalCount < 2 * hi)
        return RoundByDigits(capitalSum / capitalCount);
    if (nHi > 0 && hi > 1.2 * lo) return RoundByDigits(hi);
    return RoundByDigits(meanHeight * 1.029 + 0.2);
}

double CTextLine::BaselineAt(int x) const {
    if (x == -1 || !HasTwoPointBaseline()) return base1.y;
    return base1.y + static_cast<double>((base2.y - base1.y) * (x - base1.x)) / (base2.x - base1.x);
}

TextPoint CTextLine::GetStart() const { return start.x >= 0 ? start : TextPoint{left, top}; }

int CTextLine::OnBaseline(const CTextChar& c) const {
    const int h = c.Height();
    double b;
    if (HasPoint2()) {
        b = BaselineAt((c.left + c.right) / 2);
    } else if (base1.x != 0) {
        b = base1.y;
    } else {
        const int cy = (c.top + c.bottom) / 2, mid = (top + bottom) / 2;
        if (!(std::abs(cy - bottom) < std::abs(cy - mid))) return -1;
        return std::abs(c.bottom - bottom) < h ? 1 : 0;
    }
    // With the baseline at 100, a mark 4 high passes with its bottom at 97 and fails at 96; there
    // is no limit below the line.
    return c.bottom > b - h ? 1 : 0;
}

void CTextLine::FixUnderscore(CTextChar& c) const {
    if (c.text == "-" && OnBaseline(c) == 1) c.text = "_";
}

void CTextLine::FixFullStop(CTextChar& c) const {
    if (c.text != ".") return;
    const int verdict = OnBaseline(c);
    // An undecided -1 keeps the full stop.
    if (verdict == 0) c.text = " ";
}

void CTextLine::FixCapitalP(CTextChar& c) const {
    if (c.text != "p" || referenceCount < 2) return;
    const int h = c.Height();
    bool upper;
    // A lowercase p hangs below the baseline, so a bottom less than 5 pixels under it means a
    // capital.
    if (HasPoint2())
        upper = BaselineAt((c.left + c.right) / 2) + 5 > c.bottom;
    else if (base1.x != 0)
        upper = c.bottom < base1.y + 5;
    else
        upper = std::abs(c.bottom - bottom) < 0.1 * h;
    if (upper) c.text = "P";
}
