// Device contexts: state, coordinates, clipping, shapes, devices and printing.
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>
#include <sstream>
#include <unordered_set>

#include "platform/gdi_log.h"
#include "platform/gdi_private.h"

namespace {

// Holds the address of each CDC from constructor to destructor, so that FromHandle can test a
// handle without reading through it. As a function-local static it is built on first use, so a CDC
// constructed during static initialisation finds it ready, and it is destroyed after that CDC.
std::unordered_set<const CDC*>& LiveDCs() {
    static std::unordered_set<const CDC*> live;
    return live;
}

// Returns null for a null object, a handle that is no longer known, an object without data or data
// of another kind. The kind test is what makes the static cast valid, so T must be the data type
// that belongs to the kind passed in.
template <class T>
std::shared_ptr<T> DataAs(CGdiObject* o, ly::GdiKind kind) {
    if (!o || !CGdiObject::FromHandle(o->m_hObject) || !o->Data() || o->Data()->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(o->Data());
}

int RegionType(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Turns Win32 edges, whose right and bottom are exclusive, into a QRect, whose corners are
// inclusive, and accepts swapped edges. Norm(10, 0, 0, 5) becomes (0,0) to (9,4), which is 10 wide
// and 5 high; equal edges give width 0, which isEmpty() reports.
QRect Norm(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// R2_BLACK and R2_WHITE take the default and get their result from Rop2Colour instead, which
// replaces the colour painted with SourceOver. R2_NOP would also land in the default and paint, so
// the line and shape methods return before calling Begin when it is set.
QPainter::CompositionMode Rop2Mode(int rop2) {
    switch (rop2) {
        case R2_XORPEN:
            return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTXORPEN:
            return QPainter::RasterOp_NotSourceXorDestination;
        case R2_NOT:
            return QPainter::RasterOp_NotDestination;
        case R2_MASKPEN:
            return QPainter::RasterOp_SourceAndDestination;
        case R2_MERGEPEN:
            return QPainter::RasterOp_SourceOrDestination;
        case R2_NOTCOPYPEN:
            return QPainter::RasterOp_NotSource;
        case R2_NOTMASKPEN:
            return QPainter::RasterOp_NotSourceOrNotDestination;
        case R2_NOTMERGEPEN:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case R2_MASKPENNOT:
            return QPainter::RasterOp_SourceAndNotDestination;
        case R2_MASKNOTPEN:
            return QPainter::RasterOp_NotSourceAndDestination;
        case R2_MERGENOTPEN:
            return QPainter::RasterOp_NotSourceOrDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

// Whether a fill of R with C on a printer joins the pending text: of the text's colour, under
// its origin and clip. One colour painted in either order gives the same page, and the fills
// go out with the text as one path.
bool JoinsPendingText(ly::DCImpl& d, const QRect& r, const QColor& c) {
    ly::DCImpl::PendingGlyphs& run = d.pending;
    // The rectangle is stored in logical units, so the run's origin must equal the present one, or
    // it would land elsewhere when drawn. The colour must be opaque because overlapping
    // translucent paint depends on order and on how often a pixel is covered.
    if (d.kind != ly::DeviceKind::Printer || run.glyphs.isEmpty() || run.colour != c || c.alpha() != 255 ||
        run.origin != d.Offset() || run.clip != d.st.clip)
        return false;
    run.rects.push_back(r);
    return true;
}

// Fills R with C. A printer's painter keeps the empty pen and the brush from one fill to the
// next: its engine then writes its graphics state once for a run of fills, not twice for each.
void FillArea(const ly::DCImpl& d, QPainter* p, const QRect& r, const QColor& c) {
    if (d.kind != ly::DeviceKind::Printer) {
        p->fillRect(r, c);
        return;
    }
    // Comparing first keeps a run of equal fills from touching the painter's state. With no pen,
    // drawRect covers exactly the pixels of the rectangle; any pen left from an earlier shape
    // would add an outline.
    if (p->pen().style() != Qt::NoPen) p->setPen(Qt::NoPen);
    if (p->brush().style() != Qt::SolidPattern || p->brush().color() != c) p->setBrush(c);
    p->drawRect(r);
}

}  // namespace

namespace ly {

// Logical to device: the edges are put in order first, then moved by the DC's offset. The result
// suits clip regions and pixel access, not the painter from Begin, which adds the offset itself.
QRect DCImpl::ToDevice(const RECT& r) const {
    QRect q = Norm(r.left, r.top, r.right, r.bottom);
    return q.translated(Offset());
}

// Size in pixels of the surface that bounds clipping and that GetDeviceCaps reports. For a printer
// extSize is the printable area, not the sheet. An unattached DC has size 0 by 0, so its device
// clip is empty and nothing counts as visible.
QSize DCImpl::DeviceSize() const {
    switch (kind) {
        case DeviceKind::Memory:
            return st.bitmap ? st.bitmap->Size() : QSize(1, 1);
        case DeviceKind::Painter:
            return extSize;
        case DeviceKind::Printer:
            return extSize;
        case DeviceKind::Recording:
            return recSize;
        default:
            return QSize(0, 0);
    }
}

// The stored clip may reach beyond the surface, since SelectClipRgn copies a region as it is.
// Visibility tests and pixel access therefore use this bounded form, while Begin gives the painter
// the stored one.
QRegion DCImpl::ClipDevice() const {
    QRegion all(QRect(QPoint(0, 0), DeviceSize()));
    return st.clip ? st.clip->intersected(all) : all;
}

// Direct access to the pixels of a memory DC, null for other kinds and for a bitmap without an
// image. The bitmap is flushed before its image is handed out. The pointer goes to the bitmap's
// own image, so the caller must not delete it or keep it past a change of bitmap.
QImage* DCImpl::Pixels() {
    if (kind != DeviceKind::Memory || !st.bitmap) return nullptr;
    st.bitmap->Flush();
    QImage* img = &st.bitmap->Image();
    return img->isNull() ? nullptr : img;
}

// Drawing methods get their painter here, with clip, origin, hints and composition mode brought in
// line with the DC, so they pass logical coordinates. Null means there is nothing to draw on: a
// recording or unattached DC, or a printer outside a document. Callers tell these apart by testing
// for the Recording kind. The painter stays owned by the bitmap, the DC or the code that attached
// it.
QPainter* DCImpl::Begin(bool applyRop2) {
    // Queued text goes out before anything else is painted, so that later drawing lands on top of
    // it as the calls were ordered.
    if (!pending.glyphs.isEmpty()) DrawPendingGlyphs();
    QPainter* p = nullptr;
    switch (kind) {
        case DeviceKind::Memory:
            p = st.bitmap ? st.bitmap->Painter() : nullptr;
            break;
        case DeviceKind::Painter:
            p = extPainter;
            break;
        case DeviceKind::Printer:
            p = (inDoc && printerPainter && printerPainter->isActive()) ? printerPainter.get() : nullptr;
            break;
        default:
            break;
    }
    if (!p) return nullptr;
    // Only what differs from the painter's state is set: a printer's paint engine writes its
    // whole graphics state again after every change, for every glyph drawn.
    const QTransform origin = QTransform::fromTranslate(Offset().x(), Offset().y());
    if (st.clip) {
        // The clip is in device units; the painter's former clip is dropped first: after an
        // earlier clip, the raster engine given an empty region would clip nothing.
        p->resetTransform();
        p->setClipRegion(QRegion(), Qt::NoClip);
        p->setClipRegion(*st.clip);
    } else if (p->hasClipping()) {
        p->setClipping(false);
    }
    // Also undoes the resetTransform() above: with a clip set and an offset other than zero, the
    // transform is identity here and the origin must be put back.
    if (p->worldTransform() != origin) p->setTransform(origin);
    if (p->testRenderHint(QPainter::Antialiasing)) p->setRenderHint(QPainter::Antialiasing, false);
    // The wanted value is !Mono(), so the hint needs changing exactly when it equals Mono(). On a
    // monochrome bitmap with the hint on, both are true and it is switched off; on a colour one
    // with the hint off, both are false and it is switched on.
    if (p->testRenderHint(QPainter::TextAntialiasing) == Mono())
        p->setRenderHint(QPainter::TextAntialiasing, !Mono());
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // A printer stays at SourceOver whatever the raster operation is; there only the colour
    // replacement in MakePen and MakeBrush still has effect. Fills pass applyRop2 as false and
    // ignore the operation on every device.
    if (applyRop2 && (kind == DeviceKind::Memory || kind == DeviceKind::Painter)) mode = Rop2Mode(st.rop2);
    if (p->compositionMode() != mode) p->setCompositionMode(mode);
    if (p->opacity() != 1.0) p->setOpacity(1.0);
    return p;
}

// The colour a pen or brush draws with under the binary raster operation.
static COLORREF Rop2Colour(int rop2, COLORREF c) {
    if (rop2 == R2_BLACK) return 0x000000;
    if (rop2 == R2_WHITE) return 0xFFFFFF;
    if (rop2 == R2_NOT) return 0xFFFFFF;  // with RasterOp_NotDestination the source is ignored
    return c;
}

// Dashes: the same pattern at every width, in units of the pen's width (a cosmetic pen counts
// as one pixel wide): dash 18 on 6 off, dot 3 on 3 off. Wide dashed pens have flat ends.
QPen DCImpl::MakePen() const {
    const PenData& pd = *st.pen;
    if (pd.style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(ToQColor(Colour(Rop2Colour(st.rop2, pd.colour))));
    // Widths of 1 or less become 0, which Qt treats as a cosmetic pen one pixel wide. Its flat cap
    // does not cover the end of the line, which LineTo relies on to leave its end point out.
    int width = pd.width <= 1 ? 0 : pd.width;
    pen.setWidth(width);
    pen.setCapStyle(width == 0 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(width == 0 ? Qt::MiterJoin : Qt::RoundJoin);
    switch (pd.style) {
        case PS_DASH:
            // Qt counts dash lengths in pen widths, so at width 2 this gives 36 pixels on and 12
            // off, and at width 0 or 1 it gives 18 and 6.
            pen.setDashPattern({18, 6});
            break;
        case PS_DOT:
            pen.setDashPattern({3, 3});
            break;
        case PS_DASHDOT:
            pen.setDashPattern({9, 6, 3, 6});
            break;
        case PS_DASHDOTDOT:
            pen.setDashPattern({9, 3, 3, 3, 3, 3});
            break;
        default:
            break;
    }
    // Replaces the round cap set above. A round cap adds half a width at both ends of each dash,
    // so the 3 on, 3 off pattern would look like 4 on, 2 off.
    if (pd.style >= PS_DASH && pd.style <= PS_DASHDOTDOT && width > 0) pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Any style other than BS_NULL gives a solid brush, in the colour that remains after the raster
// operation has had its say.
QBrush DCImpl::MakeBrush() const {
    const BrushData& bd = *st.brush;
    if (bd.style == BS_NULL) return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(Colour(Rop2Colour(st.rop2, bd.colour))));
}

// Detaching comes first because it clears the kind and painter that are then set. The painter is
// borrowed: it is neither ended nor deleted here, so it must outlive the attachment. A null
// painter leaves the DC unattached with a null handle.
void AttachPainterDC(CDC& dc, QPainter* painter, QSize size, int dpi) {
    DCImpl& d = dc.Impl();
    DetachDC(dc);
    d.kind = painter ? DeviceKind::Painter : DeviceKind::None;
    d.extPainter = painter;
    d.extSize = size;
    d.dpiX = d.dpiY = dpi;
    dc.m_hDC = painter ? reinterpret_cast<HDC>(&dc) : nullptr;
}

// Draws into the caller's image without copying it, so the image must outlive the attachment. An
// image in another format is converted in place, and the caller sees the new format afterwards. A
// null image still detaches the DC from its former surface.
void AttachImageDC(CDC& dc, QImage* image) {
    DCImpl& d = dc.Impl();
    DetachDC(dc);
    if (!image || image->isNull()) return;
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_RGB32);
    auto bd = std::make_shared<BitmapData>();
    bd->external = image;
    d.kind = DeviceKind::Memory;
    d.st.bitmap = bd;
    // There is no bitmap object behind the image, so GetCurrentBitmap and the first bitmap
    // selection both return null here.
    d.st.bitmapObj = nullptr;
    dc.m_hDC = reinterpret_cast<HDC>(&dc);
}

// Brings the DC back to the unattached state, whatever it was attached to. The order matters:
// bitmaps are flushed and queued text drawn while the surfaces still exist, then the painter ends,
// and then the printer it paints on is destroyed. The log and the resolution are left alone.
void DetachDC(CDC& dc) {
    DCImpl& d = dc.Impl();
    if (d.st.bitmap) d.st.bitmap->Flush();
    for (auto& s : d.saved)
        if (s.bitmap) s.bitmap->Flush();
    d.DrawPendingGlyphs();
    if (d.printerPainter && d.printerPainter->isActive()) d.printerPainter->end();
    d.printerPainter.reset();
    d.printer.reset();
    d.inDoc = false;
    d.askOutput = false;
    d.extPainter = nullptr;
    d.kind = DeviceKind::None;
    d.printing = false;
    d.saved.clear();
    // The selected pen, brush and font survive detaching, so the next attachment starts with them.
    // Bitmap, clip, origins, colours and modes fall back to the defaults of DCState.
    DCState fresh;
    fresh.pen = d.st.pen;
    fresh.penObj = d.st.penObj;
    fresh.brush = d.st.brush;
    fresh.brushObj = d.st.brushObj;
    fresh.font = d.st.font;
    fresh.fontObj = d.st.fontObj;
    d.st = fresh;
    // Released after the state has been replaced, because st.bitmapObj may point at this very
    // bitmap.
    d.ownedBitmap.reset();
    dc.m_hDC = nullptr;
}

}  // namespace ly

using ly::DCImpl;
using ly::DeviceKind;

// ---- lifetime

CDC::CDC() : m_impl(std::make_unique<DCImpl>()) {
    m_impl->owner = this;
    LiveDCs().insert(this);
    DCImpl& d = *m_impl;
    CGdiObject* pen = ly::StockObject(BLACK_PEN);
    CGdiObject* brush = ly::StockObject(WHITE_BRUSH);
    CGdiObject* font = ly::StockObject(SYSTEM_FONT);
    // The state keeps two things for each selected object. The shared data is what drawing reads,
    // and it lives on if the object is destroyed; the bare address is for handing the object back
    // and owns nothing.
    d.st.pen = std::static_pointer_cast<ly::PenData>(pen->Data());
    d.st.penObj = pen;
    d.st.brush = std::static_pointer_cast<ly::BrushData>(brush->Data());
    d.st.brushObj = brush;
    if (font) {
        d.st.font = std::static_pointer_cast<ly::FontData>(font->Data());
        d.st.fontObj = font;
    }
}

// Detaching ends a print job that is still open and flushes the bitmap. The address leaves the
// live set last, after which FromHandle no longer finds it.
CDC::~CDC() {
    ly::DetachDC(*this);
    LiveDCs().erase(this);
}

// A handle is the CDC's address. It is looked up by value and not followed, so null and the handle
// of a destroyed DC both give null.
CDC* CDC::FromHandle(HDC h) {
    auto* dc = reinterpret_cast<CDC*>(h);
    return (dc && LiveDCs().count(dc)) ? dc : nullptr;
}

// Works on an unattached DC and refuses any other. It starts with the shared default bitmap
// selected, so a caller who wants a surface of a given size selects a bitmap next. From the other
// DC only the resolution is taken; with null the present one stays.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
    DCImpl& d = *m_impl;
    if (d.kind != DeviceKind::None) return FALSE;
    CGdiObject* stock = ly::StockObject(ly::kDefaultBitmap);
    d.kind = DeviceKind::Memory;
    d.st.bitmap = std::static_pointer_cast<ly::BitmapData>(stock->Data());
    d.st.bitmapObj = stock;
    if (dc) {
        d.dpiX = dc->m_impl->dpiX;
        d.dpiY = dc->m_impl->dpiY;
    }
    m_hDC = reinterpret_cast<HDC>(this);
    return TRUE;
}

// The driver name and the last argument are ignored, and the result is a printer DC. An output
// path makes it a PDF whatever device name is given, as CreatePrinterDC looks at the path first.
BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void*) {
    ly::PrintTarget t;
    if (device) t.printerName = device;
    if (output) t.pdfPath = output;
    return ly::CreatePrinterDC(*this, t) ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (m_impl->kind == DeviceKind::None) return FALSE;
    if (m_impl->log) m_impl->Log("DeleteDC()");
    // An open document is ended before the detach, so that queued text and the last page are
    // completed. On a recording DC this adds an EndDoc() entry after the DeleteDC() one.
    if (m_impl->inDoc) EndDoc();
    ly::DetachDC(*this);
    return TRUE;
}

// ---- objects

namespace {
// Gives log text for an object's data. Missing data is written as null, so calls made with an
// invalid object can still be logged.
std::string Describe(const std::shared_ptr<ly::GdiData>& d) {
    using ly::GdiKind;
    std::ostringstream o;
    if (!d) return "null";
    switch (d->kind) {
        case GdiKind::Pen: {
            auto& p = static_cast<const ly::PenData&>(*d);
            o << "pen(" << p.style << "," << p.width << "," << ly::ColourText(p.colour) << ")";
            break;
        }
        case GdiKind::Brush: {
            auto& b = static_cast<const ly::BrushData&>(*d);
            if (b.style == BS_NULL)
                o << "brush(null)";
            else
                o << "brush(" << ly::ColourText(b.colour) << ")";
            break;
        }
        case GdiKind::Font: {
            auto& f = static_cast<const ly::FontData&>(*d);
            const LOGFONT& lf = f.font->lf;
            o << "font(\"" << lf.lfFaceName << "\"," << lf.lfHeight << "," << lf.lfWidth << "," << lf.lfWeight
              << "," << int(lf.lfItalic) << "," << int(lf.lfUnderline) << "," << lf.lfEscapement << ")";
            break;
        }
        case GdiKind::Bitmap: {
            auto& b = static_cast<const ly::BitmapData&>(*d);
            o << "bitmap(" << b.Size().width() << "x" << b.Size().height() << (b.mono ? ",mono" : "") << ")";
            break;
        }
        case GdiKind::Region: {
            auto& r = static_cast<const ly::RgnData&>(*d);
            QRect b = r.region.boundingRect();
            // QRect's right and bottom are inclusive, so 1 is added to print exclusive edges: a
            // region over pixels 0 to 9 prints 10. An empty region has the bounds 0 to -1 and
            // prints as four zeros.
            o << "rgn(" << b.left() << "," << b.top() << "," << b.right() + 1 << "," << b.bottom() + 1 << ")";
            break;
        }
    }
    return o.str();
}
}  // namespace

namespace {
// OBJECT while it exists, else null; an object's address is its handle, so a destroyed one is
// never read.
CGdiObject* LiveObject(CGdiObject* object) {
    return object ? CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(object)) : nullptr;
}
}  // namespace

// Stores the object's shared data and address in the slot for its kind and returns the object that
// was there, so the caller can select it back. Null means failure, or that the displaced object is
// gone or there was none. Regions are different, see their case.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    DCImpl& d = *m_impl;
    if (!object || !CGdiObject::FromHandle(object->m_hObject) || !object->Data()) return nullptr;
    if (d.kind == DeviceKind::None) return nullptr;
    auto data = object->Data();
    if (d.log) d.Log("SelectObject(" + Describe(data) + ")");
    CGdiObject* old = nullptr;
    switch (data->kind) {
        case ly::GdiKind::Pen:
            old = d.st.penObj;
            d.st.pen = std::static_pointer_cast<ly::PenData>(data);
            d.st.penObj = object;
            break;
        case ly::GdiKind::Brush:
            old = d.st.brushObj;
            d.st.brush = std::static_pointer_cast<ly::BrushData>(data);
            d.st.brushObj = object;
            break;
        case ly::GdiKind::Font:
            old = d.st.fontObj;
            d.st.font = std::static_pointer_cast<ly::FontData>(data);
            d.st.fontObj = object;
            break;
        case ly::GdiKind::Bitmap: {
            // Bitmaps can be selected into memory DCs and no others. This test comes after
            // logging, so a refused bitmap still leaves an entry in the log.
            if (d.kind != DeviceKind::Memory) return nullptr;
            auto bd = std::static_pointer_cast<ly::BitmapData>(data);
            if (d.st.bitmap) d.st.bitmap->Flush();
            old = d.st.bitmapObj;
            d.st.bitmap = bd;
            d.st.bitmapObj = object;
            // The clip is in pixels of the former bitmap, so it is dropped rather than carried
            // over to one that may differ in size.
            d.st.clip.reset();
            break;
        }
        case ly::GdiKind::Region: {
            auto rd = std::static_pointer_cast<ly::RgnData>(data);
            d.st.clip = rd->region;
            // The result is a region type code in the shape of a pointer, not an object, and must
            // not be followed. The region itself is copied into the state, so later changes to the
            // CRgn leave the clip as it is.
            return reinterpret_cast<CGdiObject*>(static_cast<std::intptr_t>(RegionType(d.ClipDevice())));
        }
    }
    // A displaced object that no longer exists is not handed back (nor read).
    return LiveObject(old);
}

// The cast to CGdiObject* picks the general overload; a plain CPen* would call this one again
// without end. Since each kind has its own slot, what a pen displaces is a pen, which is why the
// result can be cast back. The overloads for brush, font and bitmap work alike.
CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
CBrush* CDC::SelectObject(CBrush* brush) {
    return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush)));
}
CFont* CDC::SelectObject(CFont* font) {
    return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
}
// Unlike the general overload, this one accepts null, which removes the clip, and it returns the
// region type as a number.
int CDC::SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }

