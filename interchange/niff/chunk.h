#pragma once
// The base of every part of a NIFF or FFIN file: a four-character id and a size that counts the
// bytes after the 8-byte header, without the pad byte that follows a chunk of odd size.
//
// Sizes are kept up to date as the tree grows: growing a chunk grows every ancestor up to the
// form, so that the whole tree is written in one pass without computing a size.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "interchange/niff/out_file.h"

namespace niff {

class finlist;
class tag;

class chunk {
public:
    chunk(std::uint32_t id, std::uint32_t size) : id_(id), size_(size) {}
    virtual ~chunk() = default;
    chunk(const chunk&) = delete;
    chunk& operator=(const chunk&) = delete;

    // The header: id, then size.
    virtual void Write(OutFile& file) const;
    // Takes TAG into the chunk and answers it; a chunk without tags lets it go and answers null.
    virtual tag* AddTag(std::unique_ptr<tag> tag);

    // The fixed data bytes (none for a chunk without them).
    virtual std::uint8_t* FixedData() { return nullptr; }
    virtual std::size_t FixedLength() const { return 0; }
    // VALUE's low WIDTH bytes, big-endian, at OFFSET of the fixed data (nothing outside it).
    void Set(std::size_t offset, std::uint32_t value, std::size_t width);
    void SetU8(std::size_t offset, std::uint32_t value) { Set(offset, value, 1); }
    void SetU16(std::size_t offset, std::uint32_t value) { Set(offset, value, 2); }
    void SetU32(std::size_t offset, std::uint32_t value) { Set(offset, value, 4); }

    std::uint32_t GetId() const { return id_; }
    std::uint32_t GetSize() const { return size_; }
    std::uint32_t GetPad() const { return size_ & 1u; }
    // What the chunk takes in its list: header, data and pad.
    std::uint32_t GetFootprint() const { return 8u + size_ + GetPad(); }
    finlist* GetParent() const { return parent_; }
    void SetParent(finlist* parent) { parent_ = parent; }

    // Adds D to the size of this chunk and of every ancestor.
    void Grow(std::int64_t d);
    // Adds D to the size of every ancestor only (a pad byte that appears or goes).
    void GrowAncestors(std::int64_t d);

protected:
    void WriteHeader(OutFile& file) const;

private:
    std::uint32_t id_;
    std::uint32_t size_;
    finlist* parent_ = nullptr;
};

}  // namespace niff
