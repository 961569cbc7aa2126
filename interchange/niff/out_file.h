#pragma once
// Where a NIFF or FFIN form is written: the form hands its bytes over in order, each chunk its
// header, its fixed data, its tags and its pad byte.
#include <cstddef>
#include <cstdint>

namespace niff {

class OutFile {
public:
    virtual ~OutFile() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
};

// VALUE's low WIDTH bytes, most significant first, at P.
inline void PutBigEndian(std::uint8_t* p, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) p[i] = std::uint8_t(value >> (8 * (width - 1 - i)));
}

// A four-character code or a 32-bit number, most significant byte first.
inline void WriteWord(OutFile& file, std::uint32_t value) {
    std::uint8_t bytes[4];
    PutBigEndian(bytes, value, 4);
    file.Write(bytes, 4);
}

inline void WriteZero(OutFile& file) {
    const std::uint8_t zero = 0;
    file.Write(&zero, 1);
}

}  // namespace niff
