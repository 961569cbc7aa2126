/*
 * Runs playback, recording and note previews through the timer library, with a hidden window that
 * receives the library's messages. Play and Record prepare the current player, collect the timer
 * values and start the library; its messages then come back through DispatchLibraryMessage, which
 * hands them to the player. m_bPlaying and m_bRecording follow the library's answer, and a failed
 * start is undone at once. Previews bypass the timer: they send one shared note directly to the
 * selected ports and end on a window timer or an explicit stop. The constructor registers the
 * window as the program's playback service, and the destructor stops everything before putting the
 * former services back.
 */
#include "midi/performance/playback.h"

#include <algorithm>
#include <new>
#include <optional>

#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/performance/feeder.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/mididevices.h"
#include "score/midi_instrument.h"

namespace {
// A message of the timer library's range that the playback window takes without acting on it.
constexpr UINT kPlaybackSwallowedMessage = 0x50B;
// One the window procedure accepts and ignores.
constexpr UINT kPlaybackIgnoredMessage = 0x50A;
constexpr std::int32_t kPreviewVelocity = 85;

CMidiPlayback* g_playback = nullptr;

// A plain function, so that its address can serve as the sink and be recognized again in the
// destructor.
void SinkMidiMessage(std::uint32_t message, std::uint32_t ports) { timerlib::MidiMessage(message, ports); }

// The note every preview sounds, its note-off and what the preview registered with the port
// manager; one for the whole program. The note-off is the note's only while a preview is built.
struct SharedPreview {
    CMidiNote note{0, kStatusNoteOn};
    // Rebuilt for each preview; it lives inside this struct, so the note must never be left to
    // delete it.
    std::optional<CMidiDurationEndEvent> end;
    // The document of the note's instrument (its document's list, or a document's own list).
    CMidi* instrumentMidi = nullptr;
    // At most one of these two is set per preview, and StopPreviewNote undoes exactly that
    // registration.
    CMidi* registeredMidi = nullptr;
    CMidiInstrument* registeredInstrument = nullptr;

    // The note lets go of its note-off without destroying it.
    void Unlink() {
        // The note drops its pointer before reset destroys the event; the other way round it would
        // point at a dead object.
        if (!end) return;
        note.ForgetEndEvent(&*end);
        end->SetOwner(nullptr);
        end.reset();
    }
    // Members are destroyed in reverse order, the note-off before the note, so the link has to be
    // cut first.
    ~SharedPreview() { Unlink(); }
};

SharedPreview& Shared() {
    static SharedPreview preview;
    return preview;
}

DWORD SelectedOutputPorts() {
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    return ports ? ports->GetOutputMask() : 0;
}

// TICKS as milliseconds at the tempo of the player's document (with SENT, the tempo the player
// sends when it has one), else at the preview's default.
std::int64_t TicksToMs(std::int64_t ticks, const CMidiPlayer* player, bool sent) {
    std::int64_t perQuarter = CMidiPlayback::kPreviewTicksPerQuarter;
    std::int64_t microseconds = CMidiPlayback::kPreviewMicrosecondsPerQuarter;
    if (const CMidi* midi = player ? player->GetMidi() : nullptr) {
        perQuarter = midi->GetTicksPerQuarter();
        // The first tempo that exists and is above 0 wins: the sent one if asked for, then the
        // document's. If neither qualifies, the default stays.
        for (const CMidiTempo* tempo : {sent ? player->GetTempo() : nullptr, midi->GetTempoEvent()}) {
            if (tempo && tempo->GetMicroseconds() > 0) {
                microseconds = tempo->GetMicroseconds();
                break;
            }
        }
    }
    if (perQuarter <= 0) return 0;
    // Multiplying first keeps the fraction until the end: 480 ticks at 480 per quarter and 500000
    // microseconds give 240000000 / 480000 = 500 ms. The product needs 64 bits, since 5000 ticks
    // at that tempo already exceed 32.
    return ticks * microseconds / (perQuarter * 1000);
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7FFFFFFF));
}
}  // namespace

// ---------------------------------------------------------------- playback window

