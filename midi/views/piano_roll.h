#pragma once
// The piano roll: one MIDI track of a score document on a keyboard grid, a row per key (127 at
// the top), each note a bar from its start to its end whose height grows with its velocity,
// program changes as triangles in the lower half of the ruler, and the voice (or channel)
// chooser in the corner. The upper pane of the MIDI frame. Notes are drawn, dragged, lengthened
// and given velocity with the mouse, each edit one undo step; keys sound when pressed on the
// keyboard; the view pages through the document's tracks, quantises selected notes when a snap
// value is chosen, and becomes the target of a recording.
#include <cstdint>
#include <vector>

#include "midi/views/color_combo.h"
#include "midi/views/midi_per_track_view.h"
#include "midi/views/midi_view_base.h"

class CMidiInstrument;
class CMidiNote;

class CMidiPianoRoll : public CMidiViewBase, public CMidiPerTrackView {
    DECLARE_DYNCREATE(CMidiPianoRoll)
public:
    // Commands of the piano roll.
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
    static constexpr UINT kProgramChange = 22464;
    static constexpr UINT kRecord = 22442;
    static constexpr UINT kDrumKit = 32883;
    static constexpr UINT kVoiceChooser = 20887;
    // Undo names of the edits with the mouse and the commands.
    static constexpr std::int32_t kUndoVelocity = 44143;
    static constexpr std::int32_t kUndoAddNote = 44186;
    static constexpr std::int32_t kUndoInsertEvent = 44181;
    // The plane: a key row of 256 units, 128 keys; the keyboard's width.
    static constexpr int kKeyUnits = 256;
    static constexpr int kKeys = 128;
    static constexpr int kHeaderWidth = 100;
    // A drawn note's velocity.
    static constexpr std::int32_t kNewNoteVelocity = 85;

    CMidiPianoRoll();
    ~CMidiPianoRoll() override;

    // ---- the track
    CMidiTrack* GetTrack() const override { return m_pTrack; }
    // Shows TRACK: its part, the voice chooser, the title, the other pane, the keys it uses.
    void SetTrack(CMidiTrack* track) override;
    int GetVoice() const override { return m_nVoice; }
    // Shows PART and a track of it: a format-1 document's second track, format 0 its first.
    void SetPart(CMidiPart* part) override;
    // The instrument of the track and the chosen voice (for the controllers view); may insert one.
    CMidiInstrument* GetCurrentInstrument();

    // ---- rows and rectangles
    int GetRowCount() const override { return m_pTrack ? kKeys : 0; }
    int GetLabelRowHeight() const override { return kKeyUnits; }
    int GetRowHeight(int) const override { return kKeyUnits; }
    CMidiMeasure* GetRowMeasure(CMidiSystem* column, int row) const override;
    CString GetRectTip(CMidiRect* rect) override;
    void BuildMeasureRects() override;
    // The program-change markers of each bar, in the ruler.
    const std::vector<CMidiMeasureRect>& GetProgramChangeStrip() const { return m_strip; }

    // ---- drawing
    void DrawRowHeaders(CDC* dc) override;
    void DrawRowHeader(CDC* dc, int top, int bottom, int row) override;
    void DrawView(CDC* dc) override;
    virtual void DrawProgramChanges(CDC* dc);
    void UpdateTitle() override;
    void SetRulerHeight(int height) override;
    void SetHeaderWidth(int width) override;
    void SelectInRect(const CRect& pixels) override;

    // ---- keys
    // The key of the row under client pixel Y (may lie outside 0..127).
    int KeyAt(int y) const;
    // Sounds the key under the keyboard point (the white key behind a black key's right end).
    void PreviewKeyAt(int x, int y);
    int GetPreviewKey() const { return m_nPreviewKey; }
    // The rows zoom to the keys the track uses (48..72 without notes), scrolled to them.
    void FitKeyRange();

    // ---- the drag under way (for tests)
    bool IsNoteDragging() const { return m_bNoteDragging; }
    std::int32_t GetEditKind() const { return m_nEditKind; }
    std::int32_t GetCurrentValue() const { return m_nCurrentValue; }
    CColorCombo& GetVoiceChooser() { return m_voiceChooser; }

    // ---- commands
    void OnNextPage(bool next);
    // A snap value: the grid, then the selected notes quantised to it in one step.
    void OnSnapCommand(UINT id);
    void SnapNotes();
    void OnSelectAll();
    void OnDeleteTrack();
    void OnProgramChange();
    void OnRecord();
    void OnDrumKit();
    // The play start where Paste and Program Change act: 0 while none is set.
    std::int32_t GetEditTick() const;

    void OnInitialUpdate() override;
    void Update(CView* sender, int code, CHint* hint) override;
    // The base's search, then the keyboard's black keys and the ruler's markers; nothing while a
    // note is dragged.
    void HoverAt(CPoint p) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    void MapCommands();
    // The rectangles of one bar: notes into NOTES, program changes into STRIP.
    void FillMeasureRects(CMidiMeasureRect& notes, CMidiMeasureRect& strip, CMidiMeasure* measure);
    void FillVoiceChooser();
    void OnVoiceChosen();
    // Places the voice chooser in the corner box.
    void PlaceVoiceChooser();
    // Whether the view edits: a track that can be edited, written times.
    bool CanEdit() const;
    // The drag of a note's edge or body, or of a program-change marker, from the hovered
    // rectangle; false when there is none to start.
    bool StartNoteDrag(CPoint point);
    bool StartNewNote(CPoint point);
    void MoveNoteDrag(CPoint point);
    void MoveNewNote(CPoint point);
    void EndNoteDrag();
    void EndNewNote();
    void ClearDrag();
    // The model rectangle of the dragged note (or the new note) from START to END.
    CRect DragRect(std::int32_t start, std::int32_t end) const;
    // Brings the notation (or the channels) up to date after the drag changed key or velocity.
    void CommitKeyVelocity();
    // The marker's pixel box centred on TICK, clipped right of the keyboard.
    CRect MarkerBox(std::int32_t tick) const;
    // The cursor over the keyboard and the ruler's markers after the base's search.
    void KeyboardAndMarkerCursor(CPoint point);

    bool m_bNoteDragging = false;
    CMidiNote* m_pDraggedNote = nullptr;
    CMidiTrackEvent* m_pDraggedEvent = nullptr;
    std::int32_t m_nEditKind = 0;
    std::int32_t m_nNewNoteKey = 0;
    std::int32_t m_nStartValue = 0;
    std::int32_t m_nCurrentValue = 0;
    std::int32_t m_nOtherBound = 0;
    int m_nGrabX = 0;
    int m_nGrabY = 0;
    int m_nMinHalfHeight = 3;
    CMidiTrack* m_pTrack = nullptr;
    bool m_bPreviewing = false;
    int m_nPreviewKey = -1;
    int m_nVoice = 0;
    CColorCombo m_voiceChooser;
    std::vector<CMidiMeasureRect> m_strip;
    // The edge grabbed at the press (top or bottom for a velocity drag).
    int m_nDragEdge = 0;
    // The note's key and velocity at the press, to tell whether the drag changed them.
    std::int32_t m_nPressKey = 0;
    std::int32_t m_nPressVelocity = 0;
    // The marker lit by the cursor in the ruler.
    CMidiRect* m_pLitMarker = nullptr;
};
