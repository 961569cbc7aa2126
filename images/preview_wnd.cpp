/*
 * Reduces a page to a picture that fits the control, paints it centred, and works out where a kept
 * page has content. The free functions work on plain numbers and pixels; the window methods gather
 * their input and store the results. A showing method drops the old bitmap, lets SizeFor store the
 * page size, thumbnail size and factor, builds a new bitmap and ends in Finish. OnPaint later
 * copies that bitmap and records its position, on which DrawFrameRect depends, while
 * GetContentRect uses the stored factor to turn page pixels into thumbnail pixels.
 */
#include "images/preview_wnd.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/desktop.h"
#include "platform/wnd.h"

namespace ly {

namespace {

// Both limits are exclusive. A strip of 8 columns and 1000 rows has 8000 pixels, so it counts as
// inked with 41 to 7959 set bits. The range is symmetric about one half, so the answer is the same
// whether set or clear bits are the ink.
constexpr double kLeastInk = 0.005;
constexpr double kMostInk = 0.995;
// Rows of ink in a row that mark the top or bottom edge of the content.
constexpr int kInkedRowsBeforeEdge = 5;
constexpr int kColumnStrip = 8;

bool Inked(double density) { return density > kLeastInk && density < kMostInk; }

// The leftmost pixel is the highest bit of its byte: column 10 is byte 1, shifted right by 5.
bool Bit(const std::uint8_t* row, int column) { return (row[column >> 3] >> (7 - (column & 7))) & 1; }

// Share of set bits in columns LEFT .. LEFT + WIDTH - 1 of rows TOP .. BOTTOM.
double ColumnInkRatio(const RasterImage* page, int left, int width, int top, int bottom) {
    std::int64_t set = 0;
    for (int r = top; r <= bottom; ++r) {
        const std::uint8_t* row = GetImageRow(page, r);
        for (int c = left; c < left + width; ++c) set += Bit(row, c);
    }
    const std::int64_t all = static_cast<std::int64_t>(width) * (bottom - top + 1);
    return all > 0 ? double(set) / double(all) : 0.0;
}

// Share of set bits in columns LEFT .. RIGHT of row R.
double RowInkRatio(const RasterImage* page, int r, int left, int right) {
    const std::uint8_t* row = GetImageRow(page, r);
    std::int64_t set = 0;
    for (int c = left; c <= right; ++c) set += Bit(row, c);
    return right >= left ? double(set) / double(right - left + 1) : 0.0;
}

}  // namespace

bool ComputeThumbnailSize(int width, int height, int clientWidth, int clientHeight, int* factor,
                          int* thumbWidth, int* thumbHeight) {
    if (width < 1 || height < 1 || clientWidth < 1 || clientHeight < 1) return false;
    // The rounded-down quotients can be one step too small, so the loop raises the factor until
    // both sides fit. A 2480 x 3508 page in a 200 x 300 area starts at 12, which gives a width of
    // 206, and ends at 13 with 190 x 269.
    int f = std::max({height / clientHeight, width / clientWidth, 1});
    while (width / f > clientWidth || height / f > clientHeight) ++f;
    if (factor) *factor = f;
    if (thumbWidth) *thumbWidth = width / f;
    if (thumbHeight) *thumbHeight = height / f;
    // A very thin page can shrink to nothing: 10 x 3000 in 100 x 100 needs factor 30 and gets
    // width 0. The result is then false although the outputs have been written.
    return width / f >= 1 && height / f >= 1;
}

std::vector<std::uint8_t> ThumbnailShades(const std::uint8_t* bits, std::ptrdiff_t stride, int width,
                                          int height, int factor, int thumbWidth, int thumbHeight) {
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(thumbWidth) * thumbHeight, 255);
    if (!bits || factor < 1 || thumbWidth < 1 || thumbHeight < 1) return shades;
    std::vector<int> density(shades.size(), 0);
    const int area = factor * factor;
    int most = 0;
    for (int i = 0; i < thumbHeight; ++i) {
        for (int k = 0; k < thumbWidth; ++k) {
            int ink = 0;
            for (int m = factor * i; m < factor * i + factor && m < height; ++m) {
                const std::uint8_t* row = bits + m * stride;
                for (int c = factor * k; c < factor * k + factor && c < width; ++c) ink += !Bit(row, c);
            }
            // The divisor is the full block even when the page edge cuts the block short. With
            // factor 4, 4 ink pixels out of 16 give 63.
            const int d = ink * 255 / area;
            // Block row 0 is the bottom of the page because the source rows run upwards; the index
            // flips it so that the result starts with the top row.
            density[static_cast<std::size_t>(thumbHeight - 1 - i) * thumbWidth + k] = d;
            most = std::max(most, d);
        }
    }
    // A page without ink stays white.
    if (most == 0) return shades;
    for (std::size_t p = 0; p < shades.size(); ++p) {
        // Densities are scaled to the darkest block, then bent by a square. A block with half of
        // the greatest density has x = 0.5 and g = 191, so its shade is 64, where a linear scale
        // would give about 127.
        const double x = 1.0 - double(density[p]) / most;
        const int g = static_cast<int>((1.0 - x * x) * 255);
        shades[p] = static_cast<std::uint8_t>(255 - g);
    }
    return shades;
}

