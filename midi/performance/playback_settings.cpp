/*
 * Turns each option accessor into one lookup in the program settings under a fixed number. Nothing
 * is cached here: each call fetches the settings owner again through one of four small helpers,
 * which also check it for null. Two functions near the end do more than a lookup: they combine
 * several options into the lead-in that applies and into the option word for the timer library.
 */
#include "midi/performance/playback_settings.h"

#include "operations/properties.h"
#include "platform/ly5timer/ly5timer.h"

namespace {

// These numbers are the only link between an accessor and its stored value; changing one makes the
// accessor use another setting.
enum : std::int32_t {
    kEcho = 1429,
    kExternalTimer = 1430,
    kRecordMetronome = 1431,
    kPrimaryOn = 1432,
    kSecondaryOn = 1433,
    kPrimaryPitch = 1434,
    kSecondaryPitch = 1435,
    kVolumeA = 1436,
    kVolumeB = 1437,
    kPort = 1438,
    kChannel = 1439,
    kSynchroStart = 1440,
    kLeadIn = 1441,
};

bool ReadBool(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings && settings->GetSettingBool(id);
}

int ReadInt(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetSettingInt(id) : 0;
}

void WriteBool(std::int32_t id, bool value) {
    // Without writable settings the new value is dropped silently, and the caller gets no sign of
    // it.
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings()) settings->SetSettingBool(id, value);
}

void WriteInt(std::int32_t id, int value) {
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings()) settings->SetSettingInt(id, value);
}

}  // namespace

bool GetEcho() { return ReadBool(kEcho); }
void SetEcho(bool on) { WriteBool(kEcho, on); }
bool GetExternalTimer() { return ReadBool(kExternalTimer); }
void SetExternalTimer(bool on) { WriteBool(kExternalTimer, on); }
bool GetRecordMetronome() { return ReadBool(kRecordMetronome); }
void SetRecordMetronome(bool on) { WriteBool(kRecordMetronome, on); }
bool GetMetronomePrimaryOn() { return ReadBool(kPrimaryOn); }
void SetMetronomePrimaryOn(bool on) { WriteBool(kPrimaryOn, on); }
bool GetMetronomeSecondaryOn() { return ReadBool(kSecondaryOn); }
void SetMetronomeSecondaryOn(bool on) { WriteBool(kSecondaryOn, on); }
int GetMetronomePrimaryPitch() { return ReadInt(kPrimaryPitch); }
void SetMetronomePrimaryPitch(int key) { WriteInt(kPrimaryPitch, key); }
int GetMetronomeSecondaryPitch() { return ReadInt(kSecondaryPitch); }
void SetMetronomeSecondaryPitch(int key) { WriteInt(kSecondaryPitch, key); }
int GetMetronomeVolumeA() { return ReadInt(kVolumeA); }
void SetMetronomeVolumeA(int volume) { WriteInt(kVolumeA, volume); }
int GetMetronomeVolumeB() { return ReadInt(kVolumeB); }
void SetMetronomeVolumeB(int volume) { WriteInt(kVolumeB, volume); }
int GetMetronomePort() { return ReadInt(kPort); }
void SetMetronomePort(int port) { WriteInt(kPort, port); }
int GetMetronomeChannel() { return ReadInt(kChannel); }
void SetMetronomeChannel(int channel) { WriteInt(kChannel, channel); }
bool GetSynchroStart() { return ReadBool(kSynchroStart); }
void SetSynchroStart(bool on) { WriteBool(kSynchroStart, on); }

int GetLeadInMeasures(int recordingType) {
    // The stored count is left alone, so it applies again once synchro start is off.
    if (recordingType == kRecordStepTime || GetSynchroStart()) return 0;
    return ReadInt(kLeadIn);
}

int GetStoredLeadInMeasures() { return ReadInt(kLeadIn); }
void SetLeadInMeasures(int measures) { WriteInt(kLeadIn, measures); }

int GetTimerOptionBits() {
    int bits = GetExternalTimer() ? LY5_OPTION_EXTERNAL_TIMER : 0;
    // A click switched on adds nothing while the recording metronome is off. With the external
    // timer and both clicks on, the result is 1 + 2 + 4 = 7 with the metronome on and 1 with it
    // off.
    if (GetRecordMetronome()) {
        if (GetMetronomePrimaryOn()) bits |= LY5_OPTION_PRIMARY_CLICK;
        if (GetMetronomeSecondaryOn()) bits |= LY5_OPTION_SECONDARY_CLICK;
    }
    return bits;
}
