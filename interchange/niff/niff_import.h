#pragma once
// The NIFF import: one NIFF file becomes a new part of a score. The file's layout (pages, systems,
// staves) becomes the part's lines of bars first, then every staff of every system is filled with
// its clefs, signatures, notes, rests and marks. Everything the import changes in the score is
// one group of the edit transaction: one undo step takes it back.
//
// Positions: a NIFF staff gives its objects' places in the file's units from the staff's left
// edge (time slices from the measure start, symbols from their time slice); they are mapped onto
// the line of bars the staff became (layout units from the line's start).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interchange/niff/niff_read.h"
#include "interchange/niff/slur_data.h"
#include "interchange/niff/tie_begs.h"
#include "interchange/niff/tril_data.h"
#include "platform/wintypes.h"

class CDurationChunk;
class CEditTransaction;
class CGuitarChordChunk;
class CNiffScoreBuilder;
class CNoteChunk;
class CPart;
class CScore;
class CStemChunk;
class CTuplData;
class CVerticalEventChunk;

class CNiffImport {
public:
    // "Not supported number of pages/systems/staves/staff lines."
    static constexpr UINT kLayoutNotSupported = 57368;
    // Limits of the layout the import takes.
    static constexpr int kMaxSystems = 100;
    static constexpr int kMaxStaves = 100;
    static constexpr int kStaffLines = 5;

    explicit CNiffImport(CScore* score);
    // Finishes the new part (its layout and clean-up) and closes the import's transaction level.
    virtual ~CNiffImport();
    CNiffImport(const CNiffImport&) = delete;
    CNiffImport& operator=(const CNiffImport&) = delete;

    // Imports the file at PATH through TRANSACTION: 1 when the file was opened, accepted and its
    // data walked (also when the walk stopped early after a message), else 0 with nothing made.
    int Import(CEditTransaction& transaction, const std::string& path);
    // The same with BYTES standing for the file's content.
    int Import(CEditTransaction& transaction, const std::string& path,
               const std::vector<std::uint8_t>& bytes);
    // The new part (null before it is made).
    CPart* GetPart() const { return part_; }
    const CNiffRead& GetReader() const { return reader_; }

    // ---------------------------------------------------------------- page scale
    // VALUE in the file's units as layout units: (VALUE x numerator + denominator / 2) / denominator.
    struct PageScale {
        std::int32_t numerator = 1;
        std::int32_t denominator = 1;
        std::int32_t Apply(std::int64_t value) const;
        // Left and top as positions, width and height as lengths.
        CRect Apply(const CRect& rect) const;
    };
    // The scale of a file in STANDARDUNITS with ABSOLUTEUNITS per unit.
    static PageScale ComputeScale(int standardUnits, std::int32_t absoluteUnits);

private:
    // A staff's mapping from its NIFF rectangle onto the score rectangle it became.
    struct StaffMapping {
        std::int32_t niffWidth = 0, niffHeight = 0;
        std::int32_t scoreWidth = 0, scoreHeight = 0;
        std::int32_t X(std::int32_t x) const;
        std::int32_t Y(std::int32_t y) const;
    };
    // A group of barlines met in one time slice of a system's first staff.
    struct BarlineRecord {
        std::int32_t x = 0;
        int style = 0;
        int endingFlags = 0;
        int endingCount = 0;
    };
    using Ref = CNiffRead::Ref;

    int Run(CEditTransaction& transaction);
    int CheckLayout();
    void ImportPartsAndInfo(CEditTransaction& transaction);
    void ImportFonts(CEditTransaction& transaction);
    int ConvertDataSection();
    PageScale SetupPage(int slot);
    void SetupSystem(int slot, const PageScale& scale);
    void SetupStaff(int slot, const PageScale& scale);
    // The part's staff a NIFF staff goes to: its id below 100, else its place in the system.
    int PartStaffOf(int slot) const;
    int ConvertSystem(int slot);
    void ConvertStaff(int slot);

    // ---- bars and staff symbols
    int BuildBarColumns(int slot);
    void RealignBarlines(int slot, std::vector<BarlineRecord>& records);
    void ConvertStaffSigns(int slot);
    void ConvertClef(Ref chunk, std::int32_t sliceX, std::int32_t x);
    void ConvertKeySignature(Ref chunk, std::int32_t x);
    void ConvertTimeSignature(Ref chunk, std::int32_t x);
    void ConvertStaffSymbols(int slot);
    void ConvertSymbol(Ref chunk, const CPoint& slice, CGuitarChordChunk*& lastGrid);
    void ConvertRepeatSign(Ref chunk, std::int32_t x, bool hidden);
    void ConvertDynamic(Ref chunk, std::int32_t x, bool hidden);
    void ConvertText(Ref chunk, std::int32_t x, bool placed, bool hidden);
    void ConvertTempo(Ref chunk, std::int32_t x, bool hidden);
    void ConvertChordSymbol(Ref chunk, std::int32_t x, CGuitarChordChunk* lastGrid, bool hidden);
    CGuitarChordChunk* ConvertGuitarGrid(Ref chunk, std::int32_t x, bool hidden);

    // ---- notes, rests and their attachments
    void ConvertVoicePass(int slot, int pass, bool& needsGracePass);
    void ConvertArticulation(Ref chunk, CDurationChunk* object);
    void ConvertOrnament(Ref chunk, CDurationChunk* object, std::int32_t x);
    void ConvertAccidental(Ref chunk, CNoteChunk* note);
    void ConvertSlur(Ref chunk, CStemChunk* chord);
    void ConvertTuplet(Ref chunk, CTuplData& tuplets);
    void ApplyTuplets(CStemChunk* chord, CTuplData& tuplets);
    void ConvertLyric(Ref chunk, CVerticalEventChunk* slice);
    void StoreLyricText(std::uint16_t id, const std::string& text);
    // The next syllable of text ID (empty when none) and whether the word goes on after it.
    std::string TakeLyricSyllable(std::uint16_t id, bool& continued);

    // ---- small helpers
    bool IsHidden(Ref chunk) const { return reader_.HasTag(chunk, 19); }
    int VoiceOf(Ref chunk) const;
    // The chunk's placement, or (0, 0) and false.
    bool PlacementOf(Ref chunk, CPoint& point) const;
    // The current staff's mapping (false when the line set the staff up without a rectangle).
    bool MakeMapping(int slot);
    // A position of the staff (slice plus placement) as a line position.
    std::int32_t LineX(std::int32_t x) const { return mapping_.X(x); }
    void Report(UINT id, UINT type) const;

    std::unique_ptr<CNiffScoreBuilder> builder_;
    std::string path_;
    CNiffRead reader_;
    CScore* score_ = nullptr;
    CPart* part_ = nullptr;
    CEditTransaction* transaction_ = nullptr;
    CTieBegs ties_;
    CSlurData slurs_;
    CTrilData trills_;
    std::map<std::uint16_t, std::string> lyrics_;
    std::vector<std::int32_t> fonts_;
    StaffMapping mapping_;
};
