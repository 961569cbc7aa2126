#pragma once
// A part's laid-out pages drawn whole: registered with a drawing context and drawn as they print
// (plain black, no editing marks), onto page images or through the printer device.
#include <cstdint>
#include <string>

class CDC;
class CPart;
class CScoreDrawContext;

namespace ly {

// Registers every page of PART with CONTEXT, placed for LAYOUTMODE (0 right, 1 and 3 below, 2 two
// per row, 4 every page at the origin), with their lines and rows.
void RegisterPages(CScoreDrawContext& context, CPart& part, std::int32_t layoutMode);

// Draws page INDEX of PART as it prints onto DC at SCALE (device pixels per 100 layout units), the
// paper at the device's origin; false when there is no such page.
bool DrawPrintedPage(CPart& part, int index, CDC& dc, double scale);

// Page INDEX of PART as a PNG file at DPI dots per inch.
bool WritePagePng(CPart& part, int index, int dpi, const std::string& path);

// Every page of PART through the printer device into a PDF file at DPI; the paper is the first
// page's.
bool WritePartPdf(CPart& part, int dpi, const std::string& path);

}  // namespace ly
