// The CD writer's main window over a fake burner: the track list (add, move, remove, sort),
// scores and MIDI files rendered to WAVE, the drives and the disc, burning and erasing with the
// burner's events, and Break.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cdwriter/directx_probe.h"
#include "cdwriter/lycd_app.h"
#include "cdwriter/lycd_main_dlg.h"
#include "cdwriter/lycd_msg_dlg.h"
#include "cdwriter/lycd_resources.h"
#include "cdwriter/lycd_track.h"
#include "platform/cdkit/fake_burner.h"
#include "platform/cdkit/midi_length.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/propsheet.h"
#include "tests/support/test_support.h"

namespace main_dialog_test {

namespace fs = std::filesystem;

// Runs the real main window modally over a fake burner, with each test's body called from inside
// the open dialog, and checks the list, texts and buttons there. Rig installs the burner factory,
// resets the shared app flags and empties a work folder; its Open builds a window, runs the body
// and closes the window with Escape. Dialogs and message boxes raised by the code under test
// block, so their answers are queued in the script before the call that raises them, in the order
// they will appear. The fake reports progress and errors only when a test tells it to, and the
// window has reacted by the time that call returns. The last tests go below the window, to the
// MIDI converter library and the length reader.
std::string Data(const char* name) { return std::string(LYRANO_SOURCE_DIR) + "/tests/cdwriter/data/" + name; }

// A format-0 MIDI file: one note of SECONDS at 120 beats a minute (480 ticks a beat).
std::string WriteMidi(const fs::path& path, int seconds) {
    // 480 ticks a beat at two beats a second make 960 ticks a second, so 2 seconds are 1920 ticks.
    // The file carries no tempo event and so relies on the MIDI default of 120 beats a minute.
    const int ticks = seconds * 960;
    // The length is passed because the data starts with a zero byte, which would otherwise end the
    // string at once. The bytes are a delta time of 0 and a note-on for key 0x3c.
    std::string track = std::string("\x00\x90\x3c\x64", 4);
    // The note's length as a variable-length number.
    std::string delta;
    // The lowest seven bits go last and carry no continuation bit; the higher groups are put in
    // front of them with 0x80 set. 1920 is 0x780: the low group is 0 and the next is 15, giving
    // the bytes 8F 00.
    delta.insert(delta.begin(), static_cast<char>(ticks & 0x7f));
    for (int v = ticks >> 7; v; v >>= 7) delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7f)));
    // The note-off comes after the delta, then a delta of 0 and the end-of-track event. Its seven
    // bytes include zeros, hence the explicit length.
    track += delta + std::string("\x80\x3c\x40\x00\xff\x2f\x00", 7);
    // Fourteen header bytes: a body length of 6, format 0, one track, and the division 0x01E0,
    // which is 480.
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14) + "MTrk";
    // The chunk length is taken only once the track is complete, and is written high byte first.
    // For two seconds it is 4 + 2 + 7 = 13, so 00 00 00 0D.
    const auto n = static_cast<std::uint32_t>(track.size());
    file += std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
    file += track;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the path is returned.
    std::ofstream(path, std::ios::binary) << file;
    return path.string();
}

// Sets up one test. The factory override is global and points back into this object, so only one
// Rig may be alive at a time. FAKE is a borrowed pointer to the burner made last; it is null until
// a window has asked for one and must not be used after that burner is destroyed.
struct Rig {
    ly::ScriptedInteractions script;
    CFakeBurner* fake = nullptr;
    fs::path dir;

    // The installed factory captures this object; left in place, it would be called with a
    // dangling pointer by a later window.
    ~Rig() { BurnerFactoryOverride() = nullptr; }
    explicit Rig(int drives = 1) : dir(lytest::OutputDir() / "cd_main") {
        // DRIVES is captured by value because the factory runs after the constructor has returned.
        // With 0 the window still gets a burner, only one without drives.
        BurnerFactoryOverride() = [this, drives] {
            auto burner = std::make_unique<CFakeBurner>();
            for (int i = 0; i < drives; ++i) {
                burner->drives.emplace_back();
                burner->drives.back().product = "Writer " + std::to_string(i + 1);
            }
            // The pointer is taken before the move below, which leaves the local owner empty.
            fake = burner.get();
            return std::unique_ptr<CNCTAudioBurner>(std::move(burner));
        };
        // Every Rig uses the same folder, so files of an earlier test are cleared first; otherwise
        // they could turn up in a scan or trigger a question about replacing a file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The app object outlives the test, and tests change these flags: the duplicate test, for
        // one, leaves its hint switched off. Setting them here keeps each test independent of the
        // order of running.
        CLYCDApp& app = LycdApp();
        app.ShowDuplicateHint = 1;
        app.ShowQuestionENFtoWAV = 1;
        app.ShowM2WDisabled = 1;
        app.ShowDriveNotSupportedError = 1;
        app.ShowNoDX8Error = 0;
    }
    // A copy of small.wav named NAME.
    std::string Wave(const std::string& name) {
        const fs::path p = dir / name;
        // Overwriting lets a test ask for the same name twice, as the list test does when it adds
        // A.wav again after removing it.
        fs::copy_file(Data("small.wav"), p, fs::copy_options::overwrite_existing);
        return p.string();
    }
    // Opens the window, runs BODY in it, closes it.
    void Open(const std::function<void(CLYCDMainDlg&)>& body) {
        // The resource scope is declared before the dialog, so it outlives it.
        CLYCDResourceScope resources;
        CLYCDMainDlg dialog(nullptr);
        // Shows that the body was really called; without the check, a window that never opened
        // would let the test pass with nothing tested. An ASSERT that fails inside the body leaves
        // only the body, so the window still closes and the code after Open still runs.
        bool ran = false;
        script.QueueDialog(ly::DialogAnswer(CLYCDMainDlg::kTemplate)
                               .Run([&](HWND) {
                                   ran = true;
                                   body(dialog);
                               })
                               .Key(VK_ESCAPE));
        dialog.DoModal();
        EXPECT_TRUE(ran);
    }
};

