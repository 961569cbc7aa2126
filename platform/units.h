#pragma once
// Lengths and resolutions between dots, inches and metres, and the paper sizes of the page
// setup's paper list.

// Units of ConvertLength.
constexpr int kUnitDots = 0;
constexpr int kUnitInches = 1;
constexpr int kUnitMetres = 2;

// VALUE in FROM units as TO units; dots are at RESOLUTION dots per inch (per metre when the
// other unit is metres). Same units give VALUE; an unknown pair gives 0. The factor between
// inches and metres also turns a resolution per metre into one per inch (1 to 2) and back.
double ConvertLength(double value, int from, int to, double resolution);

// Width and height in inches of paper INDEX: 0 Letter, 1 A4, 2 Legal, 3 Custom (the size of
// Letter). 0 for another index.
double GetPaperWidthInches(int index);
double GetPaperHeightInches(int index);
