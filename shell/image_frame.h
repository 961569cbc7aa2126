#pragma once
// The child frame of an image window: a plain MDI child frame.
#include "platform/frame.h"

class CImageFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CImageFrame)
public:
    CImageFrame() = default;
};
