#pragma once
// The run-length page image: the ink runs of every row and of every column of a bilevel page.
// Every recognition stage reads the page through it.
//
// Ink on a recognition page is a clear bit (the raster library's bilevel images hold ink as set
// bits: a page is turned over once, where it enters recognition, by ToRecognitionPage). The
// description's polarity says how the builders read the bits: 1, a clear bit is ink (what the
// page recogniser passes); 0, a set bit is ink. Rows lie bottom-up in memory, most significant
// bit first; the bits beyond the page width are paper whatever they hold.
//
// A run list is one movable block of 16-bit words: first an index of 32-bit entries, one for
// every 16th line, each the word offset of that line's record from the start of the block; then
// one record per line (rows from the top, columns from the left):
//   word 0  the record's length in words, header included (read as unsigned),
//   word 1  the previous record's length (0 for the first line),
//   word 2  the ink total of the line,
//   words 3-7 zero,
//   then the runs as (start, end) pairs, end exclusive, in increasing order. A line ending in
//   paper ends with the pair (length, length); the length of a row is stride x 8, of a column
//   the page height.
#include <cstdint>
#include <vector>

#include "images/raster_image.h"
#include "platform/globalmem.h"
#include "recognition/driver/rect16.h"

// The page as the builders read it.
struct PageImageDesc {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t stride = 0;  // bytes per row: ((width + 31) >> 3) rounded down to a multiple of 4
    std::int32_t bytes = 0;   // stride x height
    std::int16_t polarity = 1;
};

// Turns a bilevel page of the raster library (ink set) into a recognition page (ink clear), in
// place. -4 for a page that is not bilevel.
int ToRecognitionPage(ly::RasterImage* page);
// The description of a recognition page (polarity 1); false when the page is not bilevel or its
// rows or columns are too long for 16-bit positions.
bool DescribeRecognitionPage(const ly::RasterImage* page, PageImageDesc* desc);

// One run list: its allocated size in bytes, its movable block and the block's locked address.
struct RunList {
    SIZE_T size = 0;
    HGLOBAL handle = nullptr;
    std::int16_t* words = nullptr;
    // Where each line's record starts, filled by the builders (empty while a build is unfinished).
    std::vector<std::int32_t> lines;
};
void FreeRunList(RunList* list);

inline constexpr int kRunRecordHeader = 8;
// The string-table ids of the error box shown when a run list cannot grow.
inline constexpr UINT kRunListMemoryText = 24647;
inline constexpr UINT kRunListMemoryCaption = 24642;

// Build the row (column) list of the page at BITS (its first stored row) into LIST, reusing its
// block or allocating one of LIST->size bytes; the block grows as needed. The number of words
// used, or 0 when memory fails (the error box has been shown) or the page does not fit.
std::int32_t BuildRowRuns(const PageImageDesc& desc, const std::uint8_t* bits, RunList* list);
std::int32_t BuildColumnRuns(const PageImageDesc& desc, const std::uint8_t* bits, RunList* list);

// The first block of a page's row list (ROWS) or column list, for a page of PAGEBYTES bytes: the
// rows half the page's bytes; a music page's columns about as much and the room the column
// builder keeps free beyond them, so that neither list grows.
SIZE_T FirstRunListBytes(SIZE_T pageBytes, bool rows);

class CRleImage;
// Builds both lists of IMAGE (each list without a block first declared its first block's size);
// true only when both were built.
bool BuildRunImages(CRleImage* image, const PageImageDesc& desc, const std::uint8_t* bits);

// The ink of one record inside [X0, X1).
int RunOverlap(const std::int16_t* record, int x0, int x1);
// The index of the first run of RECORD ending beyond POS (the run count when none).
int FirstRunEndingAfter(const std::int16_t* record, int pos);

// FN(start, end) for each ink run of RECORD that meets [FROM, TO), left to right, as the record
// has it (not cut to the span) but cut to LIMIT; nothing for a null record.
template <class Fn>
void ForEachRun(const std::int16_t* record, int from, int to, int limit, Fn fn) {
    if (!record || from >= to) return;
    const int count = (static_cast<std::uint16_t>(record[0]) - kRunRecordHeader) / 2;
    const std::int16_t* pairs = record + kRunRecordHeader;
    for (int i = FirstRunEndingAfter(record, from); i < count && pairs[2 * i] < to; ++i) {
        const int end = pairs[2 * i + 1] < limit ? pairs[2 * i + 1] : limit;
        if (end > pairs[2 * i]) fn(static_cast<int>(pairs[2 * i]), end);
    }
}

