#pragma once
// "Create New Event": the kind of event the event list inserts (the kinds its opener allows)
// and, for controllers and meta events, which controller or meta type.
#include <cstdint>

#include "platform/dialog.h"

class CNewEventDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20591;
    static constexpr int kTypeList = 20906;
    static constexpr int kSubtypeList = 20926;
    static constexpr int kSubtypeLabel = 20927;

    explicit CNewEventDialog(CWnd* parent);

    // In: the proposed status; out: the chosen one (0: nothing to make).
    std::int32_t m_nType = 0;
    // Out: the controller number or meta type.
    std::int32_t m_nSubtype = 0;
    // The kinds offered, by the event list's filter bits.
    std::uint32_t m_nMask = 0x7FFF;
    // The document is a score's; the track is its part's conductor (meta) track.
    bool m_bScoreLinked = false;
    bool m_bConductor = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnTypeChanged();
};
