#include "midi/views/piano_roll.h"

IMPLEMENT_DYNCREATE(CMidiPianoRoll, CView)

void CMidiPianoRoll::OnDraw(CDC*) {}

int CMidiPianoRoll::OnCreate(LPCREATESTRUCT cs) {
    const int result = CView::OnCreate(cs);
    if (result != -1) OnViewCreated(this);
    return result;
}
