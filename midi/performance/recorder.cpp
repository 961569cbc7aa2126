#include "midi/performance/recorder.h"

#include "midi/performance/midi_library.h"
#include "midi/performance/player.h"

CMidiRecorder::CMidiRecorder(CMidiPlayer* player) : m_pPlayer(player) {}
CMidiRecorder::~CMidiRecorder() = default;
void CMidiRecorder::ClearBuffer() {}
std::int32_t CMidiRecorder::LeadInOffset(int) const { return 0; }
int CMidiRecorder::ThruPort() const { return kNoThru; }
int CMidiRecorder::ThruChannel() const { return kNoThru; }
void CMidiRecorder::Begin(int type) { m_nType = type; }
void CMidiRecorder::End() {}
void CMidiRecorder::DrainInput() {}
