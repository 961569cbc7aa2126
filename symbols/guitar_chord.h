#pragma once
// A guitar-chord symbol: a chord name (root, quality, extension, alteration, bass) and, when
// shown, its fret diagram, kept in a 56-byte chord record shared with the chord library.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"
#include "score/guitar_chord_data.h"
#include "symbols/marks.h"

class CGuchLibrary;
class IPropertiesOwner;
class RecordReader;

// The chord record as a chord symbol stores it (strings as many as its size byte says).
void ReadChordRecord(RecordReader& reader, CGuitarChunkData& record);

// The quality in its long ("maj", "min") or short ("M", "m") form; other texts unchanged.
std::string NormalizeChordQuality(const std::string& text, bool longForm);

class CGuitarChordChunk : public CMeasureSimplePosChunk {
public:
    static constexpr int kTool = 16531;                 // "Guitar chord"
    static constexpr std::int32_t kDeleteName = 44067;  // "Delete guitar chord"
    // Document preferences: name font, name colour, display mode (0 diagram and name, 1 diagram,
    // 2 name), diagram size step, long quality names.
    static constexpr std::int32_t kFontSetting = 8192;
    static constexpr std::int32_t kColourSetting = 8193;
    static constexpr std::int32_t kDisplaySetting = 8194;
    static constexpr std::int32_t kSizeSetting = 8195;
    static constexpr std::int32_t kLongNamesSetting = 8196;
    // Records of version 514 and below have no display mode.
    static constexpr std::uint16_t kFirstVersionWithDisplay = 515;
    // Display modes: 0 the document's, 1 diagram and name, 2 diagram, 3 name.
    static constexpr std::int32_t kDisplayFromDocument = 0;

    // A chord with a cleared record of six strings and five lines, display mode 0.
    CGuitarChordChunk();
    explicit CGuitarChordChunk(std::uint32_t id);

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Records a cleared record and placement 0 (so that undo restores them), then the deletion.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTool; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                             PasteOptions* options, std::int32_t offset) override;
    std::int32_t GetExtentAbove() const { return 2; }
    std::int32_t GetExtentBelow() const { return 0; }

    // The preferences the chord reads: its score's document settings, else the store it was given.
    const IPropertiesOwner* GetSettings() const;
    void SetSettingsStore(const IPropertiesOwner* settings) { settings_ = settings; }

    const CGuitarChunkData& GetRecord() const { return record_; }
    CGuitarChunkData& GetRecord() { return record_; }
    void SetRecord(const CGuitarChunkData& record) { record_ = record; }
    std::int32_t GetDisplayMode() const { return displayMode_; }
    void SetDisplayMode(std::int32_t mode) { displayMode_ = mode; }
    // The display type drawn: 0 diagram and name, 1 diagram, 2 name.
    int GetDisplayType() const;
    // The diagram scale in percent: 110 - 5 x the size step preference.
    std::int32_t GetDiagramScale() const;

    // Root and bass; texts in UTF-8, a null text unchanged, the quality in its long form, each
    // cut to its field. True when anything changed.
    bool SetChord(std::uint8_t root, std::uint8_t bass, const char* quality, const char* extension,
                  const char* alteration);
    // Root C, no bass; true when anything changed.
    bool ResetRootAndBass();
    // Root with its accidentals, quality (long or short by preference), extension, alteration and
    // "/bass"; in UTF-8. Answers the length in bytes.
    int GetChordName(std::string& name) const;
    std::string GetChordName() const {
        std::string name;
        GetChordName(name);
        return name;
    }

    // Diagram edits; strings and frets are held to the diagram.
    void ClearFretDiagram() { record_.ClearDiagram(); }
    void SetStringFret(int string, int fret, std::uint16_t mark);
    void SetFingerDot(int string, int fret);
    void SetBarre(int string, int endString);
    void ClearStringMark(int string);
    void ClearMarkedDots();
    void SetOptionBits(std::int32_t mask, std::int32_t bits) { optionBits_ = bits | (optionBits_ & ~mask); }
    std::int32_t GetOptionBits() const { return optionBits_; }
    // The size value held to 1 to 100; answers the diagram scale.
    std::int32_t SetDiagramSize(std::int32_t value);
    std::int32_t GetDiagramSize() const { return sizeValue_; }

    // The same number of strings and the same fret pattern with both patterns moved so that
    // their lowest fretted string sits at fret 1, OTHER not lower on the neck than this one.
    bool SameShape(const CGuitarChordChunk& other) const;
    bool SameShape(const CGuitarChunkData& other) const;
    // Takes the label and diagram of the first library chord of the same shape (the first with a
    // flat or sharp root when those are preferred); 1 when it found what it looked for.
    int MatchLibrary(const CGuchLibrary& library, bool preferSharps, bool preferFlats);
    // Finds the chord in the library and lets the user choose in the "Guitar Chord" dialog (MODE
    // 1 when nothing was found, 2 always); the library index, or -1.
    int EditWithDialog(CEditTransaction& transaction, int mode);

private:
    std::int32_t width_ = 6;
    std::int32_t displayMode_ = 0;
    CGuitarChunkData record_;
    const IPropertiesOwner* settings_ = nullptr;
    std::int32_t optionBits_ = 0;
    std::int16_t sizeValue_ = 100;
};

namespace ly {

// The "Guitar Chord" dialog as the chord symbol uses it: shown on CHORD in MODE, true when the
// user confirmed; then RECORD, DISPLAYMODE and INDEX (the library index) hold the choice.
class IGuitarChordDialog {
public:
    virtual ~IGuitarChordDialog() = default;
    virtual bool Run(const CGuitarChordChunk& chord, int mode, CGuitarChunkData& record,
                     std::int32_t& displayMode, int& index) = 0;
};

// The application service of the dialog (none: nothing is chosen).
struct GuitarChordDialogService {
    using Value = IGuitarChordDialog*;
};

}  // namespace ly
