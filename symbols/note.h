#pragma once
// A note head of a chord: its staff step, accidental, velocity, head shape and the ties and
// glissandi at it. It computes the pitch it sounds from the clef, the key and the accidentals in
// force, and can be spelled again to keep a pitch.
#include <cstdint>
#include <vector>

#include "records/recordstream.h"
#include "score/chunk.h"
#include "score/symbol_seams.h"

class CEditTransaction;
class CGlissChunkData;
class CStemChunk;
class CTieChunkData;
class CVerticalEventChunk;

namespace ly {
class INoteLink;
}

class CNoteChunk : public CChunk, public ly::INoteChunk {
public:
    // Parameters by index.
    enum Param : int { kParamAccidental = 0, kParamStep = 1, kParamVelocity = 2, kParamHeadShape = 3 };
    // Reference rows: 0 the chord, 1 tie in, tie out, glissando in, glissando out.
    static constexpr std::size_t kRowChord = 0;
    static constexpr std::size_t kRowLinks = 1;
    static constexpr int kDefaultVelocity = 85;
    // Hit part of the accidental's rectangle.
    static constexpr std::uint32_t kAccidentalPart = 0x100;
    // Document setting "shared note heads".
    static constexpr std::int32_t kSharedHeadsSetting = 8225;
    // The middle line of the own staff: a tie of a head at or below it curves below.
    static constexpr std::int32_t kMiddleLine = 0x8004;
    // Palette tools of a tie, a glissando and an arpeggio.
    static constexpr int kTieTool = 16414;
    static constexpr int kGlissandoTool = 16557;
    static constexpr int kArpeggioTool = 16556;
    // Undo names.
    static constexpr std::int32_t kInsertAccidentalName = 44046;  // "Insert accidental"
    static constexpr std::int32_t kDeleteName = 44045;            // "Delete notehead"

    struct AccidentalExtents {
        std::int32_t above = 0, below = 0, width = 0;
    };

    CNoteChunk(std::uint32_t id, std::int32_t step, int accidental);
    // Leaves its ties and glissandi.
    ~CNoteChunk() override;

    // ---------------------------------------------------------------- chord
    CStemChunk* GetStem() const { return stem_; }
    // False when the head already belongs to CHORD; else the chord takes it.
    bool SetStem(CStemChunk* chord);
    // Used by the chord only.
    void SetStemLink(CStemChunk* chord) { stem_ = chord; }
    CVerticalEventChunk* GetSlice() const;
    // Removes the head from its chord, removes its MIDI note and destroys it.
    void DestroyNote();
    // Records the copy of the head in CHORD and enters it in MAP. A head on a staff the target
    // does not have goes on the chord's own staff; with OPTIONS of a paste at a position the copy
    // keeps the sound of the head under the target's clef and key.
    CNoteChunk* PasteInto(CStemChunk& chord, CEditTransaction& transaction, CPasteAssociationsMap& map,
                          const PasteOptions* options);

    // ---------------------------------------------------------------- values
    std::int32_t GetStep() const override { return step_; }
    std::int32_t GetStaffBits() const;
    int GetAccidental() const { return accidental_; }
    bool IsLeftOfStem() const { return leftOfStem_ != 0; }
    void SetLeftOfStem(bool left) { leftOfStem_ = left ? 1 : 0; }
    int GetVelocity() const { return velocity_; }
    int GetHeadShape() const { return headShape_; }
    std::int32_t GetDiatonicIndex() const { return diatonicIndex_; }
    std::int32_t GetKeyAlteration() const { return keyAlteration_; }
    void SetDiatonicIndex(std::int32_t index) { diatonicIndex_ = index; }
    void SetKeyAlteration(std::int32_t alteration) { keyAlteration_ = alteration; }
    const ImageRegion& GetImageRegion() const { return imageRegion_; }
    void SetImageRegion(const ImageRegion& region) { imageRegion_ = region; }
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    // Stores the step; the chord re-places its heads; the heads tied to it take the same step.
    void SetStep(std::int32_t step);
    static AccidentalExtents GetAccidentalExtents(int code);
    // The head's column in quarters of a head width.
    std::int32_t GetHeadColumn() const;

