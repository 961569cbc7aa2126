#include "midi/performance/player.h"

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/playorder.h"
#include "midi/performance/feeder.h"
#include "midi/performance/recorder.h"

CMidiPlayer::CMidiPlayer(CMidi* midi) : m_pMidi(midi) {}

CMidiPlayer::~CMidiPlayer() = default;

ly::IMidiPlayer* CMidiPlayer::Create(CMidi& midi) { return new CMidiPlayer(&midi); }

void CMidiPlayer::CreateFeeder() {}
void CMidiPlayer::CreateRecorder() {}
void CMidiPlayer::Reset() {}
void CMidiPlayer::Close(CMidi*) {}
void CMidiPlayer::OnEventChanged(CMidiTrackEvent*) {}
void CMidiPlayer::OnTrackInserted(CMidiTrack*) {}
void CMidiPlayer::OnTrackRemoved(CMidiTrack*) {}
const PlayOrder* CMidiPlayer::GetPlayOrder(int) const { return nullptr; }
std::int32_t CMidiPlayer::ToWritten(int, std::int32_t performed) const { return performed; }
std::int32_t CMidiPlayer::ToPerformed(int, std::int32_t written) const { return written; }
std::int32_t CMidiPlayer::PartEnd(int) const { return 0; }
void CMidiPlayer::SetPositionInternal(std::int32_t, bool) {}
void CMidiPlayer::SetPosition(std::int32_t) {}
void CMidiPlayer::Seek(std::int32_t) {}
void CMidiPlayer::MoveByMeasures(int) {}
void CMidiPlayer::ShuttleTo(std::int32_t) {}
void CMidiPlayer::UpdatePosition(std::int32_t) {}
void CMidiPlayer::Prepare() {}
void CMidiPlayer::PrepareRecord(int) {}
void CMidiPlayer::SetupForPlayback() {}
void CMidiPlayer::SendDefaultSetup() {}
void CMidiPlayer::TakeTempoAtPosition() {}
void CMidiPlayer::SetTempo(std::int32_t) {}
void CMidiPlayer::SendTempo() {}
void CMidiPlayer::Stop() {}
void CMidiPlayer::OnPeriod(std::int32_t) {}
void CMidiPlayer::OnTakenEvent(std::int32_t, DWORD) {}
void CMidiPlayer::OnEndOfData() {}
void CMidiPlayer::OnInputEvent() {}
bool CMidiPlayer::IsPlayingPlayer() const { return false; }
bool CMidiPlayer::IsRecordingPlayer() const { return false; }
std::int32_t CMidiPlayer::GetPartPosition(int) const { return -1; }
void CMidiPlayer::SetPartPosition(int, std::int32_t) {}
std::int32_t CMidiPlayer::GetPartEndMark(int) const { return -1; }
void CMidiPlayer::MoveToRangeStart() {}
void CMidiPlayer::BuildPlayOrders() {}
void CMidiPlayer::NotifyStateChanged() {}
void CMidiPlayer::StopAndReset() {}
