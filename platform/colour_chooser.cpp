/*
 * Holds the custom colours in one table and lends its array to the colour dialog, so that colours
 * set in the dialog and colours added by AddCustomColor land in the same entries.
 */
#include "platform/colour_chooser.h"

#include <algorithm>

namespace ly {

CustomColorTable::CustomColorTable() {
    colors_.fill(kFree);
    const COLORREF pale[] = {RGB(255, 255, 240), RGB(240, 240, 255), RGB(255, 240, 255), RGB(240, 255, 240),
                             RGB(240, 255, 255), RGB(255, 240, 240), RGB(240, 240, 240)};
    std::copy(std::begin(pale), std::end(pale), colors_.begin());
}

int CustomColorTable::Add(COLORREF colour) {
    for (COLORREF c : colors_)
        if (c != kFree && c == colour) return 1;
    auto free = std::find(colors_.begin(), colors_.end(), kFree);
    *(free != colors_.end() ? free : colors_.begin()) = colour;
    return 0;
}

CustomColorTable& GetCustomColors() {
    if (auto* installed = GetService<CustomColorsService>().get()) return *installed;
    static CustomColorTable table;
    return table;
}

}  // namespace ly

int AddCustomColor(COLORREF colour) { return ly::GetCustomColors().Add(colour); }

CLYColorDlg::CLYColorDlg(COLORREF initial, DWORD flags, CWnd* parent)
    : CColorDialog(initial & 0xFFFFFF, flags, parent) {
    // Replaces the array chosen by the base constructor. The dialog writes through this pointer,
    // so the table must outlive it.
    m_cc.lpCustColors = ly::GetCustomColors().Data();
    AddCustomColor(initial);
}

void CLYColorDlg::OnOK() {
    CColorDialog::OnOK();
    AddCustomColor(GetColor());
}
