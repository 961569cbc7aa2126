// Drawing objects: pens, brushes, fonts, regions and bitmaps.
#include <QPolygon>

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/gdi_private.h"
#include "platform/resources.h"

namespace {

// Objects that exist, so that a handle or a displaced object can be checked before use.
std::mutex g_liveMutex;
// Built on first use, so objects constructed during static initialisation elsewhere find it ready.
// Nothing is locked here: callers hold g_liveMutex for as long as they use the set.
std::unordered_set<const CGdiObject*>& LiveObjects() {
    static std::unordered_set<const CGdiObject*> live;
    return live;
}

int RegionType(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The kind check is what makes the downcast valid. The returned pointer shares ownership, so the
// region stays alive even if the object replaces its data meanwhile.
std::shared_ptr<ly::RgnData> RgnOf(const CGdiObject* o) {
    if (!o || !o->Data() || o->Data()->kind != ly::GdiKind::Region) return nullptr;
    return std::static_pointer_cast<ly::RgnData>(o->Data());
}

std::shared_ptr<ly::BitmapData> BitmapOf(const CGdiObject* o) {
    if (!o || !o->Data() || o->Data()->kind != ly::GdiKind::Bitmap) return nullptr;
    return std::static_pointer_cast<ly::BitmapData>(o->Data());
}

// Takes edges in either order, right and bottom exclusive. QRect's corner constructor is
// inclusive, hence the -1: edges 10,10,0,0 become corners (0,0) and (9,9), 10 by 10 pixels. Equal
// edges give an empty rectangle.
QRect FromLTRB(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

}  // namespace

namespace ly {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Splits on the plain sum of the channels, without weighting: RGB(128,128,128) sums to 384 and
// turns white, RGB(127,128,128) sums to 383 and turns black. Pure red, at 255, is black.
COLORREF ToMono(COLORREF c) {
    int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
    return sum >= 384 ? 0xFFFFFF : 0x000000;
}

namespace {
// Bitmaps with a painter open, for GdiFlush.
std::unordered_set<BitmapData*>& Painting() {
    // Holds raw pointers. Painter() adds an entry and Flush() removes it; the BitmapData
    // destructor calls Flush(), so an entry does not outlive its bitmap.
    static std::unordered_set<BitmapData*> open;
    return open;
}
}  // namespace

QPainter* BitmapData::Painter() {
    if (!painter_) {
        // Bits the program changed must reach the image before a painter opens on it, or drawing
        // would start from old pixels.
        DibToImage();
        if (Image().isNull()) return nullptr;
        // The painter keeps a pointer to this image, so code that touches the pixels directly has
        // to call Flush() first. Image() also widens a packed bitmap here.
        painter_ = std::make_unique<QPainter>(&Image());
        if (!painter_->isActive()) {
            painter_.reset();
            return nullptr;
        }
        Painting().insert(this);
    }
    return painter_.get();
}

// Order matters: the painter ends before the pixels are read, and what was drawn goes out to the
// DIB bits before bits are brought back in. With no painter open, only the second transfer runs.
void BitmapData::Flush() {
    if (painter_) {
        painter_->end();
        painter_.reset();
        Painting().erase(this);
        ImageToDib();
    }
    DibToImage();
}

void BitmapData::Written() { ImageToDib(); }

void BitmapData::Unpack() {
    own = packed.convertToFormat(QImage::Format_RGB32);
    // Clearing `packed` is what switches Image(), Size() and Packed() over to the widened pixels.
    packed = QImage();
}

QImage NewPackedImage(int width, int height) {
    QImage image(width, height, QImage::Format_Mono);
    // Conversion to 32 bits takes its colours from this table, so index 0 must be black and index
    // 1 white.
    if (!image.isNull()) image.setColorTable({0xFF000000u, 0xFFFFFFFFu});
    return image;
}

}  // namespace ly

// ---- CGdiObject

CGdiObject::CGdiObject() {
    // The handle is the object's own address, which lets FromHandle cast it back.
    m_hObject = reinterpret_cast<HGDIOBJ>(this);
    std::lock_guard<std::mutex> lock(g_liveMutex);
    LiveObjects().insert(this);
}

CGdiObject::~CGdiObject() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    // From here FromHandle gives null for this address, until another object is built at the same
    // place.
    LiveObjects().erase(this);
}

void CGdiObject::SetData(std::shared_ptr<ly::GdiData> data) { m_data = std::move(data); }

BOOL CGdiObject::DeleteObject() {
    // Stock data is refused, also when this object merely adopted it through CreateStockObject.
    // Otherwise just this object's reference is dropped: a device context sharing the data keeps
    // it. The object is then empty and can be created anew.
    if (!m_data || m_data->stock) return FALSE;
    m_data.reset();
    return TRUE;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    auto* o = reinterpret_cast<CGdiObject*>(h);
    std::lock_guard<std::mutex> lock(g_liveMutex);
    // The pointer is looked up by value and not dereferenced, so a stale or made-up handle yields
    // null.
    return (o && LiveObjects().count(o)) ? o : nullptr;
}

namespace ly {

// Stock objects live for the whole process and are never deleted.
CGdiObject* StockObject(int index) {
    // Each slot is filled on first request and then reused, so an index keeps giving the same
    // handle. A slot that could not be filled stays null and is tried again next time. The size
    // has to stay above kDefaultBitmap (19).
    static std::unique_ptr<CGdiObject> objs[20];
    if (index < 0 || index >= 20) return nullptr;
    if (objs[index]) return objs[index].get();
    std::unique_ptr<CGdiObject> o;
    // These helpers leave their result in `o`. The stock flag sits in the shared data rather than
    // in the object, so DeleteObject refuses it through whichever object holds it.
    auto brush = [&](UINT style, COLORREF c) {
        auto d = std::make_shared<BrushData>();
        d->style = style;
        d->colour = c;
        d->stock = true;
        auto b = std::make_unique<CBrush>();
        b->SetData(d);
        o = std::move(b);
    };
    auto pen = [&](int style, COLORREF c) {
        auto d = std::make_shared<PenData>();
        d->style = style;
        d->colour = c;
        d->stock = true;
        auto p = std::make_unique<CPen>();
        p->SetData(d);
        o = std::move(p);
    };
    auto font = [&](const char* face, int height) {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        // The structure is zeroed and the last byte is not written, so a long name is cut but
        // still terminated.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        auto d = std::make_shared<FontData>();
        d->font = MakeFont(lf);
        d->stock = true;
        if (!d->font) return;
        auto f = std::make_unique<CFont>();
        f->SetData(d);
        o = std::move(f);
    };
    switch (index) {
        case WHITE_BRUSH:
            brush(BS_SOLID, RGB(255, 255, 255));
            break;
        case LTGRAY_BRUSH:
            brush(BS_SOLID, RGB(192, 192, 192));
            break;
        case GRAY_BRUSH:
            brush(BS_SOLID, RGB(128, 128, 128));
            break;
        case DKGRAY_BRUSH:
            brush(BS_SOLID, RGB(64, 64, 64));
            break;
        case BLACK_BRUSH:
            brush(BS_SOLID, RGB(0, 0, 0));
            break;
        case NULL_BRUSH:
            brush(BS_NULL, 0);
            break;
        case WHITE_PEN:
            pen(PS_SOLID, RGB(255, 255, 255));
            break;
        case BLACK_PEN:
            pen(PS_SOLID, RGB(0, 0, 0));
            break;
        case NULL_PEN:
            pen(PS_NULL, 0);
            break;
        case SYSTEM_FONT:
            font("Arial", 16);
            break;
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT:
            font("MS Sans Serif", -11);
            break;
        // Marked mono although its pixel is stored 32 bits deep, so Packed() gives null for it.
        // While it is selected, CreateCompatibleBitmap makes a one-bit bitmap for that device
        // context.
        case kDefaultBitmap: {
            auto d = std::make_shared<BitmapData>();
            d->own = QImage(1, 1, QImage::Format_RGB32);
            d->own.fill(Qt::black);
            d->mono = true;
            d->stock = true;
            auto b = std::make_unique<CBitmap>();
            b->SetData(d);
            o = std::move(b);
            break;
        }
        default:
            break;
    }
    objs[index] = std::move(o);
    return objs[index].get();
}

}  // namespace ly

BOOL CGdiObject::CreateStockObject(int index) {
    CGdiObject* s = ly::StockObject(index);
    // An object that already holds data is refused, as in the Create methods below: DeleteObject
    // has to come first. The stock data is shared, not copied, but this object keeps its own
    // handle.
    if (!s || m_data) return FALSE;
    m_data = s->Data();
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    CGdiObject* s = ly::StockObject(index);
    return s ? s->GetSafeHandle() : nullptr;
}

// ---- CPen, CBrush

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    if (m_data) return FALSE;
    // Other flag bits are dropped, so PS_GEOMETRIC | PS_DASH is stored as PS_DASH.
    int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME) return FALSE;
    auto d = std::make_shared<ly::PenData>();
    d->style = s;
    d->width = width < 0 ? 0 : width;
    d->colour = colour & 0xFFFFFF;
    m_data = d;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    LOGBRUSH lb{BS_SOLID, colour, 0};
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) {
    // Hatched and pattern brushes fail here; lbHatch is not read.
    if (m_data || !lb || (lb->lbStyle != BS_SOLID && lb->lbStyle != BS_NULL)) return FALSE;
    auto d = std::make_shared<ly::BrushData>();
    d->style = lb->lbStyle;
    d->colour = lb->lbColor & 0xFFFFFF;
    m_data = d;
    return TRUE;
}

