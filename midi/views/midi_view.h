#pragma once
// What every MIDI view of a score document is besides its window class: the MIDI overview, the
// piano roll, the event list and the karaoke view. This is its first form.

class CMidiView {
public:
    CMidiView() = default;
    CMidiView(const CMidiView&) = delete;
    CMidiView& operator=(const CMidiView&) = delete;
    virtual ~CMidiView() = default;
};
