// The Transpose sheet's pages and the settings that keep its choices, answered by scripts.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/transpose_range_page.h"
#include "dialogs/transpose_settings.h"
#include "dialogs/transpose_type_page.h"
#include "dialogs/transposer.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/propsheet.h"
#include "symbols/clef.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace transpose_pages_test {

using dlgprobe::Checked;
using dlgprobe::Chosen;
using dlgprobe::Enabled;
using dlgprobe::Text;
using Type = CTransposeTypePage;
using Range = CTransposeRangePage;

// The program's settings 784 to 789 with their first-use defaults.
void Picture(HWND window, const std::string& name) {
    // A failed save is recorded without ending the test, so a script that calls this from an open
    // sheet still reaches the press that closes it.
    EXPECT_TRUE(ly::SaveWindowPicture(window, (lytest::OutputDir() / (name + ".png")).string()));
}

// An in-memory store, so tests never depend on settings kept elsewhere. An item's id less 784 is
// its index in the table: 784 packs the on/off options as bits, then come type, direction, half
// steps, octaves and strategy. The 4 stored under 784 is the bit for transposeSymbols, the one
// option that starts switched on.
struct Settings : IPropertiesOwner {
    Settings() {
        NewSettingSet();
        const int defaults[] = {4, 1, 2, 0, 0, 0};
        for (int i = 0; i < 6; ++i) AddIntItem(784 + i, false, defaults[i]);
    }
};

TEST(TransposeSettingsTest, FirstUseDefaultsBitsAndDamagedValues) {
    Settings store;
    TransposeSettings s;
    s.Load(store);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.direction, 2);
    EXPECT_EQ(s.transposeSymbols, 1);
    EXPECT_EQ(s.strategy, 0);
    // One sum covers four options: as long as each reads as 0 or 1, it is 0 only when all of them
    // are off.
    EXPECT_EQ(s.adjustStems + s.askForChord + s.moveRests + s.enharmonic, 0);

    // Apart from enharmonic, each value differs from its first-use default, so a field that Save
    // leaves out shows up as a mismatch below.
    s.type = 2;
    s.direction = -1;
    s.halfSteps = -5;
    s.octaves = 1;
    s.adjustStems = 1;
    s.transposeSymbols = 0;
    s.askForChord = 1;
    s.moveRests = 1;
    s.enharmonic = 0;
    s.strategy = 1;
    s.Save(store);
    // Three options are on, giving 2 + 8 + 16 = 26. The default bit 4 must disappear because
    // transposeSymbols is now 0, so Save has to clear bits as well as set them.
    EXPECT_EQ(store.GetSettingInt(784), 2 | 8 | 16);
    EXPECT_EQ(store.GetSettingInt(785), 2);
    EXPECT_EQ(store.GetSettingInt(786), -1);
    EXPECT_EQ(store.GetSettingInt(787), -5);
    EXPECT_EQ(store.GetSettingInt(788), 1);
    EXPECT_EQ(store.GetSettingInt(789), 1);
    // Reading into a second object proves that the values come from the store and not from what s
    // still holds.
    TransposeSettings back;
    back.Load(store);
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.halfSteps, -5);
    EXPECT_EQ(back.askForChord, 1);
    EXPECT_EQ(back.transposeSymbols, 0);

    // A damaged store: each value outside its range reads as its first-use default; a strategy
    // above 1 reads as 1.
    const struct {
        std::int32_t id, stored;
        // A pointer to member lets one loop check a different field in each row.
        int TransposeSettings::*field;
        int read;
    } damaged[] = {{785, 5, &TransposeSettings::type, 1},       {786, 3, &TransposeSettings::direction, 2},
                   {787, 40, &TransposeSettings::halfSteps, 0}, {788, -3, &TransposeSettings::octaves, 0},
                   {789, 7, &TransposeSettings::strategy, 1},   {789, -1, &TransposeSettings::strategy, 0}};
    for (const auto& d : damaged) {
        // Each row gets a new store, so exactly one value is damaged at a time and the two rows
        // for 789 can't affect each other.
        Settings fresh;
        fresh.SetSettingInt(d.id, d.stored);
        TransposeSettings read;
        read.Load(fresh);
        EXPECT_EQ(read.*d.field, d.read) << d.id << " " << d.stored;
    }
}

