#pragma once
// The marker of a program change in the piano roll's ruler: a downward triangle at the event's
// tick over a band of 256 row units.
#include "midi/views/midi_rect.h"

class CMidiPChRect : public CMidiRect {
public:
    explicit CMidiPChRect(CMidiTrackEvent* drawnEvent);
    // Whether the point (model pixels: scrolled, margins removed) lies in the triangle.
    bool HitTest(int x, int y, double scaleX, double scaleY) const;
    // The triangle's box in model pixels.
    CRect PixelBounds(double scaleX, double scaleY) const;
    void Draw(CDC* dc, double scaleX, double scaleY, bool outline) override;
};
