#pragma once
// Brute-force checks of a run-length page image against the pixels of its page: every record,
// the index and the lookups, derived from the pixels alone. No test framework: the checks answer
// the first difference as text ("" when none), so the fuzz targets use them too.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images/raster_image.h"
#include "recognition/driver/rle_image.h"

namespace lytest {

// Ink of pixel (X, Y) of a raster-library page (a set bit is ink).
inline bool InkAt(const ly::RasterImage* page, int x, int y) {
    return (page->top[-static_cast<std::ptrdiff_t>(y) * page->stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// The record a line of LENGTH positions with INK(pos) (paper from INKLENGTH on) must have.
template <class Ink>
std::vector<std::int16_t> ExpectedRecord(int length, int inkLength, int previous, Ink ink) {
    std::vector<std::int16_t> record(kRunRecordHeader, 0);
    int total = 0;
    for (int p = 0; p < inkLength;) {
        if (!ink(p)) {
            ++p;
            continue;
        }
        int e = p;
        while (e < inkLength && ink(e)) ++e;
        record.push_back(static_cast<std::int16_t>(p));
        record.push_back(static_cast<std::int16_t>(e));
        total += e - p;
        p = e;
    }
    if (record.size() == kRunRecordHeader || record.back() != length) {
        record.push_back(static_cast<std::int16_t>(length));
        record.push_back(static_cast<std::int16_t>(length));
    }
    record[0] = static_cast<std::int16_t>(record.size());
    record[1] = static_cast<std::int16_t>(previous);
    record[2] = static_cast<std::int16_t>(total);
    return record;
}

// Compares one list (rows or columns) of IMAGE with the pixels of INKPAGE.
inline std::string CompareList(const CRleImage& image, const ly::RasterImage* inkPage, bool rows) {
    const PageImageDesc& d = image.Page();
    const int lines = rows ? d.height : d.width;
    const int length = rows ? d.stride * 8 : d.height;
    const int inkLength = rows ? d.width : d.height;
    const std::int16_t* list = rows ? image.rows.words : image.columns.words;
    const int indexWords = rows ? 2 * (d.height / 16 + 2) : 2 * (d.width / 16 + 4);
    const char* kind = rows ? "row " : "column ";
    int offset = indexWords, previous = 0;
    for (int line = 0; line < lines; ++line) {
        const auto expected = ExpectedRecord(length, inkLength, previous, [&](int p) {
            return rows ? InkAt(inkPage, p, line) : InkAt(inkPage, line, p);
        });
        if (line % 16 == 0) {
            std::int32_t entry = 0;
            std::memcpy(&entry, list + 2 * (line / 16), sizeof entry);
            if (entry != offset) return std::string("index entry of ") + kind + std::to_string(line);
        }
        const std::int16_t* found = rows ? image.FindRow(line) : image.FindColumn(line);
        if (found != list + offset) return std::string("lookup of ") + kind + std::to_string(line);
        if (std::memcmp(found, expected.data(), expected.size() * sizeof(std::int16_t)) != 0)
            return std::string("record of ") + kind + std::to_string(line);
        offset += static_cast<int>(expected.size());
        previous = static_cast<int>(expected.size());
    }
    return {};
}

// The run lookups of LINE at every position against the maximal stretches of its pixels.
inline std::string CompareLookups(const CRleImage& image, const ly::RasterImage* inkPage, bool rows,
                                  int line) {
    const PageImageDesc& d = image.Page();
    const int length = rows ? d.width : d.height;
    auto ink = [&](int p) { return rows ? InkAt(inkPage, p, line) : InkAt(inkPage, line, p); };
    for (int from = 0; from < length;) {
        const bool kind = ink(from);
        int to = from + 1;
        while (to < length && ink(to) == kind) ++to;
        for (int p = from; p < to; ++p) {
            int start = p, end = 0;
            const int gap =
                rows ? image.FindRowRun(&start, &end, line) : image.FindColumnRun(line, &start, &end);
            if ((gap == 0) != kind || start != from || end != to)
                return std::string(rows ? "row" : "column") + " run at " + std::to_string(p) + " of line " +
                       std::to_string(line);
        }
        from = to;
    }
    // the ink stretches meeting each span of a few positions, walked in one go
    constexpr int kSpan = 7;
    std::vector<int> stretches;
    for (int q = 0; q < length;) {
        if (!ink(q)) {
            ++q;
            continue;
        }
        int e = q;
        while (e < length && ink(e)) ++e;
        stretches.insert(stretches.end(), {q, e});
        q = e;
    }
    for (int p = -2; p < length; ++p) {
        std::vector<int> expected, found;
        for (std::size_t i = 0; i < stretches.size(); i += 2)
            if (stretches[i + 1] > p && stretches[i] < p + kSpan)
                expected.insert(expected.end(), {stretches[i], stretches[i + 1]});
        auto add = [&](int start, int end) { found.insert(found.end(), {start, end}); };
        if (rows)
            image.ForEachRowRun(line, p, p + kSpan, add);
        else
            image.ForEachColumnRun(line, p, p + kSpan, add);
        if (found != expected)
            return std::string(rows ? "row" : "column") + " runs of span " + std::to_string(p) + " of line " +
                   std::to_string(line);
    }
    return {};
}

// Both lists, and the run lookups at every position of every STEP-th row and column.
inline std::string CompareRunImage(const CRleImage& image, const ly::RasterImage* inkPage, int step = 1) {
    if (auto rows = CompareList(image, inkPage, true); !rows.empty()) return rows;
    if (auto columns = CompareList(image, inkPage, false); !columns.empty()) return columns;
    const PageImageDesc& d = image.Page();
    for (int y = 0; y < d.height; y += step)
        if (auto found = CompareLookups(image, inkPage, true, y); !found.empty()) return found;
    for (int x = 0; x < d.width; x += step)
        if (auto found = CompareLookups(image, inkPage, false, x); !found.empty()) return found;
    return {};
}

// A page as recognition sees it: a recognition copy of a raster-library page (ink set) with its
// run-length image built at DPI.
class RunPage {
public:
    explicit RunPage(const ly::RasterImage* inkPage, int dpi = 300)
        : page_(ly::NewEmptyImage()),
          sixth_(static_cast<std::int16_t>(dpi / 6)),
          unit_(static_cast<std::int16_t>(dpi >> 6 > 1 ? dpi >> 6 : 1)) {
        built_ = page_ && ly::CopyImage(page_, inkPage) == ly::kImageOk && ToRecognitionPage(page_) == 0 &&
                 DescribeRecognitionPage(page_, &desc_);
        rle_ = std::make_unique<CRleImage>(&desc_, &sixth_, &unit_);
        built_ = built_ && BuildRunImages(rle_.get(), desc_, ly::GetImageBits(page_));
    }
    ~RunPage() { ly::FreeImage(page_); }
    RunPage(const RunPage&) = delete;
    RunPage& operator=(const RunPage&) = delete;

    bool built() const { return built_; }
    const CRleImage& rle() const { return *rle_; }
    const PageImageDesc& desc() const { return desc_; }
    ly::RasterImage* page() const { return page_; }

private:
    ly::RasterImage* page_;
    PageImageDesc desc_;
    std::int16_t sixth_;
    std::int16_t unit_;
    std::unique_ptr<CRleImage> rle_;
    bool built_ = false;
};

}  // namespace lytest
