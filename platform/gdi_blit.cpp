// Blits with ternary raster operations, and device-independent bitmaps.
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gdi_log.h"
#include "platform/gdi_private.h"

using ly::DCImpl;
using ly::DeviceKind;

namespace {

// Combines source, mask and brush pixels with a destination through ternary raster operations, and
// translates between device-independent bitmaps and 32-bit images. BitBlt and StretchBlt find the
// visible part of their block, let StretchSource build an ARGB32 image of it and pass that to
// RopBlit, which clips and writes. Alpha 0 in that image means there is no source pixel, so the
// destination stays as it was. CopyOpaqueRows and CopyBilevelDib are shortcuts that must give the
// same pixels. A DIB section holds its picture twice, as program-visible bits and as an image,
// kept in step by DibToImage and ImageToDib.
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// COLORREF keeps red in its low byte while QRgb keeps it in bits 16 to 23, so the bytes swap
// places: RGB(255,0,0), which is 0x000000FF, becomes 0xFFFF0000. Alpha is forced to opaque because
// alpha 0 marks a missing pixel in the blit code.
QRgb FromColorref(COLORREF c) {
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
COLORREF ToColorref(QRgb v) { return RGB(qRed(v), qGreen(v), qBlue(v)); }

// Bit i of the code is the result for pattern i&4, source i&2 and destination i&1, so the source
// matters when two entries whose index differs by 2 disagree. 0xCC gives 0x33 against 0x00 and
// uses the source; 0xF0 gives 0x30 against 0x30 and does not.
bool UsesSrc(unsigned c) { return ((c >> 2) & 0x33) != (c & 0x33); }
// The same test for the pattern, whose index bit is 4: the upper and lower halves of the table are
// compared. 0xF0 gives 0xF against 0x0 and uses the brush, 0xCC gives 0xC twice and does not.
bool UsesPat(unsigned c) { return ((c >> 4) & 0x0F) != (c & 0x0F); }

// Bitwise ternary operation CODE (truth table over pattern 0xF0, source 0xCC, destination 0xAA).
std::uint32_t Rop3(unsigned code, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
    // The named cases are shortcuts for the general loop below. Forms such as ~S also set the top
    // byte, so callers must mask the result to 24 bits before adding alpha.
    switch (code) {
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFF;
        case 0xCC:
            return S;
        case 0x88:
            return S & D;
        case 0xEE:
            return S | D;
        case 0x66:
            return S ^ D;
        case 0x33:
            return ~S;
        case 0x44:
            return S & ~D;
        case 0xBB:
            return ~S | D;
        case 0xF0:
            return P;
        case 0x5A:
            return P ^ D;
        case 0x55:
            return ~D;
        case 0xAA:
            return D;
        default:
            break;
    }
    std::uint32_t r = 0;
    // Builds the result as an OR of one AND term for each set bit of the code. For 0x11, bits 0
    // and 4 are set, giving (~P & ~S & ~D) | (P & ~S & ~D), which is ~(S | D).
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        std::uint32_t t = ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
        r |= t;
    }
    return r;
}

// Gives null for an unknown handle, a freed object or an object of another kind. The pointer is
// borrowed: the CGdiObject's shared data owns it, so it must not outlive that object.
ly::BitmapData* BitmapFromHandle(HGDIOBJ h) {
    CGdiObject* o = CGdiObject::FromHandle(h);
    if (!o || !o->Data() || o->Data()->kind != ly::GdiKind::Bitmap) return nullptr;
    return static_cast<ly::BitmapData*>(o->Data().get());
}

// Layout of a packed DIB header and its colour table, checked.
struct DibLayout {
    int width = 0;
    // Positive once parsed; the sign of biHeight survives as topDown.
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    std::int64_t stride = 0;
    // Empty for 24 and 32 bits. It may hold fewer than 2^bpp entries when biClrUsed is small, so
    // lookups have to check the index.
    std::vector<QRgb> palette;
};

// Entries of the colour table that ParseDib reads.
std::uint32_t DibColourCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    // A biClrUsed of 0 stands for a full table, such as 256 entries at 8 bits. A nonzero value is
    // returned as found, however large, and both callers compare it with a limit before using it.
    return h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
}

