#pragma once
// The pages of the chord editor sheet: the diagram control over the page and the mouse editing
// of the chord being edited with the chosen marker tool.
#include <cstdint>
#include <utility>

#include "dialogs/guch_ctrl.h"
#include "platform/cursor.h"
#include "platform/propsheet.h"

class CGuitarChordChunk;

namespace guch {

// Tools: a played string, a muted string, a barre.
constexpr int kStringMarker = 1024;
constexpr int kMuteMarker = 1025;
constexpr int kBarreMarker = 1026;
// The pages tell the sheet that the chord changed.
constexpr UINT kChordChanged = WM_USER + 256;
// Cursors of the barre drag and after it.
constexpr UINT kBarreCursor = 1039;
constexpr UINT kAfterBarreCursor = 1026;

// The editor state of the one sheet open at a time: its chord, the tool and the tool's cursor.
extern CGuitarChordChunk* currentEditChord;
extern int currentTool;
extern HCURSOR toolCursor;
// The last copied diagram, kept for the whole run.
CGuitarChordChunk& Clipboard();

}  // namespace guch

class CGuchTabDlg : public CPropertyPage {
public:
    static constexpr int kDiagram = 1088;

    explicit CGuchTabDlg(UINT templateId);

    virtual void SelectTool(int id);
    // The string and fret row under (X, Y) of the diagram control, as drawn last.
    std::pair<int, int> HitTest(int x, int y) const;
    CGuchCtrl& GetDiagram() { return diagram_; }
    int GetBarreString() const { return barreString_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    // After an edit: repaint and tell the sheet.
    void ChordChanged();

private:
    void OnDiagramMouse(UINT message, CPoint point);
    // The hit clamped to the chord's strings and fret rows.
    std::pair<int, int> ClampedHit(CPoint point) const;

    CGuchCtrl diagram_;
    int barreString_ = -1;
};
