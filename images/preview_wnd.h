#pragma once
// The page preview: a static control in a dialog that shows a whole page as a small picture. A
// bilevel page is reduced by a whole factor into a grey thumbnail whose shades follow how much
// ink each block holds, so that staff lines and notes stay visible at small sizes; other pages
// are stretched. The window can also suggest the inked area of a kept page and draw a frame
// rectangle over the thumbnail.
#include <cstdint>
#include <string>
#include <vector>

#include "images/gear.h"
#include "platform/controls.h"

namespace ly {

// The reduction of a WIDTH x HEIGHT page into a CLIENTWIDTH x CLIENTHEIGHT area: a whole factor of
// at least 1 and the thumbnail's size. False (and nothing set) for an empty page or area.
bool ComputeThumbnailSize(int width, int height, int clientWidth, int clientHeight, int* factor,
                          int* thumbWidth, int* thumbHeight);
// The grey levels (255 white) of the thumbnail of a 1-bit page whose ink bits are 0, rows from
// the top: BITS holds its rows bottom-up, STRIDE bytes apart. The block with the most ink is
// black, empty blocks white, light blocks darkened more than in proportion; a page without ink
// is all white.
std::vector<std::uint8_t> ThumbnailShades(const std::uint8_t* bits, std::ptrdiff_t stride, int width,
                                          int height, int factor, int thumbWidth, int thumbHeight);
// Narrows RECT (inclusive page coordinates) to the columns and rows of PAGE (1 bit) that hold ink
// (a share of set bits strictly between 0.005 and 0.995, so that blank paper and solid scanner
// borders do not count). True when the rectangle changed; an empty result changes nothing.
bool FindContentRect(RECT& rect, const RasterImage* page);

}  // namespace ly

class CPreviewWnd : public CStatic {
public:
    CPreviewWnd();
    ~CPreviewWnd() override;

    // Shows page PAGE (from 1) of the image file PATH (no level question); a null path clears the
    // picture. Non-zero when a thumbnail was made.
    int SetImage(const char* path, int page);
    // The thumbnail of GEAR's image; with KEEPCOPY the window keeps a copy of the page, fitted to
    // the window.
    int ShowGear(const CGear* gear, bool keepCopy);
    // The same for a page record that stays the caller's.
    int ShowImageRecord(const ly::RasterImage* image, bool keepCopy);
    // The thumbnail of any page record (bilevel in the raster library's sense, grey or colour);
    // 0 for a null record or when no thumbnail can be made.
    int ShowImage(const ly::RasterImage* image);
    // The suggested inked area of the kept page, in thumbnail pixels; non-zero when not empty.
    int GetContentRect(RECT* rect);
    // Draws the frame rectangle (when set) over the thumbnail, inverting what is below.
    void DrawFrameRect(CDC* dc);

    void SetInverted(bool inverted);
    void SetFrameRect(const RECT& rect) { frame_ = rect; }
    bool HasThumbnail() const { return hasThumbnail_; }
    bool KeepsCopy() const { return keepsCopy_; }
    int GetFactor() const { return factor_; }
    CSize GetThumbnailSize() const { return CSize(thumbWidth_, thumbHeight_); }
    CPoint GetThumbnailPosition() const { return CPoint(thumbX_, thumbY_); }
    const CGear& GetPage() const { return page_; }

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void Clear();
    // The thumbnail of a 1-bit page whose ink bits are 0.
    bool MakeThumbnail(const ly::RasterImage* page);
    bool MakeThumbnailFromImage(const ly::RasterImage* image);
    bool SizeFor(const ly::RasterImage* image);
    int Finish(bool made);

    bool keepsCopy_ = false;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int factor_ = 1;
    int thumbX_ = 0;
    int thumbY_ = 0;
    bool inverted_ = false;
    bool hasThumbnail_ = false;
    CBitmap thumbnail_;
    RECT frame_{};
    CGear page_;
};
