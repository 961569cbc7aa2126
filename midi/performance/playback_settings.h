#pragma once
// The thru, recording and metronome options: program settings 1429-1441, read and written
// through these accessors only. Without program settings every getter answers false or 0.
#include <cstdint>

// Recording types (the lead-in depends on the type).
inline constexpr int kRecordRealTime = 0;
inline constexpr int kRecordDrumKit = 1;
inline constexpr int kRecordStepTime = 2;

bool GetEcho();
void SetEcho(bool on);
bool GetExternalTimer();
void SetExternalTimer(bool on);
bool GetRecordMetronome();
void SetRecordMetronome(bool on);
bool GetMetronomePrimaryOn();
void SetMetronomePrimaryOn(bool on);
bool GetMetronomeSecondaryOn();
void SetMetronomeSecondaryOn(bool on);
int GetMetronomePrimaryPitch();
void SetMetronomePrimaryPitch(int key);
int GetMetronomeSecondaryPitch();
void SetMetronomeSecondaryPitch(int key);
int GetMetronomeVolumeA();
void SetMetronomeVolumeA(int volume);
int GetMetronomeVolumeB();
void SetMetronomeVolumeB(int volume);
int GetMetronomePort();
void SetMetronomePort(int port);
int GetMetronomeChannel();
void SetMetronomeChannel(int channel);
bool GetSynchroStart();
void SetSynchroStart(bool on);
// 0 for step time and while synchro start is on, else the stored count.
int GetLeadInMeasures(int recordingType);
// The stored count, whatever synchro start says (the metronome dialog edits this one).
int GetStoredLeadInMeasures();
void SetLeadInMeasures(int measures);

// The timer library's option bits: 1 external timer; 2 and 4 the clicks, only while the
// metronome is on for recording.
int GetTimerOptionBits();
