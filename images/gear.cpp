/*
 * Keeps one page image with its place and scale in a window, and loads, copies, rotates, draws and
 * saves it. The object owns two images: the page itself and, below 100 percent, a reduced bilevel
 * copy for quick drawing. The view's size follows from page and scale, and the copy is made to the
 * view's size, so after a change the view is fitted first and the copy rebuilt second. Drawing
 * makes a missing copy on demand. Operations that can fail leave their result in a shared error
 * field, 0 for success.
 */
#include "images/gear.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "platform/wnd.h"

namespace {

// The level at which the reduced grey copy of a page becomes the display copy.
constexpr int kDisplayLevel = 20;
// The width of the black bands beside a page drawn from the window's corner.
constexpr int kBandWidth = 1000;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Passes the addresses of local pointers as handles, so the caller's own pointers cannot be
// exchanged by the call. The cast is needed because handles are not const.
void CopyPaletteEntries(ly::RasterImage* to, const ly::RasterImage* from) {
    ly::RasterImage* target = to;
    ly::RasterImage* source = const_cast<ly::RasterImage*>(from);
    ly::NormalizeBilevelHandle(&target, &source);
}

// Red goes into the high byte, the reverse of a COLORREF: red 255, green 128, blue 0 gives
// 0xFF8000.
int ToColour(const RGBTRIPLE& c) { return (c.rgbtRed << 16) | (c.rgbtGreen << 8) | c.rgbtBlue; }

}  // namespace