// ---- CFont

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (m_data || !lf) return FALSE;
    auto d = std::make_shared<ly::FontData>();
    d->font = ly::MakeFont(*lf);
    // Failing here keeps FontData without a font from being attached, so GetLogFont and device
    // contexts can follow the pointer unchecked.
    if (!d->font) return FALSE;
    m_data = d;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR faceName, CDC* dc) {
    int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT lf{};
    // Tenths of a point times dpi over 720 gives pixels; adding 360 rounds to the nearest, and 64
    // bits keep the product from overflowing. 100 tenths at 96 dpi: (9600 + 360) / 720 = 13,
    // stored as -13. The minus sign asks for character height, not cell height.
    lf.lfHeight = -static_cast<LONG>((static_cast<std::int64_t>(pointSizeTenths) * dpi + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const {
    if (!m_data || !lf || m_data->kind != ly::GdiKind::Font) return 0;
    *lf = std::static_pointer_cast<ly::FontData>(m_data)->font->lf;
    return static_cast<int>(sizeof(LOGFONT));
}

// ---- CRgn

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    if (m_data) return FALSE;
    auto d = std::make_shared<ly::RgnData>();
    d->region = QRegion(FromLTRB(left, top, right, bottom));
    m_data = d;
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (m_data || !points || count < 2) return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    auto d = std::make_shared<ly::RgnData>();
    // The mode matters where the outline crosses itself: the middle of a five-pointed star drawn
    // in one stroke is filled with WINDING and left out otherwise.
    d->region = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    m_data = d;
    return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (m_data) return FALSE;
    auto d = std::make_shared<ly::RgnData>();
    d->region = QRegion(FromLTRB(left, top, right, bottom), QRegion::Ellipse);
    m_data = d;
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    // The target must already hold a region, even for RGN_COPY. All three are fetched before
    // m_data changes, so a source may be this same object. On an error the old region stays.
    auto self = RgnOf(this);
    auto ra = RgnOf(a);
    auto rb = RgnOf(b);
    if (!self || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
    QRegion r;
    switch (mode) {
        case RGN_AND:
            r = ra->region.intersected(rb->region);
            break;
        case RGN_OR:
            r = ra->region.united(rb->region);
            break;
        case RGN_XOR:
            r = ra->region.xored(rb->region);
            break;
        case RGN_DIFF:
            // Not symmetric: this keeps the part of `a` that lies outside `b`.
            r = ra->region.subtracted(rb->region);
            break;
        case RGN_COPY:
            r = ra->region;
            break;
        default:
            return RGN_ERROR;
    }
    // Regions are values: a region shared with a device's clip keeps its old shape.
    auto d = std::make_shared<ly::RgnData>();
    d->region = r;
    m_data = d;
    return RegionType(r);
}

int CRgn::CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }

BOOL CRgn::SetRectRgn(int left, int top, int right, int bottom) {
    // Needs an existing region, the reverse of CreateRectRgn, which refuses one.
    if (!RgnOf(this)) return FALSE;
    auto d = std::make_shared<ly::RgnData>();
    d->region = QRegion(FromLTRB(left, top, right, bottom));
    m_data = d;
    return TRUE;
}

int CRgn::OffsetRgn(int dx, int dy) {
    auto self = RgnOf(this);
    if (!self) return RGN_ERROR;
    // New data instead of a change in place, so that other holders of the old region do not see it
    // move.
    auto d = std::make_shared<ly::RgnData>();
    d->region = self->region.translated(dx, dy);
    m_data = d;
    return RegionType(d->region);
}

int CRgn::GetRgnBox(LPRECT rect) const {
    auto self = RgnOf(this);
    if (!self || !rect) return RGN_ERROR;
    // QRect's right and bottom are the last pixels inside, so 1 is added to get exclusive edges: a
    // region made from 0,0,10,5 has right() 9 and reports 10.
    QRect b = self->region.boundingRect();
    if (self->region.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
    } else {
        *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    }
    return RegionType(self->region);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    auto self = RgnOf(this);
    return self && self->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL CRgn::RectInRegion(LPCRECT r) const {
    auto self = RgnOf(this);
    if (!self || !r) return FALSE;
    // A partial overlap is enough, and the rectangle's edges may come in either order.
    return self->region.intersects(FromLTRB(r->left, r->top, r->right, r->bottom)) ? TRUE : FALSE;
}

BOOL CRgn::EqualRgn(const CRgn* other) const {
    auto a = RgnOf(this);
    auto b = RgnOf(other);
    // Compares shapes, not objects: separately made regions can be equal, while an object without
    // a region equals nothing, itself included.
    return a && b && a->region == b->region ? TRUE : FALSE;
}

// ---- CBitmap

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (m_data || width <= 0 || height <= 0 || planes != 1) return FALSE;
    // The product is taken in 64 bits so that large sizes cannot wrap. The limit is 268,435,456
    // pixels, for instance 16384 by 16384, which still passes.
    if (static_cast<std::int64_t>(width) * height > (std::int64_t{1} << 28)) return FALSE;
    auto d = std::make_shared<ly::BitmapData>();
    // Other depths than 1 are stored as 32 bits, and `bits` must then hold four bytes per pixel.
    d->mono = bitsPerPixel == 1;
    if (d->mono) {
        // Bits in the same order as the packed image's: rows of whole 16-bit words, 1 white.
        d->packed = ly::NewPackedImage(width, height);
        if (d->packed.isNull()) return FALSE;
        d->packed.fill(0);
        const auto* src = static_cast<const unsigned char*>(bits);
        // Source rows are padded to 16 bits while QImage rows have their own padding, so rows are
        // copied singly. For width 17 the source step is 4 bytes, of which 3 are copied. Null
        // `bits` leaves the bitmap black.
        const int stride = ((width + 15) / 16) * 2;
        for (int y = 0; src && y < height; ++y)
            std::memcpy(d->packed.scanLine(y), src + static_cast<std::int64_t>(y) * stride,
                        static_cast<std::size_t>((width + 7) / 8));
        m_data = d;
        return TRUE;
    }
    d->own = QImage(width, height, QImage::Format_RGB32);
    if (d->own.isNull()) return FALSE;
    d->own.fill(Qt::black);
    if (bits) {
        const auto* src = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(d->own.scanLine(y));
            // Rows follow each other without padding, bytes in blue, green, red order. The fourth
            // byte is ignored and alpha set to full: bytes 10 20 30 00 (hex) become 0xFF302010.
            const unsigned char* row = src + static_cast<std::int64_t>(y) * width * 4;
            for (int x = 0; x < width; ++x)
                line[x] = 0xFF000000u | (row[4 * x + 2] << 16) | (row[4 * x + 1] << 8) | row[4 * x];
        }
    }
    m_data = d;
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    if (m_data || width < 0 || height < 0) return FALSE;
    // A zero in either direction gives a 1 by 1 bitmap, whatever the other size.
    if (width == 0 || height == 0) width = height = 1;
    // The depth follows the bitmap selected in a memory device context; other devices, and a null
    // one, give 32 bits.
    bool mono = dc && dc->Impl().kind == ly::DeviceKind::Memory && dc->Impl().Mono();
    if (!CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr)) return FALSE;
    return TRUE;
}

