// The clipboard over the system's clipboard.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_private.h"

namespace {

// Names the raw copy of a DIB. SetClipboardData stores the block's bytes under it beside the
// picture, and GetClipboardData looks here first, so no conversion touches them.
const QString kDibMime = QStringLiteral("application/x-lyrano-dib");

// PENDING is set from EmptyClipboard until CloseClipboard; while it is null an open clipboard can
// be read but not written. OWNER outlives the closing, OPENER does not.
struct ClipboardState {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    QMimeData* pending = nullptr;  // what this opening puts on the clipboard
    std::vector<HGLOBAL> blocks;   // blocks given to or taken from the clipboard, freed at close
};
ClipboardState& State() {
    static ClipboardState s;
    return s;
}

QClipboard* System() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

// A picture of a packed DIB, drawn by the device layer; null when it is not one it can draw.
QImage DibToImage(const BYTE* data, std::size_t size) {
    const std::size_t bits = ly::PackedDibBitsOffset(data, size);
    if (!bits) return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    const int width = h.biWidth;
    // A negative height marks a top-down bitmap; its size is the magnitude, so -480 is drawn 480
    // rows high.
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    CDC dc;
    if (!ly::CreateMemoryDC(dc, width, height)) return {};
    if (StretchDIBits(dc.m_hDC, 0, 0, width, height, 0, 0, width, height, data + bits,
                      reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS,
                      SRCCOPY) == static_cast<int>(GDI_ERROR))
        return {};
    const QImage* pixels = dc.Impl().Pixels();
    return pixels ? pixels->convertToFormat(QImage::Format_RGB32) : QImage();
}

// A 24-bit bottom-up packed DIB of IMG.
QByteArray ImageToDib(const QImage& source) {
    QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const std::int64_t stride = DibStride(w, 24);
    // Rows are padded to a multiple of four bytes: 3 by 2 pixels take 12 bytes a row, so 40 + 12 *
    // 2 = 64 bytes. The zero fill covers the padding.
    QByteArray out(static_cast<int>(40 + stride * h), '\0');
    BITMAPINFOHEADER bih{};
    bih.biSize = 40;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = static_cast<DWORD>(stride * h);
    std::memcpy(out.data(), &bih, sizeof bih);
    for (int y = 0; y < h; ++y) {
        // The top line goes last: in that 64-byte example y = 0 lands at 40 + 12 * 1 = 52 and y =
        // 1 at 40.
        auto* row = reinterpret_cast<BYTE*>(out.data()) + 40 + stride * (h - 1 - y);
        const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            row[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    return out;
}

// Copies SIZE bytes into a new movable block and enters it in the list that CloseClipboard frees,
// so the caller must not free it. Null when the allocation fails.
HGLOBAL BlockOf(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (!h) return nullptr;
    if (void* p = GlobalLock(h)) {
        if (size) std::memcpy(p, data, size);
        GlobalUnlock(h);
    }
    State().blocks.push_back(h);
    return h;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    ClipboardState& s = State();
    if (s.open) return FALSE;
    s.open = true;
    s.opener = owner;
    return TRUE;
}

// Publishes what was gathered, then frees the blocks. Without an EmptyClipboard nothing is pending
// and the system's clipboard stays as it was.
BOOL CloseClipboard() {
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    if (s.pending) {
        if (QClipboard* c = System())
            c->setMimeData(s.pending);
        else
            delete s.pending;
        s.pending = nullptr;
    }
    for (HGLOBAL h : s.blocks) GlobalFree(h);
    s.blocks.clear();
    s.open = false;
    s.opener = nullptr;
    return TRUE;
}

// Starts a fresh set of data; the system's clipboard changes at CloseClipboard. A second call
// throws away what was put since the first.
BOOL EmptyClipboard() {
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    delete s.pending;
    s.pending = new QMimeData();
    s.owner = s.opener;
    return TRUE;
}

// Copies the contents into PENDING during the call; the block itself is kept just to be freed at
// close. After a null return it is not in the list and stays the caller's. Both text formats fill
// the same text, so the later one wins.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& s = State();
    if (!s.open || !s.pending || !data) return nullptr;
    const std::size_t size = GlobalSize(data);
    const auto* p = static_cast<const BYTE*>(GlobalLock(data));
    if (!p) return nullptr;
    bool ok = true;
    switch (format) {
        case CF_TEXT: {
            std::size_t n = 0;
            while (n < size && p[n]) ++n;
            s.pending->setText(QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<int>(n)));
            break;
        }
        case CF_UNICODETEXT: {
            // Counts two-byte units up to a zero unit: the six bytes 41 00 42 00 00 00 give n = 2.
            // An odd last byte is ignored.
            std::size_t n = 0;
            while (2 * n + 1 < size && (p[2 * n] || p[2 * n + 1])) ++n;
            std::u16string t(n, u'\0');
            for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            s.pending->setText(QString::fromStdU16String(t));
            break;
        }
        case CF_DIB: {
            QImage img = DibToImage(p, size);
            // The bytes are kept even when no picture could be made of them, so the DIB can still
            // be read back here.
            s.pending->setData(kDibMime,
                               QByteArray(reinterpret_cast<const char*>(p), static_cast<int>(size)));
            if (!img.isNull()) s.pending->setImageData(img);
            break;
        }
        default:
            // Leaves through the unlock below; returning here would keep the block locked.
            ok = false;
            break;
    }
    GlobalUnlock(data);
    if (!ok) return nullptr;
    s.blocks.push_back(data);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ClipboardState& s = State();
    QClipboard* c = System();
    if (!s.open || !c) return nullptr;
    const QMimeData* md = c->mimeData();
    if (!md) return nullptr;
    switch (format) {
        case CF_TEXT: {
            if (!md->hasText()) return nullptr;
            QByteArray t = md->text().toUtf8();
            // The extra byte is the zero that QByteArray keeps after its data, so "abc" gives four
            // bytes.
            return BlockOf(t.constData(), static_cast<std::size_t>(t.size()) + 1);
        }
        case CF_UNICODETEXT: {
            if (!md->hasText()) return nullptr;
            std::u16string t = md->text().toStdU16String();
            std::vector<BYTE> bytes;
            for (char16_t ch : t) {
                bytes.push_back(static_cast<BYTE>(ch & 0xFF));
                bytes.push_back(static_cast<BYTE>(ch >> 8));
            }
            bytes.push_back(0);
            bytes.push_back(0);
            return BlockOf(bytes.data(), bytes.size());
        }
        case CF_DIB: {
            if (md->hasFormat(kDibMime)) {
                QByteArray b = md->data(kDibMime);
                return BlockOf(b.constData(), static_cast<std::size_t>(b.size()));
            }
            if (md->hasImage()) {
                QByteArray b = ImageToDib(qvariant_cast<QImage>(md->imageData()));
                return BlockOf(b.constData(), static_cast<std::size_t>(b.size()));
            }
            return nullptr;
        }
        default:
            return nullptr;
    }
}

BOOL IsClipboardFormatAvailable(UINT format) {
    QClipboard* c = System();
    const QMimeData* md = c ? c->mimeData() : nullptr;
    if (!md) return FALSE;
    switch (format) {
        case CF_TEXT:
        case CF_UNICODETEXT:
            return md->hasText() ? TRUE : FALSE;
        case CF_DIB:
            return (md->hasFormat(kDibMime) || md->hasImage()) ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

HWND GetClipboardOwner() {
    QClipboard* c = System();
    // The remembered window counts only while the system says that this program's data is still on
    // the clipboard.
    return c && c->ownsClipboard() ? State().owner : nullptr;
}

int CountClipboardFormats() {
    // Text counts twice, as CF_TEXT and CF_UNICODETEXT; text with a picture gives 3.
    return (IsClipboardFormatAvailable(CF_TEXT) ? 2 : 0) + (IsClipboardFormatAvailable(CF_DIB) ? 1 : 0);
}
