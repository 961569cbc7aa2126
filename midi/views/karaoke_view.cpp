#include "midi/views/karaoke_view.h"

IMPLEMENT_DYNCREATE(CMidiKaraokeView, CView)

void CMidiKaraokeView::OnDraw(CDC*) {}

int CMidiKaraokeView::OnCreate(LPCREATESTRUCT cs) {
    const int result = CView::OnCreate(cs);
    if (result != -1) OnViewCreated(this);
    return result;
}
