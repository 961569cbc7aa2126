// The image document's page operations: invert, rotate, deskew by a drawn line, black and
// white conversion, lift and crop, the clipboard, a GDI bitmap back into a page, and the
// normal form of scanned pages.
#include <cmath>
#include <cstring>
#include <vector>

#include "dialogs/image_info_dialog.h"
#include "dialogs/rotate_dialog.h"
#include "dialogs/threshold_dialog.h"
#include "images/grey_levels.h"
#include "images/image_handles.h"
#include "images/rotation.h"
#include "platform/app_utils.h"
#include "platform/clipboard.h"
#include "shell/image_doc.h"
#include "shell/image_view.h"
#include "shell/image_wait.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951307855;

bool IsBilevel(const ly::RasterImage* image) { return ly::GetImageBitCount(image) == 1; }

// The pixels of a GDI bitmap as a new image: 1 bit (set bits black) or 8-bit grey; null on
// failure.
ly::RasterImage* ImageFromBitmap(CDC* dc, HBITMAP handle, bool bilevel) {
    BITMAP bm{};
    if (!handle || !::GetObject(handle, sizeof bm, &bm) || bm.bmWidth < 1 || bm.bmHeight < 1) return nullptr;
    // GetDIBits writes a 1-bit bitmap's two colours right behind the header, and a plain
    // BITMAPINFO has room for one only.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    BITMAPINFOHEADER& h = info.header;
    h.biSize = sizeof h;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = bm.bmPlanes;
    // Grey is fetched as 24-bit colour, which needs no colour table, and converted at the end.
    h.biBitCount = static_cast<WORD>(bilevel ? 1 : 24);
    h.biCompression = BI_RGB;
    // DIB rows are padded to whole 4-byte units: 100 pixels take 16 bytes at 1 bit and 300 bytes
    // at 24 bits.
    const std::size_t stride = ((static_cast<std::size_t>(h.biBitCount) * bm.bmWidth + 31) / 32) * 4;
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(bm.bmHeight));
    // The call returns the number of rows copied, so anything but the full height counts as
    // failure.
    if (::GetDIBits(dc ? dc->GetSafeHdc() : nullptr, handle, 0, static_cast<UINT>(bm.bmHeight), bits.data(),
                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != bm.bmHeight)
        return nullptr;
    // The colour table that comes with the bits says which of them are black: the image takes
    // the library's sense (set bits black) from it.
    ly::RasterImage* image = ly::ImageFromDibParts(&h, info.colours, bits.data());
    if (!image || bilevel) return image;
    return ly::ConvertToGreyImage(image);
}

}  // namespace

// ---------------------------------------------------------------- commands

void CImageDoc::OnInvert() {
    ly::RasterImage* page = GetCurrentPage();
    if (!page) return;
    {
        CImageWait wait;
        // The snapshot must come first, because the inversion works on the page's own pixels.
        SaveUndo();
        if (ly::InvertImage(page) == ly::kImageOk) {
            SetModifiedFlag(TRUE);
            UpdateAllViews(nullptr);
        }
    }
    RevertModalTool();
}

void CImageDoc::OnRotateLeft() { RotateQuarter(90); }

void CImageDoc::OnRotateRight() { RotateQuarter(-90); }

void CImageDoc::RotateQuarter(int degrees) {
    if (!GetCurrentPage()) return;
    {
        CImageWait wait;
        RotatePage(RotateAnyAngle(degrees), true, true);
    }
    RevertModalTool();
}

// RotatePage negates the angle for a grey page, and negating quarter turns here cancels that: 90
// becomes -90 and reaches RotateImage as 90, as on a bilevel page. Other angles pass unchanged, so
// 45 arrives there as -45. The remainder finds quarters beyond a full turn too, such as 450 or
// -450; 180 is left out, as its sign makes no difference.
double CImageDoc::RotateAnyAngle(int degrees) const {
    const int folded = degrees % 360;
    const bool quarter = folded == 90 || folded == -90 || folded == 270 || folded == -270;
    return quarter && !IsCurrentPageBilevel() ? -degrees : degrees;
}