// The sheet as the command builds it, without an editor: four staves of eight bars.
struct Sheet : ::testing::Test {
    // Member order matters: the type page is given the range page's address, so the range page is
    // built first. Destruction runs in reverse, so the sheet goes before the pages added to it,
    // and the script outlives them all.
    ly::ScriptedInteractions script;
    Range range{nullptr, nullptr, false};
    Type type{&range};
    CPropertySheet sheet{"Transpose"};

    void SetUp() override {
        // With no editor to ask, the staff names and bar count are filled in by hand, before any
        // test opens the sheet. Through equals the bar count, so the range initially runs to the
        // last bar.
        range.m_staffNames = {"Violin", "Viola", "Cello", "Bass"};
        range.m_nMeasureCount = 8;
        range.m_nThrough = 8;
        Settings fresh;
        TransposeSettings settings;
        settings.Load(fresh);
        // The page takes its first-use choices from a fresh store, so every test starts in key
        // mode with the closest direction.
        settings.ToPage(type);
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        // The order of adding sets the tab numbers: the type page is tab 0 and the range page tab
        // 1, as the scripts select them.
        sheet.AddPage(&type);
        sheet.AddPage(&range);
    }
};

TEST_F(Sheet, AFreshInstallationOpensOnAKeyChangeTheClosestWayScreenshot) {
    // Everything starts as false or empty, so a script step that never runs makes the checks after
    // DoModal fail.
    bool key = false, closest = false, symbols = false, moveNotes = false, octavesOff = false;
    std::string strategy, major, minor;
    script.QueueDialog(
        ly::DialogAnswer("PropertySheet")
            .Run([&](HWND h) {
                // The controls can be read only while the sheet is open, so their state is copied
                // into locals here and checked after it closes.
                HWND page = type.m_hWnd;
                key = Checked(page, Type::kKeyRadio);
                closest = Checked(page, Type::kClosest);
                moveNotes = Checked(page, Type::kMoveNotes);
                symbols = Checked(page, Type::kTransposeSymbols);
                strategy = Chosen(page, Type::kStrategy);
                major = Text(page, Type::kMajorName);
                minor = Text(page, Type::kMinorName);
                // Both edits must be disabled, since a typed interval has no part in key mode.
                octavesOff = !Enabled(page, Type::kOctavesEdit) && !Enabled(page, Type::kHalfStepsEdit);
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "transpose_type.png").string()));
            })
            .Press(IDCANCEL));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(key);
    EXPECT_TRUE(closest);
    EXPECT_TRUE(moveNotes);
    EXPECT_TRUE(symbols);
    EXPECT_TRUE(octavesOff);
    EXPECT_EQ(strategy, "Keep Line-Space");
    EXPECT_EQ(major, "C Major");
    EXPECT_EQ(minor, "A Minor");
}

TEST_F(Sheet, TheScrollBarNamesTheKeyAndKeyModeKeepsItsKeyThroughAClefChangeScreenshot) {
    std::string major, minor;
    // 99 is no key, so it can't be mistaken for an answer from the page.
    int clefShown = 0, keyBack = 99;
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .SetPos(Type::kScrollBar, -3)
                           .Run([&](HWND h) {
                               major = Text(type.m_hWnd, Type::kMajorName);
                               minor = Text(type.m_hWnd, Type::kMinorName);
                               Picture(h, "transpose_type_sharps");
                           })
                           .Check(Type::kClefRadio)
                           .Run([&](HWND) { clefShown = type.GetClef(); })
                           .SetPos(Type::kScrollBar, 9)
                           .Run([&](HWND h) { Picture(h, "transpose_type_clef"); })
                           .SetPos(Type::kScrollBar, 2)
                           .Check(Type::kKeyRadio)
                           .Run([&](HWND) { keyBack = type.GetTargetKey(); })
                           .SetPos(Type::kScrollBar, 6)
                           .Run([&](HWND h) { Picture(h, "transpose_type_flats"); })
                           .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(major, "A Major");
    EXPECT_EQ(minor, "F# Minor");
    EXPECT_EQ(clefShown, 1);
    // The bar runs against the count of sharps: position -3 gave three sharps, A major. In clef
    // mode the same bar was moved to 9 and then 2, yet returning to key mode still finds key 3.
    EXPECT_EQ(keyBack, 3);
    EXPECT_EQ(type.m_nType, ly::kTransposeKey);
    // The last position, 6, is negated in the same way and gives six flats.
    EXPECT_EQ(type.m_nKey, -6);
    // After the sheet the pages answer from what they kept.
    EXPECT_EQ(type.GetTransposeType(), ly::kTransposeKey);
    EXPECT_EQ(type.GetDirection(), ly::kMoveClosest);
    EXPECT_EQ(type.GetTargetKey(), -6);
    // The clef chosen on the way is remembered for Clef mode.
    EXPECT_EQ(type.m_nLastClef, 2);
}

