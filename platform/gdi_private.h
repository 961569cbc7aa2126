#pragma once
// Inside of the drawing layer: the Qt objects behind device contexts and drawing objects.
// Only for platform/*.cpp and tests/platform (it includes Qt headers).
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"

class QPrinter;
class QPaintDevice;

namespace ly {

enum class GdiKind { Pen, Brush, Font, Region, Bitmap };

struct GdiData {
    explicit GdiData(GdiKind k) : kind(k) {}
    virtual ~GdiData() = default;
    GdiKind kind;
    bool stock = false;
};

struct PenData : GdiData {
    PenData() : GdiData(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 0;
    COLORREF colour = 0;
};

struct BrushData : GdiData {
    BrushData() : GdiData(GdiKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
};

// A font file loaded by path, with the numbers Windows takes from its tables.
struct FontFile {
    std::string path;
    QByteArray data;
    QRawFont raw;  // at 1 pixel per em; copied and resized per font
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int hheaAscent = 0;
    int hheaDescent = 0;
    int hheaLineGap = 0;
    int avgCharWidth = 0;
    int maxAdvance = 0;
    bool symbol = false;  // text bytes are character codes of the font (music fonts)
};

// A font made for a LOGFONT: the file, its pixel size and the derived text metrics.
struct FontInstance {
    std::shared_ptr<FontFile> file;
    QRawFont raw;
    LOGFONT lf{};
    double em = 0;       // pixels per em
    double stretch = 1;  // horizontal scale from lfWidth
    TEXTMETRIC tm{};
    double angle = 0;  // degrees, counter-clockwise

    // Character codes of TEXT: bytes for music fonts, UTF-8 (else Windows-1252) for text fonts.
    std::vector<std::uint32_t> Codes(std::string_view text) const;
    quint32 Glyph(std::uint32_t code) const;
    int Advance(std::uint32_t code) const;
    GLYPHMETRICS Metrics(std::uint32_t code) const;
    // A single-byte code of the font's character set to a character code.
    std::uint32_t CodeForByte(UINT ch) const;

private:
    mutable std::unordered_map<std::uint32_t, quint32> glyphs_;
    mutable std::unordered_map<std::uint32_t, int> advances_;
};

struct FontData : GdiData {
    FontData() : GdiData(GdiKind::Font) {}
    std::shared_ptr<FontInstance> font;
};

struct RgnData : GdiData {
    RgnData() : GdiData(GdiKind::Region) {}
    QRegion region;
};

// The caller-visible bits of a DIB section, in DIB layout.
struct DibStore {
    int width = 0;
    int height = 0;
    int bpp = 0;
    bool topDown = false;
    std::int64_t stride = 0;
    std::vector<QRgb> palette;
    std::vector<BYTE> bits;
    std::vector<BYTE> shadow;  // the bits as last copied to or from the image
};

// Pixels of a bitmap: 32-bit RGB; a monochrome bitmap holds only black and white.
// A monochrome bitmap starts one bit deep in `packed` (0 black, 1 white, as Format_Mono) and is
// widened into `own` the first time anything asks for its 32-bit pixels; the blits that know the
// packed form read and write it as it is, so a large page never has to be widened to be shown.
// A DIB section also keeps its bits in DIB layout, which the program may write at any time.
struct BitmapData : GdiData {
    BitmapData() : GdiData(GdiKind::Bitmap) {}
    ~BitmapData() override { Flush(); }
    QImage own;
    QImage packed;
    QImage* external = nullptr;
    bool mono = false;
    std::unique_ptr<DibStore> dib;
    QImage& Image() {
        if (!packed.isNull()) Unpack();
        return external ? *external : own;
    }
    QSize Size() const { return !packed.isNull() ? packed.size() : external ? external->size() : own.size(); }
    // The one-bit pixels while the bitmap has not been widened, else null.
    QImage* Packed() { return packed.isNull() ? nullptr : &packed; }
    // A painter kept open on the pixels between drawing calls.
    QPainter* Painter();
    // Ends the open painter before the pixels are read or written directly (and brings in
    // bits the program changed in a DIB section).
    void Flush();
    // After the pixels were written directly: copies them out to a DIB section's bits.
    void Written();

private:
    void Unpack();
    void DibToImage();
    void ImageToDib();
    std::unique_ptr<QPainter> painter_;
};

// A one-bit image of black (0) and white (1) pixels, not yet filled.
QImage NewPackedImage(int width, int height);

std::shared_ptr<FontInstance> MakeFont(const LOGFONT& lf);
std::shared_ptr<FontFile> LoadFontFile(const std::string& path);
std::uint32_t Cp1252ToUnicode(unsigned char c);

QColor ToQColor(COLORREF c);
// The nearest of black and white, as a monochrome surface stores a colour.
COLORREF ToMono(COLORREF c);

enum class DeviceKind { None, Memory, Painter, Printer, Recording };

struct DCState {
    std::shared_ptr<PenData> pen;
    CGdiObject* penObj = nullptr;
    std::shared_ptr<BrushData> brush;
    CGdiObject* brushObj = nullptr;
    std::shared_ptr<FontData> font;
    CGdiObject* fontObj = nullptr;
    std::shared_ptr<BitmapData> bitmap;
    CGdiObject* bitmapObj = nullptr;
    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    QPoint viewportOrg{0, 0};
    QPoint windowOrg{0, 0};
    std::optional<QRegion> clip;  // device units
    QPoint current{0, 0};         // logical units
};

struct DCImpl {
    CDC* owner = nullptr;
    DeviceKind kind = DeviceKind::None;
    DCState st;
    std::vector<DCState> saved;
    int dpiX = 96;
    int dpiY = 96;
    bool printing = false;