void CImageDoc::OnRotateAny() {
    if (!GetCurrentPage()) return;
    CRotateDlg dialog(AfxGetMainWnd());
    dialog.m_dAngle = 45.0;
    dialog.m_nMode = CRotateDlg::kExpand;
    if (dialog.DoModal() != IDOK) return;
    // Converting a NaN or a value beyond the range of int is undefined, so both are turned away
    // before the cast.
    if (!std::isfinite(dialog.m_dAngle) || std::fabs(dialog.m_dAngle) > 1e6) return;
    // Fractions are cut towards zero: 45.9 turns by 45, and 0.7 becomes 0, which does nothing.
    const int degrees = static_cast<int>(std::trunc(dialog.m_dAngle));
    if (dialog.m_nMode != CRotateDlg::kClip && dialog.m_nMode != CRotateDlg::kExpand) return;
    if (degrees == 0) return;
    CImageWait wait;
    RotatePage(RotateAnyAngle(degrees), dialog.m_nMode == CRotateDlg::kExpand, true);
}

void CImageDoc::OnConvertToBilevel() {
    ly::RasterImage* grey = GetCurrentPage();
    if (!grey || IsBilevel(grey)) return;
    const int slot = m_nCurrentPage;
    CThresholdDlg dialog(AfxGetMainWnd());
    dialog.m_nLevel = ly::AutoThresholdLevel(grey);
    dialog.HideMessage();
    ly::RasterImage* preview = nullptr;
    // Each Preview answer closes the dialog, shows the result in the page slot and opens the
    // dialog again with the level just tried. Meanwhile the grey page is held by the local pointer
    // alone.
    for (;;) {
        const INT_PTR answer = dialog.DoModal();
        if (preview) {
            // The grey page returns to its slot before the answer is handled, so SaveUndo copies
            // the original and Cancel leaves it in place.
            m_pages[slot] = grey;
            ly::FreeImage(preview);
            preview = nullptr;
        }
        if (answer == CThresholdDlg::kPreview) {
            CImageWait wait;
            // Each preview starts from the grey page, so trying several levels does not add up
            // their losses.
            preview = ly::NewBilevelFromGrey(grey, dialog.m_nLevel);
            if (!preview) {
                UpdateAllViews(nullptr);
                return;
            }
            m_pages[slot] = preview;
            UpdateAllViews(nullptr);
            continue;
        }
        if (answer == IDOK) {
            bool converted = false;
            {
                CImageWait wait;
                // Without a snapshot there is no conversion, since the lost grey levels could not
                // be brought back.
                if (ly::RasterImage* fresh =
                        SaveUndo() ? ly::NewBilevelFromGrey(grey, dialog.m_nLevel) : nullptr) {
                    // PutPage frees the grey page here, so the local pointer must not be used
                    // afterwards.
                    PutPage(slot, fresh);
                    SetModifiedFlag(TRUE);
                    converted = true;
                }
                UpdateAllViews(nullptr);
            }
            if (converted) RevertModalTool();
            return;
        }
        UpdateAllViews(nullptr);
        return;
    }
}

void CImageDoc::OnImageInformation() {
    ShowImageInfoOf(GetCurrentPage(), m_strPathName.str(), m_nCurrentPage);
}

// ---------------------------------------------------------------- rotation

BOOL CImageDoc::RotatePage(double angle, bool expand, bool saveUndo) {
    ly::RasterImage* page = GetCurrentPage();
    if (!page) return FALSE;
    if (saveUndo) SaveUndo();
    bool done = false;
    if (IsBilevel(page)) {
        if (expand) {
            done = ly::RotateImage(page, angle) == ly::kImageOk;
        } else {
            // The shear turn shifts set bits in: turned with the paper set, white comes in.
            done = ly::InvertImage(page) == ly::kImageOk && ly::ShearRotateInPlace(page, -angle, 1) == 1 &&
                   ly::InvertImage(page) == ly::kImageOk;
        }
    } else {
        int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        ly::GetImageSize(page, &w0, &h0);
        // A grey page is turned by the opposite angle, and its size may change; the clipped form
        // is cut back below.
        done = ly::RotateImage(page, -angle) == ly::kImageOk;
        if (done && !expand) {
            ly::GetImageSize(page, &w1, &h1);
            // Back to the page's size about its centre.
            ly::RasterImage* fresh = ly::CropImage(page, (w1 - w0) / 2, (h1 - h0) / 2, w0, h0);
            done = fresh != nullptr;
            if (done) PutPage(m_nCurrentPage, fresh);
        }
    }
    // This runs after a failure too, because a clipped bilevel turn may already have inverted the
    // page before a later step failed.
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
    return done;
}

