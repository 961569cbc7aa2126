// The image view's tools: the selection (moved, copied, cropped, cut, pasted as a floating
// selection), lines and brush strokes drawn into the page, the deskew line, zoom clicks, the
// keys and the line-width menu.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "editing/tool_box.h"
#include "images/grey_levels.h"
#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "shell/image_doc.h"
#include "shell/image_view.h"
#include "shell/image_wait.h"
#include "shell/main_frame.h"

namespace {

constexpr UINT kZoomCursor = 20603;
constexpr UINT kPenCursor = 292;
// Both the width of the edge band and the scroll step, in client pixels.
constexpr int kAutoScrollBand = 10;

// Callers pass the scroll position to turn a client point into view coordinates, which
// m_tracker.rect is kept in. Scrolled to (0, 200), client point (30, 40) is view point (30, 240).
CPoint Offset(CPoint point, CPoint by) { return CPoint(point.x + by.x, point.y + by.y); }

}  // namespace

// ---------------------------------------------------------------- helpers

CRect CImageView::InnerImageRect() const {
    // The tracker rectangle includes a one-pixel frame around the selected pixels, which comes off
    // before the conversion: view 10..50 becomes 11..49. The result is in image pixels and cut to
    // the current page, so a selection wholly beside the page comes back empty, which
    // BuildFloatingSelection tests for.
    CRect inner = m_tracker.Normalised();
    inner.DeflateRect(1, 1);
    CRect image = ViewToImageRect(inner);
    if (const CImageDoc* doc = GetDocument())
        if (const ly::RasterImage* page = doc->GetCurrentPage()) {
            const CRect bounds = ImageRect(page);
            image.IntersectRect(&image, &bounds);
        }
    return image;
}

CRect CImageView::FeedbackClientRect() const {
    CRect r = m_tracker.Normalised();
    r.right += 1;
    r.bottom += 1;
    const CImageDoc* doc = GetDocument();
    if (doc && (doc->GetTool() == CImageDoc::kLine || doc->GetTool() == CImageDoc::kBrush)) {
        // The line width counts page pixels, so it is scaled by the zoom and rounded up: width 3
        // at 50 percent gives 1.5 and so 2. Inflating by the full width covers more than the half
        // a pen reaches to either side.
        const int width = static_cast<int>(std::ceil(doc->GetLineWidth() * GetZoomPercent() * 0.01));
        r.InflateRect(width, width);
    }
    const CPoint scroll = GetScrollPosition();
    r.OffsetRect(-scroll.x, -scroll.y);
    return r;
}

void CImageView::DrawToolFeedback() {
    // Draws into m_displayBitmap, not on the window, then invalidates the place so that painting
    // shows it. With R2_NOTXORPEN a second identical call restores the pixels, so callers bracket
    // a change of the tracker with two calls, one to remove the old mark and one to draw the new.
    CImageDoc* doc = GetDocument();
    if (!doc || !m_displayBitmap.GetSafeHandle()) return;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&m_displayBitmap);
    switch (doc->GetTool()) {
        case CImageDoc::kSelection:
            m_tracker.DrawFrame(&memory, nullptr, true);
            break;
        case CImageDoc::kLine:
            // A black pen under R2_NOTXORPEN inverts what lies below it, so the preview shows on
            // black and on white alike; the chosen pen colour comes in with DrawToolIntoBitmap.
            m_tracker.DrawLine(&memory,
                               static_cast<int>(std::ceil(doc->GetLineWidth() * GetZoomPercent() * 0.01)), 0,
                               R2_NOTXORPEN);
            break;
        case CImageDoc::kBrush:
            // The brush preview is copied in rather than inverted: OnMouseMove adds it segment by
            // segment and does not take it back.
            m_tracker.DrawLine(&memory,
                               static_cast<int>(std::ceil(doc->GetLineWidth() * GetZoomPercent() * 0.01)),
                               doc->GetPenColor(), R2_COPYPEN);
            break;
        case CImageDoc::kDeskew:
            m_tracker.DrawLine(&memory, 1, 0x0000FF, R2_NOTXORPEN);
            break;
        default:
            break;
    }
    memory.SelectObject(old);
    if (m_hWnd) {
        const CRect r = FeedbackClientRect();
        InvalidateRect(&r, FALSE);
    }
}

