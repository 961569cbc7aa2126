/*
 * Keeps the drawing state of one paint: the bound device, scale, colours, x origin and the stacks
 * that undo GDI selections. BeginDraw binds a device and loads the colours; chunks then push a
 * pen, brush and text colour chosen from their flags and pop them in reverse, and DetachDC empties
 * the stacks before letting the device go. Pens and brushes are cached for reuse and stay owned by
 * the context until it is destroyed. Page-unit conversions and the inverted drag frame work on the
 * same scale and device.
 */
#include "drawing/draw_context.h"

#include <algorithm>
#include <memory>

#include "operations/properties.h"

namespace ly {

// Indexed by ColourEntry in step with kColourDefaults, so the order matters and the numbers do not
// simply ascend: entry 11 reads setting 1567 and entry 12, the page, reads 1566.
const std::int32_t kColourSettings[kColourEntries] = {1554, 1555, 1556, 1557, 1558, 1559, 1560, 1562, 1563,
                                                      1564, 1565, 1567, 1566, 1561, 1553, 1568, 1569};

const COLORREF kColourDefaults[kColourEntries] = {
    RGB(0, 0, 0),       RGB(204, 0, 0),     RGB(0, 204, 0),     RGB(0, 0, 204),     RGB(153, 153, 153),
    RGB(153, 153, 153), RGB(255, 153, 153), RGB(153, 255, 153), RGB(153, 153, 255), RGB(128, 128, 64),
    RGB(255, 255, 0),   RGB(57, 214, 255),  RGB(255, 255, 255), RGB(255, 255, 192), RGB(255, 170, 255),
    RGB(215, 237, 249), RGB(128, 128, 128)};

}  // namespace ly

CScoreDrawContext::CScoreDrawContext(const CETextStyleMgr* textStyles) : m_textStyles(textStyles) {
    std::copy(std::begin(ly::kColourDefaults), std::end(ly::kColourDefaults), m_colours);
}

// The device has to let go of our objects first, since GDI does not delete a selected pen or brush
// properly. The two maps only borrow their pointers; m_ownObjects is what gets deleted.
CScoreDrawContext::~CScoreDrawContext() {
    ReleaseDevice();
    m_pens.clear();
    m_brushes.clear();
    for (CGdiObject* o : m_ownObjects) delete o;
    m_ownObjects.clear();
}

void CScoreDrawContext::ReleaseDevice() {
    // No pen or brush of ours left selected means nothing to give back (and the device may be
    // gone by then).
    if (!m_dc || (m_penStack.empty() && m_brushStack.empty())) return;
    // Pens and brushes still on the stacks are selected in the device: the displaced objects go
    // back, then a pen or brush of ours that is still current (selected past the stacks) gives
    // way to a stock object.
    PopTextColours(static_cast<int>(m_textColourStack.size()));
    PopBrushes(static_cast<int>(m_brushStack.size()));
    PopPens(static_cast<int>(m_penStack.size()));
    PopRop2(static_cast<int>(m_rop2Stack.size()));
    if (m_ownObjects.count(m_dc->GetCurrentPen())) m_dc->SelectStockObject(BLACK_PEN);
    if (m_ownObjects.count(m_dc->GetCurrentBrush())) m_dc->SelectStockObject(WHITE_BRUSH);
}

// Clears pages, rows and placement only; the device, scale, colours and pen and brush stacks stay
// as they are.
void CScoreDrawContext::Reset(std::int32_t layoutMode) {
    m_pages.clear();
    m_rowIndex.clear();
    m_pageIndex.clear();
    m_currentPage = 0;
    m_currentStaff = -1;
    m_currentRow = nullptr;
    m_originX = 0;
    m_cursorY = 0;
    m_extentBottom = 0;
    m_extentRight = 0;
    m_rowHeight = 0;
    m_pagesInRow = 0;
    m_nextPageX = m_nextPageY = (layoutMode == 4) ? 0 : 3600;
    m_layoutMode = layoutMode;
}

