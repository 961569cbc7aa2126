/*
 * Registers the image window's MDI child frame class for run-time creation.
 */
#include "shell/image_frame.h"

IMPLEMENT_DYNCREATE(CImageFrame, CMDIChildWnd)