void CImageView::AutoScroll(CPoint client) {
    if (!m_hWnd) return;
    CRect area;
    GetClientRect(&area);
    CSize by(0, 0);
    // In a client area 400 wide, x 395 lies beyond 390 and scrolls by 10. Points outside the
    // window count too, and in an area narrower than both bands the later right and bottom tests
    // win.
    if (client.x < area.left + kAutoScrollBand) by.cx = -kAutoScrollBand;
    if (client.x > area.right - kAutoScrollBand) by.cx = kAutoScrollBand;
    if (client.y < area.top + kAutoScrollBand) by.cy = -kAutoScrollBand;
    if (client.y > area.bottom - kAutoScrollBand) by.cy = kAutoScrollBand;
    if (by.cx || by.cy) OnScrollBy(by, TRUE);
}

void CImageView::ZoomClick(CPoint viewPoint, int step) {
    CImageWait wait;
    // The clicked point is turned into page pixels while the old zoom still holds. There is no
    // range check here: the mouse handlers allow a step only where it leaves m_nZoom within 1 to
    // 11.
    m_recentre = ViewToImagePoint(viewPoint);
    m_nZoom += step;
    m_bRecentre = true;
    if (CImageDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CImageView::StartToolDrag(CPoint viewPoint) {
    // The first mark is drawn at once, because the first OnMouseMove of a line begins by drawing
    // the old one again to remove it.
    m_tracker.StartTrack(viewPoint.x, viewPoint.y, this, m_tracker.HitTest(viewPoint.x, viewPoint.y), 0);
    DrawToolFeedback();
}

// ---------------------------------------------------------------- floating selection and edits

BOOL CImageView::BuildFloatingSelection(bool erase, const ly::RasterImage* image) {
    // Uses the given image, or else the one already floating, or else lifts the inner area out of
    // the page. FALSE means that there is no document or that nothing could be lifted, and the
    // page has not been erased then.
    CImageDoc* doc = GetDocument();
    if (!doc) return FALSE;
    const CRect area = InnerImageRect();
    if (!image) {
        if (!doc->GetFloatingImage() &&
            (area.IsRectEmpty() || !doc->LiftSelection(area.left, area.top, area.right, area.bottom)))
            return FALSE;
        image = doc->GetFloatingImage();
    }
    if (!m_pFloatingBitmap) m_pFloatingBitmap = std::make_unique<CBitmap>();
    MakeDisplayBitmap(*m_pFloatingBitmap, image, ImageRect(image), ImageViewRect(image));
    // Erasing must follow the lift, which takes its pixels from the page. A true flag makes the
    // drag a move; false leaves the page as it is, for a copy or a paste.
    if (erase) EraseRect(area);
    return TRUE;
}

bool CImageView::DrawIntoPage(const std::function<void(CDC*)>& draw) {
    // Edits the page by way of GDI: the page becomes a bitmap, the callback draws on it in page
    // pixels, and the result is written back. m_displayBitmap doubles as that work bitmap, so its
    // screen picture is lost and the views need an update afterwards.
    CImageDoc* doc = GetDocument();
    ly::RasterImage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page || !MakePageBitmap(m_displayBitmap, page)) return false;
    const BITMAPINFOHEADER* h = ly::GetImageHeader(page);
    // A GDI bitmap handle carries no dependable resolution of the page, so it is read from the
    // page header beforehand and handed to BitmapToPage.
    const LONG xRes = h->biXPelsPerMeter;
    const LONG yRes = h->biYPelsPerMeter;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&m_displayBitmap);
    draw(&memory);
    // The bitmap leaves the DC before it is passed on: GDI allows a bitmap in one DC at a time,
    // and functions such as GetDIBits want it in none.
    memory.SelectObject(old);
    doc->BitmapToPage(&memory, doc->GetCurrentPageIndex(), &m_displayBitmap, xRes, yRes);
    return true;
}

void CImageView::EraseRect(const CRect& imageRect) {
    // The rectangle is in page pixels, and FillRect leaves out its right and bottom edges. Undo
    // and the modified flag are the caller's business; RemoveSelection sees to both.
    const bool drawn = DrawIntoPage([&](CDC* dc) {
        CBrush white;
        white.CreateSolidBrush(0xFFFFFF);
        dc->FillRect(&imageRect, &white);
    });
    if (drawn) GetDocument()->UpdateAllViews(nullptr);
}

