#pragma once
// The base of the graphical MIDI views (piano roll, overview, controllers view): one MIDI part on
// a plane of ticks across and rows down, measured in row units that a derived view defines. It
// owns the mapping between that plane and the window's pixels with its two zoom factors, the time
// ruler along the top and the row headers along the left, the measure rectangles everything is
// drawn and hit-tested from, the play cursor that follows playback, the answers to the document's
// update codes, and the mouse: hovering, the selection and zoom rectangles, dragging the ruler,
// header, row and bar edges, zoom clicks and shuttle playback.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/score_fonts.h"
#include "midi/views/midi_measure_rect.h"
#include "midi/views/midi_per_part_view.h"
#include "midi/views/midi_scr_view.h"
#include "platform/cstring.h"
#include "platform/gdi.h"

class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrackEvent;
struct MidiFileSettings;
struct MidiSystemSettings;

class CMidiViewBase : public CMidiScrView, public CMidiPerPartView {
    DECLARE_DYNAMIC(CMidiViewBase)
public:
    // Commands of the graphical MIDI views.
    static constexpr UINT kFileSettings = 22418;
    static constexpr UINT kUndo = 57643;
    static constexpr UINT kRedo = 57644;
    static constexpr UINT kUndoList = 34110;
    static constexpr UINT kRedoList = 34111;
    static constexpr UINT kZoom = 375;
    static constexpr UINT kShuttle = 32924;
    // Undo names.
    static constexpr std::int32_t kUndoFileSettings = 44201;
    static constexpr std::int32_t kUndoChangeKeySignature = 44069;
    static constexpr std::int32_t kUndoNoteStart = 44152;
    static constexpr std::int32_t kUndoNoteDuration = 44153;
    static constexpr std::int32_t kUndoMoveNote = 44154;
    // The main window's view kind of an active MIDI view.
    static constexpr int kViewKind = 30;
    // The status bar's pane that shows the time under the mouse.
    static constexpr int kTimePane = 3;
    // The timer that scrolls while a drag stands outside the data area.
    static constexpr UINT_PTR kAutoScrollTimer = 2;
    // Edge codes of a rectangle under the mouse.
    enum EdgeCode : int { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8, kEdgeInside = 15 };

    CMidiViewBase();
    ~CMidiViewBase() override;

    // ---- the shuttle switch, one for the whole program
    static bool IsShuttleOn() { return s_bShuttle; }
    static void SetShuttleOn(bool on) { s_bShuttle = on; }

    // ---- CMidiPerPartView
    CMidiPart* GetPart() const override { return m_pPart; }
    // Shows PART: the title follows, then the frame brings the other pane along.
    void SetPart(CMidiPart* part) override;
    CMidiPart* GetViewPart() const override { return m_pPart; }

    // ---- CMidiView
    void Update(CView* sender, int code, CHint* hint) override;
    // Stores a changed mode; the frame's other pane takes it too.
    void SetTimeMode(int written) override;

    // ---- rows, what a derived view defines
    virtual int GetFirstRow() const { return 0; }
    // Rows are [first row, row count).
    virtual int GetRowCount() const { return 0; }
    // Row units the row font is sized from.
    virtual int GetLabelRowHeight() const { return 0; }
    virtual int GetRowHeight(int row) const { return 0; }
    // Changes the y scale so that the rows from the first row to ROW share the change to H units.
    virtual void ResizeRow(int row, int height);
    // The measure a row shows in COLUMN, or null.
    virtual CMidiMeasure* GetRowMeasure(CMidiSystem* column, int row) const { return nullptr; }
    // The tool tip of a hovered rectangle.
    virtual CString GetRectTip(CMidiRect* rect) { return CString(); }
    // Called for each measure rectangle built whose measure exists.
    virtual void OnRectBuilt(CMidiMeasureRect& rect, CMidiMeasure* measure, int row) {}
    virtual void BuildMeasureRects();

