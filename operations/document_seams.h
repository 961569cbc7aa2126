#pragma once
// What edit operations, the edit transaction and the undo history need of the score model, the
// MIDI model and the score document. The score model, the MIDI model and the document implement
// these interfaces; operations see nothing else of them.
#include <cstdint>
#include <string>

class CUndoList;
class CEditTransaction;

namespace ly {

// Object ids of a document: 0 stands for "no object".
using ObjectId = std::uint32_t;

// Levels of a score object's id path.
enum ScorePathLevel : int {
    kScoreLevelPart = 0,        // CPart, looked up in the score
    kScoreLevelBar = 1,         // CSystem, looked up in the part
    kScoreLevelStaff = 2,       // CStaff, looked up in the part
    kScoreLevelMeasure = 3,     // CMeasure, looked up in the bar, else in the staff
    kScoreLevelChunk = 4,       // chunk of the measure (CMeasure::FindChunkById)
    kScoreLevelChild = 5,       // child of the chunk (CChunk::FindChild)
    kScoreLevelGrandchild = 6,  // child of the child (CChunk::FindChild)
    kScorePathLevels = 7,
};

// Levels of a MIDI object's id path.
enum MidiPathLevel : int {
    kMidiLevelPart = 0,     // CMidiPart, looked up in the MIDI data
    kMidiLevelColumn = 1,   // CMidiSystem, looked up in the part
    kMidiLevelTrack = 2,    // CMidiTrack, looked up in the part
    kMidiLevelMeasure = 3,  // CMidiMeasure, looked up in the column, else in the track
    kMidiLevelEvent = 4,    // event of the measure
    kMidiPathLevels = 5,
};

// An object that an operation's id path can name, or the root a path is looked up in.
//
// Score side: CScore answers FindPathChild(kScoreLevelPart) (CScore::FindPartById); CPart answers
// kScoreLevelBar (CPart::FindSystemById) and kScoreLevelStaff (CPart::FindStaff); CSystem
// (CSystem::FindMeasureOfStaff) and CStaff (CStaff::FindMeasureById) answer kScoreLevelMeasure;
// CMeasure answers kScoreLevelChunk (CMeasure::FindChunkById); a chunk answers kScoreLevelChild
// and kScoreLevelGrandchild (CChunk::FindChild). Owners: a staff and a bar give their part
// (kScoreLevelPart); a measure gives its bar (kScoreLevelBar) and its staff (kScoreLevelStaff).
//
// MIDI side: CMidi answers kMidiLevelPart (CMidi::FindPartById); CMidiPart answers
// kMidiLevelColumn (FindSystemById) and kMidiLevelTrack (FindTrackById); CMidiSystem and
// CMidiTrack answer kMidiLevelMeasure (FindMeasureById); CMidiMeasure answers kMidiLevelEvent
// (FindEventById). Owners: a track and a column give their part (kMidiLevelPart); a MIDI
// measure gives its column (kMidiLevelColumn) and its track (kMidiLevelTrack).
//
// Concrete operations cast the objects they find back to the model class of their level.
class IPathObject {
public:
    virtual ~IPathObject() = default;
    // The object id (0 for a root such as the score).
    virtual ObjectId GetPathId() const = 0;
    // The object of path level LEVEL with id ID that this object holds, or null.
    virtual IPathObject* FindPathChild(int level, ObjectId id) = 0;
    // The object of path level LEVEL that holds this object, or null.
    virtual IPathObject* GetPathOwner(int level) = 0;
};

// The score document as seen by the edit transaction and the undo history.
class IEditDocument {
public:
    virtual ~IEditDocument() = default;
    // The document's score (null while it has none) and its MIDI data.
    virtual IPathObject* GetEditScore() = 0;
    virtual IPathObject* GetEditMidi() = 0;
    // Marks the document modified (CDocument::SetModifiedFlag with TRUE).
    virtual void MarkModified() = 0;
    // Counts one undoable action for the document's autosave (CAutosave::OnAction).
    virtual void OnUndoableAction() = 0;
    // The document's object-id counter, undo list and edit transaction.
    virtual std::uint32_t* GetIdCounter() = 0;
    virtual CUndoList* GetUndoList() = 0;
    virtual CEditTransaction* GetEditTransaction() = 0;
};

// A list box that shows the steps of the undo or redo drop-down.
class IDropDownList {
public:
    virtual ~IDropDownList() = default;
    virtual void ResetContent() = 0;
    virtual void AddString(const std::string& text) = 0;
};

}  // namespace ly
