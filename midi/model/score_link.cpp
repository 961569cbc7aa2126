/*
 * Passes the score's requests on to the MIDI model. Its objects arrive as plain CMidiSyncObject
 * pointers, so each method casts them to the model class it needs and does nothing when the main
 * cast fails or the objects do not belong together. One link object serves the whole process, and
 * InstallScoreMidiLink registers it as the service.
 */
#include "midi/model/score_link.h"

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "score/midi_seams.h"
#include "score/score.h"

namespace ly {

namespace {

class MidiScoreLink : public IScoreMidiLink {
public:
    void LinkScore(CMidiSyncObject* midi, CScore* score) override {
        if (auto* m = dynamic_cast<CMidi*>(midi)) m->SetScore(score);
    }
    void SetPortLevels(CMidiSyncObject* midi, int port, std::uint16_t first, std::uint16_t second) override {
        auto* m = dynamic_cast<CMidi*>(midi);
        if (!m || port < 0 || port >= CMidi::kPortCount) return;
        m->SetPortVolume(first, port);
        m->SetPortVolume2(second, port);
    }
    void SetDrumTrackPart(CMidiSyncObject* midi, CMidiSyncObject* midiPart) override {
        auto* m = dynamic_cast<CMidi*>(midi);
        auto* part = dynamic_cast<CMidiPart*>(midiPart);
        // A null part, or an object that is no CMidiPart, goes on as null; a part of another CMidi
        // is refused.
        if (!m || (part && part->GetMidi() != m)) return;
        m->SetDrumTrackPart(part);
    }
    void RemovePart(CMidiSyncObject* midi, CMidiSyncObject* midiPart) override {
        auto* m = dynamic_cast<CMidi*>(midi);
        auto* part = dynamic_cast<CMidiPart*>(midiPart);
        if (m && part && part->GetMidi() == m) m->RemovePart(part, true);
    }
    void RemoveTrack(CMidiSyncObject* midiTrack) override {
        auto* track = dynamic_cast<CMidiTrack*>(midiTrack);
        if (CMidiPart* part = track ? track->GetPart() : nullptr) part->RemoveTrack(track, true);
    }
};

}  // namespace

IScoreMidiLink* GetMidiScoreLink() {
    // Built on the first call and kept until the process ends, so callers must not delete it.
    static MidiScoreLink link;
    return &link;
}

void InstallScoreMidiLink() { SetService<ScoreMidiLinkService>(GetMidiScoreLink()); }

}  // namespace ly
