#pragma once
// What the dialog tests read off a dialog's controls by id.
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/wnd.h"

namespace dlgprobe {

// The rectangle of CONTROL in DIALOG's client area.
inline CRect RectIn(HWND dialog, HWND control) {
    CRect r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}
inline bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// A combo box's entries, its chosen entry's text ("" for none) and item data (-1 for none).
inline std::vector<std::string> Items(HWND dialog, int id) {
    std::vector<std::string> items;
    const auto count = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}
inline std::string Chosen(HWND dialog, int id) {
    const auto i = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
    const std::vector<std::string> items = Items(dialog, id);
    return i >= 0 && i < static_cast<int>(items.size()) ? items[static_cast<size_t>(i)] : "";
}
inline int ChosenData(HWND dialog, int id) {
    const auto i = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
    return i < 0
               ? -1
               : static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// A list box's rows and its selected row (-1 for none).
inline std::vector<std::string> ListTexts(HWND dialog, int id) {
    std::vector<std::string> rows;
    const auto count = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}
inline int ListSelected(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0));
}

// The texts of column COLUMN of a list view's rows, top down.
inline std::vector<std::string> ListViewColumn(HWND dialog, int id, int column) {
    std::vector<std::string> texts;
    const auto count = static_cast<int>(SendDlgItemMessage(dialog, id, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        LVITEM item;
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendDlgItemMessage(dialog, id, LVM_GETITEMTEXT, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
    }
    return texts;
}

}  // namespace dlgprobe
