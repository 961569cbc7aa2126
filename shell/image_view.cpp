#include "shell/image_view.h"

IMPLEMENT_DYNCREATE(CImageView, CView)
IMPLEMENT_DYNCREATE(CImageFrame, CMDIChildWnd)

void CImageView::OnDraw(CDC*) {}
