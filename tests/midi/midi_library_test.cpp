// Loading and binding the timer library, the wrappers without it, and the command words.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "operations/properties.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "platform/profile.h"

namespace {

// A stand-in library whose InitializeDll answers as told and whose calls are counted.
struct Fake {
    // The entries are plain functions without an object, so what they answer and what they count
    // is kept in statics, shared by every Fake.
    static inline int initAnswer = 1;
    static inline int initCalls = 0;
    static inline int beforeFreeCalls = 0;
    static inline std::vector<std::pair<DWORD, DWORD>> messages;

    // The comma operator counts the call first and then yields the answer the test asked for.
    static int InitializeDll(HWND) { return ++initCalls, initAnswer; }
    static void BeforeFreeDll() { ++beforeFreeCalls; }
    static int MidiMessage(DWORD word, DWORD arg) { return messages.emplace_back(word, arg), 1; }

    // Registers "FakeTimer" with InitializeDll (when WITHINIT), BeforeFreeDll and MidiMessage.
    explicit Fake(int answer, bool withInit = true) {
        initAnswer = answer;
        // The statics outlive each Fake, so they start over here; otherwise the counts of a former
        // test or loop pass would show up in the next one.
        initCalls = beforeFreeCalls = 0;
        messages.clear();
        std::map<std::string, void*> procs = {{"BeforeFreeDll", reinterpret_cast<void*>(&BeforeFreeDll)},
                                              {"MidiMessage", reinterpret_cast<void*>(&MidiMessage)}};
        // Leaving this entry out gives a library that can be loaded but not initialized, which
        // LoadMidiLibrary has to refuse as well.
        if (withInit) procs["InitializeDll"] = reinterpret_cast<void*>(&InitializeDll);
        ly::RegisterInProcessLibrary("FakeTimer", procs);
    }
    // Freeing comes before unregistering, because it still calls BeforeFreeDll through the
    // registered entries.
    ~Fake() {
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary("FakeTimer");
    }
};

class MidiLibraryTest : public ::testing::Test {
protected:
    // The loaded library is global state. Freeing it here keeps a test that stops at a failed
    // ASSERT from handing it on to the next one; a second free does nothing.
    void TearDown() override { FreeMidiLibrary(); }
    ly::MessageTarget window;
    ly::ScriptedInteractions script;
};

TEST_F(MidiLibraryTest, TheLibraryExportsEveryEntry) {
    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd())) << ly::GetLastLibraryError();
    EXPECT_TRUE(IsMidiLibraryLoaded());
    // The entry name is printed on failure, since the index alone would not tell which export is
    // missing.
    for (int i = 0; i < kMidiLibraryEntryCount; ++i)
        EXPECT_TRUE(IsMidiLibraryEntryBound(i)) << kMidiLibraryEntries[i];
    EXPECT_TRUE(script.Records().empty());
    // A working library: a buffer holds a record.
    LY5BUFFER buffer = timerlib::AllocCircularBuffer(4096);
    ASSERT_NE(buffer, nullptr);
    // A new buffer of 4096 must have room, so the zero here is a real answer: without the library
    // the same wrapper answers 1.
    EXPECT_EQ(timerlib::IsBufFull(buffer), 0);
    const ly5TimerEvent record{0, 0, 0, 7, 0};
    EXPECT_EQ(timerlib::PutEvent(buffer, &record), 1);
    EXPECT_EQ(timerlib::GetLastPutTime(buffer), 0u);
    EXPECT_EQ(timerlib::FreeCircularBuffer(buffer), 1);
    // Freeing must clear both the loaded state and the module handle, as later code may ask for
    // either.
    FreeMidiLibrary();
    EXPECT_FALSE(IsMidiLibraryLoaded());
    EXPECT_EQ(GetMidiLibraryModule(), nullptr);
}

