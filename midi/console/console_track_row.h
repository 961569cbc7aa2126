#pragma once
// One line of the playback console's track panel: the controls that show and change one
// instrument of one MIDI track (number, colour, name, channel, port, lock, program, mute, solo,
// volume, pan, transposition). Every row of every panel is in one list, so that a change can
// refresh the matching fields of all of them.
#include <string>

#include "midi/console/chan_box.h"
#include "midi/console/mc_button.h"
#include "midi/console/mc_combo_box.h"
#include "midi/console/mc_scroll_bar.h"
#include "platform/controls.h"

class CMidi;
class CMidiInstrument;
class CMidiTrack;

class CConsoleTrackRow {
public:
    static constexpr int kFields = 15;
    enum Field {
        kNumber,
        kColor,
        kNameStatic,
        kName,
        kChannel,
        kPort,
        kLock,
        kProgram,
        kMute,
        kSolo,
        kVolume,
        kVolumeText,
        kPan,
        kPanText,
        kTransposition
    };
    // Where a field sits in a row.
    struct Layout {
        int field = 0;
        int idOffset = 0;
        int left = 0;
        int width = 0;
    };

    CConsoleTrackRow();
    ~CConsoleTrackRow();
    CConsoleTrackRow(const CConsoleTrackRow&) = delete;
    CConsoleTrackRow& operator=(const CConsoleTrackRow&) = delete;

    // Makes the controls of the COUNT layout records in ROWRECT (PARENT's client coordinates)
    // with the ids FIRSTID + id offset, then shows every field.
    BOOL Create(const CRect& rowRect, UINT firstId, CWnd* parent, CMidiTrack* track,
                CMidiInstrument* instrument, const Layout* layout, int count);
    void DestroyControls();
    // Fields FIRST..LAST shown again (numbers above 14 mean nothing).
    void RefreshFields(int first, int last);
    // What the user did to FIELD: a control's notification code or a scroll code with its
    // position.
    void OnFieldCommand(int field, UINT code, int position, bool user);

    CMidiTrack* GetTrack() const { return m_pTrack; }
    CMidiInstrument* GetInstrument() const { return m_pInstrument; }
    const CRect& GetRect() const { return m_rcRow; }
    void OffsetRect(int dx, int dy) { m_rcRow.OffsetRect(dx, dy); }
    UINT GetFirstId() const { return m_nFirstId; }
    CWnd* GetFieldControl(int field) const;
    // The band colour the panel paints this row's background with.
    void SetBandBrush(CBrush* brush);
    CBrush* GetBandBrush() const { return m_pBandBrush; }

    CConsoleTrackRow* GetNext() const { return m_pNext; }
    static CConsoleTrackRow* GetFirst();

    // The controls, for the panel and the tests.
    CStatic m_number;
    CChanBox m_color;
    CStatic m_nameStatic;
    CEdit m_name;
    CMCComboBox m_channel;
    CMCComboBox m_port;
    CMCComboBox m_program;
    CMCComboBox m_transposition;
    CMCCheckBox m_lock;
    CMCCheckBox m_mute;
    CMCCheckBox m_solo;
    CScrollBar m_volumeHolder;
    CScrollBar m_panHolder;
    CMCScrollBar m_volume;
    CMCScrollBar m_pan;
    CStatic m_volumeText;
    CStatic m_panText;
    CComboBox m_portHolder;

private:
    CMidi* GetMidi() const;
    bool IsPlaying() const;
    void UpdateViews() const;
    void FillProgramList();
    void ChangeChannelOrPort(int channel, int port);
    void ChangeLevel(int field, UINT code, int position);

    CConsoleTrackRow* m_pNext = nullptr;
    CConsoleTrackRow* m_pPrev = nullptr;
    CMidiTrack* m_pTrack = nullptr;
    CMidiInstrument* m_pInstrument = nullptr;
    CRect m_rcRow;
    CWnd* m_pParent = nullptr;
    CWnd* m_controls[kFields] = {};
    Layout m_layout[kFields];
    int m_nLayoutCount = 0;
    UINT m_nFirstId = 0;
    CBrush* m_pBandBrush = nullptr;
};

// Fields FIRST..LAST of every row whose instrument has INSTRUMENT's channel and port (every row
// for a null INSTRUMENT); of the rows of TRACK only.
void RefreshConsoleRows(CMidiInstrument* instrument, int first, int last);
void RefreshConsoleRowsOfTrack(CMidiTrack* track, CMidiInstrument* instrument, int first, int last);
// The 0..127 value a scroll CODE (with POSITION for the thumb codes) makes of VALUE.
int StepMidiValue(int value, UINT code, int position);
