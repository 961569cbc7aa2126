/*
 * Fills two linked combo boxes and turns their selections into a status byte and a subtype number.
 * The first list is built once from the caller's mask; a change of its selection rebuilds the
 * second, which has entries for controllers and meta events alone. The numbers travel as item
 * data, so displayed names are not parsed back. The caller sets the mask, the proposed type and
 * the score flags before the dialog opens, and reads type and subtype after OK.
 */
#include "midi/views/new_event_dialog.h"

#include <string>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/trackevent.h"
#include "platform/controls.h"

namespace {

constexpr unsigned kUndefinedController = 20583;
constexpr unsigned kUndefinedMeta = 20521;

// The entries by mask bit, in the list's order.
struct TypeEntry {
    // One matching bit is enough: a mask of 0x001 offers 0x90, and 0x010 brings both 0xF0 and
    // 0xF7.
    std::uint32_t bits;
    std::int32_t status;
};
constexpr TypeEntry kTypes[] = {{0x003, 0x90}, {0x004, 0xB0}, {0x010, 0xF0}, {0x010, 0xF7}, {0x020, 0xC0},
                                {0x040, 0xA0}, {0x080, 0xD0}, {0x100, 0xE0}, {0x008, 0xFF}};

}  // namespace

CNewEventDialog::CNewEventDialog(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(CBN_SELCHANGE, kTypeList, [this] { OnTypeChanged(); });
}

BOOL CNewEventDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* types = static_cast<CComboBox*>(GetDlgItem(kTypeList));
    if (!types) return TRUE;
    int chosen = -1;
    for (const TypeEntry& entry : kTypes) {
        if (!(m_nMask & entry.bits)) continue;
        const int at = types->AddString(FormatEventTypeName(entry.status).c_str());
        types->SetItemData(at, static_cast<DWORD_PTR>(entry.status));
        if (entry.status == m_nType && chosen < 0) chosen = at;
    }
    // A proposed type that the mask leaves out falls back to the first entry. Setting the
    // selection from code sends no CBN_SELCHANGE, so the handler is called by hand to fill the
    // second list.
    types->SetCurSel(chosen >= 0 ? chosen : 0);
    OnTypeChanged();
    return TRUE;
}

void CNewEventDialog::OnTypeChanged() {
    auto* types = static_cast<CComboBox*>(GetDlgItem(kTypeList));
    auto* subtypes = static_cast<CComboBox*>(GetDlgItem(kSubtypeList));
    CWnd* label = GetDlgItem(kSubtypeLabel);
    if (!types || !subtypes) return;
    const int at = types->GetCurSel();
    const auto type = at >= 0 ? static_cast<std::int32_t>(types->GetItemData(at)) : 0;
    subtypes->ResetContent();
    const bool listed = type == kStatusController || type == kStatusMeta;
    subtypes->EnableWindow(listed ? TRUE : FALSE);
    if (label) label->EnableWindow(listed ? TRUE : FALSE);
    if (!listed) return;
    const auto add = [subtypes](const std::string& name, int value) {
        const int i = subtypes->AddString(name.c_str());
        subtypes->SetItemData(i, static_cast<DWORD_PTR>(value));
    };
    if (type == kStatusController) {
        const std::string undefined = MidiString(kUndefinedController);
        for (int n = 0; n < 128; ++n)
            if (const std::string name = FormatControllerName(n); name != undefined) add(name, n);
    } else {
        const std::string undefined = MidiString(kUndefinedMeta);
        for (int n = 0; n < 128; ++n) {
            if (n == kMetaEndOfTrack) continue;
            // In the conductor track of a score only tempo and time signature are offered.
            if (m_bScoreLinked && m_bConductor && n != kMetaTempo && n != kMetaTimeSignature) continue;
            if (const std::string name = FormatMetaTypeName(n); name != undefined) add(name, n);
        }
    }
    subtypes->SetCurSel(0);
}

void CNewEventDialog::OnOK() {
    auto* types = static_cast<CComboBox*>(GetDlgItem(kTypeList));
    auto* subtypes = static_cast<CComboBox*>(GetDlgItem(kSubtypeList));
    const int at = types ? types->GetCurSel() : -1;
    // Read before the base's OnOK ends the dialog; an empty list has no selection and gives 0.
    m_nType = at >= 0 ? static_cast<std::int32_t>(types->GetItemData(at)) : 0;
    m_nSubtype = 0;
    if ((m_nType == kStatusController || m_nType == kStatusMeta) && subtypes) {
        const int sub = subtypes->GetCurSel();
        m_nSubtype = sub >= 0 ? static_cast<std::int32_t>(subtypes->GetItemData(sub)) : 0;
    }
    CDialog::OnOK();
}
