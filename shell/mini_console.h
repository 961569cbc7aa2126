#pragma once
// The mini console: a tool box with the transport buttons (jump to the beginning, stop,
// play/pause, record) and the spring-loaded tempo slider, acting on the active score
// document's playback.
#include "editing/tool_box.h"

class CLyrano4Doc;

class CLYMiniConsole : public CLYToolBox {
    DECLARE_DYNAMIC(CLYMiniConsole)
public:
    static constexpr int kRewind = 1171;
    static constexpr int kStop = 1172;
    static constexpr int kPlayPause = 1173;
    static constexpr int kRecord = 1174;
    static constexpr int kTempoSlider = 1175;
    static constexpr int kWidth = 124;
    static constexpr int kHeight = 44;
    // The document notification that the play or record state changed.
    static constexpr int kPlayStateChanged = 13;

    BOOL Create(CFrameWnd* frame, DWORD style, UINT id) override;
    void EnableButtons(bool enable);
    bool ButtonsEnabled() const { return m_bEnabled; }
    void UpdateButtons(CLyrano4Doc* document);
    void OnDocumentNotify(CLyrano4Doc* document, int code);

    // The commands 1171-1174 and their update handlers (the main frame forwards them here).
    void OnCommand(UINT id);
    void OnUpdateCommand(CCmdUI* ui);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Places the four buttons in a row and the slider under them; the console's size.
    CSize LayoutConsole();

protected:
    // The score document of the main window's active view, or null.
    CLyrano4Doc* ActiveDocument() const;
    bool m_bEnabled = false;
};
