#pragma once
// The fixed rows of a dialog's drop-down list, put in once (a dialog initialised again keeps
// them).
#include <initializer_list>

#include "platform/controls.h"

namespace ly {

inline void FillComboOnce(CWnd& dialog, int id, std::initializer_list<const char*> rows) {
    auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(id));
    if (!list || list->GetCount() != 0) return;
    for (const char* row : rows) list->AddString(row);
}

}  // namespace ly
