// The score document's MIDI views, playback console and MIDI dialogs from the program's side: a
// stand-in console and chooser, the views the MIDI templates make, the default tempo and the
// instrument templates as undo steps, and the menus and keys that reach each command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/instrument_templates_dialog.h"
#include "editing/child_frame.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/event_list.h"
#include "midi/views/karaoke_view.h"
#include "midi/views/midi_overview.h"
#include "midi/views/piano_roll.h"
#include "platform/menu.h"
#include "platform/stringtable.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "score/voicetable.h"
#include "shell/drum_dialogs.h"
#include "shell/midi_document_dialogs.h"
#include "shell/startup_hooks.h"
#include "tests/shell/score_app.h"

namespace midi_document_commands_test {

constexpr UINT kMidiToEnfDialog = 178;
constexpr int kTempoEdit = 1152;

void Command(CCmdTarget& target, UINT id) { target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

const std::vector<std::uint8_t> kSong = lytest::TwoNoteSong();

// The console: what it was asked, and whether it is open.
struct FakeConsole : IPlaybackConsole {
    CMidi* midi = nullptr;
    bool open = false;
    int shown = 0;
    int made = 0;
    int switched = 0;
    CMidi* GetMidi() const override { return midi; }
    void SetMidi(CMidi* m) override {
        midi = m;
        ++switched;
    }
    void Show() override { ++shown; }
    void OnClose() override {
        open = false;
        midi = nullptr;
    }
    CView* GetView() override { return nullptr; }
    void OnMidiNotify(int code, CHint*) override { codes.push_back(code); }
    std::vector<int> codes;
};

struct MidiDocumentCommands : lytest::FramedApp {
    FakeConsole console;
    // The chooser's presets and its answer (kind -1: Cancel).
    std::vector<int> presets;
    int chosenKind = -1;
    CMidiTrack* chosenTrack = nullptr;

    std::shared_ptr<PlaybackConsoleHooks> ConsoleHooks() {
        auto hooks = std::make_shared<PlaybackConsoleHooks>();
        hooks->current = [this]() -> IPlaybackConsole* { return console.open ? &console : nullptr; };
        hooks->create = [this](CMidi* midi) -> IPlaybackConsole* {
            console.open = true;
            console.midi = midi;
            ++console.made;
            return &console;
        };
        return hooks;
    }
    std::shared_ptr<MidiDocumentDialogs> Chooser() {
        auto dialogs = std::make_shared<MidiDocumentDialogs>();
        dialogs->newMidiView = [this](CLyrano4Doc&, CWnd*, int& kind, CMidiTrack*& track) {
            presets.push_back(kind);
            if (chosenKind < 0) return false;
            kind = chosenKind;
            track = chosenTrack;
            return true;
        };
        return dialogs;
    }
    // The MIDI song written as NAME and opened.
    CLyrano4Doc* OpenSong(const std::string& name = "song.mid") {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(kSong.data()), std::streamsize(kSong.size()));
        return OpenScore(path);
    }
    static std::vector<CView*> Views(CDocument& doc) {
        std::vector<CView*> views;
        for (POSITION pos = doc.GetFirstViewPosition(); pos;) views.push_back(doc.GetNextView(pos));
        return views;
    }
    // The view a command added to DOC, or null.
    static CView* AddedView(CDocument& doc, const std::vector<CView*>& before) {
        for (CView* view : Views(doc))
            if (std::find(before.begin(), before.end(), view) == before.end()) return view;
        return nullptr;
    }
    static CMidiTrack* PianoTrack(CMidi& midi) {
        for (CMidiTrack* t = midi.GetFirstTrack(); t; t = midi.GetNextTrack(t))
            if (!t->IsConductor()) return t;
        return nullptr;
    }
};

// Playback console: it opens for the document, switches to another document, and closes when
// Rewind: the play start goes back to -1 and the views and the console hear code 12.
TEST_F(MidiDocumentCommands, RewindResetsThePlayStartAndTellsTheViews) {
    ly::SetService<ly::PlaybackConsoleService>(ConsoleHooks());
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(console.open);
    doc->GetMidi()->SetPlayStartTick(480);
    console.codes.clear();
    Command(*doc, CLyrano4Doc::kPlaybackRewind);
    EXPECT_EQ(doc->GetMidi()->GetPlayStartTick(), -1);
    EXPECT_NE(std::find(console.codes.begin(), console.codes.end(), 12), console.codes.end());
    ly::SetService<ly::PlaybackConsoleService>(nullptr);
}

// it already shows the document; the menu item is checked on the document it shows.
TEST_F(MidiDocumentCommands, PlaybackConsoleOpensSwitchesAndCloses) {
    CLyrano4Doc* first = OpenSong("first.mid");
    CLyrano4Doc* second = OpenSong("second.mid");
    ASSERT_TRUE(first && second);
    ly::ScopedService<ly::PlaybackConsoleService> hooks(ConsoleHooks());
    const struct {
        CLyrano4Doc* doc;
        bool open;
        CMidi* shows;
        int made, switched, shown;
    } steps[] = {
        {first, true, first->GetMidi(), 1, 0, 1},
        {second, true, second->GetMidi(), 1, 1, 2},
        {second, false, nullptr, 1, 1, 2},
    };
    for (const auto& step : steps) {
        Command(*step.doc, CLyrano4Doc::kPlaybackConsole);
        EXPECT_EQ(console.open, step.open);
        EXPECT_EQ(console.midi, step.shows);
        EXPECT_EQ(console.made, step.made);
        EXPECT_EQ(console.switched, step.switched);
        EXPECT_EQ(console.shown, step.shown);
        EXPECT_EQ(lytest::CommandMarked(*first, CLyrano4Doc::kPlaybackConsole),
                  step.shows == first->GetMidi());
        EXPECT_EQ(lytest::CommandMarked(*second, CLyrano4Doc::kPlaybackConsole),
                  step.shows == second->GetMidi());
    }
}

TEST_F(MidiDocumentCommands, WithoutAConsoleTheCommandDoesNothing) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    Command(*doc, CLyrano4Doc::kPlaybackConsole);
    EXPECT_EQ(GetPlaybackConsole(), nullptr);
    EXPECT_FALSE(lytest::CommandMarked(*doc, CLyrano4Doc::kPlaybackConsole));
}

