/*
 * Loads bitmap and cursor resources into maps keyed by resource id, looking there first and
 * loading only on a miss. Callers borrow the bitmaps and must not delete them. The drawing and
 * colour helpers work without the maps.
 */
#include "midi/console/mc_bitmap_cache.h"

#include <algorithm>

CMCBitmapCache::~CMCBitmapCache() {
    m_bitmaps.clear();
    m_cursors.clear();
}

CBitmap* CMCBitmapCache::GetBitmap(UINT id, CSize* size) {
    auto found = m_bitmaps.find(id);
    if (found == m_bitmaps.end()) {
        auto record = std::make_unique<CMCBitmap>();
        BITMAP bm{};
        // The record enters the map only when both the load and the size query succeed.
        if (!record->m_bitmap.LoadBitmap(id) ||
            !::GetObject(record->m_bitmap.GetSafeHandle(), sizeof(bm), &bm))
            return nullptr;
        record->m_nWidth = bm.bmWidth;
        record->m_nHeight = bm.bmHeight;
        found = m_bitmaps.emplace(id, std::move(record)).first;
    }
    CMCBitmap& record = *found->second;
    if (!record.m_bitmap.GetSafeHandle()) return nullptr;
    if (size) *size = CSize(record.m_nWidth, record.m_nHeight);
    return &record.m_bitmap;
}

HCURSOR CMCBitmapCache::GetCursor(UINT id) {
    if (auto found = m_cursors.find(id); found != m_cursors.end()) return found->second;
    HCURSOR cursor = LoadCursor(id);
    if (cursor) m_cursors[id] = cursor;
    return cursor;
}

HCURSOR CMCBitmapCache::LoadCursor(UINT id) { return ::LoadCursor(nullptr, MAKEINTRESOURCE(id)); }

CMCBitmapCache& GetMCBitmapCache() {
    static CMCBitmapCache cache;
    return cache;
}

void DrawMaskedPicture(CDC& dc, const CRect& to, CBitmap* picture, CSize size, CBitmap* mask,
                       CSize maskSize) {
    CDC source;
    if (!source.CreateCompatibleDC(&dc)) return;
    auto blit = [&](CBitmap* bitmap, CSize from, DWORD rop) {
        CBitmap* old = source.SelectObject(bitmap);
        if (to.Size() == from)
            dc.BitBlt(to.left, to.top, to.Width(), to.Height(), &source, 0, 0, rop);
        else
            dc.StretchBlt(to.left, to.top, to.Width(), to.Height(), &source, 0, 0, from.cx, from.cy, rop);
        // Deselected at once: a bitmap can be in only one device context at a time, and this one
        // may be shared.
        source.SelectObject(old);
    };
    // White in the mask keeps the target and black clears it, so the picture must be black outside
    // its shape.
    if (mask) blit(mask, maskSize, SRCAND);
    blit(picture, size, mask ? SRCPAINT : SRCCOPY);
}

COLORREF ShiftedColour(COLORREF c, int by) {
    // Clamped before narrowing: 250 + 20 gives 255, where a bare cast would wrap 270 to 14.
    auto clamp = [](int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); };
    return RGB(clamp(GetRValue(c) + by), clamp(GetGValue(c) + by), clamp(GetBValue(c) + by));
}
