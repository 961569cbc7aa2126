// The CD writer's track record over the real kit (WAV through libsndfile, MP3 through libmpg123,
// the fixtures of scripts/make-audio-fixtures.sh) and over a file control that answers as told.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "cdwriter/lycd_track.h"
#include "platform/interaction.h"
#include "tests/support/test_support.h"

namespace track_test {

// Loads audio files into CLYCDTrack and compares the values and texts it then gives. The
// constructor takes the file's own facts, such as whether it exists and when it was made; Load
// adds sound and tags through a file control and an information control. Most cases use real
// controls on fixture files, while ToldFile and RefusingInfo supply error codes, lengths and rates
// without needing a file for each. Load has to leave the file control closed, whether it succeeds
// or fails.
std::string Data(const char* name) { return std::string(LYRANO_SOURCE_DIR) + "/tests/cdwriter/data/" + name; }

struct Loaded {
    bool ok = false;
    std::vector<ly::Interaction> boxes;
};

// Loads with fresh controls under a script of its own, which has to exist before Load so that an
// error box is recorded. The records are copied out because the script ends with this function.
Loaded LoadTrack(CLYCDTrack& track, bool report = true) {
    ly::ScriptedInteractions script;
    CNCTAudioFile file;
    CNCTAudioInformation info;
    Loaded out;
    out.ok = track.Load(file, info, report);
    out.boxes = script.Records("MessageBox");
    EXPECT_FALSE(file.IsOpen());
    return out;
}

TEST(CdTrack, AWaveFileGivesItsSoundAndTags) {
    CLYCDTrack track(Data("tagged.wav").c_str());
    ASSERT_TRUE(LoadTrack(track).ok);
    EXPECT_EQ(track.GetFileName(), "tagged.wav");
    EXPECT_EQ(track.GetDurationText(), "0:01");
    // 48510 samples at 44100 a second are 1.1 seconds, so 1100 ms; the text drops the part second
    // and shows "0:01".
    EXPECT_EQ(track.duration, 1100);
    EXPECT_EQ(track.GetFrequencyText(), "44 kHz");
    EXPECT_EQ(track.GetChannelsText(), "Stereo");
    EXPECT_EQ(track.GetBitsPerSampleText(), "16");
    // 44100 samples x 16 bits x 2 channels = 1411200 bits a second, shown as 1411 kbit.
    EXPECT_EQ(track.GetBitRateText(), "1411 kbit");
    EXPECT_EQ(track.GetSamplesText(), "48510");
    EXPECT_EQ(track.format, "WAV (Microsoft), Signed 16 bit PCM");
    ASSERT_EQ(track.tagsValid, 1);
    EXPECT_EQ(track.title, "Evening Song");
    EXPECT_EQ(track.artist, "The Test Choir");
    EXPECT_EQ(track.album, "Fixtures");
    EXPECT_EQ(track.copyright, "(c) 2024 lyrano");
    EXPECT_EQ(track.comments, "made by sox");
    EXPECT_EQ(track.GetYearText(), "2021");
    // 194218 / 1024 is about 189.7; the KB figure is cut, not rounded.
    EXPECT_EQ(track.GetSizeText(), "189 KB   [194218 B]");
}

TEST(CdTrack, AnMp3FileGivesItsSoundAndTags) {
    CLYCDTrack track(Data("tagged.mp3").c_str());
    ASSERT_TRUE(LoadTrack(track).ok);
    EXPECT_EQ(track.GetDurationText(), "0:01");
    EXPECT_EQ(track.GetFrequencyText(), "44 kHz");
    EXPECT_EQ(track.GetChannelsText(), "Stereo");
    EXPECT_EQ(track.GetBitRateText(), "32 kbit");
    EXPECT_EQ(track.format, "MPEG-1 Layer 3");
    ASSERT_EQ(track.tagsValid, 1);
    EXPECT_EQ(track.title, "Morning Song");
    EXPECT_EQ(track.artist, "The Test Band");
    EXPECT_EQ(track.album, "Fixtures");
    EXPECT_EQ(track.copyright, "(c) 2024 lyrano");
    EXPECT_EQ(track.comments, "made by sox");
    EXPECT_EQ(track.genre, "Jazz");
    EXPECT_EQ(track.GetYearText(), "2019");
}

TEST(CdTrack, SizeMonoAndARateWithoutAName) {
    CLYCDTrack small(Data("small.wav").c_str());
    ASSERT_TRUE(LoadTrack(small).ok);
    // 1536 bytes are 1.5 KB and show as 1, again cut.
    EXPECT_EQ(small.GetSizeText(), "1 KB   [1536 B]");
    EXPECT_EQ(small.GetDurationText(), "0:00");
    CLYCDTrack mono(Data("mono44056.wav").c_str());
    ASSERT_TRUE(LoadTrack(mono).ok);
    EXPECT_EQ(mono.frequency, 44056);
    // The rate is kept as a number but gets no text; it is not passed off as the nearby "44 kHz".
    EXPECT_EQ(mono.GetFrequencyText(), "");
    EXPECT_EQ(mono.GetChannelsText(), "Mono");
}

// Files that cannot be burned are refused with the reason; a file that lies about its sizes is
// a corrupted one.
TEST(CdTrack, FilesThatCannotBeBurnedSayWhy) {
    const struct {
        const char* file;
        const char* reason;
    } table[] = {
        {"lying.wav", "File corrupted or format not supported"},
        {"lying.mp3", "File corrupted or format not supported"},
        {"empty.wav", "Error during reading from the file"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        CLYCDTrack track(Data(row.file).c_str());
        const Loaded loaded = LoadTrack(track);
        EXPECT_FALSE(loaded.ok);
        // A failed load leaves the audio marked invalid, and the duration is then an empty text
        // rather than "0:00".
        EXPECT_EQ(track.audioValid, 0);
        EXPECT_EQ(track.GetDurationText(), "");
        ASSERT_EQ(loaded.boxes.size(), 1u);
        EXPECT_EQ(loaded.boxes[0].text, Data(row.file) + "\n" + row.reason);
        EXPECT_EQ(loaded.boxes[0].type, MB_OK | MB_ICONERROR);
        // Without reporting, nothing is said.
        CLYCDTrack quiet(Data(row.file).c_str());
        // A second track is used, so nothing from the reported attempt can affect the quiet one.
        EXPECT_TRUE(LoadTrack(quiet, false).boxes.empty());
    }
}

// A file made now was made this year: its date and time, in the long form, with the year.
TEST(CdTrack, TheCreationTimeIsTheFilesOwn) {
    const auto path = lytest::OutputDir() / "made now.wav";
    std::filesystem::copy_file(Data("small.wav"), path, std::filesystem::copy_options::overwrite_existing);
    const std::time_t now = std::time(nullptr);
    CLYCDTrack track(path.string().c_str());
    // No Load has happened yet: the time is already there after construction. A minute's
    // difference is allowed.
    EXPECT_NEAR(static_cast<double>(track.created), static_cast<double>(now), 60);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string text = track.GetCreatedText().str();
    // tm_year counts from 1900, so 124 gives "2024, "; the comma and space require the year to be
    // followed by more text, not to end it.
    EXPECT_NE(text.find(std::to_string(1900 + local.tm_year) + ", "), std::string::npos) << text;
    std::filesystem::remove(path);
}

// A missing file differs from an unreadable one: Load fails without a box even though reporting is
// on.
TEST(CdTrack, AFileWithoutStatusIsNeverLoaded) {
    CLYCDTrack track(Data("no such file.wav").c_str());
    EXPECT_EQ(track.exists, 0);
    EXPECT_EQ(track.GetSizeText(), "");
    EXPECT_EQ(track.GetCreatedText(), "");
    const Loaded loaded = LoadTrack(track);
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(loaded.boxes.empty());
}

// A file control that answers what the test says.
struct ToldFile : CNCTAudioFile {
    long error = 0, duration = 0, frequency = 44100, channels = 2;
    // Touches no disk. It counts as open even when it carries an error, so the later IsOpen check
    // proves that Load closes it after a failure too.
    void Open(const std::string&, int, int) override {
        info_.error = static_cast<int>(error);
        info_.durationMs = duration;
        info_.frequency = static_cast<int>(frequency);
        info_.channels = static_cast<int>(channels);
        open_ = true;
    }
};

struct RefusingInfo : CNCTAudioInformation {
    bool CanReadTags(const std::string&) override { return false; }
};

TEST(CdTrack, TheKitsErrorCodesAndLengths) {
    // An error of 0 with length 0 is still refused, as a reading error. Lengths are cut to whole
    // seconds: 61999 ms are 61 seconds and show as "1:01", and 600000 ms show as "10:00".
    const struct {
        long error, duration;
        bool ok;
        const char* reason;  // the message's second line
        const char* shown;
    } table[] = {
        {-18, 0, false, "Error during accessing to the file", ""},
        {-13, 0, false, "File corrupted or format not supported", ""},
        {-12, 0, false, "File corrupted or format not supported", ""},
        {-5, 0, false, "Error during reading from the file", ""},
        {0, 0, false, "Error during reading from the file", ""},
        {0, 61999, true, nullptr, "1:01"},
        {0, 600000, true, nullptr, "10:00"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.error << " " << row.duration);
        ly::ScriptedInteractions script;
        // The file has to exist although ToldFile ignores it, since a track without file status is
        // not loaded at all.
        CLYCDTrack track(Data("small.wav").c_str());
        ToldFile file;
        file.error = row.error;
        file.duration = row.duration;
        RefusingInfo info;
        EXPECT_EQ(track.Load(file, info, true), row.ok);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(track.GetDurationText(), row.shown);
        // A file the information control refuses is still taken, without tags.
        EXPECT_EQ(track.tagsValid, 0);
        EXPECT_EQ(track.GetYearText(), "");
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), row.reason ? 1u : 0u);
        if (row.reason) {
            EXPECT_EQ(boxes[0].text, Data("small.wav") + "\n" + row.reason);
        }
    }
}

