#pragma once
// A modeless window of a picture, a check box and Close, which takes the picture's size when it
// is made. Close and Escape keep the check box's state and hide the window.
#include "dialogs/bitmap_button_strip.h"
#include "platform/dialog.h"

class CCheckedWindow : public CDialog {
public:
    static constexpr UINT kTemplate = 20782;
    static constexpr int kPicture = 1088;
    static constexpr int kCheck = 1040;

    CCheckedWindow();
    ~CCheckedWindow() override;

    // Loads the title TITLEID, the check box's text CHECKTEXTID and bitmap BITMAPID; when all
    // three load, makes the window (owned by the main window) sized to the picture, and shows it
    // when SHOW is set. FALSE, and no window, when one cannot be loaded or made.
    BOOL CreateWithBitmap(UINT titleId, UINT checkTextId, UINT bitmapId, BOOL show);
    CBtnBmpStatic& GetPicture() { return m_picture; }
    // The check box's state as last kept (by Close or Escape).
    int GetCheck() const { return m_nCheck; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    // The window has no OK: Enter leaves it open.
    void OnOK() override {}
    // Keeps the check box's state and hides the window.
    void KeepCheckAndHide();

private:
    // The picture control takes the picture's size; Close, the check box and the window's
    // edges follow its right and bottom edges.
    void SizeToPicture();

    CBtnBmpStatic m_picture;
    int m_nCheck = 0;
};