// The console closing on a document read from a MIDI file asks "MIDI To ENF".
TEST_F(MidiDocumentCommands, ConsoleClosedAsksForTheConversion) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    script.QueueDialog(ly::DialogAnswer(kMidiToEnfDialog).Press(IDCANCEL));
    doc->OnConsoleClosed();
    EXPECT_FALSE(script.HasDialog(std::to_string(kMidiToEnfDialog)));
}

// Overview of a one-part document opens at once on that part; with two parts the chooser asks,
// opening on the overview, and Cancel opens nothing.
TEST_F(MidiDocumentCommands, OverviewOpensDirectlyForOnePartAndAsksForSeveral) {
    ly::ScopedService<ly::MidiDocumentDialogsService> dialogs(Chooser());
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    CMidi* midi = doc->GetMidi();
    ASSERT_EQ(midi->GetPartCount(), 1);
    std::vector<CView*> before = Views(*doc);
    Command(*doc, CLyrano4Doc::kOverview);
    auto* overview = dynamic_cast<CMidiOverView*>(AddedView(*doc, before));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->GetViewPart(), midi->GetPart(0));
    EXPECT_EQ(overview->GetViewTrack(), nullptr);
    EXPECT_TRUE(presets.empty());

    ASSERT_NE(midi->CreatePart(1), nullptr);
    before = Views(*doc);
    Command(*doc, CLyrano4Doc::kOverview);
    EXPECT_EQ(presets, std::vector<int>{2});
    EXPECT_EQ(AddedView(*doc, before), nullptr);
}

// Karaoke View opens a child frame whose view is a MIDI view on the first part.
TEST_F(MidiDocumentCommands, KaraokeOpensAMidiViewInAChildFrame) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    const std::vector<CView*> before = Views(*doc);
    Command(*doc, CLyrano4Doc::kKaraokeView);
    CView* added = AddedView(*doc, before);
    ASSERT_NE(dynamic_cast<CMidiKaraokeView*>(added), nullptr);
    EXPECT_NE(dynamic_cast<CChildFrame*>(added->GetParentFrame()), nullptr);
    EXPECT_EQ(dynamic_cast<CMidiView*>(added)->GetViewPart(), doc->GetMidi()->GetPart(0));
}

