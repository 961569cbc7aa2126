/*
 * Checks the conversion between a LOGFONT and its 60-byte stored form in both directions, using
 * one font written both as a structure and as bytes. The face name is UTF-8 in the structure but
 * Windows-1252 in the bytes, so each direction has to recode it. The last test feeds in short and
 * unterminated input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/logfont_bytes.h"

namespace {

LOGFONT SampleFont() {
    LOGFONT f{};
    f.lfHeight = -13;
    f.lfWidth = 2;
    f.lfEscapement = 900;
    f.lfOrientation = 900;
    // 700 is 0x2BC, stored as BC 02 00 00.
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfUnderline = 0;
    f.lfStrikeOut = 1;
    f.lfCharSet = 0;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    std::strcpy(f.lfFaceName, "Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €" in UTF-8
    return f;
}

// Little-endian fields, then the face name in Windows-1252, NUL-padded to 32 bytes.
const std::uint8_t kSampleBytes[60] = {0xF3, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00,
                                       0x84, 0x03, 0x00, 0x00, 0xBC, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                       0x03, 0x02, 0x01, 0x22, 'C',  'a',  'f',  0xE9, ' ',  0x80, 0,    0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

}  // namespace

TEST(LogFontBytes, WritesTheFileFormWithAWindows1252FaceName) {
    std::uint8_t got[60];
    ly::LogFontToBytes(SampleFont(), got);
    EXPECT_EQ(0, std::memcmp(got, kSampleBytes, 60));
}

TEST(LogFontBytes, ReadsTheFileFormBack) {
    LOGFONT f{};
    ly::LogFontFromBytes(kSampleBytes, 60, f);
    LOGFONT want = SampleFont();
    // Compares the bytes after the name's terminator too, so both structures must start zeroed.
    EXPECT_EQ(0, std::memcmp(&f, &want, sizeof f));
}

TEST(LogFontBytes, ShortInputKeepsTheRestAndTheFaceNameStaysTerminated) {
    LOGFONT f = SampleFont();
    const std::uint8_t height[4] = {0x10, 0x00, 0x00, 0x00};
    // Four bytes cover lfHeight alone; the other fields keep their earlier values.
    ly::LogFontFromBytes(height, 4, f);
    EXPECT_EQ(16, f.lfHeight);
    EXPECT_EQ(700, f.lfWeight);
    EXPECT_STREQ("Caf\xC3\xA9 \xE2\x82\xAC", f.lfFaceName);

    std::uint8_t full[60];
    std::memcpy(full, kSampleBytes, 60);
    // The name starts at byte 28, after five 4-byte and eight 1-byte fields. Of 32 characters, 31
    // remain beside the terminator.
    std::memset(full + 28, 'x', 32);  // no terminator in the file
    ly::LogFontFromBytes(full, 60, f);
    EXPECT_EQ(31u, std::strlen(f.lfFaceName));
}