void CScoreDrawContext::BeginDraw(CDC* dc, bool printing) {
    m_dc = dc;
    m_hdc = dc ? dc->GetSafeHdc() : nullptr;
    if (const IPropertiesOwner* s = ly::GetProgramSettings()) {
        m_defaultColour = s->GetPreferenceDword(ly::kDefaultColourSetting);
        for (int i = 0; i < ly::kColourEntries; ++i)
            m_colours[i] = s->GetPreferenceDword(ly::kColourSettings[i]);
    } else {
        m_defaultColour = ly::kDefaultColourDefault;
        std::copy(std::begin(ly::kColourDefaults), std::end(ly::kColourDefaults), m_colours);
    }
    // Computed here and not in SetScale, so the scale must be set before BeginDraw. At 600 dpi the
    // printer scale is about 6.36, and 6.36 x 0.6 = 3.8 gives 3 pixels; small scales are held at
    // 1.
    m_lineWidth = std::max(1, static_cast<std::int32_t>(m_scale * 0.6));
    m_printing = printing;
    DropFonts();
}

// Both steps that compare with or use m_dc run before it is cleared.
void CScoreDrawContext::DetachDC() {
    ReleaseDevice();
    // The fonts forget the device too, so that nothing reaches it after it is gone.
    if (GetFontDevice() && GetFontDevice() == m_dc) SetDevice(nullptr, GetFontScale());
    m_hdc = nullptr;
    m_dc = nullptr;
}

// An entry outside the table answers 0, which is black.
COLORREF CScoreDrawContext::GetColour(int entry) const {
    return (entry >= 0 && entry < ly::kColourEntries) ? m_colours[entry] : 0;
}

void CScoreDrawContext::PopOrigin() {
    if (m_originStack.empty()) return;
    m_originX = m_originStack.front();
    m_originStack.pop_front();
}

// The sum is taken in 64 bits so that a large x and origin cannot overflow. With x 1000, origin
// 500 and scale 12.5 the result is 187.5, cut to 187.
std::int32_t CScoreDrawContext::Px(std::int32_t x) const {
    return static_cast<std::int32_t>(static_cast<double>(static_cast<std::int64_t>(x) + m_originX) * m_scale *
                                     0.01);
}

// Truncated on its own, so it can differ by a pixel from the distance between two Px results: at
// scale 50 and origin 0, PxLength(1) is 0 while Px(2) - Px(1) is 1.
std::int32_t CScoreDrawContext::PxLength(std::int32_t length) const {
    return static_cast<std::int32_t>(static_cast<double>(length) * m_scale * 0.01);
}

// Not an exact inverse of PxLength: at scale 50, 3 units become 1 pixel, which comes back as 2
// units.
std::int32_t CScoreDrawContext::ToPageUnits(std::int32_t pixels) const {
    if (m_scale == 0.0) return 0;
    return static_cast<std::int32_t>(static_cast<double>(pixels) * 100.0 / m_scale);
}

// ---- colours

namespace {

// Weighted mean of each of the low BYTES bytes; higher bytes of the result stay 0. Weights that
// add up to D keep a channel within 255.
COLORREF PerByte(COLORREF a, COLORREF b, int wa, int wb, int d, int bytes) {
    COLORREF out = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned ca = (a >> (8 * i)) & 0xFF;
        const unsigned cb = (b >> (8 * i)) & 0xFF;
        out |= static_cast<COLORREF>(((ca * wa + cb * wb) / d) & 0xFF) << (8 * i);
    }
    return out;
}

}  // namespace

