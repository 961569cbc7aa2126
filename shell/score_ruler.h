#pragma once
// A ruler in one of the score view's two bands: the current page as a white bar, a scale in
// centimetres or inches from the page's origin, and the editor's markers, which the user drags.
#include <cstdint>
#include <string>
#include <vector>

#include "editing/ruler_markers.h"
#include "platform/gdi.h"

class CScrollZoomView;

class CScoreRuler {
public:
    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;
    // Thickness of the band in pixels.
    static constexpr int kThickness = 20;
    // A press picks a marker less than this many pixels away.
    static constexpr int kTolerancePixels = 5;

    explicit CScoreRuler(int orientation, CScrollZoomView* owner = nullptr)
        : m_pOwner(owner), m_nOrientation(orientation) {}

    void SetOwner(CScrollZoomView* view) { m_pOwner = view; }
    CScrollZoomView* GetOwner() const { return m_pOwner; }
    int GetOrientation() const { return m_nOrientation; }
    bool IsHorizontal() const { return m_nOrientation == kHorizontal; }

    // Appends a marker; a negative position is stored as 0.
    void AddMarker(std::int32_t position, int id, std::uint8_t row, std::uint8_t barStyle) {
        m_markers.AddMarker(position, id, row, barStyle);
    }
    RulerMarkerList& GetMarkers() { return m_markers; }
    const RulerMarkerList& GetMarkers() const { return m_markers; }
    // The id of the marker being dragged, 0 when none.
    int GetDragged() const { return m_nDragged; }

    // The strip drawn into the window device context DC at the band's place.
    void Draw(CDC* dc);
    // A press at the client point (X, Y) inside the band picks the nearest marker of its row.
    void OnButtonDown(int x, int y);
    // The dragged marker follows the mouse (client x for the horizontal ruler, y for the
    // vertical one); never before the page's origin.
    void DragTo(int coordinate);
    // The dragged marker goes to the view, which lets the editor apply it; true when one was
    // being dragged.
    bool OnButtonUp();

    // Client pixel along the ruler <-> page units from the page's origin.
    double PixelToPosition(int pixel) const;
    int PositionToPixel(std::int32_t position) const;

    // The scale over a strip: A the strip start (-scroll), B the page origin in pixels, C the
    // scroll position plus the client extent, U the pixels of one unit.
    struct Scale {
        struct Label {
            double position = 0.0;
            std::string text;
        };
        struct Tick {
            double position = 0.0;
            int from = 0;
            int to = 0;
        };
        double step = 0.0;
        std::vector<Label> labels;
        std::vector<Tick> ticks;
    };
    static Scale ComputeScale(double a, double b, double c, double u);

private:
    // Pixels of one unit at the owner's zoom.
    double GetUnitPixels() const;
    void DrawScale(CDC& dc, const Scale& scale);
    void DrawMarker(CDC& dc, const RulerMarker& marker, int at, COLORREF face, COLORREF light,
                    COLORREF shadow);

    CScrollZoomView* m_pOwner = nullptr;
    RulerMarkerList m_markers;
    int m_nOrientation;
    int m_nDragged = 0;
};