void CImageView::CommitEdit(bool update) {
    // The document is marked modified once the drawing has reached the page. A caller passing
    // false has to update the views itself, as OnLButtonDown does after emptying the tracker.
    if (!DrawIntoPage([this](CDC* dc) { DrawToolIntoBitmap(dc, m_displayBitmap); })) return;
    if (m_hWnd) InvalidateRect(nullptr, FALSE);
    GetDocument()->SetModifiedFlag(TRUE);
    if (update) GetDocument()->UpdateAllViews(nullptr);
}

void CImageView::DrawToolIntoBitmap(CDC* dc, CBitmap& page) {
    CImageDoc* doc = GetDocument();
    // Taken as it stands, not normalised, so that a line pulled from bottom right to top left
    // keeps its two ends. For a selection the frame comes off, as in InnerImageRect.
    CRect view = m_tracker.rect;
    if (doc->GetTool() == CImageDoc::kSelection) view.DeflateRect(1, 1);
    const CRect area = ViewToImageRect(view);
    switch (doc->GetTool()) {
        case CImageDoc::kSelection: {
            const ly::RasterImage* floating = doc->GetFloatingImage();
            if (!m_pFloatingBitmap || !floating) return;
            // This image belongs to the function and is freed below, while the floating one stays
            // with the document.
            ly::RasterImage* thresholded = nullptr;
            if (m_bFloatingThresholded) {
                thresholded = ly::NewBilevelFromGrey(floating, ly::AutoThresholdLevel(floating));
                if (!thresholded) return;
            }
            // The floating bitmap is built again at page size, in place of the screen-sized one
            // from BuildFloatingSelection, so the zoom does not affect what goes into the page.
            if (MakePageBitmap(*m_pFloatingBitmap, thresholded ? thresholded : floating)) {
                if (doc->GetSelectionMode() == CImageDoc::kTransparent)
                    BlitTransparent(dc, page, *m_pFloatingBitmap, area.TopLeft());
                else
                    BlitOpaque(dc, *m_pFloatingBitmap, area.TopLeft());
            }
            ly::FreeImage(thresholded);
            break;
        }
        case CImageDoc::kLine: {
            // A copy of the tracker takes the page coordinates, so m_tracker itself stays in view
            // coordinates. The line width goes in unscaled, because one unit of this DC is one
            // page pixel.
            CImageTracker line = m_tracker;
            line.rect = area;
            line.DrawLine(dc, doc->GetLineWidth(), doc->GetPenColor(), R2_COPYPEN);
            break;
        }
        case CImageDoc::kBrush:
            DrawBrushStroke(dc);
            break;
        default:
            break;
    }
}

void CImageView::DrawBrushStroke(CDC* dc) {
    CImageDoc* doc = GetDocument();
    if (!m_brushPoints.empty()) {
        CPen pen;
        pen.CreatePen(PS_SOLID, doc->GetLineWidth(), doc->GetPenColor());
        CPen* old = dc->SelectObject(&pen);
        const int rop = dc->SetROP2(R2_COPYPEN);
        dc->MoveTo(m_brushPoints.front());
        // MoveTo has taken point 0, so three points give two segments. With a single point this
        // loop does nothing; the extra call after it aims one pixel to the right because LineTo
        // leaves out its end point.
        for (std::size_t i = 1; i < m_brushPoints.size(); ++i) dc->LineTo(m_brushPoints[i]);
        // A click without a move leaves a dot.
        if (m_brushPoints.size() == 1) dc->LineTo(m_brushPoints.front().x + 1, m_brushPoints.front().y);
        dc->SetROP2(rop);
        dc->SelectObject(old);
    }
    // The stroke is used up, so a later commit cannot draw it again.
    m_brushPoints.clear();
}

void CImageView::BlitOpaque(CDC* dc, CBitmap& floating, CPoint at) {
    BITMAP bm{};
    floating.GetBitmap(&bm);
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&floating);
    dc->BitBlt(at.x, at.y, bm.bmWidth, bm.bmHeight, &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
}

