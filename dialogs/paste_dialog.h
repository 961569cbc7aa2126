#pragma once
// "Paste options dialog": how a bar paste goes in (merged with the bars there, as new bars before
// or after the barline, or replacing the bars there) and whether it is asked again next time.
// The choices go straight into the clipboard's options as they are clicked, so Cancel only
// cancels the paste.
#include "platform/dialog.h"

class CScoreClipboard;

class CDialogPaste : public CDialog {
public:
    static constexpr UINT kTemplate = 308;
    static constexpr int kBeforeBarline = 2042;
    static constexpr int kAfterBarline = 2043;
    static constexpr int kInsertNewBars = 2044;
    static constexpr int kMergeBars = 2045;
    static constexpr int kReplaceBars = 2099;
    static constexpr int kShowAgain = 2041;

    explicit CDialogPaste(CScoreClipboard& clipboard, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    // One of the three bar choices: the options it stands for and whether the barline side counts.
    void OnBarChoice(int id);
    void OnBarlineChoice(int id);
    void OnShowAgain();
    void EnableBarlineChoice(bool enable);

    CScoreClipboard& m_clipboard;
};

// Asks for the options of a bar paste of CLIPBOARD over PARENT; false when cancelled.
bool AskPasteOptions(CScoreClipboard& clipboard, CWnd* parent);