// Checks a header and fills OUT from it. The length of the caller's buffer is unknown here, so
// biSize bytes and the colour table must be readable; PackedDibBitsOffset establishes that first
// for data from outside. OUT may be partly filled when the result is false.
bool ParseDib(const BITMAPINFO* bmi, UINT usage, DibLayout& out) {
    if (!bmi || usage != DIB_RGB_COLORS) return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // Headers longer than the 40-byte one are accepted; their extra fields are not read, but the
    // colour table is looked for after them.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN || h.biPlanes != 1) return false;
    if (h.biCompression != BI_RGB) return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    std::int64_t w = h.biWidth;
    // Widened before negation, and the product below is taken in 64 bits, since 65535 x 65535
    // would not fit in a 32-bit int.
    std::int64_t hh = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    // Caps a picture at 2^28 pixels, so later int widths, heights and row offsets stay in range;
    // 16384 x 16384 is exactly the limit and passes.
    if (w > 65535 || hh > 65535 || w * hh > (std::int64_t{1} << 28)) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(hh);
    out.topDown = h.biHeight < 0;
    out.bpp = bpp;
    out.stride = DibStride(w, bpp);
    out.palette.clear();
    if (bpp <= 8) {
        std::uint32_t n = DibColourCount(h);
        // More entries than the depth can index is refused, for example 3 entries at 1 bit. This
        // also bounds the loop that reads the table.
        if (n > (1u << bpp)) return false;
        // The table follows biSize bytes, not sizeof(BITMAPINFOHEADER), so bmiColors would point
        // into the header when biSize is above 40.
        const auto* q = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
        for (std::uint32_t i = 0; i < n; ++i)
            out.palette.push_back(qRgb(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
    }
    return true;
}

// Reads one pixel as opaque colour. X must lie in [0, width), which callers check, because nothing
// here guards the row; an index beyond the colour table reads as black.
QRgb DibPixelInRow(const DibLayout& L, const BYTE* row, int x) {
    auto pal = [&](unsigned i) { return i < L.palette.size() ? L.palette[i] : kBlack; };
    switch (L.bpp) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted right by 7 - 2
            // = 5.
            return pal((row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4:
            // Even columns sit in the high half of the byte, odd ones in the low half.
            return pal((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
        case 8:
            return pal(row[x]);
        case 24:
            return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default:
            // Bytes are stored blue, green, red. The fourth byte is not taken as alpha, so such a
            // pixel comes out opaque whatever it holds.
            return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

// Stores pixel X of a DIB row: for 1, 4 and 8 bits VALUE is its colour-table index, for 24 and 32
// bits its colour (the fourth byte of a 32-bit pixel is left as it is).
void PutDibPixel(BYTE* row, int x, int bpp, QRgb value) {
    switch (bpp) {
        case 1: {
            const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            // Changes one bit and keeps the other seven, so neighbouring pixels of the byte
            // survive in whatever order the row is written.
            row[x >> 3] =
                (value & 1) ? static_cast<BYTE>(row[x >> 3] | bit) : static_cast<BYTE>(row[x >> 3] & ~bit);
            break;
        }
        case 4: {
            const BYTE i = static_cast<BYTE>(value & 0xF);
            // Replaces half of the byte: the low half for an odd column, the high half for an even
            // one.
            row[x >> 1] = (x & 1) ? static_cast<BYTE>((row[x >> 1] & 0xF0) | i)
                                  : static_cast<BYTE>((row[x >> 1] & 0x0F) | (i << 4));
            break;
        }
        case 8:
            row[x] = static_cast<BYTE>(value);
            break;
        case 24:
            row[3 * x] = static_cast<BYTE>(qBlue(value));
            row[3 * x + 1] = static_cast<BYTE>(qGreen(value));
            row[3 * x + 2] = static_cast<BYTE>(qRed(value));
            break;
        default:
            row[4 * x] = static_cast<BYTE>(qBlue(value));
            row[4 * x + 1] = static_cast<BYTE>(qGreen(value));
            row[4 * x + 2] = static_cast<BYTE>(qRed(value));
            break;
    }
}

// The source lines [first, end) that destination lines FROM..TO of N reach, when SRCN source
// lines are drawn onto N (any stretch mode; MIRROR counts destination lines from the far end).
std::pair<int, int> SourceSpan(int from, int to, int n, int srcN, bool mirror) {
    // TO is inclusive. Mirroring reflects both ends and swaps them, so that A stays the smaller
    // one.
    const int a = mirror ? n - 1 - to : from, b = mirror ? n - 1 - from : to;
    const int s0 = static_cast<int>(static_cast<std::int64_t>(a) * srcN / n);
    const int last = static_cast<int>(static_cast<std::int64_t>(b) * srcN / n);
    const int s1 = static_cast<int>((static_cast<std::int64_t>(b) + 1) * srcN / n);
    return {s0, std::min(srcN, std::max(last + 1, s1))};
}

// Row of the DIB in memory for line Y counted from the top of the picture.
const BYTE* DibRow(const DibLayout& L, const void* bits, int y) {
    int memRow = L.topDown ? y : L.height - 1 - y;
    return static_cast<const BYTE*>(bits) + memRow * L.stride;
}

}  // namespace

namespace ly {

// Returns an ARGB32 image of PART, a rectangle inside the W x H destination block, holding the
// colours the source contributes there. Positions without source pixels keep alpha 0. A monochrome
// source on a colour destination turns black into the text colour and white into the background
// colour; a colour source on a monochrome one turns SOURCEBK into white and the rest into black,
// or goes through ToMono when SOURCEBK is CLR_INVALID.
QImage StretchSource(const QImage& source, bool sourceMono, COLORREF sourceBk, QRect srcRect, int w, int h,
                     bool mirrorX, bool mirrorY, int stretchMode, const DCImpl& dst, QRect part) {
    const bool dstMono = dst.Mono();
    // A null PART asks for the whole block.
    if (part.isNull()) part = QRect(0, 0, w, h);
    // This offset is valid only when source and destination sizes agree, which both uses below
    // test first.
    const QRect srcPart(srcRect.topLeft() + part.topLeft(), part.size());
    if (source.format() == QImage::Format_Mono) {
        // A bitmap still one bit deep: at its own size and all inside it, the bits go through a
        // colour table of the two colours they stand for; else only the block of it that reaches
        // PART is widened, and sampled below.
        if (w == srcRect.width() && h == srcRect.height() && !mirrorX && !mirrorY &&
            source.rect().contains(srcPart)) {
            QImage piece = source.copy(srcPart);
            // Bit 0 takes entry 0, the text colour, and bit 1 entry 1, the background colour,
            // which is the same rule as in the lambda convert. A monochrome destination needs no
            // recolouring.
            if (!dstMono)
                piece.setColorTable({FromColorref(dst.st.textColour), FromColorref(dst.st.bkColour)});
            return piece.convertToFormat(QImage::Format_ARGB32);
        }
        const auto [x0, x1] = SourceSpan(part.left(), part.right(), w, srcRect.width(), mirrorX);
        const auto [y0, y1] = SourceSpan(part.top(), part.bottom(), h, srcRect.height(), mirrorY);
        const QRect block =
            QRect(srcRect.x() + x0, srcRect.y() + y0, x1 - x0, y1 - y0).intersected(source.rect());
        // The part lies wholly beside the source, so an image of missing pixels is returned and
        // the blit leaves the destination alone.
        if (block.isEmpty()) {
            QImage none(part.size(), QImage::Format_ARGB32);
            none.fill(0);
            return none;
        }
        // The crop is RGB32, so this recursion goes one level deep. Shifting srcRect by the crop's
        // corner while keeping its full size makes the scaling pick the same pixels as it would
        // from the uncropped bitmap.
        return StretchSource(source.copy(block).convertToFormat(QImage::Format_RGB32), sourceMono, sourceBk,
                             srcRect.translated(-block.topLeft()), w, h, mirrorX, mirrorY, stretchMode, dst,
                             part);
    }
    // Same size, same colour terms, all inside the source: a plain copy.
    if (w == srcRect.width() && h == srcRect.height() && !mirrorX && !mirrorY && sourceMono == dstMono &&
        QRect(QPoint(0, 0), source.size()).contains(srcPart) && !source.hasAlphaChannel())
        return source.copy(srcPart).convertToFormat(QImage::Format_ARGB32);
    QImage out(part.size(), QImage::Format_ARGB32);
    if (out.isNull()) return out;
    // Zero is alpha 0, so positions skipped below count as missing source rather than as black.
    out.fill(0);
    const QRgb textC = FromColorref(dst.st.textColour);
    const QRgb bkC = FromColorref(dst.st.bkColour);
    const std::int64_t sw = srcRect.width(), sh = srcRect.height();
    // Only these two modes merge the source pixels that fall on one destination pixel. The others,
    // HALFTONE included, take the first pixel of the group.
    const bool shrinkCombine = (stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK);
    const int srcW = source.width(), srcH = source.height();
    const bool srcAlpha = source.hasAlphaChannel();
    const uchar* srcBits = source.constBits();
    const qsizetype srcBpl = source.bytesPerLine();
    // Source columns of every destination column, worked out once.
    std::vector<int> colFrom(static_cast<size_t>(part.width())), colTo(static_cast<size_t>(part.width()));
    for (int dx = part.left(); dx <= part.right(); ++dx) {
        int rx = mirrorX ? w - 1 - dx : dx;
        // Shrinking 7 columns to 3 gives the groups [0,2), [2,4) and [4,7), with no gap or
        // overlap, because the end of one group uses the same formula as the start of the next. SW
        // is 64-bit, which keeps the product from overflowing.
        int sx0 = srcRect.x() + static_cast<int>(rx * sw / w);
        int sx1 = srcRect.x() + static_cast<int>((rx + 1) * sw / w);
        // When enlarging, start and end can round to the same column, so the group is widened to
        // one pixel.
        if (sx1 <= sx0 || !shrinkCombine) sx1 = sx0 + 1;
        // Clamping leaves from >= to for a column wholly outside the source: a group [-3, -2)
        // becomes from 0, to -2. The pixel loop skips such columns and they stay transparent.
        colFrom[dx - part.left()] = std::max(sx0, 0);
        colTo[dx - part.left()] = std::min(sx1, srcW);
    }
    auto convert = [&](std::uint32_t v) -> QRgb {
        if (sourceMono && !dstMono) return (v == 0) ? textC : bkC;
        if (!sourceMono && dstMono)
            return sourceBk == CLR_INVALID ? FromColorref(ToMono(ToColorref(v)))
                                           : (ToColorref(v) == sourceBk ? kWhite : kBlack);
        return 0xFF000000u | v;
    };
    for (int dy = part.top(); dy <= part.bottom(); ++dy) {
        int ry = mirrorY ? h - 1 - dy : dy;
        int sy0 = srcRect.y() + static_cast<int>(ry * sh / h);
        int sy1 = srcRect.y() + static_cast<int>((ry + 1) * sh / h);
        if (sy1 <= sy0 || !shrinkCombine) sy1 = sy0 + 1;
        sy0 = std::max(sy0, 0);
        sy1 = std::min(sy1, srcH);
        if (sy0 >= sy1) continue;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(dy - part.top()));
        for (int i = 0; i < part.width(); ++i) {
            const int sx0 = colFrom[static_cast<size_t>(i)], sx1 = colTo[static_cast<size_t>(i)];
            if (sx0 >= sx1) continue;
            bool any = false;
            std::uint32_t v = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                const auto* sl = reinterpret_cast<const QRgb*>(srcBits + sy * srcBpl);
                for (int sx = sx0; sx < sx1; ++sx) {
                    // A missing source pixel takes no part in the merge; if the whole group is
                    // missing, the output pixel stays missing as well.
                    if (srcAlpha && qAlpha(sl[sx]) == 0) continue;
                    std::uint32_t p = sl[sx] & 0xFFFFFF;
                    // BLACKONWHITE ANDs, so a black pixel wins over white; WHITEONBLACK ORs, so
                    // white wins. In the other modes the group has one pixel and the merge branch
                    // is not reached.
                    if (!any)
                        v = p;
                    else
                        v = stretchMode == BLACKONWHITE ? (v & p) : (v | p);
                    any = true;
                }
            }
            // Colours are converted after merging, so AND and OR work on the source's own values.
            // Converting first would mix the text and background colours bit by bit.
            if (any) line[i] = convert(v);
        }
    }
    return out;
}

// Applies ROP to the block of SIZE at device point AT. SRC and MASK, when given, have that size
// with their top left pixel belonging to AT. True also covers cases where nothing is to be drawn,
// such as a fully clipped block or a recording device.
bool RopBlit(DCImpl& dst, const QImage* src, QPoint at, QSize size, DWORD rop, const QImage* mask) {
    const unsigned fore = (rop >> 16) & 0xFF;
    // The foreground code is in bits 16 to 23, the background code in bits 24 to 31: 0xAACC0020
    // copies where the mask is white and keeps the destination where it is black. Without a mask
    // the high byte is ignored.
    const unsigned back = mask ? ((rop >> 24) & 0xFF) : fore;
    if (dst.kind == DeviceKind::Recording) return true;
    if (dst.kind == DeviceKind::None) return false;
    const bool needPat = UsesPat(fore) || UsesPat(back);
    // An operation that reads the pattern draws nothing with a null brush.
    if (needPat && dst.st.brush->style == BS_NULL) return true;
    const std::uint32_t P = FromColorref(dst.Colour(dst.st.brush->colour)) & 0xFFFFFF;
    const QRect target(at, size);
    QRegion region = dst.ClipDevice().intersected(target);
    if (region.isEmpty()) return true;
    auto srcAt = [&](int x, int y, bool& valid) -> std::uint32_t {
        valid = true;
        if (!src) return 0;
        QRgb s = reinterpret_cast<const QRgb*>(src->constScanLine(y - at.y()))[x - at.x()];
        // Alpha 0 marks a position StretchSource found no source for. It is reported separately
        // because the colour 0 alone would look like black.
        if (qAlpha(s) == 0) valid = false;
        return s & 0xFFFFFF;
    };
    auto maskAt = [&](int x, int y) -> bool {
        if (!mask) return true;
        QRgb m = reinterpret_cast<const QRgb*>(mask->constScanLine(y - at.y()))[x - at.x()];
        return (m & 0xFFFFFF) != 0;
    };
    if (QImage* img = dst.Pixels()) {
        const int ax = at.x(), ay = at.y();
        for (const QRect& r : region) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
                const auto* sl = src ? reinterpret_cast<const QRgb*>(src->constScanLine(y - ay)) : nullptr;
                const auto* ml = mask ? reinterpret_cast<const QRgb*>(mask->constScanLine(y - ay)) : nullptr;
                // A shortcut for the four common source operations without a mask; it has to agree
                // with the general loop that follows for the same codes.
                if (sl && !ml && (fore == 0xCC || fore == 0x88 || fore == 0xEE || fore == 0x66)) {
                    for (int x = r.left(); x <= r.right(); ++x) {
                        QRgb sv = sl[x - ax];
                        if ((sv >> 24) == 0) continue;
                        switch (fore) {
                            case 0xCC:
                                line[x] = sv | 0xFF000000u;
                                break;
                            case 0x88:
                                line[x] = (sv & line[x]) | 0xFF000000u;
                                break;
                            case 0xEE:
                                line[x] = (sv | line[x]) | 0xFF000000u;
                                break;
                            default:
                                // XOR of two opaque pixels cancels the alpha byte, so it is
                                // cleared and set again.
                                line[x] = ((sv ^ line[x]) & 0xFFFFFF) | 0xFF000000u;
                                break;
                        }
                    }
                    continue;
                }
                for (int x = r.left(); x <= r.right(); ++x) {
                    std::uint32_t S = 0;
                    if (sl) {
                        QRgb sv = sl[x - ax];
                        if ((sv >> 24) == 0) continue;
                        S = sv & 0xFFFFFF;
                    }
                    // A black mask pixel selects the background operation, anything else the
                    // foreground one.
                    unsigned code = (ml && (ml[x - ax] & 0xFFFFFF) == 0) ? back : fore;
                    // The destination goes in without its alpha and comes out opaque, since the
                    // complements in Rop3 would otherwise disturb the top byte.
                    line[x] = 0xFF000000u | (Rop3(code, P, S, line[x] & 0xFFFFFF) & 0xFFFFFF);
                }
            }
        }
        // Pixels were written behind the bitmap's back, so it has to be told; the other direct
        // writers to a selected bitmap end the same way.
        dst.st.bitmap->Written();
        return true;
    }
    // Painter devices (a window, a printer): the destination cannot be read, so the common
    // operations map onto composition modes; the others assume white paper below.
    QPainter* p = dst.Begin(false);
    if (!p) return false;
    // AT is already in device units, so a transform left on the painter would shift the picture a
    // second time.
    p->resetTransform();
    if (src && !mask && fore == 0xCC) {
        // A copy: the source's pixels are already what lands (transparent where it has none).
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(at, *src, QRect(QPoint(0, 0), size));
        return true;
    }
    const bool printer = dst.kind == DeviceKind::Printer;
    QImage out(size, QImage::Format_ARGB32);
    out.fill(0);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    const bool simple = !mask;
    bool dropWhite = false;
    if (simple && fore == 0x88) {
        // On screen the painter does the AND itself. A printer gets plain painting instead, where
        // a white source pixel must be left out: white AND paper is the paper, and painting it
        // would cover what was printed before.
        mode = QPainter::RasterOp_SourceAndDestination;
        dropWhite = printer;
    } else if (simple && fore == 0xEE) {
        mode = QPainter::RasterOp_SourceOrDestination;
    } else if (simple && (fore == 0x66 || fore == 0x5A || fore == 0x55)) {
        // Inverting needs the existing pixels, which a printer cannot give back, so these
        // operations are passed over and reported as done.
        if (printer) return true;
        mode = QPainter::RasterOp_SourceXorDestination;
    }
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            bool valid;
            std::uint32_t S = srcAt(x + at.x(), y + at.y(), valid);
            if (!valid) continue;
            unsigned code = maskAt(x + at.x(), y + at.y()) ? fore : back;
            std::uint32_t v;
            // With a raster composition mode the painter combines with the destination, so the
            // image carries just the other operand: the source for AND, OR and 0x66, the brush for
            // 0x5A, and all ones for 0x55, because XOR with white inverts.
            if (mode == QPainter::RasterOp_SourceAndDestination ||
                mode == QPainter::RasterOp_SourceOrDestination)
                v = S;
            else if (mode == QPainter::RasterOp_SourceXorDestination)
                v = fore == 0x66 ? S : fore == 0x5A ? P : 0xFFFFFF;
            else
                v = Rop3(code, P, S, 0xFFFFFF);
            // Codes without a composition mode were worked out against white, D = 0xFFFFFF, and
            // are painted over: 0x11, ~(S | D), therefore comes out black wherever the source has
            // a pixel.
            v &= 0xFFFFFF;
            if (dropWhite && v == 0xFFFFFF) continue;
            line[x] = 0xFF000000u | v;
        }
    }
    if (printer) mode = QPainter::CompositionMode_SourceOver;
    p->setCompositionMode(mode);
    p->drawImage(at, out);
    return true;
}

}  // namespace ly

