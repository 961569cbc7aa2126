#pragma once
// The PDF printer: the printer that writes PDF files, found by its exact name.
#include "platform/gdi.h"

// A device context for the printer named exactly "PDF995" (delete it with DeleteDC), or null
// when there is none.
HDC FindPdfPrinterDC();