// The number becomes the resource name in decimal: 128 looks for bitmaps/128.png.
BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(std::to_string(id).c_str()); }

BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    if (m_data || !name) return FALSE;
    auto bytes = ly::FindResource(std::string("bitmaps/") + name + ".png");
    if (!bytes) return FALSE;
    QImage img;
    if (!img.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG")) return FALSE;
    auto d = std::make_shared<ly::BitmapData>();
    // Stored as a colour bitmap even if the picture is black and white, since `mono` stays false;
    // transparency is not kept.
    d->own = img.convertToFormat(QImage::Format_RGB32);
    m_data = d;
    return TRUE;
}

BOOL CBitmap::LoadFromFile(const std::string& path) {
    if (m_data) return FALSE;
    QImage img;
    // Qt detects the file format here, whereas LoadBitmap accepts PNG data alone.
    if (!img.load(QString::fromStdString(path))) return FALSE;
    auto d = std::make_shared<ly::BitmapData>();
    d->own = img.convertToFormat(QImage::Format_RGB32);
    m_data = d;
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bm) const {
    auto d = BitmapOf(this);
    if (!d || !bm) return 0;
    const QSize size = d->Size();
    bm->bmType = 0;
    bm->bmWidth = size.width();
    bm->bmHeight = size.height();
    bm->bmPlanes = 1;
    // Reports the depth the bitmap stands for, not how it is stored: a widened monochrome bitmap
    // still says 1, with rows padded to 16 bits.
    bm->bmBitsPixel = d->mono ? 1 : 32;
    bm->bmWidthBytes = d->mono ? ((size.width() + 15) / 16) * 2 : size.width() * 4;
    // Points into the DIB's own storage and is not a copy; other bitmaps have no bits to show. For
    // a DIB the depth and row size are then replaced by its own.
    bm->bmBits = d->dib ? d->dib->bits.data() : nullptr;
    if (d->dib) {
        bm->bmBitsPixel = static_cast<WORD>(d->dib->bpp);
        bm->bmWidthBytes = static_cast<LONG>(d->dib->stride);
    }
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetBitmapDimension() const {
    auto d = BitmapOf(this);
    if (!d) return CSize(0, 0);
    return CSize(d->Size().width(), d->Size().height());
}

bool CBitmap::SaveAsPng(const std::string& path) const {
    auto d = BitmapOf(this);
    if (!d) return false;
    // Ends an open painter first so that the latest drawing is in the saved pixels. A packed
    // bitmap is saved through a temporary conversion and stays packed.
    d->Flush();
    if (const QImage* packed = d->Packed())
        return packed->convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(path), "PNG");
    return d->Image().save(QString::fromStdString(path), "PNG");
}

BOOL GdiFlush() {
    // Works on a copy, because Flush() erases from the set and would invalidate an iterator over
    // it.
    std::vector<ly::BitmapData*> open(ly::Painting().begin(), ly::Painting().end());
    for (ly::BitmapData* b : open) b->Flush();
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Objects that exist through their handle alone are tried first and freed whole. For the rest
    // just the data goes; the C++ object remains with its owner.
    if (ly::ReleaseHandleOwned(object)) return TRUE;
    CGdiObject* o = CGdiObject::FromHandle(object);
    return o ? o->DeleteObject() : FALSE;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    CGdiObject* o = CGdiObject::FromHandle(object);
    if (!o || !o->Data() || !buffer) return 0;
    // The data's kind picks the structure to fill. A larger buffer is accepted but only the
    // structure is written; a smaller one, or a pen, brush or region, gives 0.
    switch (o->Data()->kind) {
        case ly::GdiKind::Bitmap:
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            return static_cast<CBitmap*>(o)->GetBitmap(static_cast<BITMAP*>(buffer));
        case ly::GdiKind::Font:
            if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
            return static_cast<CFont*>(o)->GetLogFont(static_cast<LOGFONT*>(buffer));
        default:
            return 0;
    }
}
