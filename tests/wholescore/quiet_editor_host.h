#pragma once
// The view of a score editor that runs on the whole score without a window: nothing to show.
#include <cstdint>

#include "editing/score_editor.h"

namespace edited {

struct QuietHost : ly::IScoreEditorHost {
    CScrollZoomView* GetScrollView() override { return nullptr; }
    bool IsUpperPane() const override { return false; }
    bool IsSplitPane() const override { return false; }
    bool IsFullPageView() const override { return false; }
    CDC* GetEditDC() override { return nullptr; }
    void ReleaseEditDC(CDC*) override {}
    void UpdateAllViews(std::intptr_t) override {}
};

}  // namespace edited