    // ---------------------------------------------------------------- undoable changes
    void ChangeAccidental(CEditTransaction& transaction, int code);
    void ChangeStep(CEditTransaction& transaction, std::int32_t step);
    void ChangeVelocity(CEditTransaction& transaction, int velocity);
    void ChangeHeadShape(CEditTransaction& transaction, int shape);
    void ChangeParam(CEditTransaction& transaction, int index, std::int32_t value);
    // One undo step: accidental, velocity and head shape go to 0 (undo restores them), then the head.
    bool Delete(CEditTransaction& transaction) override;
    // The delete of a hit on the accidental: only the accidental goes.
    void DeleteAccidental(CEditTransaction& transaction);

    // ---------------------------------------------------------------- pitch
    // The MIDI key the head sounds at STEP with accidental KIND; the plain step without a clef.
    std::int32_t ComputePitch(std::int32_t step, int kind) const;
    // The pitch of the head, taken at the first head of its tie chain unless OWNSTEP.
    std::int32_t GetPitch(bool ownStep = false) const;
    // The first head of the tie chain through this one (this one when no tie reaches it).
    const CNoteChunk& GetChainFirst() const;
    // Spells the head again so that it sounds KEY.
    void SetPitch(int key, CEditTransaction& transaction);
    // The head and the heads tied to it sound KEY; the other heads of the linked measures keep
    // sounding as before.
    void ChangeAlteration(int key, CEditTransaction& transaction);
    // Spells the head to the pitch of its stored degree and alteration.
    void RestorePitch(CEditTransaction& transaction);
    void RefreshDiatonicIndex();
    void RefreshKeyAlteration();
    // Sounds the head's pitch for half its chord's written value (a placed or moved head).
    void PreviewNote() const;
    // The diatonic step (0 = C of octave -1) and the alteration in force (-2..2), worked out from
    // the staff position, the clef, the key and the accidentals now; nothing is stored.
    std::int32_t ComputeStep() const;
    std::int32_t ComputeAlteration() const;
    // The clef kind in force for the head's staff, 0 without a slice.
    int GetClefKind() const;

    // ---------------------------------------------------------------- ties and glissandi
    ly::INoteLink* GetTieIn() const { return tieIn_; }
    ly::INoteLink* GetTieOut() const { return tieOut_; }
    ly::INoteLink* GetGlissandoIn() const { return glissandoIn_; }
    ly::INoteLink* GetGlissandoOut() const { return glissandoOut_; }
    void SetTie(ly::INoteLink* tie, bool incoming);
    // The link alone, as a file links it (the MIDI notes are joined when the part is performed).
    void SetTieLink(ly::INoteLink* tie, bool incoming) { (incoming ? tieIn_ : tieOut_) = tie; }
    void SetGlissando(ly::INoteLink* glissando, bool incoming);
    CNoteChunk* GetTiedFromNote() const;
    CNoteChunk* GetTiedToNote() const;
    // The head a tie from this one would end on, or null.
    CNoteChunk* FindTieTarget() const;
    bool HasTieCandidate() const;
    CNoteChunk* FindTieSource() const;
    CNoteChunk* FindGlissandoTarget() const;
    bool HasGlissandoCandidate() const;
    // One undo step: a glissando from this head to its target; null (nothing recorded) without
    // a target.
    CGlissChunkData* CreateGlissando(CEditTransaction& transaction);
    // Deletes the glissando that starts on this head; false without one.
    bool DeleteOutgoingGlissando(CEditTransaction& transaction);
    // One undo step: a tie from this head to TARGET, hidden or not, below or above the heads;
    // null without a target, when this head's tie has an end or TARGET's tie a start. The plain
    // forms curve below for a head at or below the middle line.
    CTieChunkData* CreateTie(CEditTransaction& transaction, CNoteChunk* target, bool hidden, bool below);
    CTieChunkData* CreateTie(CEditTransaction& transaction, CNoteChunk* target, bool hidden);
    CTieChunkData* CreateTieToNext(CEditTransaction& transaction, bool hidden, bool below);
    CTieChunkData* CreateTieToNext(CEditTransaction& transaction, bool hidden);
    // Deletes the tie that starts on this head; false without one.
    bool DeleteOutgoingTie(CEditTransaction& transaction);
    // Deletes the ties that end and start on this head.
    void DeleteTies(CEditTransaction& transaction);
    // Reference rows for the old-version reader.
    void SetTieReference(bool incoming, std::uint32_t id);
    void SetChordReference(std::uint32_t id);

