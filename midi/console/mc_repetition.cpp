/*
 * Paces a held-down action on the owner window's timer: StartRepetition resets the counts, takes a
 * timer and captures the mouse, ticks then lead to Repeat at shrinking intervals, and
 * StopRepetition gives timer and capture back.
 */
#include "midi/console/mc_repetition.h"

CMCRepetition::~CMCRepetition() = default;

void CMCRepetition::StartRepetition(CWnd* owner) {
    m_nTicks = m_nRepeats = m_nSinceRepeat = 0;
    m_nPeriod = 7;
    m_bInside = true;
    m_bActive = true;
    m_pOwner = owner;
    m_nTimerId = 0;
    if (!owner || !owner->GetSafeHwnd()) return;
    // Tries successive ids until SetTimer accepts one; zero means that no timer runs.
    for (int i = 0; i < kTimerIds && !m_nTimerId; ++i)
        if (owner->SetTimer(kFirstTimerId + i, kTickMs)) m_nTimerId = kFirstTimerId + i;
    owner->SetCapture();
}

void CMCRepetition::StopRepetition() {
    if (!m_bActive) return;
    m_bActive = false;
    if (m_pOwner && m_pOwner->GetSafeHwnd()) {
        if (m_nTimerId) m_pOwner->KillTimer(m_nTimerId);
        if (CWnd::GetCapture() == m_pOwner) ::ReleaseCapture();
    }
    m_nTimerId = 0;
}

bool CMCRepetition::OnRepetitionTimer(UINT_PTR id) {
    if (!m_bActive || id != m_nTimerId) return false;
    if (!m_bInside) return true;
    ++m_nTicks;
    if (++m_nSinceRepeat >= m_nPeriod) {
        Repeat();
        ++m_nRepeats;
        m_nSinceRepeat = 0;
        // Takes off half the period, rounded up: 7 - 4 = 3, 3 - 2 = 1, and 1 - 1 = 0 is lifted
        // back to 1.
        m_nPeriod = std::max(1, m_nPeriod - (m_nPeriod + 1) / 2);
    }
    return true;
}

void CMCRepetition::TrackPointer(CPoint point) {
    if (!m_bActive || !m_pOwner || !m_pOwner->GetSafeHwnd()) return;
    CRect client;
    m_pOwner->GetClientRect(&client);
    m_bInside = client.PtInRect(point) != FALSE;
}
