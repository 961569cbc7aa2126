#pragma once
// The score document: a score with its MIDI side, shown by the page view and the MIDI views.
// This is its first form: it opens nothing yet.
#include "platform/docview.h"

class CMidiInstrumentList;

class CLyrano4Doc : public CDocument {
    DECLARE_DYNCREATE(CLyrano4Doc)
public:
    CLyrano4Doc() = default;

    // Reports the framework's failure message and loads nothing.
    BOOL OnOpenDocument(LPCTSTR path) override;
    // The document's instrument list, or null while it has none.
    virtual CMidiInstrumentList* GetInstrumentList() { return nullptr; }
};
