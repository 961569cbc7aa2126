#pragma once
// Guitar fret diagrams above a stave: thin vertical strokes of one spacing grouped into grids,
// each grid read for its frets, finger dots, open-string marks and barre into a chord record.
#include <cstdint>
#include <vector>

#include "recognition/driver/rect16.h"
#include "score/guitar_chord_data.h"

class CLocContainer;
class CPageRecognizer;
class CScoreBuilder;
struct StaveRecord;

class CFretDiagramScan {
public:
    // A string candidate: its columns and the rows its ink covers; dropped ones have no width.
    struct StringCandidate {
        int x = 0;
        int width = 0;
        int top = 0;
        int height = 0;
        int Bottom() const { return top + height; }
        int Centre() const { return x + (width + 1) / 2; }
    };
    // A line of a grid: its first and last row (or column).
    struct Line {
        int first = 0;
        int last = 0;
        int Centre() const { return (first + last) / 2; }
    };
    // The most lines of either kind a grid records, and the most a chord record can hold.
    static constexpr int kMaxLines = 18;
    static constexpr int kMaxRecordLines = 15;

    // BUILDER (may be null) has its cursor slot 0 on STAVE's measure; CONTAINER takes the items.
    CFretDiagramScan(CPageRecognizer& page, CScoreBuilder* builder, CLocContainer& container, int stave);

    // The whole scan of the stave: every grid found above it filed with both managers.
    void Scan();

    // The candidates of the band (x and width set) split at sharp rises of PROFILE (index 0 =
    // the band's left column) and trimmed to their peaks; empty pieces are left out.
    std::vector<StringCandidate> SplitStringSegments(int spacing, const Rect16& band,
                                                     const std::vector<StringCandidate>& segments,
                                                     const std::vector<std::int16_t>& profile) const;
    // The typical distance between neighbouring candidates from START on; 0 when none.
    int EstimateStringSpacing(const std::vector<StringCandidate>& candidates, int spacing, int start) const;
    // Groups the candidates into grids of the strings setting and recognises each; the
    // rectangles of the accepted grids.
    std::vector<Rect16> GroupFretFrames(std::vector<StringCandidate>& candidates, int spacing);
    // Reads the grid in *FRAME (its top may be raised to the marks above it) with string spacing
    // SPACING and files its chord record: 0 when the grid is refused, else 0x10000 | the barre.
    int RecognizeFretFrame(Rect16* frame, int spacing);
    // Evens out LINES: a leading pair much closer than the usual distance becomes one line.
    void RegularizeLineList(std::vector<Line>& lines, int spacing) const;
    // The mark whose lowest ink lies at ROW in the columns LEFT .. RIGHT - 1: its box into *BOX
    // and its hole (empty when none) into *INNER; false when it is larger than LIMIT.
    bool TraceFretMark(int left, int right, int row, int limit, Rect16* box, Rect16* inner) const;
    // A horizontal stroke at least 7/8 of SPACING wide above the grid FRAME: its ends into
    // *LEFT and *RIGHT (x, the right exclusive); false when there is none.
    bool FindBarre(const Rect16& frame, int spacing, int* left, int* right) const;

    // The last chord record filed (for the tests).
    const CGuitarChunkData& LastChord() const { return chord_; }

private:
    // The height of the measure rectangle the builder's slot 0 designates (the stave's height
    // without a builder).
    int MeasureHeight() const;

    CPageRecognizer& page_;
    CScoreBuilder* builder_;
    CLocContainer& container_;
    int stave_;
    const StaveRecord* record_ = nullptr;
    const StaveRecord* above_ = nullptr;
    int unit_ = 1;
    int space_ = 0;
    CGuitarChunkData chord_;
};
