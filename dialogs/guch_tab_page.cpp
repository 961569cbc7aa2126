/*
 * Lets a chord editor page edit the chord diagram with the mouse. Pages work on one chord through
 * guch::currentEditChord and share the tool and its cursor. A press sets a mark or starts a barre,
 * moves stretch the barre and the release ends it, with barreString_ holding the starting string
 * in between. Changes end in ChordChanged, which repaints the diagram and notifies the sheet.
 */
#include "dialogs/guch_tab_page.h"

#include <algorithm>

#include "platform/ddx.h"
#include "platform/winapp.h"
#include "symbols/guitar_chord.h"

namespace guch {

CGuitarChordChunk* currentEditChord = nullptr;
int currentTool = kStringMarker;
HCURSOR toolCursor = nullptr;

CGuitarChordChunk& Clipboard() {
    static CGuitarChordChunk clipboard;
    static const bool cleared = [] {
        clipboard.GetRecord().Clear();
        return true;
    }();
    (void)cleared;
    return clipboard;
}

}  // namespace guch

CGuchTabDlg::CGuchTabDlg(UINT templateId) : CPropertyPage(templateId) {
    // Constructing a page drops the shared chord, so it has to be set after the last page is built
    // and before OnInitDialog hands it to the diagram.
    guch::currentEditChord = nullptr;
    guch::currentTool = guch::kStringMarker;
    diagram_.onMouse = [this](UINT message, CPoint point) { OnDiagramMouse(message, point); };
    for (int id = guch::kStringMarker; id <= guch::kBarreMarker; ++id)
        MapControl(BN_CLICKED, static_cast<UINT>(id), [this, id] { SelectTool(id); });
}

void CGuchTabDlg::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kDiagram, diagram_);
}

BOOL CGuchTabDlg::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    diagram_.SetChord(guch::currentEditChord);
    SelectTool(guch::currentTool);
    return TRUE;
}

void CGuchTabDlg::SelectTool(int id) {
    // A tool's button id is also the id of its cursor resource; without such a resource a cross is
    // used.
    HCURSOR cursor = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    guch::toolCursor = cursor ? cursor : ::LoadCursor(nullptr, IDC_CROSS);
}

// A string is hit up to half way to its neighbour: with strings at 10, 20 and 30, x = 14 gives 0
// and x = 15 gives 1. The fret is the first line below the point, so lines at 10 and 30 give 0 for
// y = 5 and 1 for y = 20; a point under all lines gets the last one the record counts.
std::pair<int, int> CGuchTabDlg::HitTest(int x, int y) const {
    const std::vector<std::int32_t>& xs = diagram_.StringX();
    const std::vector<std::int32_t>& ys = diagram_.FretY();
    int string = xs.empty() ? 0 : static_cast<int>(xs.size()) - 1;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        if (x < (xs[i] + xs[i + 1]) / 2) {
            string = static_cast<int>(i);
            break;
        }
    const CGuitarChordChunk* chord = guch::currentEditChord;
    int fret = chord ? chord->GetRecord().GetLineCount() - 1 : 0;
    for (std::size_t j = 0; j < ys.size(); ++j)
        if (y < ys[j]) {
            fret = static_cast<int>(j);
            break;
        }
    return {string, fret};
}

std::pair<int, int> CGuchTabDlg::ClampedHit(CPoint point) const {
    auto [string, fret] = HitTest(point.x, point.y);
    const CGuitarChunkData& r = guch::currentEditChord->GetRecord();
    // Needs a chord to be set. The inner maximum keeps the upper bound at 0 or more, as std::clamp
    // requires, even for a record without strings.
    string = std::clamp(string, 0, std::max(r.GetStringCount() - 1, 0));
    fret = std::clamp(fret, 0, std::max(r.GetLineCount() - 1, 0));
    return {string, fret};
}

void CGuchTabDlg::OnDiagramMouse(UINT message, CPoint point) {
    CGuitarChordChunk* chord = guch::currentEditChord;
    if (!chord) return;
    CRect client;
    diagram_.GetClientRect(&client);
    const bool inside = client.PtInRect(point) != FALSE;
    switch (message) {
        case WM_LBUTTONDOWN: {
            if (!inside) return;
            auto [string, fret] = ClampedHit(point);
            if (fret > 0 && guch::currentTool == guch::kMuteMarker) SelectTool(guch::kStringMarker);
            if (guch::currentTool == guch::kBarreMarker) {
                // Capture brings the button release here even if it happens outside the diagram.
                diagram_.SetCapture();
                barreString_ = string;
                chord->SetFingerDot(string, fret);
                ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(guch::kBarreCursor)));
            } else {
                chord->SetStringFret(string, fret,
                                     guch::currentTool == guch::kMuteMarker ? CGuitarChunkData::kMarkMuted
                                                                            : CGuitarChunkData::kMarkPlayed);
                barreString_ = -1;
            }
            ChordChanged();
            break;
        }
        case WM_MOUSEMOVE: {
            if (guch::toolCursor && inside) ::SetCursor(guch::toolCursor);
            if (barreString_ < 0 || !inside) return;
            const int last = chord->GetRecord().GetStringCount() - 1;
            // A drag from the last string has no string to reach.
            if (barreString_ >= last) return;
            const int string = std::clamp(ClampedHit(point).first, 0, last);
            // A barre grows only towards higher string numbers: from string 1 a drag to 3 gives
            // SetBarre(1, 3), a drag to 0 gives nothing.
            if (string < barreString_) return;
            const std::uint16_t before = chord->GetRecord().strings[barreString_];
            chord->SetBarre(barreString_, string);
            // Compared so that mouse moves which alter nothing do not repaint or post.
            if (chord->GetRecord().strings[barreString_] != before) ChordChanged();
            break;
        }
        case WM_LBUTTONUP: {
            if (barreString_ < 0) return;
            if (::GetCapture() == diagram_.m_hWnd) ::ReleaseCapture();
            barreString_ = -1;
            ::SetCursor(::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(guch::kAfterBarreCursor)));
            chord->ClearMarkedDots();
            ChordChanged();
            break;
        }
        case WM_RBUTTONDOWN: {
            if (!inside) return;
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
            chord->ClearStringMark(ClampedHit(point).first);
            ChordChanged();
            break;
        }
        default:
            break;
    }
}

BOOL CGuchTabDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (wnd == &diagram_ && hitTest == HTCLIENT && guch::toolCursor) {
        ::SetCursor(guch::toolCursor);
        return TRUE;
    }
    return CPropertyPage::OnSetCursor(wnd, hitTest, message);
}

void CGuchTabDlg::ChordChanged() {
    diagram_.Invalidate(FALSE);
    // Posted, so the sheet reacts after the current handler has returned.
    if (m_pSheet && m_pSheet->m_hWnd) m_pSheet->PostMessage(guch::kChordChanged, 0, 0);
}
