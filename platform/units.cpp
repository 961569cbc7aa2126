/*
 * Converts lengths through one direct factor per pair of units and looks up paper sizes by index
 * in a fixed table.
 */
#include "platform/units.h"

double ConvertLength(double value, int from, int to, double resolution) {
    if (from == to) return value;
    if (from == kUnitInches && to == kUnitMetres) return value * 0.0254;
    if (from == kUnitMetres && to == kUnitInches) return value * 39.37007874015748;
    if (from == kUnitInches && to == kUnitDots) return value * resolution;
    // Needs a resolution other than 0. For example 600 dots at 300 per inch give 2 inches.
    if (from == kUnitDots && to == kUnitInches) return value / resolution;
    if (from == kUnitDots && to == kUnitMetres) return value / resolution;
    if (from == kUnitMetres && to == kUnitDots) return value * resolution;
    return 0.0;
}

namespace {

struct Paper {
    double width, height;
};
constexpr Paper kPapers[] = {{8.5, 11.0}, {8.284, 11.716}, {8.5, 14.0}, {8.5, 11.0}};

}  // namespace

// The range check keeps a foreign index away from the table.
double GetPaperWidthInches(int index) { return index >= 0 && index < 4 ? kPapers[index].width : 0.0; }

double GetPaperHeightInches(int index) { return index >= 0 && index < 4 ? kPapers[index].height : 0.0; }
