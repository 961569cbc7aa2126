#pragma once
// "Drum Set": which General MIDI drum sound each of the 25 positions of a percussion staff
// stands for, edited on the picture of CDrumStatic. The opener sets the table, runs the dialog
// and reads the table back after OK; "&Default" restores the factory table; OK asks before it
// takes a table with positions left without a sound.
#include <cstdint>

#include "dialogs/drum_static.h"
#include "platform/dialog.h"

class CDrumSetDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 102;
    static constexpr int kPicture = 1089;
    static constexpr int kHint = 1090;
    static constexpr int kDefault = 1024;

    explicit CDrumSetDlg(CWnd* parent = nullptr);

    // The table to edit (the factory table until the opener sets one), and after OK the edited
    // one.
    std::uint8_t m_table[CDrumStatic::kPositions] = {};

    CDrumStatic& GetPicture() { return m_drums; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnDefault();
    // The picture's inside is 460 x 400 pixels; the buttons in a row below it, the hint under
    // them.
    void ArrangeControls();

    CDrumStatic m_drums;
};
