#include "shell/emf_frame.h"

IMPLEMENT_DYNCREATE(CEMFFrame, CMDIChildWnd)
