#pragma once
// The page model's state kept by the score.
#include "drawing/score_pools.h"
#include "score/layout_seams.h"

class CScore;

// What the score keeps for the page model: the pools of all its rows.
class ScoreLayout : public ly::ScoreLayoutState {
public:
    ScorePools pools;
};

namespace ly {
// The pools of SCORE's rows (made on first use), with the score's document settings.
ScorePools& ScorePoolsOf(CScore& score);
}  // namespace ly
