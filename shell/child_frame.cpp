#include "shell/child_frame.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)
