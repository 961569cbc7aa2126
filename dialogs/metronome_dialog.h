#pragma once
// "METRONOME SETTINGS": whether the metronome clicks while recording, its port and channel, the
// primary and secondary beat's click (on, key, volume), the lead-in measures and synchro start.
// It reads the program settings when constructed and writes them back on OK.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

class CMidiMetronomeDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20618;

    explicit CMidiMetronomeDialog(CWnd* parent = nullptr);

    std::int32_t m_bMetronomeOn = 0;
    std::int32_t m_bPrimaryOn = 0;
    std::int32_t m_bSecondaryOn = 0;
    std::int32_t m_bSynchroOn = 0;
    // The stored count, also while synchro start is on.
    std::int32_t m_nLeadIn = 0;
    std::int32_t m_nPrimaryVolume = 0;
    std::int32_t m_nSecondaryVolume = 0;
    // 0..15 for channels 1..16.
    std::int32_t m_nChannel = 0;
    std::int32_t m_bStepOn = 0;
    std::int32_t m_nPort = 0;
    std::int32_t m_nPrimaryPitch = 0;
    std::int32_t m_nSecondaryPitch = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    // One of the three numbers, its edit and its scroll bar.
    struct NumberField {
        int edit;
        int scroll;
        std::int32_t CMidiMetronomeDialog::*field;
        std::string accepted;  // the last text let through
    };

    void OnMetronomeOn();
    void OnStepOn();
    void OnSynchroOn();
    void OnChannel();
    void OnPort();
    // FIELD becomes the item data of COMBO's selection; false without one.
    bool TakeSelectedData(int combo, std::int32_t& field);
    // Flips FLAG and the check box BOX with it; answers the new state.
    bool Toggle(int box, std::int32_t& flag);
    void OnNumberChange(NumberField& number);
    void OnNumberFocus(const NumberField& number);
    void OnNumberKillFocus(NumberField& number);
    // Whether the port's channel sounds drums.
    bool IsDrumChannel() const;
    void FillPitches();
    CComboBox* Combo(int id) const;

    NumberField m_numbers[3];
};