namespace {

// The part of a W x H block at device point AT that the clip lets through, in block coordinates.
QRect VisiblePart(const DCImpl& d, QPoint at, int w, int h) {
    QRect block(at, QSize(w, h));
    // For a printer the whole block is prepared, without looking at the clip.
    if (d.kind == DeviceKind::Printer) return QRect(0, 0, w, h);
    // The clip's bounding box is enough here, as RopBlit applies the exact region later. A 100 x
    // 50 block at (10,10) under the clip box (0,0)-(60,40) gives x 0, y 0, 50 x 30. An empty
    // result means nothing is visible, and callers treat that as success.
    return d.ClipDevice().boundingRect().intersected(block).translated(-at);
}

// The pixels and colour terms of a source device context, or false when it has none.
bool SourceOf(CDC* src, QImage*& img, bool& mono, COLORREF& bk) {
    if (!src) return false;
    DCImpl& s = src->Impl();
    // A monochrome bitmap one bit deep is read as it is (StretchSource knows that form).
    img = s.kind == DeviceKind::Memory && s.st.bitmap ? s.st.bitmap->Packed() : nullptr;
    // Falls back to the 32-bit pixels when there is no one-bit form. The image is borrowed from
    // the source device context, not copied.
    if (!img) img = s.Pixels();
    if (!img) return false;
    mono = s.Mono();
    // The source's background colour decides which pixels become white on a monochrome
    // destination.
    bk = s.st.bkColour;
    return true;
}

// A plain copy of the colour pixels SOURCE (the device block SOURCERECT) to device point AT of
// DST, both opaque 32-bit images: whole rows at a time, with the pixels RopBlit would give one at
// a time. False (nothing done) for any other case.
bool CopyOpaqueRows(DCImpl& dst, const QImage& source, bool sourceMono, QRect sourceRect, QPoint at) {
    if (sourceMono || dst.Mono() || source.format() != QImage::Format_RGB32) return false;
    // Positions outside the source must stay untouched on the destination, which a plain row copy
    // cannot express, so a block that sticks out is left to the general path.
    if (!QRect(QPoint(0, 0), source.size()).contains(sourceRect)) return false;
    QImage* out = dst.Pixels();
    // A bitmap copied onto itself is refused. Moving it down one line would write row 1 from row 0
    // and then read the changed row 1 for row 2; the general path takes its source pixels into a
    // separate image first.
    if (!out || out == &source || out->format() != QImage::Format_RGB32) return false;
    const QRegion region = dst.ClipDevice().intersected(QRect(at, sourceRect.size()) & out->rect());
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from =
                reinterpret_cast<const QRgb*>(source.constScanLine(sourceRect.top() + y - at.y()));
            auto* to = reinterpret_cast<QRgb*>(out->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                to[x] = from[sourceRect.left() + x - at.x()] | 0xFF000000u;
        }
    dst.st.bitmap->Written();
    return true;
}

}  // namespace

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("PatBlt", x, y, width, height, ly::RopText(rop)));
    // A negative extent runs leftwards from x: x = 10 with width -4 becomes x = 6 with width 4,
    // covering columns 6 to 9.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    // There is no source here, so an operation whose result depends on one fails, even for an
    // empty block.
    if (UsesSrc((rop >> 16) & 0xFF)) return FALSE;
    if (width == 0 || height == 0) return TRUE;
    return ly::RopBlit(d, nullptr, d.ToDevice(x, y), QSize(width, height), rop, nullptr) ? TRUE : FALSE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("BitBlt", x, y, width, height, xSrc, ySrc, ly::RopText(rop)));
    // Without a source term SRC is not looked at and may be null. This comes before the size test,
    // so a negative size with such an operation follows PatBlt's rule and is flipped.
    if (!UsesSrc((rop >> 16) & 0xFF)) return PatBlt(x, y, width, height, rop);
    // An empty block succeeds; a negative size fails here, where StretchBlt would mirror.
    if (width <= 0 || height <= 0) return width == 0 || height == 0 ? TRUE : FALSE;
    // A recording device returns before the source is examined, so the call succeeds whatever SRC
    // is.
    if (d.kind == DeviceKind::Recording) return TRUE;
    QImage* img;
    bool mono;
    COLORREF bk;
    if (!SourceOf(src, img, mono, bk)) return FALSE;
    // Source coordinates go through the source's own origins, not those of the destination.
    QRect sr(src->Impl().ToDevice(xSrc, ySrc), QSize(width, height));
    QRect part = VisiblePart(d, d.ToDevice(x, y), width, height);
    if (part.isEmpty()) return TRUE;
    if (rop == SRCCOPY && CopyOpaqueRows(d, *img, mono, sr, d.ToDevice(x, y))) return TRUE;
    // At equal size there is nothing to merge, so the stretch mode is fixed. The result is a
    // separate image, which lets source and destination be the same bitmap with overlapping
    // blocks.
    QImage s = ly::StretchSource(*img, mono, bk, sr, width, height, false, false, COLORONCOLOR, d, part);
    return ly::RopBlit(d, &s, d.ToDevice(x, y) + part.topLeft(), part.size(), rop, nullptr) ? TRUE : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
    DCImpl& d = *m_impl;
    if (d.log)
        d.Log(ly::Call("StretchBlt", x, y, width, height, xSrc, ySrc, srcWidth, srcHeight, ly::RopText(rop)));
    if (!UsesSrc((rop >> 16) & 0xFF)) return PatBlt(x, y, width, height, rop);
    // The picture is mirrored when exactly one of the two extents is negative; two negative signs
    // cancel. This must be read before the signs are removed below.
    bool mirrorX = (width < 0) != (srcWidth < 0);
    bool mirrorY = (height < 0) != (srcHeight < 0);
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    if (srcWidth < 0) xSrc += srcWidth, srcWidth = -srcWidth;
    if (srcHeight < 0) ySrc += srcHeight, srcHeight = -srcHeight;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
    // The product is taken in 64 bits and limited to 2^28 destination pixels, as for DIBs.
    if (static_cast<std::int64_t>(width) * height > (std::int64_t{1} << 28)) return FALSE;
    if (d.kind == DeviceKind::Recording) return TRUE;
    QImage* img;
    bool mono;
    COLORREF bk;
    if (!SourceOf(src, img, mono, bk)) return FALSE;
    QRect sr(src->Impl().ToDevice(xSrc, ySrc), QSize(srcWidth, srcHeight));
    QRect part = VisiblePart(d, d.ToDevice(x, y), width, height);
    if (part.isEmpty()) return TRUE;
    QImage s =
        ly::StretchSource(*img, mono, bk, sr, width, height, mirrorX, mirrorY, d.st.stretchMode, d, part);
    // PART is in block coordinates, so its corner is added to the block's device position.
    return ly::RopBlit(d, &s, d.ToDevice(x, y) + part.topLeft(), part.size(), rop, nullptr) ? TRUE : FALSE;
}

