#pragma once
// Spanning symbols ("long symbols"): the logical object that a staff keeps and the file holds, the
// start and end markers that anchor it in measures, and the helpers that rebuild and lay out the
// drawn pieces (CLongChunk, one per measure crossed) of every kind.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "score/chunk.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/symbol_seams.h"

class CDurationChunk;
class CEditTransaction;
class CLongChunkEnd;
class CPasteAssociationsMap;
class CStemChunk;
class HitRectPool;
class CVerticalEventChunk;
class HitRect;
class LayoutRecordPool;
class LineStaff;
class RecordReader;
class RecordWriter;

namespace ly {
class IMidiPerformanceGroup;
}

// The logical object of a spanning symbol: its anchors, its staff and its hidden flag. Each kind
// adds its pieces and its own values.
class CLongChunkData : public CScoreObject, public ly::ILongChunkData {
public:
    // Reference rows: the staff, the two anchors, and the kind's own list.
    enum : std::size_t { kRowStaff = 0, kRowAnchors = 1, kRowKind = 2, kRowCount = 3 };

    CLongChunkData(TypeTag tag, std::uint32_t id);
    ~CLongChunkData() override;

    // ---- score object
    using CScoreObject::Hide;
    void SetMarked(bool marked) override;
    void RememberSelection() override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool CheckLinks(const IdMap& map) const override;
    // A loaded symbol that no staff holds is dropped.
    bool DiscardIfEmpty(ObjectList* removed) override;
    // A loaded anchor in a measure of another staff (or in none) is let go.
    void AfterLoad() override;

    // ---- what the score model asks
    int GetVoice() const override { return -1; }
    CMeasureChunk* GetStartAnchor() const override { return start_; }
    CMeasureChunk* GetEndAnchor() const override { return end_; }
    void ChangeBasePitch(CEditTransaction& transaction, std::int32_t basePitch) override;
    void SetStaffLink(CStaff* staff) override { staff_ = staff; }
    void SaveRecord(RecordWriter& writer, bool selection) override;
    // Maps onto PasteCopy.
    void PasteInto(CStaff& target, CEditTransaction& transaction, CPasteAssociationsMap& map, int barIndex,
                   std::int32_t argument) override;
    void RebuildPieces() override = 0;
    void LayoutPieces() override { LayOutPieces(); }
    bool IsComplete() const override = 0;
    bool Delete(CEditTransaction& transaction) override = 0;
    void SelectByVoices(const int* voices, int count) override;
    void MoveToAnchorStaff(CEditTransaction& transaction) override;
    bool IsFlagged() const override { return flagged_ != 0; }
    void SetFlagged(std::uint8_t flag) override { flagged_ = flag ? 1 : 0; }
    void HideSymbol(CEditTransaction& transaction, bool hide) override { Hide(transaction, hide); }

