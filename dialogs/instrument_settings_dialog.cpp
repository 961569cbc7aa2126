/*
 * Edits, for a chosen MIDI port and bank, which name lists are used and which channels play drums.
 * The state is port_ and bank_, where -1 stands for all ports or all banks; ShowSettings takes the
 * values for them from the port table, and UpdateEnabling brings the bank controls in line.
 * Changes to the lists and channel buttons stay in the controls until OnOK reads them and Apply
 * writes them to the table. Choosing another port or bank before OK shows that one's stored values
 * over them. The custom names are saved, loaded and edited separately and do not wait for OK.
 */
#include "dialogs/instrument_settings_dialog.h"

#include <algorithm>
#include <cctype>

#include "dialogs/custom_names_dialog.h"
#include "dialogs/midi_combos.h"
#include "operations/properties.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/interaction.h"
#include "score/instrument_names.h"

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

CInstrumentSettingsDialog::CInstrumentSettingsDialog(MidiOutPortList& ports, DWORD mask, CWnd* parent)
    : CDialog(kTemplate, parent), ports_(ports), mask_(mask) {
    MapControl(CBN_SELCHANGE, kPort, [this] { OnPortChosen(); });
    MapControl(BN_CLICKED, kAllBanks, [this] { OnAllBanks(); });
    MapControl(EN_CHANGE, kBank, [this] { OnBankChanged(); });
    MapControl(EN_KILLFOCUS, kBank, [this] { OnBankLeft(); });
    MapControl(EN_SETFOCUS, kBank, [this] { SendDlgItemMessage(kBank, EM_SETSEL, 0, -1); });
    MapControl(BN_CLICKED, kSave, [this] { OnSaveNames(); });
    MapControl(BN_CLICKED, kLoad, [this] { OnLoadNames(); });
    MapControl(BN_CLICKED, kEdit, [this] { OnEditNames(); });
}

// Searches by port number, not by position in the table; gives null when no port has that number,
// which the callers check.
CMidiOutPort* CInstrumentSettingsDialog::FindPort(int number) {
    for (CMidiOutPort& port : ports_)
        if (port.GetPortNumber() == number) return &port;
    return nullptr;
}

BOOL CInstrumentSettingsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kPort));
    FillMidiPortCombo(ports_, mask_, combo, kPortLabelLetter, true);
    const int items = combo ? combo->GetCount() : 0;
    // Finds the first listed item that names a port in the table. Its settings are the ones shown
    // while all ports are chosen.
    for (int i = 0; i < items && fallbackPort_ < 0; ++i) {
        const int data = static_cast<int>(combo->GetItemData(i));
        if (FindPort(data)) fallbackPort_ = data;
    }
    if (port_ < 0) {
        const int data = items > 0 ? static_cast<int>(combo->GetItemData(0)) : -1;
        // Item data above 254 is no single port and is taken as -1, all ports.
        port_ = data > 254 ? -1 : data;
        if (combo) combo->SetCurSel(0);
    } else if (combo) {
        for (int i = 0; i < items; ++i)
            if (static_cast<int>(combo->GetItemData(i)) == port_) combo->SetCurSel(i);
    }
    UpdateEnabling();
    // Lists 0 to 5 go to the instrument box and 6 to 11 to the drum box, so a drum list's place in
    // its box is its number less 6. The boxes must be filled before ShowSettings can select in
    // them.
    for (int list = 0; list < 12; ++list) {
        const std::string title = GetInstrumentListTitle(list);
        SendDlgItemMessage(list < 6 ? kInstrumentList : kDrumList, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(title.c_str()));
    }
    ShowSettings();
    return TRUE;
}