void CImageView::BlitTransparent(CDC* dc, CBitmap& page, CBitmap& floating, CPoint at) {
    BITMAP bm{};
    BITMAP pm{};
    floating.GetBitmap(&bm);
    page.GetBitmap(&pm);
    // The page serves as MaskBlt's mask too, read at the same position, so the block is cut to
    // what the page has there: a floating bitmap 30 wide at x 90 of a page 100 wide is drawn 10
    // wide.
    const int width = std::min<int>(bm.bmWidth, pm.bmWidth - at.x);
    const int height = std::min<int>(bm.bmHeight, pm.bmHeight - at.y);
    if (width < 1 || height < 1) return;
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&floating);
    dc->MaskBlt(at.x, at.y, width, height, &source, 0, 0, page, at.x, at.y, SRCAND);
    source.SelectObject(old);
}

void CImageView::DrawWithFloating(CDC* dc) {
    // Composes the screen picture afresh from page, frame and floating image. None of it goes into
    // m_displayBitmap, so moving the selection takes just a repaint of its old and new places. A
    // current page and a floating bitmap must exist, as both pointers are used untested.
    CImageDoc* doc = GetDocument();
    const ly::RasterImage* page = doc->GetCurrentPage();
    const CRect viewRect = ImageViewRect(page);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&m_displayBitmap);
    dc->BitBlt(0, 0, viewRect.Width(), viewRect.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);

    const CRect frame = m_tracker.Normalised();
    const bool opaque = doc->GetSelectionMode() != CImageDoc::kTransparent;
    CPen black;
    black.CreatePen(PS_SOLID, 1, 0);
    CPen* oldPen = dc->SelectObject(&black);
    // In opaque mode the frame is filled with white; in transparent mode the null brush lets the
    // page show through, and SRCAND below does the same for the white parts of the image.
    CGdiObject* oldBrush = dc->SelectStockObject(opaque ? WHITE_BRUSH : NULL_BRUSH);
    dc->Rectangle(&frame);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    BITMAP bm{};
    m_pFloatingBitmap->GetBitmap(&bm);
    memory.SelectObject(m_pFloatingBitmap.get());
    dc->BitBlt(frame.left + 1, frame.top + 1, bm.bmWidth, bm.bmHeight, &memory, 0, 0,
               opaque ? SRCCOPY : SRCAND);
    memory.SelectObject(old);
}

// ---------------------------------------------------------------- mouse

void CImageView::OnLButtonDown(UINT, CPoint point) {
    // For the selection tool the hit decides: outside settles a floating selection and starts a
    // new one, inside lifts and moves, and a handle resizes as long as nothing floats.
    CImageDoc* doc = GetDocument();
    if (!doc || !doc->GetCurrentPage()) return;
    const CPoint p = Offset(point, GetScrollPosition());
    switch (doc->GetTool()) {
        case CImageDoc::kSelection: {
            const int code = m_tracker.HitTest(p.x, p.y);
            if (code == CImageTracker::kOutside) {
                {
                    // One update: it drops the floating selection, now in the page, and draws.
                    std::optional<CImageWait> wait;
                    // The wait object is optional so that a plain click shows no wait cursor; once
                    // made, it lasts through the update below.
                    if (doc->GetFloatingImage()) {
                        wait.emplace();
                        CommitEdit(false);
                    }
                    // Emptied after CommitEdit, which reads the selection's place from the
                    // tracker.
                    m_tracker.Empty();
                    doc->UpdateAllViews(nullptr);
                }
                m_tracker.StartTrack(p.x, p.y, this, CImageTracker::kOutside, 0);
            } else if (code == CImageTracker::kInside) {
                if (!doc->GetFloatingImage()) {
                    CImageWait wait;
                    DrawToolFeedback();
                    // The corner is kept so that OnMouseMove can show how far the selection has
                    // moved.
                    m_dragOrigin = m_tracker.rect.TopLeft();
                    BuildFloatingSelection(true, nullptr);
                }
                m_tracker.StartTrack(p.x, p.y, this, CImageTracker::kInside, 0);
            } else if (!doc->GetFloatingImage()) {
                m_tracker.StartTrack(p.x, p.y, this, code, 0);
            }
            break;
        }
        case CImageDoc::kBrush:
            m_brushPoints.clear();
            m_brushPoints.push_back(ViewToImagePoint(p));
            m_tracker.Empty();
            StartToolDrag(p);
            break;
        case CImageDoc::kLine:
        case CImageDoc::kDeskew:
            StartToolDrag(p);
            break;
        case CImageDoc::kZoom:
            if (m_nZoom <= 10) ZoomClick(p, 1);
            break;
        default:
            break;
    }
}

