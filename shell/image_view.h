#pragma once
// The view of a page-image document and its child frame. This is their first form: the view
// draws nothing yet.
#include "platform/docview.h"
#include "platform/frame.h"

class CImageView : public CView {
    DECLARE_DYNCREATE(CImageView)
public:
    CImageView() = default;
    void OnDraw(CDC* dc) override;
};

class CImageFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CImageFrame)
public:
    CImageFrame() = default;
};
