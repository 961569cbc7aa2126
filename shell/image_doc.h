#pragma once
// The page-image document: up to 32 page images of a TIFF, BMP or PDF file (or of a scan), one
// of them current, with a one-level undo of the current page, a floating selection, the image
// tools' settings and the format the pages are saved in. The page operations (rotate, deskew,
// crop, lift, clipboard, bitmap back to page) are in image_doc_pages.cpp.
#include <array>
#include <string>

#include "images/raster_image.h"
#include "platform/docview.h"

class CCmdUI;

class CImageDoc : public CDocument {
    DECLARE_DYNCREATE(CImageDoc)
public:
    static constexpr int kMaxPages = 32;
    // Tools: the command ids 370 (none) to 375 less 370.
    enum Tool { kNoTool = 0, kSelection = 1, kLine = 2, kBrush = 3, kDeskew = 4, kZoom = 5 };
    static constexpr UINT kFirstToolCommand = 370;
    static constexpr DWORD kOpaque = 0xCC0020;       // SRCCOPY
    static constexpr DWORD kTransparent = 0x8800C6;  // SRCAND
    // The widths of the line-width menu, commands 950 ... 960.
    static constexpr std::array<int, 11> kLineWidths{1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};
    static constexpr UINT kFirstLineWidthCommand = 950;

    CImageDoc();
    ~CImageDoc() override;

    void DeleteContents() override;
    BOOL OnOpenDocument(LPCTSTR path) override;
    BOOL OnSaveDocument(LPCTSTR path) override;
    BOOL DoSave(LPCTSTR path, BOOL replace = TRUE) override;

    ly::RasterImage* GetCurrentPage() const;
    ly::RasterImage* GetPage(int index) const;
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPageIndex() const { return m_nCurrentPage; }
    ly::RasterImage* GetFloatingImage() const { return m_pFloating; }
    ly::RasterImage* GetUndoImage() const { return m_pUndo; }
    ly::RasterImage* GetRedoImage() const { return m_pRedo; }
    int GetTool() const { return m_nTool; }
    int GetLineWidth() const { return m_nLineWidth; }
    COLORREF GetPenColor() const { return m_crPen; }
    DWORD GetSelectionMode() const { return m_dwSelectionMode; }
    int GetFormatCode() const { return m_nFormat; }
    void SetFormatCode(int code) { m_nFormat = code; }
    bool IsCurrentPageBilevel() const;
    bool AreAllPagesBilevel() const;

    // Takes *IMAGE as the new last page (the pointer is nulled); 0 when full or null.
    BOOL AppendPage(ly::RasterImage** image);
    // A copy of IMAGE at INDEX (or appended at INDEX == count); 0 for a bad index or no copy.
    BOOL ReplacePage(int index, const ly::RasterImage* image);
    BOOL SetCurrentPage(int index);
    void SetTool(int tool);
    // The undo snapshot of the current page; 0 (and no undo image) when it cannot be made.
    BOOL SaveUndo();
    BOOL DropFloatingImage();
    // Deskew becomes Selection, Zoom becomes Brush.
    void RevertModalTool();

    // Whether the pages can be written under the format code (see the Save As rules); RESET
    // first chooses the default code, REPORT shows why a code does not fit.
    BOOL CheckSaveFormat(bool reset, bool report);
    // The Save As dialog: PATH in (a proposal) and out (the chosen file with the extension of
    // the chosen type). 0 on Cancel.
    BOOL SaveAs(CString& path, BOOL replace);

    // Commands.
    void OnUndo();
    void OnRedo();
    void OnDeletePage();
    void ChangePage(int step);
    void SetLineWidth(int width);
    void SetPenColor(COLORREF colour);
    void SetSelectionMode(DWORD mode);

    // ---- page operations (image_doc_pages.cpp)
    BOOL RotatePage(double angle, bool expand, bool saveUndo);
    BOOL DeskewByLine(int x1, int y1, int x2, int y2);
    BOOL LiftSelection(int left, int top, int right, int bottom);
    BOOL CropToRect(int left, int top, int right, int bottom, bool saveUndo);
    BOOL CopyToClipboard(int left, int top, int right, int bottom);
    BOOL PasteFromClipboard(CDC* dc);
    // Replaces the image in SLOT by the pixels of BITMAP (1 bit for a bilevel current page, grey
    // otherwise) with the given resolutions (pixels per metre); the old page stays on failure.
    BOOL BitmapToPage(CDC* dc, int slot, CBitmap* bitmap, LONG xPelsPerMeter, LONG yPelsPerMeter);
    BOOL NormalizePages();
    void OnInvert();
    void OnRotateLeft();
    void OnRotateRight();
    // A quarter turn by DEGREES (90 left, -90 right) as Rotate Any turns it.
    void RotateQuarter(int degrees);
    void OnRotateAny();
    // The angle Rotate Any hands to RotatePage for a dialog angle (whole degrees) on the current
    // page: quarter turns of a grey page are negated so that they turn as on a bilevel page.
    double RotateAnyAngle(int degrees) const;
    void OnConvertToBilevel();
    void OnImageInformation();

    // The page of SLOT made from FRESH (taking it), freeing the old one.
    void PutPage(int slot, ly::RasterImage* fresh);

protected:
    void UpdateDeletePage(CCmdUI* ui);
    void UpdateLineWidthCombo(CCmdUI* ui);
    void ClearViewSelections();

    std::array<ly::RasterImage*, kMaxPages> m_pages{};
    ly::RasterImage* m_pFloating = nullptr;
    ly::RasterImage* m_pUndo = nullptr;
    ly::RasterImage* m_pRedo = nullptr;
    int m_nPageCount = 0;
    int m_nCurrentPage = 0;
    int m_nTool = kSelection;
    int m_nLineWidth = 1;
    COLORREF m_crPen = 0;
    DWORD m_dwSelectionMode = kOpaque;
    int m_nFormat = 0;
};
