// Building the row and column run lists of a page.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/interaction.h"
#include "recognition/driver/rle_image.h"
#include "recognition/recognition_ui.h"

namespace {

// Free words a list must have before a row (a column) is written, and the growth steps.
constexpr SIZE_T kRowReserveWords = 40000;
constexpr SIZE_T kRowGrowBytes = 640000;
constexpr SIZE_T kColumnReserveWords = 160000;
constexpr SIZE_T kColumnGrowBytes = 2560000;

// The longest line a 16-bit position can end.
constexpr int kMaxLine = 32767;

void ReportNoMemory() {
    ly::NotifyRecognitionError(kRunListMemoryText, kRunListMemoryCaption, MB_OK | MB_ICONERROR);
}

// The list's block locked for writing (a new one of its declared size, at least MINIMUM bytes);
// false when memory fails. A new block is not cleared: the builder writes every word it keeps,
// so the memory a page does not fill is never touched.
bool OpenList(RunList* list, SIZE_T minimum) {
    if (!list->handle) {
        const SIZE_T bytes = std::max(list->size, minimum);
        list->handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!list->handle) return false;
        list->size = bytes;
        list->words = nullptr;
    }
    if (!list->words) list->words = static_cast<std::int16_t*>(GlobalLock(list->handle));
    return list->words != nullptr;
}

// Makes room for RESERVE more words after USED, growing by STEP bytes at a time.
bool Reserve(RunList* list, SIZE_T used, SIZE_T reserve, SIZE_T step) {
    while (list->size / 2 < used + reserve) {
        GlobalUnlock(list->handle);
        list->words = nullptr;
        if (!GlobalReAlloc(list->handle, list->size + step, GMEM_MOVEABLE | GMEM_ZEROINIT)) {
            list->words = static_cast<std::int16_t*>(GlobalLock(list->handle));
            return false;
        }
        list->size += step;
        list->words = static_cast<std::int16_t*>(GlobalLock(list->handle));
        if (!list->words) return false;
    }
    return true;
}

void SetIndex(std::int16_t* words, int entry, std::int32_t offset) {
    std::memcpy(words + 2 * entry, &offset, sizeof offset);
}

// Writes one line's record at WORDS + AT from its boundaries (start, end, start, end...; an odd
// count ends in ink at LENGTH); answers the record's length.
int WriteRecord(std::int16_t* words, SIZE_T at, int previous, const int* bounds, int count, int length) {
    std::int16_t* record = words + at;
    int n = kRunRecordHeader;
    int total = 0;
    for (int i = 0; i + 1 < count; i += 2) {
        record[n++] = static_cast<std::int16_t>(bounds[i]);
        record[n++] = static_cast<std::int16_t>(bounds[i + 1]);
        total += bounds[i + 1] - bounds[i];
    }
    if (count % 2) {
        record[n++] = static_cast<std::int16_t>(bounds[count - 1]);
        record[n++] = static_cast<std::int16_t>(length);
        total += length - bounds[count - 1];
    } else {
        record[n++] = static_cast<std::int16_t>(length);
        record[n++] = static_cast<std::int16_t>(length);
    }
    record[0] = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
    record[1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(previous));
    record[2] = static_cast<std::int16_t>(total);
    for (int k = 3; k < kRunRecordHeader; ++k) record[k] = 0;
    return n;
}

