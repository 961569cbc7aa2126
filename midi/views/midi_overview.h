#pragma once
// The overview of one MIDI part: a row per track along the common time axis, every note a small
// bar placed by its time and duration and, in its row, by its key within the keys the track uses.
// Its first form: the rows, their headers and the note bars on the view base, which gives the
// ruler, zoom, hovering, selection and playback following; dragging notes and the overview's own
// commands come later.
#include <vector>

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

    bool IsShowingTrack0() const { return m_bShowTrack0; }
    const RowKeys* GetRowKeys(int row) const;

private:
    std::vector<RowKeys> m_rowKeys;
    bool m_bShowTrack0 = false;
};
