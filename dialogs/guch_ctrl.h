#pragma once
// The fret-diagram control of the chord dialogs: shows one chord symbol's diagram with its name
// (or, without a chord, its caption), remembers where the strings and fret lines were drawn, and
// hands the mouse to its owner, which edits the diagram.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/controls.h"

class CDC;
class CGuitarChordChunk;

class CGuchCtrl : public CStatic {
public:
    // Colours of the string markers: buffered drawing (the dialogs) and direct drawing.
    static constexpr COLORREF kBufferedMarks = RGB(0, 0, 128);
    static constexpr COLORREF kDirectMarks = RGB(0, 0, 0);

    CGuchCtrl();

    // Shows CHORD (not owned; null: nothing) and repaints.
    void SetChord(CGuitarChordChunk* chord);
    CGuitarChordChunk* GetChord() const { return chord_; }
    bool IsBuffered() const { return (styleFlags_ & 1) != 0; }

    // Where the strings and fret lines (the nut first) were drawn in the last paint.
    const std::vector<std::int32_t>& StringX() const { return stringX_; }
    const std::vector<std::int32_t>& FretY() const { return fretY_; }

    // The mouse over the control: the message and the point in the control's client area.
    std::function<void(UINT message, CPoint point)> onMouse;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

private:
    void Draw(CDC& dc, const CRect& area);

    CGuitarChordChunk* chord_ = nullptr;
    std::uint32_t styleFlags_ = 1;
    std::vector<std::int32_t> stringX_;
    std::vector<std::int32_t> fretY_;
    COLORREF textColour_ = 0;
};
