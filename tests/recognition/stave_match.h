#pragma once
// Found staves against engraved ones: which engraved staves were found, and how far the found
// lines, spacing and ends lie from the engraved ones.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "recognition/driver/stave_list.h"
#include "tests/recognition/engraved_staves.h"

namespace lytest {

struct StaveMatch {
    int engraved = 0;
    int found = 0;
    int matched = 0;          // engraved staves found (each by one found stave)
    double worstLine = 0;     // the largest distance of a traced line from its engraved row
    double worstSpacing = 0;  // of a found stave's spacing from the engraved one
    double worstStart = 0;    // signed: the found start left (-) or right (+) of the engraved one
    double worstEnd = 0;
    std::vector<int> missed;  // engraved staves not found
    std::vector<int> extra;   // found staves that are no engraved stave
};

// The found stave S against the engraved stave E: the largest line distance over its columns
// inside E, or -1 when S does not lie on E.
inline double LineDistance(const StaveRecord& s, const EngravedStave& e) {
    double worst = -1;
    for (int c = 0; c < s.columnCount; ++c) {
        const StaveColumn& column = s.columns[c];
        if (column.x < e.Start() - 1 || column.x > e.End() + 1) continue;
        for (int k = 0; k < 5; ++k) worst = std::max(worst, std::fabs(column.y[k] - e.RowAt(k, column.x)));
    }
    return worst;
}

inline StaveMatch MatchStaves(const StaveRecord* staves, int count,
                              const std::vector<EngravedStave>& engraved) {
    StaveMatch m;
    m.engraved = static_cast<int>(engraved.size());
    m.found = count;
    std::vector<bool> taken(engraved.size(), false);
    for (int s = 0; s < count; ++s) {
        int best = -1;
        double bestDistance = 0;
        for (std::size_t e = 0; e < engraved.size(); ++e) {
            const double d = LineDistance(staves[s], engraved[e]);
            if (d >= 0 && d < engraved[e].Spacing() / 2 && !taken[e] && (best < 0 || d < bestDistance)) {
                best = static_cast<int>(e);
                bestDistance = d;
            }
        }
        if (best < 0) {
            m.extra.push_back(s);
            continue;
        }
        taken[best] = true;
        ++m.matched;
        const EngravedStave& e = engraved[best];
        m.worstLine = std::max(m.worstLine, bestDistance);
        m.worstSpacing = std::max(m.worstSpacing, std::fabs(staves[s].spacing - e.Spacing()));
        const double start = staves[s].startX - e.Start(), end = staves[s].endX - e.End();
        if (std::fabs(start) > std::fabs(m.worstStart)) m.worstStart = start;
        if (std::fabs(end) > std::fabs(m.worstEnd)) m.worstEnd = end;
    }
    for (std::size_t e = 0; e < engraved.size(); ++e)
        if (!taken[e]) m.missed.push_back(static_cast<int>(e));
    return m;
}

}  // namespace lytest
