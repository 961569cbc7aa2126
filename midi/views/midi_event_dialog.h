#pragma once
// The event dialog: every field of one MIDI event in its own editor (the editors the event list
// puts in its cells), placed in fixed slots; the dialog is as tall as the lowest editor, and OK
// applies every change as one undo step.
#include <array>
#include <memory>

#include "platform/dialog.h"

class CMidiParam;
class CMidiTrackEvent;

class CMidiEventDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20600;
    static constexpr int kSlots = 10;

    CMidiEventDialog(CMidiTrackEvent* event, CWnd* parent);
    ~CMidiEventDialog() override;

    // 1: written times, else performed ones; the opener sets it from its view.
    int m_nTimeMode = 1;

    CWnd* GetEditor(int parameter) const { return m_editors[static_cast<std::size_t>(parameter)].get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FreeEditors();

    CMidiTrackEvent* m_pEvent;
    std::array<std::unique_ptr<CWnd>, kSlots> m_editors{};
    std::array<std::unique_ptr<CMidiParam>, kSlots> m_fields;
};
