#pragma once
// The score builder of the NIFF import: every object of the new part is made through it, with a
// fresh id, as an operation of the import's transaction (one undo step removes the import).
//
// It keeps the part's lines, one per NIFF system (the first bar of each and the score rectangle
// of every staff the system sets up, by the part's staff index), and turns a line position (an x
// in layout units from the line's start) into a bar of the current line, the current staff's
// measure in it and a position in that bar (0 to 32768 across its usable width).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "records/typetags.h"

class CBarlineChunk;
class CEditTransaction;
class CGuitarChordChunk;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
class CSystemManager;
class CTupletChunkData;
class CVerticalEventChunk;
struct ChordText;

class CNiffScoreBuilder {
public:
    // A line position found in the current line.
    struct Place {
        CSystem* bar = nullptr;
        CMeasure* measure = nullptr;  // of the current staff
        std::int32_t offset = 0;      // from the bar's start
        std::int32_t position = 0;    // in the bar, 0 to 32768
    };

    // Opens one level of TRANSACTION, closed by Finish.
    CNiffScoreBuilder(CPart* part, CEditTransaction& transaction);
    ~CNiffScoreBuilder();
    CNiffScoreBuilder(const CNiffScoreBuilder&) = delete;
    CNiffScoreBuilder& operator=(const CNiffScoreBuilder&) = delete;

    // Relinks the staves' chains, carries the time signatures, hides the measures of staves a
    // system does not show, lays the score out, removes the repeated keys and clefs and closes
    // the level. Runs once.
    void Finish();

    CPart* GetPart() const { return part_; }
    CEditTransaction& GetTransaction() const { return transaction_; }

    // ---------------------------------------------------------------- the layout walk
    // A new line: the part's first bar for the first, else a new bar at the end; answers it.
    CSystem* AddLine();
    // The part's staff STAFF (made when missing) shows its measure in the current line's first
    // bar with the spaces ABOVE and BELOW and the line spacing of RECT (score units), which it
    // takes as its rectangle; the bar is at least as wide as RECT (the line's first staff sets it).
    CMeasure* AddStaffMeasure(int staff, const CRect& rect, std::int32_t above, std::int32_t below);
    // The current line's indents: bar parameters 1 and 2 of its first bar.
    void SetLineMargins(std::int32_t left, std::int32_t right);
    // Appends staves until the part has one at index STAFF; it, or null.
    CStaff* EnsureStaff(int staff);
    int GetLineCount() const { return int(lines_.size()); }
    CSystem* GetLineStart(int line) const;

    // ---------------------------------------------------------------- the content walk
    void ResetLine() { currentLine_ = -1; }
    // The next line; false (nothing changes) after the last one.
    bool NextLine();
    int GetCurrentLine() const { return currentLine_; }
    void SetCurrentStaff(int staff) { currentStaff_ = staff; }
    int GetCurrentStaff() const { return currentStaff_; }
    // The current line's rectangle of the current staff; null when the line did not set it up.
    const CRect* GetStaffRect() const;
    // The bar of the current line holding X and X from that bar's start; null at or past the end.
    CSystem* FindBar(std::int32_t x, std::int32_t& offset) const;
    // Bar, measure and position of X; false when there is none.
    bool Locate(std::int32_t x, Place& place) const;
    // The line spacing of the current staff's measure in the current line.
    std::int32_t GetLineSpacing() const;

    // ---------------------------------------------------------------- bars
    // The barline at X of the current line: a bar's start or end barline within the tolerance,
    // else the end barline of the left half of the bar that X splits; null beyond the line.
    CBarlineChunk* InsertBarline(std::int32_t x);
    void SetBarlineStyle(CBarlineChunk* barline, int style);
    void SetRepeatLast(std::int32_t x);
    void CreateJump(std::int32_t x, int kind, bool hidden);