CMidiPlayback::CMidiPlayback() {
    // A popup of zero size without the visible style: it exists only to have a handle for messages
    // and timers.
    CreateEx(0, AfxRegisterWndClass(0), "MidiPlaybackWnd", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    // GetMidiPlayback relies on this assignment, as it does not keep the pointer it creates.
    g_playback = this;
    m_pPreviousPlayback = ly::SetService<ly::MidiPlaybackService>(this);
    m_pPreviousFactory = ly::SetService<ly::MidiPlayerFactoryService>(&CMidiPlayer::Create);
    m_pPreviousSink = ly::SetService<ly::MidiMessageSinkService>(&SinkMidiMessage);
}

// Stopping comes first because it still needs the player, the ports and the window's preview
// timer. SetPlayer(nullptr) then deletes a player that has no document left.
CMidiPlayback::~CMidiPlayback() {
    Stop();
    StopPreviewNote();
    SetPlayer(nullptr);
    // Each service is put back only if it is still this window's; one installed later by someone
    // else stays.
    if (ly::GetService<ly::MidiPlaybackService>() == this)
        ly::SetService<ly::MidiPlaybackService>(m_pPreviousPlayback);
    if (ly::GetService<ly::MidiPlayerFactoryService>() == &CMidiPlayer::Create)
        ly::SetService<ly::MidiPlayerFactoryService>(m_pPreviousFactory);
    if (ly::GetService<ly::MidiMessageSinkService>() == &SinkMidiMessage)
        ly::SetService<ly::MidiMessageSinkService>(m_pPreviousSink);
    if (g_playback == this) g_playback = nullptr;
    if (m_hWnd) DestroyWindow();
}

CMidiPlayback* CMidiPlayback::Instance() { return g_playback; }

bool CMidiPlayback::LoadMidiLibrary(const char* library) { return ::LoadMidiLibrary(GetSafeHwnd(), library); }

bool CMidiPlayback::IsTimerLibraryMessage(UINT message) {
    return (message >= WM_PERIOD && message <= WM_INPUTEVENT) || message == kPlaybackSwallowedMessage ||
           message == WM_DEVICELOST;
}

void CMidiPlayback::ReportLostDevice(bool input, int device) {
    // insert reports false for a pair already in the set, so a device raises one message box until
    // Stop clears the set. Input 0 and output 0 count as different devices.
    if (!m_lostReported.insert({input ? 1 : 0, device}).second) return;
    // The name as the port manager listed it, else as the device list has it now.
    std::string name;
    if (const CMidiPortManager* ports = CMidiPortManager::Instance()) {
        if (input && device >= 0 && static_cast<size_t>(device) < ports->GetInputDevices().size())
            name = ports->GetInputDevices()[static_cast<size_t>(device)].GetName();
        // The output port list has one entry ahead of the first device, so device 2 is found at
        // entry 3; the input list has no such offset.
        if (!input && device >= 0 && static_cast<size_t>(device) + 1 < ports->GetOutputPorts().size())
            name = ports->GetOutputPorts()[static_cast<size_t>(device) + 1].GetName();
    }
    // Reached also when there is no port manager; a negative device number skips the lookup and is
    // reported without a name.
    if (name.empty() && device >= 0) {
        if (input) {
            MIDIINCAPSA caps{};
            if (midiInGetDevCapsA(static_cast<UINT_PTR>(device), &caps, sizeof caps) == MMSYSERR_NOERROR)
                name = caps.szPname;
        } else {
            MIDIOUTCAPSA caps{};
            if (midiOutGetDevCapsA(static_cast<UINT_PTR>(device), &caps, sizeof caps) == MMSYSERR_NOERROR)
                name = caps.szPname;
        }
    }
    CString text;
    text.Format(IDS_MIDI_DEVICE_LOST, name.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Posted messages are taken here, before they are dispatched, and TRUE keeps them from reaching
// OnWndMsg and being handled twice.
BOOL CMidiPlayback::PreTranslateMessage(MSG* msg) {
    if (msg && DispatchLibraryMessage(*msg)) return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// Covers library messages that arrive at the window procedure directly, by wrapping them in a MSG
// for the same dispatcher.
BOOL CMidiPlayback::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const MSG msg{m_hWnd, message, wParam, lParam, 0};
    if (message == kPlaybackIgnoredMessage || DispatchLibraryMessage(msg)) {
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

bool CMidiPlayback::DispatchLibraryMessage(const MSG& msg) {
    if (!IsTimerLibraryMessage(msg.message)) return false;
    // Counts every message of the library's set, including those that no player is there to
    // receive.
    ++m_nTaken;
    switch (msg.message) {
        case WM_PERIOD:
            if (m_pPlayer) m_pPlayer->OnPeriod(static_cast<std::int32_t>(msg.lParam));
            break;
        case WM_TAKENEVENT:
            if (m_pPlayer)
                m_pPlayer->OnTakenEvent(static_cast<std::int32_t>(msg.wParam),
                                        static_cast<DWORD>(msg.lParam));
            break;
        case WM_ENDOFDATA:
            // With a player, the end of the data is the player's business; without one the library
            // is stopped here, or it would run on.
            if (m_pPlayer)
                m_pPlayer->OnEndOfData();
            else if (m_bPlaying)
                StopLibrary();
            break;
        case WM_INPUTEVENT:
            if (m_pPlayer) m_pPlayer->OnInputEvent();
            break;
        case WM_DEVICELOST:
            // wParam tells input (nonzero) from output, and lParam is the device number.
            ReportLostDevice(msg.wParam != 0, static_cast<int>(msg.lParam));
            break;
        default:  // swallowed
            break;
    }
    return true;
}

// Window timers repeat, so the preview ends through StopPreviewNote, which also kills the timer.
void CMidiPlayback::OnTimer(UINT_PTR id) {
    if (id == kPreviewTimer) {
        StopPreviewNote();
        return;
    }
    CWnd::OnTimer(id);
}

void CMidiPlayback::StopTimerAndSound() {
    timerlib::StopTimer();
    timerlib::DisableSound();
}

// Stops only the library and clears the flags; callers that have a player must stop it themselves.
void CMidiPlayback::StopLibrary() {
    timerlib::StopRecord();
    m_bRecording = false;
    StopTimerAndSound();
    m_bPlaying = false;
}

void CMidiPlayback::Stop() {
    // Cleared even when nothing plays, so a device lost again later is reported again.
    m_lostReported.clear();
    if (!m_bPlaying) return;
    StopLibrary();
    // The flag is already false here, so a call back into Stop from the player returns at once.
    if (m_pPlayer) m_pPlayer->Stop();
}

// ---------------------------------------------------------------- singletons

CMidiPlayback* GetMidiPlayback() {
    // The constructor stores the object in g_playback; if the allocation fails, the result stays
    // null.
    if (!g_playback) new (std::nothrow) CMidiPlayback;
    return g_playback;
}

bool StartEchoIfEnabled() {
    CMidiPortManager* ports = CMidiPortManager::Instance();
    // Having nothing to start counts as success, so false means only that the library refused.
    if (!GetEcho() || !ports) return true;
    // The library numbers inputs from bit 0.
    return timerlib::StartEcho(ports->GetInputMask() >> 1, ports->GetOutputMask()) != 0;
}

// ---------------------------------------------------------------- player and transport

bool CMidiPlayback::IsPlayingPlayer(const ly::IMidiPlayer* player) const {
    return player && player == m_pPlayer && m_bPlaying;
}

bool CMidiPlayback::IsRecordingPlayer(const ly::IMidiPlayer* player) const {
    return player && player == m_pPlayer && m_bRecording;
}

ly::IMidiPlayer* CMidiPlayback::GetCurrentPlayer() const { return m_pPlayer; }

void CMidiPlayback::SetPlayer(ly::IMidiPlayer* player) {
    CMidiPlayer* old = m_pPlayer;
    // The old player is stopped while it is still the current one, before the pointer changes.
    if (m_bPlaying) {
        StopLibrary();
        if (old) old->Stop();
    }
    // Null, or a player of another class, leaves the window without a player.
    m_pPlayer = dynamic_cast<CMidiPlayer*>(player);
    // A player whose document went away has no owner but this window.
    if (old && old != m_pPlayer && !old->GetMidi()) delete old;
    if (m_pPlayer) m_pPlayer->SetupForPlayback();
}

void CMidiPlayback::Play() {
    if (!m_pPlayer || !m_pPlayer->GetFeeder()) return;
    StopPreviewNote();
    // Set ahead of Prepare, so the player already counts as playing during it; the start below
    // replaces the flag with the library's answer.
    m_bPlaying = true;
    m_pPlayer->Prepare();
    // Starts one tick before the performed position but not below 0: 481 gives 480, and both 1 and
    // 0 give 0.
    const std::int32_t start = std::max(m_pPlayer->GetPerformedPosition() - 1, 0);
    const bool started = m_pPlayer->IsShuttleMode() ? StartShuttle(start) : StartPlay(start);
    // The failed start has already silenced the library and cleared the flag, so only the player
    // is left to wind back.
    if (!started) {
        m_pPlayer->Stop();
        m_pPlayer->Reset();
    }
}

void CMidiPlayback::Record(int type) {
    if (!m_pPlayer || !m_pPlayer->GetRecorder()) return;
    CMidiRecorder* recorder = m_pPlayer->GetRecorder();
    m_bRecording = m_bPlaying = true;
    m_pPlayer->PrepareRecord(type);
    // All settings go out before StartRecording, so the library has them when the recording
    // begins.
    SendRecordSettings(type);
    SendRecordOptionWords(1, GetTimerOptionBits());
    SendRecordThruTarget(recorder->ThruPort(), recorder->ThruChannel());
    const std::int32_t start = std::max(m_pPlayer->GetPerformedPosition() - 1, 0);
    if (!StartRecording(start, m_pPlayer->GetRangeEnd(), GetSynchroStart(), type)) {
        m_pPlayer->Stop();
        m_pPlayer->Reset();
    }
}

// Metronome and lead-in settings travel as packed command words through MidiMessage, with 0 where
// a note would carry its port mask.
void CMidiPlayback::SendRecordSettings(int type) {
    SendRecordOptionWords(6, GetTimerOptionBits());
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_PORT, GetMetronomePort()), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_CHANNEL, GetMetronomeChannel()), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_KEY_A, GetMetronomePrimaryPitch()), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_VOLUME_A, GetMetronomeVolumeA()), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_KEY_B, GetMetronomeSecondaryPitch()), 0);
    timerlib::MidiMessage(PackCommand16(LY5CMD_METRONOME_VOLUME_B, GetMetronomeVolumeB()), 0);
    // The lead-in the recorder counts for this type (none for step time).
    timerlib::MidiMessage(PackCommand16(LY5CMD_LEAD_IN, GetLeadInMeasures(type)), 0);
}