    // ---- the kinds' operations
    virtual void LayOutPieces() = 0;
    // Takes a marker of its own kind as start or end anchor (other tags are ignored).
    virtual void AttachEnd(CLongChunkEnd* marker) {}
    // Lets go of MARKER when it is one of the anchors.
    virtual void DetachEnd(CLongChunkEnd* marker) {}
    virtual int GetKind() const { return 0; }
    // The accidental code shown with the symbol (sharp 128, flat 32, natural 8; 0 none).
    virtual int GetAccidental() const { return 0; }
    virtual void CollectPieces(ObjectList& list) const = 0;
    virtual CLongChunk* GetFirstPiece() const = 0;
    virtual CLongChunk* GetLastPiece() const = 0;
    virtual void PrepareRefTable();
    virtual void SaveBody(RecordWriter& writer);
    // Snaps the markers after one of them moved (ossia).
    virtual void NormaliseEnds(CEditTransaction& transaction) {}
    virtual bool HasBasePitch() const { return false; }
    virtual std::int32_t GetBasePitch() const { return 0; }
    virtual void SetBasePitch(std::int32_t value) {}
    virtual std::int32_t GetProperty(int index) const { return index == 0 ? GetProperty0() : 0; }
    virtual void SetProperty(int index, std::int32_t value) {
        if (index == 0) SetProperty0(value);
    }
    virtual bool HasProperty0() const { return false; }
    virtual std::int32_t GetProperty0() const { return 0; }
    virtual void SetProperty0(std::int32_t value) {}
    virtual bool ChangeProperty0(CEditTransaction& transaction, std::int32_t value) {
        return ChangeProperty(transaction, 0, value);
    }
    virtual void SetVoice(int voice) {}
    virtual std::int32_t GetStartExtension(std::int32_t unit) const { return 0; }
    virtual std::int32_t GetEndExtension(std::int32_t unit) const { return 0; }
    virtual bool ChangeVoice(CEditTransaction& transaction, int voice);
    // The slices from the start marker up to the end marker, in staff order: none without both
    // markers, or when the walk runs off the staff before it meets the end marker.
    std::vector<CVerticalEventChunk*> CoveredSlices() const;
    // The durations of those slices in VOICE's slot (every slot for -1, none outside 0 to 3).
    std::vector<CDurationChunk*> CoveredDurations(int voice) const;
    // The marker-kind paste: a copy in STAFF with markers at the pasted measures, positions moved
    // by OFFSET.
    virtual void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                           std::int32_t offset);
    virtual void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {}
    virtual void CollectMembers() {}
    virtual void RebuildMidiPartner() {}
    void RefreshMidi() override { RebuildMidiPartner(); }
    // The association of a stem, note head or pedal step with the kinds anchored to them (beams,
    // tremolos, glissandi, ties, pedal lines); false for the others.
    virtual bool AssociateAnchor(CScoreObject* anchor) { return false; }
    virtual bool DeassociateAnchor(CScoreObject* anchor) { return false; }

    // ---- not virtual
    // Joins STAFF's list of spanning symbols (nothing when it is there already); true.
    bool SetStaff(CStaff* staff);
    CStaff* GetStaff() const { return staff_; }
    // The undoable change of the hidden flag, in its own step.
    void Hide(CEditTransaction& transaction, bool hide);
    // The undoable change of property INDEX; what the transaction's Add answers.
    bool ChangeProperty(CEditTransaction& transaction, int index, std::int32_t value);
    // Leaves the staff and deletes itself; with REMOVED, the pieces and the object are listed there
    // first (for address comparisons only: they are freed).
    void Destroy(ObjectList* removed);
    // Flushes the pending MIDI updates of the staff's track (nothing without one).
    void FlushMidi();

    // Reference rows for the readers of older files; each makes only the rows that are missing.
    void SetStaffRefId(std::uint32_t id);
    void SetAnchorRefIds(std::uint32_t startId, std::uint32_t endId);
    void AppendRefId(std::uint32_t id);
    int GetRefListCount() const;
    void SetRefListId(bool first, std::uint32_t id);

protected:
    // Makes the missing reference rows (row 0 one entry, row 1 two), keeping stored ids.
    void EnsureRefRows();
    // Anchors, set by the kinds' AttachEnd and DetachEnd.
    void SetStartAnchor(CMeasureChunk* anchor) { start_ = anchor; }
    void SetEndAnchor(CMeasureChunk* anchor) { end_ = anchor; }
    // The marker kinds' AttachEnd: a marker tagged START or END becomes that anchor; the marker it
    // replaces no longer names this symbol, and a marker taken from another symbol leaves it.
    void AttachOwnEnd(CLongChunkEnd* marker, TypeTag start, TypeTag end);
    // The marker kinds' DetachEnd: only an anchor that is MARKER is cleared.
    void DetachOwnEnd(CLongChunkEnd* marker);
    // What every marker-kind paste starts with: the copy in STAFF with its two markers where the
    // paste map puts them; null, and nothing made, when a marker has no place or (with INORDER)
    // the end would land in a bar before the start's. The copy is hidden as this symbol is; its
    // other properties are the caller's.
    CLongChunkData* PasteWithMarkers(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                                     std::int32_t offset, bool inOrder);
    // What the kinds joined to two notes or chords do: the paste makes a copy in STAFF joined to
    // the pasted copies of ANCHORS that the paste map holds; the symbol follows its anchors into
    // their staff (A and B) when they share one, and goes when they do not. The copy is hidden as
    // this symbol is; the copy, or null.
    CLongChunkData* PasteJoiningAnchors(CStaff& staff, CEditTransaction& transaction,
                                        CPasteAssociationsMap& map,
                                        std::initializer_list<CScoreObject*> anchors);
    void FollowAnchorStaves(CEditTransaction& transaction, CStaff* a, CStaff* b);
    // With undo, the marker deletes and the delete of the object; without, direct deletion.
    friend bool DeleteLongSymbol(CEditTransaction&, CLongChunkData&, int, const std::function<void()>&);

private:
    CMeasureChunk* start_ = nullptr;
    CMeasureChunk* end_ = nullptr;
    CStaff* staff_ = nullptr;
    std::uint8_t flagged_ = 0;
};

// A start ("xxx[") or end ("xxx]") marker of a spanning symbol.
class CLongChunkEnd : public CMeasureChunk, public ly::ILongChunkEnd {
public:
    enum : std::size_t { kRowMeasure = 0, kRowData = 1 };