CGdiObject* CDC::SelectStockObject(int index) {
    CGdiObject* s = ly::StockObject(index);
    return s ? SelectObject(s) : nullptr;
}

// These four return null once the selected object has been destroyed, even though drawing goes on
// with its data.
CPen* CDC::GetCurrentPen() const { return static_cast<CPen*>(LiveObject(m_impl->st.penObj)); }
CBrush* CDC::GetCurrentBrush() const { return static_cast<CBrush*>(LiveObject(m_impl->st.brushObj)); }
CFont* CDC::GetCurrentFont() const { return static_cast<CFont*>(LiveObject(m_impl->st.fontObj)); }
CBitmap* CDC::GetCurrentBitmap() const { return static_cast<CBitmap*>(LiveObject(m_impl->st.bitmapObj)); }

// Pushes a copy of the whole drawing state and returns the new depth, counted from 1, so that 0
// can mean failure. The copy shares ownership of the selected data, which keeps it usable until
// the restore.
int CDC::SaveDC() {
    DCImpl& d = *m_impl;
    if (d.kind == DeviceKind::None) return 0;
    if (d.log) d.Log("SaveDC()");
    d.saved.push_back(d.st);
    return static_cast<int>(d.saved.size());
}

BOOL CDC::RestoreDC(int savedDC) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("RestoreDC", savedDC));
    int n = static_cast<int>(d.saved.size());
    // A positive number names a level counted from 1, a negative one counts back from the top.
    // With three states saved, 1 gives index 0 and -1 gives index 2; 0 gives index -1 and is
    // refused.
    int index = savedDC < 0 ? n + savedDC : savedDC - 1;
    if (index < 0 || index >= n) return FALSE;
    if (d.st.bitmap && d.st.bitmap != d.saved[index].bitmap) d.st.bitmap->Flush();
    d.st = d.saved[index];
    // Drops the restored state together with those saved after it. After RestoreDC(1) with three
    // states saved, none is left.
    d.saved.resize(index);
    return TRUE;
}