BOOL CDC::MaskBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, CBitmap& mask, int xMask,
                  int yMask, DWORD rop) {
    DCImpl& d = *m_impl;
    if (d.log)
        d.Log(ly::Call("MaskBlt", x, y, width, height, xSrc, ySrc, xMask, yMask, ly::RopText(rop & 0xFFFFFF),
                       static_cast<unsigned>(rop >> 24)));
    if (width <= 0 || height <= 0) return width == 0 || height == 0 ? TRUE : FALSE;
    if (d.kind == DeviceKind::Recording) return TRUE;
    ly::BitmapData* md = BitmapFromHandle(mask.GetSafeHandle());
    // The mask has to be a monochrome bitmap; a colour bitmap or a freed handle fails.
    if (!md || !md->mono) return FALSE;
    // Pending drawing has to reach the mask's image before its pixels are read.
    md->Flush();
    QImage m(width, height, QImage::Format_RGB32);
    // Positions beyond the mask's edges stay white, so the foreground operation applies there.
    m.fill(Qt::white);
    const QImage& mi = md->Image();
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) {
            int mx = xMask + xx, my = yMask + yy;
            if (mx >= 0 && my >= 0 && mx < mi.width() && my < mi.height())
                m.setPixel(xx, yy, mi.pixel(mx, my));
        }
    // The source is needed if either operation reads it. When neither does, SRC may be null.
    const bool usesSrc = UsesSrc((rop >> 16) & 0xFF) || UsesSrc((rop >> 24) & 0xFF);
    QImage s;
    if (usesSrc) {
        QImage* img;
        bool mono;
        COLORREF bk;
        if (!SourceOf(src, img, mono, bk)) return FALSE;
        QRect sr(src->Impl().ToDevice(xSrc, ySrc), QSize(width, height));
        s = ly::StretchSource(*img, mono, bk, sr, width, height, false, false, COLORONCOLOR, d, QRect());
    }
    return ly::RopBlit(d, usesSrc ? &s : nullptr, d.ToDevice(x, y), QSize(width, height), rop, &m) ? TRUE
                                                                                                   : FALSE;
}

