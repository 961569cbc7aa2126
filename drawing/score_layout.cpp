/*
 * Keeps the row pools inside the score, creating them on first request and renewing their settings
 * pointer on each request.
 */
#include "drawing/score_layout.h"

#include <memory>

#include "score/score.h"

namespace ly {

ScorePools& ScorePoolsOf(CScore& score) {
    auto* layout = dynamic_cast<ScoreLayout*>(score.GetLayoutState());
    if (!layout) {
        score.SetLayoutState(std::make_unique<ScoreLayout>());
        layout = static_cast<ScoreLayout*>(score.GetLayoutState());
    }
    layout->pools.documentSettings = score.GetSettings();
    return layout->pools;
}

}  // namespace ly