TEST_F(MidiLibraryTest, WithoutTheLibraryOneMessageAndEveryWrapperAnswersZero) {
    // The name is given in its Windows form. The message below shows the platform's form, so
    // "ly5TimerMissing.dll" turns into "libly5TimerMissing.so".
    EXPECT_FALSE(LoadMidiLibrary(window.GetSafeHwnd(), "ly5TimerMissing.dll"));
    EXPECT_FALSE(IsMidiLibraryLoaded());
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "Failed to load midi library (libly5TimerMissing.so). Playback and recording will not be possible.");
    // The mask leaves just the button bits, so an icon flag in the type does not matter here.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));

    ly5TimerEvent record{};
    // A made-up address that is not null, so the zeros below cannot come from a null argument. No
    // wrapper may read through it while the library is absent.
    LY5BUFFER buffer = reinterpret_cast<LY5BUFFER>(0x40);
    HWND hwnd = window.GetSafeHwnd();
    EXPECT_EQ(timerlib::AllocCircularBuffer(4096), nullptr);
    // This one answers 1 instead of 0: a caller that asks for room before putting an event must
    // find none.
    EXPECT_EQ(timerlib::IsBufFull(buffer), 1);
    // Every wrapper here answers 0 without a library. GetLastPutTime is cast because a braced list
    // of int takes no narrowing conversion.
    const int answers[] = {
        timerlib::ClearCircularBuffer(buffer),
        timerlib::FreeCircularBuffer(buffer),
        timerlib::PutEvent(buffer, &record),
        timerlib::GetEvent(buffer, &record),
        timerlib::CBufSetDir(buffer, -1),
        static_cast<int>(timerlib::GetLastPutTime(buffer)),
        timerlib::StartTimer(1, 2000, 500, -1, 0, hwnd, buffer, 0, 1),
        timerlib::SetTimerData(1, 2000, 500, -1, 0, hwnd, buffer, 0, 1),
        timerlib::StopTimer(),
        timerlib::StartRecord(1, hwnd, buffer, buffer, 0, -1, 0, 1),
        timerlib::StopRecord(),
        timerlib::EnableSound(1),
        timerlib::DisableSound(),
        timerlib::StartEcho(1, 1),
        timerlib::StopEcho(),
        timerlib::MidiMessage(0x643C90, 1),
        timerlib::GoToTime(0, hwnd, buffer, 0),
        timerlib::SetPending_WM_PERIOD(buffer, 0),
        timerlib::SetPending_WM_TAKENEVENT(buffer, 0),
        timerlib::SetPending_WM_INPUTEVENT(buffer, 0),
    };
    for (int answer : answers) EXPECT_EQ(answer, 0);
    // These senders return nothing, so the test can only see that they run without a library and
    // add no record to the script.
    SendPortLevels(1, 0xCCCC, 0xCCCC);
    SendRecordOptionWords(6, 3);
    FreeMidiLibrary();
    // Counts records of every kind, not just message boxes: the failed load stays the only thing
    // the user hears of.
    EXPECT_EQ(script.Records().size(), 1u);
}

TEST_F(MidiLibraryTest, InitializeDllRefusingUnloadsTheLibrarySilently) {
    struct Case {
        int answer;
        bool withInit;
    };
    // Only the answer 1 counts as success, so 0, 2 and -1 are all refused, although two of them
    // are nonzero. The last case would answer 1 but has no InitializeDll to ask.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{-1, true}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.withInit ? "" : " without InitializeDll"));
        Fake fake(c.answer, c.withInit);
        EXPECT_FALSE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeTimer"));
        EXPECT_FALSE(IsMidiLibraryLoaded());
        EXPECT_EQ(Fake::initCalls, c.withInit ? 1 : 0);
        // The entry exists in the Fake, yet the wrapper must not reach it after a refused load;
        // the empty message list below confirms it.
        EXPECT_EQ(timerlib::MidiMessage(1, 2), 0);
        EXPECT_TRUE(Fake::messages.empty());
        // Nothing holds the library any more.
        HMODULE again = LoadLibrary("FakeTimer");
        // This LoadLibrary takes one reference itself. A count of 2 would mean that the refused
        // load had kept its own.
        EXPECT_EQ(ly::GetLibraryLoadCount(again), 1);
        // Gives back the reference taken for the count, before the Fake unregisters the name at
        // the end of the pass.
        FreeLibrary(again);
    }
    // A refusal shows no message box, unlike a library that cannot be found.
    EXPECT_TRUE(script.Records().empty());
}

