#pragma once
// The score page view: the pages of a score, edited with the mouse and the keyboard. This is
// its first form: it draws nothing yet; it takes the palettes' tools and the edit modes.
#include "platform/docview.h"

class CLyrano4View : public CView {
    DECLARE_DYNCREATE(CLyrano4View)
public:
    CLyrano4View();
    void OnDraw(CDC* dc) override;

protected:
    // A palette tool: chosen, in Insert mode.
    void OnPaletteTool(UINT id);
    void OnUpdatePaletteTool(CCmdUI* ui);
};
