#pragma once
// Chord editor page "Label": the chord's root, bass, tonality, extension and augmentation, the
// tonality form and a preview of the name, beside the diagram.
#include "dialogs/guch_tab_page.h"

class IPropertiesOwner;

class CGuchLabelDlg : public CGuchTabDlg {
public:
    static constexpr UINT kTemplate = 212;

    CGuchLabelDlg();
    // The settings whose long-names choice the tonality box changes (may be null).
    IPropertiesOwner* settings = nullptr;

protected:
    BOOL OnInitDialog() override;

private:
    // The controls read into the chord; a change is previewed and told to the sheet.
    void OnLabelChanged();
};