// Fills the values shared by playing, shuttling and recording. It also switches the sound on, so
// every caller must call StopTimerAndSound if its start fails.
void CMidiPlayback::PrepareSound(TimerValues& values) const {
    CMidiPortManager* ports = CMidiPortManager::Instance();
    values.ports = SelectedOutputPorts();
    // Comes before the port levels, so the library knows the ports in use when the level messages
    // reach it.
    timerlib::EnableSound(values.ports);
    if (ports)
        for (const CMidiOutPort& port : ports->GetOutputPorts()) port.SendPortLevels();
    values.window = GetSafeHwnd();
    values.output = m_pPlayer && m_pPlayer->GetFeeder() ? m_pPlayer->GetFeeder()->GetBuffer() : nullptr;
    const CMidiSystem* column = m_pPlayer ? m_pPlayer->GetCurrentColumn() : nullptr;
    // Without a current column the bar and beat lengths keep the defaults of TimerValues.
    if (column) {
        values.barMs = ClampToInt(TicksToMs(column->GetBarLength(), m_pPlayer, true));
        values.beatMs = ClampToInt(TicksToMs(column->GetBeatTicks(), m_pPlayer, true));
    }
}

bool CMidiPlayback::StartTimerOrShuttle(std::int32_t startTick, bool shuttle) {
    TimerValues v;
    PrepareSound(v);
    // Playback never clicks: the metronome is for recording.
    const int options = GetTimerOptionBits() & ~(LY5_OPTION_PRIMARY_CLICK | LY5_OPTION_SECONDARY_CLICK);
    // Both calls take the same values; only the entry differs, SetTimerData for shuttle mode and
    // StartTimer for normal play.
    const int result = shuttle ? timerlib::SetTimerData(1, v.barMs, v.beatMs, -1, startTick, v.window,
                                                        v.output, options, v.ports)
                               : timerlib::StartTimer(1, v.barMs, v.beatMs, -1, startTick, v.window, v.output,
                                                      options, v.ports);
    m_bPlaying = result != 0;
    if (!m_bPlaying) {
        StopTimerAndSound();
    }
    return m_bPlaying;
}