// ---- attributes

COLORREF CDC::SetTextColor(COLORREF c) {
    if (m_impl->log) m_impl->Log("SetTextColor(" + ly::ColourText(c) + ")");
    // The mask keeps the three colour bytes and drops the top one, so the getter may return less
    // than was passed in. SetBkColor does the same.
    return std::exchange(m_impl->st.textColour, c & 0xFFFFFF);
}
COLORREF CDC::GetTextColor() const { return m_impl->st.textColour; }
COLORREF CDC::SetBkColor(COLORREF c) {
    if (m_impl->log) m_impl->Log("SetBkColor(" + ly::ColourText(c) + ")");
    return std::exchange(m_impl->st.bkColour, c & 0xFFFFFF);
}
COLORREF CDC::GetBkColor() const { return m_impl->st.bkColour; }
int CDC::SetBkMode(int mode) {
    if (m_impl->log)
        m_impl->Log(ly::Call("SetBkMode", mode == TRANSPARENT ? ly::Raw("TRANSPARENT") : ly::Raw("OPAQUE")));
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(m_impl->st.bkMode, mode);
}
int CDC::GetBkMode() const { return m_impl->st.bkMode; }
UINT CDC::SetTextAlign(UINT flags) {
    if (m_impl->log) m_impl->Log(ly::Call("SetTextAlign", ly::AlignText(flags)));
    return std::exchange(m_impl->st.textAlign, flags);
}
UINT CDC::GetTextAlign() const { return m_impl->st.textAlign; }
int CDC::SetROP2(int mode) {
    if (m_impl->log) m_impl->Log(ly::Call("SetROP2", ly::Rop2Text(mode)));
    // The setters for modes log first and check afterwards, so a refused value shows up in the log
    // but leaves the state unchanged. Zero can signal failure because valid modes start at 1.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(m_impl->st.rop2, mode);
}
int CDC::GetROP2() const { return m_impl->st.rop2; }
int CDC::SetPolyFillMode(int mode) {
    if (m_impl->log)
        m_impl->Log(ly::Call("SetPolyFillMode", mode == WINDING ? ly::Raw("WINDING") : ly::Raw("ALTERNATE")));
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(m_impl->st.polyFill, mode);
}
int CDC::GetPolyFillMode() const { return m_impl->st.polyFill; }
int CDC::SetStretchBltMode(int mode) {
    if (m_impl->log) m_impl->Log(ly::Call("SetStretchBltMode", mode));
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(m_impl->st.stretchMode, mode);
}
int CDC::GetStretchBltMode() const { return m_impl->st.stretchMode; }
int CDC::SetMapMode(int mode) {
    if (m_impl->log) m_impl->Log(ly::Call("SetMapMode", mode));
    // MM_TEXT is the one mapping mode supported and nothing is stored. One logical unit is
    // therefore one pixel, and logical and device coordinates differ by an offset alone, on which
    // all the conversions here depend.
    return mode == MM_TEXT ? MM_TEXT : 0;
}
int CDC::GetMapMode() const { return MM_TEXT; }

