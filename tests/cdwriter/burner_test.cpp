// The burning kit's burner: the disc bytes of a track, the fake burner's read-back speeds and
// events, the decoding of files into the disc's form, and the libburn burner on a machine without
// a writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdkit/audio_file_info.h"
#include "platform/cdkit/fake_burner.h"
#include "platform/cdkit/pcm_reader.h"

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

// What goes on the disc: 44.1 kHz stereo 16-bit little-endian frames, whatever the file's rate
// and channels, as long as the track's whole sectors.
TEST(CdBurner, FilesAreDecodedToTheDiscsForm) {
    const struct {
        const char* file;
        double slack;  // frames the decoder's length may stray from the file's at 44.1 kHz
    } table[] = {
        {"small.wav", 0},      // 44.1 kHz stereo: as it is
        {"mono44056.wav", 4},  // mono at another rate: doubled, resampled
        {"mono22050.mp3", 4},  // MP3 at half the rate
        {"tagged.mp3", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        const AudioFileInfo info = ReadAudioFileInfo(Data(row.file));
        ASSERT_EQ(info.error, 0);
        std::unique_ptr<CPcmReader> reader = CPcmReader::Open(Data(row.file));
        ASSERT_NE(reader, nullptr);
        std::vector<std::uint8_t> pcm;
        std::uint8_t block[1000];
        for (int got; (got = reader->Read(block, sizeof block)) > 0;) {
            ASSERT_EQ(got % 4, 0);
            pcm.insert(pcm.end(), block, block + got);
        }
        const double frames = static_cast<double>(pcm.size() / 4);
        EXPECT_NEAR(frames, static_cast<double>(info.samples) * 44100 / info.frequency, row.slack);
        EXPECT_LE(static_cast<long>(pcm.size()), AudioTrackBytes(info.samples, info.frequency));
        // A quiet 440 Hz tone: sound in both channels, the same in each but for the dither (mono,
        // and the tone), and never loud (the bytes are little-endian 16-bit samples).
        int loudest = 0;
        bool same = true;
        for (std::size_t i = 0; i + 3 < pcm.size(); i += 4) {
            const auto left = static_cast<std::int16_t>(pcm[i] | pcm[i + 1] << 8);
            const auto right = static_cast<std::int16_t>(pcm[i + 2] | pcm[i + 3] << 8);
            same = same && std::abs(left - right) <= 4;
            loudest = std::max(loudest, std::abs(static_cast<int>(left)));
        }
        EXPECT_TRUE(same);
        EXPECT_GT(loudest, 100);
        EXPECT_LT(loudest, 1000);
    }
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