// Joins the first two columns, the position and the file name, so that one comparison checks both
// the order and the renumbering.
std::vector<std::string> Names(CLYCDMainDlg& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.TrackCount(); ++i)
        out.push_back(d.trackList.GetItemText(i, 0).str() + " " + d.trackList.GetItemText(i, 1).str());
    return out;
}

// ROWS count from 0. Every row is set explicitly, so an earlier selection is dropped, and an empty
// list selects nothing. The controls are updated by hand so that Enabled can be asked straight
// afterwards.
void Select(CLYCDMainDlg& d, std::vector<int> rows) {
    for (int i = 0; i < d.TrackCount(); ++i)
        d.trackList.SetItemState(i, std::count(rows.begin(), rows.end(), i) ? LVIS_SELECTED : 0,
                                 LVIS_SELECTED);
    d.UpdateControls();
}

std::string TextOf(CLYCDMainDlg& d, int id) {
    CString text;
    d.GetDlgItem(id)->GetWindowText(text);
    return text.str();
}

bool Enabled(CLYCDMainDlg& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }

TEST(CdMainDialog, TheListMovesRemovesAndSorts) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        // The names differ in case on purpose: the sorts below compare bytes, where capitals come
        // before small letters.
        for (const char* name : {"b.wav", "A.wav", "a.wav", "c.wav", "d.wav"})
            EXPECT_EQ(d.AddFile(rig.Wave(name), true), 1);
        EXPECT_EQ(Names(d),
                  (std::vector<std::string>{"1 b.wav", "2 A.wav", "3 a.wav", "4 c.wav", "5 d.wav"}));
        // small.wav fills no more than one disc sector, at most 588 samples or about 13 ms, so its
        // whole seconds are 0.
        EXPECT_EQ(d.trackList.GetItemText(0, 2), "0:00");
        // Rows 2 and 3 move up as a block and stay selected; then nothing lies above them.
        Select(d, {1, 2});
        EXPECT_TRUE(Enabled(d, CLYCDMainDlg::kMoveUp));
        d.OnMoveUp();
        EXPECT_EQ(Names(d),
                  (std::vector<std::string>{"1 A.wav", "2 a.wav", "3 b.wav", "4 c.wav", "5 d.wav"}));
        EXPECT_EQ(d.GetSelectionFlags(), (std::vector<int>{1, 1, 0, 0, 0}));
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kMoveUp));
        EXPECT_TRUE(Enabled(d, CLYCDMainDlg::kMoveDown));
        // Two rows are selected here; with a single row selected the properties test finds this
        // button enabled.
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kProperties));
        // Removing rows 1 and 3 removes exactly those.
        Select(d, {0, 2});
        d.OnRemove();
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1 a.wav", "2 c.wav", "3 d.wav"}));
        d.AddFile(rig.Wave("A.wav"), true);
        d.AddFile(rig.Wave("b.wav"), true);
        // Nothing has been selected since the last removal, so this must remove nothing: the sort
        // below still finds five tracks. It would fail if the rows that moved up had inherited the
        // selection of the removed ones.
        d.OnRemove();
        Select(d, {});
        // The first sort is descending by bytes, the second ascending.
        d.OnSortByPath();
        EXPECT_EQ(d.Track(0)->GetFileName(), "d.wav");
        // 'A' is 0x41 and 'a' is 0x61, so descending order puts A.wav last, behind a.wav.
        EXPECT_EQ(d.Track(4)->GetFileName(), "A.wav");
        d.OnSortByPath();
        std::vector<std::string> files;
        for (int i = 0; i < d.TrackCount(); ++i) files.push_back(d.Track(i)->GetFileName().str());
        EXPECT_EQ(files, (std::vector<std::string>{"A.wav", "a.wav", "b.wav", "c.wav", "d.wav"}));
        EXPECT_TRUE(Enabled(d, CLYCDMainDlg::kBurnNew));
        d.OnRemoveAll();
        EXPECT_EQ(d.TrackCount(), 0);
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kBurnNew));
    });
}

