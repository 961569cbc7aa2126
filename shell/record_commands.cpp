// The recording commands of the score document: arming one or two tracks (or a new track, or
// the virtual drum kit), starting the armed recording and turning a take into quantised MIDI
// and notation. Until track views exist, the armed targets are kept as tracks here; the views
// take over when they come.
#include <algorithm>
#include <vector>

#include "dialogs/record_track_dialog.h"
#include "midi/conversion/notation_from_midi.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/quantizer.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "midi/performance/recorder.h"
#include "operations/edit_transaction.h"
#include "platform/stringtable.h"
#include "score/score.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/mini_console.h"
#include "shell/startup_hooks.h"

namespace {

constexpr UINT kNewTrackName = 44187;
constexpr int kArmedStateChanged = CLYMiniConsole::kPlayStateChanged;

// The mini console and the playback console hear of a change of the armed state.
bool IsPlaybackBusy() {
    // Without a playback object there is nothing to be busy, so null counts as idle.
    const CMidiPlayback* playback = CMidiPlayback::Instance();
    return playback && (playback->IsPlaying() || playback->IsRecording());
}

// Whether TRACK is still one of MIDI's tracks (an armed track may have been removed since).
bool HoldsTrack(const CMidi* midi, const CMidiTrack* track) {
    // Compares addresses only and never reads through TRACK, so a pointer to a track already
    // deleted can be tested here before it is used. A null track or document gives false.
    if (!midi || !track) return false;
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        const CMidiPart* part = midi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            if (part->GetTrack(t) == track) return true;
    }
    return false;
}

// Null when there is no document, or when its player is of a class other than CMidiPlayer; callers
// then start no recording.
CMidiRecorder* RecorderOf(CMidi* midi) {
    auto* player = dynamic_cast<CMidiPlayer*>(midi ? midi->GetPlayer(true) : nullptr);
    return player ? player->GetRecorder() : nullptr;
}

// The recording dialog's answer: the track, the right-hand track (two hands on) and the key.
struct TrackChoice {
    CMidiTrack* track = nullptr;
    CMidiTrack* right = nullptr;
    int splitKey = 0;
};

// False on cancel or when no track was picked, and CHOICE is then left untouched. A right-hand
// track is returned only if the caller allowed two hands and the user switched them on in the
// dialog.
bool ChooseTrack(CMidi* midi, bool twoHands, TrackChoice& choice) {
    CMidiNewTrackDialog dialog(midi, AfxGetMainWnd());
    dialog.m_bTwoHandsMode = twoHands ? 1 : 0;
    dialog.m_bTwoHandsOn = 0;
    if (dialog.DoModal() != IDOK || !dialog.m_pTrack) return false;
    choice.track = dialog.m_pTrack;
    choice.right = twoHands && dialog.m_bTwoHandsOn ? dialog.m_pRightTrack : nullptr;
    choice.splitKey = dialog.m_nSplitKey;
    return true;
}

void ToggleCheck(CCmdUI* ui, bool on) {
    ui->Enable(TRUE);
    ui->SetCheck(on ? 1 : 0);
}

}  // namespace

