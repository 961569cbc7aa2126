#pragma once
// The MIDI tree of a score as text, to compare the tree kept in step by edits with a fresh build.
#include <algorithm>
#include <cstdio>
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

// What a measure plays: each event's messages, performed and written offsets and (for notes and
// other events with an end) performed and written lengths, sorted as text (the order of events at
// one time does not count).
inline std::string Events(const CMidiMeasure& m) {
    std::vector<std::string> events;
    for (CMidiTrackEvent* e : m.GetEvents()) {
        char text[48];
        std::string event;
        for (int n = 0; n < e->GetMessageCount(); ++n) {
            std::snprintf(text, sizeof text, "%s%06X", n ? "," : "", unsigned(e->GetMessage(n)));
            event += text;
        }
        event += "@" + std::to_string(e->GetOffset()) + "/" + std::to_string(e->GetWrittenOffset());
        if (auto* lasting = dynamic_cast<CMidiDurationEvent*>(e))
            event += "+" + std::to_string(lasting->GetDuration()) + "/" +
                     std::to_string(lasting->GetWrittenDuration());
        events.push_back(event);
    }
    if (events.empty()) return "";
    std::sort(events.begin(), events.end());
    std::string out = "(";
    for (const std::string& e : events) out += (out.size() > 1 ? " " : "") + e;
    return out + ")";
}

// The tree as text: per part its score part, per column its start, length, bar count, own-length
// mark and bar, per track its staff (0 for the conductor) and per measure its column, score
// measure, number of events and what they play.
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
                       std::to_string(PeerId(m)) + "#" + std::to_string(m->GetEventCount()) + Events(*m);
        }
        out += "\n";
    }
    return out;
}

// Where two shapes differ: per line that differs, the line's head and the words of each shape
// that the other lacks; empty when they are equal.
inline std::string ShapeDifferences(const std::string& expected, const std::string& actual) {
    auto split = [](const std::string& text, char by) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1)
            parts.push_back(text.substr(start, at - start));
        parts.push_back(text.substr(start));
        return parts;
    };
    const std::vector<std::string> a = split(expected, '\n'), b = split(actual, '\n');
    std::string out;
    if (a.size() != b.size())
        out += "lines " + std::to_string(a.size()) + " / " + std::to_string(b.size()) + "\n";
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i]) continue;
        std::vector<std::string> wa = split(a[i], ' '), wb = split(b[i], ' ');
        std::string only;
        for (const std::string& w : wa)
            if (std::find(wb.begin(), wb.end(), w) == wb.end()) only += " -" + w;
        for (const std::string& w : wb)
            if (std::find(wa.begin(), wa.end(), w) == wa.end()) only += " +" + w;
        out += "line " + std::to_string(i) + " (" + a[i].substr(0, a[i].find(':')) + "):" + only + "\n";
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