bool CMidiPlayback::StartPlay(std::int32_t startTick) { return StartTimerOrShuttle(startTick, false); }

bool CMidiPlayback::StartShuttle(std::int32_t startTick) { return StartTimerOrShuttle(startTick, true); }

// Sets the timer data first and then starts the recording; on every failing path both flags end up
// false and timer and sound are stopped.
bool CMidiPlayback::StartRecording(std::int32_t startTick, std::int32_t stopTick, bool synchroStart,
                                   int type) {
    TimerValues v;
    PrepareSound(v);
    int options = GetTimerOptionBits();
    int mode = 1;
    // Step time runs in mode 0 and without clicks; the other types keep mode 1 and the click
    // options as set.
    if (type == kRecordStepTime) {
        options &= ~(LY5_OPTION_PRIMARY_CLICK | LY5_OPTION_SECONDARY_CLICK);
        mode = 0;
    }
    timerlib::SetTimerData(mode, v.barMs, v.beatMs, -1, startTick, v.window, v.output, options, v.ports);
    DWORD inputs = 0;
    // A drum kit recording asks for no input devices and starts with an input mask of 0.
    if (type != kRecordDrumKit) {
        const DWORD devices = GetInputDeviceMask();
        // Bit 0 stands for no library input, so a mask of 1 counts as nothing selected. Binary 101
        // passes and becomes 10 after the shift.
        if ((devices & ~1u) == 0) {
            m_bPlaying = m_bRecording = false;
            // The timer set up above does not outlive a recording that never starts.
            StopTimerAndSound();
            return false;
        }
        inputs = devices >> 1;
    }
    const LY5BUFFER input =
        m_pPlayer && m_pPlayer->GetRecorder() ? m_pPlayer->GetRecorder()->GetBuffer() : nullptr;
    const int result = timerlib::StartRecord(mode, v.window, v.output, input, startTick, stopTick,
                                             synchroStart ? 1 : 0, inputs);
    m_bRecording = m_bPlaying = result != 0;
    if (!m_bRecording) {
        // StopRecord is called although the start failed, so nothing of the attempt stays active
        // in the library.
        timerlib::StopRecord();
        StopTimerAndSound();
    }
    return m_bRecording;
}

