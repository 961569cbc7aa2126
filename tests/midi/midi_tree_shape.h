#pragma once
// The MIDI tree of a score as text, to compare the tree kept in step by edits with a fresh build.
#include <algorithm>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "platform/services.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/scoreobject.h"

namespace miditest {

// The renderer installed as the program installs it, with the MIDI model's link; sync is off
// until a score is linked, as at start-up.
struct InstalledRenderer {
    ly::CScoreMidiRenderer& renderer = ly::GetScoreMidiRenderer();
    ly::ScopedService<ly::ScoreMidiBuilderService> builder{&renderer};
    ly::ScopedService<ly::ScoreMidiPerformanceService> performance{&renderer};
    ly::ScopedService<ly::MidiRendererService> midiRenderer{&renderer};
    ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
    ly::ScopedService<ly::MidiSyncService> sync{false};
};

inline std::uint32_t PeerId(const CMidiSyncObject* object) {
    auto* peer = object ? dynamic_cast<const CScoreObject*>(object->GetPeer()) : nullptr;
    return peer ? peer->GetObjectId() : 0;
}

// When the notes of a measure sound: each note's performed offset and length, sorted as text (the
// order of notes that start together does not count).
inline std::string Timing(const CMidiMeasure& m) {
    std::vector<std::string> notes;
    for (CMidiTrackEvent* e : m.GetEvents())
        if (auto* note = dynamic_cast<CMidiNote*>(e); note && e->GetStatusField() == kStatusNoteOn)
            notes.push_back(std::to_string(note->GetOffset()) + "+" + std::to_string(note->GetDuration()));
    if (notes.empty()) return "";
    std::sort(notes.begin(), notes.end());
    std::string out = "(";
    for (const std::string& n : notes) out += (out.size() > 1 ? " " : "") + n;
    return out + ")";
}

// The tree as text: per part its score part, per column its start, length, bar count, own-length
// mark and bar, per track its staff (0 for the conductor) and per measure its column, score
// measure, number of events and when its notes sound.
inline std::string Shape(const CMidi& midi) {
    std::string out;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        out += "part " + std::to_string(PeerId(part)) + "\n columns";
        for (CMidiSystem* c = part->GetFirstSystem(); c; c = c->GetNext())
            out += " " + std::to_string(c->GetStartTick()) + "+" + std::to_string(c->GetLength()) + "x" +
                   std::to_string(c->GetBarCount()) + (c->HasOwnTimeSignature() ? "!" : "") + ":" +
                   std::to_string(PeerId(c));
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            out += "\n track " + std::to_string(PeerId(track)) + ":";
            for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
                out += " " + std::to_string(m->GetSystem() ? m->GetSystem()->GetIndex() : -1) + "/" +
                       std::to_string(PeerId(m)) + "#" + std::to_string(m->GetEventCount()) + Timing(*m);
        }
        out += "\n";
    }
    return out;
}

// The MIDI document side of a score document, so that the MIDI objects take their ids from the
// score document's counter (as they do when the document is both).
struct MidiSideOf : ly::IMidiDocument {
    explicit MidiSideOf(ly::IScoreDocument& doc) : doc(doc) {}
    ly::IPathObject* GetEditScore() override { return doc.GetEditScore(); }
    ly::IPathObject* GetEditMidi() override { return doc.GetEditMidi(); }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    std::uint32_t* GetIdCounter() override { return doc.GetIdCounter(); }
    CUndoList* GetUndoList() override { return doc.GetUndoList(); }
    CEditTransaction* GetEditTransaction() override { return doc.GetEditTransaction(); }
    CMidiInstrumentList* GetInstrumentList() override { return doc.GetInstrumentList(); }
    IPropertiesOwner* GetSettingsOwner() override { return doc.GetSettingsOwner(); }
    void UpdateMidiViews(int, CHint*) override {}
    ly::IScoreDocument& doc;
};

// The tree that a fresh build of SCORE makes in MIDI, its linked MIDI document.
inline std::string RebuiltShape(CScore& score, CMidi& midi) {
    if (!ly::GetScoreMidiRenderer().BuildMidiTree(score, midi)) return "no tree";
    return Shape(midi);
}

}  // namespace miditest
