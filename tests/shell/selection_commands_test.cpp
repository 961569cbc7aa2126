// Edit > Special and Playback > Graphical Controller in the score view: the menu items and what
// their commands do to an open score.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/menu.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "tests/shell/score_app.h"

namespace selection_commands_test {

// The popup TITLE of MENU, or null.
CMenu* Popup(CMenu& menu, const char* title) {
    CString text;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        // The text is compared whole, so TITLE has to include the ampersand of its access key.
        menu.GetMenuString(i, text, MF_BYPOSITION);
        if (text == title) return menu.GetSubMenu(int(i));
    }
    return nullptr;
}

// A command and its full menu text, with the ampersand and, after a tab, the shortcut.
struct Item {
    UINT id;
    const char* text;
};

// Looks each item up by its command, so neither the order nor additional items matter. EXPECT lets
// one run report more than one wrong item.
void ExpectItems(CMenu& popup, const std::vector<Item>& items) {
    CString text;
    for (const Item& item : items) {
        EXPECT_GT(popup.GetMenuString(item.id, text, MF_BYCOMMAND), 0) << item.id;
        EXPECT_EQ(text, item.text) << item.id;
    }
}

TEST(SelectionCommandMenus, EditSpecialAndGraphicalControllerHoldTheirCommands) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(129));
    CMenu* edit = Popup(menu, "&Edit");
    ASSERT_NE(edit, nullptr);
    CMenu* special = Popup(*edit, "&Special");
    ASSERT_NE(special, nullptr);
    ExpectItems(*special, {{32776, "&Beam Notes\tB"},
                           {32837, "&Flip Stem\tS"},
                           {32936, "Split Voices\tH"},
                           {32901, "&Vertical Alignment\tY"},
                           {63502, "&Swap Stems\tL"},
                           {63547, "Change Half-beam Direction\tF"},
                           {32900, "&Delete Selected Articulations\tG"},
                           {63546, "Apply auto beaming"},
                           {63545, "Apply auto spacing"}});
    CMenu* playback = Popup(menu, "&Playback");
    ASSERT_NE(playback, nullptr);
    CMenu* controller = Popup(*playback, "&Graphical Controller");
    ASSERT_NE(controller, nullptr);
    ExpectItems(*controller, {{32991, "&Reset Velocity"}, {32992, "R&eset Tempo"}});
    for (const char* title : {"&Normalize Velocity", "&Normalize Tempo"}) {
        CMenu* normalize = Popup(*controller, title);
        ASSERT_NE(normalize, nullptr) << title;
        // Each popup has four consecutive commands: 33140 to 33143 for the velocity, 33144 to
        // 33147 for the tempo.
        const UINT first = std::string(title) == "&Normalize Velocity" ? 33140 : 33144;
        ExpectItems(*normalize,
                    {{first, "&20%"}, {first + 1, "&40%"}, {first + 2, "&60%"}, {first + 3, "&80%"}});
    }
}

// Opens a score of chords for each test and restores the global palette mode afterwards.
struct SelectionCommands : lytest::FramedApp {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        const std::string path = (dir / "chords.enf").string();
        {
            // The block ends the made document before its file is opened, so the test works on
            // what was read from disk.
            lytest::ChordDoc made;
            ASSERT_TRUE(made.Prepare() && made.WriteScoreFile(path));
        }
        doc = OpenScore(path);
        ASSERT_NE(doc, nullptr);
        // The palette set is global, so its flags are remembered here and do not leak into the
        // next test.
        mode = g_paletteSet.GetModeFlags();
    }
    void TearDown() override {
        // The first argument selects the bits to write. With all 32 selected, the remembered value
        // replaces the whole mode.
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
        lytest::FramedApp::TearDown();
    }
    void Send(UINT id) {
        // SendMessage returns after the handler has run; pumping then deals with whatever the
        // command posted.
        FirstView(doc)->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // The bar counts from zero, and the measure is that of the first staff in the first part.
    CMeasure* Measure(int bar) const {
        return doc->GetScore()->GetPart(0)->GetGrid()->GetSystem(bar)->GetMeasure(0);
    }
    std::vector<CVerticalEventChunk*> Slices(int bar) const {
        std::vector<CVerticalEventChunk*> slices;
        // A measure holds other chunks too. The cast drops those and keeps the slices in the
        // measure's order.
        for (CMeasureChunk* chunk : Measure(bar)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) slices.push_back(slice);
        return slices;
    }
    // A change made without an undo step.
    void Quietly(const std::function<void(CEditTransaction&)>& change) {
        // Changes made this way prepare the score without adding to the undo count, so the tests
        // can count the commands' own steps.
        CEditTransaction quiet(doc, nullptr, doc->GetIdCounter());
        ly::EditScope scope(quiet, 0);
        change(quiet);
    }

    CLyrano4Doc* doc = nullptr;
    std::uint32_t mode = 0;
};