// The last three toggles are program-wide settings, so their handlers capture nothing of the
// document. The drum kit asks only for the MIDI library, not for an output port, and is refused to
// a document with its own score. Step time can't be switched while the drum kit flag is set.
void CLyrano4Doc::MapRecordCommands() {
    MapCommand(kPlaybackRecord, [this] { OnPlaybackRecord(); });
    MapCommand(kRecordNewTrack, [this] { OnRecordNewTrack(); });
    MapCommand(kStepTimeRecord, [this] { OnStepTimeRecord(); });
    MapCommand(kVirtualDrumKit, [this] { OnVirtualDrumKit(); });
    MapCommand(kExternalTimer, [] { SetExternalTimer(!GetExternalTimer()); });
    MapCommand(kSynchroStart, [] { SetSynchroStart(!GetSynchroStart()); });
    MapCommand(kRecordMetronome, [] { SetRecordMetronome(!GetRecordMetronome()); });
    MapUpdateUI(kPlaybackRecord, [this](CCmdUI* ui) {
        ui->Enable(HasOwnMidi() && IsMidiAvailable());
        ui->SetCheck(HasRecordView() ? 1 : 0);
    });
    MapUpdateUI(kRecordNewTrack, [this](CCmdUI* ui) {
        ui->Enable(HasOwnMidi() && IsMidiAvailable());
        ui->SetCheck(HasRecordView() && m_bNewTrackRecording ? 1 : 0);
    });
    MapUpdateUI(kStepTimeRecord, [this](CCmdUI* ui) {
        ui->Enable(HasOwnMidi() && IsMidiAvailable() && !m_bDrumKitRecording);
        ui->SetCheck(HasRecordView() && m_bStepTimeRecording ? 1 : 0);
    });
    MapUpdateUI(kVirtualDrumKit, [this](CCmdUI* ui) {
        ui->Enable(HasOwnMidi() && !HasOwnScore() && IsMidiLibraryLoaded());
        ui->SetCheck(HasRecordView() && m_bDrumKitRecording ? 1 : 0);
    });
    MapUpdateUI(kExternalTimer, [](CCmdUI* ui) { ToggleCheck(ui, GetExternalTimer()); });
    MapUpdateUI(kSynchroStart, [](CCmdUI* ui) { ToggleCheck(ui, GetSynchroStart()); });
    MapUpdateUI(kRecordMetronome, [](CCmdUI* ui) { ToggleCheck(ui, GetRecordMetronome()); });
}

// To be called after the armed fields have changed, since both consoles are told only that
// something changed and not what.
void CLyrano4Doc::AnnounceArmedState() {
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->MiniConsole().OnDocumentNotify(this, kArmedStateChanged);
    NotifyMidiConsole(this, kArmedStateChanged, nullptr);
}

// Two nulls disarm. A second track without a first is dropped, so a second target always implies a
// first one. The view pointers are cleared as well, leaving the tracks kept here as the only armed
// targets.
void CLyrano4Doc::SetArmedTracks(CMidiTrack* track, CMidiTrack* second) {
    m_pRecordView = m_pSecondRecordView = nullptr;
    m_pRecordTrack = track;
    m_pSecondRecordTrack = track ? second : nullptr;
}

bool CLyrano4Doc::IsMidiAvailable() const {
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    return IsMidiLibraryLoaded() && ports && ports->GetOutputPortCount() > 0;
}

// Works as a toggle: with something armed it disarms, otherwise it asks for the tracks.
// OnRecordNewTrack and OnStepTimeRecord also go through here, the one to disarm and the other to
// arm.
void CLyrano4Doc::OnPlaybackRecord() {
    if (HasRecordView()) {
        SetArmedTracks(nullptr, nullptr);
        m_bNewTrackRecording = m_bStepTimeRecording = 0;
    } else {
        // Leaves without an announcement, as nothing has changed. A cancelled track dialog, by
        // contrast, still reaches the announcement at the end.
        if (!HasOwnMidi() || !IsMidiAvailable() || IsPlaybackBusy()) return;
        TrackChoice choice;
        if (ChooseTrack(m_pMidi.get(), true, choice)) {
            SetArmedTracks(choice.track, choice.right);
            m_nSplitKey = choice.splitKey;
            // The step-time flag is deliberately not reset here: OnStepTimeRecord sets it before
            // calling, and clearing it would turn the take into a real-time one.
            m_bDrumKitRecording = m_bNewTrackRecording = 0;
        }
    }
    AnnounceArmedState();
}

