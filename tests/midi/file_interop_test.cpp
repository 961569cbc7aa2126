#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midifilereader.h"
#include "midi/model/midifilewriter.h"
#include "midi_fixture.h"
#include "smf_bytes.h"

using miditest::Document;

namespace {

namespace fs = std::filesystem;
using miditest::Bytes;
using miditest::Track;

const char* kPython = "/usr/bin/python3";

bool HaveMido() {
    return fs::exists(kPython) &&
           std::system((std::string(kPython) + " -c 'import mido' 2>/dev/null").c_str()) == 0;
}

// What the other library prints for the given arguments, line by line.
std::vector<std::string> RunOther(const std::string& arguments) {
    const std::string script = std::string(LYRANO_SOURCE_DIR) + "/tests/midi/data/mido_dump.py";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen((std::string(kPython) + " " + script + " " + arguments + " 2>&1").c_str(), "r"), pclose);
    std::vector<std::string> lines;
    std::array<char, 512> buffer{};
    while (pipe && fgets(buffer.data(), int(buffer.size()), pipe.get())) {
        std::string line(buffer.data());
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Save(const Bytes& file, const std::string& name) {
    // Named per process: test runs of other build trees share the temp folder.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// The lines the other library prints for a file: its header first, then the messages sorted.
std::vector<std::string> OtherReading(const Bytes& file) {
    const std::string path = Save(file, "interop.mid");
    std::vector<std::string> lines = RunOther(path);
    if (lines.size() > 1) std::sort(lines.begin() + 1, lines.end());
    std::remove(path.c_str());
    return lines;
}

Bytes Written(const Bytes& file) {
    Document doc;
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    EXPECT_TRUE(reader.Read(&doc.midi));
    CMidiFileWriter writer(&doc.midi);
    EXPECT_TRUE(writer.Build(false));
    return writer.GetBytes();
}

// A file written here reads in the other library as the file it came from: the same events at
// the same ticks in the same tracks.
TEST(MidiFileInterop, AnotherLibraryReadsWhatWeWrite) {
    if (!HaveMido()) GTEST_SKIP() << "python3-mido is not installed";
    const Bytes conductor{0x00, 0xFF, 0x03, 0x04, 'S',  'o',  'n',  'g',  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                          0x20, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0x02,
                          0x00, 0x82, 0x68, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes melody{0x00, 0xC0, 0x28, 0x00, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C, 0x64, 0x00,
                       0xB0, 0x07, 0x50, 0x3C, 0xE0, 0x10, 0x48, 0x00, 0xD0, 0x30, 0x00, 0xA0,
                       0x3C, 0x20, 0x0C, 0x90, 0x40, 0x50, 0x81, 0x48, 0x80, 0x40, 0x50, 0x00,
                       0xFF, 0x05, 0x02, 'l',  'a',  0x83, 0x60, 0xFF, 0x2F, 0x00};
    const Bytes drums{0x0A, 0xF0, 0x03, 0x43, 0x10, 0xF7, 0x00, 0x99, 0x24, 0x7F, 0x3C, 0x89, 0x24,
                      0x7F, 0x00, 0xFF, 0x01, 0x03, 'e',  'n',  'd',  0x00, 0xFF, 0x2F, 0x00};
    const Bytes file =
        miditest::Cat({miditest::Header(1, 3, 120), Track(conductor), Track(melody), Track(drums)});
    const std::vector<std::string> original = OtherReading(file);
    ASSERT_GT(original.size(), 20u) << (original.empty() ? "" : original.front());
    EXPECT_EQ(original.front(), "format 1 division 120 tracks 3");
    EXPECT_EQ(OtherReading(Written(file)), original);
}

// Every file of the collection that reads here is written so that the other library reads it.
TEST(MidiFileInterop, AnotherLibraryReadsEveryFileWeWriteBack) {
    if (!HaveMido()) GTEST_SKIP() << "python3-mido is not installed";
    const fs::path folder = fs::path(LYRANO_SOURCE_DIR) / "tests" / "midi" / "data" / "edge-cases";
    int checked = 0;
    std::string arguments = "--headers";
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".mid") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), {});
        Document doc;
        CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
        if (!reader.Read(&doc.midi)) continue;
        CMidiFileWriter writer(&doc.midi);
        ASSERT_TRUE(writer.Build(false));
        paths.push_back(Save(writer.GetBytes(), "interop-" + std::to_string(checked++) + ".mid"));
        arguments += " " + paths.back();
    }
    const std::vector<std::string> headers = RunOther(arguments);
    EXPECT_EQ(headers.size(), paths.size());
    for (const std::string& line : headers)
        EXPECT_TRUE(line.rfind("format 1 division ", 0) == 0 || line.rfind("format 0 division ", 0) == 0)
            << line;
    for (const std::string& path : paths) std::remove(path.c_str());
    EXPECT_GT(checked, 40);
}

}  // namespace
