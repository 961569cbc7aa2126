#pragma once
// The page-image document: the pages of a TIFF, BMP or PDF file. This is its first form: it
// opens nothing yet.
#include "platform/docview.h"

class CImageDoc : public CDocument {
    DECLARE_DYNCREATE(CImageDoc)
public:
    CImageDoc() = default;

    // Reports the framework's failure message and loads nothing.
    BOOL OnOpenDocument(LPCTSTR path) override;
};
