#pragma once
// "Recognition Options": what recognition looks for (texts, lyrics, triplets, endings, pedals,
// bowings and more), kept in program settings. The dialog confirms them for pages already chosen;
// the recognition dialog shows the same controls on its Options tab. OK and Cancel both store
// what is shown.
#include "platform/dialog.h"

class CRecogOpt : public CDialog {
public:
    static constexpr UINT kTemplate = 20783;
    explicit CRecogOpt(CWnd* parent = nullptr);

    // Fills the option controls from the settings (false) or stores them (true).
    void ExchangeOptions(bool save);

protected:
    CRecogOpt(UINT templateId, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Lyric and chord options follow "Text", "Implied" follows "Triplets".
    void UpdateOptionEnables();
    // Shows or hides every option control (the fretboard only while its setting is above 0).
    void ShowOptions(bool show);

private:
    void FillCombos();
};