class CRleImage {
public:
    // Binds the page's description, resolution sixth (dpi / 6) and unit (max(1, dpi >> 6)).
    CRleImage(const PageImageDesc* page, const std::int16_t* sixth, const std::int16_t* unit);
    ~CRleImage();  // frees the lists
    CRleImage(const CRleImage&) = delete;
    CRleImage& operator=(const CRleImage&) = delete;

    const PageImageDesc& Page() const { return *page_; }
    int Sixth() const { return *sixth_; }
    int Unit() const { return *unit_; }

    // The record of a row (column) of LIST (the image's own when null); null outside the page.
    const std::int16_t* FindRow(int row, const std::int16_t* list = nullptr) const;
    const std::int16_t* FindColumn(int column, const std::int16_t* list = nullptr) const;

    // The run or gap of ROW holding *X: 0 on a run, 1 in a gap; *X and *END become its start and
    // end, limited to the page width.
    int FindRowRun(int* x, int* end, int row) const;
    // The same along COLUMN for *Y, limited to the page height.
    int FindColumnRun(int column, int* y, int* end) const;
    // FN(start, end) for each ink run of ROW meeting [LEFT, RIGHT), left to right, uncut but for
    // the page width; nothing outside the page.
    template <class Fn>
    void ForEachRowRun(int row, int left, int right, Fn fn) const {
        ForEachRun(FindRow(row), left < 0 ? 0 : left, right, page_->width, fn);
    }
    // The same down COLUMN over [TOP, BOTTOM).
    template <class Fn>
    void ForEachColumnRun(int column, int top, int bottom, Fn fn) const {
        ForEachRun(FindColumn(column), top < 0 ? 0 : top, bottom, page_->height, fn);
    }

    // The ink of every row of RECT inside its columns into PERROW (index 0 = the top row), with
    // the minimum, maximum and rounded mean; answers maximum - minimum. A rectangle that is empty
    // or not inside the page gives 0 everywhere and leaves PERROW alone.
    int RowRunProfile(const Rect16& rect, int* minimum, int* maximum, int* mean, std::int16_t* perRow,
                      const std::int16_t* list = nullptr) const;
    // The same per column of RECT over its rows.
    int ColumnRunProfile(const Rect16& rect, int* minimum, int* maximum, int* mean, std::int16_t* perColumn,
                         const std::int16_t* list = nullptr) const;

    // The histogram of the per-column VALUES of RECT (index 0 = its left column) into HISTOGRAM:
    // words 0-3 the rectangle, 4-5 zero, 6 the bin of the largest count among bins 2 to
    // height - 1, 7 that count, from word 8 one count per row (bin k in word k + 8; a value of
    // the height or more is not counted). Answers that largest count; 0 for a rectangle lower than
    // 3 rows or higher than 32759.
    int VerticalProjection(const Rect16& rect, const std::int16_t* values, std::int16_t* histogram) const;

    // Extends RECT right, then left, one column at a time while the next column has ink within
    // its rows. True.
    bool GrowSideways(Rect16* rect) const;
    // Extends RECT's bottom one row at a time while the next row has ink under its columns; a run
    // of that row reaching more than LIMIT pixels beyond either side ends the growth. True.
    bool GrowDownward(Rect16* rect, int limit) const;
    // Grows RECT right, left, up and down, in this order, each while the next line has ink
    // touching it and it stays smaller than LIMIT that way; true when it ends smaller than LIMIT
    // both ways.
    bool TraceBlob(Rect16* rect, int limit) const;

    // Traces the thin, nearly horizontal stroke of RECT: the longest run meeting it, bridged over
    // gaps shorter than LARGESTGAP, followed left and right through the neighbouring rows. START
    // and END get its two ends, END's x exclusive like a run's end (both RECT's top left corner
    // when RECT holds no ink). 1.
    int FitLineRuns(const Rect16& rect, int largestGap, Point16* start, Point16* end) const;
    // The same for a nearly vertical stroke along the columns: START is its top, END its bottom.
    int FitColumnRuns(const Rect16& rect, int largestGap, Point16* start, Point16* end) const;

    // The two lists; the owner builds them (BuildRunImages) and frees them (or this destructor).
    RunList rows;
    RunList columns;

private:
    const PageImageDesc* page_;
    const std::int16_t* sixth_;
    const std::int16_t* unit_;
};
