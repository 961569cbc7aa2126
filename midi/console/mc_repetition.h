#pragma once
// Repeating a step while the mouse button is held: after 7 ticks of 50 ms, then after 3, then on
// every tick, counting only ticks while the pointer is inside the owner window.
#include "platform/wnd.h"

class CMCRepetition {
public:
    static constexpr UINT kTickMs = 50;
    static constexpr UINT_PTR kFirstTimerId = 1753;
    static constexpr int kTimerIds = 20;

    virtual ~CMCRepetition();
    virtual void Repeat() = 0;

    // Starts repeating on OWNER's timer and captures the mouse.
    void StartRepetition(CWnd* owner);
    // Kills the timer, releases the capture.
    void StopRepetition();
    bool IsRepeating() const { return m_bActive; }
    // The owner's timer ticked (ID its timer): a repeat when the period is reached.
    bool OnRepetitionTimer(UINT_PTR id);
    // The pointer moved with the button down: inside the owner's client area or not.
    void TrackPointer(CPoint point);

    int GetRepeatCount() const { return m_nRepeats; }
    int GetPeriod() const { return m_nPeriod; }

protected:
    int m_nTicks = 0;
    int m_nRepeats = 0;
    int m_nSinceRepeat = 0;
    int m_nPeriod = 7;
    bool m_bInside = false;
    bool m_bActive = false;
    UINT_PTR m_nTimerId = 0;
    CWnd* m_pOwner = nullptr;
};
