#pragma once
// "Midi devices": which MIDI inputs and outputs the program uses. The choice comes back as two
// port masks, and the chosen devices' names go to the profile so that the next start finds
// them again by name.
#include <string>

#include "midi/performance/ports.h"
#include "platform/controls.h"
#include "platform/dialog.h"

class CMidiDeviceDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20602;
    static constexpr int kInputList = 20977;
    static constexpr int kOutputList = 20978;
    // How many devices of a kind the lists show: those a 32-bit port mask can name.
    static constexpr int kMaxOutputs = 32;
    static constexpr int kMaxInputs = 31;

    // Lists the devices afresh; both masks start as the port manager's (0 without one).
    explicit CMidiDeviceDialog(CWnd* parent = nullptr);

    DWORD m_dwInputMask = 0;
    DWORD m_dwOutputMask = 0;
    MidiInDeviceList m_inputs;
    MidiOutPortList m_outputs;

    // The devices dialog of the port manager: installed by the program at start.
    static bool Run(CWnd* parent, const MidiOutPortList& outputs, const MidiInDeviceList& inputs,
                    DWORD& outputMask, DWORD& inputMask);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The mapper alone or not at all; never no output.
    void OnOutputSelChange();

    CListBox m_outputList;
    CListBox m_inputList;
};
