/*
 * Writes a tag as number, length, value and padding, and fills in value bytes; a field that would
 * run past the value is ignored whole.
 */
#include "interchange/niff/tag.h"

namespace niff {

void tag::Write(OutFile& file) const {
    const std::uint8_t header[2] = {number_, length_};
    file.Write(header, 2);
    if (length_ != 0) file.Write(Value(), length_);
    if (length_ & 1u) WriteZero(file);
}

void tag::Set(std::size_t offset, std::uint32_t value, std::size_t width) {
    if (offset + width > length_) return;
    PutBigEndian(Value() + offset, value, width);
}

}  // namespace niff