TEST_F(MidiLibraryTest, MissingEntriesAnswerZeroAndFreeingCallsBeforeFreeDll) {
    Fake fake(1);
    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeTimer"));
    EXPECT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeTimer"));  // once only
    // The second load reports success from the existing state and does not run InitializeDll
    // again.
    EXPECT_EQ(Fake::initCalls, 1);
    // The Fake has no buffer or timer entries. A missing entry falls back on its own, to the same
    // answers as without a library: 1 for IsBufFull, 0 for StopTimer.
    EXPECT_EQ(timerlib::IsBufFull(nullptr), 1);
    EXPECT_EQ(timerlib::StopTimer(), 0);
    // This entry exists, so the 1 comes from the Fake itself.
    EXPECT_EQ(timerlib::MidiMessage(0x643C90, 2), 1);
    FreeMidiLibrary();
    EXPECT_EQ(Fake::beforeFreeCalls, 1);
    // After freeing, the wrapper no longer calls into the library, so this message is not in the
    // list compared at the end.
    EXPECT_EQ(timerlib::MidiMessage(0x643C90, 2), 0);
    // Freeing twice must not call BeforeFreeDll twice.
    FreeMidiLibrary();
    EXPECT_EQ(Fake::beforeFreeCalls, 1);
    EXPECT_EQ(Fake::messages, (std::vector<std::pair<DWORD, DWORD>>{{0x643C90, 2}}));
}

