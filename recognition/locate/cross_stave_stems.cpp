// Stems reaching towards a neighbouring stave are copied into its stem table before heads are
// searched, so that both staves look for heads along them; the post-processing keeps one copy.
#include <algorithm>

#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/stave_neighbours.h"

// ---------------------------------------------------------------- neighbours

bool StaveNeighbours::IsOssia(int s) const {
    return s >= 0 && s < count_ && records_[s] && IsOssiaStave(*records_[s]);
}

// Out-of-range indexes and null records give 0, so callers can pass s - 1 or s + 1 without
// checking the page's ends.
int StaveNeighbours::SplitFlags(int s) const {
    return s >= 0 && s < count_ && records_[s] ? records_[s]->splitFlags : 0;
}

// Lists the neighbours nearest first. With stave 1 an ossia between ordinary staves 0 and 2,
// Above(2) gives 1, 0 and Above(1) gives 0.
std::vector<int> StaveNeighbours::Above(int s) const {
    std::vector<int> staves;
    int k = s - 1;
    // the left half of a side-by-side system is no neighbour of the right half below it
    if (SplitFlags(k) & kSplitLeftLast)
        while (k >= 0 && (SplitFlags(k) & kSplitLeft)) --k;
    // An ossia links only to the nearest ordinary stave, passing over other ossias on the way.
    if (IsOssia(s)) {
        while (k >= 0 && IsOssia(k)) --k;
        if (k >= 0) staves.push_back(k);
        return staves;
    }
    for (; k >= 0; --k) {
        // Ossias are collected on the way to the first ordinary stave, which is included and ends
        // the walk.
        staves.push_back(k);
        if (!IsOssia(k)) break;
    }
    return staves;
}

std::vector<int> StaveNeighbours::Below(int s) const {
    std::vector<int> staves;
    int k = s + 1;
    if (k == count_ - 1 && (SplitFlags(k) & kSplitLeftLast) && (SplitFlags(k) & kSplitLeft)) return staves;
    if (IsOssia(s)) {
        while (k < count_ && IsOssia(k)) ++k;
        if (k < count_) staves.push_back(k);
    } else {
        for (; k < count_; ++k) {
            staves.push_back(k);
            if (!IsOssia(k)) break;
        }
    }
    // the first stave of a right half is another column of music
    staves.erase(std::remove_if(staves.begin(), staves.end(),
                                [&](int n) { return (SplitFlags(n) & kSplitRightFirst) != 0; }),
                 staves.end());
    return staves;
}

// Above and Below apply different split rules and need not mirror each other, so this joins
// Above(j) with each earlier stave whose Below lists j, without duplicates and nearest first.
std::vector<int> StaveNeighbours::Partners(int j) const {
    std::vector<int> staves = Above(j);
    for (int n = j - 1; n >= 0; --n) {
        const std::vector<int> below = Below(n);
        if (std::find(below.begin(), below.end(), j) != below.end() &&
            std::find(staves.begin(), staves.end(), n) == staves.end())
            staves.push_back(n);
    }
    std::sort(staves.begin(), staves.end(), [](int a, int b) { return a > b; });
    return staves;
}

// ---------------------------------------------------------------- the pass

void CLocContainer::CrossStaveStemPass() {
    // Counting stops at the first empty slot, so a table after a gap takes no part.
    int count = 0;
    while (count < kMaxStaves && stemTables_[count]) ++count;
    std::vector<const StaveRecord*> records(static_cast<std::size_t>(count), nullptr);
    // A stave that is not set up keeps a null record, which bars it both as a source and as a
    // target.
    for (int s = 0; s < count; ++s)
        if (stemTables_[s]->Params().IsSetUp()) records[s] = stemTables_[s]->Params().stave;
    const StaveNeighbours links(records.data(), count);

    for (int s = 0; s < count; ++s) {
        if (!records[s]) continue;
        CLocStemTable& table = *stemTables_[s];
        const CStaveParams& own = table.Params();
        const int H = own.Height();
        const std::vector<int> above = links.Above(s), below = links.Below(s);
        for (int i = 0; i < table.Count(); ++i) {
            CLocStem& stem = table.stems[i];
            if (stem.copied) continue;
            const int x = stem.stem.left, top = stem.stem.top, bottom = stem.stem.bottom;
            const int U = own.TopLineAt(x), B = U + H;
            // an ossia stave takes part only where the stem lies within it
            auto takesPart = [&](int n) {
                return !records[n] ? false
                                   : links.IsOssia(s) || !links.IsOssia(n) ||
                                         (x >= records[n]->startX && stem.stem.right <= records[n]->endX);
            };
            for (int n : above) {
                if (!takesPart(n)) continue;
                const CStaveParams& other = stemTables_[n]->Params();
                const int Hn = other.Height(), V = other.TopLineAt(x) + Hn;
                // V is the upper stave's bottom line. With U = 200, V = 100 and both heights 40,
                // the top must be above 150, and either the bottom above 220 or the top above 120.
                if (top < (U + V + 1) / 2 && (bottom < U + H / 2 || top < V + Hn / 2)) {
                    stemTables_[n]->InsertStemOrdered(stem);
                    break;
                }
            }
            // The flag was clear when this stem's turn began, so it is set here only if the
            // insertion above set it; such a stem is not offered downwards too.
            if (stem.copied) continue;
            for (int n : below) {
                if (!takesPart(n)) continue;
                const CStaveParams& other = stemTables_[n]->Params();
                const int Hn = other.Height(), O = other.TopLineAt(x);
                // Reaching down takes three tenths of the gap, not half. With B = 240, O = 340 and
                // heights 40, the bottom must be below 270, and either the top below 220 or the
                // bottom below 320.
                if (bottom > B + (3 * (O - B) + 5) / 10 && (top > B - H / 2 || bottom > O - Hn / 2)) {
                    stemTables_[n]->InsertStemOrdered(stem);
                    break;
                }
            }
        }
    }
}
