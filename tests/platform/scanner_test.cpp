// Scanners: SANE's test backend scans whole pages in black and white and in grey, a scan
// cancelled in the middle leaves the device ready for the next one, and the bounded reading of
// an image refuses devices whose sizes do not add up.
#include "platform/scanner.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/sane_test_backend.h"

namespace scanner_test {

// The backend is declared first, so it is constructed before the system loads and destroyed after
// everything that uses it. A failed step in the constructor leaves device null, which is why each
// test asserts s.device before going on.
struct OpenTestScanner {
    lytest::SaneTestBackend backend;
    std::shared_ptr<ly::ScannerSystem> system = ly::NewSaneScannerSystem();
    std::unique_ptr<ly::ScannerDevice> device;
    OpenTestScanner() {
        if (!system->Load() || !system->Init()) return;
        const auto devices = system->Devices();
        // Only the first listed device is opened. The first test checks that there is exactly one.
        if (!devices.empty()) device = system->Open(devices[0].name);
    }
    ~OpenTestScanner() {
        // The device must go before Exit and Unload. Left to member destruction it would be closed
        // after this body, when the system behind it has already shut down.
        device.reset();
        system->Exit();
        system->Unload();
    }
    // A Letter-wide strip 2 inches high at 300 dpi.
    void Page(const char* mode, int depth) {
        ASSERT_TRUE(device->SetText("mode", mode));
        ASSERT_TRUE(device->SetNumber("depth", depth));
        ASSERT_TRUE(device->SetNumber("resolution", 300));
        // Lengths are in millimetres: 215.9 / 25.4 = 8.5 inches and 50.8 / 25.4 = 2 inches.
        ASSERT_TRUE(device->SetNumber("br-x", 215.9));
        ASSERT_TRUE(device->SetNumber("br-y", 50.8));
    }
};

TEST(SaneScanner, TheTestBackendIsTheOnlyDeviceAndTellsItsOptions) {
    OpenTestScanner s;
    ASSERT_TRUE(s.device) << "SANE's test backend did not open";
    const auto devices = s.system->Devices();
    ASSERT_EQ(devices.size(), 1u);
    // rfind with position 0 tries only the start of the name, so this checks a prefix.
    EXPECT_EQ(devices[0].name.rfind("test", 0), 0u) << devices[0].name;
    ly::ScanConstraint resolution;
    ASSERT_TRUE(s.device->GetConstraint("resolution", &resolution));
    EXPECT_EQ(resolution.kind, ly::ScanConstraint::kRange);
    EXPECT_DOUBLE_EQ(resolution.minimum, 1);
    EXPECT_DOUBLE_EQ(resolution.maximum, 1200);
    ly::ScanConstraint depth;
    ASSERT_TRUE(s.device->GetConstraint("depth", &depth));
    EXPECT_EQ(depth.kind, ly::ScanConstraint::kList);
    EXPECT_NE(std::find(depth.values.begin(), depth.values.end(), 1.0), depth.values.end());
    const auto modes = s.device->GetChoices("mode");
    EXPECT_NE(std::find(modes.begin(), modes.end(), "Gray"), modes.end());
    // Numbers the device keeps come back as kept; an option it lacks is refused.
    double value = 0;
    ASSERT_TRUE(s.device->SetNumber("resolution", 299.5));
    ASSERT_TRUE(s.device->GetNumber("resolution", &value));
    // The device may keep 299.5 or round it up to 300: both lie within 0.51. Rounding down to 299
    // would fail.
    EXPECT_NEAR(value, 300, 0.51);
    EXPECT_FALSE(s.device->SetNumber("no-such-option", 1));
    EXPECT_FALSE(s.device->HasOption("no-such-option"));
}

// 8.5 x 2 inches at 300 dpi: 2550 pixels (whole millimetres: 216 mm, 2551 pixels) by 600 rows.
TEST(SaneScanner, APageAt300DpiInBlackAndWhiteAndInGrey) {
    OpenTestScanner s;
    ASSERT_TRUE(s.device);
    const struct { int depth; } cases[] = {{1}, {8}};
    for (const auto& c : cases) {
        s.Page("Gray", c.depth);
        ly::ScannedImage image;
        ASSERT_EQ(ly::ReadScannedImage(*s.device, &image), ly::ScanOutcome::kOk) << c.depth;
        // The tolerance of 2 accepts both widths worked out above, 2550 and 2551.
        EXPECT_NEAR(image.format.pixelsPerLine, 2551, 2) << c.depth;
        EXPECT_NEAR(image.format.lines, 600, 2) << c.depth;
        EXPECT_EQ(image.format.depth, c.depth);
        EXPECT_EQ(image.format.channels, 1);
        EXPECT_EQ(image.bytes.size(), std::size_t(image.format.bytesPerLine) * image.format.lines);
        // Bits are rounded up to whole bytes: 2551 pixels need (2551 + 7) / 8 = 319 bytes at depth
        // 1 and 2551 at depth 8. Rows may be padded, so a longer row is accepted.
        EXPECT_GE(image.format.bytesPerLine, (image.format.pixelsPerLine * c.depth + 7) / 8);
    }
}

TEST(SaneScanner, ACancelInTheMiddleLeavesNoImageAndTheNextScanWorks) {
    OpenTestScanner s;
    ASSERT_TRUE(s.device);
    s.Page("Gray", 8);
    int asked = 0;
    ly::ScannedImage image;
    // The callback says go on twice and stop at the third question. A final count of 3 also shows
    // that it is not asked again after it has refused.
    EXPECT_EQ(ly::ReadScannedImage(*s.device, &image, [&] { return ++asked < 3; }),
              ly::ScanOutcome::kCancelled);
    EXPECT_TRUE(image.bytes.empty());
    EXPECT_EQ(asked, 3);
    // The same device and the same image object are used again without setting the options anew,
    // so the cancelled scan must leave nothing behind in either.
    ASSERT_EQ(ly::ReadScannedImage(*s.device, &image), ly::ScanOutcome::kOk);
    EXPECT_EQ(image.bytes.size(), std::size_t(image.format.bytesPerLine) * image.format.lines);
}

// A device that reports FORMAT and then gives BYTES bytes of data.
class ScriptedDevice : public ly::ScannerDevice {
public:
    ScriptedDevice(ly::ScanFormat format, std::size_t bytes) : format_(format), left_(bytes) {}
    bool HasOption(const std::string&) override { return false; }
    bool GetNumber(const std::string&, double*) override { return false; }
    bool SetNumber(const std::string&, double) override { return false; }
    bool GetConstraint(const std::string&, ly::ScanConstraint*) override { return false; }
    std::vector<std::string> GetChoices(const std::string&) override { return {}; }
    bool SetText(const std::string&, const std::string&) override { return false; }
    bool Start(ly::ScanFormat* format) override {
        *format = format_;
        return true;
    }
    // Hands out at most SIZE bytes per call until left_ is used up. With 1000 bytes left and a
    // 4096-byte buffer it gives 1000 as kData, and the next call gives 0 as kEnd.
    ly::ScanRead Read(std::uint8_t* buffer, int size, int* got) override {
        *got = static_cast<int>(std::min<std::size_t>(left_, std::size_t(size)));
        std::fill(buffer, buffer + *got, 0x55);
        left_ -= std::size_t(*got);
        return *got ? ly::ScanRead::kData : ly::ScanRead::kEnd;
    }
    void Cancel() override { ++cancels; }
    // Public so that the test can count how often the reader ended the scan.
    int cancels = 0;

private:
    ly::ScanFormat format_;
    std::size_t left_;
};

TEST(ScanReading, SizesThatDoNotAddUpGiveNoImage) {
    // Format fields run bytes per row, pixels per row, rows, depth, channels. "Whole" is 800
    // pixels of 1 bit, so 100 bytes a row and 1000 for 10 rows. With -1 rows the length is
    // unknown: 1200 bytes make 12 rows, while 1250 leave half a row and count as short. At depth
    // 7, 100 pixels would need only 88 of the 100 bytes, so the depth itself is what gets refused.
    const struct {
        const char* what;
        ly::ScanFormat format;
        std::size_t bytes;
        ly::ScanOutcome outcome;
        int lines;
    } cases[] = {
        {"whole", {100, 800, 10, 1, 1}, 1000, ly::ScanOutcome::kOk, 10},
        {"fewer bytes than promised", {100, 800, 10, 1, 1}, 999, ly::ScanOutcome::kShort, 0},
        {"more bytes than promised are left unread", {100, 800, 10, 1, 1}, 5000, ly::ScanOutcome::kOk, 10},
        {"no lines", {100, 800, 0, 1, 1}, 0, ly::ScanOutcome::kEmpty, 0},
        {"no pixels", {0, 0, 10, 8, 1}, 0, ly::ScanOutcome::kEmpty, 0},
        {"rows shorter than their pixels", {99, 800, 10, 1, 1}, 990, ly::ScanOutcome::kTooLarge, 0},
        {"more lines than any page", {100, 800, 70000, 1, 1}, 0, ly::ScanOutcome::kTooLarge, 0},
        {"a huge size from a broken device", {1 << 30, 60000, 60000, 8, 3}, 0, ly::ScanOutcome::kTooLarge, 0},
        {"an unknown depth", {100, 100, 10, 7, 1}, 1000, ly::ScanOutcome::kTooLarge, 0},
        {"unknown length, whole rows", {100, 800, -1, 1, 1}, 1200, ly::ScanOutcome::kOk, 12},
        {"unknown length, a broken row", {100, 800, -1, 1, 1}, 1250, ly::ScanOutcome::kShort, 0},
        {"unknown length, nothing", {100, 800, -1, 1, 1}, 0, ly::ScanOutcome::kEmpty, 0},
    };
    for (const auto& c : cases) {
        ScriptedDevice device(c.format, c.bytes);
        ly::ScannedImage image;
        EXPECT_EQ(ly::ReadScannedImage(device, &image), c.outcome) << c.what;
        // Each accepted case has 100-byte rows, so the size follows from the rows. In every other
        // case the image must stay empty, even when some data was read.
        EXPECT_EQ(image.bytes.size(), c.outcome == ly::ScanOutcome::kOk ? 100u * c.lines : 0u) << c.what;
        if (c.outcome == ly::ScanOutcome::kOk) {
            // For an unknown length the reader must replace the -1 by the rows it counted.
            EXPECT_EQ(image.format.lines, c.lines) << c.what;
        }
        // The reader cancels exactly once whatever the outcome, a complete scan included.
        EXPECT_EQ(device.cancels, 1) << c.what;
    }
}

}  // namespace scanner_test
