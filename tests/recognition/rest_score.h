#pragma once
// Rests found on a page judged against the rests the engraver drew: an engraved rest whose box
// holds the middle of a found rest is found (with its value or another), one that holds none is
// missed, and a found rest inside no engraved rest is extra. Engraved glyphs of no known value
// (breve and bar rests) are left out, and so are the rests found on them.
#include <vector>

#include "tests/recognition/engraved_rests.h"
#include "tests/recognition/rest_candidates.h"

namespace lytest {

struct RestScore {
    int right = 0;   // found with the engraved value
    int wrong = 0;   // found with another value
    int missed = 0;  // not found (sixty-fourth rests, which have no test, included)
    int extra = 0;   // found where no rest was engraved

    void Add(const RestScore& s) {
        right += s.right;
        wrong += s.wrong;
        missed += s.missed;
        extra += s.extra;
    }
};

inline RestScore ScoreRests(const std::vector<FoundRest>& found, const std::vector<EngravedRest>& engraved) {
    RestScore score;
    std::vector<bool> used(found.size());
    for (const EngravedRest& rest : engraved) {
        int match = -1;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const double x = (found[i].box.left + found[i].box.right) / 2.0;
            const double y = (found[i].box.top + found[i].box.bottom) / 2.0;
            if (x >= rest.left - 2 && x <= rest.right + 2 && y >= rest.top - 2 && y <= rest.bottom + 2) {
                match = static_cast<int>(i);
                break;
            }
        }
        if (match >= 0) used[match] = true;
        if (rest.code == 0) continue;
        if (match < 0)
            ++score.missed;
        else if (found[match].code == rest.code)
            ++score.right;
        else
            ++score.wrong;
    }
    for (bool u : used)
        if (!u) ++score.extra;
    return score;
}

}  // namespace lytest
