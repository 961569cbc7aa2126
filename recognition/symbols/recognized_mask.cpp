// Erasing recognised symbols from the page around protected staff-line strips.
#include "recognition/symbols/recognized_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

void CRecognizedMask::Build(const PageImageDesc& desc, std::uint8_t* bits, const StaveList& staves,
                            int level) {
    // Strips and kept blocks hold positions in the former page, so both go before desc_ and bits_
    // change; otherwise a later swap would write old bytes into the new page.
    Clear();
    DropKeptPage();
    desc_ = desc;
    bits_ = bits;
    // Set before the strips are made, so the early return below still leaves a mask that can mark.
    built_ = true;
    level = std::clamp(level, 0, 8);
    const int pieces = 1 << level;
    std::size_t count = 0;
    // a stave with fewer than two traced columns has no piece of line to protect
    for (int s = 0; s < staves.count; ++s)
        count += static_cast<std::size_t>(std::max(0, staves.staves[s].columnCount - 1)) * pieces * 5;
    // Room for all strips is reserved at once, so the pushes below need no reallocation: a stave
    // of 10 columns at level 2 counts 9 * 4 * 5 = 180.
    try {
        strips_.reserve(count);
    } catch (const std::bad_alloc&) {
        return;  // built without strips: marks never clip, restores paint nothing
    }
    int narrowest = 65535;
    std::vector<int> xs(pieces + 1), ys(pieces + 1);
    for (int s = 0; s < staves.count; ++s) {
        const StaveRecord& stave = staves.staves[s];
        // the threshold is about five line thicknesses: a tenth of it is half a line
        const int half = stave.columnThreshold / 10;
        for (int line = 0; line < 5; ++line)
            for (int c = 0; c + 1 < stave.columnCount; ++c) {
                xs[0] = stave.columns[c].x;
                ys[0] = stave.columns[c].y[line];
                xs[pieces] = stave.columns[c + 1].x;
                ys[pieces] = stave.columns[c + 1].y[line];
                // Halves the gaps in turn: with 4 pieces, step 2 fills index 2 from 0 and 4, then
                // step 1 fills 1 and 3. A coarser point must exist before a finer one reads it.
                for (int step = pieces / 2; step >= 1; step /= 2)
                    for (int i = step; i < pieces; i += 2 * step) {
                        xs[i] = (xs[i - step] + xs[i + step]) >> 1;
                        ys[i] = (ys[i - step] + ys[i + step]) >> 1;
                    }
                for (int i = 0; i < pieces; ++i) {
                    Strip strip{xs[i], std::min(ys[i], ys[i + 1]) - half, xs[i + 1],
                                std::max(ys[i], ys[i + 1]) + half};
                    narrowest = std::min<int>(narrowest, strip.right - strip.left);
                    strips_.push_back(strip);
                }
            }
    }
    // MarkRowSpan tests just the two ends of a chunk against a strip, so a chunk must be narrower
    // than the strips or one could lie unseen inside it. A narrowest strip of 12 gives 10; the
    // floor of 1 keeps the marking loop advancing.
    chunkWidth_ = narrowest < 3 ? 1 : narrowest - 2;
}

void CRecognizedMask::Clear() {
    strips_.clear();
    strips_.shrink_to_fit();
    built_ = false;
}

// Callers must pass a row on the page and left < right within it; nothing is checked here. Row 0
// is the last stored line, and a byte's top bit is its leftmost pixel. Left 5 and right 19 touch
// bytes 0 to 2: head 0x07, byte 1 whole, tail 0xE0.
void CRecognizedMask::SetSpan(int row, int left, int right, bool ink) {
    const std::size_t offset = static_cast<std::size_t>(desc_.height - row - 1) * desc_.stride;
    std::uint8_t* line = bits_ + offset;
    const int first = left / 8, last = (right - 1) / 8;
    // The old bytes must be saved before the first write to them.
    if (keeping_) Keep(offset + first, offset + last);
    const std::uint8_t head = static_cast<std::uint8_t>(0xFF >> (left % 8));
    const std::uint8_t tail = static_cast<std::uint8_t>(0xFF << (7 - (right - 1) % 8));
    auto apply = [&](int index, std::uint8_t bitsToSet) {
        if (ink)
            line[index] = static_cast<std::uint8_t>(line[index] & ~bitsToSet);
        else
            line[index] = static_cast<std::uint8_t>(line[index] | bitsToSet);
    };
    if (first == last) {
        apply(first, head & tail);
        return;
    }
    apply(first, head);
    if (last > first + 1) std::memset(line + first + 1, ink ? 0 : 0xFF, last - first - 1);
    apply(last, tail);
}

void CRecognizedMask::MarkRowSpan(int row, int left, int right) {
    if (!built_ || !bits_ || row < 0 || row >= desc_.height) return;
    left = std::max(left, 0);
    if (right < 0 || left >= desc_.width) return;
    right = std::min<int>(right, desc_.width);
    for (int chunk = left; chunk < right; chunk += chunkWidth_) {
        int start = chunk, end = std::min(chunk + chunkWidth_, right);
        // An end that falls in a strip is moved out of it. With a strip over columns 100..119 and
        // chunks of 18, chunk 90..107 is cut to 90..99 and chunk 108..125 to 120..125; a chunk
        // wholly inside gets its start past its end and is dropped.
        if (!ignoreStrips_)
            for (const Strip& strip : strips_) {
                if (row < strip.top || row > strip.bottom) continue;
                if (strip.left <= start && start < strip.right) start = strip.right;
                if (strip.left < end && end <= strip.right) end = strip.left;
            }
        if (start < end) SetSpan(row, start, end, false);
    }
}