    // ---------------------------------------------------------------- notes and rests
    CVerticalEventChunk* CreateVerticalEvent(std::int32_t x, bool grace);
    CStemChunk* CreateStem(CVerticalEventChunk* slice, int voice, int type, int dots, bool keepDirection,
                           bool beamed, std::int32_t x);
    CNoteChunk* CreateNote(CStemChunk* stem, std::int32_t step);
    CRestChunk* CreateRest(CVerticalEventChunk* slice, int voice, int type, int dots, std::int32_t x);

    // ---------------------------------------------------------------- signs and marks
    void CreateClef(std::int32_t x, int kind, bool hidden);
    void CreateKeySignature(std::int32_t x, int kind, int count);
    void CreateTimeSignature(std::int32_t x, int top, int bottom);
    void CreateDynamic(std::int32_t x, int code, bool hidden);
    void CreateCrescendoText(std::int32_t x, int kind, bool hidden);
    void CreateTempoWord(std::int32_t x, int code, bool hidden);
    void CreateMetronome(std::int32_t x, int noteValue, bool dotted, int bpm, bool hidden);
    void CreateTempoChange(std::int32_t x, int kind, bool hidden);
    void CreateHairpin(std::int32_t x1, std::int32_t x2, int kind, bool hidden);
    void CreateOctaveSign(std::int32_t x1, std::int32_t x2, int kind, bool hidden);
    void CreateTrill(std::int32_t x1, std::int32_t x2, int accidental, bool hidden);
    void CreateBreath(std::int32_t x, bool hidden);
    void CreatePedal(std::int32_t x, int kind, bool hidden);
    void CreateFingering(std::int32_t x, int number, bool hidden);
    // A guitar chord with a cleared record; it, or null.
    CGuitarChordChunk* CreateGuitarChord(std::int32_t x, bool hidden);
    // CHORD takes the chord of TEXT (when given) and the diagram SIZE with STRINGS (when given).
    void SetGuitarChord(CGuitarChordChunk* chord, const ChordText* text, int size,
                        const std::vector<std::uint16_t>* strings);
    void SetStaffName(const std::string& text);
    void CreateText(std::int32_t x, const std::string& text, int style, bool hidden);

    // ---------------------------------------------------------------- symbols of several chunks
    // A tie from NOTE to the next note of its step (none when either is tied already).
    void ResolveTie(CNoteChunk* note, bool below, bool hidden);
    void CreateSlur(CStemChunk* start, CStemChunk* end, bool above, bool hidden);
    // A tuplet of NUMBER in the time of RATIO over CHORD, kept under ID.
    void CreateTuplet(int id, CStemChunk* chord, int number, int ratio);
    // The tuplet kept under ID reaches CHORD.
    void ExtendTuplet(int id, CStemChunk* chord);

private:
    struct Line {
        CSystem* start = nullptr;
        bool widthSet = false;
        std::map<int, CRect> staves;  // score rectangles by the part's staff index
    };
    // The bar after BAR in the grid, null at the end.
    CSystem* NextBar(const CSystem* bar) const;
    // The first bar of the line after the current one (null for the last line).
    CSystem* LineEnd() const;
    // Starts a two-point symbol: both ends found, else false.
    bool LocatePair(std::int32_t x1, std::int32_t x2, Place& a, Place& b) const;
    // A placed mark of TAG and KIND ("dyns", "temp", "brth", "pedl", "fing") at X.
    void CreateMark(std::int32_t x, TypeTag tag, int kind, bool hidden);
    // Marks chunk ID of MEASURE hidden.
    void Hide(CMeasure* measure, std::uint32_t id, bool hidden);
    void HideUnusedStaves();

    CScore* score_ = nullptr;
    CEditTransaction& transaction_;
    CPart* part_ = nullptr;
    CSystemManager* grid_ = nullptr;
    std::vector<Line> lines_;
    int currentLine_ = 0;
    int currentStaff_ = -1;
    std::map<int, CTupletChunkData*> tuplets_;
    // By staff: the kind of the clef in force, and the kind and count of the key signature in
    // force, as the import made them.
    std::map<int, int> clefs_;
    std::map<int, std::pair<int, int>> keys_;
    bool finished_ = false;
};