void CImageView::OnRButtonDown(UINT, CPoint point) {
    CImageDoc* doc = GetDocument();
    // A second button pressed during a drag is ignored while this window holds the capture.
    if (!doc || !doc->GetCurrentPage() || (m_hWnd && CWnd::GetCapture() == this)) return;
    const CPoint p = Offset(point, GetScrollPosition());
    if (doc->GetTool() == CImageDoc::kSelection) {
        const int code = m_tracker.HitTest(p.x, p.y);
        if (code == CImageTracker::kInside) {
            if (!doc->GetFloatingImage()) {
                m_dragOrigin = m_tracker.rect.TopLeft();
                DrawToolFeedback();
                // The page is left untouched, so this button drags a copy where the left one moves
                // the original.
                BuildFloatingSelection(false, nullptr);
            }
            m_tracker.StartTrack(p.x, p.y, this, CImageTracker::kInside, 0);
        } else if (!doc->GetFloatingImage()) {
            m_tracker.StartTrack(p.x, p.y, this, code, 0);
        }
    } else if (doc->GetTool() == CImageDoc::kZoom && m_nZoom >= 2) {
        ZoomClick(p, -1);
    }
}

void CImageView::OnMouseMove(UINT flags, CPoint point) {
    CImageDoc* doc = GetDocument();
    if (!doc || !doc->GetCurrentPage()) return;
    CPoint p = Offset(point, GetScrollPosition());
    const bool left = (flags & MK_LBUTTON) != 0;
    if (!(flags & (MK_LBUTTON | MK_RBUTTON)) || !m_tracker.IsDragging()) {
        ShowPositionStatus(ViewToImagePoint(p));
        return;
    }
    AutoScroll(point);
    // AutoScroll may have moved the view, so the same client point now means another view point,
    // and the scroll position is read again with it.
    p = Offset(point, GetScrollPosition());
    const CPoint scroll = GetScrollPosition();
    switch (doc->GetTool()) {
        case CImageDoc::kSelection:
            if (doc->GetFloatingImage()) {
                CRect before = m_tracker.Normalised();
                before.OffsetRect(-scroll.x, -scroll.y);
                if (m_hWnd) InvalidateRect(&before, FALSE);
                m_tracker.TrackTo(p.x, p.y);
                CRect after = m_tracker.Normalised();
                after.OffsetRect(-scroll.x, -scroll.y);
                if (m_hWnd) InvalidateRect(&after, FALSE);
                ShowPositionStatus(ViewToImagePoint(p));
                // The distance is converted as a positive number and gets its sign back below:
                // with the origin at x 120 and the left edge now at 100, the 20 view pixels are
                // converted and shown as a negative value.
                const CPoint moved = ViewToImagePoint(CPoint(std::abs(m_tracker.rect.left - m_dragOrigin.x),
                                                             std::abs(m_tracker.rect.top - m_dragOrigin.y)));
                ShowSizeStatus(m_tracker.rect.left < m_dragOrigin.x ? -moved.x : moved.x,
                               m_tracker.rect.top < m_dragOrigin.y ? -moved.y : moved.y, false);
            } else if (left) {
                DrawToolFeedback();
                m_tracker.TrackTo(p.x, p.y);
                DrawToolFeedback();
                const CRect r = m_tracker.Normalised();
                if (!r.IsRectEmpty()) {
                    ShowPositionStatus(ViewToImagePoint(r.TopLeft()));
                    const CPoint size = ViewToImagePoint(CPoint(r.Width(), r.Height()));
                    ShowSizeStatus(size.x, size.y, false);
                }
            }
            break;
        case CImageDoc::kBrush:
            if (left) {
                // Makes the tracker span the newest segment alone, from the last point to this
                // one; once it is drawn, the start moves up for the next. TrackTo is not used
                // here, so last is set by hand.
                m_tracker.rect.right = p.x;
                m_tracker.rect.bottom = p.y;
                DrawToolFeedback();
                m_tracker.rect.left = p.x;
                m_tracker.rect.top = p.y;
                m_tracker.last = p;
                m_brushPoints.push_back(ViewToImagePoint(p));
            }
            break;
        case CImageDoc::kLine:
        case CImageDoc::kDeskew:
            if (left) {
                DrawToolFeedback();
                m_tracker.TrackTo(p.x, p.y);
                DrawToolFeedback();
                if (!m_tracker.IsEmpty()) {
                    ShowPositionStatus(ViewToImagePoint(m_tracker.rect.TopLeft()));
                    const CPoint end = ViewToImagePoint(m_tracker.rect.BottomRight());
                    ShowSizeStatus(end.x, end.y, false);
                }
            }
            break;
        default:
            break;
    }
}

