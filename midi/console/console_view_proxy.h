#pragma once
// The playback console's place in its score document's view list: a view without a visible
// window that passes every update of the document's views on to the console.
#include "platform/docview.h"

class CMidi;

class CMidiConsoleViewProxy : public CView {
    DECLARE_DYNCREATE(CMidiConsoleViewProxy)
public:
    CMidiConsoleViewProxy() = default;
    ~CMidiConsoleViewProxy() override;

    // Its own window ("MidiConsoleViewProxy", no style) owned by OWNER.
    BOOL CreateProxy(CWnd* owner);
    CMidi* GetMidi() const { return m_pMidi; }
    void SetMidi(CMidi* midi) { m_pMidi = midi; }
    void OnDraw(CDC* dc) override {}
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    // The console owns the proxy: its window going takes nothing with it.
    void PostNcDestroy() override {}

private:
    CMidi* m_pMidi = nullptr;
};
