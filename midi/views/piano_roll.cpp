#include "midi/views/piano_roll.h"

IMPLEMENT_DYNCREATE(CMidiPianoRoll, CView)
IMPLEMENT_DYNCREATE(CMidiFrame, CMDIChildWnd)

void CMidiPianoRoll::OnDraw(CDC*) {}