bool FindContentRect(RECT& rect, const RasterImage* page) {
    if (GetImageBitCount(page) != 1 || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    RECT found{};
    bool leftFound = false;
    for (int x = rect.left; x <= rect.right; x += kColumnStrip) {
        // The rectangle's right side is inclusive, so the last strip may be narrower than 8
        // columns and must not read past it.
        const int width = std::min(kColumnStrip, rect.right - x + 1);
        if (!Inked(ColumnInkRatio(page, x, width, rect.top, rect.bottom))) continue;
        if (!leftFound) found.left = x;
        leftFound = true;
        found.right = x;
    }
    auto rowInked = [&](int r) { return Inked(RowInkRatio(page, r, rect.left, rect.right)); };
    int count = 0;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        if (!rowInked(r)) {
            count = 0;
            continue;
        }
        // The edge is set on the seventh inked row of an unbroken run, when count has reached 6:
        // ink starting at row 100 gives top 106. A row that is not inked restarts the count, so
        // specks and thin lines do not set an edge. The search from the bottom works the same way.
        if (count > kInkedRowsBeforeEdge) {
            found.top = r;
            break;
        }
        ++count;
    }
    count = 0;
    for (int r = rect.bottom; r > rect.top; --r) {
        if (!rowInked(r)) {
            count = 0;
            continue;
        }
        if (count > kInkedRowsBeforeEdge) {
            found.bottom = r;
            break;
        }
        ++count;
    }
    // Sides that were not found are still 0, so a page without enough ink ends here and the
    // caller's rectangle stays as it was.
    if (found.right <= found.left || found.bottom <= found.top) return false;
    const bool changed = found.left != rect.left || found.top != rect.top || found.right != rect.right ||
                         found.bottom != rect.bottom;
    rect = found;
    return changed;
}

}  // namespace ly

CPreviewWnd::CPreviewWnd() = default;

CPreviewWnd::~CPreviewWnd() {
    thumbnail_.DeleteObject();
    page_.FreeImages();
}

// Drops the picture only. The kept page, the sizes and the frame survive, and thumbnail_ is free
// to take a new bitmap.
void CPreviewWnd::Clear() {
    thumbnail_.DeleteObject();
    hasThumbnail_ = false;
}

// Repaints after a failure too, so that the previous picture disappears from the screen.
int CPreviewWnd::Finish(bool made) {
    if (m_hWnd) Invalidate(TRUE);
    return made ? 1 : 0;
}

