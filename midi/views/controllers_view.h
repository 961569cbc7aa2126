#pragma once
// The controllers view, the lower pane of the MIDI frame: along the piano roll's time axis, one
// lane of one track's continuous data: the velocities of its notes, the tempo, or the values of
// one controller, chosen in the corner. Drawn in with the mouse: velocities follow the line of
// the stroke, tempo and controller values are set where the mouse passes; a stroke is one undo
// step.
#include <cstdint>
#include <vector>

#include "midi/views/controller_combo.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/midi_view_base.h"

class CEditTransaction;
class CMidiControlEvent;

// One drawn item of a lane in a measure rectangle, linked to its event; it draws nothing itself.
class CMidiControllerRect : public CMidiRect {
public:
    explicit CMidiControllerRect(CMidiTrackEvent* drawnEvent) : CMidiRect(drawnEvent) {}
    void Draw(CDC*, double, double, bool) override {}
};

class CMidiControllersView : public CMidiViewBase, public CMidiPerTrackView {
    DECLARE_DYNCREATE(CMidiControllersView)
public:
    static constexpr UINT kNextPage = 32808;
    static constexpr UINT kPrevPage = 32807;
    // The lane's height in row units, and its kinds: 0 velocity, 1 tempo, k >= 2 controller k - 1.
    static constexpr int kLaneUnits = 128;
    static constexpr int kVelocityLane = 0;
    static constexpr int kTempoLane = 1;
    // Undo names of a stroke.
    static constexpr std::int32_t kUndoVelocity = 44143;
    static constexpr std::int32_t kUndoTempo = 63503;
    static constexpr std::int32_t kUndoController = 44147;

    CMidiControllersView();
    ~CMidiControllersView() override;

    // ---- track and lane
    CMidiTrack* GetTrack() const override { return m_pTrack; }
    void SetTrack(CMidiTrack* track) override;
    // Shows PART and a track of it: a format-1 document's second track, format 0 its first.
    void SetPart(CMidiPart* part) override;
    int GetLaneKind() const { return m_nLaneKind; }
    // Chooses the lane (as the chooser does) and draws it anew.
    void SetLaneKind(int kind);
    // The value in force at the end of each column (bpm, or 0..127).
    const std::vector<std::int32_t>& GetLaneValues() const { return m_laneValues; }
    CGrCtControllerCmb& GetChooser() { return m_chooser; }

    // ---- lane scales
    // The lane y of value V, and the value at lane y Y, in the lane shown.
    static int TempoToLaneY(std::int32_t bpm);
    static std::int32_t LaneYToTempo(int y);

    // ---- rows and drawing
    int GetRowCount() const override { return 1; }
    int GetLabelRowHeight() const override { return kLaneUnits; }
    int GetRowHeight(int) const override { return kLaneUnits; }
    CMidiMeasure* GetRowMeasure(CMidiSystem* column, int row) const override;
    void OnRectBuilt(CMidiMeasureRect& rect, CMidiMeasure* measure, int row) override;
    void BuildMeasureRects() override;
    void DrawRowHeader(CDC* dc, int top, int bottom, int row) override;
    void DrawSelection(CDC*) override {}
    void DrawMeasureRects(CDC* dc) override;
    void UpdateTitle() override;
    void SetRulerHeight(int height) override;
    void SetHeaderWidth(int width) override;
    void RecalcLayout() override;
    void Update(CView* sender, int code, CHint* hint) override;
    // The base's search; of its edge drags only the ruler's height and the bars' ends stay.
    void HoverAt(CPoint p) override;

    // ---- drawing in the lane (model points: ticks across, lane units down)
    void SetTempoAt(CPoint point);
    void SetControllerAt(CPoint point);
    void VelocityStroke(CPoint from, CPoint to);
    void TempoStroke(CPoint from, CPoint to);
    void ControllerStroke(CPoint from, CPoint to);
    bool IsTracking() const { return m_bTracking; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    // The controller of a controller lane (-1 for the velocity and tempo lanes).
    int LaneController() const { return m_nLaneKind >= 2 ? m_nLaneKind - 1 : -1; }
    // The measure rectangle of the row that holds TICK, or null.
    CMidiMeasureRect* RectAt(std::int32_t tick);
    // Deletes the tempo events (the controller's events) from FROM to TO; the tempo range takes
    // an event at FROM in, the controller range leaves it out. True when any went.
    bool Erase(std::int32_t from, std::int32_t to);
    void OnChooserChange();
    void ResizeChooser();
    void EndStroke();

    CMidiTrack* m_pTrack = nullptr;
    CGrCtControllerCmb m_chooser;
    bool m_bTracking = false;
    CPoint m_lastMouse;
    std::vector<std::int32_t> m_laneValues;
    int m_nLaneKind = kVelocityLane;
    int m_nPressedLaneY = 0;
    // The value in force while the rectangles are built.
    std::int32_t m_nRunningValue = 0;
    std::vector<CMidiMeasure*> m_strokeMeasures;
};
