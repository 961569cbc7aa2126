#include "midi/console/mc_bitmap_cache.h"

CMCBitmapCache::~CMCBitmapCache() {
    m_bitmaps.clear();
    m_cursors.clear();
}

CBitmap* CMCBitmapCache::GetBitmap(UINT id, CSize* size) {
    auto found = m_bitmaps.find(id);
    if (found == m_bitmaps.end()) {
        auto record = std::make_unique<CMCBitmap>();
        BITMAP bm{};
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