    CLongChunkEnd(TypeTag tag, std::uint32_t id);
    ~CLongChunkEnd() override;

    // ---- what the measure asks
    ly::ILongChunkData* GetLongData() const override { return data_; }
    bool IsStartMarker() const override;
    bool IsEndMarker() const override;

    // ---- chunk
    bool IsLongChunkEnd() const override { return true; }
    void SetMarked(bool marked) override;
    void PrepareReferenceRows() override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void LinkObject(CScoreObject* object) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    bool Delete(CEditTransaction& transaction) override;
    // A loaded marker that no measure lists is dropped (its symbol lets it go).
    bool DiscardIfEmpty(ObjectList* removed) override;
    int GetVoice() const override;
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override {}
    // A handle of a piece drags the marker along its row.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    // Marks the marker when its symbol's voice is one of the COUNT VOICES.
    virtual void SelectByVoices(const int* voices, int count);

    // ---- the marker edits
    // Moves the marker to X of ROW (relative to the row), then rebuilds the symbol.
    void MoveToRowX(std::int32_t x, LineStaff& row, CEditTransaction& transaction);
    // Moves the marker to POSITION, into a neighbouring measure when it lies beyond the bar.
    void MoveToPosition(LineStaff& row, std::int32_t position, CEditTransaction& transaction);

    CLongChunkData* GetData() const { return data_; }
    // Set by the symbol when it takes or lets go of the marker.
    void SetData(CLongChunkData* data) { data_ = data; }
    // Whether the tag is a start marker's ("xxx[").
    bool IsStartTag() const;
    // The symbol's id stored in a loaded record (row 1); 0 when none.
    void SetDataRefId(std::uint32_t id);
    std::uint32_t GetDataRefId() const;

private:
    CLongChunkData* data_ = nullptr;
};

// A drawn piece of one symbol: the symbol's first and last pieces, its voice and its deletion
// are the piece's. The symbol lets go of its pieces (ClearData) before it destroys them; each
// kind's destructor takes the piece out of its symbol's list.
class CSymbolPiece : public CLongChunk {
public:
    CSymbolPiece(TypeTag tag, std::uint32_t id, CLongChunkData* symbol)
        : CLongChunk(tag, id), symbol_(symbol) {}
    void ClearData() { symbol_ = nullptr; }

    ly::ILongChunkData* GetData() const override { return symbol_; }
    bool IsFirstPiece() const override;
    bool IsLastPiece() const override;
    int GetVoice() const override { return symbol_ ? symbol_->GetVoice() : -1; }
    bool Delete(CEditTransaction& transaction) override;

protected:
    CLongChunkData* GetSymbol() const { return symbol_; }
    // One hit rectangle from origin X + the piece's start to its end (on the last piece past the
    // end marker by the symbol's end extension for UNIT), between the staff positions A and B.
    void AddBandRect(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::int64_t a, std::int64_t b,
                     std::vector<std::int32_t>& list);
    // Where the whole symbol starts and ends seen from RECT's row: before the widths of the
    // pieces before, after those of the pieces after (and the end extension, unless last).
    std::int32_t RunStart(const HitRect& rect) const;
    std::int32_t RunEnd(const HitRect& rect) const;

private:
    CLongChunkData* symbol_ = nullptr;
};

// A piece whose selection is its symbol's: selecting any piece selects the whole symbol.
class CSelectingPiece : public CSymbolPiece {
public:
    using CSymbolPiece::CSymbolPiece;
    bool IsSelected() const override;
    void Select() override;
    void Deselect() override;
};

// A chord joins (leaves) the MEMBERS of a symbol whose performance GROUP (none: null) plays the
// members' notes; the group takes (lets go of) the chord's notes.
void AddGroupedChord(std::vector<CStemChunk*>& members, ly::IMidiPerformanceGroup* group, CStemChunk* chord);
void RemoveGroupedChord(std::vector<CStemChunk*>& members, ly::IMidiPerformanceGroup* group,
                        CStemChunk* chord);

// Destroys a symbol's piece when the symbol goes: the piece forgets the symbol first.
void DestroySymbolPiece(CSymbolPiece& piece);

// Empties a symbol's piece list and destroys the pieces.
template <class Piece>
void DestroySymbolPieces(std::vector<Piece*>& pieces) {
    std::vector<Piece*> gone;
    gone.swap(pieces);
    for (Piece* piece : gone) DestroySymbolPiece(*piece);
}

