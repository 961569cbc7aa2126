#pragma once
// The program's own message box: an icon, a message of one or more lines, up to three push
// buttons (captions from the string table by button set, or the caller's own, which may hold
// line breaks) and an optional check box ("Do not display this dialog box in the future").
// It sizes itself to its texts. The box stores nothing: a caller that lets the user switch a
// message off keeps the check box's state in a setting of its own.
//
// Layout template 180: buttons 1 and 2 (55×14 dialog units), button 1024 (52×14), icon 1088,
// message 1089, check box 1040.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/geometry.h"
#include "platform/interaction.h"
#include "platform/wintypes.h"

namespace ly {

// Control ids of template 180.
constexpr int kCheckedBoxTemplate = 180;
constexpr int kCheckedBoxThirdButton = 1024;
constexpr int kCheckedBoxIcon = 1088;
constexpr int kCheckedBoxText = 1089;
constexpr int kCheckedBoxCheck = 1040;

// Which buttons a button set (style bits 0-3) shows, their results and string-table captions.
struct CheckedBoxButtonSet {
    int shown;           // 1, 2 or 3 buttons, from the first
    int results[3];      // 0 for a button the set does not have
    UINT captionIds[3];  // 0 for a hidden button
};
CheckedBoxButtonSet CheckedBoxButtons(UINT style);

// What the box lays out.
struct CheckedBoxContent {
    UINT style = 0;  // bits 0-3 the button set, bits 4-7 the icon
    std::string text;
    std::string checkText;
    bool showCheck = true;
    bool customCaptions = false;
    std::array<std::string, 3> customCaption;    // empty unless custom captions are used
    std::array<std::string, 3> tableCaption;     // the button set's captions as loaded
    std::array<std::string, 3> templateCaption;  // the buttons' captions before the box sets them
};

// The sizes the layout depends on, in pixels: the dialog font's height T, system metrics, the
// template's buttons and the desktop rectangle; and the width of a text in the dialog font
// (one line; line breaks count as characters).
struct CheckedBoxMetrics {
    int fontHeight = 0;  // T
    int cxMenuCheck = 0, cyMenuCheck = 0;
    int cxEdge = 0, cyEdge = 0;
    int cxIcon = 0, cyIcon = 0;
    int cxDlgFrame = 0, cyDlgFrame = 0;
    int cyCaption = 0;
    std::array<CRect, 3> templateButtons;  // client rectangles of buttons 1, 2, 1024
    CRect desktop;
    std::function<int(std::string_view)> textWidth;
};

struct CheckedBoxLayout {
    CRect window;             // screen rectangle, W × H
    CRect icon, text, check;  // client rectangles
    bool checkVisible = true;
    std::array<CRect, 3> buttons;
    std::array<bool, 3> buttonVisible{};
    std::array<std::string, 3> captions;
    int lineCount = 1;
};

// Lines of TEXT: every line feed and every carriage return ends a line ("\r\n" is two breaks).
int CountCheckedBoxLines(std::string_view text);

// The box's geometry and captions (its OnInitDialog).
CheckedBoxLayout LayoutCheckedMessageBox(const CheckedBoxContent& content, const CheckedBoxMetrics& metrics);

// The icon of STYLE (bits 4-7): MB_ICONHAND, MB_ICONQUESTION or MB_ICONASTERISK, else
// MB_ICONEXCLAMATION (no icon bits included).
UINT CheckedBoxIcon(UINT style);

}  // namespace ly

// The box: the dialog of layout 180. Each setup operation fills the fields and runs the box;
// a button ends it with the result of its button set (see CheckedBoxButtons); Escape, the close
// box and the second button share one handler, which does nothing in a one-button box. Test
// scripts answer it as dialog 180 (buttons 1, 2 and 1024, check box 1040); each run is also
// recorded as kind "CheckedMessageBox" (text, caption, style, result, reply = the check state
// after the box).
class CCheckedMessageBox : public CDialog {
public:
    explicit CCheckedMessageBox(CWnd* parent = nullptr);

    // Captions by button set from the string table.
    int Show(const std::string& caption, const std::string& text, const std::string& checkText, UINT style,
             int checkState);
    // The caller's captions; the button set follows from which are given (see
    // ShowCheckedMessageBoxText).
    int ShowText(UINT captionId, UINT textId, UINT checkTextId, const char* first, const char* second,
                 const char* third, int checkState);
    int ShowButtons(UINT captionId, UINT textId, UINT checkTextId, UINT firstId, UINT secondId, UINT thirdId,
                    UINT style, int checkState, int defaultButton);
    // Two buttons without check box: IDYES for the first, IDNO for the second.
    int AskTwoButtons(UINT captionId, const std::string& text, UINT firstId, UINT secondId);

    // -1 unless a setup operation prepared the box; else the result of the box.
    INT_PTR DoModal() override;

    int GetCheckState() const { return check_; }
    void SetCheckState(int state) { check_ = state; }
    int GetDefaultButton() const { return defaultButton_; }
    void SetDefaultButton(int button) { defaultButton_ = button; }
    BYTE GetEnabledButtons() const { return enabledButtons_; }
    // Bit 4 the first button, 2 the second, 1 the third; a clear bit disables that button.
    void SetEnabledButtons(BYTE mask) { enabledButtons_ = mask; }
    void SetShowCheckBox(bool show) { showCheck_ = show; }
    bool IsPrepared() const { return prepared_; }

    // The content the layout works on.
    ly::CheckedBoxContent GetContent() const;
    const std::string& GetCaption() const { return caption_; }

    // Which button is default when the box appears (1 to 3); with its enabled state.
    int EffectiveDefaultButton() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Each saves the check state, then ends the box with its button's result.
    void OnOK() override;
    void OnCancel() override;
    void OnThirdButton();
    void OnShowWindow(BOOL show, UINT status) override;
    // Clears the setup: the box runs again only through another setup operation.
    void OnDestroy() override;

private:
    void SetTextById(UINT id, std::string& text);
    ly::CheckedBoxMetrics MeasureMetrics(CDC& dc) const;
    int Run();

    int check_ = 0;
    int defaultButton_ = -1;
    BYTE enabledButtons_ = 7;
    bool prepared_ = false;
    bool showCheck_ = true;
    std::string caption_;
    std::string text_;
    std::string checkText_;
    UINT style_ = 0;
    bool customCaptions_ = false;
    std::array<std::string, 3> buttonCaptions_;
};

// The box over the main window with captions by button set. The check state is read from
// CHECK_STATE (1 when null) and written back to it.
int ShowCheckedMessageBox(UINT captionId, UINT textId, UINT checkTextId, UINT style, int* checkState);
// Custom captions: three captions give Yes/No/Cancel results, a null third Yes/No, a null
// second one OK button; the exclamation icon.
int ShowCheckedMessageBoxText(UINT captionId, UINT textId, UINT checkTextId, const char* first,
                              const char* second, const char* third, int* checkState);
// Custom captions by string id (0 = missing), the button set chosen as above and STYLE or-ed
// onto it; DEFAULT_BUTTON 1 to 3.
int ShowCheckedMessageBoxButtons(UINT captionId, UINT textId, UINT checkTextId, UINT firstId, UINT secondId,
                                 UINT thirdId, UINT style, int* checkState, int defaultButton);
