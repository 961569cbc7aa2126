#pragma once
// "System Settings": the tempo, time and key signature of one bar (measure column).
#include "midi/views/midi_signature_dialog.h"

class CMidiSystem;

class CMidiSystemDialog : public CMidiSignatureDialog {
public:
    static constexpr UINT kTemplate = 313;

    CMidiSystemDialog(CMidiSystem& column, CWnd* parent);
};
