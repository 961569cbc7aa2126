#include "midi/views/event_list.h"

IMPLEMENT_DYNCREATE(CMidiEventList, CView)

void CMidiEventList::OnDraw(CDC*) {}

int CMidiEventList::OnCreate(LPCREATESTRUCT cs) {
    const int result = CView::OnCreate(cs);
    if (result != -1) OnViewCreated(this);
    return result;
}