    // ---- drawing steps
    virtual void DrawRulerBar(CDC* dc, CMidiSystem* column, int left, int right, int bar);
    virtual void DrawRowHeader(CDC* dc, int top, int bottom, int row) {}
    virtual void DrawRuler(CDC* dc);
    virtual void DrawRowHeaders(CDC* dc);
    virtual void DrawGrid(CDC* dc);
    virtual void DrawSelection(CDC* dc);
    virtual void DrawView(CDC* dc);
    virtual void DrawMeasureRects(CDC* dc);
    virtual void UpdateTitle();

    // ---- scales and margins
    double GetScaleX() const { return m_dScaleX; }
    double GetScaleY() const { return m_dScaleY; }
    // Clamps and stores; the layout follows and the other pane takes it.
    virtual void SetScaleX(double x);
    // Clamps and stores; true when it changed. The caller recomputes the layout.
    virtual bool SetScaleY(double y);
    // The point under pixel (X, Y) comes to the middle of the data area at the new scales.
    virtual void ZoomAbout(double scaleX, double scaleY, int x, int y);
    virtual void SetScales(double scaleX, double scaleY);
    // At least 5 pixels each.
    virtual void SetRulerHeight(int height);
    virtual void SetHeaderWidth(int width);
    void ZoomIn() override;
    void ZoomOut() override;
    // The model rectangle under the pixel rectangle fills the data area.
    void ZoomToRect(const CRect& pixels);

    // ---- selection, layout, state
    // Selects the events inside the pixel rectangle and moves the play start.
    virtual void SelectInRect(const CRect& pixels);
    virtual bool IsDragging() const { return m_bEdgeDragging || m_bRubberBand || m_bShuttling; }
    virtual void RecalcLayout();
    std::int32_t GetEndTick() const { return m_nEndTick; }
    int GetRowsBuilt() const { return static_cast<int>(m_rows.size()); }
    // The measure rectangles of row ROW counted from the first row, in time order.
    std::vector<CMidiMeasureRect>& RowRects(int index) { return m_rows[static_cast<std::size_t>(index)]; }
    CMidiRect* GetHoveredRect() const { return m_pHovered; }
    int GetHoverEdge() const { return m_nHoverEdge; }
    // The grabbed horizontal edge (0 the ruler's, n the n-th row's; -1 none) and vertical edge
    // (0 the header's, n the n-th bar's; -1 none).
    int GetHorzEdgeDrag() const { return m_nHorzEdgeDrag; }
    int GetVertEdgeDrag() const { return m_nVertEdgeDrag; }
    const CString& GetTipText() const { return m_strTipText; }
    std::int32_t GetPlayCursorTick() const { return m_nPlayCursorTick; }
    CScoreFonts& RepeatSignFonts() { return m_repeatFonts; }
    // The white pen of the outlines of measure rectangles' children.
    CPen& OutlinePen() { return m_outlinePen; }

    // ---- coordinates
    CPoint PointToPixel(std::int32_t tick, std::int32_t unit) const;
    CPoint PixelToPoint(int x, int y) const;
    CRect RectToPixels(const CRect& model) const;
    CRect PixelsToRect(const CRect& pixels) const;
    // The client rectangle less the margins.
    CRect GetDataArea() const;
    // The row whose first rectangle spans pixel Y's unit (ends inclusive), or -1.
    int RowAtY(int y) const;
    // The column of the first row's bar over document pixel X (left inclusive), or null.
    CMidiSystem* SystemAtX(int x) const;
    // Sets the document's play start to the snapped TICK and tells the other MIDI views.
    void SetPlayStartAt(std::int32_t tick);

    // ---- playback
    void DrawPlayCursor(std::int32_t tick, CDC* dc);
    // MODE 1 playing, 2 shuttle.
    void ShowPlayPosition(std::int32_t tick, bool forward, int mode);
    void ScrollToTick(std::int32_t tick, bool forward, int mode, int margin);