// ---- device-independent bitmaps

namespace {

// Copies COUNT bits (most significant first) from bit FROMX of FROM, FROMBYTES long (bits outside
// read as 0), to bit TOX of TO: a 0 bit lands as ZERO, a 1 bit as ONE.
void CopyBitRun(const BYTE* from, int fromBytes, int fromX, uchar* to, int toX, int count, bool zero,
                bool one) {
    // Two masks encode the four mappings. Zero to 0 and one to 1 keeps the bits, the reverse keeps
    // and flips them, and equal targets drop the source and leave a constant: both 1 gives keep 0,
    // flip 0xFF, hence all ones.
    const unsigned keep = zero != one ? 0xFFu : 0u, flip = zero ? 0xFFu : 0u;
    // Fetches eight bits starting at a bit position by shifting a pair of bytes: bit 5 takes the
    // last three bits of byte 0 and the first five of byte 1. The position may be before or after
    // the row, where bits read as 0.
    auto eight = [&](int bit) -> unsigned {
        const int q = bit >> 3, shift = bit & 7;
        const unsigned hi = q >= 0 && q < fromBytes ? from[q] : 0u;
        const unsigned lo = q + 1 >= 0 && q + 1 < fromBytes ? from[q + 1] : 0u;
        return (((hi << 8) | lo) << shift) >> 8 & 0xFFu;
    };
    const int end = toX + count;
    // Goes over the destination bytes the run touches. COUNT must be at least 1, which the caller
    // ensures by testing x0 <= x1.
    for (int b = toX >> 3; b <= (end - 1) >> 3; ++b) {
        const int first = std::max(toX, b * 8) - b * 8, stop = std::min(end, b * 8 + 8) - b * 8;
        // Limits the write to the run's own bits. With toX = 3 and count = 10 the masks are 0x1F
        // for byte 0 and 0xF8 for byte 1, five bits in each.
        const unsigned mask = (0xFFu >> first) & (0xFF00u >> stop);
        // The source position belongs to bit 0 of the destination byte, so it can lie before FROMX
        // in the first byte; the mask drops those surplus bits.
        const unsigned v = ((keep ? eight(fromX + b * 8 - toX) : 0u) & keep) ^ flip;
        to[b] = static_cast<uchar>((to[b] & ~mask) | (v & mask));
    }
}

// Whether a bit of ROW in [FROM, TO) is ONE; ROW has a byte to spare after bit TO.
bool AnyBitIs(const BYTE* row, int from, int to, bool one) {
    for (int b = from; b < to; b += 8) {
        const int q = b >> 3;
        // The eight bits from position b span two bytes, which is why row[q + 1] must exist even
        // at the end of the row.
        const unsigned v = ((static_cast<unsigned>(row[q]) << 8 | row[q + 1]) << (b & 7)) >> 8;
        // In the last step just the remaining bits count: with 3 left the mask is 0xE0. Padding
        // bits after TO are therefore not examined.
        const unsigned mask = (0xFF00u >> std::min(8, to - b)) & 0xFFu;
        if ((one ? v : ~v) & mask) return true;
    }
    return false;
}

// A one-bit picture drawn with SRCCOPY into a memory bitmap under a rectangular clip: the pixels
// are written straight from the rows, as the general path would write them (at its own size a
// copy; smaller or larger, each pixel from its block of the picture by the stretch mode). False
// when the case is not that one.
bool CopyBilevelDib(DCImpl& d, const DibLayout& L, const void* bits, QPoint at, int xSrc, int top,
                    int srcWidth, int srcHeight, int destWidth, int destHeight) {
    if (L.bpp != 1) return false;
    // A monochrome bitmap still one bit deep takes the bits as bits.
    QImage* packed = d.kind == DeviceKind::Memory && d.st.bitmap ? d.st.bitmap->Packed() : nullptr;
    QImage* img = packed ? packed : d.Pixels();
    if (!img || (!packed && img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32))
        return false;
    const QRect target(at, QSize(destWidth, destHeight));
    const QRegion region = d.ClipDevice().intersected(target);
    // A clip of several rectangles goes to the general path. An empty region passes, and the loops
    // below then have nothing to do.
    if (region.rectCount() > 1) return false;
    const QRect r = region.boundingRect().intersected(img->rect());
    // A missing table entry is black, as in DibPixelInRow, so both paths agree on short tables.
    const QRgb c0 = 0xFFFFFF & (L.palette.size() > 0 ? L.palette[0] : kBlack);
    const QRgb c1 = 0xFFFFFF & (L.palette.size() > 1 ? L.palette[1] : kBlack);
    const int mode = d.st.stretchMode;
    const bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
    // The colour of a block that holds both kinds of bit, merged as StretchSource does it: with
    // black and white entries, BLACKONWHITE gives black and WHITEONBLACK gives white.
    const QRgb mixed = mode == BLACKONWHITE ? (c0 & c1) : (c0 | c1);
    // On a monochrome destination colours go through ToMono, matching the CLR_INVALID that
    // StretchDIBits passes on the general path.
    auto shown = [&](QRgb v) {
        return d.Mono() ? FromColorref(ly::ToMono(ToColorref(v))) : (0xFF000000u | v);
    };
    const QRgb colours[3] = {shown(c0), shown(c1), shown(mixed)};
    const bool whiteBit[3] = {colours[0] == kWhite, colours[1] == kWhite, colours[2] == kWhite};
    if (destWidth == srcWidth && destHeight == srcHeight) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int py = top + (y - target.top());
            if (py < 0 || py >= L.height) continue;
            const BYTE* row = DibRow(L, bits, py);
            // Picture column 0 lands at target.left() - xSrc. With target.left() = 20 and xSrc =
            // -4 that is column 24, so columns 20 to 23 have no source and stay unchanged.
            const int x0 = std::max(r.left(), target.left() - xSrc);
            const int x1 = std::min(r.right(), target.left() - xSrc + L.width - 1);
            if (packed) {
                if (x0 <= x1)
                    CopyBitRun(row, (L.width + 7) / 8, xSrc + (x0 - target.left()), packed->scanLine(y), x0,
                               x1 - x0 + 1, whiteBit[0], whiteBit[1]);
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                const int px = xSrc + (x - target.left());
                line[x] = colours[(row[px >> 3] >> (7 - (px & 7))) & 1];
            }
        }
        d.st.bitmap->Written();
        return true;
    }
    // The block of picture columns of every visible column, inside the picture.
    const std::int64_t sw = srcWidth, sh = srcHeight;
    std::vector<int> from(static_cast<std::size_t>(std::max(0, r.width()))), to(from.size());
    for (int x = r.left(); x <= r.right(); ++x) {
        const std::int64_t rx = x - target.left();
        // The same rounding as in StretchSource. A different formula would make the result depend
        // on which path was taken, for instance on the shape of the clip.
        int s0 = static_cast<int>(rx * sw / destWidth), s1 = static_cast<int>((rx + 1) * sw / destWidth);
        if (s1 <= s0 || !combine) s1 = s0 + 1;
        from[static_cast<std::size_t>(x - r.left())] = std::max(xSrc + s0, 0);
        to[static_cast<std::size_t>(x - r.left())] = std::min(xSrc + s1, L.width);
    }
    const auto rowBytes = static_cast<std::size_t>((L.width + 7) / 8);
    // Folding the rows first means a block is tested once per column group instead of once per row
    // and column.
    std::vector<BYTE> anyOne(rowBytes + 1), allOne(rowBytes + 1);  // a spare byte for AnyBitIs
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::int64_t ry = y - target.top();
        int r0 = static_cast<int>(ry * sh / destHeight), r1 = static_cast<int>((ry + 1) * sh / destHeight);
        if (r1 <= r0 || !combine) r1 = r0 + 1;
        r0 = std::max(top + r0, 0);
        r1 = std::min(top + r1, L.height);
        // These lines lie outside the picture, so the destination row is left as it is.
        if (r0 >= r1) continue;
        // The block's rows folded into one: a bit of anyOne is set where some row has a 1 bit,
        // of allOne where every row has.
        std::memcpy(anyOne.data(), DibRow(L, bits, r0), rowBytes);
        std::memcpy(allOne.data(), anyOne.data(), rowBytes);
        for (int py = r0 + 1; py < r1; ++py) {
            const BYTE* row = DibRow(L, bits, py);
            for (std::size_t i = 0; i < rowBytes; ++i) {
                anyOne[i] |= row[i];
                allOne[i] &= row[i];
            }
        }
        uchar* bitLine = packed ? packed->scanLine(y) : nullptr;
        auto* line = packed ? nullptr : reinterpret_cast<QRgb*>(img->scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const int p0 = from[static_cast<std::size_t>(x - r.left())],
                      p1 = to[static_cast<std::size_t>(x - r.left())];
            if (p0 >= p1) continue;
            const bool set = AnyBitIs(anyOne.data(), p0, p1, true);
            const bool clear = AnyBitIs(allOne.data(), p0, p1, false);
            // Selects the colour: 2 for a block with both bits, 1 for ones alone, 0 for zeros
            // alone. A block of the bits 1 and 0 is set and clear, hence 2. Without merging a
            // block is one pixel, so 2 cannot occur.
            const int k = set && clear ? 2 : set ? 1 : 0;
            if (bitLine) {
                const auto bit = static_cast<uchar>(0x80 >> (x & 7));
                bitLine[x >> 3] = whiteBit[k] ? (bitLine[x >> 3] | bit) : (bitLine[x >> 3] & ~bit);
            } else {
                line[x] = colours[k];
            }
        }
    }
    d.st.bitmap->Written();
    return true;
}

}  // namespace

