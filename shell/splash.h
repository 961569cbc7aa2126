#pragma once
// The start-up splash: a modeless window with the program's picture that closes itself after
// three seconds, or when start-up has finished.
#include "platform/dialog.h"
#include "platform/gdi.h"

class CSplash : public CDialog {
public:
    static constexpr UINT kTemplate = 288;
    static constexpr UINT kBitmap = 290;
    static constexpr int kPicture = 1000;
    static constexpr UINT_PTR kTimer = 2;
    static constexpr UINT kTimerMs = 3000;

    CSplash() = default;
    // Makes and shows the window (no parent); FALSE when it cannot be made.
    BOOL Show();
    // Stops the timer and ends the window, as the timer does.
    void Close();
    bool IsShown() const;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;

    CBitmap m_bitmap;
};