void OffsetRectangle(RECT* rect, int dx, int dy) {
    if (!rect) return;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

CGear::CGear() = default;

CGear::~CGear() {
    if (image_ && image_->dib) FreeImages();
}

// Clears both pointers, so it can be called again. Scale, view and frame stay, and a page loaded
// next appears at the same scale and corner.
int CGear::FreeImages() {
    ly::FreeImage(image_);
    image_ = nullptr;
    ly::FreeImage(display_);
    display_ = nullptr;
    return 0;
}

// Pages count from 1. Without a path only the display copy is rebuilt and -1 returned; otherwise
// the result tells an unreadable file from a missing page.
int CGear::LoadPage(const char* path, int page, bool askLevel) {
    error_ = -1;
    if (path) {
        // Tried before anything is freed, so a path that cannot be opened leaves the present page
        // in place. A file that opens but does not decode loses it.
        if (!std::ifstream(path, std::ios::binary)) return error_;
        FreeImages();
        int code = 0;
        ly::ImageShell* list = ly::OpenImageFileBilevel(path, askLevel, &code);
        if (!list) {
            error_ = ly::kImageNotReadable;
        } else if (const ly::RasterImage* source = ly::GetImageAt(list, page - 1)) {
            // A crop of the full size serves as a copy: the source belongs to the list, which is
            // freed below.
            image_ = ly::CropImage(source, 0, 0, ly::GetImageWidth(source), ly::GetImageHeight(source));
            if (image_) {
                ly::NormalizeBilevelHandle(handle_, nullptr);
                FitView();
                error_ = 0;
            }
        } else {
            error_ = ly::kImageNoSuchPage;
        }
        ly::FreeImageList(list);
    }
    RebuildDisplay();
    return error_;
}

// The test for its own page must precede the freeing, or the source would be gone before it is
// copied. An invalid handle leaves the object without a page. View and frame are not fitted here.
int CGear::SetImageFromHandle(ly::ImageHandle handle) {
    // Its own page stays as it is.
    if (handle && *handle && *handle == image_) return error_ = 0;
    FreeImages();
    if (!ly::IsImageHandleValid(handle)) return error_ = -1;
    const ly::RasterImage* source = *handle;
    image_ = ly::CropImage(source, 0, 0, ly::GetImageWidth(source), ly::GetImageHeight(source));
    if (!image_) return error_ = -1;
    CopyPaletteEntries(image_, source);
    return error_ = 0;
}

// The display copy is not taken over; it stays null after the page is set, and drawing makes it
// when the scale is below 100.
int CGear::CopyFrom(const CGear& other) {
    if (&other == this) return error_ = 0;
    ly::RasterImage* source = other.image_;
    if (SetImageFromHandle(&source) != 0) return error_;
    scale_ = other.scale_;
    view_ = other.view_;
    frame_ = other.frame_;
    return error_;
}

int CGear::Normalize() {
    if (!image_) return error_ = -1;
    ly::NormalizeBilevelHandle(handle_, nullptr);
    FitView();
    return error_ = 0;
}

// Keeps the upper left corners and recomputes only the far edges. The product is formed in 64 bits
// because width times percent can exceed an int; the division cuts off, so 2480 pixels at 33
// percent become 818.
void CGear::FitView() {
    if (!image_) return;
    const int w = ly::GetImageWidth(image_), h = ly::GetImageHeight(image_);
    frame_.right = frame_.left + w;
    frame_.bottom = frame_.top + h;
    view_.right = view_.left + static_cast<int>(static_cast<std::int64_t>(w) * scale_ / 100);
    view_.bottom = view_.top + static_cast<int>(static_cast<std::int64_t>(h) * scale_ / 100);
}

// The scale comes from the width alone: a 2480 pixel page in a rectangle 620 wide gets 25. The
// view keeps the rectangle's own height, so the proportions may differ from the page's.
int CGear::PlaceInRect(const RECT* rect, int dx, int dy) {
    if (!rect || Width(*rect) == 0 || Height(*rect) == 0 || !image_) return error_ = -1;
    view_ = *rect;
    OffsetRectangle(&view_, dx, dy);
    scale_ = static_cast<int>(static_cast<std::int64_t>(Width(view_)) * 100 / ly::GetImageWidth(image_));
    return error_ = 0;
}

int CGear::FitToWindow(CWnd* window, RECT* view, int* scale) {
    if (!image_ || !window) return error_ = -1;
    CRect client;
    window->GetClientRect(&client);
    const int cw = client.Width(), ch = client.Height();
    if (cw <= 0 || ch <= 0) return error_ = -1;
    const int w = ly::GetImageWidth(image_), h = ly::GetImageHeight(image_);
    double factor;
    int dx = 0, dy = 0;
    RECT fitted;
    // The side that limits the fit sets the factor, and the page is centred along the other. A
    // page of 2000 x 3000 in a window of 800 x 600 is limited by height: factor 0.2, 400 wide,
    // moved 200 to the right.
    if (double(w) / h < double(cw) / ch) {
        factor = double(ch) / h;
        dx = static_cast<int>((cw - w * factor) / 2);
        fitted = {0, 0, static_cast<int>(w * factor), static_cast<int>(h * factor)};
        scale_ = static_cast<int>(static_cast<std::int64_t>(Height(fitted)) * 100 / h);
    } else {
        factor = double(cw) / w;
        dy = static_cast<int>((ch - h * factor) / 2);
        fitted = {0, 0, static_cast<int>(w * factor), static_cast<int>(h * factor)};
        scale_ = static_cast<int>(static_cast<std::int64_t>(Width(fitted)) * 100 / w);
    }
    // Rounds the truncated percentage up when the next digit is 6 or more: a factor of 0.2867
    // gives 286, so 28 becomes 29. The view keeps its fitted size; only the percentage is rounded.
    if (static_cast<std::int64_t>(factor * 1000) % 10 > 5) ++scale_;
    OffsetRectangle(&fitted, dx, dy);
    view_ = fitted;
    if (view) *view = view_;
    if (scale) *scale = scale_;
    RebuildDisplay();
    return error_ = 0;
}

int CGear::SetScale(int percent) {
    if (!image_) return error_ = -1;
    // An unchanged scale is skipped only if a display copy exists; at 100 percent or more there is
    // none, and the view is fitted again.
    if (percent == scale_ && display_) return error_ = 0;
    scale_ = percent;
    FitView();
    RebuildDisplay();
    return error_ = 0;
}

// Takes its size from the view, which must be up to date. The old copy goes first, so at 100
// percent or more, or with an empty view, none remains.
void CGear::RebuildDisplay() {
    ly::FreeImage(display_);
    display_ = nullptr;
    if (!image_ || scale_ >= 100) return;
    const int w = Width(view_), h = Height(view_);
    if (w < 1 || h < 1) return;
    display_ = ly::ScaleToBilevel(image_, w, h, kDisplayLevel);
}

int CGear::Rotate(double angle, int method) {
    if (!image_) return error_ = -1;
    RGBQUAD kept[2] = {};
    const RGBQUAD* palette = ly::GetImagePalette(image_);
    const bool hasEntries = palette && ly::GetImagePaletteSize(image_) >= 2;
    // The first two entries are saved by value, since the rotation may replace the image and with
    // it the memory the palette pointer refers to. That is why the palette is fetched again
    // afterwards.
    if (hasEntries) std::copy(palette, palette + 2, kept);
    error_ = ly::RotateImageHandle(handle_, angle, method);
    if (RGBQUAD* after = ly::GetImagePalette(image_);
        hasEntries && after && ly::GetImagePaletteSize(image_) >= 2)
        std::copy(kept, kept + 2, after);
    // Rotation can change the page's size, so view and copy are renewed, even when it reports an
    // error.
    FitView();
    RebuildDisplay();
    return error_;
}

int CGear::Draw(CDC* dc, int scale, bool keepInside) {
    if (!dc || !image_) return error_ = -1;
    const int iw = ly::GetImageWidth(image_), ih = ly::GetImageHeight(image_);
    double fx, fy;
    // With -1 each axis takes its factor from the view, so a stretched view is drawn stretched;
    // any other value is a percentage for both.
    if (scale == -1) {
        fx = double(Width(view_)) / iw;
        fy = double(Height(view_)) / ih;
    } else {
        fx = fy = scale * 0.01;
    }
    if (fx <= 0 || fy <= 0) return error_ = -1;
    CRect area;
    if (HWND window = WindowFromDC(dc->m_hDC)) {
        dc->GetClipBox(&area);
        CRect client;
        ::GetClientRect(window, &client);
        // The clip box is in logical coordinates and the client rectangle in device ones; shifting
        // by the origin brings them together. With the origin at y = -300 the client area begins
        // at 300.
        const CPoint origin = dc->GetViewportOrg();
        client.OffsetRect(-origin.x, -origin.y);
        const CRect clip = area;
        area.IntersectRect(&clip, &client);
    } else {
        area = CRect(static_cast<int>(frame_.left * fx), static_cast<int>(frame_.top * fy),
                     static_cast<int>(frame_.right * fx), static_cast<int>(frame_.bottom * fy));
    }
    if (scale_ < 100 && !display_) RebuildDisplay();
    // SetDIBitsToDevice takes no raster operation, so the reduced copy serves only a plain
    // SRCCOPY; others stretch the full page.
    const bool reduced = display_ && scale_ < 100 && rop_ == SRCCOPY;
    if (display_) CopyPaletteEntries(display_, image_);
    const ly::RasterImage* source = reduced ? display_ : image_;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(source->dib);
    const int sw = ly::GetImageWidth(source), sh = ly::GetImageHeight(source);
    // The stretching branch divides by the factors to return to page pixels, with y counted from
    // the bottom row: at factor 2, an area ending at 1000 on a page 3000 high starts at source row
    // 2500.
    const int w = area.Width(), h = area.Height();
    if (w > 0 && h > 0) {
        if (reduced) {
            // Rows are counted from the bottom: for a copy 900 high, an area 300 high at top 100
            // starts at 500.
            int sx = area.left, sy = sh - h - area.top;
            if (keepInside) {
                // Moves the source back inside the copy; if the area is larger than the copy, the
                // outer max settles on 0.
                sx = std::max(0, std::min(sx, sw - w));
                sy = std::max(0, std::min(sy, sh - h));
            }
            const int x = view_.left + area.left, y = view_.top + area.top;
            ::SetDIBitsToDevice(dc->m_hDC, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), sx, sy, 0,
                                static_cast<UINT>(sh), source->bits, info, DIB_RGB_COLORS);
            if (view_.left <= 0 && view_.top <= 0) {
                CBrush black(RGB(0, 0, 0));
                const CRect left(x - kBandWidth, y, x, y + h), above(x, y - kBandWidth, x + w, y);
                dc->FillRect(&left, &black);
                dc->FillRect(&above, &black);
            }
        } else {
            ::StretchDIBits(dc->m_hDC, view_.left + area.left, view_.top + area.top, w, h,
                            static_cast<int>(area.left / fx), static_cast<int>(sh - area.bottom / fy),
                            static_cast<int>(w / fx), static_cast<int>(h / fy), source->bits, info,
                            DIB_RGB_COLORS, rop_);
        }
    }
    return error_ = 0;
}