// ---- coordinates

CPoint CDC::SetViewportOrg(int x, int y) {
    if (m_impl->log) m_impl->Log(ly::Call("SetViewportOrg", x, y));
    QPoint old = std::exchange(m_impl->st.viewportOrg, QPoint(x, y));
    return CPoint(old.x(), old.y());
}
// Works through SetViewportOrg, so the log shows that call with the resulting absolute origin, not
// the distance. OffsetWindowOrg does the same with SetWindowOrg.
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    QPoint o = m_impl->st.viewportOrg;
    return SetViewportOrg(o.x() + dx, o.y() + dy);
}
CPoint CDC::GetViewportOrg() const { return CPoint(m_impl->st.viewportOrg.x(), m_impl->st.viewportOrg.y()); }
CPoint CDC::SetWindowOrg(int x, int y) {
    if (m_impl->log) m_impl->Log(ly::Call("SetWindowOrg", x, y));
    QPoint old = std::exchange(m_impl->st.windowOrg, QPoint(x, y));
    return CPoint(old.x(), old.y());
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
    QPoint o = m_impl->st.windowOrg;
    return SetWindowOrg(o.x() + dx, o.y() + dy);
}
CPoint CDC::GetWindowOrg() const { return CPoint(m_impl->st.windowOrg.x(), m_impl->st.windowOrg.y()); }