    // The bitmap made by CreateMemoryDC
    std::unique_ptr<CBitmap> ownedBitmap;

    // Painter devices (a window's paint event)
    QPainter* extPainter = nullptr;
    QSize extSize;

    // Printers
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> printerPainter;
    bool inDoc = false;
    bool askOutput = false;  // the PDF printer: the file is asked for when a document starts
    int pagesStarted = 0;
    QRect paperRect;  // device pixels, relative to the printable area's origin

    // Recording
    std::unique_ptr<std::vector<std::string>> log;
    QSize recSize;

    // Upright text for a printer waits here while the next text goes on in the same font and
    // colour under the same origin and clip: the printer's engine then writes one text object
    // for the run instead of one for every call (a score draws its symbols glyph by glyph). The
    // next drawing call (through Begin) and the page and document ends draw it.
    struct PendingGlyphs {
        QPainter* painter = nullptr;
        std::shared_ptr<FontInstance> font;
        QColor colour;
        QPoint origin;
        std::optional<QRegion> clip;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        QVector<QRect> rects;  // fills in the text's colour, drawn with it
    } pending;
    // Draws the pending text (see above).
    void DrawPendingGlyphs();

    QPoint Offset() const { return st.viewportOrg - st.windowOrg; }
    QPoint ToDevice(int x, int y) const { return QPoint(x, y) + Offset(); }
    QRect ToDevice(const RECT& r) const;
    QSize DeviceSize() const;
    bool Mono() const { return kind == DeviceKind::Memory && st.bitmap && st.bitmap->mono; }
    bool Raster() const { return kind == DeviceKind::Memory; }
    bool CanDraw() const { return kind != DeviceKind::None && kind != DeviceKind::Recording; }
    // The painter for the next drawing call, with origin, clip and raster operation applied;
    // null when nothing can be drawn.
    QPainter* Begin(bool applyRop2 = true);
    // The pixels of a memory device context, with its painter ended; null for other devices.
    QImage* Pixels();
    QRegion ClipDevice() const;  // effective clip in device units
    COLORREF Colour(COLORREF c) const { return Mono() ? ToMono(c) : c; }
    QPen MakePen() const;
    QBrush MakeBrush() const;
    // Callers test `log` first: the line is not worth building for an unrecorded device.
    void Log(const std::string& line) {
        if (log) log->push_back(line);
    }
    FontInstance& Font() const { return *st.font->font; }
};

// The PDF printer (platform/print.h): its name, and the file a document of it goes to.
const char* PdfPrinterName();
std::string AskPdfOutputPath(const std::string& docName);

// Lets window code draw through a CDC on a painter (a widget's paint event): the device has SIZE
// pixels and DPI dots per inch. Detach before the painter ends.
void AttachPainterDC(CDC& dc, QPainter* painter, QSize size, int dpi = 96);
// Lets code draw through a CDC into an image it owns (kept alive while attached).
void AttachImageDC(CDC& dc, QImage* image);
void DetachDC(CDC& dc);
// The one-pixel monochrome bitmap of a fresh memory device context (a stock object).
inline constexpr int kDefaultBitmap = 19;
CGdiObject* StockObject(int index);
// Frees an object that exists only through its handle (a DIB section); false for others.
bool ReleaseHandleOwned(HGDIOBJ h);
// A RECT as a normalised Qt rectangle (right and bottom exclusive).
QRect DCImplRect(const RECT& r);

// Blit core: SRC (ARGB; alpha 0 = no source pixel) already in the destination's colour terms
// and size, placed at device point AT; MASK optional (same size, white = foreground).
bool RopBlit(DCImpl& dst, const QImage* src, QPoint at, QSize size, DWORD rop, const QImage* mask);
// Samples SRCRECT (device units of SOURCE) to W x H with the stretch mode, in the destination's
// colour terms; only PART of the W x H block (all of it when null) is made. Mirrors when the
// signs of the sizes differ. SOURCEBK CLR_INVALID maps colours to monochrome by brightness.
QImage StretchSource(const QImage& source, bool sourceMono, COLORREF sourceBk, QRect srcRect, int w, int h,
                     bool mirrorX, bool mirrorY, int stretchMode, const DCImpl& dst, QRect part);

}  // namespace ly
