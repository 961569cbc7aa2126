#include "images/pdf_printer.h"

HDC FindPdfPrinterDC() { return nullptr; }
