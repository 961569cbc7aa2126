#pragma once
// The NIFF and FFIN exporter: turns the laid-out pages of a score into NIFF files ("6a" or
// "6b", one per score part) or one FFIN file. The score's pages must be current
// (CScore::Paginate) before an export starts. One exporter serves one export command.
//
// Every result is 0 (written), 1 (the file could not be built) or 2 (the file could not be
// written); a file that could not be written is not left half written.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "interchange/niff/layout_cursor.h"
#include "interchange/niff/rational.h"
#include "interchange/niff/staff_state.h"

class CDurationChunk;
class CNoteChunk;
class CPart;
class CScore;
class CScoreObject;
class CStemChunk;

namespace niff {
class chk_StringTbl;
class chunk;
class finlist;
class finscore;
}  // namespace niff

class CEMF_FIN {
public:
    enum Result : int { kWritten = 0, kBuildFailure = 1, kFileError = 2 };
    // The export types of the document that come here.
    enum ExportType : int { kNiff6b = 4, kFfin = 5, kNiff6a = 6, kNiffVariant = 7 };
    // "Some of your instruments have more than one stave per system ..."
    static constexpr unsigned kSplitStavesMessage = 61492;
    static constexpr std::size_t kMinimumStaffStates = 100;
    // Positions in the file are in units of 1/300 inch.
    static constexpr std::int32_t kFileUnits = 300;
    static constexpr int kLyricVerses = 8;

    CEMF_FIN();
    virtual ~CEMF_FIN();
    CEMF_FIN(const CEMF_FIN&) = delete;
    CEMF_FIN& operator=(const CEMF_FIN&) = delete;

    // The call an export type makes: 4 NIFF "6b", 5 FFIN, 6 NIFF "6a", 7 NIFF "6b" with the
    // part pre-check, split staves and the lyric hyphen mode; 1 for another type.
    int Export(CScore* score, const std::string& fileName, int type);
    // One file for the whole score.
    int ExportFfin(CScore* score, const std::string& fileName);
    // One file per score part (named by MakePartFileName when there are several); stops at the
    // first that fails, whose result it answers. 0 also for a score without score parts.
    int ExportNiff(CScore* score, const std::string& fileName, bool longForm, bool partPreCheck,
                   bool splitStaves, bool lyricHyphenMode);
    int ExportNiffPart(CPart* part, const std::string& fileName, int index, bool longForm, bool partPreCheck,
                       bool splitStaves, bool lyricHyphenMode);
    // NAME with "_part" and the score part's number (from 1) in front of its extension.
    static std::string MakePartFileName(const std::string& name, int i);
    // The setup and data sections of score part INDEX (-1: every score part) built and written.
    int WriteFile(const std::string& fileName, const char* version, int index);
    // 1, or 0 when the form could not grow.
    int BuildSetupSection(const char* version, bool allParts);
    int BuildDataSection(int index);
    // The file whose export failed last ("" when none did).
    const std::string& GetFailedFile() const { return failedFile_; }

    // Tests: every form this exporter makes fails its creations after N of them (-1: never).
    void FailCreationsAfter(std::int64_t n) { creationLimit_ = n; }

    // ---------------------------------------------------------------- the data section
    int BuildScorePart(int i, bool several);
    int BuildPage(int partTag);
    int BuildSystem();
    int BuildStaff();
    int BuildRowContent();
    int BuildBarline(int entry, bool lineStart);
    int WriteTimeSlice(int kind, const niff::Rational& time, std::int32_t x, std::int32_t y);

private:
    struct VoiceStaves {
        int voice = 0;
        int staves = 0;
        int written = 0;
    };
    struct Verse {
        std::int16_t id = -1;
        // Syllables of the current word already written with its first one.
        int gathered = 0;
    };
    using IdMap = std::unordered_map<std::uint32_t, std::int16_t>;

    void Reset();
    int MakeForm(std::uint32_t formType);
    std::int16_t NewId() { return ++lastId_; }
    // The id MAP holds for OBJECT, -1 when none; Take also removes it.
    static std::int16_t Find(const IdMap& map, const CScoreObject* object);
    static std::int16_t Take(IdMap& map, const CScoreObject* object);
    static std::uint32_t KeyOf(const CScoreObject* object);
    std::int32_t AddString(const std::string& text);
    // A new chunk of the short or the long class by the file's form, in the current staff.
    template <class Short, class Long>
    niff::chunk* NewFormChunk();
    // A string offset at OFFSET of CHUNK: 2 bytes in the short form, 4 in the long.
    void SetOffset(niff::chunk* chunk, std::size_t offset, std::int32_t value);
    std::size_t OffsetWidth() const { return longForm_ ? 4 : 2; }

    int MapPartId(int voice);
    int PrepareSplitTables(int partIndex);
    void FreeSplitTables();
    bool VoiceOfStaff(int staffNumber, int& voice) const;

