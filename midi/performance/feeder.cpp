#include "midi/performance/feeder.h"

#include "midi/model/midi.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/player.h"

CMidiFeeder::CMidiFeeder(CMidiPlayer* player) : m_pPlayer(player) {}
CMidiFeeder::~CMidiFeeder() = default;
void CMidiFeeder::Reset() {}
void CMidiFeeder::PrepareIterator(bool, std::int32_t) {}
void CMidiFeeder::Start() {}
bool CMidiFeeder::FillBuffer() { return false; }
bool CMidiFeeder::Refill() { return false; }
void CMidiFeeder::ReleaseSentEvents(DWORD) {}
bool CMidiFeeder::IsQueued(DWORD) const { return false; }
void CMidiFeeder::ShuttleTo(std::int32_t) {}
bool CMidiFeeder::ShuttleFill() { return false; }
void CMidiFeeder::Detach(CMidi*) {}
void CMidiFeeder::AddTrack(CMidiTrack*) {}
void CMidiFeeder::OnTrackRemoved(CMidiTrack*) {}
void CMidiFeeder::OnEventChanged(CMidiTrackEvent*) {}
void CMidiFeeder::RemoveHighlights() {}
DWORD CMidiFeeder::Queue(const MidiPosition&) { return 0; }
bool CMidiFeeder::Put(DWORD, DWORD, DWORD, DWORD, DWORD) { return false; }
bool CMidiFeeder::IsFull() const { return true; }
bool CMidiFeeder::FlushHeldNotes(DWORD, const MidiPosition&) { return false; }
bool CMidiFeeder::LoopOrStop(std::int32_t) { return false; }
void CMidiFeeder::OnSent(const Queued&) {}
std::vector<CMidiNote*>* CMidiFeeder::HeldListOf(const MidiPosition&) { return nullptr; }