void CDC::LPtoDP(LPPOINT points, int count) const {
    QPoint o = m_impl->Offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x += o.x();
        points[i].y += o.y();
    }
}
void CDC::LPtoDP(LPRECT r) const {
    if (!r) return;
    // A RECT is four consecutive values, left, top, right and bottom, so it can be read as two
    // points. DPtoLP for a rectangle relies on the same layout.
    LPtoDP(reinterpret_cast<LPPOINT>(r), 2);
}
void CDC::DPtoLP(LPPOINT points, int count) const {
    QPoint o = m_impl->Offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x -= o.x();
        points[i].y -= o.y();
    }
}
void CDC::DPtoLP(LPRECT r) const {
    if (!r) return;
    DPtoLP(reinterpret_cast<LPPOINT>(r), 2);
}

// ---- clipping

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("IntersectClipRect", l, t, r, b));
    if (d.kind == DeviceKind::None) return RGN_ERROR;
    // No clip means the whole surface, which must be written out as a region before it can be cut
    // down.
    QRegion cur = d.st.clip ? *d.st.clip : QRegion(QRect(QPoint(0, 0), d.DeviceSize()));
    // The clip is stored in device units, so a later change of origin does not move it. With an
    // offset of (10,10), the rectangle 0,0,20,20 is kept as 10,10 to 30,30. An empty result is
    // stored too and hides all drawing, unlike a clip that has been reset.
    d.st.clip = cur.intersected(d.ToDevice(RECT{l, t, r, b}));
    return RegionType(*d.st.clip);
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("ExcludeClipRect", l, t, r, b));
    if (d.kind == DeviceKind::None) return RGN_ERROR;
    QRegion cur = d.st.clip ? *d.st.clip : QRegion(QRect(QPoint(0, 0), d.DeviceSize()));
    d.st.clip = cur.subtracted(d.ToDevice(RECT{l, t, r, b}));
    return RegionType(*d.st.clip);
}

int CDC::SelectClipRgn(CRgn* rgn) { return SelectClipRgn(rgn, RGN_COPY); }

int CDC::SelectClipRgn(CRgn* rgn, int mode) {
    DCImpl& d = *m_impl;
    auto rd = DataAs<ly::RgnData>(rgn, ly::GdiKind::Region);
    if (d.log) d.Log(ly::Call("SelectClipRgn", ly::Raw(rd ? Describe(rd) : "null"), mode));
    if (d.kind == DeviceKind::None) return RGN_ERROR;
    if (!rd) {
        // A missing region with RGN_COPY means no clip at all, and the whole surface counts as a
        // simple region. The other modes need a region to combine with, so they fail and leave the
        // clip alone.
        if (mode != RGN_COPY) return RGN_ERROR;
        d.st.clip.reset();
        return SIMPLEREGION;
    }
    // Regions are already in device units and no offset is applied. An unset clip stands for the
    // whole surface, so RGN_DIFF on a fresh DC leaves the surface minus the region.
    QRegion cur = d.st.clip ? *d.st.clip : QRegion(QRect(QPoint(0, 0), d.DeviceSize()));
    switch (mode) {
        case RGN_COPY:
            d.st.clip = rd->region;
            break;
        case RGN_AND:
            d.st.clip = cur.intersected(rd->region);
            break;
        case RGN_OR:
            d.st.clip = cur.united(rd->region);
            break;
        case RGN_XOR:
            d.st.clip = cur.xored(rd->region);
            break;
        case RGN_DIFF:
            d.st.clip = cur.subtracted(rd->region);
            break;
        default:
            return RGN_ERROR;
    }
    // The type is taken after bounding by the surface. A copied region that lies wholly outside it
    // returns NULLREGION, although the stored clip is not empty.
    return RegionType(d.ClipDevice());
}