// The flags are tested from strongest to weakest, so a chunk both selected and hidden takes the
// selection colour, and the caller's colour counts only when none of the flags tested before it is
// set.
COLORREF CScoreDrawContext::ColourFor(int voiceIndex, std::uint32_t flags, COLORREF colour) const {
    using namespace ly;
    if (flags & kColourPlainBlack) return 0;
    // A voice outside 1 to 4 is drawn as a symbol without a voice.
    const bool voiced = voiceIndex >= 0 && voiceIndex < 4 && m_voiceColours;
    COLORREF base;
    if (flags & kColourPageBackground)
        base = m_colours[kColourPage];
    else if (flags & kColourHighlightedSlice)
        base = m_colours[kColourEntryHighlightedSlice];
    else if (flags & kColourHighlighted)
        base = m_colours[kColourEntryHighlighted];
    else if (flags & kColourSelected)
        base = m_colours[kColourEntrySelected];
    else if (flags & kColourHidden)
        base = voiced ? m_colours[kColourHiddenVoice1 + voiceIndex] : m_colours[kColourHiddenSymbol];
    else if (flags & kColourCallers)
        base = colour;
    else
        base = voiced ? m_colours[kColourVoice1 + voiceIndex] : m_defaultColour;
    // These flags skip the fading. Otherwise one part colour is mixed with two parts page, so
    // black on a white page becomes (0 + 2 x 255) / 3 = 170 per channel.
    if (flags & (kColourSelected | kColourHighlighted | kColourFullStrength | kColourPageBackground))
        return base;
    // Faded toward the page background.
    return PerByte(base, m_colours[kColourPage], 1, 2, 3, 4);
}

// Seven parts page to one part default colour: white and black give 7 x 255 / 8 = 223 per channel.
COLORREF CScoreDrawContext::ActiveStaffTint() const {
    return PerByte(m_colours[ly::kColourPage], m_defaultColour, 7, 1, 8, 3);
}

// ---- state stacks

void CScoreDrawContext::PushPen(COLORREF colour, int width, int style) {
    if (!m_dc) return;
    // The lookup adds a null slot for a new key, so a failed creation must erase it again; nothing
    // is pushed then.
    CPen*& pen = m_pens[{colour, width, style}];
    if (!pen) {
        auto made = std::make_unique<CPen>();
        if (!made->CreatePen(style, width, colour)) {
            m_pens.erase({colour, width, style});
            return;
        }
        pen = made.release();
        m_ownObjects.insert(pen);
    }
    // The stack holds the object that was displaced, not the new pen; with nested pushes that can
    // be another of our pens.
    m_penStack.push_front(m_dc->SelectObject(pen));
}

void CScoreDrawContext::PushBrush(COLORREF colour) {
    if (!m_dc) return;
    CBrush*& brush = m_brushes[colour];
    if (!brush) {
        auto made = std::make_unique<CBrush>();
        if (!made->CreateSolidBrush(colour)) {
            m_brushes.erase(colour);
            return;
        }
        brush = made.release();
        m_ownObjects.insert(brush);
    }
    m_brushStack.push_front(m_dc->SelectObject(brush));
}

void CScoreDrawContext::PushTextColour(COLORREF colour) {
    if (!m_dc) return;
    m_textColourStack.push_front(m_dc->SetTextColor(colour));
}

// Adds an entry to each of three stacks, which EndChunk(1) takes off again. A pen of width 0 is
// one pixel wide at any mapping.
void CScoreDrawContext::PushColour(COLORREF colour) {
    PushPen(colour, 0, PS_SOLID);
    PushBrush(colour);
    PushTextColour(colour);
}

void CScoreDrawContext::PushRop2(int mode) {
    if (!m_dc) return;
    m_rop2Stack.push_front(m_dc->SetROP2(mode));
}

// PEN matters only for a null DISPLACED, where it picks the stock object to select instead.
void CScoreDrawContext::Reselect(CGdiObject* displaced, bool pen) {
    // Ours stay for the next push; they go with the context.
    if (displaced)
        m_dc->SelectObject(displaced);
    else
        m_dc->SelectStockObject(pen ? BLACK_PEN : WHITE_BRUSH);
}

// Newest first, so the last pop restores what was selected before the first push; N beyond the
// depth stops at the empty stack.
void CScoreDrawContext::PopPens(int n) {
    if (!m_dc) return;
    for (; n > 0 && !m_penStack.empty(); --n) {
        CGdiObject* displaced = m_penStack.front();
        m_penStack.pop_front();
        Reselect(displaced, true);
    }
}