// While the timer library is loaded, the device list is its own; freeing it brings the former
// list back. A library without a device table leaves the list alone.
TEST_F(MidiLibraryTest, TheLoadedLibrarysDevicesAreTheDeviceList) {
    ly::MidiDeviceInfo former;
    former.name = "Former Port";
    ly::ScopedService<ly::MidiDeviceSourceService> devices(std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{former}, std::vector<ly::MidiDeviceInfo>{}));
    {
        // The Fake exports no device table, so the counts stay those of the former list: one
        // output and no input.
        Fake fake(1);
        ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeTimer"));
        EXPECT_EQ(midiOutGetNumDevs(), 1u);
        EXPECT_EQ(midiInGetNumDevs(), 0u);
    }

    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd())) << ly::GetLastLibraryError();
    MIDIOUTCAPSA out{};
    // With a SoundFont installed the synth comes first, with levels of its own.
    if (midiOutGetNumDevs() > 0 && midiOutGetDevCapsA(0, &out, sizeof out) == MMSYSERR_NOERROR &&
        std::string(out.szPname) == "Lyrano Software Synth") {
        EXPECT_EQ(out.wTechnology, MOD_SWSYNTH);
        EXPECT_EQ(out.dwSupport, static_cast<DWORD>(MIDICAPS_VOLUME | MIDICAPS_LRVOLUME));
        EXPECT_EQ(out.wChannelMask, 0xFFFF);
    }
    // The test control is fetched by name from the loaded module and is used only until the
    // library is freed.
    auto control = reinterpret_cast<PFN_ly5TimerTestControl>(
        GetProcAddress(GetMidiLibraryModule(), "ly5TimerTestControl"));
    ASSERT_NE(control, nullptr);
    // Asks for three outputs and two inputs. They are numbered from 0, so the last ones are "Test
    // Output 2" and "Test Input 1".
    ASSERT_EQ(control()->UseFakeDevices(3, 2), 1);
    EXPECT_EQ(midiOutGetNumDevs(), 3u);
    EXPECT_EQ(midiInGetNumDevs(), 2u);
    // Cleared so that values left from the synth query above cannot pass for the answer of this
    // one.
    out = {};
    ASSERT_EQ(midiOutGetDevCapsA(2, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Test Output 2");
    EXPECT_EQ(out.wTechnology, MOD_MIDIPORT);
    EXPECT_EQ(out.wChannelMask, 0xFFFF);
    EXPECT_EQ(out.dwSupport, 0u);
    // Three devices have the indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(midiOutGetDevCapsA(3, &out, sizeof out), MMSYSERR_BADDEVICEID);
    MIDIINCAPSA in{};
    ASSERT_EQ(midiInGetDevCapsA(1, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, "Test Input 1");
    EXPECT_EQ(midiInGetDevCapsA(2, &in, sizeof in), MMSYSERR_BADDEVICEID);

    FreeMidiLibrary();
    // The former list is back with its one output, not the three of the library.
    ASSERT_EQ(midiOutGetNumDevs(), 1u);
    ASSERT_EQ(midiOutGetDevCapsA(0, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Former Port");
    EXPECT_EQ(midiInGetNumDevs(), 0u);
}

TEST(CommandWords, PackersAndPortsAsTheTableGivesThem) {
    struct Case {
        const char* what;
        DWORD word;
        DWORD expected;
    };
    // The command is the top byte and the arguments fill the 24 bits below. A 16-bit value sits 8
    // bits up: 42 is 0x2A and gives 0x8E002A00. In the 12-bit forms a negative value is cut to
    // two's complement, so -3 becomes 0xFFD and -24 becomes 0xFE8. A port keeps 7 bits (0x85
    // becomes 5) and a channel 4 (0x13 becomes 3). Keyboard input replaces the channel of the
    // message: status 0x92 goes out as 0x99.
    const Case cases[] = {
        {"0x88 at 120 ticks per quarter", TimeBaseCommand(120), 0x8801E000},
        {"PackCommandWord keeps 24 bits", PackCommandWord(0x89, 0x1234567), 0x89234567},
        {"tempo", TempoCommand(500000), 0x8907A120},
        {"PackCommand16", PackCommand16(0x8E, 42), 0x8E002A00},
        {"PackCommand16 keeps 16 bits", PackCommand16(0x8A, 0x12345), 0x8A234500},
        {"PackPortCommand", PackPortCommand(0x83, 3, 0xCCCC), 0x8303CCCC},
        {"PackPortCommand masks port and value", PackPortCommand(0x84, 0x85, 0x1FFFF), 0x8405FFFF},
        {"PackChannelCommand, negative value", PackChannelCommand(0x82, 2, 5, -3), 0x82025FFD},
        {"PackChannelCommand masks the channel", PackChannelCommand(0x81, 1, 0x13, 0x86), 0x81013086},
        {"PackPortCommand12", PackPortCommand12(0x82, 0xFFF, -24), 0x82FFFFE8},
        {"general transposition", GeneralTranspositionCommand(-24), 0x82FFFFE8},
        {"channel transposition", ChannelTranspositionCommand(1, 0, 12), 0x8201000C},
        {"PackPortChannelKey", static_cast<DWORD>(PackPortChannelKey(3, 9)), 0x39},
        {"PackPortChannelKey masks", static_cast<DWORD>(PackPortChannelKey(0x81, 0x1A)), 0x1A},
        {"instrument moved", MoveChannelCommand(1, 2, 3, 9), 0x9C012039},
        {"balance", BalanceCommand(80, 100), 0x9D050064},
        {"time signature 6/8", TimeSignatureCommand(6, 3), 0x93060300},
        {"jump", JumpCommand(1920), 0x96000780},
        {"keyboard note-on on channel 9", KeyboardInputCommand(0x643C92), 0x9E643C99},
        {"keyboard note-off on channel 9", KeyboardInputCommand(0x003C80), 0x9E003C89},
        {"channel state", ChannelStateCommand(1, 0, 0x86), 0x81010086},
        {"reset", ResetCommand(), 0x98000000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.word, c.expected) << c.what;

    struct Port {
        int device;
        int port;
        DWORD mask;
    };
    // The port is the device plus one, and the mask has the bit of that number: device 5 is port
    // 6, mask 0x40. Device -1 takes port 0, and device 30 takes bit 31, the last one.
    for (const Port& p : {Port{-1, 0, 1}, Port{0, 1, 2}, Port{5, 6, 0x40}, Port{30, 31, 0x80000000}}) {
        EXPECT_EQ(PortNumber(p.device), p.port) << p.device;
        EXPECT_EQ(PortMaskBit(p.device), p.mask) << p.device;
        EXPECT_EQ(PortMaskOf(p.device), p.mask) << p.device;
        EXPECT_TRUE(PortMaskHas(p.device, p.mask)) << p.device;
        // Another bit set in the mask must not disturb the answer.
        EXPECT_TRUE(PortBitIsSet(p.device, p.mask | 0x10)) << p.device;
        // With every bit but its own set, the device must still count as absent.
        EXPECT_FALSE(PortMaskHas(p.device, ~p.mask)) << p.device;
    }
    // A device past the 32 bits has no bit (and is never taken for bit 0).
    EXPECT_EQ(PortMaskBit(31), 0u);
    EXPECT_FALSE(PortMaskHas(31, 0xFFFFFFFF));
    // Device -2 would be port -1, below the first bit, so it gets no bit either.
    EXPECT_EQ(PortMaskBit(-2), 0u);
}

TEST(CommandWords, SendersPassTheirWordsToMidiMessage) {
    ly::MessageTarget window;
    Fake fake(1);
    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeTimer"));
    // One call sends three words: the two levels under 0x83 and 0x84, then a percentage under
    // 0x85. 0xCCCC is 80 percent of 0xFFFF, hence 0x50; the full level in the next call gives
    // 0x64, that is 100.
    SendPortLevels(2, 0xCCCC, 0x8000);
    SendPortLevels(3, 0x1FFFF, 0);  // levels past 16 bits are full
    SendRecordOptionWords(6, 3);
    // Both arguments are cut to their fields: 255 becomes port 0x7F and channel 0xF, which gives
    // 0x977FF000.
    SendRecordThruTarget(255, 255);
    SendRecordThruTarget(1, 9);
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {0x8302CCCC, 0}, {0x84028000, 0}, {0x85020050, 0}, {0x8303FFFF, 0}, {0x84030000, 0},
        {0x85030064, 0}, {0x91000600, 0}, {0x92000300, 0}, {0x977FF000, 0}, {0x97019000, 0},
    };
    // Compares the order as well as the words; the second argument of MidiMessage is 0 in each of
    // them.
    EXPECT_EQ(Fake::messages, expected);
}

// The PC-keyboard note map reads its keys from the program settings and takes key messages only
// while note input is on.
TEST(KeyboardNoteMap, ReadsItsKeysAndTakesKeysOnlyWhileNoteInputIsOn) {
    IPropertiesOwner settings;
    settings.NewSettingSet();
    // The key of note n is setting 1301 + n, so 1428 is note 127, the last one.
    settings.AddDwordItem(1301, false, 'Z');
    settings.AddDwordItem(1301 + 60, false, 'Q');
    settings.AddDwordItem(1428, false, 'P');
    ly::ScopedService<ly::ProgramSettingsService> guard(&settings);
    CMidiKeyboardMap* map = GetKeyboardNoteMap();
    ASSERT_NE(map, nullptr);
    // The map is made once and then shared; a second call returns the same object.
    EXPECT_EQ(GetKeyboardNoteMap(), map);
    EXPECT_EQ(map->GetKey(0), static_cast<DWORD>('Z'));
    EXPECT_EQ(map->GetKey(60), static_cast<DWORD>('Q'));
    EXPECT_EQ(map->GetKey(127), static_cast<DWORD>('P'));
    // Note 1 has no setting item here and reads as 0, no key.
    EXPECT_EQ(map->GetKey(1), 0u);

    MSG down{nullptr, WM_KEYDOWN, 'Q', 0, 0};
    MSG up{nullptr, WM_KEYUP, 'Q', 0, 0};
    MSG space{nullptr, WM_KEYDOWN, VK_SPACE, 0, 0};
    MSG character{nullptr, WM_CHAR, 'q', 0, 0};
    // A new map starts switched off, so it lets the key of note 60 pass to the program.
    EXPECT_FALSE(map->IsEnabled());
    EXPECT_FALSE(map->PreTranslate(&down));
    EXPECT_FALSE(map->PreTranslate(&up));
    map->Enable(true);
    EXPECT_TRUE(map->PreTranslate(&down));
    EXPECT_TRUE(map->PreTranslate(&up));
    // Space belongs to no note in these settings, so it passes even while note input is on.
    EXPECT_FALSE(map->PreTranslate(&space));
    // Only key-down and key-up messages are taken; the character message of the same key goes
    // through.
    EXPECT_FALSE(map->PreTranslate(&character));
    // Deleting the map clears the shared instance, so a later test gets a new one that reads its
    // own settings.
    delete map;
    EXPECT_EQ(CMidiKeyboardMap::Instance(), nullptr);
}

TEST(PlaybackWindow, TakesTheTimerLibrarysMessages) {
    CMidiPlayback* playback = GetMidiPlayback();
    ASSERT_NE(playback, nullptr);
    // The playback window is a single shared object; asking again must not create another.
    EXPECT_EQ(GetMidiPlayback(), playback);
    EXPECT_TRUE(::IsWindow(playback->GetSafeHwnd()));
    EXPECT_FALSE(playback->IsWindowVisible());
    CString title;
    playback->GetWindowText(title);
    EXPECT_EQ(title, "MidiPlaybackWnd");
    // Messages the playback window handles itself; true tells the caller to pass them no further.
    for (UINT message : {0x506u, 0x507u, 0x508u, 0x509u, 0x50Bu}) {
        MSG msg{playback->GetSafeHwnd(), message, 0, 0, 0};
        EXPECT_TRUE(playback->PreTranslateMessage(&msg)) << message;
    }
    // 0x505 lies just below the handled messages and 0x50A is a gap among them, so a plain range
    // check would fail here.
    for (UINT message : {0x505u, 0x50Au, static_cast<UINT>(WM_TIMER)}) {
        MSG msg{playback->GetSafeHwnd(), message, 0, 0, 0};
        EXPECT_FALSE(playback->PreTranslateMessage(&msg)) << message;
    }
    EXPECT_FALSE(playback->IsPlaying());
    // Stop must also be accepted when nothing is playing.
    playback->Stop();
    delete playback;
    EXPECT_EQ(CMidiPlayback::Instance(), nullptr);
}

// A lost device is reported once by its name, however often the library says so, until
// playback stops.
TEST(PlaybackWindow, ReportsALostDeviceOnceByName) {
    auto device = [](const char* name) {
        ly::MidiDeviceInfo info;
        info.name = name;
        return info;
    };
    ly::ScopedService<ly::MidiDeviceSourceService> devices(std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{device("Synth A"), device("Port B")},
        std::vector<ly::MidiDeviceInfo>{device("Keyboard")}));
    // A port manager left by an earlier test could still hold other devices. Deleting a null
    // pointer does nothing, so this works without one too.
    delete CMidiPortManager::Instance();
    ly::ScriptedInteractions script;
    CMidiPlayback* playback = GetMidiPlayback();
    ASSERT_NE(playback, nullptr);
    // The wParam tells the direction, 0 for output and 1 for input, and the lParam is the device
    // index: output 1 is "Port B", input 0 is "Keyboard".
    MSG output{playback->GetSafeHwnd(), 0x50C, 0, 1, 0};
    MSG input{playback->GetSafeHwnd(), 0x50C, 1, 0, 0};
    EXPECT_TRUE(playback->PreTranslateMessage(&output));
    // The repeated message is still taken, but it must not open another box.
    EXPECT_TRUE(playback->PreTranslateMessage(&output));
    EXPECT_TRUE(playback->PreTranslateMessage(&input));
    EXPECT_TRUE(playback->PreTranslateMessage(&input));
    auto boxes = script.Records("MessageBox");
    // Four messages give two boxes. Output and input are remembered apart, so the loss of one does
    // not silence the other.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "The MIDI device \"Port B\" is no longer available. Playback goes on without it.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text,
              "The MIDI device \"Keyboard\" is no longer available. Playback goes on without it.");
    // Stopping forgets which devices were reported, so the same output message brings a third box.
    playback->Stop();
    EXPECT_TRUE(playback->PreTranslateMessage(&output));
    EXPECT_EQ(script.Records("MessageBox").size(), 3u);
    delete playback;
}

// MIDI thru starts at start-up only when its setting is on and the port manager exists.
struct EchoLibrary {
    static inline int echoes = 0;
    static inline DWORD inputs = 0, outputs = 0;
    static int InitializeDll(HWND) { return 1; }
    // Keeps the masks of the last call, so the test can see how the inputs were renumbered on the
    // way.
    static int StartEcho(DWORD in, DWORD out) {
        inputs = in;
        outputs = out;
        return ++echoes, 1;
    }
    EchoLibrary() {
        echoes = 0;
        ly::RegisterInProcessLibrary("FakeEchoTimer",
                                     {{"InitializeDll", reinterpret_cast<void*>(&InitializeDll)},
                                      {"StartEcho", reinterpret_cast<void*>(&StartEcho)}});
    }
    ~EchoLibrary() {
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary("FakeEchoTimer");
    }
};

TEST(MidiThru, StartsWhenItsSettingIsOnAndThePortManagerExists) {
    EchoLibrary library;
    ly::MessageTarget window;
    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "FakeEchoTimer"));
    IPropertiesOwner settings;
    settings.NewSettingSet();
    settings.AddBoolItem(1429, false, false);
    ly::ScopedService<ly::ProgramSettingsService> guard(&settings);
    // The second call below needs the setting on and no port manager, whatever earlier tests left
    // behind.
    delete CMidiPortManager::Instance();
    // True although nothing starts: having nothing to do is not a failure.
    EXPECT_TRUE(StartEchoIfEnabled());  // off
    settings.SetSettingBool(1429, true);
    EXPECT_TRUE(StartEchoIfEnabled());  // no port manager
    EXPECT_EQ(EchoLibrary::echoes, 0);
    // Inputs Keys (device 0, bit 1) and Pads (device 1, bit 2); Pads chosen before. The library
    // numbers inputs from bit 0.
    ly::ScopedMemoryProfile profile;
    // The choice must be in the profile before the port manager is made, as its input mask is
    // checked right after creation.
    WriteProfileString("Midi Devs", "InpDevNames", "Pads\n");
    ly::ScopedService<ly::MidiDeviceSourceService> devices(std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{{"Synth"}}, std::vector<ly::MidiDeviceInfo>{{"Keys"}, {"Pads"}}));
    CMidiPortManager* ports = GetMidiPortManager();
    ASSERT_NE(ports, nullptr);
    // Pads is device 1, so it is port 2 and bit 2, which is 0x4.
    EXPECT_EQ(ports->GetInputMask(), 0x4u);
    EXPECT_TRUE(StartEchoIfEnabled());
    EXPECT_EQ(EchoLibrary::echoes, 1);
    // The library has no bit for port 0 among its inputs, so the mask moves down by one: 0x4
    // becomes 0x2.
    EXPECT_EQ(EchoLibrary::inputs, 0x2u);
    EXPECT_EQ(EchoLibrary::outputs, 0x1u);
    // The port manager is a shared object; it goes while its device list is still in service, and
    // later tests do not find it.
    delete ports;
}

}  // namespace
