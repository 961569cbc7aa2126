#pragma once
// The page-image object: one page in the handle layer's normal form, with a reduced display copy,
// a display scale, where it is drawn (view) and its own rectangle (frame), drawing colours and a
// raster operation. Scan dialogs, previews, the page display of the score view and recognition
// jobs hold their pages this way. Most operations set the error field and return it.
#include <string>

#include "images/image_handles.h"
#include "platform/gdi.h"

class CWnd;

class CGear {
public:
    CGear();
    virtual ~CGear();
    CGear(const CGear&) = delete;
    CGear& operator=(const CGear&) = delete;

    // Frees the image and the display copy; 0.
    int FreeImages();
    // Page PAGE (from 1) of the image file PATH (TIFF or BMP), made bilevel (asking for the
    // level of a grey page when ASKLEVEL) and normalised: 0, -1 (no path, the file cannot be
    // opened), ly::kImageNotReadable, ly::kImageNoSuchPage. The view is fitted to the page.
    int LoadPage(const char* path, int page, bool askLevel);
    // A full-size copy of the handle's image with its palette entries 0 and 1; -1 for an empty
    // handle (the object is then without an image).
    int SetImageFromHandle(ly::ImageHandle handle);
    // The other object's image, scale, view and frame.
    int CopyFrom(const CGear& other);
    // The normal form, and the view fitted to it.
    int Normalize();
    // The frame spans the image from its origin; the view the image at the scale.
    void FitView();
    // The view becomes RECT moved by (DX, DY); the scale follows its width. -1 without a
    // rectangle or an image, or for an empty rectangle.
    int PlaceInRect(const RECT* rect, int dx, int dy);
    // Fits the image into WINDOW's client area keeping its shape, centred across; VIEW and SCALE
    // (when given) receive the result. -1 without an image or for an empty client area.
    int FitToWindow(CWnd* window, RECT* view, int* scale);
    // -1 without an image.
    int SetScale(int percent);
    // Below 100 % the display copy is the page reduced to the view's size; none at 100 % or more.
    void RebuildDisplay();
    // Turns the page clockwise (ly::RotateImageHandle), keeping the palette entries set by the
    // owner.
    int Rotate(double angle, int method);
    // Draws the part of the page inside the device's clip box at SCALE percent (-1: the object's
    // view); KEEPINSIDE keeps a reduced copy's block inside the source.
    int Draw(CDC* dc, int scale, bool keepInside);
    // Writes the page as CODE (40 uncompressed TIFF, any other code CCITT Group 4); with APPEND
    // positive after the pages of the TIFF file already at PATH. 0 or -1.
    int Save(const std::string& path, int code, int append);

    void GetViewRect(RECT* rect) const;
    void GetDimensions(int* width, int* height, int* bitsPerPixel) const;
    // The image's size into SIZE; answers its bits per pixel (0 without an image).
    int GetSizeAndDepth(SIZE* size) const;
    const BITMAPINFOHEADER* GetHeader() const;
    const std::uint8_t* GetBits() const;
    // One bit per pixel and no compression.
    bool IsPlainBilevel() const;
    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }
    // The colours as 0xRRGGBB: FOREGROUND (null: black) and BACKGROUND (null: white); -1
    // without an image.
    int SetColours(int colourValue, const RGBTRIPLE* foreground, const RGBTRIPLE* background);
    // The same with -1 for "none".
    int SetColourValues(int colourValue, int foreground, int background);
    void SetRasterOperation(DWORD rop) { rop_ = rop; }

    int GetError() const { return error_; }
    int GetScale() const { return scale_; }
    const ly::RasterImage* GetImage() const { return image_; }
    ly::RasterImage* GetImage() { return image_; }
    const ly::RasterImage* GetDisplay() const { return display_; }
    ly::ImageHandle GetHandle() { return handle_; }
    const RECT& GetFrame() const { return frame_; }
    int GetForeground() const { return foreground_; }
    int GetBackground() const { return background_; }
    int GetColourValue() const { return colourValue_; }

private:
    int error_ = 0;
    int scale_ = 100;
    ly::RasterImage* image_ = nullptr;
    ly::RasterImage* display_ = nullptr;
    ly::ImageHandle handle_ = &image_;
    int foreground_ = 0;
    int background_ = 0xFFFFFF;
    int colourValue_ = 0;
    RECT view_{};
    RECT frame_{};
    int mode_ = 0;
    DWORD rop_ = SRCCOPY;
};

// Moves all four edges of RECT by (DX, DY).
void OffsetRectangle(RECT* rect, int dx, int dy);
