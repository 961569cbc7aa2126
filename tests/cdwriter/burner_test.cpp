// The burning kit's burner: the disc bytes of a track, the fake burner's read-back speeds and
// events, and the libburn burner on a machine without a writer.
#include <gtest/gtest.h>

#include <string>

#include "platform/cdkit/audio_file_info.h"
#include "platform/cdkit/fake_burner.h"

namespace burner_test {

std::string Data(const char* name) { return std::string(LYRANO_SOURCE_DIR) + "/tests/cdwriter/data/" + name; }

TEST(CdBurner, TrackBytesAreWholeSectorsAt44k) {
    const struct {
        long long samples;
        int rate;
        long bytes;
    } table[] = {
        {44100, 44100, 176400},  // one second: 75 sectors of 2352
        {1, 44100, 2352},        // a sample takes a sector
        {588, 44100, 2352},      // a sector holds 588 samples
        {589, 44100, 4704},
        {22050, 22050, 176400},  // resampled to 44.1 kHz
        {0, 44100, 0},
        {100, 0, 0},
        {1LL << 50, 44100, 0x7FFFFFFF},
    };
    for (const auto& row : table) EXPECT_EQ(AudioTrackBytes(row.samples, row.rate), row.bytes) << row.samples;
}

TEST(CdBurner, TheFakeTakesOnlyTheSpeedsItsDriveOffers) {
    CFakeBurner burner;
    burner.drives.emplace_back();
    EXPECT_EQ(burner.GetDriveCount(), 1);
    burner.SetCurrentDrive(1);
    EXPECT_EQ(burner.GetDriveProduct(), "Fake Writer");
    std::vector<short> taken;
    for (short s = 1; s <= 50; ++s) {
        burner.SetWriteSpeed(s);
        if (burner.GetWriteSpeed() == s) taken.push_back(s);
    }
    EXPECT_EQ(taken, (std::vector<short>{4, 8, 16, 24}));
}

TEST(CdBurner, TheFakesOperationsEndWithTheirEvents) {
    CFakeBurner burner;
    burner.drives.emplace_back();
    std::vector<std::string> events;
    burner.SetEvents({[&](short p) { events.push_back("progress " + std::to_string(p)); },
                      [&](long c) { events.push_back("error " + std::to_string(c)); },
                      [&](long, const std::string&) {}});
    burner.SetCurrentDrive(1);
    burner.AddFile(Data("small.wav"));
    burner.AddFile(Data("tagged.mp3"));
    EXPECT_EQ(burner.GetTotalBytes() % kAudioSectorBytes, 0);
    EXPECT_EQ(burner.GetTotalBytes(),
              2352 + AudioTrackBytes(ReadAudioFileInfo(Data("tagged.mp3")).samples, 44100));
    burner.StartBurn();
    EXPECT_EQ(burner.GetCurrentOperation(), kBurnOpWrite);
    burner.Progress(100, kBurnOpWrite, kBurnPhaseWriteTrack);
    EXPECT_EQ(burner.GetCurrentOperation(), kBurnOpWrite);
    burner.Progress(100, kBurnOpClose);
    EXPECT_EQ(burner.GetCurrentOperation(), kBurnOpNone);
    burner.Erase(true);
    burner.Fail(kBurnErrorFailed);
    EXPECT_EQ(events, (std::vector<std::string>{"progress 100", "progress 100", "error -102"}));
    // A drive that cannot be taken says so when it is chosen.
    burner.drives[0].errorWhenTaken = kBurnErrorInit;
    burner.SetCurrentDrive(1);
    EXPECT_EQ(events.back(), "error -101");
}

// libburn finds no writer here (or the machine's, whatever it has); nothing breaks without one.
TEST(CdBurner, LibburnWithoutAWriter) {
    auto burner = MakeAudioBurner();
    const short drives = burner->GetDriveCount();
    EXPECT_GE(drives, 0);
    if (drives > 0) GTEST_SKIP() << "this machine has a CD writer";
    burner->SetCurrentDrive(1);
    EXPECT_EQ(burner->GetDriveProduct(), "");
    EXPECT_EQ(burner->GetDiscStatus(), 3);
    EXPECT_EQ(burner->GetDiscType(), 0);
    burner->AddFile(Data("small.wav"));
    EXPECT_EQ(burner->GetTotalBytes(), 2352);
    std::vector<long> errors;
    burner->SetEvents({nullptr, [&](long c) { errors.push_back(c); }, nullptr});
    burner->StartBurn();
    EXPECT_EQ(errors, (std::vector<long>{kBurnErrorFailed}));
    EXPECT_EQ(burner->GetCurrentOperation(), kBurnOpNone);
}

}  // namespace burner_test
