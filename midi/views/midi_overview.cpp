#include "midi/views/midi_overview.h"

IMPLEMENT_DYNCREATE(CMidiOverView, CView)

void CMidiOverView::OnDraw(CDC*) {}
