#pragma once
// A tag of a NIFF chunk: its number, the length of its value and the value bytes; an odd length
// is followed by one zero byte.
#include <cstddef>
#include <cstdint>

#include "interchange/niff/out_file.h"

namespace niff {

class tag {
public:
    tag(std::uint8_t number, std::uint8_t length) : number_(number), length_(length) {}
    virtual ~tag() = default;
    tag(const tag&) = delete;
    tag& operator=(const tag&) = delete;

    virtual void Write(OutFile& file) const;

    std::uint8_t GetNumber() const { return number_; }
    std::uint8_t GetLength() const { return length_; }
    // The bytes the tag takes in its chunk: number, length, value and pad.
    std::uint32_t GetTotal() const { return 2u + length_ + (length_ & 1u); }

    // VALUE's low WIDTH bytes, big-endian, at OFFSET of the value (nothing outside it).
    void Set(std::size_t offset, std::uint32_t value, std::size_t width);
    void SetU8(std::size_t offset, std::uint32_t value) { Set(offset, value, 1); }
    void SetU16(std::size_t offset, std::uint32_t value) { Set(offset, value, 2); }
    void SetU32(std::size_t offset, std::uint32_t value) { Set(offset, value, 4); }

    virtual std::uint8_t* Value() = 0;
    virtual const std::uint8_t* Value() const = 0;

private:
    std::uint8_t number_;
    std::uint8_t length_;
};

}  // namespace niff