void CRecognizedMask::MarkRect(int left, int top, int right, int bottom) {
    if (right <= left) return;
    for (int row = top; row < bottom; ++row) MarkRowSpan(row, left, right);
}

void CRecognizedMask::MarkBetween(int x0, int top0, int bottom0, int x1, int top1, int bottom1) {
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(top0, top1);
        std::swap(bottom0, bottom1);
    }
    // A band without width would cover no pixel centre, so it is erased as a single column.
    if (x1 == x0) {
        MarkRect(x0, std::min(top0, top1), x0 + 1, std::max(bottom0, bottom1));
        return;
    }
    // pixels whose centres lie between the two edges, row by row
    const double dx = x1 - x0;
    // The x where an edge from row a at x0 to row b at x1 meets height y. Equal a and b would
    // divide by zero, so level edges are handled apart below.
    auto crossing = [&](int a, int b, double y) { return x0 + (y - a) * dx / (b - a); };
    for (int y = std::min(top0, top1); y < std::max(bottom0, bottom1); ++y) {
        const double yc = y + 0.5;
        double lo = x0, hi = x1;
        if (top0 == top1) {
            if (yc < top0) continue;
        } else if (top1 > top0) {
            // Under an upper edge that descends to the right lie the columns left of its crossing;
            // a descending lower edge bounds the other side. From (10, 5) to (30, 15), row 9 has
            // its centre at 9.5 and crosses at 19, so columns 10..18 qualify.
            hi = std::min(hi, crossing(top0, top1, yc));
        } else {
            lo = std::max(lo, crossing(top0, top1, yc));
        }
        if (bottom0 == bottom1) {
            if (yc >= bottom0) continue;
        } else if (bottom1 > bottom0) {
            lo = std::max(lo, crossing(bottom0, bottom1, yc));
        } else {
            hi = std::min(hi, crossing(bottom0, bottom1, yc));
        }
        const int left = std::max(x0, static_cast<int>(std::ceil(lo - 0.5)));
        const int right = std::min(x1, static_cast<int>(std::floor(hi - 0.5)) + 1);
        if (left < right) MarkRowSpan(y, left, right);
    }
}

void CRecognizedMask::RestoreStrips() {
    if (!built_ || !bits_) return;
    for (const Strip& strip : strips_) {
        const int left = std::max(0, strip.left), right = std::min<int>(strip.right, desc_.width);
        if (left >= right) continue;
        for (int row = std::max(0, strip.top); row <= strip.bottom && row < desc_.height; ++row)
            SetSpan(row, left, right, true);
    }
}

bool CRecognizedMask::BuildLocalRunImages() {
    if (!rle_ || !bits_) return false;
    return BuildRunImages(rle_, desc_, bits_);
}

std::vector<std::uint8_t> CRecognizedMask::CopyPageImage() const {
    if (!bits_) return {};
    return std::vector<std::uint8_t>(bits_, bits_ + desc_.bytes);
}

void CRecognizedMask::KeepPage() {
    DropKeptPage();
    if (!bits_ || desc_.bytes <= 0) return;
    const std::size_t blocks = (static_cast<std::size_t>(desc_.bytes) + kKeptBlock - 1) / kKeptBlock;
    try {
        keptSet_.assign((blocks + 63) / 64, 0);
        // the marks of a music page touch about a quarter of it
        keptBlocks_.reserve(blocks / 4);
        keptBytes_.reserve(blocks / 4 * kKeptBlock);
    } catch (const std::bad_alloc&) {
        // keeping_ is still false here, so a failed allocation leaves no half-kept page.
        DropKeptPage();
        throw;
    }
    keeping_ = true;
}

void CRecognizedMask::DropKeptPage() {
    keeping_ = false;
    keptSet_ = {};
    keptBlocks_ = {};
    keptBytes_ = {};
}

void CRecognizedMask::Keep(std::size_t first, std::size_t last) {
    const std::size_t bytes = static_cast<std::size_t>(desc_.bytes);
    for (std::size_t block = first / kKeptBlock; block <= last / kKeptBlock; ++block) {
        std::uint64_t& word = keptSet_[block / 64];
        const std::uint64_t bit = std::uint64_t{1} << (block % 64);
        // A block already kept may have changed since, so its first copy must stand.
        if (word & bit) continue;
        word |= bit;
        const std::size_t at = block * kKeptBlock, n = std::min(kKeptBlock, bytes - at);
        keptBlocks_.push_back(static_cast<std::int32_t>(block));
        keptBytes_.insert(keptBytes_.end(), bits_ + at, bits_ + at + n);
        // The page's last block may be short: of 100 bytes, block 6 holds 4. Padding it to 16
        // keeps the slots equally spaced for SwapKeptPage.
        keptBytes_.resize(keptBlocks_.size() * kKeptBlock);
    }
}

// After one call the kept buffer holds the marked bytes, after a second the old ones again. A mark
// made in between could keep a further block from the unmarked page, and the next swap would put
// that block out of step with the others.
void CRecognizedMask::SwapKeptPage() {
    if (!keeping_ || !bits_) return;
    const std::size_t bytes = static_cast<std::size_t>(desc_.bytes);
    std::uint8_t* kept = keptBytes_.data();
    for (const std::int32_t block : keptBlocks_) {
        const std::size_t at = static_cast<std::size_t>(block) * kKeptBlock;
        std::swap_ranges(bits_ + at, bits_ + at + std::min(kKeptBlock, bytes - at), kept);
        kept += kKeptBlock;
    }
}
