#include "midi/views/event_list.h"

IMPLEMENT_DYNCREATE(CMidiEventList, CView)

void CMidiEventList::OnDraw(CDC*) {}
