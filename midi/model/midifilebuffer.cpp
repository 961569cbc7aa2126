/*
 * Keeps a byte image in data_ and moves through it with position_, where position_ never passes
 * length_ and length_ never passes the size of data_. Content arrives from the constructor,
 * LoadFromFile or the write methods; these end in WriteBytes, which grows the image through
 * Reserve and Resize. Reads that lack enough bytes leave the position where it was, except
 * ReadVarLen, which takes what there is.
 */
#include "midi/model/midifilebuffer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/cstring.h"
#include "platform/paths.h"

// If the memory cannot be had the buffer stays empty, so GetLength tells whether the copy
// succeeded.
CMidiFileBuffer::CMidiFileBuffer(std::int32_t count, const std::uint8_t* bytes) {
    if (count > 0 && Resize(count)) std::memcpy(data_.data(), bytes, static_cast<std::size_t>(count));
}

bool CMidiFileBuffer::Resize(std::int32_t n) {
    if (n <= 0) {
        // Swapping with an empty vector gives the memory back; clear() would keep it.
        std::vector<std::uint8_t>().swap(data_);
        position_ = length_ = 0;
        return true;
    }
    const auto capacity = static_cast<std::int32_t>(data_.size());
    // With capacity 100, lengths 50 to 100 only move length_; 49 reallocates to exactly 49, and
    // 101 grows to 200 so that runs of small writes rarely copy.
    if (capacity / 2 <= n && n <= capacity) {
        length_ = n;
    } else {
        // Computed in 64 bits, since twice the capacity can exceed an int32.
        std::int64_t size = n < capacity / 2 ? n : std::max<std::int64_t>(n, 2 * std::int64_t(capacity));
        size = std::min<std::int64_t>(size, INT32_MAX);
        try {
            // The new block is complete before the swap, so a failed allocation leaves data,
            // length and position unchanged.
            std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
            const auto keep = static_cast<std::size_t>(std::min(length_, n));
            if (keep > 0) std::memcpy(block.data(), data_.data(), keep);
            data_.swap(block);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        length_ = n;
    }
    position_ = std::min(position_, n);
    return true;
}

bool CMidiFileBuffer::Reserve(std::int32_t n) {
    if (length_ - position_ >= n) return true;
    // The length grows only as far as the write needs: at position 8 of 10, four bytes make it 12,
    // while two bytes fit and change nothing.
    const std::int64_t wanted = std::int64_t(position_) + n;
    if (wanted > INT32_MAX) return false;
    return Resize(static_cast<std::int32_t>(wanted));
}

bool CMidiFileBuffer::ReadBytes(std::int32_t n, std::uint8_t* dest) {
    if (n < 0 || Remaining() < n) return false;
    if (n > 0) std::memcpy(dest, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return true;
}

bool CMidiFileBuffer::WriteBytes(std::int32_t n, const std::uint8_t* src) {
    if (n <= 0) return n == 0;
    if (!Reserve(n)) return false;
    // src must not point into this buffer, because Reserve may have replaced the block.
    std::memcpy(data_.data() + position_, src, static_cast<std::size_t>(n));
    position_ += n;
    return true;
}

std::uint32_t CMidiFileBuffer::ReadDWordLE() {
    // A short read also gives 0, like a stored 0; check Remaining first where that matters.
    if (Remaining() < 4) return 0;
    const std::uint8_t* p = data_.data() + position_;
    position_ += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool CMidiFileBuffer::ExpectChunk(const char* tag, std::uint32_t& length) {
    if (Remaining() <= 7) return false;
    const std::uint8_t* p = data_.data() + position_;
    if (std::memcmp(p, tag, 4) != 0) return false;
    // The length is returned as stored, not compared with the bytes left, so callers must bound
    // it.
    length = std::uint32_t(p[4]) << 24 | std::uint32_t(p[5]) << 16 | std::uint32_t(p[6]) << 8 | p[7];
    position_ += 8;
    return true;
}

std::uint32_t CMidiFileBuffer::ReadVarLen() {
    std::uint32_t value = 0;
    // At most five bytes: a longer run of continuation bytes cannot come from a writer.
    for (int i = 0; i < 5 && position_ < length_; ++i) {
        const std::uint8_t b = data_[static_cast<std::size_t>(position_++)];
        // Seven bits per byte, highest group first: 0x82 0x2C gives 2 * 128 + 44 = 300.
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return value;
}

std::string CMidiFileBuffer::ReadTag(std::int32_t n) {
    if (n <= 0 || Remaining() < n) return {};
    std::string text(reinterpret_cast<const char*>(data_.data() + position_), static_cast<std::size_t>(n));
    position_ += n;
    return text;
}

bool CMidiFileBuffer::WriteWord(std::uint16_t value) {
    const std::uint8_t b[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
    return WriteBytes(2, b);
}

bool CMidiFileBuffer::WriteDWord(std::uint32_t value) {
    const std::uint8_t b[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                               std::uint8_t(value)};
    return WriteBytes(4, b);
}

bool CMidiFileBuffer::WriteVarLen(std::int32_t value) {
    if (value < 128) return PutByte(static_cast<std::uint8_t>(value & 0x7F));
    std::uint8_t groups[5];
    int count = 0;
    auto v = static_cast<std::uint32_t>(value);
    // Groups come out lowest first and are reversed below: 300 gives 0x2C, 0x02 and is written as
    // 0x82 0x2C, with the high bit on all but the last byte.
    do {
        groups[count++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    std::uint8_t out[5];
    for (int i = 0; i < count; ++i) {
        const std::uint8_t g = groups[count - 1 - i];
        out[i] = i + 1 < count ? static_cast<std::uint8_t>(g | 0x80) : g;
    }
    return WriteBytes(count, out);
}

bool CMidiFileBuffer::WriteTag(const std::string& text) {
    // No length or terminator is written; an empty text succeeds and writes nothing.
    return WriteBytes(static_cast<std::int32_t>(text.size()),
                      reinterpret_cast<const std::uint8_t*>(text.data()));
}

void CMidiFileBuffer::SetError(unsigned id) {
    std::string text;
    ly::LoadString(id, text);
    errorText_ = text;
}

bool CMidiFileBuffer::LoadFromFile() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(ly::ToUsablePath(fileName_));
    // Only plain files: a device or a pipe could block the read.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Positions are int32, and tellg gives -1 on failure. Up to here a failure leaves the earlier
    // contents intact.
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max()) return false;
    in.seekg(0, std::ios::beg);
    if (!Resize(static_cast<std::int32_t>(size))) return false;
    if (size > 0 && !in.read(reinterpret_cast<char*>(data_.data()), size)) return false;
    // Resize keeps the old position where it still fits, so it must be reset.
    position_ = 0;
    return true;
}

bool CMidiFileBuffer::SaveToFile(bool replace) {
    std::ofstream out(ly::ToUsablePath(fileName_),
                      std::ios::binary | (replace ? std::ios::trunc : std::ios::app));
    if (!out) return false;
    if (length_ > 0) out.write(reinterpret_cast<const char*>(data_.data()), length_);
    // Buffered bytes may fail only when flushed, so the stream is tested afterwards.
    out.flush();
    return static_cast<bool>(out);
}
