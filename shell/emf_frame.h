#pragma once
// The child frame of the score page view (later split into the scan and score panes). This is
// its first form: a plain MDI child frame.
#include "platform/frame.h"

class CEMFFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CEMFFrame)
public:
    CEMFFrame() = default;
};