// Flip Stem with no selected stem turns the stem direction of new notes instead, back and forth.
TEST_F(SelectionCommands, FlipStemWithoutASelectionTurnsTheNewNotesStemDirection) {
    // The first argument names both bits and the second sets just one, so the test starts from a
    // known state whatever the mode was.
    g_paletteSet.SetModeFlags(MODE_REVERSED_STEM | MODE_STEM_DOWN_CURSOR, MODE_STEM_DOWN_CURSOR);
    Send(32837);
    // The mask keeps the two stem flags. One command changes stem down to reversed, and the next
    // changes it back.
    EXPECT_EQ(g_paletteSet.GetModeFlags() & 3u, MODE_REVERSED_STEM);
    Send(32837);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & 3u, MODE_STEM_DOWN_CURSOR);
    // Only the palette mode has changed and not the score, so there is nothing to undo.
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 0u);
}

// Normalize Velocity > 60 % moves slices of 40 and 120 (middle 80) to 64 and 97; Normalize
// Tempo > 20 % moves marks of 60 and 160 (middle 110) to 70 and 151.
TEST_F(SelectionCommands, NormalizeCommandsPassTheirFactors) {
    std::vector<CVerticalEventChunk*> slices = Slices(0);
    ASSERT_GE(slices.size(), 2u);
    // Both values lie 40 away from the middle. The command closes 24 of that for the lower slice,
    // giving 64, and 23 for the upper one, giving 97.
    Quietly([&](CEditTransaction& t) {
        slices[0]->SetVelocity(t, 40);
        slices[1]->SetVelocity(t, 120);
    });
    // The third item of the velocity popup, 33140 + 2, stands for 60 %.
    Send(33142);
    EXPECT_EQ(slices[0]->GetAverageVelocity(), 64);
    EXPECT_EQ(slices[1]->GetAverageVelocity(), 97);

    // A reference to the document's own counter, so the new marks get fresh numbers and later
    // objects do not reuse them.
    std::uint32_t& id = *doc->GetIdCounter();
    CTempoMarkChunk* marks[2] = {new CTempoMarkChunk(++id), new CTempoMarkChunk(++id)};
    marks[0]->SetTempo(4, 0, 60, true);
    marks[1]->SetTempo(4, 0, 160, true);
    // Different positions keep the two marks apart within the one bar.
    marks[0]->SetPosition(0x400);
    marks[1]->SetPosition(0x4000);
    for (CTempoMarkChunk* mark : marks) mark->AttachToMeasure(Measure(1));
    // The first item of the tempo popup, 20 %. Both marks are 50 from the middle; they move by 10
    // and by 9.
    Send(33144);
    std::int32_t unit = 0, dots = 0, bpm = 0;
    marks[0]->GetTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 70);
    marks[1]->GetTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 151);
    // One step for each command. The velocities set quietly and the attached marks add none.
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 2u);
}

TEST_F(SelectionCommands, AutoBeamingWithoutSelectedMeasuresAsksForThem) {
    // Queued first, because the box opens and closes inside Send.
    script.QueueMessageBox(IDOK);
    Send(63546);
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please select measures first.");
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 0u);
}

// Beam Notes on two selected eighths beams them in one step.
TEST_F(SelectionCommands, BeamNotesBeamsTheSelectedChords) {
    std::vector<CVerticalEventChunk*> slices = Slices(0);
    ASSERT_GE(slices.size(), 2u);
    std::vector<CStemChunk*> chords;
    for (int i = 0; i < 2; ++i) {
        auto* chord = dynamic_cast<CStemChunk*>(slices[std::size_t(i)]->GetVoiceChunk(0));
        ASSERT_NE(chord, nullptr);
        // Done quietly for each chord, so that the undo list holds the beaming alone.
        Quietly([&](CEditTransaction& t) { chord->ChangeType(t, 5); });
        chord->Select();
        chords.push_back(chord);
    }
    Send(32776);
    ASSERT_NE(chords[0]->GetBeam(), nullptr);
    // Both chords must point to the same beam object; a beam for each would not join them.
    EXPECT_EQ(chords[0]->GetBeam(), chords[1]->GetBeam());
    ASSERT_EQ(doc->GetUndoList()->UndoCount(), 1u);
    // The group's name tells that the single step is the beaming.
    EXPECT_EQ(doc->GetUndoList()->GetGroup(0)->GetNameId(), 44016);
}

}  // namespace selection_commands_test
