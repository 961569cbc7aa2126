#pragma once
// The PDF printer: the printer that writes PDF files, found by its exact name.
#include "platform/gdi.h"

// A device context for the printer named exactly "PDF995" (delete it with DeleteDC), or null
// when there is none.
HDC FindPdfPrinterDC();

struct CPrintInfo;
// Makes INFO print directly on the PDF printer, every page from its first to its last; false
// (INFO unchanged) when there is no such printer.
bool UsePdfPrinter(CPrintInfo* info);