TEST(CdTrack, FrequencyAndChannelTexts) {
    // The texts drop the fraction, so 11025 gives "11 kHz" and 22050 gives "22 kHz". 44056 and
    // 192000 have no text.
    const struct {
        long hz;
        const char* text;
    } rates[] = {{6000, "6 kHz"},   {8000, "8 kHz"},   {11025, "11 kHz"}, {12000, "12 kHz"},
                 {16000, "16 kHz"}, {22050, "22 kHz"}, {24000, "24 kHz"}, {32000, "32 kHz"},
                 {44100, "44 kHz"}, {48000, "48 kHz"}, {88200, "88 kHz"}, {96000, "96 kHz"},
                 {44056, ""},       {192000, ""}};
    for (const auto& row : rates) {
        CLYCDTrack track(Data("small.wav").c_str());
        ToldFile file;
        // Any length above zero would do; zero would make Load refuse the file.
        file.duration = 1000;
        file.frequency = row.hz;
        // The channel cases ride on two of the rates: 6000 goes with 1 channel, 8000 with 6, which
        // has no text, and the others with 2.
        file.channels = row.hz == 6000 ? 1 : row.hz == 8000 ? 6 : 2;
        CNCTAudioInformation info;
        ASSERT_TRUE(track.Load(file, info, false));
        EXPECT_EQ(track.GetFrequencyText(), row.text) << row.hz;
        EXPECT_EQ(track.GetChannelsText(), row.hz == 6000 ? "Mono" : row.hz == 8000 ? "" : "Stereo");
    }
}

}  // namespace track_test