void CMidiPlayback::GoToTime(std::int32_t tick) {
    // Without a running timer there is no position to move.
    if (!m_bPlaying) return;
    const LY5BUFFER output =
        m_pPlayer && m_pPlayer->GetFeeder() ? m_pPlayer->GetFeeder()->GetBuffer() : nullptr;
    timerlib::GoToTime(tick, GetSafeHwnd(), output, 0);
}

void CMidiPlayback::SendToSelectedPorts(std::uint32_t word) {
    timerlib::MidiMessage(word, SelectedOutputPorts());
}

// Messages are numbered from 1. With step 1 and zeros, an event of three messages sends 1, 2, 3;
// with step -1, first -1 and last 3 it asks for -1, -2, -3, the form StopPreviewNote uses for a
// note without a note-off.
void CMidiPlayback::SendEventNow(CMidiTrackEvent* event, int step, int first, int last) {
    if (!event) return;
    if (last <= 0) last = event->GetMessageCount();
    if (first == 0) first = step;
    // Uses the magnitude of first, so both directions count alike: from 2 to 4 is three messages.
    // An event without messages gives 0 and sends nothing.
    const int count = last - std::abs(first) + 1;
    const DWORD ports = SelectedOutputPorts();
    for (int i = 0, n = first; i < count; ++i, n += step) timerlib::MidiMessage(event->GetMessage(n), ports);
}