void CImageView::OnLButtonUp(UINT, CPoint) {
    CImageDoc* doc = GetDocument();
    if (!doc || !m_tracker.IsDragging() || (m_hWnd && CWnd::GetCapture() != this)) return;
    switch (doc->GetTool()) {
        case CImageDoc::kSelection:
            m_tracker.EndTrack(true);
            if (!doc->GetFloatingImage() && doc->GetCurrentPage()) {
                CRect bounds = ImageViewRect(doc->GetCurrentPage());
                // One pixel more on each side leaves room for the frame: a page shown from 0 to
                // 800 allows a selection from -1 to 801, whose inside is the whole width.
                bounds.InflateRect(1, 1);
                DrawToolFeedback();
                m_tracker.rect.IntersectRect(&m_tracker.rect, &bounds);
                DrawToolFeedback();
                if (!m_tracker.IsEmpty()) ShowPositionStatus(ViewToImagePoint(m_tracker.rect.TopLeft()));
            }
            break;
        case CImageDoc::kLine:
        case CImageDoc::kBrush: {
            CImageWait wait;
            m_tracker.EndTrack(doc->GetTool() == CImageDoc::kBrush);
            // Undo has to hold the page as it was before the stroke, so it is saved first; if that
            // fails, the page is not changed. The tracker is emptied after the commit, which reads
            // a line's ends from it.
            if (doc->SaveUndo()) CommitEdit();
            m_brushPoints.clear();
            m_tracker.Empty();
            break;
        }
        case CImageDoc::kDeskew: {
            CImageWait wait;
            // Copied before the tracker is emptied; the ends go to DeskewByLine in view
            // coordinates.
            const CRect line = m_tracker.rect;
            m_tracker.EndTrack(false);
            m_tracker.Empty();
            doc->DeskewByLine(line.left, line.top, line.right, line.bottom);
            break;
        }
        default:
            m_tracker.EndTrack(false);
            break;
    }
}

void CImageView::OnRButtonUp(UINT, CPoint) {
    // A move ends here; a resize begun with this button too, so that it never keeps the mouse.
    if (m_tracker.IsDragging()) m_tracker.EndTrack(true);
}

BOOL CImageView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    CImageDoc* doc = GetDocument();
    CWinApp* app = AfxGetApp();
    if (!doc || !app || hitTest != HTCLIENT) return CScrollView::OnSetCursor(wnd, hitTest, message);
    HCURSOR cursor = nullptr;
    switch (doc->GetTool()) {
        case CImageDoc::kSelection: {
            CPoint p;
            ::GetCursorPos(&p);
            ScreenToClient(&p);
            p = Offset(p, GetScrollPosition());
            const int code = m_tracker.HitTest(p.x, p.y);
            // A floating selection can be moved but not resized, so away from its inside the
            // default cursor shows.
            if (doc->GetFloatingImage() && code != CImageTracker::kInside) break;
            // The tracker's hit codes index this table: 1 is the move cursor, 2 to 9 are the
            // resize directions. The clamp keeps other codes within it, so a negative one gives
            // the arrow.
            static const LPCTSTR kCursors[] = {IDC_ARROW,    IDC_SIZEALL, IDC_SIZEWE,   IDC_SIZEWE,
                                               IDC_SIZENS,   IDC_SIZENS,  IDC_SIZENWSE, IDC_SIZENWSE,
                                               IDC_SIZENESW, IDC_SIZENESW};
            cursor = app->LoadStandardCursor(kCursors[std::clamp(code, 0, 9)]);
            break;
        }
        case CImageDoc::kZoom:
            cursor = app->LoadCursor(kZoomCursor);
            break;
        case CImageDoc::kLine:
        case CImageDoc::kBrush:
        case CImageDoc::kDeskew:
            cursor = app->LoadCursor(kPenCursor);
            break;
        default:
            break;
    }
    if (!cursor) return CScrollView::OnSetCursor(wnd, hitTest, message);
    ::SetCursor(cursor);
    return TRUE;
}