// Piano Roll, Event List and New MIDI View open the chooser on kinds 0, 1 and 2; OK opens the
// chosen kind at the chosen track and its part.
TEST_F(MidiDocumentCommands, ChooserOpensTheChosenKindAtTheChosenTrack) {
    ly::ScopedService<ly::MidiDocumentDialogsService> dialogs(Chooser());
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    chosenTrack = PianoTrack(*doc->GetMidi());
    ASSERT_NE(chosenTrack, nullptr);
    const struct {
        UINT command;
        int preset, chosen;
        const CRuntimeClass* viewClass;
    } rows[] = {
        {CLyrano4Doc::kPianoRoll, 0, 1, RUNTIME_CLASS(CMidiEventList)},
        {CLyrano4Doc::kEventList, 1, 0, RUNTIME_CLASS(CMidiPianoRoll)},
        {CLyrano4Doc::kNewMidiView, 2, 3, RUNTIME_CLASS(CMidiKaraokeView)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        presets.clear();
        chosenKind = row.chosen;
        const std::vector<CView*> before = Views(*doc);
        Command(*doc, row.command);
        EXPECT_EQ(presets, std::vector<int>{row.preset});
        CView* added = AddedView(*doc, before);
        ASSERT_NE(added, nullptr);
        EXPECT_TRUE(added->IsKindOf(row.viewClass));
        auto* view = dynamic_cast<CMidiView*>(added);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetViewTrack(), chosenTrack);
        EXPECT_EQ(view->GetViewPart(), chosenTrack->GetPart());
    }
}

TEST_F(MidiDocumentCommands, MidiViewTitleSuffix) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CView*>(doc->OpenMidiView(CLyrano4Doc::kKaraokeKind, nullptr, nullptr));
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CChildFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    for (const auto& [name, suffix] : {std::pair{"Melody", " : Melody"}, std::pair{"", ""}}) {
        CLyrano4Doc::SetMidiViewTitle(view, name);
        EXPECT_EQ(frame->m_strTitleSuffix, suffix);
        CString caption;
        frame->GetWindowText(caption);
        EXPECT_TRUE(caption.size() >= std::string(suffix).size() &&
                    caption.substr(caption.size() - std::string(suffix).size()) == suffix)
            << caption;
    }
}

// A MIDI view made while the application asks for a conversion after opening clears the request
// and the conversion runs from its window; without the request nothing is asked.
TEST_F(MidiDocumentCommands, ViewMadeWhileConversionIsRequestedStartsIt) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    script.QueueDialog(ly::DialogAnswer(kMidiToEnfDialog).Press(IDCANCEL));
    for (bool requested : {false, true}) {
        if (requested) app.m_dwAppFlags |= APPF_CONVERT_AFTER_OPEN;
        ASSERT_NE(doc->OpenMidiView(CLyrano4Doc::kEventListKind, nullptr, nullptr), nullptr);
        EXPECT_EQ(app.m_dwAppFlags & APPF_CONVERT_AFTER_OPEN, 0u);
        ly::PumpMessages();
        EXPECT_EQ(script.HasDialog(std::to_string(kMidiToEnfDialog)), !requested) << requested;
    }
}

// Default tempo: the dialog opens on the score's tempo and OK changes it as one undo step.
TEST_F(MidiDocumentCommands, DefaultTempoIsOneUndoStep) {
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(doc, nullptr);
    std::int32_t unit = 0, dots = 0, bpm = 0;
    doc->GetScore()->GetDefaultTempo(unit, dots, bpm);
    std::string shown;
    script.QueueDialog(ly::DialogAnswer(171)
                           .Run([&](HWND h) {
                               char text[32] = {};
                               ::GetDlgItemText(h, kTempoEdit, text, sizeof text);
                               shown = text;
                           })
                           .SetText(kTempoEdit, "90")
                           .Press(IDOK));
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    Command(*doc, CLyrano4Doc::kDefaultTempo);
    EXPECT_EQ(shown, std::to_string(bpm));
    std::int32_t newUnit = 0, newDots = 0, newBpm = 0;
    doc->GetScore()->GetDefaultTempo(newUnit, newDots, newBpm);
    EXPECT_EQ(newBpm, 90);
    ASSERT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    doc->GetScore()->GetDefaultTempo(newUnit, newDots, newBpm);
    EXPECT_EQ(newBpm, bpm);
}