// Any code other than kFormatTiffNoneAlt is saved as Group 4. If appending is asked for but the
// file does not open, a file with this page alone is written.
int CGear::Save(const std::string& path, int code, int append) {
    if (!image_) return error_ = -1;
    const int format = code == ly::kFormatTiffNoneAlt ? ly::kFormatTiffNoneAlt : ly::kFormatTiffGroup4Alt;
    // The files hold the library's sense of a bilevel page: a set bit is black.
    const bool bilevel = ly::GetImageBitCount(image_) == 1;
    // The page itself is inverted, not a copy, so every path from here must reach the second
    // inversion before returning.
    if (bilevel) ly::InvertImage(image_);
    int rc = -1;
    ly::ImageShell* pages = append > 0 ? ly::OpenTiffFile(path, false) : nullptr;
    if (pages) {
        ly::RasterImage copy;
        if (ly::CopyImage(&copy, image_) == ly::kImageOk && ly::PutInShell(pages, &copy) == ly::kImageOk)
            rc = ly::SaveImageList(path, pages, format);
        ly::ReleaseImageData(&copy);
        ly::FreeImageList(pages);
    } else {
        rc = ly::SaveImage(path, image_, format);
    }
    if (bilevel) ly::InvertImage(image_);
    return error_ = rc == ly::kImageOk ? 0 : -1;
}