BOOL CImageDoc::DeskewByLine(int x1, int y1, int x2, int y2) {
    // A level or upright line shows no slant to correct, and equal x values would also divide by
    // zero below.
    if (x1 == x2 || y1 == y2) {
        UpdateAllViews(nullptr);
        return FALSE;
    }
    if (!SaveUndo()) return FALSE;
    // A line from (0, 0) to (100, 10) gives about 5.71 degrees, less a full turn -354.29, which is
    // the same direction. Drawing it from the other end gives the same quotient.
    const double angle = std::atan(static_cast<double>(y2 - y1) / (x2 - x1)) * kDegreesPerRadian - 360;
    // The page keeps its size, and the snapshot has already been taken above.
    return RotatePage(angle, false, false);
}

// ---------------------------------------------------------------- rectangles

BOOL CImageDoc::LiftSelection(int left, int top, int right, int bottom) {
    ly::RasterImage* page = GetCurrentPage();
    if (!page) return FALSE;
    // There is one floating image at a time, so an earlier one is discarded even if the new copy
    // fails.
    ly::FreeImage(m_pFloating);
    m_pFloating = nullptr;
    SaveUndo();
    ly::RasterImage* lifted = ly::NewEmptyImage();
    const bool copied =
        lifted && ly::CopySubImage(lifted, page, left, top, right - left, bottom - top) == ly::kImageOk;
    if (copied)
        m_pFloating = lifted;
    else
        ly::FreeImage(lifted);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
    return copied;
}

BOOL CImageDoc::CropToRect(int left, int top, int right, int bottom, bool saveUndo) {
    ly::RasterImage* page = GetCurrentPage();
    if (!page || right == left || bottom == top) return FALSE;
    if (saveUndo && !SaveUndo()) return FALSE;
    // A floating image becomes the page as it is; the rectangle then has to be non-empty but is
    // not used for copying.
    ly::RasterImage* fresh = m_pFloating;
    if (!fresh) {
        fresh = ly::NewEmptyImage();
        if (!fresh || ly::CopySubImage(fresh, page, left, top, right - left, bottom - top) != ly::kImageOk) {
            ly::FreeImage(fresh);
            return FALSE;
        }
    }
    // Nulled without freeing, because PutPage takes the image over as the page.
    m_pFloating = nullptr;
    PutPage(m_nCurrentPage, fresh);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
    return TRUE;
}

// ---------------------------------------------------------------- clipboard

BOOL CImageDoc::CopyToClipboard(int left, int top, int right, int bottom) {
    ly::RasterImage* page = GetCurrentPage();
    if (!page || (!m_pFloating && (right <= left || bottom <= top))) return FALSE;
    ly::RasterImage* temporary = nullptr;
    const ly::RasterImage* image = m_pFloating;
    // A second pointer marks the crop as temporary, so the free at the end never touches the
    // floating image.
    if (!image) image = temporary = ly::CropImage(page, left, top, right - left, bottom - top);
    const BITMAPINFOHEADER* header = ly::GetImageHeader(image);
    bool put = false;
    if (header) {
        const std::size_t paletteBytes = static_cast<std::size_t>(ly::GetDibPaletteSize(header)) * 4;
        const std::size_t bitsBytes = static_cast<std::size_t>(ly::GetImageStride(image)) * header->biHeight;
        // The rows of a packed DIB follow header and palette: a 40-byte header with two colours of
        // 4 bytes puts them at 48.
        const std::size_t rowsAt = header->biSize + paletteBytes;
        if (image->bits == image->dib + rowsAt) {
            // the image's block is already the packed DIB: header, the palette it names, the rows
            put = PutDibOnClipboard(image->dib, rowsAt + bitsBytes);
        } else {
            // CF_DIB needs one continuous block, so rows stored elsewhere are joined to the header
            // and palette first.
            std::vector<std::uint8_t> dib(rowsAt + bitsBytes);
            std::memcpy(dib.data(), image->dib, rowsAt);
            std::memcpy(dib.data() + rowsAt, image->bits, bitsBytes);
            put = PutDibOnClipboard(dib.data(), dib.size());
        }
    }
    ly::FreeImage(temporary);
    return put;
}