// The deletion every kind shares, in one step named STEPID: with undo, RECORDPROPERTIES records
// what brings the symbol's settings back, then each marker and the object are deleted through
// operations; without undo, markers and object are destroyed at once. True without undo,
// else what the last Add answers.
bool DeleteLongSymbol(CEditTransaction& transaction, CLongChunkData& data, int stepId,
                      const std::function<void()>& recordProperties);

// Records a new symbol tagged DATATAG, of KIND, in START's staff, with its "[" marker in START at
// STARTPOSITION and its "]" marker in END at ENDPOSITION; null when it could not be made.
CLongChunkData* CreateMarkedSymbol(CEditTransaction& transaction, TypeTag dataTag, int kind, CMeasure* start,
                                   std::int32_t startPosition, CMeasure* end, std::int32_t endPosition);
// The same with the markers tagged STARTTAG and ENDTAG.
CLongChunkData* CreateMarkedSymbol(CEditTransaction& transaction, TypeTag dataTag, TypeTag startTag,
                                   TypeTag endTag, int kind, CMeasure* start, std::int32_t startPosition,
                                   CMeasure* end, std::int32_t endPosition);

// The default drag handles of a piece for its first hit rectangle RECT: the start handle on the
// first piece, the end handle on the last.
void AddLongPieceHandles(CLongChunk& piece, CLongChunkData& data, LayoutRecordPool& pool,
                         std::vector<std::int32_t>& list, HitRect& rect);

namespace ly {

// Where MARKER's place goes in a paste with OFFSET (its position in POSITION): counted from the
// measure that took the position 0 of MARKER's measure. Null when that measure was not pasted or
// the walk leaves the staff.
CMeasure* PastedMarkerPlace(const CPasteAssociationsMap& map, const CMeasureChunk& marker,
                            std::int32_t offset, std::int32_t& position);

// Lays out PIECES (in staff order): each spans its bar; the first starts at START's x when
// STARTAPPLIES, the last ends at END's x when ENDAPPLIES (a missing anchor does not apply); then
// the widths before and after. Answers the sum of the piece widths.
std::int64_t LayOutPieceList(const std::vector<CLongChunk*>& pieces, const CMeasureChunk* start,
                             const CMeasureChunk* end, bool startApplies, bool endApplies);

// Lays out PIECES (in staff order) between two x values: each spans its bar, the first starts at
// FROMX and the last ends at TOX; then the widths before and after. Answers the sum of the widths.
std::int64_t LayOutPiecesBetween(const std::vector<CLongChunk*>& pieces, std::int32_t fromX,
                                 std::int32_t toX);

// Steps 1 to 4 of a rebuild: from FIRST's measure to LAST's (or the staff's end when LAST is not
// met) one piece per measure, reusing PIECES attached there; MAKE (id) creates a piece (only
// with the staff's id counter); pieces no longer needed are detached and destroyed. Without
// FIRST or LAST, no pieces.
template <class Piece, class Make>
void RebuildPieceList(CStaff* staff, std::vector<Piece*>& pieces, CMeasure* first, CMeasure* last,
                      Make make) {
    std::uint32_t* counter = staff ? staff->GetIdCounter() : nullptr;
    std::vector<Piece*> old;
    old.swap(pieces);
    if (first && last) {
        for (CMeasure* m = first; m; m = m->GetNextInStaff()) {
            Piece* piece = nullptr;
            auto at =
                std::find_if(old.begin(), old.end(), [m](Piece* p) { return p && p->GetMeasure() == m; });
            if (at != old.end()) {
                piece = *at;
                *at = nullptr;
            } else if (counter) {
                piece = make(++*counter);
                if (piece) piece->AttachToMeasure(m);
            }
            if (piece) pieces.push_back(piece);
            if (m == last) break;
        }
    }
    for (Piece* piece : old) {
        if (!piece) continue;
        if (CMeasure* measure = piece->GetMeasure())
            piece->DetachFromMeasure(measure, true, nullptr);
        else
            delete piece;
    }
}

// The rebuild of a symbol drawn between its two markers: one piece per measure from the start
// marker's measure to the end marker's, made as PIECE (id, &DATA).
template <class Piece, class Data>
void RebuildPiecesBetweenMarkers(Data& data, std::vector<Piece*>& pieces) {
    CMeasureChunk* start = data.GetStartAnchor();
    CMeasureChunk* end = data.GetEndAnchor();
    RebuildPieceList(data.GetStaff(), pieces, start ? start->GetMeasure() : nullptr,
                     end ? end->GetMeasure() : nullptr,
                     [&data](std::uint32_t id) { return new Piece(id, &data); });
}

}  // namespace ly