void CScoreDrawContext::PopBrushes(int n) {
    if (!m_dc) return;
    for (; n > 0 && !m_brushStack.empty(); --n) {
        CGdiObject* displaced = m_brushStack.front();
        m_brushStack.pop_front();
        Reselect(displaced, false);
    }
}

void CScoreDrawContext::PopTextColours(int n) {
    if (!m_dc) return;
    for (; n > 0 && !m_textColourStack.empty(); --n) {
        m_dc->SetTextColor(m_textColourStack.front());
        m_textColourStack.pop_front();
    }
}

void CScoreDrawContext::PopRop2(int n) {
    if (!m_dc) return;
    for (; n > 0 && !m_rop2Stack.empty(); --n) {
        m_dc->SetROP2(m_rop2Stack.front());
        m_rop2Stack.pop_front();
    }
}

void CScoreDrawContext::BeginChunk(std::uint32_t flags, int voiceIndex, COLORREF colour) {
    PushColour(ColourFor(voiceIndex, flags, colour));
}

// N is the number of BeginChunk calls to undo. Raster operations are not part of a chunk and need
// their own PopRop2.
void CScoreDrawContext::EndChunk(int n) {
    PopTextColours(n);
    PopBrushes(n);
    PopPens(n);
}

// ---- rubber-band frame

namespace {

// (R minus R inset by W and H) intersected with CLIP, in device units.
void FrameRegion(const CDC& dc, const RECT& r, int w, int h, const RECT* clip, CRgn& out) {
    // Clip regions are in device units, so the corners are converted first; the mapping may flip
    // them, hence the normalising.
    CRect outer(r);
    dc.LPtoDP(&outer);
    outer.NormalizeRect();
    out.CreateRectRgn(outer.left, outer.top, outer.right, outer.bottom);
    CRect inner(outer);
    inner.DeflateRect(w, h);
    // When the inset leaves nothing, the whole rectangle is the frame: a width of 10 with W 5 has
    // no hole.
    if (inner.right > inner.left && inner.bottom > inner.top) {
        CRgn hole;
        hole.CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
        out.CombineRgn(&out, &hole, RGN_DIFF);
    }
    if (clip) {
        CRect c(*clip);
        dc.LPtoDP(&c);
        c.NormalizeRect();
        CRgn clipRgn;
        clipRgn.CreateRectRgn(c.left, c.top, c.right, c.bottom);
        out.CombineRgn(&out, &clipRgn, RGN_AND);
    }
}

}  // namespace

void CScoreDrawContext::DrawDragFrame(const RECT* rect, int width, int height, const RECT* lastRect,
                                      int lastWidth, int lastHeight, const RECT* clip, const RECT* lastClip) {
    if (!m_dc || !rect) return;
    CRgn frame;
    FrameRegion(*m_dc, *rect, width, height, clip, frame);
    if (lastRect) {
        CRgn last;
        FrameRegion(*m_dc, *lastRect, lastWidth, lastHeight, lastClip, last);
        // Where the old and new frames overlap the pixels are already inverted and drop out of the
        // region. The rest of the old frame is inverted back and the rest of the new one appears,
        // provided the last arguments repeat those of the previous call.
        frame.CombineRgn(&frame, &last, RGN_XOR);
    }
    m_dc->SelectClipRgn(&frame);
    CRect box;
    m_dc->GetClipBox(&box);
    CBrush grey(RGB(128, 128, 128));
    CBrush* old = m_dc->SelectObject(&grey);
    // XOR with 128 undoes itself: a white channel goes from 255 to 127 and back to 255.
    m_dc->PatBlt(box.left, box.top, box.Width(), box.Height(), PATINVERT);
    // The grey brush is a local, so it must leave the device before it is destroyed.
    if (old) m_dc->SelectObject(old);
    // This removes clipping altogether; a clip region the caller had set has to be selected again.
    m_dc->SelectClipRgn(nullptr);
}
