/*
 * Checks the stores behind the profile functions. One group of tests runs twice, against the
 * memory store and against the INI file, so both must behave alike; further tests cover the text
 * form of the file, damaged input, failed writes, batches, threads and the file's default place.
 * Values go in through the global functions or the store and are read back, often after the file
 * has been opened anew. The profile in use is shared by the whole process, so tests replace it
 * through scoped objects that put the former one back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/test_support.h"

namespace {

// Reads in binary mode, so line ends are compared exactly as stored. A missing file gives an empty
// text.
std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Installs a fresh store of the parameter's kind as the process profile.
class ProfileBackends : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Install(); }
    bool UsesFile() const { return GetParam(); }
    // The "Halvorn" folder does not exist in a fresh temporary folder, so the first write also has
    // to create it.
    std::string IniPath() const { return (dir_ / "Halvorn" / "Test.ini").string(); }
    void Install() {
        // The old store must go first: emplace evaluates its argument before it destroys the old
        // value, so the new store would otherwise open the file while the old one is still
        // installed.
        store_.reset();
        if (UsesFile())
            store_.emplace(std::make_shared<ly::IniProfileStore>(IniPath()));
        else
            store_.emplace(std::make_shared<ly::MemoryProfileStore>());
    }
    // Reopens the file (the memory double keeps its content).
    void Reopen() {
        if (UsesFile()) Install();
    }
    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // that writes there.
    lytest::TempDir dir_;
    std::optional<ly::ScopedProfileStore> store_;
};

// Each text could break a simple line format: line feeds, equals signs, outer blanks, texts that
// look like a section or a comment, characters of several bytes, and backslashes that must not be
// taken for escapes. The text with a zero inside needs its length of 10, as the constructor would
// otherwise stop after "nul".
const std::string kTrickyStrings[] = {
    "",
    "plain",
    "C:\\Scores\\Song.enf",
    "line one\nline two\r\n",
    "a=b=c",
    "  leading and trailing  ",
    "\tTab",
    "[not a section]",
    "; not a comment",
    "Gro\xC3\x9F \xE2\x99\xAF \xF0\x9D\x84\x9E",
    std::string("nul\0inside", 10),
    "\\x41 \\n literal escapes",
};

TEST_P(ProfileBackends, IntegersRoundTrip) {
    const int values[] = {0, 1, -1, 42, 0x2040, INT_MAX, INT_MIN};
    for (int v : values) ASSERT_TRUE(WriteProfileInt("Settings", std::to_string(v).c_str(), v));
    // The first pass reads from the store that took the writes, the second after Reopen, when the
    // file store has only what reached the disk. The default of 7 is not among the values, so a
    // lost one cannot pass unnoticed.
    for (int pass = 0; pass < 2; ++pass) {
        for (int v : values)
            EXPECT_EQ(GetProfileInt("Settings", std::to_string(v).c_str(), 7), static_cast<unsigned>(v));
        Reopen();
    }
}

TEST_P(ProfileBackends, StringsRoundTrip) {
    int i = 0;
    for (const std::string& s : kTrickyStrings) {
        // The same text takes two ways in. The global function receives a C string and ends at a
        // zero byte, so "nul" is what comes back there; the store takes the text with its length
        // and keeps it whole.
        ASSERT_TRUE(
            WriteProfileString("Recent File List", ("File" + std::to_string(++i)).c_str(), s.c_str()));
        ASSERT_TRUE(ly::GetProfileStore()->WriteValue("Midi Devs", "k" + std::to_string(i), s));
    }
    // Keys may hold any character as well.
    for (const std::string& k : kTrickyStrings)
        if (!k.empty()) {
            // The backslash in the section name is part of the name and has to survive as well.
            ASSERT_TRUE(ly::GetProfileStore()->WriteValue("ControlBars\\DefaultToolBar", k, "v" + k));
        }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        i = 0;
        for (const std::string& s : kTrickyStrings) {
            ++i;
            EXPECT_EQ(GetProfileString("Recent File List", ("File" + std::to_string(i)).c_str(), "x"),
                      std::string(s.c_str()));
            EXPECT_EQ(ly::GetProfileStore()->ReadValue("Midi Devs", "k" + std::to_string(i)), s);
        }
        for (const std::string& k : kTrickyStrings)
            if (!k.empty()) {
                EXPECT_EQ(ly::GetProfileStore()->ReadValue("ControlBars\\DefaultToolBar", k), "v" + k);
            }
        Reopen();
    }
}

TEST_P(ProfileBackends, BinaryRoundTrip) {
    std::vector<std::uint8_t> font(60);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 37 + 5);
    // Holds every byte value once, so an encoding that mishandles a single one is caught.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(WriteProfileBinary("Settings", "2000", font.data(), 60));
    ASSERT_TRUE(WriteProfileBinary("ControlBars", "Palettes", all.data(), 256));
    ASSERT_TRUE(WriteProfileBinary("ControlBars", "Empty", nullptr, 0));
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(GetProfileBinary("Settings", "2000", out));
        EXPECT_EQ(out, font);
        EXPECT_TRUE(GetProfileBinary("ControlBars", "Palettes", out));
        EXPECT_EQ(out, all);
        // A stored value of no bytes is found, which sets it apart from a missing one.
        EXPECT_TRUE(GetProfileBinary("ControlBars", "Empty", out));
        EXPECT_TRUE(out.empty());
        std::uint8_t* data = nullptr;
        unsigned bytes = 0;
        ASSERT_TRUE(GetProfileBinary("Settings", "2000", &data, &bytes));
        ASSERT_EQ(bytes, 60u);
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + bytes), font);
        // This form hands over an array that the caller must free with delete[].
        delete[] data;
        Reopen();
    }
}

TEST_P(ProfileBackends, DefaultsWhenMissingOrUnreadable) {
    EXPECT_EQ(GetProfileInt("Settings", "1A2", 7), 7u);
    EXPECT_EQ(GetProfileInt("Settings", "1A2", -3), static_cast<unsigned>(-3));
    EXPECT_EQ(GetProfileString("Settings", "1A2", "def"), "def");
    EXPECT_EQ(GetProfileString("Settings", "1A2"), "");
    // The vector starts filled and the pointer below starts as something other than null, so the
    // checks prove that a failed read clears them.
    std::vector<std::uint8_t> out{1};
    EXPECT_FALSE(GetProfileBinary("Settings", "1A2", out));
    EXPECT_TRUE(out.empty());
    std::uint8_t* data = reinterpret_cast<std::uint8_t*>(&out);
    unsigned bytes = 9;
    EXPECT_FALSE(GetProfileBinary("Settings", "1A2", &data, &bytes));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);

    // Text that holds no number gives the default; text after the digits is ignored.
    WriteProfileString("Settings", "a", "words");
    // Leading blanks are skipped, and the number ends at the first character that is not a digit.
    WriteProfileString("Settings", "b", "  -12abc");
    WriteProfileString("Settings", "c", "odd");
    EXPECT_EQ(GetProfileInt("Settings", "a", 5), 5u);
    EXPECT_EQ(GetProfileInt("Settings", "b", 5), static_cast<unsigned>(-12));
    // A text that is not in the form used for binary values is refused, not returned as raw
    // characters.
    EXPECT_FALSE(GetProfileBinary("Settings", "c", out));
    // An int can be read as its decimal text.
    WriteProfileInt("Settings", "d", -40);
    EXPECT_EQ(GetProfileString("Settings", "d"), "-40");
}

TEST_P(ProfileBackends, NamesIgnoreCaseAndDeletionWorks) {
    WriteProfileInt("Settings", "1a2", 1);
    WriteProfileInt("SETTINGS", "1A2", 2);
    EXPECT_EQ(GetProfileInt("settings", "1A2", 0), 2u);
    // The second write replaced the value, but the key keeps the spelling it was first written
    // with.
    EXPECT_EQ(ly::GetProfileStore()->Keys("Settings"), std::vector<std::string>{"1a2"});
    WriteProfileInt("Settings", "3", 3);
    // A null value deletes the key, and a null key further down deletes the whole section.
    // Reopening after each shows that the deletion reached the file.
    EXPECT_TRUE(WriteProfileString("Settings", "1A2", nullptr));
    Reopen();
    EXPECT_EQ(GetProfileInt("Settings", "1a2", 0), 0u);
    EXPECT_EQ(GetProfileInt("Settings", "3", 0), 3u);
    EXPECT_TRUE(WriteProfileString("Settings", nullptr, nullptr));
    Reopen();
    EXPECT_EQ(GetProfileInt("Settings", "3", 0), 0u);
    // A value needs a section with a name.
    EXPECT_FALSE(WriteProfileInt(nullptr, "x", 1));
    EXPECT_FALSE(WriteProfileInt("", "x", 1));
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileBackends, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IniFile" : "Memory"; });

// Sections come out sorted, not in the order of writing. Backslashes are doubled and a line feed
// becomes \n. An equals sign in a key, and blanks at either end of a value, are written as hex
// codes, because the reader would otherwise split at the sign and trim the blanks.
TEST(IniProfile, FileFormIsReadableText) {
    lytest::TempDir dir;
    const std::string path = (dir / "p.ini").string();
    ly::IniProfileStore store(path);
    store.WriteValue("Settings", "1A2", "5");
    store.WriteValue("Recent File List", "File1", "C:\\a b\\x.enf");
    store.WriteValue("Settings", "=key", " two\nlines ");
    EXPECT_EQ(Slurp(path),
              "[Recent File List]\n"
              "File1=C:\\\\a b\\\\x.enf\n"
              "\n"
              "[Settings]\n"
              "1A2=5\n"
              "\\x3Dkey=\\x20two\\nlines\\x20\n");
}

TEST(IniProfile, CorruptLinesAreSkipped) {
    lytest::TempDir dir;
    const std::string path = (dir / "p.ini").string();
    // After the byte order mark comes a key before any section. The unclosed "[Settings" opens no
    // section, so "lost" is dropped, as is "x" below the empty name. Unknown, cut-off and dangling
    // escapes lose their line, while the good lines around them survive.
    static const char kText[] =
        "\xEF\xBB\xBForphan=1\n"
        "[Settings\n"
        "lost=1\n"
        "[Settings]\r\n"
        "=novalue\n"
        "bad=\\q\n"
        "cut=\\x4\n"
        "1A2 = 42\r\n"
        "no equals sign\n"
        "\0\0\0\n"
        "; comment=1\n"
        "[]\n"
        "x=y\n"
        "[Midi Devs]\n"
        "InpDevNames=a\\nb\n"
        "trailing=\\";
    // The text holds zero bytes, so its length comes from the array, less the closing zero; a
    // plain C string would end in the middle.
    ASSERT_TRUE(ly::AtomicWriteFile(path, std::string_view(kText, sizeof kText - 1)));
    ly::IniProfileStore store(path);
    EXPECT_EQ(store.Sections(), (std::vector<std::string>{"Midi Devs", "Settings"}));
    store.Parse("\xEF\xBB\xBF[Settings]\n1=2\n");
    EXPECT_EQ(store.ReadValue("Settings", "1"), "2");
    // Parse changed what the store holds and not the file, so reading the file again brings back
    // the earlier content.
    store.Reload();
    EXPECT_EQ(store.Keys("Settings"), std::vector<std::string>{"1A2"});
    EXPECT_EQ(store.ReadValue("Settings", "1A2"), "42");
    EXPECT_EQ(store.Keys("Midi Devs"), std::vector<std::string>{"InpDevNames"});
    EXPECT_EQ(store.ReadValue("Midi Devs", "InpDevNames"), "a\nb");

    // Binary garbage never breaks the reader.
    std::string noise;
    // The factor is odd, so the pattern runs through all 256 byte values before it repeats, 16
    // times in 4096 bytes. Nothing is expected of the result; the reader must just come back.
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
    store.Parse(noise);
    store.Parse("[");
    store.Parse("]=\\");
}

TEST(IniProfile, FailedWriteKeepsTheOldFileAndReportsIt) {
    lytest::TempDir dir;
    const std::string path = (dir / "p.ini").string();
    ly::IniProfileStore store(path);
    ASSERT_TRUE(store.WriteValue("Settings", "1", "old"));
    const std::string before = Slurp(path);
    {
        // Makes the write fail at the last step, where the new file would take the place of the
        // old one. The old file must still be whole at that moment.
        ly::ScopedService<ly::AtomicWriteFailureService> failing(
            [](ly::AtomicWriteStage s) { return s == ly::AtomicWriteStage::Rename; });
        EXPECT_FALSE(store.WriteValue("Settings", "1", "new"));
    }
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(Slurp(path), before);
    // The value stays in force for this session and reaches the file with the next write.
    EXPECT_EQ(store.ReadValue("Settings", "1"), "new");
    // The store already holds this value, so a write must not be skipped as unchanged while the
    // file is behind.
    EXPECT_TRUE(store.WriteValue("Settings", "1", "new"));
    EXPECT_EQ(ly::IniProfileStore(path).ReadValue("Settings", "1"), "new");
}

TEST(IniProfile, BatchWritesOnce) {
    lytest::TempDir dir;
    const std::string path = (dir / "p.ini").string();
    auto store = std::make_shared<ly::IniProfileStore>(path);
    {
        // Holds back saving until it is destroyed at the end of the block, so 20 values cost one
        // write of the file. The check inside the block shows that nothing has reached the disk
        // yet.
        ly::ProfileWriteBatch batch(store);
        for (int i = 0; i < 20; ++i) store->WriteValue("Settings", std::to_string(i), "v");
        EXPECT_FALSE(ly::FileExists(path));
    }
    EXPECT_EQ(ly::IniProfileStore(path).Keys("Settings").size(), 20u);
}

// The threads use separate keys, 0 to 9, 100 to 109, 200 to 209 and 300 to 309, so 40 must remain.
// A write that saved an outdated copy of the section would lose some of them.
TEST(IniProfile, ConcurrentWritersKeepEveryValue) {
    lytest::TempDir dir;
    const std::string path = (dir / "p.ini").string();
    ly::ScopedProfileStore file(std::make_shared<ly::IniProfileStore>(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                std::string key = std::to_string(t * 100 + i);
                WriteProfileInt("Settings", key.c_str(), i);
                GetProfileInt("Settings", key.c_str(), 0);
            }
        });
    for (auto& th : threads) th.join();
    // A new store reads the file itself, so values that exist just in memory do not count.
    EXPECT_EQ(ly::IniProfileStore(path).Keys("Settings").size(), 40u);
}

TEST(IniProfile, DefaultFileLivesInTheUserConfigFolder) {
    lytest::TempDir dir;
    lytest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    // With HOME taken away, the path can come from XDG_CONFIG_HOME alone.
    lytest::ScopedEnv home("HOME", nullptr);
    // A null store leaves none in force, so the functions open the default file.
    ly::ScopedProfileStore iniFile(nullptr);
    ly::SetProfileLocation("Halvorn", "Lyrano Test");
    const std::string expected = (dir / "Halvorn" / "Lyrano Test.ini").string();
    EXPECT_EQ(ly::GetProfileFilePath(), expected);
    ASSERT_TRUE(WriteProfileInt("Settings", "610", 1552));
    EXPECT_TRUE(ly::FileExists(expected));
    struct stat st;
    ASSERT_EQ(stat((dir / "Halvorn").c_str(), &st), 0);
    // The mask removes the file type; what remains gives access to the owner and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A different title opens a different file.
    ly::SetAppTitle("LYCD");
    // The title is the file's name, so the value saved under the other title is not seen until
    // that title returns.
    EXPECT_EQ(GetProfileInt("Settings", "610", 0), 0u);
    ly::SetAppTitle("Lyrano Test");
    EXPECT_EQ(GetProfileInt("Settings", "610", 0), 1552u);

    // Without the first variable, the folder is ".config" below HOME.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(ly::GetUserConfigFolder(), (dir / ".config").string());
    // The location belongs to the whole process and would otherwise carry over into later tests.
    ly::SetProfileLocation("", "");
}

TEST(MemoryProfile, ScopedDoubleIsTheProcessProfile) {
    const auto before = ly::GetProfileStore();
    {
        ly::ScopedMemoryProfile profile;
        ASSERT_TRUE(WriteProfileString("Midi Devs", "OutDevNames", "Synth\nPort 2"));
        EXPECT_EQ(profile.store().ReadValue("midi devs", "outdevnames"), "Synth\nPort 2");
        EXPECT_EQ(profile.store().Sections(), std::vector<std::string>{"Midi Devs"});
    }
    // Compares the pointers: the same store is back, not an equal one.
    EXPECT_EQ(ly::GetProfileStore(), before);
}

}  // namespace