// Returns the source height without its sign when drawn or when nothing was visible, 0 for an
// empty rectangle, and GDI_ERROR for an unknown device context, an unusable header, an oversized
// block or a failed blit.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bmi, UINT usage,
                  DWORD rop) {
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc) return static_cast<int>(GDI_ERROR);
    DCImpl& d = dc->Impl();
    if (d.log)
        d.Log(ly::Call("StretchDIBits", xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                       ly::RopText(rop)));
    DibLayout L;
    if (!bits || !ParseDib(bmi, usage, L)) return static_cast<int>(GDI_ERROR);
    bool mirrorX = (destWidth < 0) != (srcWidth < 0);
    bool mirrorY = (destHeight < 0) != (srcHeight < 0);
    if (destWidth < 0) xDest += destWidth, destWidth = -destWidth;
    if (destHeight < 0) yDest += destHeight, destHeight = -destHeight;
    if (srcWidth < 0) xSrc += srcWidth, srcWidth = -srcWidth;
    if (srcHeight < 0) ySrc += srcHeight, srcHeight = -srcHeight;
    if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;
    if (static_cast<std::int64_t>(destWidth) * destHeight > (std::int64_t{1} << 28) ||
        static_cast<std::int64_t>(srcWidth) * srcHeight > (std::int64_t{1} << 28))
        return static_cast<int>(GDI_ERROR);
    // Reached after the header and size checks, so a recording device still reports an unusable
    // DIB.
    if (d.kind == DeviceKind::Recording) return srcHeight;
    // The source rectangle, in rows from the top of the picture (a bottom-up DIB counts ySrc
    // from its bottom line).
    const int top = L.topDown ? ySrc : L.height - ySrc - srcHeight;
    QRect part = VisiblePart(d, d.ToDevice(xDest, yDest), destWidth, destHeight);
    if (part.isEmpty()) return srcHeight;
    if (rop == SRCCOPY && !mirrorX && !mirrorY &&
        CopyBilevelDib(d, L, bits, d.ToDevice(xDest, yDest), xSrc, top, srcWidth, srcHeight, destWidth,
                       destHeight))
        return srcHeight;
    // Only the source rows and columns that reach the visible part are converted.
    auto [sx0, sx1] = SourceSpan(part.left(), part.right(), destWidth, srcWidth, mirrorX);
    auto [sy0, sy1] = SourceSpan(part.top(), part.bottom(), destHeight, srcHeight, mirrorY);
    QImage srcImg(sx1 - sx0, sy1 - sy0, QImage::Format_ARGB32);
    if (srcImg.isNull()) return static_cast<int>(GDI_ERROR);
    // Source positions outside the picture stay transparent and do not reach the destination.
    srcImg.fill(0);
    for (int y = sy0; y < sy1; ++y) {
        int py = top + y;
        if (py < 0 || py >= L.height) continue;
        const BYTE* row = DibRow(L, bits, py);
        auto* line = reinterpret_cast<QRgb*>(srcImg.scanLine(y - sy0));
        for (int x = sx0; x < sx1; ++x) {
            int px = xSrc + x;
            if (px < 0 || px >= L.width) continue;
            line[x - sx0] = DibPixelInRow(L, row, px);
        }
    }
    // The rectangle keeps its full size but starts at minus the trimmed amount: with sx0 = 40,
    // source column 45 is read from column 5 of srcImg. Scaling thus works as if the whole source
    // had been converted.
    QImage s = ly::StretchSource(srcImg, false, CLR_INVALID, QRect(-sx0, -sy0, srcWidth, srcHeight),
                                 destWidth, destHeight, mirrorX, mirrorY, d.st.stretchMode, d, part);
    if (!ly::RopBlit(d, &s, d.ToDevice(xDest, yDest) + part.topLeft(), part.size(), rop, nullptr))
        return static_cast<int>(GDI_ERROR);
    return srcHeight;
}

