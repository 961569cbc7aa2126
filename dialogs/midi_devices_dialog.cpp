/*
 * Lets the user select MIDI input and output devices in two lists and turns the selection into one
 * bit mask per direction. Devices and masks are set before the dialog opens, Fill shows them, and
 * on OK Chosen reads the rows back; the names of the selected devices also go to the profile.
 */
#include "dialogs/midi_devices_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/ddx.h"
#include "platform/profile.h"

namespace {

template <class Records>
void Fill(CListBox& list, const Records& records, DWORD mask, int most) {
    // Records beyond MOST get no row, so they cannot be selected and add no bit to the mask Chosen
    // builds.
    const int count = std::min(static_cast<int>(records.size()), most);
    for (int i = 0; i < count; ++i) {
        // Rows must stay in record order, because Chosen finds a name by its row number.
        const int item = list.AddString(records[static_cast<size_t>(i)].GetName().c_str());
        const int id = records[static_cast<size_t>(i)].GetDeviceId();
        // Widened with its sign, so a negative id comes back unchanged in Chosen.
        list.SetItemData(item, static_cast<DWORD_PTR>(static_cast<std::intptr_t>(id)));
        if (PortMaskHas(id, mask)) list.SetSel(item, TRUE);
    }
}

// The mask of the selected items and their records' names, each followed by "\n".
template <class Records>
DWORD Chosen(const CListBox& list, const Records& records, std::string& names) {
    DWORD mask = 0;
    names.clear();
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        // GetSel answers a negative value on error, which is skipped like an unselected row.
        if (list.GetSel(i) <= 0) continue;
        mask |= PortMaskBit(static_cast<int>(static_cast<std::intptr_t>(list.GetItemData(i))));
        if (static_cast<size_t>(i) < records.size())
            names += records[static_cast<size_t>(i)].GetName() + "\n";
    }
    return mask;
}

}  // namespace

CMidiDeviceDialog::CMidiDeviceDialog(CWnd* parent)
    : CDialog(kTemplate, parent), m_inputs(EnumerateMidiInDevices()), m_outputs(EnumerateMidiOutDevices()) {
    if (const CMidiPortManager* ports = CMidiPortManager::Instance()) {
        m_dwOutputMask = ports->GetOutputMask();
        m_dwInputMask = ports->GetInputDeviceMask();
    }
    MapControl(LBN_SELCHANGE, kOutputList, [this] { OnOutputSelChange(); });
}

bool CMidiDeviceDialog::Run(CWnd* parent, const MidiOutPortList& outputs, const MidiInDeviceList& inputs,
                            DWORD& outputMask, DWORD& inputMask) {
    CMidiDeviceDialog dialog(parent);
    // Replaces what the constructor enumerated; this has to precede DoModal, since OnInitDialog
    // fills the lists from these members. The caller's masks change only on OK.
    dialog.m_outputs = outputs;
    dialog.m_inputs = inputs;
    dialog.m_dwOutputMask = outputMask;
    dialog.m_dwInputMask = inputMask;
    if (dialog.DoModal() != IDOK) return false;
    outputMask = dialog.m_dwOutputMask;
    inputMask = dialog.m_dwInputMask;
    return true;
}

void CMidiDeviceDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kOutputList, m_outputList);
    DDX_Control(dx, kInputList, m_inputList);
}

BOOL CMidiDeviceDialog::OnInitDialog() {
    // The base class call runs the exchange that attaches the two list members, so it must come
    // before they are filled.
    CDialog::OnInitDialog();
    Fill(m_inputList, m_inputs, m_dwInputMask, kMaxInputs);
    Fill(m_outputList, m_outputs, m_dwOutputMask, kMaxOutputs);
    return TRUE;
}

// Keeps at least one output selected, falling back to row 0, and lets row 0 stand only alone: with
// rows 0 and 2 selected, row 2 is cleared.
void CMidiDeviceDialog::OnOutputSelChange() {
    const int selected = m_outputList.GetSelCount();
    if (selected <= 0) {
        if (m_outputList.GetCount() > 0) m_outputList.SetSel(0, TRUE);
    } else if (selected > 1 && m_outputList.GetSel(0) > 0) {
        for (int i = 1, n = m_outputList.GetCount(); i < n; ++i) m_outputList.SetSel(i, FALSE);
    }
}

void CMidiDeviceDialog::OnOK() {
    std::string inputNames, outputNames;
    // The lists are read before the base class closes the dialog.
    m_dwInputMask = Chosen(m_inputList, m_inputs, inputNames);
    m_dwOutputMask = Chosen(m_outputList, m_outputs, outputNames);
    ::WriteProfileString(kMidiDevicesSection, kInputDeviceNamesValue, inputNames.c_str());
    ::WriteProfileString(kMidiDevicesSection, kOutputDeviceNamesValue, outputNames.c_str());
    CDialog::OnOK();
}