TEST_F(Sheet, TheVoiceIsChosenOnlyForOneStaffWhenThePitchChangesScreenshot) {
    // Each flag starts as the opposite of what is expected, so a skipped step can't pass.
    bool allParts = true, oneStaffKey = true, oneStaffPitch = false;
    std::string voiceShown, voiceAfter;
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Check(Type::kPitchRadio)
                           .SetText(Type::kHalfStepsEdit, "-4")
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Run([&](HWND) { allParts = Enabled(range.m_hWnd, Range::kVoiceList); })
                           .Select(Range::kPartList, 2)
                           .Run([&](HWND) { oneStaffPitch = Enabled(range.m_hWnd, Range::kVoiceList); })
                           .Select(Range::kVoiceList, 3)
                           .Run([&](HWND h) {
                               voiceShown = Chosen(range.m_hWnd, Range::kVoiceList);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "transpose_limits.png").string()));
                           })
                           .Select(AFX_IDC_TAB_CONTROL, 0)
                           .Check(Type::kKeyRadio)
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Run([&](HWND) {
                               // Going back to key mode disables the voice list although one staff
                               // is still chosen, and the list returns from Voice 3 to All Voices.
                               oneStaffKey = Enabled(range.m_hWnd, Range::kVoiceList);
                               voiceAfter = Chosen(range.m_hWnd, Range::kVoiceList);
                           })
                           .Check(Range::kMeasures)
                           .SetText(Range::kFrom, "3")
                           .SetText(Range::kThrough, "5")
                           .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(allParts);
    EXPECT_TRUE(oneStaffPitch);
    EXPECT_EQ(voiceShown, "Voice 3");
    EXPECT_FALSE(oneStaffKey);
    EXPECT_EQ(voiceAfter, "All Voices");
    // The half steps typed in pitch mode are kept even though the sheet closes in key mode.
    EXPECT_EQ(type.m_nHalfSteps, -4);
    EXPECT_EQ(range.m_nRange, 2);
    EXPECT_EQ(range.m_nFrom, 3);
    EXPECT_EQ(range.m_nThrough, 5);
    EXPECT_EQ(range.m_nVoice, 0);
}

TEST_F(Sheet, MeasuresOutsideThePartAreRefused) {
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Check(Range::kMeasures)
                           .SetText(Range::kFrom, "6")
                           .SetText(Range::kThrough, "4")
                           .Press(IDOK)
                           .SetText(Range::kThrough, "9")
                           .Press(IDOK)
                           .SetText(Range::kThrough, "7")
                           .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Two presses of OK are refused: 6 to 4 runs backwards and 6 to 9 passes the eighth bar. Each
    // refusal leaves the sheet open for the next step, and 6 to 7 is accepted.
    EXPECT_EQ(script.Records("MessageBox").size(), 2u);
    EXPECT_EQ(range.m_nFrom, 6);
    EXPECT_EQ(range.m_nThrough, 7);
}

// The clef found where the transposition starts; the percussion clef, which has no pitches to
// move, counts as the treble clef.
TEST(TransposeTypePageTest, TheStartingClefIsTheOneAtTheFirstSymbol) {
    const struct {
        int kind, found;
    } table[] = {{CClefChunk::kBass, 2}, {ly::IClefChunk::kPercussionClef, 1}, {CClefChunk::kTenor, 5}};
    for (const auto& r : table) {
        gridtest::Grid g(1, 1);
        auto* clef = new CClefChunk(++g.doc.counter);
        clef->SetKind(r.kind);
        clef->SetPosition(0);
        clef->AttachToMeasure(g.Staff(0)->GetMeasureAt(0));
        // Relinking follows the attachment and comes before the page looks up the clef, so the
        // score's links take in the new symbol.
        g.score.RelinkAllStaves();
        Range range(nullptr, nullptr, false);
        Type type(&range);
        type.InitFromSelection(nullptr, g.Staff(0)->GetMeasureAt(0));
        EXPECT_EQ(type.m_nStartClef, r.found) << r.kind;
        // The target clef starts out equal to the one found, so the page opens with no clef change
        // chosen.
        EXPECT_EQ(type.m_nClef, r.found) << r.kind;
        EXPECT_EQ(type.m_nStartKey, 0);
    }
}

}  // namespace transpose_pages_test