void CGear::GetViewRect(RECT* rect) const {
    if (rect) *rect = view_;
}

// Each pointer may be null. Without a page all values are 0, which GetSizeAndDepth passes on as an
// empty size and depth 0.
void CGear::GetDimensions(int* width, int* height, int* bitsPerPixel) const {
    if (width) *width = image_ ? ly::GetImageWidth(image_) : 0;
    if (height) *height = image_ ? ly::GetImageHeight(image_) : 0;
    if (bitsPerPixel) *bitsPerPixel = image_ ? ly::GetImageBitCount(image_) : 0;
}

int CGear::GetSizeAndDepth(SIZE* size) const {
    int w = 0, h = 0, bpp = 0;
    GetDimensions(&w, &h, &bpp);
    if (size) *size = SIZE{w, h};
    return bpp;
}

// Points into the page held here, so it is valid only until that page is freed or replaced.
const BITMAPINFOHEADER* CGear::GetHeader() const { return image_ ? ly::GetImageHeader(image_) : nullptr; }

const std::uint8_t* CGear::GetBits() const { return image_ ? ly::GetImageBits(image_) : nullptr; }

bool CGear::IsPlainBilevel() const {
    const BITMAPINFOHEADER* h = GetHeader();
    return h && h->biBitCount == 1 && h->biCompression == 0;
}

// A missing foreground means black and a missing background white.
int CGear::SetColours(int colourValue, const RGBTRIPLE* foreground, const RGBTRIPLE* background) {
    if (!image_) return error_ = -1;
    colourValue_ = colourValue;
    foreground_ = foreground ? ToColour(*foreground) : 0;
    background_ = background ? ToColour(*background) : 0xFFFFFF;
    return error_ = 0;
}

// The low byte fills the first member of RGBTRIPLE, which is blue, so 0xFF8000 comes out of
// ToColour unchanged. A value of -1 selects the default colour.
int CGear::SetColourValues(int colourValue, int foreground, int background) {
    auto triple = [](int c) {
        return RGBTRIPLE{static_cast<BYTE>(c & 0xFF), static_cast<BYTE>((c >> 8) & 0xFF),
                         static_cast<BYTE>((c >> 16) & 0xFF)};
    };
    const RGBTRIPLE fg = triple(foreground), bg = triple(background);
    return SetColours(colourValue, foreground == -1 ? nullptr : &fg, background == -1 ? nullptr : &bg);
}