void CImageView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    CImageDoc* doc = GetDocument();
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const UINT code = shift ? SB_PAGEUP : SB_LINEUP;
    const UINT down = shift ? SB_PAGEDOWN : SB_LINEDOWN;
    if (doc && doc->GetCurrentPage()) switch (ch) {
            case VK_LEFT:
                // OnScroll takes the horizontal code in the low byte and the vertical one in the
                // high byte. The unused half is 0xFF, as 0 would itself mean SB_LINEUP. The
                // vertical codes serve sideways too, since SB_LINELEFT and SB_PAGELEFT have the
                // same values.
                OnScroll(MAKEWORD(code, 0xFF), 0);
                break;
            case VK_RIGHT:
                OnScroll(MAKEWORD(down, 0xFF), 0);
                break;
            case VK_UP:
                OnScroll(MAKEWORD(0xFF, code), 0);
                break;
            case VK_DOWN:
                OnScroll(MAKEWORD(0xFF, down), 0);
                break;
            default:
                break;
        }
    // The keys cover indexes 0 to 11 and work without a page.
    if (ch == VK_ADD && m_nZoom <= 10) SetZoomIndex(m_nZoom + 1);
    if (ch == VK_SUBTRACT && m_nZoom >= 1) SetZoomIndex(m_nZoom - 1);
    CScrollView::OnKeyDown(ch, repeat, flags);
}

// ---------------------------------------------------------------- commands

void CImageView::OnCrop() {
    CImageDoc* doc = GetDocument();
    const CRect r = m_tracker.Normalised();
    if (!doc || r.IsRectEmpty()) return;
    CImageWait wait;
    // Worked out before the tracker is emptied, which in turn comes before the crop, because the
    // rectangle belongs to the old page.
    CRect area = ViewToImageRect(r);
    const CRect bounds = ImageRect(doc->GetCurrentPage());
    area.IntersectRect(&area, &bounds);
    m_tracker.Empty();
    doc->CropToRect(area.left, area.top, area.right, area.bottom, true);
}

void CImageView::OnCopy() {
    CImageDoc* doc = GetDocument();
    if (!doc || m_tracker.Normalised().IsRectEmpty() || doc->GetTool() != CImageDoc::kSelection) return;
    CImageWait wait;
    m_tracker.EndTrack(true);
    const CRect area = ViewToImageRect(m_tracker.rect);
    doc->CopyToClipboard(area.left, area.top, area.right, area.bottom);
}

void CImageView::OnCut() { RemoveSelection(true); }

void CImageView::OnDelete() { RemoveSelection(false); }

void CImageView::RemoveSelection(bool toClipboard) {
    CImageDoc* doc = GetDocument();
    if (!doc || m_tracker.Normalised().IsRectEmpty() || doc->GetTool() != CImageDoc::kSelection) return;
    CImageWait wait;
    m_tracker.EndTrack(true);
    DrawToolFeedback();
    // A floating selection is not part of the page, so it is enough to drop it. The copy has to
    // come before the drop.
    if (doc->GetFloatingImage()) {
        if (toClipboard) doc->CopyToClipboard(0, 0, 0, 0);
        m_tracker.Empty();
        doc->DropFloatingImage();
    } else {
        if (!doc->SaveUndo()) return;
        if (toClipboard) {
            const CRect area = ViewToImageRect(m_tracker.rect);
            doc->CopyToClipboard(area.left, area.top, area.right, area.bottom);
        }
        // Read before the tracker is emptied, which is done before EraseRect updates the views, so
        // that they are redrawn with no selection.
        const CRect inner = InnerImageRect();
        m_tracker.Empty();
        EraseRect(inner);
    }
    m_tracker.Empty();
    doc->SetModifiedFlag(TRUE);
}

