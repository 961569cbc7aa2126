// The page view's side of the scan view window: owning it, following the mouse with it, painting
// the scan into it and the commands that show, hide and zoom it.
#include <algorithm>

#include "images/raster_image.h"
#include "platform/splitter.h"
#include "score/part.h"
#include "shell/emf_frame.h"
#include "shell/lyrano_view.h"
#include "shell/zoom_wnd.h"

namespace {

// The paper of a one-bit scan shows pale yellow, the ink black.
constexpr RGBQUAD kInk{0, 0, 0, 0};
// RGBQUAD lists blue first, so this is blue 192 with green and red at 255.
constexpr RGBQUAD kPaper{192, 255, 255, 0};

}  // namespace

bool CLyrano4View::IsScanWindowVisible() const { return CZoomWnd::Get().IsShown(); }

void CLyrano4View::PromoteScanOwner() {
    if (m_hWnd) CZoomWnd::Get().PromoteOwner(m_hWnd);
}

void CLyrano4View::TrackScanWindow(const ScaledSize& point) {
    CZoomWnd& window = CZoomWnd::Get();
    if (!window.IsShown() || !(window.GetFlags() & CZoomWnd::kFollowMouse) || !m_pEditor) return;
    window.PromoteOwner(m_hWnd);
    // MapPointToScan renews m_nScanEntry, so the old value is kept for the comparison below.
    const int before = m_nScanEntry;
    const CPoint scan = m_pEditor->MapPointToScan(CPoint(point.x, point.y), m_nScanEntry);
    // An entry of -1 means that no scan belongs to this point, so there is no position to move to.
    if (m_nScanEntry == -1) {
        window.LoadImage(nullptr, 0);
        return;
    }
    window.Refresh(&scan, 1, false);
    // Moving from entry 4 to 5 asks for a second refresh without a point, as another page image
    // may be needed; moving within entry 4 needs the first one alone.
    if (m_nScanEntry != before) window.Refresh(nullptr, 1, true);
}

LRESULT CLyrano4View::OnScanWindowErase(CDC* dc) {
    CZoomWnd& window = CZoomWnd::Get();
    return dc && window.IsShown() && (window.GetFlags() & CZoomWnd::kShowImage) && window.GetPage().GetImage()
               ? 1
               : 0;
}

LRESULT CLyrano4View::OnScanWindowPaint(CDC* dc, int value) {
    CZoomWnd& window = CZoomWnd::Get();
    // Nothing while this view drags.
    if ((m_hWnd && ::GetCapture() == m_hWnd) || !dc || !window.IsShown()) return 0;
    const int zoom = window.GetZoomPercent();
    CRect client;
    window.GetClientRect(&client);
    const CPoint point = window.GetPoint();
    // Centres the point in the window: at 50 percent, x 800 becomes 400, and a client 300 wide
    // makes the left edge 250.
    int x = ::MulDiv(point.x, zoom, 100) - client.Width() / 2;
    int y = ::MulDiv(point.y, zoom, 100) - client.Height() / 2;
    CGear& page = window.GetPage();
    if ((window.GetFlags() & CZoomWnd::kShowImage) && m_pEditor) {
        bool loaded = false;
        std::string path;
        std::int32_t imagePage = 0;
        if (CPart* part = m_pEditor->GetCurrentPart();
            part && part->GetPageImage(m_nScanEntry, &path, &imagePage))
            loaded = window.LoadImage(path.c_str(), imagePage + 1);
        if (page.GetImage()) {
            // Mode, scale and palette are set up for value 0 or after a load; otherwise the image
            // is just drawn at its new offset. Redrawing is off meanwhile so that the steps don't
            // show.
            if (value == 0 || loaded) {
                window.SetRedraw(FALSE);
                page.SetMode(0);
                page.SetScale(zoom);
                RECT view{};
                page.GetViewRect(&view);
                OffsetRectangle(&view, -view.left, -view.top);
                page.PlaceInRect(&view, 0, 0);
                if (ly::GetImageBitCount(page.GetImage()) == 1)
                    if (RGBQUAD* palette = ly::GetImagePalette(page.GetImage());
                        palette && ly::GetImagePaletteSize(page.GetImage()) >= 2) {
                        palette[0] = kInk;
                        palette[1] = kPaper;
                    }
                window.SetRedraw(TRUE);
            }
            // Near the left or top edge the centred position turns negative, as 50 - 150 = -100,
            // and is held at 0 so the image starts at the window's edge.
            x = std::max(x, 0);
            y = std::max(y, 0);
            dc->SetViewportOrg(-x, -y);
            page.Draw(dc, -1, true);
        }
    }
    return m_pEditor ? 1 : 0;
}

void CLyrano4View::OnShowHideScanWindow() {
    if (CLyrano4View* lower = GetLowerPane(); lower != this) {
        if (lower) lower->OnShowHideScanWindow();
        return;
    }
    CZoomWnd& window = CZoomWnd::Get();
    if (!window.m_hWnd) return;
    CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
    if (window.IsShown()) {
        window.ShowWindow(SW_HIDE);
        // The scan window and the upper pane take turns: hiding the one brings back the other at
        // half height, 300 for a client of 600. The split is posted, so it happens after this
        // handler.
        if (m_nPaneCount != 2 && splitter) {
            CRect client;
            GetClientRect(&client);
            splitter->PostMessage(WM_SPLIT_AT, static_cast<WPARAM>(client.Height() / 2));
        }
    } else {
        if (m_nPaneCount == 2 && splitter) splitter->DeleteRow(0);
        // SW_SHOWNA shows the window without activating it, so the keyboard stays with the score.
        window.ShowWindow(SW_SHOWNA);
    }
}

void CLyrano4View::OnScanWindowZoom(UINT id) {
    if (CLyrano4View* lower = GetLowerPane(); lower != this) {
        if (lower) lower->OnScanWindowZoom(id);
        return;
    }
    CZoomWnd& window = CZoomWnd::Get();
    if (!window.m_hWnd) return;
    // The zoom is set even while the window is hidden, so it opens at the chosen size.
    window.SetZoomIndex(CZoomWnd::ZoomIndexOfCommand(id));
    if (!window.IsShown()) {
        if (CSplitterWnd* splitter = GetParentSplitter(this, FALSE); splitter && m_nPaneCount == 2)
            splitter->DeleteRow(0);
        window.ShowWindow(SW_SHOWNA);
    }
}

void CLyrano4View::OnUpdateScanWindow(CCmdUI* ui) {
    const CZoomWnd& window = CZoomWnd::Get();
    ui->Enable(window.m_hWnd != nullptr);
    // Show/hide gets a check mark; any other command that comes here is taken as a zoom step and
    // gets a radio mark.
    if (ui->m_nID == CZoomWnd::kShowHideCommand)
        ui->SetCheck(window.IsShown() ? 1 : 0);
    else
        ui->SetRadio(window.HasZoom(CZoomWnd::ZoomIndexOfCommand(ui->m_nID)) != 0);
}
