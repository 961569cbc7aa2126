#pragma once
// The score page view: the pages of a score, edited with the mouse and the keyboard. This is
// its first form: it draws nothing yet.
#include "platform/docview.h"

class CLyrano4View : public CView {
    DECLARE_DYNCREATE(CLyrano4View)
public:
    CLyrano4View() = default;
    void OnDraw(CDC* dc) override;
};
