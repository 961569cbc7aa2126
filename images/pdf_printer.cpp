/*
 * Looks through the local printers for one exact name and redirects a print job to it.
 * UsePdfPrinter takes over the device context that FindPdfPrinterDC creates and puts it into the
 * job's print dialog data.
 */
#include "images/pdf_printer.h"

#include <cstring>
#include <vector>

#include "platform/print.h"

namespace {
constexpr char kPdfPrinterName[] = "PDF995";
}  // namespace

HDC FindPdfPrinterDC() {
    DWORD needed = 0;
    DWORD returned = 0;
    ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0) return nullptr;
    // The entries and the name strings they point to share this buffer, so it must outlive
    // CreateDC.
    std::vector<BYTE> buffer(needed);
    if (!::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned))
        return nullptr;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        // The whole name, its end included: "PDF995 Printer" is another printer.
        const char* name = printers[i].pPrinterName;
        if (name && std::strcmp(name, kPdfPrinterName) == 0)
            return ::CreateDC(nullptr, name, nullptr, nullptr);
    }
    return nullptr;
}

bool UsePdfPrinter(CPrintInfo* info) {
    HDC printer = info ? FindPdfPrinterDC() : nullptr;
    if (!printer) return false;
    // Reached only once the new context exists, so a failed search leaves the old one usable.
    if (info->m_pPD->m_pd.hDC) ::DeleteDC(info->m_pPD->m_pd.hDC);
    info->m_pPD->m_pd.hDC = printer;
    info->m_bDirect = TRUE;
    info->m_pPD->m_pd.nFromPage = static_cast<WORD>(info->GetMinPage());
    info->m_pPD->m_pd.nToPage = static_cast<WORD>(info->GetMaxPage());
    return true;
}
