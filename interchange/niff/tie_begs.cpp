/*
 * Hands the collected tie starts to the score builder in the order they were added.
 */
#include "interchange/niff/tie_begs.h"

#include "interchange/niff/niff_score_builder.h"

void CTieBegs::Resolve(CNiffScoreBuilder& builder) {
    for (const tie_beg& start : starts_) builder.ResolveTie(start.note, start.direction != -1, start.hidden);
    starts_.clear();
}