BOOL CImageDoc::PasteFromClipboard(CDC* dc) {
    if (m_pFloating) DropFloatingImage();
    if (!::IsClipboardFormatAvailable(CF_DIB)) return FALSE;
    CWnd* main = AfxGetMainWnd();
    if (!::OpenClipboard(main ? main->GetSafeHwnd() : nullptr)) return FALSE;
    const auto data = static_cast<HGLOBAL>(::GetClipboardData(CF_DIB));
    // The image is made while the clipboard is still open, since the data handle belongs to the
    // clipboard and may not be used after it is closed.
    ly::RasterImage* pasted = data && ::GlobalSize(data) > 0 ? ly::NewImageFromDibHandle(data) : nullptr;
    ::CloseClipboard();
    if (!pasted) return FALSE;

    // Into the kind of the current page, through a bitmap as the screen shows it.
    const bool bilevel = IsCurrentPageBilevel();
    ly::RasterImage* converted = nullptr;
    if (const HBITMAP section = ly::ImageToDibSection(pasted)) {
        converted = ImageFromBitmap(dc, section, bilevel);
        if (converted) {
            const BITMAPINFOHEADER* from = ly::GetImageHeader(pasted);
            // A GDI bitmap does not carry these resolutions, so they are taken over from the
            // pasted header.
            ly::SetImageXPelsPerMeter(converted, from->biXPelsPerMeter);
            ly::SetImageYPelsPerMeter(converted, from->biYPelsPerMeter);
        }
        ::DeleteObject(section);
    }
    ly::FreeImage(pasted);
    if (!converted) return FALSE;
    m_pFloating = converted;
    // The tool is set directly rather than through SetTool, so the views are not redrawn here for
    // the new floating image.
    m_nTool = kSelection;
    return TRUE;
}

// ---------------------------------------------------------------- bitmaps and pages

BOOL CImageDoc::BitmapToPage(CDC* dc, int slot, CBitmap* bitmap, LONG xPelsPerMeter, LONG yPelsPerMeter) {
    if (slot < 0 || slot >= m_nPageCount) return FALSE;
    // The depth comes from the current page, not from the one in SLOT, so a caller with another
    // slot must make it current first, as NormalizePages does.
    ly::RasterImage* fresh = ImageFromBitmap(
        dc, bitmap ? static_cast<HBITMAP>(bitmap->GetSafeHandle()) : nullptr, IsCurrentPageBilevel());
    if (!fresh) return FALSE;
    ly::SetImageXPelsPerMeter(fresh, xPelsPerMeter);
    ly::SetImageYPelsPerMeter(fresh, yPelsPerMeter);
    PutPage(slot, fresh);
    return TRUE;
}

BOOL CImageDoc::NormalizePages() {
    POSITION pos = GetFirstViewPosition();
    auto* view = pos ? dynamic_cast<CImageView*>(GetNextView(pos)) : nullptr;
    if (!view) return FALSE;
    for (int i = 0; i < m_nPageCount; ++i) {
        // The handle is the address of the slot, so the page is read from m_pages again after the
        // call instead of through an earlier pointer.
        ly::ImageHandle handle = &m_pages[i];
        if (ly::NormalizeBilevelHandle(handle, nullptr) != 0 || ly::InvertImage(m_pages[i]) != ly::kImageOk)
            return FALSE;
        CBitmap bitmap;
        if (!view->MakePageBitmap(bitmap, m_pages[i])) return FALSE;
        // This header belongs to the page that BitmapToPage frees; its resolutions are passed by
        // value, and it must not be read after that call.
        const BITMAPINFOHEADER* h = ly::GetImageHeader(m_pages[i]);
        const int current = m_nCurrentPage;
        m_nCurrentPage = i;
        const BOOL back = BitmapToPage(nullptr, i, &bitmap, h->biXPelsPerMeter, h->biYPelsPerMeter);
        // The index is restored before the result is tested, so a failure does not leave the
        // document on another page.
        m_nCurrentPage = current;
        if (!back) return FALSE;
    }
    return TRUE;
}