TEST(CdMainDialog, AFileIsListedOnceAndTheHintCanBeSwitchedOff) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        const std::string wave = rig.Wave("x.wav");
        EXPECT_EQ(d.AddFile(wave, true), 1);
        // One answer is queued for two repeated adds. The first shows the hint, whose ticked box
        // clears the flag; the second must stay silent, which the count of dialogs at the end
        // confirms.
        rig.script.QueueDialog(
            ly::DialogAnswer(CLYCDMsgDlg::kTemplate).Check(CLYCDMsgDlg::kCheck).Press(IDOK));
        EXPECT_EQ(d.AddFile(wave, true), 0);
        EXPECT_EQ(LycdApp().ShowDuplicateHint, 0);
        EXPECT_EQ(d.AddFile(wave, true), 0);
        EXPECT_EQ(d.TrackCount(), 1);
        // An unusable file is reported when asked, and not added.
        EXPECT_EQ(d.AddFile(Data("lying.wav"), true), 0);
        EXPECT_EQ(rig.script.Records("MessageBox").size(), 1u);
    });
    EXPECT_EQ(rig.script.Records("Dialog").size(), 2u);  // the window and one hint
}

TEST(CdMainDialog, TheHostsScoresAreAddedInOrder) {
    Rig rig;
    // The array below holds pointers into these strings, so they must live until the paths have
    // been added. The null entry marks the end of the list.
    const std::string a = rig.Wave("one.wav"), b = rig.Wave("two.wav");
    const char* paths[] = {a.c_str(), b.c_str(), nullptr};
    rig.Open([&](CLYCDMainDlg& d) {
        d.SetPaths(paths);
        d.AddHostPaths();
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1 one.wav", "2 two.wav"}));
        EXPECT_TRUE(Enabled(d, CLYCDMainDlg::kBurnNew));
    });
}

// The sheet shows the pages the record can fill, Cancel hidden.
TEST(CdMainDialog, PropertiesShowWhatIsKnown) {
    const struct {
        const char* file;
        int pages;
        // Kilobytes are cut, not rounded: 194218 / 1024 is 189.67 and shows as 189.
        const char* size;
    } table[] = {{"tagged.wav", 3, "189 KB   [194218 B]"}};
    for (const auto& row : table) {
        Rig rig;
        // Filled in while the sheet is open and compared after the window has closed, since the
        // controls are gone by then. If the body stops early, pages stays 0 and the comparison
        // fails.
        int pages = 0;
        std::string size, channels;
        rig.Open([&](CLYCDMainDlg& d) {
            ASSERT_EQ(d.AddFile(Data(row.file), true), 1);
            Select(d, {0});
            ASSERT_TRUE(Enabled(d, CLYCDMainDlg::kProperties));
            const auto shot =
                lytest::OutputDir() / (std::string("cd_writer_properties_") + row.file + ".png");
            // The sheet is modal, so its answer, including the code that looks at its pages, is
            // queued before OnProperties opens it.
            rig.script.QueueDialog(ly::DialogAnswer("PropertySheet")
                                       .Run([&](HWND h) {
                                           auto* sheet = static_cast<CPropertySheet*>(CWnd::FromHandle(h));
                                           pages = sheet->GetPageCount();
                                           char text[256] = {};
                                           GetWindowText(sheet->GetPage(0)->GetDlgItem(1036)->GetSafeHwnd(),
                                                         text, sizeof text);
                                           size = text;
                                           EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDCANCEL)));
                                           ly::SaveWindowPicture(h, shot.string());
                                       })
                                       .Press(IDOK));
            d.OnProperties();
        });
        EXPECT_EQ(pages, row.pages) << row.file;
        if (row.size) EXPECT_EQ(size, row.size);
    }
}