void CInstrumentSettingsDialog::ShowSettings() {
    const int number = port_ == -1 ? fallbackPort_ : port_;
    if (const CMidiOutPort* port = FindPort(number)) {
        // With all banks chosen bank_ is -1, and the values of bank 0 are shown for them.
        const auto index = static_cast<std::size_t>(std::max(bank_, 0));
        // A port without that bank keeps the values shown.
        if (index < port->m_groups.size()) {
            instrumentList_ = static_cast<int>(port->m_groups[index].value1);
            drumList_ = static_cast<int>(port->m_groups[index].value2);
            drumChannels_ = port->m_groups[index].mask;
        }
    }
    SendDlgItemMessage(kInstrumentList, CB_SETCURSEL, static_cast<WPARAM>(instrumentList_));
    SendDlgItemMessage(kDrumList, CB_SETCURSEL, static_cast<WPARAM>(drumList_ - 6));
    // A set bit k means that channel k plays drums. Each channel has two buttons: for k = 9 they
    // are 21058 + 18 = 21076 for instrument and 21077 for drums, and bit 9 of the mask 0x0200
    // checks the second.
    for (int k = 0; k < 16; ++k) {
        const bool drums = (drumChannels_ >> k) & 1;
        CheckDlgButton(kFirstChannel + 2 * k, drums ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(kFirstChannel + 2 * k + 1, drums ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CInstrumentSettingsDialog::UpdateEnabling() {
    // A single bank can be chosen only for a single port, so all ports implies all banks.
    if (port_ == -1) bank_ = -1;
    for (int id : {kAllBanks, kBankCaption})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(port_ != -1);
    CheckDlgButton(kAllBanks, bank_ == -1 ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {kBank, kBankArrows})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(bank_ != -1);
    // The text is remembered before it is set, so that OnBankChanged, called by the EN_CHANGE this
    // raises, finds no difference and returns.
    lastBankText_ = bank_ == -1 ? "" : std::to_string(bank_);
    SetDlgItemText(kBank, lastBankText_.c_str());
}

void CInstrumentSettingsDialog::OnPortChosen() {
    const auto index = static_cast<int>(SendDlgItemMessage(kPort, CB_GETCURSEL));
    const int data = index < 0 ? -1 : static_cast<int>(SendDlgItemMessage(kPort, CB_GETITEMDATA, index));
    port_ = data > 254 ? -1 : data;
    // A newly chosen port starts with all its banks.
    bank_ = -1;
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::OnAllBanks() {
    // Clearing the box moves to bank 0, since some bank must then be chosen.
    bank_ = IsDlgButtonChecked(kAllBanks) == BST_CHECKED ? -1 : 0;
    ShowSettings();
    UpdateEnabling();
}

void CInstrumentSettingsDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    CWnd* arrows = GetDlgItem(kBankArrows);
    // The window handles are compared, not the pointers, because two CWnd objects can stand for
    // the same window. Other scroll bars go to the base class.
    if (!arrows || !bar || reinterpret_cast<CWnd*>(bar)->m_hWnd != arrows->m_hWnd) {
        CDialog::OnVScroll(code, pos, bar);
        return;
    }
    // The up arrow raises the bank and the down arrow lowers it, held within 0 to 16383.
    if (code == SB_LINEUP)
        bank_ = std::min(bank_ + 1, kLastBank);
    else if (code == SB_LINEDOWN)
        bank_ = std::max(bank_ - 1, 0);
    else
        return;
    ShowSettings();
    UpdateEnabling();
}

// Checks the text while it is typed but leaves bank_ alone; OnBankLeft or OnOK takes the number
// over.
void CInstrumentSettingsDialog::OnBankChanged() {
    CWnd* edit = GetDlgItem(kBank);
    if (!edit || !edit->IsWindowEnabled()) return;
    CString text;
    GetDlgItemText(kBank, text);
    const std::string typed(text);
    if (typed == lastBankText_) return;
    // Empty text counts as no number too, so deleting the last digit brings the former text back,
    // selected for overtyping.
    if (!AllDigits(typed)) {
        // Only a bank number may be typed.
        MessageBeep(MB_OK);
        SetDlgItemText(kBank, lastBankText_.c_str());
        SendDlgItemMessage(kBank, EM_SETSEL, 0, -1);
        return;
    }
    // No bank beyond the last one the arrows reach.
    const std::string held =
        typed.size() > 5 || std::stoi(typed) > kLastBank ? std::to_string(kLastBank) : typed;
    // The length is tested before stoi, so a long row of digits cannot overflow it. 20000 is held
    // at 16383, and remembering that before setting it keeps the EN_CHANGE from being handled
    // again.
    lastBankText_ = held;
    if (held != typed) SetDlgItemText(kBank, held.c_str());
}

void CInstrumentSettingsDialog::OnBankLeft() {
    CWnd* edit = GetDlgItem(kBank);
    // While all banks are chosen the field is disabled and its text empty, and bank_ has to stay
    // -1.
    if (!edit || !edit->IsWindowEnabled() || !AllDigits(lastBankText_)) return;
    bank_ = std::min(std::stoi(lastBankText_), kLastBank);
    ShowSettings();
    UpdateEnabling();
}

std::string CInstrumentSettingsDialog::FileFilter() const {
    CString cif, all;
    cif.LoadString(kCifFiles);
    all.LoadString(kAllFiles);
    // The file dialog takes pairs of label and pattern divided by bars, with two bars at the end.
    return std::string(cif) + "|*.CIF|" + std::string(all) + "|*.*||";
}

void CInstrumentSettingsDialog::OnSaveNames() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const std::string current = settings ? settings->GetSettingString(kCustomNamesFileSetting) : "";
    const std::string filter = FileFilter();
    CFileDialog dialog(FALSE, "CIF", current.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(),
                       this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path(dialog.GetPathName());
    // 5 and 11 are the last lists of the instrument box and the drum box.
    if (!SaveCustomInstrumentNames(5, 11, path)) {
        CString text;
        AfxFormatString1(text, kCannotSave, path.c_str());
        AfxMessageBox(text, MB_OK);
    }
}

void CInstrumentSettingsDialog::OnLoadNames() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    const std::string current = settings ? settings->GetSettingString(kCustomNamesFileSetting) : "";
    const std::string filter = FileFilter();
    CFileDialog dialog(TRUE, "CIF", current.c_str(), OFN_HIDEREADONLY, filter.c_str(), this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path(dialog.GetPathName());
    if (!LoadCustomInstrumentNames(path)) {
        CString text;
        AfxFormatString1(text, kCannotLoad, path.c_str());
        AfxMessageBox(text, MB_OK);
    }
    // Selects the last list in both boxes: instrument list 5 and drum list 5 + 6 = 11. Only the
    // boxes change here; the port gets the lists on OK.
    SendDlgItemMessage(kInstrumentList, CB_SETCURSEL, 5);
    SendDlgItemMessage(kDrumList, CB_SETCURSEL, 5);
}

void CInstrumentSettingsDialog::OnEditNames() {
    CInstrumentSettingsDialogCustom dialog(this);
    dialog.DoModal();
}

// An unknown port number is ignored. With all banks chosen the values replace those of the banks
// the port already has, and no bank is added.
void CInstrumentSettingsDialog::Apply(int number, int instrumentList, int drumList, DWORD mask) {
    CMidiOutPort* port = FindPort(number);
    if (!port) return;
    const CMidiOutPort::ChannelGroup shown{static_cast<DWORD>(instrumentList), static_cast<DWORD>(drumList),
                                           mask};
    if (bank_ == -1) {
        for (CMidiOutPort::ChannelGroup& group : port->m_groups) group = shown;
        return;
    }
    const auto bank = static_cast<std::size_t>(bank_);
    // Banks between the old end and the new one get lists 0 and 6 and drums on channel 9. For a
    // port with one bank, setting bank 3 grows the table to four, with banks 1 and 2 filled in
    // this way.
    if (port->m_groups.size() <= bank)
        port->m_groups.resize(bank + 1, CMidiOutPort::ChannelGroup{0, 6, 0x0200});
    port->m_groups[bank] = shown;
}

void CInstrumentSettingsDialog::OnOK() {
    // A bank typed and not yet left counts.
    if (CWnd* edit = GetDlgItem(kBank); edit && edit->IsWindowEnabled() && AllDigits(lastBankText_))
        bank_ = std::min(std::stoi(lastBankText_), kLastBank);
    DWORD mask = 0;
    // The mask is read from the instrument buttons: a channel whose instrument button is not
    // checked counts as drums.
    for (int k = 0; k < 16; ++k)
        if (IsDlgButtonChecked(kFirstChannel + 2 * k) != BST_CHECKED) mask |= DWORD{1} << k;
    const int instrumentList =
        std::max(0, static_cast<int>(SendDlgItemMessage(kInstrumentList, CB_GETCURSEL)));
    // A box without a selection gives -1, which is raised to 0 before the 6 is added, so the
    // result is at least the first drum list.
    const int drumList = std::max(0, static_cast<int>(SendDlgItemMessage(kDrumList, CB_GETCURSEL))) + 6;
    if (port_ == -1) {
        const auto items = static_cast<int>(SendDlgItemMessage(kPort, CB_GETCOUNT));
        // For all ports the values go to the port of each item in the box; an item with data -1
        // stands for the fallback port.
        for (int i = 0; i < items; ++i) {
            const int data = static_cast<int>(SendDlgItemMessage(kPort, CB_GETITEMDATA, i));
            Apply(data == -1 ? fallbackPort_ : data, instrumentList, drumList, mask);
        }
    } else {
        Apply(port_, instrumentList, drumList, mask);
    }
    CDialog::OnOK();
}

// PORTS changes only in OnOK, so after Cancel it is as it was. Without a port manager the mask is
// 0.
bool RunInstrumentSettings(CWnd* parent, MidiOutPortList& ports) {
    const CMidiPortManager* manager = CMidiPortManager::Instance();
    CInstrumentSettingsDialog dialog(ports, manager ? manager->GetOutputMask() : 0, parent);
    return dialog.DoModal() == IDOK;
}