    // Whether this head and OTHER (a head of another voice) may be printed once.
    bool CanShareHead(const CNoteChunk& other) const;
    bool IsGrace() const;
    std::int32_t GetStartTime() const;
    // The slice has an arpeggio whose range holds the head.
    bool IsUnderArpeggio() const;

    // ---------------------------------------------------------------- seams of the score
    ly::IDurationChunk* GetStemChunk() const override;
    std::uint8_t GetSideByte() const override { return leftOfStem_; }
    std::uint8_t GetAccidentalByte() const override { return std::uint8_t(accidental_); }
    std::int32_t GetAccidentalColumn() const override { return accidentalColumn_; }
    void SetAccidentalColumn(std::int32_t column) override { accidentalColumn_ = column; }
    bool IsEqualHead(const ly::INoteChunk& other) const override;
    bool MoveToVoice(CEditTransaction& transaction, int voice) override;

    // ---------------------------------------------------------------- chunk
    bool IsHidden() const override;
    bool IsFlagged() const override;
    int GetVoice() const override;
    int GetToolId() const override;
    // Insert mode: accidentals, a tie or glissando to a target, an arpeggio on a slice without one;
    // delete mode: the head, accidentals, and an outgoing tie or glissando.
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    // A vertical drag of an unselected head changes its step (on a staff above or below the slice
    // gets a visiting slice there) and sounds the head when it moved.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    // The head's rectangles for a chord whose stem stands at STEMX and whose slice at SLICEX.
    void BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t stemX, std::int32_t sliceX,
                       std::vector<std::int32_t>& list);

    // ---------------------------------------------------------------- records
    void PrepareReferenceRows() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void AfterLoad() override;
    // A loaded head that no chord holds goes.
    bool DiscardIfEmpty(ObjectList* removed) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    void SaveBody(RecordWriter& writer, bool selection) override;

private:
    // The heads of the tie chain through this one (this one included), in chain order.
    std::vector<CNoteChunk*> TieChain() const;
    // The slice state used for the head's staff.
    const ly::AccidentalState* StateForStaff(bool before) const;

    CStemChunk* stem_ = nullptr;
    std::int32_t step_;
    std::uint8_t leftOfStem_ = 1;
    std::int32_t accidental_;
    std::int32_t accidentalColumn_ = 0;
    std::int32_t diatonicIndex_ = 0;
    std::int32_t keyAlteration_ = 0;
    std::int32_t velocity_ = kDefaultVelocity;
    std::int32_t headShape_ = 0;
    ImageRegion imageRegion_;
    ly::INoteLink* tieIn_ = nullptr;
    ly::INoteLink* tieOut_ = nullptr;
    ly::INoteLink* glissandoIn_ = nullptr;
    ly::INoteLink* glissandoOut_ = nullptr;
};

// Records a new head at STEP in CHORD; the head, or null.
CNoteChunk* InsertNoteChunk(CEditTransaction& transaction, CStemChunk* chord, std::int32_t step);