TEST(CdMainDialog, Screenshot) {
    Rig rig(2);
    const auto shot = lytest::OutputDir() / "cd_writer_main.png";
    // Without this a picture from an earlier run could satisfy the size check below.
    std::filesystem::remove(shot);
    rig.Open([&](CLYCDMainDlg& d) {
        d.AddFile(Data("tagged.wav"), true);
        d.AddFile(Data("tagged.mp3"), true);
        d.AddFile(rig.Wave("A rather long file name for the second movement of the suite.wav"), true);
        Select(d, {1});
        EXPECT_TRUE(ly::SaveWindowPicture(d.GetSafeHwnd(), shot.string()));
        // A name wider than its column loses characters from its end and ends in "...".
        CClientDC dc(&d.trackList);
        // Text widths depend on the font in the device context; the list's own font makes the
        // measured widths those of the list.
        dc.SelectObject(d.trackList.GetFont());
        EXPECT_EQ(CLYCDTrackList::FitText(dc, "short.wav", 1000), "short.wav");
        const CString cut =
            CLYCDTrackList::FitText(dc, "A rather long file name for the second movement.wav", 120);
        EXPECT_TRUE(cut.str().ends_with("...")) << cut.str();
        EXPECT_LE(dc.GetTextExtent(cut).cx, 120);
        EXPECT_EQ(cut.str().rfind("A rather", 0), 0u);
        // Letters of two bytes are never cut in half, wherever the width ends.
        const std::string umlauts = "\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df.wav";
        // Stepping through the widths one unit at a time moves the cut across the text, so that it
        // would also land between the two bytes of a letter if FitText allowed it.
        for (int width = 10; width <= 120; ++width) {
            const std::string kept = CLYCDTrackList::FitText(dc, umlauts.c_str(), width).str();
            if (kept == umlauts) continue;  // wide enough for all of it
            ASSERT_TRUE(kept.ends_with("...")) << width;
            // The length of what was kept, without the three dots. That part must be an unchanged
            // beginning of the name.
            const std::size_t n = kept.size() - 3;
            EXPECT_EQ(umlauts.compare(0, n, kept, 0, n), 0) << width;
            // In UTF-8 the second byte of a letter has the form 10xxxxxx. The first byte dropped
            // must not be one: a cut inside "ä", C3 A4, would drop A4 first, and A4 & C0 is 80.
            EXPECT_TRUE(n == umlauts.size() || (static_cast<unsigned char>(umlauts[n]) & 0xC0) != 0x80)
                << width << ": " << kept;
        }
    });
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    // In German.
    lytest::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    const auto shotDe = lytest::OutputDir() / "cd_writer_main_de.png";
    // The language is set before this second window is built, and the Rig hands it a new fake
    // burner. The drive type reads the same in both languages, while the disc's status is
    // translated.
    rig.Open([&](CLYCDMainDlg& d) {
        d.AddFile(Data("tagged.wav"), true);
        EXPECT_EQ(d.driveTypeText, "CD-RW");
        EXPECT_EQ(d.statusText, "Leer");
        EXPECT_TRUE(ly::SaveWindowPicture(d.GetSafeHwnd(), shotDe.string()));
    });
}

// ---- conversion

std::string g_midiSource, g_midiGiven;
// What the host callback returns: 1 after delivering the MIDI file, 0 for a failure.
int g_hostAnswer = 1;
// Stands in for the host that turns a score into MIDI. It is a plain function without captures, so
// its input and results travel through the globals above. The path is noted before the failure
// branch, so the test can check in both cases that no file is left there.
int CopyMidi(const char*, const char* midiPath) {
    g_midiGiven = midiPath;
    if (!g_hostAnswer) return 0;
    fs::copy_file(g_midiSource, midiPath, fs::copy_options::overwrite_existing);
    return 1;
}

