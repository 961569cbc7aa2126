#include "midi/views/karaoke_view.h"

IMPLEMENT_DYNCREATE(CMidiKaraokeView, CView)

void CMidiKaraokeView::OnDraw(CDC*) {}
