#pragma once
// The CD writer's track list (control 1001): a report view of the tracks in burning order, its
// number, file name and time columns; each row holds its CLYCDTrack as item data. The rows are
// drawn here: whole-row selection that stays visible without the focus, and texts too wide for
// their column cut with "...".
#include <vector>

#include "platform/controls.h"

class CLYCDTrackList : public CListCtrl {
public:
    // Report view with whole-row selection that stays visible without the focus.
    void Setup();
    // Adds column INDEX with its alignment (LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER).
    void AddColumn(int index, const CString& title, int format, int width);
    void DrawItem(LPDRAWITEMSTRUCT dis);

    // TEXT cut from its end until it and "..." fit WIDTH (TEXT itself when it fits).
    static CString FitText(CDC& dc, const CString& text, int width);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::vector<int> formats_;
};
