/*
 * Loads scanned pages from image files, keeps them as 1-bit images and makes scaled copies for
 * drawing. PageImageList holds an optional PageImage for each page of the part; SetEntry, which
 * Read also uses, creates a record and calls Load, which runs Decode and hands the result to
 * MakeBitmap. GetScaledBitmap then asks the record for a ScaledPageImage, whose DrawPart paints
 * the wanted block. Images travel as raw pointers, so ownership passes along with them. A record
 * that failed to load stays in its slot: its path is still saved, and a framed message takes the
 * place of its picture.
 */
#include "score/part_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/image_handles.h"
#include "images/raster_image.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "records/recordstream.h"

namespace {

// The largest scaled page made for drawing (1 bit per pixel: 128 MB).
constexpr double kMaxScaledPixels = double(1 << 30);
constexpr std::int32_t kMaxStoredPageIndex = 0xFFFF;

bool CanOpenForReading(const std::string& path) {
    std::error_code ec;
    // A plain file only: a pipe or a device named by a score could make the open wait for ever.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The receiver takes over IMAGE and must free it. A null image means failure, yet pageCount can
// still be set, for instance when the page index lies past the end of the file.
struct Decoded {
    ly::RasterImage* image = nullptr;  // bilevel, set bits black
    std::int32_t pageCount = -1;
    int dpi = 0;
};

// Reads page PAGEINDEX of the file and makes it bilevel. Anything thrown while decoding (memory
// running out on a large file) fails the load: it must not end a worker thread, nor the reading
// of a score.
Decoded Decode(const std::string& path, std::int32_t pageIndex) {
    Decoded out;
    // Declared outside the try block so that the handler can free whatever was held when something
    // was thrown.
    ly::ImageShell* list = nullptr;
    ly::RasterImage* copy = nullptr;
    try {
        if (auto observe = ly::GetService<ly::PageImageDecodeObserverService>()) observe(path);
        int code = 0;
        list = ly::OpenImageFile(path, &code);
        if (!list) return out;
        out.pageCount = ly::GetImageCount(list);
        if (pageIndex < out.pageCount) {
            const ly::RasterImage* page = ly::GetImageAt(list, pageIndex);
            int width = 0, height = 0;
            ly::GetImageSize(page, &width, &height);
            // A crop of the full size serves as a copy that outlives the list, which is freed
            // next.
            copy = ly::CropImage(page, 0, 0, width, height);
        }
        ly::FreeImageList(list);
        // Cleared so that the handler does not free the list a second time.
        list = nullptr;
        if (!copy) return out;
        out.dpi = ly::GetImageXDpi(copy);
        if (ly::GetImageBitCount(copy) == 24) copy = ly::ConvertToGreyImage(copy);
        if (copy && ly::GetImageBitCount(copy) != 1) {
            // A page that is already 1-bit skips this block. The 8-bit test comes first, so a page
            // of another depth fails before it is thresholded; its image is freed but the page
            // count is still returned.
            ly::RasterImage* cell = copy;
            const bool ok = ly::GetImageBitCount(copy) == 8 &&
                            ly::ThresholdImageHandle(&cell, ly::AutoThresholdLevel(copy)) == ly::kImageOk &&
                            ly::NormalizeBilevelHandle(&cell, nullptr) == ly::kImageOk &&
                            ly::InvertImage(copy) == ly::kImageOk;
            if (!ok) {
                ly::FreeImage(copy);
                copy = nullptr;
            }
        }
        out.image = copy;
        return out;
    } catch (const std::exception&) {
        ly::FreeImageList(list);
        ly::FreeImage(copy);
        return Decoded{};
    }
}

}  // namespace

// ---- ScaledPageImage

ScaledPageImage::ScaledPageImage(ly::RasterImage* picture, int width, int height, CString text)
    : picture_(picture), width_(width), height_(height), text_(std::move(text)) {}

ScaledPageImage::~ScaledPageImage() { ly::FreeImage(picture_); }

void ScaledPageImage::DrawPart(CDC& dc, int x, int y, int width, int height, int srcX, int srcY) const {
    // Keep to the picture.
    if (srcX < 0) x -= srcX, width += srcX, srcX = 0;
    if (srcY < 0) y -= srcY, height += srcY, srcY = 0;
    width = std::min(width, width_ - srcX);
    height = std::min(height, height_ - srcY);
    if (width < 1 || height < 1) return;
    // Source rows count from the bottom, so the block's top is turned round: with height_ 1000,
    // srcY 100 and height 200 the source starts at row 700. Source and target sizes are equal, so
    // nothing is stretched here.
    if (picture_) {
        // White leaves the page below as it is, black is drawn (rows are stored bottom-up).
        StretchDIBits(dc.GetSafeHdc(), x, y, width, height, srcX, height_ - srcY - height, width, height,
                      picture_->bits, reinterpret_cast<const BITMAPINFO*>(picture_->dib), DIB_RGB_COLORS,
                      SRCAND);
        return;
    }
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(x, y, x + width, y + height);
    // The corner of the whole placeholder, which may lie outside the block: x 0 with srcX 300
    // gives left -300. The clip keeps the drawing to the block, so blocks drawn separately fit
    // together.
    const int left = x - srcX, top = y - srcY;
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(left, top, left + width_, top + height_);
    dc.SelectStockObject(SYSTEM_FONT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect inside(left + 2, top + 2, left + width_ - 2, top + height_ - 2);
    dc.DrawText(text_, &inside, DT_LEFT | DT_TOP | DT_NOPREFIX);
    dc.RestoreDC(saved);
}

// ---- PageImage

PageImage::PageImage(std::string path, std::int32_t pageIndex)
    : path_(std::move(path)), pageIndex_(pageIndex) {}

PageImage::~PageImage() { ly::FreeImage(bitmap_); }

bool PageImage::Load(const std::string& folder) {
    // Cleared before the first return, so that a failed reload counts as unloaded even while an
    // earlier bitmap is still held.
    loaded_ = false;
    pageCount_ = -1;
    if (path_.empty() || pageIndex_ < 0) return false;
    std::string usable = ly::ToUsablePath(path_);
    if (!CanOpenForReading(usable)) {
        // A score moved together with its images finds them beside itself.
        if (folder.empty()) return false;
        // No separator is added, so FOLDER has to end with one. path_ changes only once the
        // rebuilt file has opened, and Write then stores the new location.
        const std::string rebuilt = folder + std::string(GetFileNameOfPath(path_));
        const std::string usableRebuilt = ly::ToUsablePath(rebuilt);
        if (!CanOpenForReading(usableRebuilt)) return false;
        path_ = rebuilt;
        usable = usableRebuilt;
    }
    Decoded decoded;
    if (ly::IsUiThread()) {
        try {
            // The lambda holds references to locals, which stay alive because the thread is joined
            // at once. Decode handles its own standard exceptions, so the handler below is there
            // for a thread that cannot start.
            std::thread worker([&] { decoded = Decode(usable, pageIndex_); });
            worker.join();
        } catch (const std::system_error&) {
            decoded = Decode(usable, pageIndex_);  // no thread to be had: decode here
        }
    } else {
        decoded = Decode(usable, pageIndex_);
    }
    // Kept even when the page itself could not be had, so that ListPageImages can still report the
    // file's length.
    pageCount_ = decoded.pageCount;
    if (!decoded.image) return false;
    resolution_ = decoded.dpi;
    if (!MakeBitmap(decoded.image)) return false;
    loaded_ = true;
    return true;
}

// Takes ownership of IMAGE in either outcome and frees it if it is not bilevel. The old bitmap
// goes first, so IMAGE must not be bitmap_ itself. loaded_ is left to Load.
bool PageImage::MakeBitmap(ly::RasterImage* image) {
    ly::FreeImage(bitmap_);
    bitmap_ = nullptr;
    width_ = height_ = 0;
    if (ly::GetImageType(image) != ly::kImageBilevel) {
        ly::FreeImage(image);
        return false;
    }
    bitmap_ = image;
    ly::GetImageSize(image, &width_, &height_);
    return true;
}

std::unique_ptr<ScaledPageImage> PageImage::MakeScaledBitmap(double scale, std::int32_t paperWidth,
                                                             std::int32_t paperHeight) const {
    double width, height;
    if (loaded_ && bitmap_) {
        double f;
        // f is drawing units per image pixel: 300 dpi gives 30.48, so a page 2550 pixels wide
        // comes out 7772 wide at scale 10.
        if (resolution_ >= 100) {
            f = 9144 / resolution_;
        } else if (resolution_ > 0) {
            // Too low to be trusted: fitted to the paper.
            f = 9144 / resolution_;
            // The resolution cancels out. At 50 dpi, 850 x 1100 pixels measure 17 x 22 inches; on
            // paper of 8.5 x 11 inches the ratio is 0.5 and f becomes 91.44, the same as 77724 /
            // 850 in the branch below.
            const double paperW = paperWidth / 9144.0, paperH = paperHeight / 9144.0;
            const double imageW = width_ / resolution_, imageH = height_ / resolution_;
            f *= std::min(paperH / imageH, paperW / imageW);
        } else {
            f = std::min(static_cast<double>(paperHeight) / height_,
                         static_cast<double>(paperWidth) / width_);
        }
        width = std::trunc(f * width_ * scale * 0.01);
        height = std::trunc(f * height_ * scale * 0.01);
    } else {
        width = std::trunc(scale * paperWidth * 0.01);
        height = std::trunc(paperHeight * scale * 0.01);
    }
    // Written as a negation so that NaN is refused too. With both sides at least 1 and their
    // product limited, each side also fits an int.
    if (!(width >= 1 && height >= 1) || width * height > kMaxScaledPixels) return nullptr;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (loaded_ && bitmap_) {
        ly::RasterImage* picture = ly::StretchBilevelBlackOnWhite(bitmap_, w, h);
        if (!picture) return nullptr;
        return std::make_unique<ScaledPageImage>(picture, w, h, CString());
    }
    CString text;
    text.Format(IDS_PAGE_IMAGE_NOT_FOUND, path_, pageIndex_ + 1);
    return std::make_unique<ScaledPageImage>(nullptr, w, h, text);
}

// ---- PageImageList

PageImageList::PageImageList() = default;

PageImageList::~PageImageList() = default;

// Indexes stop at 65534, which keeps a list grown here within the 16-bit count that Write stores.
bool PageImageList::SetEntry(int index, const std::string& path, std::int32_t pageIndex,
                             const std::string& folder) {
    // The record keeps the page index in 16 bits.
    if (index < 0 || index >= 0xFFFF || pageIndex > kMaxStoredPageIndex) return false;
    if (static_cast<std::size_t>(index) >= slots_.size()) slots_.resize(static_cast<std::size_t>(index) + 1);
    // The old record goes before the new one loads, so a failed load does not bring the former
    // image back.
    slots_[static_cast<std::size_t>(index)].reset();
    if (path.empty()) return true;
    auto record = std::make_unique<PageImage>(path, pageIndex);
    const bool loaded = record->Load(folder);
    slots_[static_cast<std::size_t>(index)] = std::move(record);
    return loaded;
}

bool PageImageList::AddPageImage(int index, const std::string& path, std::int32_t pageNumber,
                                 const std::string& folder) {
    return SetEntry(index, path, pageNumber - 1, folder);
}

// Null stands for both an index out of range and an empty slot. The list keeps ownership, and a
// record keeps its address when the list grows.
const PageImage* PageImageList::GetSlot(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return nullptr;
    return slots_[static_cast<std::size_t>(index)].get();
}

bool PageImageList::GetPageImage(int index, std::string* path, std::int32_t* pageIndex) const {
    const PageImage* record = GetSlot(index);
    if (!record) return false;
    if (path) *path = record->GetPath();
    if (pageIndex) *pageIndex = record->GetPageIndex();
    return true;
}

void PageImageList::ListPageImages(std::int32_t partIndex, int pageCount,
                                   std::vector<PageImageEntry>& entries) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        PageImageEntry e;
        e.partIndex = partIndex;
        e.pageIndex = static_cast<std::int32_t>(i);
        if (const PageImage* record = slots_[i].get()) {
            e.path = record->GetPath();
            e.pageNumber = record->GetPageIndex() + 1;
            e.pageCount = record->GetPageCount();
        }
        entries.push_back(e);
    }
    // With 3 slots and a pageCount of 5 this adds pages 3 and 4; with more slots than pages it
    // adds nothing.
    for (int page = static_cast<int>(slots_.size()); page < pageCount; ++page) {
        PageImageEntry e;
        e.partIndex = partIndex;
        e.pageIndex = page;
        entries.push_back(e);
    }
}