TEST(CdMainDialog, MidiAndScoresBecomeWaveTracks) {
    Rig rig;
    if (GetDirectXVersion() < 0x800) GTEST_SKIP() << "no synth here";
    rig.Open([&](CLYCDMainDlg& d) {
        ASSERT_NE(d.midi2Wave, nullptr);
        const std::string midi = WriteMidi(rig.dir / "tune.mid", 2);
        const std::string wave = (rig.dir / "tune.wav").string();
        // Two dialogs come in this order: the question whether to convert, then the chooser for
        // the WAVE file. Once the question is switched off further down, only the chooser is
        // queued.
        rig.script.QueueDialog(ly::DialogAnswer(CLYCDMsgDlg::kTemplate).Press(CLYCDMsgDlg::kContinue));
        rig.script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, wave).Press(IDOK));
        EXPECT_EQ(d.AddFile(midi, true), 1);
        ASSERT_EQ(d.TrackCount(), 1);
        // The track points to the rendered WAVE file, not to the MIDI file that was passed to
        // AddFile.
        EXPECT_EQ(d.Track(0)->path, wave);
        EXPECT_EQ(d.Track(0)->GetDurationText(), "0:02");
        EXPECT_EQ(d.Track(0)->frequency, 44100);
        EXPECT_EQ(d.Track(0)->channels, 2);
        EXPECT_EQ(d.Track(0)->bitsPerSample, 16);

        // A score goes through the host; its temporary MIDI file is deleted afterwards.
        g_midiSource = midi;
        g_hostAnswer = 1;
        LycdApp().callback = CopyMidi;
        LycdApp().ShowQuestionENFtoWAV = 0;
        const std::string score = (rig.dir / "Song.enf").string();
        std::ofstream(score) << "score";
        rig.script.QueueDialog(
            ly::DialogAnswer("FileSave").SetText(1152, (rig.dir / "Song.wav").string()).Press(IDOK));
        EXPECT_EQ(d.AddFile(score, true), 1);
        EXPECT_EQ(d.Track(1)->GetFileName(), "Song.wav");
        EXPECT_FALSE(g_midiGiven.empty());
        EXPECT_FALSE(fs::exists(g_midiGiven));

        // The host failing: its message, nothing added, no file left.
        g_hostAnswer = 0;
        rig.script.QueueDialog(
            ly::DialogAnswer("FileSave").SetText(1152, (rig.dir / "Other.wav").string()).Press(IDOK));
        const std::string other = (rig.dir / "Other.enf").string();
        std::ofstream(other) << "score";
        EXPECT_EQ(d.AddFile(other, true), 0);
        EXPECT_FALSE(fs::exists(g_midiGiven));
        EXPECT_FALSE(fs::exists(rig.dir / "Other.wav"));
        const auto boxes = rig.script.Records("MessageBox");
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().text.find("Other.enf"), std::string::npos);

        // A broken MIDI file: message 195, no WAVE file.
        const fs::path broken = rig.dir / "broken.mid";
        // A valid header followed by a track that claims 0x1000 bytes, 4096, of which none follow.
        // The string is 14 + 4 + 4 = 22 bytes long.
        std::ofstream(broken, std::ios::binary)
            << std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x10\x00", 22);
        rig.script.QueueDialog(
            ly::DialogAnswer("FileSave").SetText(1152, (rig.dir / "broken.wav").string()).Press(IDOK));
        EXPECT_EQ(d.AddFile(broken.string(), true), 0);
        EXPECT_EQ(
            rig.script.Records("MessageBox").back().text,
            "Error during reading MIDI file:\n  " + broken.string() + "\nFile is missing or corrupted.");
        EXPECT_FALSE(fs::exists(rig.dir / "broken.wav"));

        // The file being converted is never its own target, even when the user agrees to
        // replace it: the chooser comes again.
        const std::string own = WriteMidi(rig.dir / "own.mid", 1);
        LycdApp().ShowQuestionENFtoWAV = 0;
        // Yes to replacing the file is not enough: the chosen target is the source itself, so a
        // message follows and the chooser opens a second time, where it is cancelled.
        rig.script.QueueMessageBox(IDYES);
        rig.script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, own).Press(IDOK));
        rig.script.QueueDialog(ly::DialogAnswer("FileSave").Press(IDCANCEL));
        const std::size_t boxesBefore = rig.script.Records("MessageBox").size();
        EXPECT_EQ(d.AddFile(own, true), 0);
        // Counted over the whole test: one chooser each for tune, Song, Other and broken, and two
        // for own.mid.
        EXPECT_EQ(rig.script.Records("FileSave").size(), 6u);
        const auto after = rig.script.Records("MessageBox");
        ASSERT_GT(after.size(), boxesBefore);
        EXPECT_NE(after.back().text.find("is the file being converted"), std::string::npos);
        // More than the 14 header bytes are still there, so the source was not emptied by opening
        // it as a target.
        EXPECT_GT(fs::file_size(own), 14u);

        // Cancel on the question leaves the question on.
        LycdApp().ShowQuestionENFtoWAV = 1;
        rig.script.QueueDialog(
            ly::DialogAnswer(CLYCDMsgDlg::kTemplate).Check(CLYCDMsgDlg::kCheck).Press(CLYCDMsgDlg::kCancel));
        // The box is ticked but the question is cancelled, so the tick must not be stored.
        EXPECT_EQ(d.AddFile(WriteMidi(rig.dir / "again.mid", 1), true), 0);
        EXPECT_EQ(LycdApp().ShowQuestionENFtoWAV, 1);
        // The app object lives on after this test, so the callback is taken out again.
        LycdApp().callback = nullptr;
    });
}

TEST(CdMainDialog, WithoutTheConverterMidiFilesAreRefusedWithAHint) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        d.midi2Wave = nullptr;
        rig.script.QueueDialog(ly::DialogAnswer(CLYCDMsgDlg::kTemplate).Press(IDOK));
        EXPECT_EQ(d.AddFile(WriteMidi(rig.dir / "t.mid", 1), true), 0);
        EXPECT_EQ(d.TrackCount(), 0);
    });
    // The window itself and one hint; no chooser was opened.
    EXPECT_EQ(rig.script.Records("Dialog").size(), 2u);
}

TEST(CdMainDialog, SplitPathTakesTheLastDot) {
    const struct {
        // The folder comes back without its trailing slash and the extension without its dot. In
        // "/m.d/Take" the only dot belongs to the folder; a search over the whole path would give
        // the extension "d/Take".
        const char *path, *folder, *title, *ext;
    } table[] = {{"/m/Take.1.mid", "/m", "Take.1", "mid"},
                 {"/m/Take", "/m", "Take", ""},
                 {"/m.d/Take", "/m.d", "Take", ""},
                 {"Take.wav", "", "Take", "wav"}};
    for (const auto& row : table) {
        CString folder, title, ext;
        SplitPath(row.path, folder, title, ext);
        EXPECT_EQ(folder, row.folder) << row.path;
        EXPECT_EQ(title, row.title) << row.path;
        EXPECT_EQ(ext, row.ext) << row.path;
    }
}