bool CPreviewWnd::SizeFor(const ly::RasterImage* image) {
    if (!m_hWnd || !image) return false;
    CRect client;
    GetClientRect(&client);
    sourceWidth_ = ly::GetImageWidth(image);
    sourceHeight_ = ly::GetImageHeight(image);
    return ly::ComputeThumbnailSize(sourceWidth_, sourceHeight_, client.Width(), client.Height(), &factor_,
                                    &thumbWidth_, &thumbHeight_);
}

bool CPreviewWnd::MakeThumbnail(const ly::RasterImage* page) {
    if (ly::GetImageBitCount(page) != 1 || !SizeFor(page)) return false;
    const std::vector<std::uint8_t> shades =
        ly::ThumbnailShades(page->bits, static_cast<std::ptrdiff_t>(page->stride), sourceWidth_,
                            sourceHeight_, factor_, thumbWidth_, thumbHeight_);
    std::vector<std::uint32_t> pixels(shades.size());
    // Repeats the grey level in all three colour bytes under an opaque top byte: 0x80 becomes
    // 0xFF808080.
    std::transform(shades.begin(), shades.end(), pixels.begin(),
                   [](std::uint8_t v) { return 0xFF000000u | (v << 16) | (v << 8) | v; });
    hasThumbnail_ = thumbnail_.CreateBitmap(thumbWidth_, thumbHeight_, 1, 32, pixels.data()) != FALSE;
    return hasThumbnail_;
}

bool CPreviewWnd::MakeThumbnailFromImage(const ly::RasterImage* image) {
    if (!SizeFor(image)) return false;
    if (ly::GetImageBitCount(image) == 1) {
        // The thumbnail counts clear bits as ink; the library's pages have black set bits.
        auto* page = const_cast<ly::RasterImage*>(image);
        // The caller's pixels are flipped in place and flipped back before returning, whether or
        // not the thumbnail was made. Nothing else may read the image meanwhile, and no return may
        // be added between the two calls.
        ly::InvertImage(page);
        const bool made = MakeThumbnail(page);
        ly::InvertImage(page);
        return made;
    }
    CClientDC screen(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&screen) ||
        !thumbnail_.CreateCompatibleBitmap(&screen, thumbWidth_, thumbHeight_))
        return false;
    // A bitmap can be selected into only one device context at a time, so the old one goes back
    // before thumbnail_ is deleted here or selected by OnPaint.
    CBitmap* old = memory.SelectObject(&thumbnail_);
    const int rc = ::StretchDIBits(memory.m_hDC, 0, 0, thumbWidth_, thumbHeight_, 0, 0, sourceWidth_,
                                   sourceHeight_, image->bits,
                                   reinterpret_cast<const BITMAPINFO*>(image->dib), DIB_RGB_COLORS, SRCCOPY);
    memory.SelectObject(old);
    hasThumbnail_ = rc != static_cast<int>(GDI_ERROR);
    if (!hasThumbnail_) thumbnail_.DeleteObject();
    return hasThumbnail_;
}

int CPreviewWnd::SetImage(const char* path, int page) {
    Clear();
    if (!path) return Finish(false);
    CGear gear;
    if (gear.LoadPage(path, page, false) != 0) return Finish(false);
    // The thumbnail is a bitmap of its own, so the local gear may go out of scope afterwards.
    return ShowGear(&gear, false);
}

int CPreviewWnd::ShowGear(const CGear* gear, bool keepCopy) {
    Clear();
    const ly::RasterImage* image = gear ? gear->GetImage() : nullptr;
    if (!image || !image->dib) return Finish(false);
    if (keepCopy) {
        page_.FreeImages();
        page_.CopyFrom(*gear);
        page_.FitToWindow(this, nullptr, nullptr);
        // This flag is not cleared by later calls without KEEPCOPY; the earlier page then stays
        // available to GetContentRect.
        keepsCopy_ = true;
    }
    const bool made = ly::GetImageBitCount(image) == 1 ? MakeThumbnail(image) : MakeThumbnailFromImage(image);
    return Finish(made);
}

