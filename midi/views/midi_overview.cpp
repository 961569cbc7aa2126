#include "midi/views/midi_overview.h"

IMPLEMENT_DYNCREATE(CMidiOverView, CView)

void CMidiOverView::OnDraw(CDC*) {}

int CMidiOverView::OnCreate(LPCREATESTRUCT cs) {
    const int result = CView::OnCreate(cs);
    if (result != -1) OnViewCreated(this);
    return result;
}
