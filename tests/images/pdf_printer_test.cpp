// The PDF printer is found by its exact name among the printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/pdf_printer.h"
#include "platform/print.h"
#include "platform/services.h"

namespace pdf_printer_test {

struct Case {
    std::vector<std::string> printers;
    bool found;
};

TEST(PdfPrinter, OnlyThePrinterNamedExactlyPdf995IsFound) {
    const Case cases[] = {
        {{"Office Laser", "PDF995"}, true},
        {{"PDF995 Printer", "PDF995"}, true},
        {{"PDF995 Printer"}, false},
        {{"Office Laser", "PDF99"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case's printer list stands in only until the end of
        // its own pass.
        ly::ScopedService<ly::PrinterListService> list(c.printers);
        HDC dc = FindPdfPrinterDC();
        // Matching by prefix would find "PDF995 Printer" in the third case, where nothing may be
        // found.
        EXPECT_EQ(dc != nullptr, c.found) << ::testing::PrintToString(c.printers);
        if (dc) {
            EXPECT_GT(CDC::FromHandle(dc)->GetDeviceCaps(LOGPIXELSX), 72);
            // A device context that was found belongs to the caller, which has to delete it.
            EXPECT_TRUE(::DeleteDC(dc));
        }
    }
}

}  // namespace pdf_printer_test