bool PageImageList::AllPageImagesLoaded() const {
    return std::all_of(slots_.begin(), slots_.end(),
                       [](const auto& record) { return !record || record->IsLoaded(); });
}

void PageImageList::MarkPagesWithImages(std::vector<char>& flags) const {
    // Flags added here start at 0, so pages beyond the caller's length read as cleared whether or
    // not they have an image.
    if (flags.size() < slots_.size()) flags.resize(slots_.size(), 0);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]) flags[i] = 0;
}

std::unique_ptr<ScaledPageImage> PageImageList::GetScaledBitmap(int index, double scale,
                                                                std::int32_t paperWidth,
                                                                std::int32_t paperHeight) const {
    const PageImage* record = GetSlot(index);
    return record ? record->MakeScaledBitmap(scale, paperWidth, paperHeight) : nullptr;
}

void PageImageList::AppendFrom(PageImageList& other) {
    // Appending to the vector being walked would invalidate the loop.
    if (&other == this) return;
    // Empty slots move too, keeping the page order: with 4 slots here, the other list's slot 0
    // becomes slot 4. CPart::AppendPart therefore reads the slot count before calling this.
    for (auto& record : other.slots_) slots_.push_back(std::move(record));
}

void PageImageList::Write(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(slots_.size()), 2);
    for (const auto& record : slots_) {
        writer.WriteStdString(record ? record->GetPath() : std::string());
        writer.WriteBE(record ? static_cast<std::uint32_t>(record->GetPageIndex()) : 0u, 2);
    }
}

void PageImageList::Read(RecordReader& reader) {
    const std::string& source = reader.GetPath();
    const std::string folder = source.empty() ? std::string() : std::string(GetFolderOfPath(source));
    slots_.clear();
    const int count = reader.ReadU16();
    // Every slot read is kept, empty ones included.
    slots_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !reader.HasError(); ++i) {
        std::string path;
        reader.ReadStdString(path);
        const std::int32_t pageIndex = reader.ReadU16();
        // Checked before the entry is used, so a half-read one is dropped and the remaining slots
        // stay empty.
        if (reader.HasError()) break;
        // The result is ignored on purpose: an image that cannot be loaded does not stop the
        // reading of the score.
        if (!path.empty()) SetEntry(i, path, pageIndex, folder);
    }
}
