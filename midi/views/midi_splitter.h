#pragma once
// The splitter of the piano-roll frame: at most two rows, the view the frame was made for above
// and a controllers view below, whatever class the split box passes. Closing either pane closes
// the lower one; resizing keeps the ratio of the two rows.
#include "platform/splitter.h"

class CMidiSplitter : public CSplitterWnd {
    DECLARE_DYNAMIC(CMidiSplitter)
public:
    CMidiSplitter() = default;

    // The view classes of the two rows (null until set).
    const CRuntimeClass* m_pRowClass[2] = {nullptr, nullptr};

    BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                    CCreateContext* context) override;
    // Refused while two rows exist.
    BOOL SplitRow(int cyBefore) override;
    // The lower row goes, whichever is asked for.
    void DeleteRow(int row) override;

    // The lower row's new height when rows of H0 and H1 pixels (minimums M0 and M1) share H
    // pixels: their ratio rounded to the nearest pixel, the minimum when both minimums fit;
    // rows without height take the frame's first split.
    static int LowerRowHeight(int h0, int h1, int m0, int m1, int total);

protected:
    void OnSize(UINT type, int cx, int cy) override;
};