// Draws a picture that may arrive in bands: BITS holds LINES rows beginning with line startScan,
// while the rectangle refers to the whole picture. Rows outside the band stay transparent, so
// successive calls with the same rectangle complete the picture without erasing earlier bands.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc) return 0;
    DCImpl& d = dc->Impl();
    if (d.log)
        d.Log(ly::Call("SetDIBitsToDevice", xDest, yDest, width, height, xSrc, ySrc, startScan, lines));
    DibLayout L;
    if (!bits || !ParseDib(bmi, usage, L)) return 0;
    if (width == 0 || height == 0 || width > 65535 || height > 65535) return 0;
    if (d.kind == DeviceKind::Recording) return static_cast<int>(lines);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    QImage srcImg(w, h, QImage::Format_ARGB32);
    srcImg.fill(0);
    const std::int64_t bandStart = startScan, bandEnd = static_cast<std::int64_t>(startScan) + lines;
    for (int j = 0; j < h; ++j) {
        // Line number in the DIB's own order (from the bottom for bottom-up pictures).
        std::int64_t lineNo =
            L.topDown ? static_cast<std::int64_t>(ySrc) + j : static_cast<std::int64_t>(ySrc) + (h - 1 - j);
        if (lineNo < bandStart || lineNo >= bandEnd || lineNo < 0 || lineNo >= L.height) continue;
        const BYTE* row = static_cast<const BYTE*>(bits) + (lineNo - bandStart) * L.stride;
        auto* line = reinterpret_cast<QRgb*>(srcImg.scanLine(j));
        for (int x = 0; x < w; ++x) {
            int px = xSrc + x;
            if (px < 0 || px >= L.width) continue;
            line[x] = DibPixelInRow(L, row, px);
        }
    }
    QImage s = ly::StretchSource(srcImg, false, CLR_INVALID, QRect(0, 0, w, h), w, h, false, false,
                                 COLORONCOLOR, d, QRect());
    if (!ly::RopBlit(d, &s, d.ToDevice(xDest, yDest), QSize(w, h), SRCCOPY, nullptr)) return 0;
    return static_cast<int>(lines);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi,
              UINT usage) {
    ly::BitmapData* bd = BitmapFromHandle(bitmap);
    DibLayout L;
    if (!bd || !bits || !ParseDib(bmi, usage, L)) return 0;
    // Earlier drawing must be finished first, or it could land on top of the new pixels.
    bd->Flush();
    QImage& img = bd->Image();
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        std::int64_t lineNo = static_cast<std::int64_t>(startScan) + i;
        // Line numbers only grow, so the first one past the picture or the bitmap ends the loop;
        // the return value counts the rows really stored.
        if (lineNo >= L.height || lineNo >= img.height()) break;
        // Bottom-up lines are counted from the bitmap's lowest row, so a DIB shorter than the
        // bitmap fills its lower part.
        int y = L.topDown ? static_cast<int>(lineNo) : img.height() - 1 - static_cast<int>(lineNo);
        if (y < 0 || y >= img.height()) continue;
        const BYTE* row = static_cast<const BYTE*>(bits) + static_cast<std::int64_t>(i) * L.stride;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        int w = std::min(L.width, img.width());
        for (int x = 0; x < w; ++x) {
            QRgb v = DibPixelInRow(L, row, x);
            // A monochrome bitmap must hold nothing but black and white, so colours are reduced on
            // the way in.
            line[x] = bd->mono ? FromColorref(ly::ToMono(ToColorref(v))) : (0xFF000000u | v);
        }
        ++copied;
    }
    bd->Written();
    return copied;
}

// Without BITS it describes the bitmap and returns its height; with BITS it writes up to LINES
// rows from startScan and returns how many. The output form follows the caller's header, whose
// width and absolute height must match the bitmap.
int GetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
    ly::BitmapData* bd = BitmapFromHandle(bitmap);
    if (!bd || !bmi || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    bd->Flush();
    const QImage& img = bd->Image();
    if (!bits) {
        // A depth of 0 asks for the bitmap's own format. With a depth given, the caller's header
        // is kept and just the image size is worked out.
        if (h.biBitCount == 0) {
            h.biWidth = img.width();
            h.biHeight = img.height();
            h.biPlanes = 1;
            h.biBitCount = bd->mono ? 1 : 32;
            h.biCompression = BI_RGB;
            h.biClrUsed = 0;
            h.biClrImportant = 0;
        }
        std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
        // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which makes 32 bytes
        // per row.
        h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * rows);
        return img.height();
    }
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
    if (h.biCompression != BI_RGB || h.biWidth != img.width()) return 0;
    std::int64_t absH = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    if (absH != img.height()) return 0;
    const bool topDown = h.biHeight < 0;
    if (bpp <= 8) {
        int n = 1 << bpp;
        for (int i = 0; i < n; ++i) {
            int g = bpp == 1 ? (i ? 255 : 0) : i;
            // The table is written past the single declared entry, so the caller's BITMAPINFO
            // needs room for 2 entries at 1 bit or 256 at 8 bits.
            bmi->bmiColors[i] = RGBQUAD{BYTE(g), BYTE(g), BYTE(g), 0};
        }
        h.biClrUsed = 0;
    }
    const std::int64_t stride = DibStride(img.width(), bpp);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        std::int64_t lineNo = static_cast<std::int64_t>(startScan) + i;
        if (lineNo >= img.height()) break;
        int y = topDown ? static_cast<int>(lineNo) : img.height() - 1 - static_cast<int>(lineNo);
        BYTE* row = static_cast<BYTE*>(bits) + static_cast<std::int64_t>(i) * stride;
        // Clears the padding and the fourth byte of 32-bit pixels, which PutDibPixel leaves alone.
        std::memset(row, 0, static_cast<size_t>(stride));
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb v = line[x];
            QRgb value = v;
            if (bpp == 1) value = ly::ToMono(ToColorref(v)) == 0xFFFFFF ? 1 : 0;  // black and white table
            if (bpp == 8) value = static_cast<QRgb>(qGray(v));                    // the grey table
            PutDibPixel(row, x, bpp, value);
        }
        ++copied;
    }
    // The size of the complete picture, even when fewer lines were copied.
    h.biSizeImage = static_cast<DWORD>(stride * absH);
    return copied;
}

namespace ly {

std::size_t PackedDibBitsOffset(const void* data, std::size_t available) {
    BITMAPINFOHEADER h;
    if (!data || available < sizeof h) return 0;
    // Works on a copy of the header, as DATA need not be aligned for its fields.
    std::memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof h || h.biSize > available) return 0;
    if (h.biBitCount > 8 && h.biBitCount != 24 && h.biBitCount != 32) return 0;
    const std::uint64_t colours = DibColourCount(h);
    // Limits the count before it enters the size sum; ParseDib later applies the tighter limit for
    // the depth.
    if (colours > 256) return 0;
    const std::uint64_t bits = h.biSize + colours * sizeof(RGBQUAD);
    // Header and table must be inside the buffer before ParseDib runs, because ParseDib reads the
    // table without knowing the length. For a 40-byte header with two colours the offset is 40 + 2
    // x 4 = 48.
    if (bits > available) return 0;
    DibLayout L;
    if (!ParseDib(static_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS, L)) return 0;
    // The subtraction cannot wrap, since bits <= available was just checked.
    if (static_cast<std::uint64_t>(L.stride) * static_cast<std::uint64_t>(L.height) > available - bits)
        return 0;
    return static_cast<std::size_t>(bits);
}

}  // namespace ly

// ---- DIB sections