TEST(CdMainDialog, AFolderScanTakesMusicFilesAndSurvivesALinkCycle) {
    Rig rig;
    const fs::path top = rig.dir / "scan";
    fs::create_directories(top / "sub");
    fs::copy_file(Data("small.wav"), top / "one.wav");
    // The capital extension must be recognised too, while notes.txt must be passed over.
    fs::copy_file(Data("small.wav"), top / "sub" / "two.WAV");
    std::ofstream(top / "notes.txt") << "x";
    // The link leads from sub back to top, so a scan that followed it without a check would meet
    // the same folders again and again.
    fs::create_directory_symlink(top, top / "sub" / "back");
    rig.Open([&](CLYCDMainDlg& d) {
        EXPECT_EQ(d.AddFolder(top.string().c_str(), false, 0), 1);
        // Files already listed are not counted again, so the list is emptied to let the second
        // scan count both.
        d.OnRemoveAll();
        EXPECT_EQ(d.AddFolder(top.string().c_str(), true, 0), 2);
    });
}

// "Add files": every chosen file in order; their folder is the next start.
TEST(CdMainDialog, AddFilesTakesEveryChosenFile) {
    Rig rig;
    rig.Wave("b.wav");
    rig.Wave("a.wav");
    LycdApp().Directory = rig.dir.string().c_str();
    rig.Open([&](CLYCDMainDlg& d) {
        // The names are relative to the start folder set above. b.wav is given first, to show that
        // the order of choice is kept and not sorted.
        rig.script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, "\"b.wav\" \"a.wav\"").Press(IDOK));
        d.OnAddFiles();
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1 b.wav", "2 a.wav"}));
        EXPECT_EQ(LycdApp().Directory, rig.dir.string());
    });
}

// Break during a scan ends it after the entry at hand.
TEST(CdMainDialog, BreakEndsAFolderScan) {
    Rig rig;
    const fs::path top = rig.dir / "many";
    fs::create_directories(top);
    for (int i = 0; i < 45; ++i) fs::copy_file(Data("small.wav"), top / ("t" + std::to_string(i) + ".wav"));
    rig.Open([&](CLYCDMainDlg& d) {
        // State and stop request are set by hand, as if Break had been pressed during a scan. The
        // request is honoured only after an entry has been handled, so exactly one file is added,
        // not none.
        d.state = CLYCDMainDlg::kScanning;
        d.stopRequested = 1;
        EXPECT_EQ(d.AddFolder(top.string().c_str(), true, 0), 1);
        d.stopRequested = 0;
        d.state = CLYCDMainDlg::kIdle;
        // All 45 files are met again, but the one already listed does not count, which leaves 44.
        EXPECT_EQ(d.AddFolder(top.string().c_str(), true, 0), 44);
    });
}

// "Add folder": the chosen folder is scanned (subfolders as the box says) and becomes the
// folder of the next choice; the window is idle again afterwards.
TEST(CdMainDialog, AddFolderScansTheChosenFolder) {
    Rig rig;
    const fs::path top = rig.dir / "chosen";
    fs::create_directories(top / "sub");
    fs::copy_file(Data("small.wav"), top / "one.wav");
    fs::copy_file(Data("tagged.mp3"), top / "sub" / "two.mp3");
    rig.Open([&](CLYCDMainDlg& d) {
        rig.script.QueueDialog(ly::DialogAnswer("BrowseForFolder").SetText(14148, top.string()).Press(IDOK));
        d.OnAddFolder();
        // Two tracks, because the box for subfolders is ticked when the window opens.
        EXPECT_EQ(d.TrackCount(), 2);
        EXPECT_EQ(d.state, CLYCDMainDlg::kIdle);
        EXPECT_EQ(LycdApp().Directory, top.string());
        EXPECT_TRUE(Enabled(d, IDCANCEL));
        d.OnRemoveAll();
        d.withSubfolders = 0;
        // Copies the changed member to the check box, so that control and member agree before the
        // next scan.
        d.UpdateData(FALSE);
        rig.script.QueueDialog(ly::DialogAnswer("BrowseForFolder").SetText(14148, top.string()).Press(IDOK));
        d.OnAddFolder();
        EXPECT_EQ(d.TrackCount(), 1);
    });
}

// ---- drives, burning, erasing

TEST(CdMainDialog, TwoWritersAreListedAndTheSecondIsTaken) {
    Rig rig(2);
    rig.Open([&](CLYCDMainDlg& d) {
        auto* drives = static_cast<CComboBox*>(d.GetDlgItem(CLYCDMainDlg::kDriveList));
        ASSERT_EQ(drives->GetCount(), 2);
        CString name;
        drives->GetLBText(1, name);
        EXPECT_EQ(name, "LYRANO Writer 2 1.0");
        EXPECT_EQ(d.driveIndex, 1);
        // The list counts from 0 and the burner from 1, so entry 1 of the list is drive 2 of the
        // burner.
        EXPECT_EQ(rig.fake->current, 2);
        EXPECT_EQ(d.driveTypeText, "CD-RW");
        EXPECT_EQ(d.statusText, "Blank");
        EXPECT_EQ(d.usedSpaceText, "0");
        EXPECT_EQ(d.bufferSizeText, "2.0 MB");
        auto* methods = static_cast<CComboBox*>(d.GetDlgItem(CLYCDMainDlg::kBurnMethodList));
        ASSERT_EQ(methods->GetCount(), 12);
        CString method;
        methods->GetLBText(11, method);
        EXPECT_EQ(method, "Plextor Models");
        EXPECT_EQ(methods->GetItemData(11), 11u);
    });
}

