/*
 * Converts the chord record to and from its 56-byte form, in which sixteen two-byte string entries
 * start at offset 24 and end at byte 55. Both directions must use the same offsets, and equality
 * is decided on the converted bytes.
 */
#include "score/guitar_chord_data.h"

#include "platform/bytes.h"

void CGuitarChunkData::ToBytes(std::uint8_t out[kSize]) const {
    out[0] = root;
    out[1] = bass;
    std::memcpy(out + 2, quality, sizeof quality);
    std::memcpy(out + 6, extension, sizeof extension);
    std::memcpy(out + 12, alteration, sizeof alteration);
    out[22] = size;
    out[23] = baseFret;
    for (int i = 0; i < 16; ++i) ly::StoreU16LE(out + 24 + 2 * i, strings[i]);
}

void CGuitarChunkData::FromBytes(const std::uint8_t in[kSize]) {
    root = in[0];
    bass = in[1];
    std::memcpy(quality, in + 2, sizeof quality);
    std::memcpy(extension, in + 6, sizeof extension);
    std::memcpy(alteration, in + 12, sizeof alteration);
    size = in[22];
    baseFret = in[23];
    for (int i = 0; i < 16; ++i) strings[i] = ly::LoadU16LE(in + 24 + 2 * i);
}

// Whole text buffers are compared, including bytes behind the terminating NUL.
bool CGuitarChunkData::operator==(const CGuitarChunkData& o) const {
    std::uint8_t a[kSize], b[kSize];
    ToBytes(a);
    o.ToBytes(b);
    return std::memcmp(a, b, kSize) == 0;
}