int CDC::GetClipBox(LPRECT rect) const {
    DCImpl& d = *m_impl;
    if (!rect) return RGN_ERROR;
    QRegion c = d.ClipDevice();
    if (c.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // The box is moved back to logical units, and 1 is added below because QRect's right and
    // bottom are inclusive while those of RECT are not.
    QRect b = c.boundingRect().translated(-d.Offset());
    *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionType(c);
}

BOOL CDC::RectVisible(LPCRECT rect) const {
    if (!rect) return FALSE;
    // Any overlap is enough: TRUE does not mean that the whole rectangle can be seen.
    return m_impl->ClipDevice().intersects(m_impl->ToDevice(*rect)) ? TRUE : FALSE;
}

BOOL CDC::PtVisible(int x, int y) const {
    return m_impl->ClipDevice().contains(m_impl->ToDevice(x, y)) ? TRUE : FALSE;
}

// ---- lines and shapes

CPoint CDC::MoveTo(int x, int y) {
    if (m_impl->log) m_impl->Log(ly::Call("MoveTo", x, y));
    // The position is kept in logical units, so a change of origin before LineTo moves the start
    // of the line as well.
    QPoint old = std::exchange(m_impl->st.current, QPoint(x, y));
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetCurrentPosition() const { return CPoint(m_impl->st.current.x(), m_impl->st.current.y()); }

BOOL CDC::LineTo(int x, int y) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("LineTo", x, y));
    if (d.kind == DeviceKind::None) return FALSE;
    QPoint from = d.st.current;
    // The position moves on before the checks below, so a chain of lines stays connected even if
    // R2_NOP is set or there is no painter.
    d.st.current = QPoint(x, y);
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    // A recording DC has no painter, yet the call is in its log and counts as done. For other
    // kinds a missing painter is a failure. The shapes below follow the same rule.
    if (!p) return d.kind == DeviceKind::Recording;
    p->setPen(d.MakePen());
    // The end point is not drawn.
    p->drawLine(from, QPoint(x, y));
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("Rectangle", l, t, r, b));
    if (d.kind == DeviceKind::None) return FALSE;
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    if (!p) return d.kind == DeviceKind::Recording;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    const ly::PenData& pen = *d.st.pen;
    const bool nullPen = pen.style == PS_NULL;
    const bool nullBrush = d.st.brush->style == BS_NULL;
    // Without a pen the filled area is one pixel smaller to the right and bottom.
    if (nullPen) {
        // Rectangle(0, 0, 10, 10) with a null pen fills 9 by 9 pixels, 0 to 8 in each direction.
        if (!nullBrush && r - l > 1 && b - t > 1)
            p->fillRect(QRect(l, t, r - l - 1, b - t - 1), d.MakeBrush());
        return TRUE;
    }
    const bool thinSolid = pen.width <= 1 && (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME);
    // The inside is filled before the border, because a wide pen also covers pixels inside the
    // edge. For 0,0,10,10 this fills 1 to 8 in each direction and leaves rows and columns 0 and 9
    // to the border.
    if (!nullBrush && r - l > 2 && b - t > 2)
        p->fillRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2), d.MakeBrush());
    // The thin border is made of four strips that share no pixel: the sides start one row below
    // the top and stop one row above the bottom. Under R2_XORPEN a corner painted twice would
    // cancel itself out. The tests below prevent the same for rectangles one pixel high or wide.
    if (thinSolid) {
        QBrush pb(d.MakePen().color());
        p->fillRect(QRect(l, t, r - l, 1), pb);
        if (b - 1 > t) p->fillRect(QRect(l, b - 1, r - l, 1), pb);
        if (b - t > 2) {
            p->fillRect(QRect(l, t + 1, 1, b - t - 2), pb);
            if (r - 1 > l) p->fillRect(QRect(r - 1, t + 1, 1, b - t - 2), pb);
        }
    } else {
        p->setPen(d.MakePen());
        p->setBrush(Qt::NoBrush);
        // An outline drawn by drawRect reaches one pixel past the given size, hence the 1 taken
        // off: size 9 strokes pixels 0 to 9. For wide pens the half pixel centres the stroke on
        // the edge pixels, so width 3 at left edge 0 covers -1 to 1.
        if (pen.width <= 1)
            p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
        else
            p->drawRect(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
    }
    return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    DCImpl& d = *m_impl;
    auto bd = DataAs<ly::BrushData>(brush, ly::GdiKind::Brush);
    if (!rect) return;
    if (d.log)
        d.Log(ly::Call("FillRect", rect->left, rect->top, rect->right, rect->bottom, ly::Raw(Describe(bd))));
    if (!bd || bd->style == BS_NULL) return;
    const QRect r = ly::DCImplRect(*rect);
    const QColor c = ly::ToQColor(d.Colour(bd->colour));
    // Must come before Begin, which would draw the queued text at once and leave nothing to join.
    if (!r.isEmpty() && JoinsPendingText(d, r, c)) return;
    QPainter* p = d.Begin(false);
    if (!p) return;
    if (r.isEmpty()) return;
    FillArea(d, p, r, c);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    DCImpl& d = *m_impl;
    if (!rect) return;
    if (d.log)
        d.Log(ly::Call("FillSolidRect", rect->left, rect->top, rect->right, rect->bottom,
                       ly::Raw(ly::ColourText(colour))));
    // The colour stays behind as the DC's background colour, even if nothing is painted
    // afterwards.
    d.st.bkColour = colour & 0xFFFFFF;
    const QRect r = ly::DCImplRect(*rect);
    const QColor c = ly::ToQColor(d.Colour(colour));
    if (!r.isEmpty() && JoinsPendingText(d, r, c)) return;
    QPainter* p = d.Begin(false);
    if (!p) return;
    if (r.isEmpty()) return;
    FillArea(d, p, r, c);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    // Takes a size where the other overload takes edges. Negative sizes extend to the left or
    // upwards, since the edges are put in order later: x 10 with cx -4 covers pixels 6 to 9.
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    DCImpl& d = *m_impl;
    auto bd = DataAs<ly::BrushData>(brush, ly::GdiKind::Brush);
    if (!rect) return;
    if (d.log)
        d.Log(ly::Call("FrameRect", rect->left, rect->top, rect->right, rect->bottom, ly::Raw(Describe(bd))));
    if (!bd || bd->style == BS_NULL) return;
    QPainter* p = d.Begin(false);
    if (!p) return;
    QRect r = ly::DCImplRect(*rect);
    if (r.isEmpty()) return;
    QColor c = ly::ToQColor(d.Colour(bd->colour));
    // Leaves a ring one pixel wide inside the rectangle: 10 by 10 minus the inner 8 by 8 is 36
    // pixels. If a side is 2 or less the inner part is empty and the whole rectangle is filled.
    QRegion frame = QRegion(r).subtracted(r.adjusted(1, 1, -1, -1));
    for (const QRect& part : frame) FillArea(d, p, part, c);
}

void CDC::InvertRect(LPCRECT rect) {
    DCImpl& d = *m_impl;
    if (!rect) return;
    if (d.log) d.Log(ly::Call("InvertRect", rect->left, rect->top, rect->right, rect->bottom));
    QPainter* p = d.Begin(false);
    if (!p) return;
    QRect r = ly::DCImplRect(*rect);
    if (r.isEmpty()) return;
    // Inversion needs the pixels already there, so on a printer nothing is painted, though Begin
    // has by now sent out the queued text.
    if (d.kind == DeviceKind::Printer) return;
    // The mode ignores the source, so white below is just a placeholder. It can be left set on the
    // painter, because Begin compares the mode and puts it back for the next call.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(r, Qt::white);
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("Ellipse", l, t, r, b));
    if (d.kind == DeviceKind::None) return FALSE;
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    if (!p) return d.kind == DeviceKind::Recording;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r - l < 1 || b - t < 1) return TRUE;
    p->setPen(d.MakePen());
    p->setBrush(d.MakeBrush());
    // The outline adds a pixel to the right and bottom, so the size is one less to stay within the
    // exclusive edges r and b.
    p->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    return TRUE;
}

namespace {
QPolygon ToPolygon(const POINT* points, int count) {
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    return poly;
}
std::string PointsText(const POINT* points, int count) {
    std::ostringstream o;
    for (int i = 0; i < count; ++i) o << (i ? "," : "") << "(" << points[i].x << "," << points[i].y << ")";
    return o.str();
}
}  // namespace

