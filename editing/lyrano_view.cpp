#include "editing/lyrano_view.h"

IMPLEMENT_DYNCREATE(CLyrano4View, CView)

void CLyrano4View::OnDraw(CDC*) {}