namespace ly {

// Brings the program's writes to a DIB section's bits into the drawing image. Nothing reports such
// writes, so the bits are compared with the shadow, the copy taken at the last exchange, and equal
// contents skip the conversion.
void BitmapData::DibToImage() {
    if (!dib || (dib->bits == dib->shadow && !own.isNull())) return;
    DibStore& d = *dib;
    DibLayout L;
    L.width = d.width;
    L.height = d.height;
    L.topDown = d.topDown;
    L.bpp = d.bpp;
    L.stride = d.stride;
    L.palette = d.palette;
    for (int y = 0; y < d.height; ++y) {
        const BYTE* row = DibRow(L, d.bits.data(), y);
        auto* line = reinterpret_cast<QRgb*>(own.scanLine(y));
        for (int x = 0; x < d.width; ++x) line[x] = 0xFF000000u | DibPixelInRow(L, row, x);
    }
    // Records the state now shown by the image, so the next call can tell whether the program
    // wrote again.
    d.shadow = d.bits;
}

// The other direction: stores what was drawn in the image into the bits the program sees, choosing
// the nearest table entry at 8 bits and below.
void BitmapData::ImageToDib() {
    if (!dib) return;
    DibStore& d = *dib;
    // Remembers the chosen entry per colour, so the table is searched once for each distinct
    // colour and not for each pixel.
    std::unordered_map<QRgb, BYTE> nearest;
    auto index = [&](QRgb v) -> BYTE {
        auto it = nearest.find(v);
        if (it != nearest.end()) return it->second;
        BYTE best = 0;
        long bestDist = -1;
        for (size_t i = 0; i < d.palette.size(); ++i) {
            long dr = qRed(v) - qRed(d.palette[i]), dg = qGreen(v) - qGreen(d.palette[i]),
                 db = qBlue(v) - qBlue(d.palette[i]);
            long dist = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lower index on a tie. For grey 100 against black and
            // white, the squared distances are 30000 and 72075, so black is chosen.
            if (bestDist < 0 || dist < bestDist) bestDist = dist, best = static_cast<BYTE>(i);
        }
        nearest[v] = best;
        return best;
    };
    for (int y = 0; y < d.height; ++y) {
        int memRow = d.topDown ? y : d.height - 1 - y;
        BYTE* row = d.bits.data() + memRow * d.stride;
        const auto* line = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        for (int x = 0; x < d.width; ++x) {
            const QRgb v = line[x] & 0xFFFFFF;
            PutDibPixel(row, x, d.bpp, d.bpp <= 8 ? index(v) : v);
        }
    }
    // Without this, DibToImage would take these writes for the program's own and convert the
    // reduced colours back into the image.
    d.shadow = d.bits;
}

namespace {
// Guards the table below; code that touches HandleOwned must hold it.
std::mutex g_ownedMutex;
// Owns the CBitmap objects behind handles from CreateDIBSection, whose callers get a bare handle
// and have no C++ object to keep alive.
std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>& HandleOwned() {
    static std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> owned;
    return owned;
}
}  // namespace

bool ReleaseHandleOwned(HGDIOBJ h) {
    // Declared outside the locked block so the object is destroyed after the mutex is released,
    // and its destructor does not run under the lock.
    std::unique_ptr<CGdiObject> gone;
    {
        std::lock_guard<std::mutex> lock(g_ownedMutex);
        auto it = HandleOwned().find(h);
        // False says the handle is not owned here, which leaves its release to the caller.
        if (it == HandleOwned().end()) return false;
        gone = std::move(it->second);
        HandleOwned().erase(it);
    }
    return true;
}

}  // namespace ly

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bits, void* section, DWORD) {
    // Cleared first, so that a failure leaves the caller with a null pointer and not an old one.
    if (bits) *bits = nullptr;
    DibLayout L;
    if (section || !ParseDib(bmi, usage, L)) return nullptr;
    auto store = std::make_unique<ly::DibStore>();
    store->width = L.width;
    store->height = L.height;
    store->bpp = L.bpp;
    store->topDown = L.topDown;
    store->stride = L.stride;
    store->palette = L.palette;
    // Fills a short table up to 2^bpp with black, so whatever index the program writes has an
    // entry.
    if (store->bpp <= 8) store->palette.resize(std::size_t{1} << store->bpp, kBlack);
    store->bits.assign(static_cast<size_t>(L.stride * L.height), 0);
    auto data = std::make_shared<ly::BitmapData>();
    data->own = QImage(L.width, L.height, QImage::Format_RGB32);
    if (data->own.isNull()) return nullptr;
    data->own.fill(Qt::black);
    data->dib = std::move(store);
    // An empty shadow differs from the bits, which are not empty for an accepted header.
    data->dib->shadow.clear();  // forces the first copy into the image
    auto bm = std::make_unique<CBitmap>();
    bm->SetData(data);
    HGDIOBJ h = bm->GetSafeHandle();
    // The program keeps this pointer for the life of the bitmap, so the bits vector must not be
    // resized or reassigned to another length from here on.
    if (bits) *bits = data->dib->bits.data();
    std::lock_guard<std::mutex> lock(ly::g_ownedMutex);
    ly::HandleOwned()[h] = std::move(bm);
    return h;
}

bool ly::DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int x, int y, int width, int height,
                               COLORREF transparent, int xSrc, int ySrc) {
    if (!dc || !bitmap || width <= 0 || height <= 0) return false;
    CDC source, copy, objectMask, inverseMask;
    CBitmap copyBits, objectBits, inverseBits;
    if (!source.CreateCompatibleDC(dc) || !copy.CreateCompatibleDC(dc) ||
        !objectMask.CreateCompatibleDC(dc) || !inverseMask.CreateCompatibleDC(dc))
        return false;
    if (!copyBits.CreateCompatibleBitmap(dc, width, height) ||
        !objectBits.CreateBitmap(width, height, 1, 1, nullptr) ||
        !inverseBits.CreateBitmap(width, height, 1, 1, nullptr))
        return false;
    CBitmap* oldSource = source.SelectObject(bitmap);
    CBitmap* oldCopy = copy.SelectObject(&copyBits);
    CBitmap* oldObject = objectMask.SelectObject(&objectBits);
    CBitmap* oldInverse = inverseMask.SelectObject(&inverseBits);
    // Works on a copy, because the colour settings and the blackening below would otherwise alter
    // the caller's bitmap.
    copy.BitBlt(0, 0, width, height, &source, xSrc, ySrc, SRCCOPY);
    // Pixels of the transparent colour become white in the object mask, all others black.
    const COLORREF oldBk = copy.SetBkColor(transparent);
    // Relies on the colour-to-monochrome rule in StretchSource: a pixel equal to the source's
    // background colour becomes white. The background must therefore be set on the copy, not on
    // the mask.
    objectMask.BitBlt(0, 0, width, height, &copy, 0, 0, SRCCOPY);
    copy.SetBkColor(oldBk);
    // The inverse is white where the bitmap is opaque.
    inverseMask.BitBlt(0, 0, width, height, &objectMask, 0, 0, NOTSRCCOPY);
    // Monochrome sources expand to black (0) and white (1) on the colour surfaces.
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const COLORREF oldTargetBk = dc->SetBkColor(RGB(255, 255, 255));
    copy.SetTextColor(RGB(0, 0, 0));
    copy.SetBkColor(RGB(255, 255, 255));
    // For an opaque pixel C over D the mask is black, so D becomes 0, the copy stays C, and 0 | C
    // is C. For a transparent pixel the mask is white, so D stays, the copy becomes 0, and D | 0
    // is D. Both ANDs must come before the final OR.
    dc->BitBlt(x, y, width, height, &objectMask, 0, 0, SRCAND);    // clear where the bitmap is opaque
    copy.BitBlt(0, 0, width, height, &inverseMask, 0, 0, SRCAND);  // blacken its transparent pixels
    dc->BitBlt(x, y, width, height, &copy, 0, 0, SRCPAINT);        // paint the opaque pixels
    // The target's colours were changed just for expanding the masks, so the caller's settings are
    // put back.
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldTargetBk);
    for (auto [memory, old] : {std::pair<CDC*, CBitmap*>{&inverseMask, oldInverse},
                               {&objectMask, oldObject},
                               {&copy, oldCopy},
                               {&source, oldSource}})
        if (old) memory->SelectObject(old);
    return true;
}