int CPreviewWnd::ShowImageRecord(const ly::RasterImage* image, bool keepCopy) {
    Clear();
    if (!image || !image->dib) return Finish(false);
    if (keepCopy) {
        auto* record = const_cast<ly::RasterImage*>(image);
        page_.SetImageFromHandle(&record);
        page_.FitToWindow(this, nullptr, nullptr);
        keepsCopy_ = true;
    }
    const bool made = ly::GetImageBitCount(image) == 1 ? MakeThumbnail(image) : MakeThumbnailFromImage(image);
    return Finish(made);
}

int CPreviewWnd::ShowImage(const ly::RasterImage* image) {
    Clear();
    if (!image || !image->dib) return Finish(false);
    return Finish(MakeThumbnailFromImage(image));
}

int CPreviewWnd::GetContentRect(RECT* rect) {
    if (!rect) return 0;
    *rect = RECT{};
    const ly::RasterImage* page = page_.GetImage();
    if (!keepsCopy_ || !page || !page->dib) return 0;
    const int w = ly::GetImageWidth(page), h = ly::GetImageHeight(page);
    RECT found{0, 0, w - 1, h - 1};
    // The second pass measures shares inside the narrowed rectangle, where faint rows weigh more:
    // 10 set bits are 0.0042 of 2400 columns, below the limit, but 0.0063 of 1600, above it.
    if (ly::FindContentRect(found, page)) ly::FindContentRect(found, page);
    // The margin is 1/32 of the shorter side, 77 pixels for 2480 x 3508, and the clamps keep the
    // widened rectangle on the page.
    const int margin = std::min(w >> 5, h >> 5);
    found.left = std::clamp(found.left - margin, 0, w - 1);
    found.top = std::clamp(found.top - margin, 0, h - 1);
    found.right = std::clamp(found.right + margin, 0, w - 1);
    found.bottom = std::clamp(found.bottom + margin, 0, h - 1);
    const int f = std::max(1, factor_);
    *rect = RECT{found.left / f, found.top / f, found.right / f, found.bottom / f};
    return rect->right > rect->left && rect->bottom > rect->top ? 1 : 0;
}

void CPreviewWnd::SetInverted(bool inverted) {
    inverted_ = inverted;
    if (m_hWnd) Invalidate(TRUE);
}

void CPreviewWnd::DrawFrameRect(CDC* dc) {
    // A rectangle of four zeros means that no frame is set. Otherwise its corners may come in any
    // order, since NormalizeRect sorts them.
    if (!dc || (frame_.left == 0 && frame_.top == 0 && frame_.right == 0 && frame_.bottom == 0)) return;
    CRect r(frame_);
    r.NormalizeRect();
    r.OffsetRect(thumbX_, thumbY_);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // R2_NOT inverts the pixels below, so the frame shows on black and on white and the pen's
    // colour has no effect; the null brush leaves the inside alone.
    const int oldRop = dc->SetROP2(R2_NOT);
    dc->Rectangle(&r);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// Reporting the background as erased avoids flicker; OnPaint fills the whole client area itself.
BOOL CPreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (!hasThumbnail_) return;
    thumbX_ = client.Width() / 2 - thumbWidth_ / 2;
    thumbY_ = client.Height() / 2 - thumbHeight_ / 2;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc)) return;
    CBitmap* old = memory.SelectObject(&thumbnail_);
    dc.BitBlt(thumbX_, thumbY_, thumbWidth_, thumbHeight_, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    if (inverted_) {
        const int oldRop = dc.SetROP2(R2_NOT);
        // The context's default brush fills the rectangle, so the inversion covers the whole
        // thumbnail. It comes before the frame, which would otherwise be inverted along with it.
        dc.Rectangle(thumbX_, thumbY_, thumbX_ + thumbWidth_, thumbY_ + thumbHeight_);
        dc.SetROP2(oldRop);
    }
    DrawFrameRect(&dc);
}