// Instrument templates: OK applies the edited copy as one undo step "Change score voices";
// Cancel changes nothing.
TEST_F(MidiDocumentCommands, InstrumentTemplatesOkIsOneNamedUndoStep) {
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(doc, nullptr);
    const std::int16_t list = doc->GetScore()->GetVoiceTable().instrumentList;
    bool answer = false;
    auto dialogs = std::make_shared<MidiDocumentDialogs>();
    dialogs->instrumentTemplates = [&](VoiceTable& voices, CWnd*) {
        voices.instrumentList = std::int16_t(list + 1);
        return answer;
    };
    ly::ScopedService<ly::MidiDocumentDialogsService> installed(dialogs);
    CUndoList& undo = *doc->GetUndoList();
    const std::size_t steps = undo.UndoCount();
    Command(*doc, CLyrano4Doc::kInstrumentTemplates);
    EXPECT_EQ(undo.UndoCount(), steps);
    EXPECT_EQ(doc->GetScore()->GetVoiceTable().instrumentList, list);
    answer = true;
    Command(*doc, CLyrano4Doc::kInstrumentTemplates);
    EXPECT_EQ(doc->GetScore()->GetVoiceTable().instrumentList, list + 1);
    ASSERT_EQ(undo.UndoCount(), steps + 1);
    EXPECT_EQ(ly::LoadStringById(undo.GetGroup(steps)->GetNameId()).value_or(""), "Change score voices");
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(doc->GetScore()->GetVoiceTable().instrumentList, list);
}

// The program's own Instrument Templates dialog from the command: a transposition typed into the
// first row comes into the score as the step "Change score voices".
TEST_F(MidiDocumentCommands, InstrumentTemplatesWithTheProgramsDialog) {
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(doc, nullptr);
    InstallMidiDocumentDialogs();
    ASSERT_GT(doc->GetScore()->GetVoiceTable().count, 0);
    const int before = doc->GetScore()->GetVoiceTable().entries[0].transpose;
    script.QueueDialog(ly::DialogAnswer(CInstrumentTemplatesDialog::kTemplate)
                           .Run([](HWND h) {
                               HWND list = ::GetDlgItem(h, CInstrumentTemplatesDialog::kList);
                               CRect edge(0, 0, CInstrumentTemplatesDialog::kColumnEdges[2] + 4, 0);
                               ::MapDialogRect(h, &edge);
                               ::SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.right, 8));
                               ::SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(edge.right, 8));
                           })
                           .Select(CInstrumentTemplatesDialog::kTransposeEditor, 24 + 5)  // -5
                           .Press(IDOK)
                           .Press(IDOK));
    Command(*doc, CLyrano4Doc::kInstrumentTemplates);
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(doc->GetScore()->GetVoiceTable().entries[0].transpose, -5);
    CUndoList& undo = *doc->GetUndoList();
    ASSERT_GT(undo.UndoCount(), 0u);
    EXPECT_EQ(ly::LoadStringById(undo.GetGroup(undo.UndoCount() - 1)->GetNameId()).value_or(""),
              "Change score voices");
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(doc->GetScore()->GetVoiceTable().entries[0].transpose, before);
}

// Create Automatic Drum Track Pattern: enabled while an instrument that plays has counted uses;
// the dialog gets the document's MIDI document.
TEST_F(MidiDocumentCommands, DrumPatternNeedsAnInstrumentThatPlaysAndIsUsed) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    CMidi* given = nullptr;
    auto dialogs = std::make_shared<MidiDocumentDialogs>();
    dialogs->createDrumPattern = [&](CMidi& midi, CWnd*) { given = &midi; };
    ly::ScopedService<ly::MidiDocumentDialogsService> installed(dialogs);
    CMidiInstrumentList* list = doc->GetInstrumentList();
    ASSERT_NE(list, nullptr);
    std::vector<CMidiInstrument*> used;
    for (CMidiInstrument* instrument : list->GetInstruments())
        if (instrument->GetUseCount() > 0) used.push_back(instrument);
    ASSERT_FALSE(used.empty());
    const auto muteUsed = [&](bool on) {
        for (CMidiInstrument* instrument : used) instrument->SetMute(on);
    };
    const struct {
        const char* what;
        bool muted;
        BOOL enabled;
    } rows[] = {{"used instruments play", false, TRUE}, {"every used instrument is muted", true, FALSE}};
    for (const auto& row : rows) {
        muteUsed(row.muted);
        EXPECT_EQ(lytest::CommandEnabled(*doc, CLyrano4Doc::kCreateDrumPattern), row.enabled) << row.what;
    }
    muteUsed(false);
    lytest::MadeDoc bare;
    EXPECT_EQ(lytest::CommandEnabled(bare, CLyrano4Doc::kCreateDrumPattern), FALSE) << "no MIDI document";

    Command(*doc, CLyrano4Doc::kCreateDrumPattern);
    EXPECT_EQ(given, doc->GetMidi());
}

