#pragma once
// The playback console: a modeless window without caption that plays one score document's MIDI
// through its transport buttons, with the general volume per output port, the tempo, the
// general transposition and the position above a panel of one row per instrument. There is at
// most one; it shows one MIDI document until it is switched to another or closed.
#include <memory>

#include "midi/console/mc_button.h"
#include "midi/console/mc_combo_box.h"
#include "midi/console/mc_scroll_bar.h"
#include "midi/console/track_panel.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

class CHint;
class CMidi;
class CMidiConsoleViewProxy;
class CMidiPlayer;

class CMidiConsole : public CDialog {
    DECLARE_DYNAMIC(CMidiConsole)
public:
    static constexpr UINT kTemplate = 20609;
    // Controls of the template.
    enum : UINT {
        kRewind = 20983,
        kStop = 20984,
        kPlay = 20985,
        kRecord = 20986,
        kClose = 20991,
        kLeft = 20992,
        kRight = 20993,
        kDefault = 20994,
        kDefaultTempo = 2109,
        kInstrumentLabel = 21031,
        kSetInstrument = 21032,
        kTrackLabel = 1129,
        kPositionText = 1128,
        kVolumeText = 1118,
        kTempoText = 1125,
        kSeparator = 1133,
        kVolumeBar = 20888,
        kTempoBar = 20889,
        kPositionBar = 21103,
        kPortCombo = 21131,
        kTranspositionCombo = 21129,
    };
    // Document commands the console runs.
    enum : UINT {
        kCmdPlayPause = 32869,
        kCmdStop = 32870,
        kCmdRewind = 32871,
        kCmdRecord = 22442,
        kCmdDefaultTempo = 32889,
        kCmdConvertMidi = 32890,
    };

    CMidiConsole(CMidi* midi, CWnd* parent);
    ~CMidiConsole() override;

    // The console of the process, or null.
    static CMidiConsole* Get();

    // Shows MIDI (or nothing); refreshes everything when the window exists.
    void SetMidi(CMidi* midi);
    CMidi* GetMidi() const { return m_pMidi; }
    BOOL Create(CWnd* parent) { return CDialog::Create(kTemplate, parent); }
    CMidiConsoleViewProxy* GetProxy() const { return m_pProxy.get(); }
    // Closes the window; the console goes once its window is gone. A document without a score
    // of its own then offers its conversion to notation.
    void OnClose() override;
    // Goes without asking anything: the document it shows goes away.
    void Destroy();
    // A change of the shown document (kind: an update code or the player's and ports').
    void Notify(int kind, CHint* hint);
    void RefreshPosition();

    // State the tests look at.
    CTrPlDlg* GetPanel() const { return m_pPanel.get(); }
    CMCButton& GetTransport(UINT id);
    CMCScrollBar& GetVolumeBar() { return m_volume; }
    CMCScrollBar& GetTempoBar() { return m_tempo; }
    CLScroll& GetPositionBar() { return m_position; }
    CMCComboBox& GetPortCombo() { return m_ports; }
    CMCComboBox& GetTranspositionCombo() { return m_transposition; }
    double GetVolumePercent() const { return m_dVolume; }
    double GetTempo() const { return m_dTempo; }
    const CRect& GetMinimumRect() const { return m_rcMinimum; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMove(int x, int y) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override;

private:
    CMidiPlayer* Player() const;
    void DocumentCommand(UINT id);
    void FullRefresh();
    void RefreshTransport();
    void RefreshTempo();
    void ShowTempo();
    void RefreshVolume();
    void SetVolume(double percent);
    void OnTransposition();
    void OnDefault();
    void LayoutFrames();
    void RebuildPanel();
    void ClampToWorkArea();
    void SavePosition();
    void OnHeaderScroll(HWND bar, UINT code, int pos);
    void MoveHeader(int dx);

    CMCButton m_buttons[4];
    CMCScrollBar m_volume;
    CMCScrollBar m_tempo;
    CLScroll m_position;
    CMCComboBox m_transposition;
    CMCComboBox m_ports;
    CMidi* m_pMidi = nullptr;
    std::unique_ptr<CTrPlDlg> m_pPanel;
    bool m_bTracking = false;
    int m_nTransposition = 0;
    double m_dVolume = 0;
    double m_dTempo = 120;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bRecording = false;
    CBrush m_panelBrush;
    COLORREF m_crPanel = 0;
    COLORREF m_crText = 0;
    COLORREF m_crDark = 0;
    CBrush m_darkBrush;
    HCURSOR m_hHand = nullptr;
    CRect m_rcMinimum;
    int m_nMargin = 0;
    bool m_bSaveMoves = false;
    std::unique_ptr<CMidiConsoleViewProxy> m_pProxy;
    bool m_bClosing = false;
    bool m_bDragging = false;
    CPoint m_ptAnchor;
};

// The console hears a change of MIDI (nothing when it shows another or there is none); 0 when
// there is no console.
int NotifyMidiConsole(CMidi* midi, int kind, CHint* hint);
// The console follows playback's position when it shows MIDI.
void RefreshConsolePosition(CMidi* midi);