BOOL CDC::Polygon(const POINT* points, int count) {
    DCImpl& d = *m_impl;
    // Arguments are checked before logging here and in the two methods below, so a call with too
    // few points leaves no entry.
    if (!points || count < 2) return FALSE;
    if (d.log) d.Log("Polygon(" + PointsText(points, count) + ")");
    if (d.kind == DeviceKind::None) return FALSE;
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    if (!p) return d.kind == DeviceKind::Recording;
    p->setPen(d.MakePen());
    p->setBrush(d.MakeBrush());
    p->drawPolygon(ToPolygon(points, count), d.st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
    DCImpl& d = *m_impl;
    if (!points || count < 2) return FALSE;
    if (d.log) d.Log("Polyline(" + PointsText(points, count) + ")");
    if (d.kind == DeviceKind::None) return FALSE;
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    if (!p) return d.kind == DeviceKind::Recording;
    p->setPen(d.MakePen());
    p->setBrush(Qt::NoBrush);
    p->drawPolyline(ToPolygon(points, count));
    return TRUE;
}

BOOL CDC::PolyBezier(const POINT* points, int count) {
    DCImpl& d = *m_impl;
    // One start point plus three points for each curve: 4, 7, 10 and so on are valid counts.
    if (!points || count < 4 || (count - 1) % 3 != 0) return FALSE;
    if (d.log) d.Log("PolyBezier(" + PointsText(points, count) + ")");
    if (d.kind == DeviceKind::None) return FALSE;
    if (d.st.rop2 == R2_NOP) return TRUE;
    QPainter* p = d.Begin();
    if (!p) return d.kind == DeviceKind::Recording;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // Each step takes two control points and an end point, and the next curve starts at that end.
    // With 7 points the steps begin at 1 and 4.
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    p->setPen(d.MakePen());
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("SetPixel", x, y, ly::Raw(ly::ColourText(colour))));
    COLORREF c = d.Colour(colour & 0xFFFFFF);
    QPoint dp = d.ToDevice(x, y);
    // Recording is answered before the clip test, so the colour is returned even for a point
    // outside the surface.
    if (d.kind == DeviceKind::Recording) return c;
    if (!d.ClipDevice().contains(dp)) return CLR_INVALID;
    if (QImage* img = d.Pixels()) {
        // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the bytes are
        // swapped and full alpha is added: 0x0000FF, red, becomes 0xFFFF0000.
        img->setPixel(dp, 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        d.st.bitmap->Written();
        return c;
    }
    QPainter* p = d.Begin(false);
    if (!p) return CLR_INVALID;
    // The painter already carries the origin, so it gets the logical x and y; dp served for the
    // clip test alone.
    p->fillRect(QRect(x, y, 1, 1), ly::ToQColor(c));
    return c;
}

COLORREF CDC::GetPixel(int x, int y) const {
    DCImpl& d = *m_impl;
    QImage* img = d.Pixels();
    QPoint dp = d.ToDevice(x, y);
    // Pixels can be read back from memory DCs only. Other kinds, and points outside the clip, give
    // CLR_INVALID.
    if (!img || !d.ClipDevice().contains(dp)) return CLR_INVALID;
    QRgb v = img->pixel(dp);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
    DCImpl& d = *m_impl;
    auto rd = DataAs<ly::RgnData>(rgn, ly::GdiKind::Region);
    auto bd = DataAs<ly::BrushData>(brush, ly::GdiKind::Brush);
    if (d.log) d.Log(ly::Call("FillRgn", ly::Raw(Describe(rd)), ly::Raw(Describe(bd))));
    if (!rd || !bd) return FALSE;
    if (bd->style == BS_NULL) return TRUE;
    QPainter* p = d.Begin(false);
    if (!p) return d.kind == DeviceKind::Recording;
    // Regions are in device units.
    p->resetTransform();
    // The clip set by Begin still holds, as it was fixed in device units. The next Begin puts the
    // origin back, so the reset transform does not leak into later drawing.
    for (const QRect& r : rd->region) p->fillRect(r, ly::ToQColor(d.Colour(bd->colour)));
    return TRUE;
}

// Goes through FillRgn with the selected brush, so the log shows a FillRgn call.
BOOL CDC::PaintRgn(CRgn* rgn) { return FillRgn(rgn, static_cast<CBrush*>(m_impl->st.brushObj)); }

BOOL CDC::InvertRgn(CRgn* rgn) {
    DCImpl& d = *m_impl;
    auto rd = DataAs<ly::RgnData>(rgn, ly::GdiKind::Region);
    if (d.log) d.Log(ly::Call("InvertRgn", ly::Raw(Describe(rd))));
    if (!rd) return FALSE;
    QPainter* p = d.Begin(false);
    if (!p) return d.kind == DeviceKind::Recording;
    // As in InvertRect, a printer paints nothing, but the call still reports success.
    if (d.kind == DeviceKind::Printer) return TRUE;
    p->resetTransform();
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& r : rd->region) p->fillRect(r, Qt::white);
    return TRUE;
}

// ---- device

int CDC::GetDeviceCaps(int index) const {
    DCImpl& d = *m_impl;
    QSize size = d.DeviceSize();
    switch (index) {
        case LOGPIXELSX:
            return d.dpiX;
        case LOGPIXELSY:
            return d.dpiY;
        case HORZRES:
            return size.width();
        case VERTRES:
            return size.height();
        case HORZSIZE:
            // Millimetres are pixels times 25.4 over dpi, with both sides scaled by ten to stay in
            // whole numbers and the fraction dropped: 4960 pixels at 600 dpi give 209. The product
            // is formed in 64 bits, and a resolution of zero gives 0 instead of a division by
            // zero.
            return d.dpiX ? static_cast<int>(size.width() * 254LL / (d.dpiX * 10LL)) : 0;
        case VERTSIZE:
            return d.dpiY ? static_cast<int>(size.height() * 254LL / (d.dpiY * 10LL)) : 0;
        case BITSPIXEL:
            return d.Mono() ? 1 : 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case TECHNOLOGY:
            // Depends on the printing flag and not on the kind, so a recording DC can present
            // itself as a printer.
            return d.printing ? DT_RASPRINTER : DT_RASDISPLAY;
        case RASTERCAPS:
            return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
        case PHYSICALWIDTH:
            return d.printing ? d.paperRect.width() : 0;
        case PHYSICALHEIGHT:
            return d.printing ? d.paperRect.height() : 0;
        case PHYSICALOFFSETX:
            // paperRect is the sheet as seen from the printable area, whose corner is (0,0). With
            // a margin of 100 pixels its left is -100, and the offset reported is 100.
            return d.printing ? -d.paperRect.left() : 0;
        case PHYSICALOFFSETY:
            return d.printing ? -d.paperRect.top() : 0;
        default:
            return 0;
    }
}

BOOL CDC::IsPrinting() const { return m_impl->printing ? TRUE : FALSE; }

// ---- printing

int CDC::StartDoc(LPCTSTR docName) {
    DOCINFO di{static_cast<int>(sizeof(DOCINFO)), docName, nullptr, nullptr, 0};
    return StartDoc(&di);
}

int CDC::StartDoc(const DOCINFO* info) {
    DCImpl& d = *m_impl;
    if (d.log) d.Log(ly::Call("StartDoc", info && info->lpszDocName ? info->lpszDocName : ""));
    // A recording DC has no printer to open; the flag alone lets the page and document calls
    // succeed.
    if (d.kind == DeviceKind::Recording) {
        d.inDoc = true;
        return 1;
    }
    if (d.kind != DeviceKind::Printer || !d.printer || d.inDoc) return -1;
    if (info && info->lpszDocName) d.printer->setDocName(QString::fromUtf8(info->lpszDocName));
    // An output file named in the call wins: it turns the job into a PDF and replaces a path set
    // earlier. The user is asked only if there is none and the DC was created for the PDF printer
    // by name; an empty answer cancels the job with -1.
    if (info && info->lpszOutput && *info->lpszOutput) {
        d.printer->setOutputFormat(QPrinter::PdfFormat);
        d.printer->setOutputFileName(QString::fromUtf8(info->lpszOutput));
    } else if (d.askOutput) {
        std::string path = ly::AskPdfOutputPath(info && info->lpszDocName ? info->lpszDocName : "");
        if (path.empty()) return -1;
        d.printer->setOutputFileName(QString::fromStdString(path));
    }
    d.printerPainter = std::make_unique<QPainter>();
    // Starting the painter also opens the first page. The document flag is set after this
    // succeeds, and Begin returns no printer painter until then.
    if (!d.printerPainter->begin(d.printer.get())) {
        d.printerPainter.reset();
        return -1;
    }
    d.inDoc = true;
    d.pagesStarted = 0;
    return 1;
}

