#pragma once
// The About box with its pictures, version and sound, the "Publisher" dialog of credits it
// opens, and the link text it owns.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

// A text shown as a link: underlined, blue, with the hand cursor; a click opens its link (or
// its own text) with the user's program, as a mail address when it holds an '@'.
class CLinkStatic : public CStatic {
public:
    static constexpr UINT kHandCursor = 219;

    CString m_strLink;
    bool m_bPressed = false;
    // What a click opens: the link, or the window text when the link is empty, with "mailto:"
    // before a text that has an '@' after its first character.
    static CString TargetOf(const CString& link, const CString& text);

protected:
    void OnPaint() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
};

class CAboutDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 100;
    static constexpr int kTopPicture = 1076;
    static constexpr int kLowerPicture = 1077;
    static constexpr UINT kTopBitmap = 196;
    static constexpr UINT kLowerBitmap = 198;
    static constexpr UINT kSound = 200;
    static constexpr UINT_PTR kTimer = 1;
    static constexpr UINT kTimerMs = 15000;

    // STARTUPMODE: shown at start-up, the box closes itself after 15 seconds.
    explicit CAboutDlg(BOOL startupMode = FALSE, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

    BOOL m_bStartupMode;
    bool m_bTimer = false;
    CLinkStatic m_link;
    CBitmap m_topBitmap;
    CBitmap m_lowerBitmap;
};

// "Publisher": six pages of credits, paged with "Next".
class CAboutDevelopersDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 199;
    static constexpr int kText = 1152;
    static constexpr UINT kFirstPage = 1300;
    static constexpr int kPages = 6;

    explicit CAboutDevelopersDlg(CWnd* parent = nullptr);
    int GetPage() const { return m_nPage; }

    // The stored form of a credit text and back: each printable character is turned round the
    // printable range by a key that moves along the text.
    static CString Scramble(const CString& text);
    static CString Unscramble(const CString& stored);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void ShowPage(int page);

    int m_nPage = 0;
};