TEST(CdMainDialog, WithoutAWriterNothingCanBeBurned) {
    Rig rig(0);
    rig.Open([&](CLYCDMainDlg& d) {
        d.AddFile(rig.Wave("x.wav"), true);
        EXPECT_EQ(d.burnerUsable, 0);
        for (int id : {CLYCDMainDlg::kBurnNew, CLYCDMainDlg::kErase, CLYCDMainDlg::kEject})
            EXPECT_FALSE(Enabled(d, id));
        // The window does create a burner here, but nothing may have been asked of it that the
        // fake records as a call.
        EXPECT_TRUE(rig.fake->calls.empty());
    });
}

TEST(CdMainDialog, ABurnRunsToItsEndThroughTheClosingEvent) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        // Nothing to burn: the hint.
        d.StartBurn();
        ASSERT_EQ(rig.script.Records("MessageBox").size(), 1u);
        const std::string a = rig.Wave("a.wav"), b = rig.Wave("b.wav");
        d.AddFile(a, true);
        d.AddFile(b, true);
        // One of the speeds the fake's drive accepts, which are 4, 8, 16 and 24; another value
        // would not be taken and the check below would fail.
        d.speed = 16;
        // Answers the question that StartBurn asks before it starts; the empty list above never
        // got that far.
        rig.script.QueueMessageBox(IDYES);
        d.finalize = 1;
        d.StartBurn();
        EXPECT_EQ(d.state, CLYCDMainDlg::kBurning);
        EXPECT_EQ(rig.fake->files, (std::vector<std::string>{a, b}));
        EXPECT_TRUE(rig.fake->finalize);
        EXPECT_EQ(rig.fake->writeSpeed, 16);
        // While burning, the window cannot be closed and Break is the way out; once the burn ends,
        // closing is possible again.
        EXPECT_FALSE(Enabled(d, IDCANCEL));
        EXPECT_TRUE(Enabled(d, CLYCDMainDlg::kBreak));
        rig.fake->Progress(50, kBurnOpWrite, kBurnPhaseWriteTrack);
        EXPECT_EQ(TextOf(d, CLYCDMainDlg::kInfo), "Burn Track ...");
        EXPECT_EQ(TextOf(d, CLYCDMainDlg::kPercent), "50%");
        // 100 while writing does not end the burn; the closing operation's 100 does, even as
        // its first event.
        rig.fake->Progress(100, kBurnOpWrite, kBurnPhaseCloseTrack);
        EXPECT_EQ(d.state, CLYCDMainDlg::kBurning);
        rig.fake->Progress(100, kBurnOpClose);
        EXPECT_EQ(d.state, CLYCDMainDlg::kIdle);
        EXPECT_TRUE(Enabled(d, IDCANCEL));
        EXPECT_EQ(rig.script.Records("MessageBox").back().text, "Burn Complete!");
    });
}

TEST(CdMainDialog, BurnerErrorsEndTheWorkButHintsDoNot) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        d.AddFile(rig.Wave("a.wav"), true);
        rig.script.QueueMessageBox(IDYES);
        d.StartBurn();
        // The untested drive: its hint once, and the burn goes on.
        rig.script.QueueDialog(ly::DialogAnswer(CLYCDMsgDlg::kTemplate).Press(IDOK));
        rig.fake->Fail(kBurnErrorDriveUntested);
        // Only one answer is queued for two equal errors, so the second must pass without a
        // dialog.
        rig.fake->Fail(kBurnErrorDriveUntested);
        EXPECT_EQ(d.state, CLYCDMainDlg::kBurning);
        rig.fake->Fail(kBurnErrorFailed);
        EXPECT_EQ(d.state, CLYCDMainDlg::kIdle);
        EXPECT_EQ(rig.script.Records("MessageBox").back().text,
                  "Operation failed.\n1. Check the disc and CD Writer.\n2. Restart Lyrano.\n3. Restart your "
                  "computer.");
        // The initialisation error disables burning at once.
        rig.fake->Fail(kBurnErrorInit);
        // Both buttons are now off, as they are on a machine without a writer.
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kBurnNew));
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kErase));
    });
    EXPECT_EQ(rig.script.Records("Dialog").size(), 2u);  // the window and one hint 148
}

