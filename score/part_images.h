#pragma once
// A part's page images: for each page of the part, the scanned page it came from (an image file
// and a page inside it). Each is loaded into a compact bilevel image (1 bit per pixel) and drawn
// scaled to the paper; only the part of a page that is being shown is turned into device pixels.
//
// Images are decoded off the user-interface thread: a load asked for on that thread runs on a
// worker and is waited for.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/gdi.h"

class RecordReader;
class RecordWriter;
namespace ly {
struct RasterImage;
}

inline constexpr UINT IDS_PAGE_IMAGE_NOT_FOUND = 46035;

// One line of the "Associate Image Files..." list.
struct PageImageEntry {
    std::string path;             // empty for a page without an image
    std::int32_t pageNumber = 0;  // page inside the file, counted from 1; 0 for none
    std::int32_t pageCount = 0;   // pages found in the file
    std::int32_t partIndex = 0;
    std::int32_t pageIndex = 0;  // page of the part
};

// The display copy of a page at one scale, owned by whoever asked for it: the scaled page, or,
// for an image that could not be loaded, a frame with the text of IDS_PAGE_IMAGE_NOT_FOUND.
class ScaledPageImage {
public:
    ScaledPageImage(ly::RasterImage* picture, int width, int height, CString text);
    ~ScaledPageImage();
    ScaledPageImage(const ScaledPageImage&) = delete;
    ScaledPageImage& operator=(const ScaledPageImage&) = delete;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The scaled page (set bits black), or null for the placeholder.
    const ly::RasterImage* GetPicture() const { return picture_; }
    const CString& GetText() const { return text_; }

    // Draws the WIDTH x HEIGHT block of the picture starting at (SRCX, SRCY) with its top-left
    // corner at (X, Y), white being transparent. Only that block is converted for the device.
    void DrawPart(CDC& dc, int x, int y, int width, int height, int srcX, int srcY) const;

private:
    ly::RasterImage* picture_;
    int width_;
    int height_;
    CString text_;
};

class PageImage {
public:
    PageImage(std::string path, std::int32_t pageIndex);
    ~PageImage();
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;

    // Finds the file (at its path, or by its name in FOLDER when the score was moved), reads the
    // page and keeps it as a bilevel image. False when the image cannot be had; the record then
    // stays unloaded.
    bool Load(const std::string& folder);
    // Takes IMAGE (bilevel) as the page's display copy.
    bool MakeBitmap(ly::RasterImage* image);
    // The page stretched for drawing at SCALE percent of the drawing context (1/9144 inch per
    // unit) on paper of PAPERWIDTH x PAPERHEIGHT; a page whose resolution is below 100 dpi is
    // fitted to the paper. For an unloaded record: the placeholder at the paper's size. Null when
    // the size is empty or too large.
    std::unique_ptr<ScaledPageImage> MakeScaledBitmap(double scale, std::int32_t paperWidth,
                                                      std::int32_t paperHeight) const;

    const std::string& GetPath() const { return path_; }
    std::int32_t GetPageIndex() const { return pageIndex_; }
    std::int32_t GetPageCount() const { return pageCount_; }
    double GetResolution() const { return resolution_; }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    bool IsLoaded() const { return loaded_; }
    const ly::RasterImage* GetBitmap() const { return bitmap_; }

private:
    std::string path_;
    std::int32_t pageIndex_;
    std::int32_t pageCount_ = -1;
    double resolution_ = 300.0;
    ly::RasterImage* bitmap_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool loaded_ = false;
};

// The part's page images: slot i holds the image of page i of the part, or nothing.
class PageImageList {
public:
    PageImageList();
    ~PageImageList();
    PageImageList(const PageImageList&) = delete;
    PageImageList& operator=(const PageImageList&) = delete;

    // Sets slot INDEX (growing the list as needed): an empty PATH empties it; otherwise a new
    // record is loaded. Answers whether the slot now holds a loaded image (true for an empty
    // path). A negative index or a page index above 65535 is refused.
    bool SetEntry(int index, const std::string& path, std::int32_t pageIndex, const std::string& folder);
    // PAGENUMBER counts from 1.
    bool AddPageImage(int index, const std::string& path, std::int32_t pageNumber, const std::string& folder);
    // The path and page index of slot INDEX; false for no such slot or an empty one.
    bool GetPageImage(int index, std::string* path, std::int32_t* pageIndex) const;
    // Appends an entry for every slot, then an empty one for every further page of the part.
    void ListPageImages(std::int32_t partIndex, int pageCount, std::vector<PageImageEntry>& entries) const;
    bool HasPageImages() const { return !slots_.empty(); }
    // True when every slot that holds a record holds a loaded one.
    bool AllPageImagesLoaded() const;
    // Grows FLAGS to the list's length and clears the flag of every page with a record.
    void MarkPagesWithImages(std::vector<char>& flags) const;
    // The display copy of page INDEX (see PageImage::MakeScaledBitmap); null without a record.
    std::unique_ptr<ScaledPageImage> GetScaledBitmap(int index, double scale, std::int32_t paperWidth,
                                                     std::int32_t paperHeight) const;
    // Moves OTHER's records to the end of this list, leaving OTHER's slots empty.
    void AppendFrom(PageImageList& other);

    int GetSlotCount() const { return static_cast<int>(slots_.size()); }
    const PageImage* GetSlot(int index) const;

    // The list in the part record: a 16-bit slot count, then for each slot its path (16-bit
    // length and bytes) and its 16-bit page index; an empty slot has an empty path and page 0.
    void Write(RecordWriter& writer) const;
    // Reads the list and loads its images, finding moved files in the folder of the file being
    // read. Replaces what the list held.
    void Read(RecordReader& reader);

private:
    std::vector<std::unique_ptr<PageImage>> slots_;
};

namespace ly {
// Called on the thread that decodes a page image, with its path (for tests).
struct PageImageDecodeObserverService {
    using Value = std::function<void(const std::string& path)>;
};
}  // namespace ly
