#pragma once
// The overview of one MIDI part: a row per track along the common time axis, every note a small
// bar placed by its time and duration and, in its row, by its key within the keys the track uses.
// The view base gives the ruler, zoom, hovering, selection and playback following. The row headers
// select a whole track, open a piano roll on it (double click) or its properties (right click);
// notes are dragged in time and pitch, each drag one undo step; the part's clipboard, snap and
// track commands act on what is selected.
#include <cstdint>
#include <vector>

#include "midi/views/midi_edit_step.h"
#include "midi/views/midi_view_base.h"

class CMidiNote;

class CMidiOverView : public CMidiViewBase {
    DECLARE_DYNCREATE(CMidiOverView)
public:
    // A row is this many units high; the row font is sized from half of it.
    static constexpr int kRowUnits = 256;
    static constexpr int kLabelUnits = 128;
    // Bars lower than twice this many units are widened by it on both sides.
    static constexpr int kBarMargin = 3;

    // The keys a row shows: units per key, lowest and highest key.
    struct RowKeys {
        double scale = 256.0 / 12;
        int low = 0;
        int high = 12;
    };

    // Commands of the overview.
    static constexpr UINT kShowTrack0 = 32940;
    static constexpr UINT kNextPage = 32808;
    static constexpr UINT kPrevPage = 32807;
    static constexpr UINT kCopy = 57634;
    static constexpr UINT kCut = 57635;
    static constexpr UINT kDelete = 57632;
    static constexpr UINT kPaste = 57637;
    static constexpr UINT kPasteSpecial = 22457;
    static constexpr UINT kSelectAll = 57642;
    static constexpr UINT kVelocityDuration = 22465;
    static constexpr UINT kDeleteTrack = 22460;
    // Undo names of the drags (velocity is not reached through the cursor here).
    static constexpr std::int32_t kUndoVelocity = 44143;

    CMidiOverView();

    // A document read from a format-0 file keeps everything in its first track: it is shown.
    void SetPart(CMidiPart* part) override;
    int GetFirstRow() const override { return m_bShowTrack0 ? 0 : 1; }
    int GetRowCount() const override;
    int GetLabelRowHeight() const override { return kLabelUnits; }
    int GetRowHeight(int) const override { return kRowUnits; }
    CMidiMeasure* GetRowMeasure(CMidiSystem* column, int row) const override;
    CString GetRectTip(CMidiRect* rect) override;
    void OnRectBuilt(CMidiMeasureRect& rect, CMidiMeasure* measure, int row) override;
    void BuildMeasureRects() override;
    void DrawRowHeader(CDC* dc, int top, int bottom, int row) override;

    void SelectInRect(const CRect& pixels) override;
    // The base's search; a note's top or bottom edge moves the note here (no velocity drag).
    void HoverAt(CPoint p) override;
    bool IsDragging() const override { return m_bDragging || CMidiViewBase::IsDragging(); }

    bool IsShowingTrack0() const { return m_bShowTrack0; }
    const RowKeys* GetRowKeys(int row) const;
    // The key under client pixel Y in ROW (the track's index), not limited; -1 without keys.
    int KeyAt(int row, int y) const;
    // The client pixel y of KEY's line in ROW.
    int KeyY(int row, int key) const;
    // The row whose header holds client point P, or -1 (also in zoom mode or while dragging).
    int HeaderRowAt(CPoint p) const;

    // ---- the drag under way (for tests)
    bool IsNoteDragging() const { return m_bDragging; }
    std::int32_t GetDragOperation() const { return m_nOperation; }
    std::int32_t GetCurrentEdge() const { return m_nCurrentTick; }

    // ---- commands
    void OnShowTrack0();
    void OnNextPage(bool next);
    void OnSelectAll();
    void OnDeleteTrack();
    // The one shown track selected, or null when none or several are.
    CMidiTrack* GetSingleSelectedTrack() const;
    // A snap value: the grid, then the selected notes of the part quantised to it in one step.
    void OnSnapCommand(UINT id);
    // The play start where Paste acts: 0 while none is set.
    std::int32_t GetEditTick() const;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    void MapCommands();
    bool StartDrag(CPoint point);
    void MoveDrag(CPoint point);
    void EndDrag();
    void ClearDrag();
    // The model rectangle of the dragged chain from START to END in its row.
    CRect DragRect(std::int32_t start, std::int32_t end) const;
    // Changes the dragged note's key to the one under P when the mouse is nearest to its line;
    // false when the drag ended (its note is no longer shown).
    bool MovePitch(CPoint p);

    std::vector<RowKeys> m_rowKeys;
    bool m_bDragging = false;
    CMidiNote* m_pDragged = nullptr;
    std::int32_t m_nOperation = 0;
    std::int32_t m_nStartTick = 0;
    std::int32_t m_nCurrentTick = 0;
    std::int32_t m_nOppositeTick = 0;
    int m_nGrabX = 0;
    int m_nGrabY = 0;
    // The dragged chain's rows (model units) for the outline.
    int m_nDragTop = 0;
    int m_nDragBottom = 0;
    // The key and velocity at the press, to tell whether the drag changed them.
    std::int32_t m_nPressKey = 0;
    std::int32_t m_nPressVelocity = 0;
    MidiDragStep m_step;
    bool m_bShowTrack0 = false;
};