int CDC::StartPage() {
    DCImpl& d = *m_impl;
    if (d.log) d.Log("StartPage()");
    if (!d.inDoc) return -1;
    // The first page already exists once the painter has started, so a new one is requested from
    // the second call on: three pages need two newPage() calls. If that fails the count stays as
    // it was.
    if (d.kind == DeviceKind::Printer && d.pagesStarted > 0) {
        d.DrawPendingGlyphs();  // the text of the page before stays on it
        if (!d.printer->newPage()) return -1;
    }
    ++d.pagesStarted;
    return 1;
}

int CDC::EndPage() {
    DCImpl& d = *m_impl;
    if (d.log) d.Log("EndPage()");
    // The page is completed but no new one is begun; the break waits for the next StartPage, so
    // the document does not end with a blank page.
    d.DrawPendingGlyphs();
    return d.inDoc ? 1 : -1;
}

int CDC::EndDoc() {
    DCImpl& d = *m_impl;
    if (d.log) d.Log("EndDoc()");
    if (!d.inDoc) return -1;
    // Must come before the flag is cleared, since Begin gives no printer painter outside a
    // document. The printer itself is kept, so another StartDoc can follow on the same DC.
    d.DrawPendingGlyphs();
    d.inDoc = false;
    if (d.printerPainter) {
        bool ok = d.printerPainter->end();
        d.printerPainter.reset();
        return ok ? 1 : -1;
    }
    return 1;
}

int CDC::AbortDoc() {
    DCImpl& d = *m_impl;
    if (d.log) d.Log("AbortDoc()");
    if (!d.inDoc) return -1;
    d.DrawPendingGlyphs();
    d.inDoc = false;
    if (d.printerPainter) {
        d.printerPainter->end();
        d.printerPainter.reset();
        // The file is removed after the painter has ended, because ending it finishes writing the
        // PDF.
        if (d.printer && d.printer->outputFormat() == QPrinter::PdfFormat)
            QFile::remove(d.printer->outputFileName());
    }
    return 1;
}

namespace ly {

// Stays in logical units, for use with the painter from Begin, which adds the origin itself;
// ToDevice would add it twice.
QRect DCImplRect(const RECT& r) { return Norm(r.left, r.top, r.right, r.bottom); }

CRecordingDC::CRecordingDC(int width, int height, int dpi, bool printing) {
    DCImpl& d = *m_impl;
    d.kind = DeviceKind::Recording;
    // The presence of this list is what switches logging on in the CDC methods. Begin finds no
    // painter for this kind, so calls are recorded and nothing is drawn.
    d.log = std::make_unique<std::vector<std::string>>();
    d.recSize = QSize(width, height);
    d.dpiX = d.dpiY = dpi;
    d.printing = printing;
    // The sheet equals the printable area, so the physical offsets are reported as 0.
    if (printing) d.paperRect = QRect(0, 0, width, height);
    // The cast to CDC* yields the address that the base constructor registered and that FromHandle
    // looks up.
    m_hDC = reinterpret_cast<HDC>(static_cast<CDC*>(this));
}

const std::vector<std::string>& CRecordingDC::Calls() const { return *m_impl->log; }
void CRecordingDC::ClearCalls() { m_impl->log->clear(); }

bool CreatePrinterDC(CDC& dc, const PrintTarget& target) {
    DCImpl& d = dc.Impl();
    if (d.kind != DeviceKind::None) return false;
    std::unique_ptr<QPrinter> printer;
    // An output path comes first, whatever name is given. The PDF printer chosen by name has no
    // path yet, so StartDoc asks for one. Otherwise a system printer is used, the default one if
    // no name is given.
    const bool pdfPrinter = target.pdfPath.empty() && target.printerName == PdfPrinterName();
    if (pdfPrinter) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else if (!target.pdfPath.empty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(target.pdfPath));
    } else {
        QPrinterInfo info = target.printerName.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(QString::fromStdString(target.printerName));
        // Unknown printer, or no default one. The DC has not been touched yet, so the caller can
        // try again with another target.
        if (info.isNull()) return false;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    int dpi = target.dpi > 0 ? target.dpi : 600;
    printer->setResolution(dpi);
    printer->setPageSize(QPageSize(QSizeF(target.paperWidthMm, target.paperHeightMm), QPageSize::Millimeter));
    // Paper width and height describe the sheet in portrait; landscape turns it, so 210 by 297 mm
    // becomes 297 wide.
    printer->setPageOrientation(target.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With no margins a PDF's printable area is the whole page, and the physical offsets become 0.
    if (!target.pdfPath.empty() || pdfPrinter)
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!target.docName.empty()) printer->setDocName(QString::fromStdString(target.docName));
    // Read back instead of using dpi, since the printer takes the nearest resolution it supports.
    // The layout in pixels and the DC's dpi must come from the same value.
    int res = printer->resolution();
    QPageLayout layout = printer->pageLayout();
    QRect paint = layout.paintRectPixels(res);
    QRect full = layout.fullRectPixels(res);
    d.kind = DeviceKind::Printer;
    d.askOutput = pdfPrinter;
    d.printer = std::move(printer);
    d.printing = true;
    d.dpiX = d.dpiY = res;
    d.extSize = paint.size();
    // Moves the origin to the corner of the printable area, where drawing starts. If that corner
    // lies at (100,100) on the sheet, the sheet begins at (-100,-100).
    d.paperRect = full.translated(-paint.topLeft());
    dc.m_hDC = reinterpret_cast<HDC>(&dc);
    return true;
}

// Works for memory DCs alone; other kinds have no pixels to save and give false, as does a failed
// write.
bool SaveDCAsPng(const CDC& dc, const std::string& path) {
    QImage* img = dc.Impl().Pixels();
    return img && img->save(QString::fromStdString(path), "PNG");
}

bool CreateMemoryDC(CDC& dc, int width, int height, COLORREF fill) {
    // The size is tested first, so a bad one leaves the DC untouched. A DC that is already
    // attached is refused by CreateCompatibleDC.
    if (width <= 0 || height <= 0 || !dc.CreateCompatibleDC(nullptr)) return false;
    auto bd = std::make_shared<BitmapData>();
    bd->own = QImage(width, height, QImage::Format_RGB32);
    if (bd->own.isNull()) return false;
    bd->own.fill(ToQColor(fill));
    // The DC owns this bitmap object, so that the selected bitmap has an object that
    // GetCurrentBitmap and SelectObject can return. It lives until the DC is detached, even if
    // another bitmap is selected meanwhile, and callers must not delete it.
    auto owned = std::make_unique<CBitmap>();
    owned->SetData(bd);
    dc.Impl().st.bitmap = bd;
    dc.Impl().st.bitmapObj = owned.get();
    dc.Impl().ownedBitmap = std::move(owned);
    return true;
}

}  // namespace ly
