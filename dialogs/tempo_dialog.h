#pragma once
// "Tempo": a metronome mark's beat unit with its dots and its beats per minute, typed, spun or
// slid, with a preview of the mark. The caller fills the members, runs the dialog and, after
// OK, reads them back (the tempo within 30..200).
#include "platform/controls.h"
#include "platform/dialog.h"

// The preview: the dialog's beat unit, dots and tempo drawn as a metronome mark.
class CTempoCtrl : public CStatic {
public:
    int m_nBeatUnit = 4;
    int m_nDots = 0;
    int m_nTempo = 120;

protected:
    // The background is left to OnPaint, which then fills it.
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
};

class CTempoDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 171;
    static constexpr int kMinTempo = 30;
    static constexpr int kMaxTempo = 200;

    explicit CTempoDlg(CWnd* parent = nullptr);

    // Note-value code (3 half, 4 quarter, 5 eighth), its dots and the beats per minute.
    int m_nBeatUnit = 4;
    int m_nDots = 0;
    int m_nTempo = 120;

    const CTempoCtrl& GetMark() const { return m_mark; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTempoEdit();
    void OnBaseNoteChange();
    // READ: the chosen row into beat unit and dots. Write: the row of beat unit and dots is
    // chosen ("quarter" when none fits, the members left alone). False before initialisation.
    bool SyncBaseNote(bool read);
    // The members into the preview, which is redrawn.
    bool UpdateMark();

private:
    // Every handler waits for OnInitDialog to find the controls.
    bool m_bInitialised = false;
    CTempoCtrl m_mark;
    CSliderCtrl m_slider;
    CSpinButtonCtrl m_spin;
};
