// The clipboard: text both ways, device-independent bitmaps with their exact bytes, pictures of
// other programs as DIBs, and the rules of opening.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gdi.h"

namespace {

// Copies the bytes into a movable global block, the kind of handle SetClipboardData takes. A
// successful SetClipboardData makes the block the clipboard's, so the tests free it themselves
// only where the call was refused.
HGLOBAL Block(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// Reads a block without taking it over: the handle stays with its owner and the vector is a copy.
// Its length is whatever GlobalSize reports, and the exact sizes checked below rest on that being
// the size asked for.
std::vector<BYTE> Bytes(HANDLE h) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// A 3 x 2 bottom-up 8-bit DIB with a 4-colour table: the upper row red, green, blue, the lower
// row white.
std::vector<BYTE> SmallDib() {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biClrUsed = 4;
    // Header 40, colour table 4 x 4 = 16, then two rows of 3 pixels padded to 4 bytes: 64 in all.
    std::vector<BYTE> out(40 + 16 + 8);
    std::memcpy(out.data(), &h, 40);
    // Table entries are blue, green, red and a spare byte, so 0, 0, 255, 0 is red.
    const BYTE table[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(out.data() + 40, table, 16);
    const BYTE rows[8] = {3, 3, 3, 0, 0, 1, 2, 0};  // bottom row first, each padded to 4 bytes
    std::memcpy(out.data() + 56, rows, 8);
    return out;
}

// Closes the clipboard after a test that an ASSERT ended early; left open, it would make the next
// OpenClipboard fail. Where the test has closed it already, the FALSE it returns is ignored.
struct Clipboard : ::testing::Test {
    void TearDown() override { CloseClipboard(); }
};

TEST_F(Clipboard, TextGoesToTheSystemAndComesBack) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    const char text[] = "Andante \xC3\xA0 2";  // UTF-8
    // sizeof counts the closing zero, which marks the end of CF_TEXT data.
    HGLOBAL block = Block(text, sizeof text);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Andante \xC3\xA0 2"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    // Another program's text.
    QGuiApplication::clipboard()->setText(QStringLiteral("Allegro \u00e9"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "Allegro \xC3\xA9");
    GlobalUnlock(got);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    std::vector<BYTE> w = Bytes(wide);
    // Nine characters and the closing zero at 2 bytes each are 20; the ninth, U+00E9, lies at
    // bytes 16 and 17, low byte first.
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w[16], 0xE9);
    EXPECT_EQ(w[17], 0x00);
    EXPECT_EQ(w[18], 0);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();

    // Wide text put on the clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const BYTE utf16[] = {'L', 0, 'a', 0, 0x6C, 0x26, 0, 0};  // "La♬"
    SetClipboardData(CF_UNICODETEXT, Block(utf16, sizeof utf16));
    CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("La\xE2\x99\xAC"));
}

TEST_F(Clipboard, ADibComesBackWithItsBytesAndOthersSeeAPicture) {
    const std::vector<BYTE> dib = SmallDib();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_DIB, Block(dib.data(), dib.size())), nullptr);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // Qt can read a picture from it, yet that does not count as a second format.
    EXPECT_EQ(CountClipboardFormats(), 1);

    QImage seen = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(seen.size(), QSize(3, 2));
    EXPECT_EQ(seen.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(seen.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(seen.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(seen.pixel(1, 1), qRgb(255, 255, 255));

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    // Equality of all 64 bytes, palette and padding too, shows that the block was kept and not
    // rebuilt from the picture with 24 bits a pixel.
    EXPECT_EQ(Bytes(got), dib);
    CloseClipboard();
}

TEST_F(Clipboard, AnotherProgramsPictureArrivesAsA24BitDib) {
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    // One odd pixel at the right end of the top row shows up a picture flipped either way.
    img.setPixel(4, 0, qRgb(200, 100, 50));
    QGuiApplication::clipboard()->setImage(img);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    std::vector<BYTE> dib = Bytes(got);
    CloseClipboard();
    ASSERT_EQ(dib.size(), 40u + 16u * 3u);  // rows of 15 bytes padded to 16
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), 40);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(ly::PackedDibBitsOffset(dib.data(), dib.size()), 40u);
    // The top row is the last one stored: blue, green, red.
    const BYTE* top = dib.data() + 40 + 16 * 2;
    EXPECT_EQ(top[0], 30);
    EXPECT_EQ(top[1], 20);
    EXPECT_EQ(top[2], 10);
    // Pixel 4 of the row starts at byte 4 x 3 = 12.
    EXPECT_EQ(top[12], 50);
    EXPECT_EQ(top[13], 100);
    EXPECT_EQ(top[14], 200);
}

TEST_F(Clipboard, OpeningRules) {
    EXPECT_FALSE(EmptyClipboard());
    const char text[] = "x";
    // Refused calls leave this block with the test, which is why one block serves all of them and
    // is freed at the end.
    HGLOBAL loose = Block(text, sizeof text);
    EXPECT_EQ(SetClipboardData(CF_TEXT, loose), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));                  // already open
    EXPECT_EQ(SetClipboardData(CF_TEXT, loose), nullptr);  // not emptied
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, loose), nullptr);  // not a format taken here
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(GetClipboardData(777), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    GlobalFree(loose);

    // A DIB the device layer cannot read still travels with its bytes.
    std::vector<BYTE> odd = SmallDib();
    // Byte 16 is the low byte of biCompression, after 4 + 4 + 4 + 2 + 2 bytes of earlier fields.
    odd[16] = 3;  // BI_BITFIELDS
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_DIB, Block(odd.data(), odd.size())), nullptr);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Bytes(got), odd);
    CloseClipboard();
}

}  // namespace
