#include "midi/performance/recorder.h"

#include <algorithm>
#include <cstddef>

#include "midi/model/midi_services.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"

namespace {
// MIDI Stop from an input device ends the recording.
constexpr DWORD kStatusMidiStop = 0xFC;
constexpr int kDrumChannel = 9;
constexpr int kChannels = 16;
}  // namespace

CMidiRecorder::CMidiRecorder(CMidiPlayer* player)
    : m_pPlayer(player), m_buffer(timerlib::AllocCircularBuffer(kBufferSize)) {}

CMidiRecorder::~CMidiRecorder() {
    if (m_buffer) timerlib::FreeCircularBuffer(m_buffer);
}

void CMidiRecorder::ClearBuffer() {
    if (m_buffer) timerlib::ClearCircularBuffer(m_buffer);
}

std::int32_t CMidiRecorder::LeadInOffset(int) const {
    // The lead-in counts bars of the first target's part; there are no targets yet.
    return 0;
}

int CMidiRecorder::ThruPort() const {
    if (m_nType != kRecordDrumKit) return kNoThru;
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    const int port = ports ? ports->GetFirstSelectedPort() : -1;
    return port >= 0 ? port : kNoThru;
}

int CMidiRecorder::ThruChannel() const {
    if (m_nType != kRecordDrumKit) return kNoThru;
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    const int port = ports ? ports->GetFirstSelectedPort() : -1;
    if (port < 0 || port >= ports->GetOutputPortCount()) return kDrumChannel;
    const CMidiOutPort& record = ports->GetOutputPorts()[static_cast<std::size_t>(port)];
    for (int channel = 0; channel < kChannels; ++channel)
        if (record.IsPercussionChannel(channel)) return channel;
    return kDrumChannel;
}

void CMidiRecorder::Begin(int type) {
    timerlib::SetPending_WM_INPUTEVENT(m_buffer, 0);
    m_nType = type;
}

void CMidiRecorder::End() { ClearBuffer(); }

void CMidiRecorder::DrainInput() {
    bool stop = false;
    if (m_pPlayer->IsRecordingPlayer()) {
        ly5TimerEvent record{};
        while ((timerlib::GetEvent(m_buffer, &record) & 0xFFFF) != 0)
            if ((record.message & 0xFF) == kStatusMidiStop) stop = true;
    }
    // Stopping ends the recording, which clears the buffer: only once every record is taken.
    if (stop && m_pPlayer->IsPlayingPlayer())
        if (ly::IMidiPlayback* playback = ly::GetMidiPlayback()) playback->Stop();
    timerlib::SetPending_WM_INPUTEVENT(m_buffer, 0);
}

namespace {
StepKeypadFactory g_keypadFactory = nullptr;
}  // namespace

void SetStepKeypadFactory(StepKeypadFactory factory) { g_keypadFactory = factory; }

void CMidiRecorder::SetSingleTarget(CMidiTrack* track) { SetTargets({track}, {kNoSplit}); }

void CMidiRecorder::SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& bounds) {
    const std::size_t n = std::min(tracks.size(), bounds.size());
    m_targets.assign(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(n));
    m_bounds.assign(bounds.begin(), bounds.begin() + static_cast<std::ptrdiff_t>(n));
    m_voices.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) m_voices[i] = FirstFreeVoice(m_targets[i]);
}

void CMidiRecorder::SetTargetVoice(CMidiTrack* track, int voice) {
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i] == track) m_voices[i] = voice;
}

int CMidiRecorder::FirstFreeVoice(CMidiTrack*) const { return 0; }

int CMidiRecorder::FindFreeChannel() const { return 0; }

void CMidiRecorder::InsertRecordedMessage(std::int32_t, DWORD) {}

void CMidiRecorder::StepAdvance(int) {}

void CMidiRecorder::OnTrackRemoved(CMidiTrack* track) {
    for (std::size_t i = m_targets.size(); i-- > 0;)
        if (m_targets[i] == track) {
            m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
            m_bounds.erase(m_bounds.begin() + static_cast<std::ptrdiff_t>(i));
            m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(i));
        }
}