    // ---- mouse helpers for the derived views
    // The edge code of the point in RECT with margin M.
    static int EdgeHitCode(const CRect& rect, int x, int y, int margin);
    // The system cursor of an edge code.
    static LPCTSTR CursorForEdge(int code);
    // The scroll that a drag at pixel (X, Y) asks for.
    CSize GetAutoScroll(int x, int y) const;
    // Erases the old outline and draws the new one (model rectangles), scrolling by (DX, DY) between.
    void DrawDragFeedback(const CRect& oldModel, const CRect& newModel, int dx, int dy);
    void SetTipText(const CString& text, bool force);
    // Commits a dragged event's new start (44152), end (44153) or place (44154) as undo name ID;
    // true when something changed.
    bool ApplyEventEdit(CMidiTrackEvent* event, std::int32_t id, std::int32_t value);

    // ---- commands
    void OnFileSettings();
    // Applies VALUES of the file settings to the part, TRACK's measure taking the key (one undo step).
    void ApplyFileSettings(CMidiTrack* track, const MidiFileSettings& values);
    // Applies VALUES of the system settings to COLUMN (one undo step).
    void ApplySystemSettings(CMidiSystem* column, const MidiSystemSettings& values);
    void OnZoomCommand();
    void OnShuttleCommand();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(CDC* dc) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // The hover search at client pixel P: the hovered rectangle, its edge code, the grabbed
    // ruler, header, row or bar edge, the tool tip and the cursor.
    virtual void HoverAt(CPoint p);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

    // Re-creates the row and ruler fonts whose size changed.
    void UpdateFonts(CDC* dc);
    // Zoom mode: bit 0x800 of the edit-mode word.
    static bool IsZoomMode();
    // Zooms by FACTOR about P: the ruler keeps the row scale, the header the time scale.
    void ZoomClick(CPoint p, double factor);
    // The visible document pixels (scrolled, margins removed) of the data area.
    CRect VisibleModelPixels() const;
    // The measure column of bar INDEX (from 0), or null.
    CMidiSystem* BarColumn(int index) const {
        return index >= 0 && index < static_cast<int>(m_barColumns.size())
                   ? m_barColumns[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    double m_dScaleX = 0.175;
    double m_dScaleY = 0.25;
    double m_dMinScaleX = 0.01;
    double m_dMaxScaleX = 400.0;
    double m_dMinScaleY = 0.1;
    double m_dMaxScaleY = 100.0;
    std::int32_t m_nEndTick = 0;
    CString m_strTipText;
    CMidiPart* m_pPart = nullptr;
    std::vector<std::vector<CMidiMeasureRect>> m_rows;
    // The measure column of each bar, in time order (rows may have no measure in a column).
    std::vector<CMidiSystem*> m_barColumns;
    CMidiRect* m_pHovered = nullptr;
    CMidiRect* m_pPrevHovered = nullptr;
    int m_nHoverEdge = 0;
    int m_nHorzEdgeDrag = -1;
    int m_nVertEdgeDrag = -1;
    bool m_bEdgeDragging = false;
    bool m_bFirstMove = false;
    bool m_bRubberBand = false;
    CPoint m_dragStart;
    CPoint m_dragLast;
    COLORREF m_crBackground = RGB(224, 224, 208);
    bool m_bShuttling = false;
    bool m_bHeaderWidthChanged = true;
    bool m_bRulerHeightChanged = true;
    bool m_bScaleXChanged = true;
    bool m_bScaleYChanged = true;
    int m_nMaxRowFontSize = 20;
    int m_nMaxRulerFontSize = 20;
    LOGFONT m_rowLogFont{};
    LOGFONT m_rulerLogFont{};
    CFont m_rowFont;
    CFont m_rulerFont;
    CPen m_playCursorPen;
    CPen m_beatPen;
    CPen m_barPen;
    CPen m_framePen;
    CPen m_playStartPen;
    CPen m_outlinePen;
    // The off-screen picture of the last paint, kept for the next one of the same size.
    CBitmap m_offscreen;
    CSize m_offscreenSize;
    std::int32_t m_nPlayCursorTick = -1;
    CScoreFonts m_repeatFonts;

private:
    static bool s_bShuttle;
};

// The view's zoom mode toggled on the edit-mode word of the palette state (shared with the score
// view): on, it keeps the mode bits to restore; off, it restores them (the Properties tool when
// zoom was what it kept).
void ToggleMidiZoomMode();
