#pragma once
// The pictures and cursors of the playback console's controls: each bitmap and cursor resource
// of the program is loaded once and kept until the program ends; callers share them.
#include <map>
#include <memory>

#include "platform/cursor.h"
#include "platform/gdi.h"

class CMCBitmap {
public:
    CBitmap m_bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

class CMCBitmapCache {
public:
    CMCBitmapCache() = default;
    CMCBitmapCache(const CMCBitmapCache&) = delete;
    CMCBitmapCache& operator=(const CMCBitmapCache&) = delete;
    ~CMCBitmapCache();

    // Bitmap resource ID (null when there is none; a later request tries again); its size into
    // SIZE when given.
    CBitmap* GetBitmap(UINT id, CSize* size = nullptr);
    // Cursor resource ID, loaded on first request.
    HCURSOR GetCursor(UINT id);
    // Cursor resource ID, loaded afresh every time and not kept.
    static HCURSOR LoadCursor(UINT id);

    // How many bitmaps and cursors are kept.
    std::size_t GetBitmapCount() const { return m_bitmaps.size(); }
    std::size_t GetCursorCount() const { return m_cursors.size(); }

private:
    std::map<UINT, std::unique_ptr<CMCBitmap>> m_bitmaps;
    std::map<UINT, HCURSOR> m_cursors;
};

// The program's one cache.
CMCBitmapCache& GetMCBitmapCache();

// PICTURE (SIZE) drawn onto TO of DC, stretched when the sizes differ; with MASK (MASKSIZE) the
// mask is ANDed in first and the picture ORed over it, else the picture is copied.
void DrawMaskedPicture(CDC& dc, const CRect& to, CBitmap* picture, CSize size, CBitmap* mask, CSize maskSize);

// C with each of its channels moved by BY, held within 0..255.
COLORREF ShiftedColour(COLORREF c, int by);