void CImageView::OnPaste() {
    CImageDoc* doc = GetDocument();
    if (!doc || !doc->GetCurrentPage()) return;
    CImageWait wait;
    if (!m_tracker.IsEmpty() && !doc->GetFloatingImage()) DrawToolFeedback();
    if (m_tracker.IsDragging()) m_tracker.EndTrack(true);
    m_tracker.Empty();
    doc->SaveUndo();
    CClientDC dc(this);
    if (!doc->PasteFromClipboard(&dc)) return;
    // Places the image at the top left of the visible part and adds the frame. Scrolled to (0,
    // 300), an image shown as 100 by 50 gets the rectangle from (-1, 299) to (101, 351).
    CRect r = ImageViewRect(doc->GetFloatingImage());
    const CPoint scroll = GetScrollPosition();
    r.OffsetRect(scroll.x, scroll.y);
    r.InflateRect(1, 1);
    m_tracker.rect = r;
    m_dragOrigin = r.TopLeft();
    // The document already holds the pasted image as floating, so nothing is lifted here.
    BuildFloatingSelection(false, nullptr);
    if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CImageView::OnSelectAll() {
    CImageDoc* doc = GetDocument();
    const ly::RasterImage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page) return;
    doc->SetTool(CImageDoc::kSelection);
    m_tracker.StartTrack(0, 0, this, m_tracker.HitTest(0, 0), 0);
    const CRect all = ImageViewRect(page);
    m_tracker.rect = CRect(0, 0, all.right, all.bottom);
    m_tracker.EndTrack(true);
    DrawToolFeedback();
    if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CImageView::OnLineWidthMenu() {
    CImageDoc* doc = GetDocument();
    if (!doc) return;
    if (CWinApp* app = AfxGetApp()) app->OnIdle(0);
    CMenu menu;
    menu.CreatePopupMenu();
    // For an owner-drawn item the last argument is its item data, not a string. It holds the index
    // plus one, which OnDrawItem turns back by subtracting one, so 0 stands for no width.
    for (std::size_t i = 0; i < CImageDoc::kLineWidths.size(); ++i)
        menu.AppendMenu(MF_OWNERDRAW, CImageDoc::kFirstLineWidthCommand + i,
                        reinterpret_cast<LPCTSTR>(i + 1));
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CLYToolBoxBtn* button = frame ? frame->GetLineWidthButton() : nullptr;
    CRect at(0, 0, 0, 0);
    if (button && button->m_hWnd) button->GetWindowRect(&at);
    if (button) button->SetCheck(TRUE);
    // Returns when the menu has closed, so the button looks pressed for that time. As owner of the
    // menu, this view gets its measure and draw messages.
    menu.TrackPopupMenu(TPM_LEFTBUTTON, at.left, at.bottom, this);
    if (button) {
        button->SetCheck(FALSE);
        if (button->m_hWnd) button->RedrawWindow();
    }
    doc->RevertModalTool();
}

void CImageView::OnMeasureItem(int ctlId, LPMEASUREITEMSTRUCT mis) {
    if (mis && mis->itemID >= CImageDoc::kFirstLineWidthCommand &&
        mis->itemID < CImageDoc::kFirstLineWidthCommand + CImageDoc::kLineWidths.size()) {
        mis->itemWidth = 64;
        mis->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU));
        return;
    }
    CScrollView::OnMeasureItem(ctlId, mis);
}

void CImageView::OnDrawItem(int ctlId, LPDRAWITEMSTRUCT dis) {
    if (dis && dis->itemData >= 1 && dis->itemData <= CImageDoc::kLineWidths.size() && dis->hDC) {
        CDC* dc = CDC::FromHandle(dis->hDC);
        const int width = CImageDoc::kLineWidths[dis->itemData - 1];
        const CRect r = dis->rcItem;
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        if (selected) {
            dc->FillSolidRect(&r, ::GetSysColor(COLOR_HIGHLIGHT));
            dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc->FillSolidRect(&r, dc->GetBkColor());
        }
        const int centre = (r.top + r.bottom) / 2;
        // The bar stops at 10 pixels while the label gives the true width: 15 draws a bar of 10
        // beside the text 15.
        const int bar = std::min(width, 10);
        dc->FillSolidRect(r.left + 7, centre - bar / 2, (r.right - 21) - (r.left + 7), bar, 0);
        char text[8];
        std::snprintf(text, sizeof text, "%d", width);
        const CSize size = dc->GetTextExtent(text, static_cast<int>(std::strlen(text)));
        // FillSolidRect leaves its colour behind as the background colour, black after the bar, so
        // without transparent mode the digits would stand on a black box.
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(r.right - 14 - size.cx / 2, centre - 7, text, static_cast<int>(std::strlen(text)));
    }
    CScrollView::OnDrawItem(ctlId, dis);
}
