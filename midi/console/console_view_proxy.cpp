/*
 * Passes document updates on to the playback console, together with the CMidi last given to
 * SetMidi.
 */
#include "midi/console/console_view_proxy.h"

#include "midi/console/midi_console.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midibase.h"

IMPLEMENT_DYNCREATE(CMidiConsoleViewProxy, CView)

CMidiConsoleViewProxy::~CMidiConsoleViewProxy() {
    // Leaves the document's view list first, so no update reaches a view whose window is already
    // going.
    if (CDocument* document = GetDocument()) document->RemoveView(this);
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CMidiConsoleViewProxy::CreateProxy(CWnd* owner) {
    return CreateEx(0, AfxRegisterWndClass(0), "MidiConsoleViewProxy", 0, 0, 0, 0, 0,
                    owner ? owner->GetSafeHwnd() : nullptr, nullptr);
}

int CMidiConsoleViewProxy::OnCreate(LPCREATESTRUCT cs) {
    // Only a view made by a frame goes through a view's creation.
    if (cs && cs->lpCreateParams) return CView::OnCreate(cs);
    return 0;
}

void CMidiConsoleViewProxy::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    // The cast gives null for a hint object of another class.
    NotifyMidiConsole(GetMidi(), static_cast<int>(hint), dynamic_cast<CHint*>(hintObject));
}
