#pragma once
// The MIDI clipboard: material copied from the MIDI views, held in a small MIDI document of its
// own (one part, its columns, measures, events and instruments) so that it outlives the document
// it came from; and the range edits: deleting the selected events, pasting with repetitions
// added to, replacing or making room among the events there.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/services.h"

class CEditTransaction;
class CMidi;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

// Paste modes.
enum MidiPasteMode : int {
    kPasteAdd = 0,
    kPasteReplace = 1,
    kPasteMakeRoom = 2,
};

class CMidiClipboard {
public:
    static constexpr std::int32_t kUndoCut = 44183;
    static constexpr std::int32_t kUndoPaste = 44093;

    CMidiClipboard();
    ~CMidiClipboard();
    CMidiClipboard(const CMidiClipboard&) = delete;
    CMidiClipboard& operator=(const CMidiClipboard&) = delete;

    // Empties the clipboard.
    void Init();
    bool IsEmpty() const;

    // Copies the selected events of the part (of the track); the old contents go only when the
    // copy succeeds. False when nothing is selected.
    bool CopyPart(CMidiPart* part);
    bool CopyTrack(CMidiTrack* track);
    // Deletes the selected events (program changes and ends of track stay), undoably.
    bool DeleteRange(CMidiPart* part);
    bool DeleteTrackRange(CMidiTrack* track);
    bool CutPart(CMidiPart* part);
    bool CutTrack(CMidiTrack* track);
    // Pastes REPETITIONS copies from START, the first clipboard track onto track TRACKINDEX and
    // the others after it (all onto it with ALLTOONETRACK; onto new tracks with NEWTRACKS). On
    // failure the document is as before.
    bool Paste(CMidiPart* part, int repetitions, std::int32_t start, int trackIndex, int mode,
               bool allToOneTrack, bool newTracks);

    CMidi* GetContents() const { return contents_.get(); }
    // The index of the first track the copy came from; -1 when the clipboard holds nothing.
    int GetFirstTrack() const { return firstTrack_; }
    std::int32_t GetStart() const { return start_; }
    // The span of the copied columns: the period of repeated pastes.
    std::int32_t GetLength() const { return length_; }
    // The destination measures the last operation touched, in measure order.
    const std::vector<CMidiMeasure*>& GetChangedMeasures() const { return changed_; }

private:
    bool CopyColumns(CMidiPart* source, const std::vector<CMidiTrack*>& tracks, int firstColumn,
                     int lastColumn, int firstTrack);
    void CopyEvent(CMidiTrackEvent* event, CMidiTrack* track, CMidiMeasure* measure,
                   const std::map<CMidiInstrument*, CMidiInstrument*>& copies);
    bool DeleteInTracks(const std::vector<CMidiTrack*>& tracks, bool linked);
    void DeleteInMeasure(CMidiMeasure* measure);
    void ClearRange(CMidiMeasure* measure, std::int32_t s, std::int32_t total);
    void ShiftRange(CMidiMeasure* measure, std::int32_t s, std::int32_t total);
    bool MapTracks(CMidiPart* part, int trackIndex, bool allToOneTrack, bool newTracks);
    void MapInstruments(CMidiPart* part);
    void PasteOnce(CMidiPart* part, std::int32_t at);
    void PasteEvent(CMidiTrackEvent* event, CMidiMeasure* measure, std::int32_t offset);

    std::unique_ptr<CMidi> contents_;
    std::unique_ptr<CMidiInstrumentList> instruments_;
    std::map<CMidiInstrument*, CMidiInstrument*> instrumentMap_;
    std::map<CMidiTrack*, CMidiTrack*> trackMap_;
    int firstTrack_ = -1;
    std::int32_t start_ = 0;
    std::int32_t length_ = 0;
    CEditTransaction* transaction_ = nullptr;
    CEditTransaction* noteTransaction_ = nullptr;
    std::vector<CMidiMeasure*> changed_;
};

namespace ly {
// The program's one MIDI clipboard (none: the MIDI views' clipboard commands do nothing).
struct MidiClipboardService {
    using Value = CMidiClipboard*;
};
inline CMidiClipboard* GetMidiClipboard() { return GetService<MidiClipboardService>(); }
}  // namespace ly