DWORD CMidiPlayback::GetInputDeviceMask() const {
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    return ports ? ports->GetInputMask() : 0;
}

bool CMidiPlayback::IsMidiLibraryLoaded() { return ::IsMidiLibraryLoaded(); }

// ---------------------------------------------------------------- preview

void CMidiPlayback::PreviewNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool sustain) {
    // The former preview has to end before the shared note is rebuilt, since its note-off and
    // registrations are still needed for that.
    StopPreviewNote();
    // A length of 0 or less without sustain therefore only silences the former preview.
    if (duration <= 0 && !sustain) return;
    SharedPreview& shared = Shared();
    // The old note-off is still linked after a stop; it is released here before the note is
    // overwritten.
    shared.Unlink();
    shared.note.SetInstrumentOne(nullptr);
    // No instrument: the status carries channel 0 of the mapper's port.
    const CMidiNote built(0, key, kPreviewVelocity, 0, duration);
    shared.note.CopyFrom(built);
    if (instrument) {
        shared.note.SetInstrumentOne(instrument);
        const CMidiInstrumentList* list = instrument->GetList();
        // Remembered so that StopPreviewOfMidi can tell whose instrument is sounding; an
        // instrument outside a list leaves it null.
        shared.instrumentMidi = list ? GetListMidi(*list) : nullptr;
        // An instrument already registered (its document plays) stays as it is when the
        // preview ends.
        CMidiPortManager* ports = CMidiPortManager::Instance();
        if (ports && !ports->HasInstrument(instrument)) {
            // If the instrument belongs to a document, the whole document is registered, otherwise
            // the instrument alone; the matching field records which one to undo.
            if (CMidi* midi = GetInstrumentMidi(*instrument)) {
                ports->RegisterAll(midi);
                shared.registeredMidi = midi;
            } else {
                ports->Register(instrument);
                shared.registeredInstrument = instrument;
            }
        }
    }
    shared.end.emplace(0, &shared.note, kStatusNoteOff);
    shared.note.SetEndEvent(&*shared.end);

    m_pPreviewNote = &shared.note;
    // The length uses the document's tempo, not the one the player is sending. A sustained note
    // gets no timer and sounds until StopPreviewNote is called.
    if (!sustain)
        SetTimer(kPreviewTimer, static_cast<UINT>(ClampToInt(TicksToMs(duration, m_pPlayer, false))));
    SendEventNow(&shared.note, 1, 0, 0);
}

void CMidiPlayback::StopPreviewNote() {
    if (m_hWnd) KillTimer(kPreviewTimer);
    CMidiNote* note = m_pPreviewNote;
    if (!note) return;
    // Cleared before anything is sent, so a second call finds no preview and cannot send the
    // note-off twice.
    m_pPreviewNote = nullptr;
    // The note is silenced while its instrument is still assigned and registered; the
    // registrations are released only afterwards.
    if (CMidiTrackEvent* end = note->GetEndEvent())
        SendEventNow(end, 1, 0, 0);
    else
        SendEventNow(note, -1, -1, note->GetMessageCount());
    SharedPreview& shared = Shared();
    if (note != &shared.note) return;
    if (CMidiPortManager* ports = CMidiPortManager::Instance()) {
        if (shared.registeredMidi) ports->UnregisterAll(shared.registeredMidi);
        if (shared.registeredInstrument) ports->Unregister(shared.registeredInstrument);
    }
    shared.instrumentMidi = nullptr;
    shared.registeredMidi = nullptr;
    shared.registeredInstrument = nullptr;
    // The note outlives every preview, so it must not keep a pointer to an instrument that may be
    // deleted later.
    shared.note.SetInstrumentOne(nullptr);
}

// Ends the preview only when its instrument belongs to this document. A preview without an
// instrument has a null instrumentMidi and never matches, because a null MIDI is ruled out first.
void CMidiPlayback::StopPreviewOfMidi(CMidi* midi) {
    if (m_pPreviewNote && midi && Shared().instrumentMidi == midi) StopPreviewNote();
}
