#pragma once
// Whole notes: note heads without a stem, looked for among the boxes of ink the stem and rest
// passes left unexplained. A box is cut into note-sized slices; each slice is fitted to its ink
// and tested for an oval head with a hole, on a staff position that agrees with the ledger lines
// beside it. The positions beside an accepted head are tried as well (seconds of a chord).
#include <cstdint>
#include <memory>

#include "platform/geometry.h"
#include "recognition/driver/stave_list.h"

class CPageRecognizer;
class CRleImage;
class CStaveParams;
class ILocOwner;
class StemPatch;

// The ledger lines found beside a head at staff position STEP (outside the stave) of STAVE: the
// head's columns widened by a tenth on each side, from 0.3 of a space inside the head's outer
// edge to half a space outside the nearest staff line; at most min(20, expected + 2) of them.
// 0 for a head inside the stave.
int CountHeadLedgerLines(const ILocOwner& owner, CStaveParams& params, const StaveRecord& stave,
                         const RECT& head, int step);

class CWholeNoteRecognizer {
public:
    static constexpr int kHeads = 10;
    static constexpr int kMaxStave = 35;

    CWholeNoteRecognizer();
    ~CWholeNoteRecognizer();
    CWholeNoteRecognizer(const CWholeNoteRecognizer&) = delete;
    CWholeNoteRecognizer& operator=(const CWholeNoteRecognizer&) = delete;

    // Binds the page (its run image and staff lines), its staves, a column-profile buffer as long
    // as the page is wide, and the owner the ledger test reaches the page through; clears the
    // running means.
    void Init(const CRleImage* image, const CPageRecognizer* page, const StaveList* staves,
              std::int16_t* profile, const ILocOwner* owner);

    // The whole-note heads in CANDIDATE (right and bottom exclusive) of stave STAVE, PARAMS that
    // stave's parameters: true when at least one head was accepted. *VALUE is set to 0.
    bool Recognize(const RECT& candidate, int stave, int* value, CStaveParams& params);

    int GetCount() const { return count; }
    const RECT& Head(int i) const { return heads[i]; }
    int Code(int i) const { return codes[i]; }

    // ---------------------------------------------------------------- steps, on a window
    // Copies stave STAVE's record and counts the slices of CANDIDATE; false above stave 35.
    bool PrepareStave(int stave, const RECT& candidate);
    // Normalised, tested and stored; true when the window became a head.
    bool TestWindow(RECT window);
    // The head positions beside the accepted WINDOW.
    void TestNeighbours(const RECT& window);
    // Widened when narrow, fitted to its ink; true when it is still over half a space both ways.
    bool NormalizeWindow(RECT* window) const;
    // Every test of the shape; true when WINDOW holds a head (the means then take it).
    bool TestShape(const RECT& window);
    // 128 + half spaces above the bottom line for the centre (CX, CY), as onLine says.
    int StaffPositionCode(double cx, double cy) const;
    void FindLineThroughHead(const RECT& window);
    void MeasureHole(const RECT& window);
    int CountMiddleCrossings(const RECT& window) const;
    // The ledger lines beside WINDOW agree with CODE.
    bool CheckLedgerLines(const RECT& window, int code);
    void AddToMeans(const RECT& window);

    // ---------------------------------------------------------------- state
    const CRleImage* image = nullptr;
    const CPageRecognizer* page = nullptr;
    const StaveList* staves = nullptr;
    std::int16_t* profile = nullptr;
    const ILocOwner* owner = nullptr;
    StaveRecord stave{};
    int space = 0;
    int slices = 0;
    int ringWidth = -1, ringHeight = -1;
    int headWidth = 0, headHeight = 0;
    bool onLine = false;
    std::int32_t lineRow = 0;
    bool accepted = false;
    int foundLedgers = 0, expectedLedgers = -1;
    double ringDrift = 1;
    int meanCount = 0;
    double meanHeight = 0, meanWidth = 0;
    std::int32_t ringRowWidth = 0;
    double moment1 = 0, moment2 = 0;
    RECT heads[kHeads]{};
    std::int32_t codes[kHeads]{};
    int code = 0;  // of the window under test
    int count = 0;

private:
    // A row of WINDOW's columns that a line crosses whole.
    bool IsLineRow(int y, int left, int right) const;

    CStaveParams* params_ = nullptr;
    std::unique_ptr<StemPatch> patch_;
};