void CLyrano4Doc::OnRecordNewTrack() {
    // With a recording armed the command means "off", and OnPlaybackRecord takes its disarming
    // branch.
    if (HasRecordView()) {
        OnPlaybackRecord();
        return;
    }
    if (!HasOwnMidi() || !IsMidiAvailable() || IsPlaybackBusy() || !m_pTransaction) return;
    // The new track goes to the end of the first part; a document without parts can't take one,
    // and nothing is armed.
    CMidiPart* part = m_pMidi->GetPartCount() > 0 ? m_pMidi->GetPart(0) : nullptr;
    if (!part) return;
    const std::string name = ly::LoadStringById(kNewTrackName).value_or("new track");
    CMidiTrack* track = AddMidiTrack(*m_pTransaction, part, part->GetTrackCount(), name);
    if (!track) return;
    // A new staff needs its part laid out again before the page views show it.
    part->RelayoutScorePart();
    UpdateAllViews(nullptr);
    // One track takes the whole keyboard, so a split key left from an earlier two-hand choice is
    // cleared.
    m_nSplitKey = 0;
    SetArmedTracks(track, nullptr);
    m_bDrumKitRecording = 0;
    m_bNewTrackRecording = 1;
    AnnounceArmedState();
}

// The flag is flipped before the tracks are chosen. Switching it off only clears it and leaves the
// armed tracks alone.
void CLyrano4Doc::OnStepTimeRecord() {
    m_bStepTimeRecording = m_bStepTimeRecording ? 0 : 1;
    // Switched on while nothing is armed: choose the tracks; a recording already armed stays.
    if (!m_bStepTimeRecording || HasRecordView()) return;
    OnPlaybackRecord();
    // Choosing was refused or cancelled, so the flag is taken back; otherwise the mode would stay
    // on with nothing to record into.
    if (!HasRecordView()) m_bStepTimeRecording = 0;
}

void CLyrano4Doc::OnVirtualDrumKit() {
    // Tracks already armed are kept, and only the drum kit flag flips. The dialog appears only
    // when nothing is armed, and without the two-hands choice.
    if (HasRecordView()) {
        m_bDrumKitRecording = m_bDrumKitRecording ? 0 : 1;
    } else {
        if (!HasOwnMidi() || HasOwnScore() || !IsMidiLibraryLoaded()) return;
        TrackChoice choice;
        if (!ChooseTrack(m_pMidi.get(), false, choice)) return;
        SetArmedTracks(choice.track, nullptr);
        m_bDrumKitRecording = 1;
    }
    AnnounceArmedState();
}

// Keeps the armed pointers from outliving their tracks. Losing the second track leaves the first
// armed alone, without an announcement; losing the first disarms both, even if the second still
// exists.
void CLyrano4Doc::DropRemovedRecordTracks() {
    if (!m_pRecordTrack) return;
    if (!HoldsTrack(m_pMidi.get(), m_pSecondRecordTrack)) m_pSecondRecordTrack = nullptr;
    if (HoldsTrack(m_pMidi.get(), m_pRecordTrack)) return;
    SetArmedTracks(nullptr, nullptr);
    m_bDrumKitRecording = m_bNewTrackRecording = 0;
    AnnounceArmedState();
}

// The target and its voice are set before Record starts the take. A negative voice means no
// choice, and the recorder's own setting stands.
void CLyrano4Doc::StartRecordingOne(CMidiTrack* track, int voice) {
    CMidiRecorder* recorder = RecorderOf(m_pMidi.get());
    if (!recorder || !HoldsTrack(m_pMidi.get(), track)) return;
    recorder->SetSingleTarget(track);
    if (voice >= 0) recorder->SetTargetVoice(track, voice);
    m_pMidi->Record(kRecordDrumKit);
}

