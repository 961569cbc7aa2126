#pragma once
// The 56-byte chord record of a guitar-chord symbol, of the chord library and of the chord
// dialogs: the chord's label (root, bass and three texts) and its fret diagram.
#include <cstdint>
#include <cstring>

struct CGuitarChunkData {
    // Diagram size of a new record: six strings (high nibble), five fret lines (low nibble).
    static constexpr std::uint8_t kDefaultSize = 0x65;
    // Bits of the root and bass bytes: letter index into " CDEFGAB" (0 none), sharp, flat.
    static constexpr std::uint8_t kLetterMask = 0x3F;
    static constexpr std::uint8_t kSharp = 0x40;
    static constexpr std::uint8_t kFlat = 0x80;
    // Bits of a string entry.
    static constexpr std::uint16_t kFretMask = 0x000F;
    static constexpr std::uint16_t kMarkMask = 0x0030;
    static constexpr std::uint16_t kMarkPlayed = 0x0010;
    static constexpr std::uint16_t kMarkMuted = 0x0020;
    static constexpr std::uint16_t kBarreStart = 0x0080;
    static constexpr std::uint16_t kBarreFretMask = 0x0F00;
    static constexpr std::uint16_t kBarreEndMask = 0xF000;
    // Offset of the fret diagram (size byte, base fret byte, string entries).
    static constexpr std::size_t kDiagramOffset = 22;
    static constexpr std::size_t kSize = 56;

    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    // NUL-terminated texts of at most 3, 5 and 9 characters.
    char quality[4] = {};
    char extension[6] = {};
    char alteration[10] = {};
    // Strings in bits 4-7, fret lines in bits 0-3.
    std::uint8_t size = 0;
    // Base fret in bits 0-3 (the library keeps its primary mark in bit 7).
    std::uint8_t baseFret = 0;
    // One entry per string, string 0 first.
    std::uint16_t strings[16] = {};

    int GetStringCount() const { return size >> 4; }
    int GetLineCount() const { return size & 0x0F; }
    // Zeroes all 56 bytes.
    void Clear() { *this = CGuitarChunkData(); }
    // Zeroes the diagram (bytes 22 to 55); the label stays.
    void ClearDiagram() {
        size = 0;
        baseFret = 0;
        std::memset(strings, 0, sizeof strings);
    }
    // The diagram zeroed, six strings and five lines, base fret 1.
    void ResetDiagram() {
        ClearDiagram();
        size = kDefaultSize;
        baseFret = 1;
    }

    // The 56 bytes in the library's form (string entries little-endian) and back.
    void ToBytes(std::uint8_t out[kSize]) const;
    void FromBytes(const std::uint8_t in[kSize]);

    bool operator==(const CGuitarChunkData& o) const;
    bool operator!=(const CGuitarChunkData& o) const { return !(*this == o); }
};

static_assert(sizeof(CGuitarChunkData) == CGuitarChunkData::kSize, "the chord record is 56 bytes");