    // ---- tags (each answers false when the form could not grow)
    bool AddAbsPlace(niff::chunk* c, std::int32_t x, std::int32_t y);
    bool AddPair(niff::chunk* c, int kind, std::int32_t x, std::int32_t y);
    bool AddWord(niff::chunk* c, int kind, std::int32_t value);
    bool AddFlag(niff::chunk* c, int kind);
    bool AddLogPlace(niff::chunk* c, int horizontal, int vertical, int proximity);
    bool AddAnchor(niff::chunk* c, std::uint32_t id);
    bool AddInvisible(niff::chunk* c, bool hidden) { return !hidden || AddFlag(c, kInvisible); }

    // ---- the row walk
    void ResetStaffStates();
    niff::StaffState& StateOf(int staffNumber);
    int BuildColumn(int entry);
    int BuildEventSlice(int entry);
    void ClearGraceState();
    int OpenGraceGroup(int entry);

    // ---- notes, rests and spanning symbols
    int BuildStem(int entry);
    int BuildNote(int entry);
    int BuildRest(int entry);
    int BuildArticulations(const CStemChunk& stem);
    int BuildTie(const CNoteChunk& head, bool arriving);
    int BuildBeam(int entry);
    int BuildTuplet(int entry);
    int WritePendingSlurs();
    int BuildSlurEnd(int entry);
    int BuildTrill(int entry);
    int WriteTrill(int entry);
    int WritePendingTrills();
    int BuildHairpin(int entry);
    int BuildOctaveLine(int entry);
    // The duration counted for the time of the column: a tuplet member's its tuplet share.
    void CountTuplets(const CDurationChunk& chunk);

    // ---- signatures, marks, texts, lyrics and chords
    int BuildClef(int entry);
    int BuildKeysAfterClef(int entry);
    int BuildKeySignature(int entry);
    int BuildTimeSignature(int entry);
    int BuildJump(int entry);
    int BuildDynamics(int entry);
    int BuildCrescendoText(int entry);
    int BuildPedal(int entry);
    int BuildFingering(int entry);
    int BuildBreath(int entry);
    int BuildTempoMark(int entry);
    int BuildTempoWord(int entry);
    int BuildAccelerando(int entry);
    int WriteAccelerando(int entry);
    int WriteTempo(int entry, std::int32_t text, std::int32_t numerator, std::int32_t denominator,
                   std::int32_t bpm);
    int BuildText(int entry);
    int BuildStaffName(const std::string& name);
    int BuildLyrics(int entry);
    int WriteLyric(std::int32_t text, int line, std::int16_t id, int nodes, bool withId, bool withFont);
    int BuildGuitarChord(int entry);

    // ---- split staves (export type 7)
    void SplitPrePass();
    int WriteMissingStaves(int fromStaff, int toStaff, int rowIndex);
    int WriteMissingStavesAfter(int fromStaff);
    int WriteEmptyStaff(int staffNumber, int rowIndex);

    // Tag numbers used through the generic tag helpers.
    static constexpr int kInvisible = 19;

    CScore* score_ = nullptr;
    CPart* part_ = nullptr;
    niff::LayoutCursor cursor_;
    std::unique_ptr<niff::finscore> form_;
    niff::chk_StringTbl* strings_ = nullptr;
    std::int16_t lastId_ = -1;
    IdMap beams_, hairpins_, ties_, tuplets_, slurs_, trills_, octaves_, glissandi_, arpeggios_;
    std::vector<CScoreObject*> pendingSlurs_;
    std::vector<int> pendingTrills_;
    std::vector<int> pendingAccelerandos_;
    std::vector<niff::StaffState> staffStates_;
    niff::StaffState* state_ = nullptr;
    bool longForm_ = false;
    bool partPreCheck_ = false;
    bool splitStaves_ = false;
    bool lyricHyphenMode_ = false;
    bool ffin_ = false;
    std::array<Verse, kLyricVerses> verses_{};
    std::vector<int> staffVoices_;
    std::vector<VoiceStaves> voiceStaves_;
    std::int32_t verticalOffset_ = 0;
    std::int32_t accumulatedHeight_ = 0;
    std::vector<std::int32_t> lineHeights_;
    std::int32_t pageOffset_ = 0;
    std::int64_t creationLimit_ = -1;
    std::string failedFile_;

    // Row walk state (file units).
    std::int32_t rowHeight_ = 0;
    std::int32_t measureX_ = 0;
    std::int32_t sliceX_ = 0;
    CStemChunk* currentStem_ = nullptr;
    int currentStemEntry_ = -1;
    std::int32_t stemEndX_ = 0;
    std::int32_t stemEndY_ = 0;
    int graceColumns_ = 0;
    std::int32_t mainX_ = 0;
    niff::Rational graceScale_{1, 4};
    niff::Rational graceOffset_{0, 1};
};