// A missing first track stops the start, while a missing second one only reduces it to a recording
// on one track. Negative voices are not passed on.
void CLyrano4Doc::StartRecordingTracks(CMidiTrack* track1, int voice1, CMidiTrack* track2, int voice2,
                                       int splitKey) {
    if (!HoldsTrack(m_pMidi.get(), track1)) return;
    CMidiRecorder* recorder = RecorderOf(m_pMidi.get());
    if (!recorder) return;
    if (!HoldsTrack(m_pMidi.get(), track2)) track2 = nullptr;
    std::vector<CMidiTrack*> targets{track1};
    // Runs parallel to the targets, one bound for each, the last being kNoSplit. With a split key
    // of 60 and two tracks the bounds are {60, kNoSplit}; with one track the split key is ignored.
    std::vector<int> bounds{CMidiRecorder::kNoSplit};
    if (track2) {
        targets.push_back(track2);
        bounds = {splitKey, CMidiRecorder::kNoSplit};
    }
    recorder->SetTargets(targets, bounds);
    if (voice1 >= 0) recorder->SetTargetVoice(track1, voice1);
    if (track2 && voice2 >= 0) recorder->SetTargetVoice(track2, voice2);
    m_pMidi->Record(m_bStepTimeRecording ? kRecordStepTime : kRecordRealTime);
}

// Playing is stopped in any case, but quantising and the score update run only if something was
// armed. The armed fields are cleared last.
void CLyrano4Doc::StopRecording() {
    if (!m_pMidi) return;
    m_pMidi->Stop();
    // Remembered here because SetArmedTracks below clears the state, and the final announcement
    // still depends on it.
    const bool armed = HasRecordView();
    if (armed) {
        // The grid is a quarter note, kept at 1 or more. The tolerance is a third of it: 480 ticks
        // give 160, and a grid of 1 or 2 gives 1 instead of 0.
        const std::int32_t grid = std::max<std::int32_t>(m_pMidi->GetTicksPerQuarter(), 1);
        const bool ownScore = HasOwnScore();
        CMidiQuantizer quantizer;
        quantizer.Init();
        quantizer.m_nTolerance = std::max<std::int32_t>(grid / 3, 1);
        quantizer.m_nMode = ownScore ? CMidiQuantizer::kJustify : CMidiQuantizer::kLengthen;
        quantizer.m_pTransaction = m_pTransaction.get();
        // The tracks come from the recorder, which knows what the take was recorded into, and not
        // from the armed fields. Without a player the list stays empty and only the layout and the
        // views are refreshed.
        std::vector<CMidiTrack*> targets;
        if (const auto* player = dynamic_cast<CMidiPlayer*>(m_pMidi->PeekPlayer()))
            if (const CMidiRecorder* recorder = player->GetRecorder()) targets = recorder->GetTargets();
        // One bracket around the loop puts the changes to all tracks of the take into a single
        // transaction.
        if (m_pTransaction) m_pTransaction->Begin(0);
        const CMidiTrack* previous = nullptr;
        for (CMidiTrack* track : targets) {
            // Skips a track listed twice in a row, which would otherwise be quantised twice, and
            // one removed since the start. The comparison looks only at the last track handled, so
            // {A, A} is done once but {A, B, A} does A twice.
            if (track == previous || !HoldsTrack(m_pMidi.get(), track)) continue;
            previous = track;
            // With a score of its own, the document changes only tracks linked to it; an unlinked
            // track keeps the take as played.
            if (ownScore && !track->IsLinked()) continue;
            quantizer.QuantizeTrack(*track, grid, grid);
            if (ownScore && m_pTransaction) UpdateScoreFromMidiTrack(*track, *m_pTransaction);
        }
        if (m_pTransaction) m_pTransaction->End();
        if (m_pScore) {
            m_pScore->Paginate(nullptr);
            m_pScore->Paginate(nullptr);
        }
        UpdateAllViews(nullptr);
    }
    SetArmedTracks(nullptr, nullptr);
    // A finished take leaves nothing armed: the next Record records in real time again.
    m_bDrumKitRecording = m_bStepTimeRecording = 0;
    m_nSplitKey = 0;
    if (armed) AnnounceArmedState();
}