std::uint32_t LoadWord(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The ink bits of the 32-bit word W of a row (MSB = leftmost pixel), paper beyond the width.
std::uint32_t InkWord(std::uint32_t bits, bool clearIsInk, int firstPixel, int width) {
    std::uint32_t ink = clearIsInk ? ~bits : bits;
    const int inside = width - firstPixel;
    if (inside < 32) ink = inside <= 0 ? 0 : ink & ~(0xFFFFFFFFu >> inside);
    return ink;
}

// Notes where each of the LINES records written from the index's end on starts.
bool IndexLines(RunList* list, int lines, SIZE_T first) {
    try {
        list->lines.resize(static_cast<std::size_t>(lines));
    } catch (const std::bad_alloc&) {
        list->lines.clear();
        return true;  // the lookups walk the records instead
    }
    SIZE_T at = first;
    for (int i = 0; i < lines; ++i) {
        list->lines[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(at);
        at += static_cast<std::uint16_t>(list->words[at]);
    }
    return true;
}

bool Fits(const PageImageDesc& d) {
    return d.width > 0 && d.height > 0 && d.stride > 0 && d.stride % 4 == 0 && d.stride * 8 >= d.width &&
           d.stride * 8 <= kMaxLine && static_cast<std::int64_t>(d.stride) * d.height <= d.bytes;
}

}  // namespace

void FreeRunList(RunList* list) {
    if (list->handle) {
        if (list->words) GlobalUnlock(list->handle);
        GlobalFree(list->handle);
    }
    *list = RunList{};
}

std::int32_t BuildRowRuns(const PageImageDesc& desc, const std::uint8_t* bits, RunList* list) {
    list->lines.clear();
    if (!Fits(desc) || !bits) return 0;
    const int height = desc.height, width = desc.width, stride = desc.stride;
    const int length = stride * 8;
    const int indexWords = 2 * (height / 16 + 2);
    if (!OpenList(list, 2 * (indexWords + kRowReserveWords)) ||
        !Reserve(list, indexWords, kRowReserveWords, kRowGrowBytes)) {
        ReportNoMemory();
        return 0;
    }
    const bool clearIsInk = desc.polarity != 0;
    std::vector<int> bounds;
    bounds.reserve(static_cast<std::size_t>(length) + 2);
    SIZE_T used = indexWords;
    int previous = 0;
    for (int row = 0; row < height; ++row) {
        if (!Reserve(list, used, kRowReserveWords, kRowGrowBytes)) {
            ReportNoMemory();
            return 0;
        }
        if (row % 16 == 0) SetIndex(list->words, row / 16, static_cast<std::int32_t>(used));
        const std::uint8_t* line = bits + static_cast<std::ptrdiff_t>(height - 1 - row) * stride;
        bounds.clear();
        std::uint32_t last = 0;  // the previous pixel's ink, as bit 31
        for (int w = 0; w < stride / 4; ++w) {
            const int first = w * 32;
            const std::uint32_t ink = InkWord(LoadWord(line + 4 * w), clearIsInk, first, width);
            std::uint32_t changes = ink ^ ((ink >> 1) | last);
            last = ink << 31;
            while (changes) {
                const int bit = __builtin_clz(changes);
                bounds.push_back(first + bit);
                changes &= ~(0x80000000u >> bit);
            }
        }
        previous =
            WriteRecord(list->words, used, previous, bounds.data(), static_cast<int>(bounds.size()), length);
        used += previous;
    }
    IndexLines(list, height, indexWords);
    return static_cast<std::int32_t>(used);
}

std::int32_t BuildColumnRuns(const PageImageDesc& desc, const std::uint8_t* bits, RunList* list) {
    list->lines.clear();
    if (!Fits(desc) || !bits) return 0;
    const int height = desc.height, width = desc.width, stride = desc.stride;
    const int indexWords = 2 * (width / 16 + 4);
    if (!OpenList(list, 2 * (indexWords + kColumnReserveWords)) ||
        !Reserve(list, indexWords, kColumnReserveWords, kColumnGrowBytes)) {
        ReportNoMemory();
        return 0;
    }
    const bool clearIsInk = desc.polarity != 0;
    SIZE_T used = indexWords;
    int previous = 0;
    try {
        // The columns are made 32 at a time: one 32-bit word of every row, top to bottom, its
        // changes from the row above giving each column's boundaries.
        std::vector<int> bounds[32];
        for (int first = 0; first < width; first += 32) {
            for (auto& b : bounds) b.clear();
            std::uint32_t above = 0;
            const std::uint8_t* word = bits + static_cast<std::ptrdiff_t>(height - 1) * stride + first / 8;
            for (int y = 0; y < height; ++y, word -= stride) {
                const std::uint32_t ink = InkWord(LoadWord(word), clearIsInk, first, width);
                std::uint32_t changes = ink ^ above;
                above = ink;
                while (changes) {
                    const int bit = __builtin_clz(changes);
                    bounds[bit].push_back(y);
                    changes &= ~(0x80000000u >> bit);
                }
            }
            for (int c = 0; c < 32 && first + c < width; ++c) {
                if (!Reserve(list, used, kColumnReserveWords, kColumnGrowBytes)) {
                    ReportNoMemory();
                    return 0;
                }
                const int column = first + c;
                if (column % 16 == 0) SetIndex(list->words, column / 16, static_cast<std::int32_t>(used));
                previous = WriteRecord(list->words, used, previous, bounds[c].data(),
                                       static_cast<int>(bounds[c].size()), height);
                used += previous;
            }
        }
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
        return 0;
    }
    IndexLines(list, width, indexWords);
    return static_cast<std::int32_t>(used);
}

SIZE_T FirstRunListBytes(SIZE_T pageBytes, bool rows) {
    // A music page's columns take about half its bytes; with the room the builder keeps free
    // that outgrows half the page, so the column list starts at the page's bytes plus that room.
    return rows ? pageBytes / 2 : pageBytes + 2 * kColumnReserveWords;
}

bool BuildRunImages(CRleImage* image, const PageImageDesc& desc, const std::uint8_t* bits) {
    const SIZE_T bytes = desc.bytes > 0 ? static_cast<SIZE_T>(desc.bytes) : 0;
    if (!image->rows.handle) image->rows.size = FirstRunListBytes(bytes, true);
    if (!image->columns.handle) image->columns.size = FirstRunListBytes(bytes, false);
    return BuildRowRuns(desc, bits, &image->rows) != 0 && BuildColumnRuns(desc, bits, &image->columns) != 0;
}

int ToRecognitionPage(ly::RasterImage* page) {
    if (ly::GetImageBitCount(page) != 1) return ly::kImageBadArgument;
    return ly::InvertImage(page);
}

bool DescribeRecognitionPage(const ly::RasterImage* page, PageImageDesc* desc) {
    if (!page || !ly::GetImageBits(page) || ly::GetImageBitCount(page) != 1) return false;
    const int width = ly::GetImageWidth(page), height = ly::GetImageHeight(page);
    const std::uint32_t stride = ly::GetImageStride(page);
    if (width <= 0 || height <= 0 || height > kMaxLine || stride * 8 > kMaxLine) return false;
    desc->width = static_cast<std::int16_t>(width);
    desc->height = static_cast<std::int16_t>(height);
    desc->stride = static_cast<std::int16_t>(stride);
    desc->bytes = static_cast<std::int32_t>(stride * static_cast<std::uint32_t>(height));
    desc->polarity = 1;
    return true;
}
