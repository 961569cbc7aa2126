#pragma once
// "INSTRUMENT SETTINGS": for each MIDI output port and bank, the name list of the programs
// ("Instrument:"), of the drum sounds ("Drum Kit:") and the channels that play drums; the custom
// instrument names saved to, loaded from and edited. Works on a copy of the port table.
#include <cstdint>
#include <string>
#include <vector>

#include "midi/performance/ports.h"
#include "platform/dialog.h"

class CInstrumentSettingsDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20614;
    static constexpr int kInstrumentList = 21022;
    static constexpr int kDrumList = 21023;
    static constexpr int kPort = 21026;
    static constexpr int kBank = 21027;
    static constexpr int kBankArrows = 21028;
    static constexpr int kAllBanks = 21029;
    static constexpr int kBankCaption = 21030;
    static constexpr int kFirstChannel = 21058;  // channel k: 21058 + 2k instrument, 21059 + 2k drums
    static constexpr int kSave = 1024;
    static constexpr int kLoad = 1025;
    static constexpr int kEdit = 1026;
    static constexpr int kLastBank = 0x3FFF;
    static constexpr UINT kCannotSave = 24720;
    static constexpr UINT kCannotLoad = 24721;
    static constexpr UINT kCifFiles = 24724;
    static constexpr UINT kAllFiles = 24725;

    // PORTS is edited in place; MASK names the selected output ports (bit n: port number n).
    CInstrumentSettingsDialog(MidiOutPortList& ports, DWORD mask, CWnd* parent = nullptr);

    int GetPort() const { return port_; }
    int GetBank() const { return bank_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    CMidiOutPort* FindPort(int number);
    void ShowSettings();
    void UpdateEnabling();
    void OnPortChosen();
    void OnAllBanks();
    void OnBankChanged();
    void OnBankLeft();
    void OnSaveNames();
    void OnLoadNames();
    void OnEditNames();
    std::string FileFilter() const;
    // The shown values onto port NUMBER's bank settings.
    void Apply(int number, int instrumentList, int drumList, DWORD mask);

    MidiOutPortList& ports_;
    DWORD mask_;
    int port_ = -1;
    int fallbackPort_ = -1;
    int bank_ = -1;
    int instrumentList_ = 0;
    int drumList_ = 6;
    DWORD drumChannels_ = 0x0200;
    std::string lastBankText_;
};

// The dialog over PORTS with the port manager's selected outputs; true on OK.
bool RunInstrumentSettings(CWnd* parent, MidiOutPortList& ports);