// Instrument Templates and Create Automatic Drum Track Pattern stay grey while the program has
// no dialog for them: they would do nothing.
TEST_F(MidiDocumentCommands, CommandsWithoutTheirDialogsAreGrey) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    lytest::MadeDoc bare;
    ly::ScopedService<ly::MidiDocumentDialogsService> none(nullptr);
    for (UINT command : {CLyrano4Doc::kInstrumentTemplates, CLyrano4Doc::kCreateDrumPattern}) {
        EXPECT_EQ(lytest::CommandEnabled(bare, command), FALSE) << command;
        EXPECT_EQ(lytest::CommandEnabled(*doc, command), FALSE) << command;
    }
}

// The update rules without and with a MIDI document, the dialogs there.
TEST_F(MidiDocumentCommands, UpdateRules) {
    CLyrano4Doc* doc = OpenSong();
    ASSERT_NE(doc, nullptr);
    lytest::MadeDoc bare;
    auto dialogs = std::make_shared<MidiDocumentDialogs>();
    dialogs->instrumentTemplates = [](VoiceTable&, CWnd*) { return false; };
    ly::ScopedService<ly::MidiDocumentDialogsService> installed(dialogs);
    const struct {
        UINT command;
        BOOL withoutMidi;
    } rows[] = {
        {CLyrano4Doc::kPlaybackConsole, FALSE}, {CLyrano4Doc::kPianoRoll, FALSE},
        {CLyrano4Doc::kEventList, FALSE},       {CLyrano4Doc::kOverview, FALSE},
        {CLyrano4Doc::kKaraokeView, FALSE},     {CLyrano4Doc::kNewMidiView, TRUE},
        {CLyrano4Doc::kDefaultTempo, TRUE},     {CLyrano4Doc::kInstrumentTemplates, TRUE},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lytest::CommandEnabled(bare, row.command), row.withoutMidi) << row.command;
        EXPECT_EQ(lytest::CommandEnabled(*doc, row.command), TRUE) << row.command;
    }
}

// Every command is on the menus of the score view, the MIDI views and the karaoke view, and the
// three keys reach theirs there.
TEST(MidiDocumentMenus, EveryCommandIsOnTheMenusAndTheKeysReachTheirs) {
    const UINT commands[] = {32872, 32889, 32816, 22466, 22411, 33131, 33132, 33133, 33134};
    const struct {
        BYTE key;
        UINT command;
    } keys[] = {{'9', 32872}, {'F', 32816}, {'I', 22411}};
    for (UINT resource : {129u, 20753u, 271u}) {
        SCOPED_TRACE(resource);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(resource));
        for (UINT id : commands) EXPECT_NE(ly::FindMenuWithCommand(menu.m_hMenu, id), nullptr) << id;
        HACCEL table = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(resource));
        ASSERT_NE(table, nullptr);
        std::vector<ACCEL> entries(std::size_t(::CopyAcceleratorTable(table, nullptr, 0)));
        ::CopyAcceleratorTable(table, entries.data(), int(entries.size()));
        ::DestroyAcceleratorTable(table);
        for (const auto& key : keys) {
            const bool found = std::any_of(entries.begin(), entries.end(), [&](const ACCEL& a) {
                return a.key == key.key && (a.fVirt & FCONTROL) && !(a.fVirt & (FSHIFT | FALT)) &&
                       a.cmd == key.command;
            });
            EXPECT_TRUE(found) << key.command;
        }
    }
}

}  // namespace midi_document_commands_test
