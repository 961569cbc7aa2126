#pragma once
// "Velocity and Duration" of the MIDI views: the percentages by which the opener scales the
// velocities and lengths of the selected notes.
#include "midi/views/midi_edit_field.h"
#include "platform/dialog.h"

class CMidiVelocityDurationDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20613;

    explicit CMidiVelocityDurationDialog(CWnd* parent);

    int m_nDurationPercent = 100;
    int m_nVelocityPercent = 100;
    // The hidden alignment choice; nobody reads it.
    int m_nFixedAlignment = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    // An edit with its scroll bar and its percentage.
    struct Percent {
        int edit;
        int scroll;
        int CMidiVelocityDurationDialog::*value;
        MidiEditField field;
    };

    void OnChange(Percent& percent);
    void OnKillFocus(Percent& percent);
    // Shows VALUE (0 as 1) in the edit and on the bar, whose range grows to hold it.
    void Show(Percent& percent, int value);
    CEdit* Edit(const Percent& percent) const;
    CScrollBar* Bar(const Percent& percent) const;

    Percent m_percents[2];
};
