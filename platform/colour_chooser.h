#pragma once
// The program's colour chooser shares one table of 16 custom colours for the whole run.
#include <array>
#include <memory>

#include "platform/commdlg.h"
#include "platform/geometry.h"
#include "platform/services.h"

namespace ly {

// 16 custom colours; an entry of 0xFFFFFFFF is free.
class CustomColorTable {
public:
    static constexpr COLORREF kFree = 0xFFFFFFFFu;

    // Seven pale colours, then nine free entries.
    CustomColorTable();

    // 1 when COLOUR is already in the table (free entries ignored); else stores it in the
    // first free entry, or in entry 0 when none is free, and returns 0.
    int Add(COLORREF colour);

    COLORREF* Data() { return colors_.data(); }
    const std::array<COLORREF, 16>& Colors() const { return colors_; }

private:
    std::array<COLORREF, 16> colors_;
};

// The service holding the process's table (tests install their own); none: one table made at
// first use.
struct CustomColorsService {
    using Value = std::shared_ptr<CustomColorTable>;
};

CustomColorTable& GetCustomColors();

}  // namespace ly

// Adds COLOUR to the process's custom colours (see ly::CustomColorTable::Add).
int AddCustomColor(COLORREF colour);

// The program's colour chooser: a colour dialog on the low 24 bits of the initial colour whose
// custom colours are the process's table. The initial colour, and the colour chosen with OK,
// are added to the table.
class CLYColorDlg : public CColorDialog {
public:
    explicit CLYColorDlg(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

protected:
    void OnOK() override;
};
