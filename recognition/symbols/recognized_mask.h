#pragma once
// The mask of recognised symbols: erases located symbols from the page's bits (ink clear, rows
// bottom-up) while it keeps short strips around the staff lines, so that later passes see only
// what is left on intact staves; rebuilds the run-length image from the erased page; and swaps the
// untouched page in and out for the passes that need it whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"

class CRecognizedMask {
public:
    // A protected box around a piece of one staff line: columns left..right-1, rows top..bottom.
    struct Strip {
        std::int32_t left, top, right, bottom;
    };

    CRecognizedMask() = default;
    ~CRecognizedMask() { Clear(); }
    CRecognizedMask(const CRecognizedMask&) = delete;
    CRecognizedMask& operator=(const CRecognizedMask&) = delete;

    // The run-length image BuildLocalRunImages fills.
    void BindRunImage(CRleImage* rle) { rle_ = rle; }

    // Takes the page DESC with its BITS (first stored row) and builds the strips of STAVES, each
    // line piece between two traced columns cut into 2^LEVEL strips. A built mask is rebuilt.
    void Build(const PageImageDesc& desc, std::uint8_t* bits, const StaveList& staves, int level);
    // Back to unbuilt: no strips.
    void Clear();
    bool IsBuilt() const { return built_; }

    // Erases rows TOP..BOTTOM-1 of columns LEFT..RIGHT-1.
    void MarkRect(int left, int top, int right, int bottom);
    // Erases the band with vertical sides at X0 < X1 whose upper edge runs from (X0, TOP0) to
    // (X1, TOP1) and lower edge from (X0, BOTTOM0) to (X1, BOTTOM1) (a beam between two stems).
    void MarkBetween(int x0, int top0, int bottom0, int x1, int top1, int bottom1);
    // Erases columns LEFT..RIGHT-1 of ROW, around the strips unless they are ignored.
    void MarkRowSpan(int row, int left, int right);
    // Inks every strip.
    void RestoreStrips();
    void SetIgnoreStrips(bool ignore) { ignoreStrips_ = ignore; }

    // The bound run-length image rebuilt from the current bits; true when both lists were built.
    bool BuildLocalRunImages();
    // A copy of the page's bits.
    std::vector<std::uint8_t> CopyPageImage() const;
    // Keeps the page as it stands: from now on the first change to each block of its bits keeps
    // the block's old bytes, a record of what the marks touch rather than a copy of the page.
    void KeepPage();
    bool KeepsPage() const { return keeping_; }
    // Forgets the kept page; the bits stay as they are.
    void DropKeptPage();
    // Exchanges the kept blocks with the page's: the page as it was kept, and back again. No
    // marks are made while the kept page is in.
    void SwapKeptPage();

    const std::vector<Strip>& Strips() const { return strips_; }
    int ChunkWidth() const { return chunkWidth_; }
    const PageImageDesc& Page() const { return desc_; }
    std::uint8_t* Bits() const { return bits_; }

private:
    static constexpr std::size_t kKeptBlock = 16;

    void SetSpan(int row, int left, int right, bool ink);
    // Keeps the blocks of bytes FIRST..LAST of the bits not kept yet.
    void Keep(std::size_t first, std::size_t last);

    bool built_ = false;
    CRleImage* rle_ = nullptr;
    PageImageDesc desc_;
    std::uint8_t* bits_ = nullptr;
    std::vector<Strip> strips_;
    int chunkWidth_ = 1;
    bool ignoreStrips_ = false;
    // The kept page: a bit per block of the bits, the kept blocks in order and their old bytes.
    bool keeping_ = false;
    std::vector<std::uint64_t> keptSet_;
    std::vector<std::int32_t> keptBlocks_;
    std::vector<std::uint8_t> keptBytes_;
};