TEST(CdMainDialog, BreakAbortsABurnAndAnEraseEnds) {
    Rig rig;
    rig.Open([&](CLYCDMainDlg& d) {
        d.AddFile(rig.Wave("a.wav"), true);
        rig.script.QueueMessageBox(IDYES);
        d.StartBurn();
        // Starting a burn leaves the fake busy writing. Setting it to none by hand makes the
        // burner look stopped when Break is pressed, and the window is idle as soon as OnBreak
        // returns.
        rig.fake->operation = kBurnOpNone;
        d.OnBreak();
        EXPECT_EQ(d.state, CLYCDMainDlg::kIdle);
        EXPECT_EQ(std::count(rig.fake->calls.begin(), rig.fake->calls.end(), "Abort"), 1);
        rig.script.QueueMessageBox(IDYES);
        d.OnErase();
        EXPECT_EQ(d.state, CLYCDMainDlg::kErasing);
        // Unlike a burn, an erase offers no Break.
        EXPECT_FALSE(Enabled(d, CLYCDMainDlg::kBreak));
        EXPECT_EQ(std::count(rig.fake->calls.begin(), rig.fake->calls.end(), "Erase quick"), 1);
        rig.fake->Progress(40, kBurnOpErase);
        EXPECT_EQ(TextOf(d, CLYCDMainDlg::kInfo), "Erase Disc ...");
        // Here 100 of the erase operation itself ends the work; a burn waits for 100 of the
        // separate closing operation.
        rig.fake->Progress(100, kBurnOpErase);
        EXPECT_EQ(d.state, CLYCDMainDlg::kIdle);
        EXPECT_EQ(rig.script.Records("MessageBox").back().text, "Erase Complete!");
    });
}

}  // namespace main_dialog_test

namespace main_dialog_test {

// The converter itself: the WAVE file has the music's length; a broken MIDI file or a target
// that cannot be written leaves no file.
TEST(CdMidiToWave, RendersTheMusicsLengthAndFailsCleanly) {
    if (GetDirectXVersion() < 0x800) GTEST_SKIP() << "no synth here";
    HMODULE lib = ::LoadLibrary("LYCD_M2W.dll");
    ASSERT_NE(lib, nullptr);
    // The exported address has no type, so the cast must match the library's real signature; the
    // compiler cannot check it.
    auto convert = reinterpret_cast<Midi2WaveProc>(::GetProcAddress(lib, "Midi2Wave"));
    ASSERT_NE(convert, nullptr);
    const fs::path dir = lytest::OutputDir() / "cd_m2w";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string midi = WriteMidi(dir / "three.mid", 3), wave = (dir / "three.wav").string();
    ASSERT_EQ(convert(midi.c_str(), wave.c_str(), midi.c_str()), 0);
    CLYCDTrack track(wave.c_str());
    CNCTAudioFile file;
    CNCTAudioInformation info;
    ASSERT_TRUE(track.Load(file, info, false));
    // The duration is in milliseconds: three seconds of music, 2880 ticks, within 5 ms.
    EXPECT_NEAR(track.duration, 3000, 5);
    EXPECT_EQ(track.frequency, 44100);
    EXPECT_EQ(track.channels, 2);

    // The results tell the failures apart: 0 is success, 1 a source that is not there, 2 a source
    // that cannot be parsed.
    EXPECT_EQ(convert((dir / "none.mid").c_str(), (dir / "none.wav").c_str(), ""), 1);
    // The track claims 9 bytes but only 3 follow, ending in the middle of a note-on: 14 + 4 + 4 +
    // 3 = 25 bytes.
    std::ofstream(dir / "cut.mid", std::ios::binary)
        << std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x09\x00\x90\x3c", 25);
    EXPECT_EQ(convert((dir / "cut.mid").c_str(), (dir / "cut.wav").c_str(), ""), 2);
    // A folder that is not there (permissions would not stop the tests' root user).
    const fs::path target = dir / "gone" / "x.wav";
    const int unwritable = convert(midi.c_str(), target.c_str(), "");
    // Either of the two codes is accepted for a target that cannot be written; what matters is
    // that the call fails and leaves no file.
    EXPECT_TRUE(unwritable == 4 || unwritable == 5) << unwritable;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(dir / "none.wav"));
    EXPECT_FALSE(fs::exists(dir / "cut.wav"));
    ::FreeLibrary(lib);
}

}  // namespace main_dialog_test

namespace main_dialog_test {

// The music's length: the last event of any track, through the tempo map or by SMPTE frames.
TEST(CdMidiToWave, TheLengthFollowsTheTempoMap) {
    const struct {
        const char* seed;
        double seconds;
    } table[] = {
        {"seed-one-note.mid", 1.0}, {"seed-tempo-running-status.mid", 1.25}, {"seed-smpte.mid", 0.128}};
    for (const auto& row : table) {
        std::ifstream in(std::string(LYRANO_SOURCE_DIR) + "/fuzz/corpus/midi_length/" + row.seed,
                         std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        // No length can be negative, so a result that was never written cannot pass the
        // comparison.
        double seconds = -1;
        ASSERT_TRUE(ReadMidiLength(bytes, seconds)) << row.seed;
        EXPECT_NEAR(seconds, row.seconds, 1e-9) << row.seed;
        // Cut anywhere inside the last track, the file is refused.
        EXPECT_FALSE(ReadMidiLength(std::span(bytes).first(bytes.size() - 2), seconds)) << row.seed;
    }
}

}  // namespace main_dialog_test
