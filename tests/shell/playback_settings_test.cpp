// The thru, recording and metronome options through their accessors, with the program's own
// registration of the settings: defaults, values kept in the profile, the lead-in and the
// timer library's option bits.
#include <gtest/gtest.h>

#include <memory>

#include "midi/performance/playback_settings.h"
#include "operations/properties.h"
#include "platform/profile.h"
#include "shell/program_settings.h"

namespace playback_settings_test {

// Runs the playback option accessors on a properties owner filled by the program's own
// registration, with a profile kept in memory behind it. Settings registers the items first and
// then installs the owner as the service through which the accessors find it. A test that builds
// Settings creates the ScopedMemoryProfile before it, because registration reads the stored
// values. Read gathers the options into one Values, so a whole state is compared at once.
struct Settings {
    IPropertiesOwner owner;
    // Declared after owner, so it is destroyed first and the service is withdrawn while the owner
    // still exists.
    std::unique_ptr<ly::ScopedService<ly::ProgramSettingsService>> use;
    Settings() {
        ly::RegisterProgramSettingItems(owner);
        use = std::make_unique<ly::ScopedService<ly::ProgramSettingsService>>(&owner);
    }
};

// Filled by position in Read and in the tests' literals, so a reordered member must be moved in
// all of them.
struct Values {
    bool echo, external, recordMetronome, primaryOn, secondaryOn;
    int primaryPitch, secondaryPitch, volumeA, volumeB, port, channel;
    bool synchro;
    int leadIn;
    bool operator==(const Values&) const = default;
};

Values Read() {
    // Takes the stored lead-in, because GetLeadInMeasures would give 0 instead of 4 once synchro
    // start is on.
    return {GetEcho(),
            GetExternalTimer(),
            GetRecordMetronome(),
            GetMetronomePrimaryOn(),
            GetMetronomeSecondaryOn(),
            GetMetronomePrimaryPitch(),
            GetMetronomeSecondaryPitch(),
            GetMetronomeVolumeA(),
            GetMetronomeVolumeB(),
            GetMetronomePort(),
            GetMetronomeChannel(),
            GetSynchroStart(),
            GetStoredLeadInMeasures()};
}

TEST(PlaybackSettings, DefaultsAndValuesKeptForTheNextStart) {
    ly::ScopedMemoryProfile profile;
    // Every value differs from its default, so a setter that does nothing shows up in the
    // comparison.
    const Values changed = {false, true, false, false, false, 37, 76, 100, 64, 2, 15, true, 4};
    {
        Settings settings;
        EXPECT_EQ(Read(), (Values{true, false, true, true, true, 42, 42, 120, 90, 0, 9, false, 2}));
        SetEcho(changed.echo);
        SetExternalTimer(changed.external);
        SetRecordMetronome(changed.recordMetronome);
        SetMetronomePrimaryOn(changed.primaryOn);
        SetMetronomeSecondaryOn(changed.secondaryOn);
        SetMetronomePrimaryPitch(changed.primaryPitch);
        SetMetronomeSecondaryPitch(changed.secondaryPitch);
        SetMetronomeVolumeA(changed.volumeA);
        SetMetronomeVolumeB(changed.volumeB);
        SetMetronomePort(changed.port);
        SetMetronomeChannel(changed.channel);
        SetSynchroStart(changed.synchro);
        SetLeadInMeasures(changed.leadIn);
        EXPECT_EQ(Read(), changed);
    }
    Settings next;  // reads the profile the first one wrote
    EXPECT_EQ(Read(), changed);
}

TEST(PlaybackSettings, TheLeadInIsNoneForStepTimeAndWithSynchroStart) {
    ly::ScopedMemoryProfile profile;
    Settings settings;
    SetLeadInMeasures(3);
    EXPECT_EQ(GetLeadInMeasures(kRecordRealTime), 3);
    EXPECT_EQ(GetLeadInMeasures(kRecordDrumKit), 3);
    EXPECT_EQ(GetLeadInMeasures(kRecordStepTime), 0);
    SetSynchroStart(true);
    EXPECT_EQ(GetLeadInMeasures(kRecordRealTime), 0);
    EXPECT_EQ(GetStoredLeadInMeasures(), 3);
}

TEST(PlaybackSettings, TheClicksAreAskedForOnlyWithTheMetronomeOnForRecording) {
    ly::ScopedMemoryProfile profile;
    Settings settings;
    // The external timer gives 1, the primary click 2 and the secondary click 4, so all on is 7.
    // With the recording metronome off both clicks drop out, but the external bit stays, as the
    // row expecting 1 shows.
    const struct {
        bool external, metronome, primary, secondary;
        int bits;
    } table[] = {
        {false, true, true, true, 6},   {true, true, true, true, 7},   {false, false, true, true, 0},
        {true, false, true, true, 1},   {false, true, true, false, 2}, {false, true, false, true, 4},
        {false, true, false, false, 0},
    };
    for (const auto& row : table) {
        SetExternalTimer(row.external);
        SetRecordMetronome(row.metronome);
        SetMetronomePrimaryOn(row.primary);
        SetMetronomeSecondaryOn(row.secondary);
        EXPECT_EQ(GetTimerOptionBits(), row.bits)
            << row.external << row.metronome << row.primary << row.secondary;
    }
}

TEST(PlaybackSettings, WithoutProgramSettingsEveryOptionIsOffOrZero) {
    // A null service stands for a program that has registered nothing; the getters must then
    // answer false or 0, not the registered defaults.
    ly::ScopedService<ly::ProgramSettingsService> none(nullptr);
    EXPECT_EQ(Read(), (Values{false, false, false, false, false, 0, 0, 0, 0, 0, 0, false, 0}));
    EXPECT_EQ(GetTimerOptionBits(), 0);
    SetEcho(true);  // nowhere to keep it
    EXPECT_FALSE(GetEcho());
}

}  // namespace playback_settings_test
