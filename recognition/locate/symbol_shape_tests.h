#pragma once
// The letter tests of the dynamics and pedal marks and the fitting of a candidate rectangle to its
// ink. Each test looks for the strokes of its letters in run profiles and runs of the page; S is
// the line spacing of the candidate's stave. Rectangles come from the fitting: their edges are the
// outermost inked columns and rows, read like every page rectangle (right and bottom exclusive).
#include <vector>

#include "platform/geometry.h"
#include "recognition/driver/ink_probe.h"

class CPageRecognizer;
struct StaveRecord;

class CSymbolShapeTests {
public:
    CSymbolShapeTests(const CRleImage& rle, const CPageRecognizer& page);

    // Fits R on STAVE to the ink around it; false when it lies too far from the staves, grows
    // wider or higher than 4 S, crosses the stave's bottom line or ends lower than S. R keeps
    // what the fitting did either way.
    bool FitCandidate(RECT* r, int stave) const;

    // The letter tests, each on the rectangle given.
    bool PTest(const RECT& r, int s) const;
    // The left letter of a pp: the rectangle's left edge to the thinnest column right of its middle.
    RECT PPLeftPart(const RECT& r) const;
    bool MTest(const RECT& r, int s) const;
    bool FTest(const RECT& r, int s) const;
    bool SingleFTest(const RECT& r, int s) const;
    bool DoubleFTest(const RECT& r, int blackPixels) const;
    bool FpSplitTest(const RECT& r, int s) const;
    bool SfTest(const RECT& r, int s) const;
    bool PedTest(const RECT& r, int stave, int s) const;
    bool StarTest(const RECT& r, int blackPixels, int s) const;

    // The spacing of STAVE, 0 for a stave the page does not hold.
    int Spacing(int stave) const;
    const CInkProbe& Probe() const { return probe_; }

    // The ink per column (per row) of the rectangle L, T, R, B (right and bottom exclusive), 0
    // outside the page.
    struct Profile {
        std::vector<int> v;
        int min = 0;
        int max = 0;
        int At(int i) const { return i >= 0 && i < int(v.size()) ? v[std::size_t(i)] : 0; }
        int Size() const { return int(v.size()); }
    };
    Profile ColumnProfile(int l, int t, int r, int b) const;
    Profile RowProfile(int l, int t, int r, int b) const;

private:
    const StaveRecord* Stave(int stave) const;
    // The y of the top (LINE 0) or bottom (LINE 4) staff line of STAVE at X.
    int LineAt(const StaveRecord& stave, int x, int line) const;
    // Whether row ROW holds ink over LEFT..RIGHT once black runs shorter than SHORT are passed over.
    bool RowHasLongInk(int row, int left, int right, double shortRun) const;

    const CRleImage& rle_;
    const CPageRecognizer& page_;
    CInkProbe probe_;
    mutable std::vector<std::int16_t> buffer_;
};
