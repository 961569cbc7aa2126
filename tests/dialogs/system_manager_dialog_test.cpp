// The System Manager on laid-out scores, answered by scripts that click the list's cells, type
// names and tick the rows: typed names and their abbreviations, the options that go together,
// visibility applied to the whole part, the rows of other parts, and the staff buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/system_manager_dialog.h"
#include "score/midi_instrument.h"
#include "score/staff_edits.h"
#include "tests/dialogs/staff_list_fixture.h"

namespace system_manager_dialog_test {

using dlgprobe::Checked;
using dlgprobe::Enabled;
using stafflisttest::ClickCell;
using stafflisttest::Picture;
using Dlg = CEMFSystemDlg;

const std::vector<int> kTabStops{12, 66, 91, 149, 208, 266, 325};
constexpr int kNameColumn = 1;
constexpr int kAbbreviationColumn = 2;

struct SystemManager : ::testing::Test {
    stafflisttest::Preferences preferences;
    ly::ScriptedInteractions script;

    int Run(stafflisttest::Score& s, ly::DialogAnswer answer) {
        script.QueueDialog(std::move(answer));
        Dlg dialog;
        dialog.m_pEditor = &s.editor;
        const int result = static_cast<int>(dialog.DoModal());
        EXPECT_EQ(script.PendingDialogs(), 0);
        return result;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const ly::Interaction& box : script.Records("MessageBox")) texts.push_back(box.text);
        return texts;
    }
};

// A name longer than 15 characters gets its first 14 and "."; one of 15 or fewer is its own
// abbreviation (characters, not bytes).
TEST_F(SystemManager, ATypedNameGivesItsAbbreviation) {
    const struct {
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"Violin", "Violin"},
        {"Piccolo Trumpet", "Piccolo Trumpet"},
        {"Piccolo Trumpets", "Piccolo Trumpe."},
        {"Violoncello élève", "Violoncello él."},
    };
    for (const auto& c : cases) EXPECT_EQ(Dlg::AbbreviationOf(c.name), c.abbreviation) << c.name;
}

// A name typed in place commits on OK (the dialog stays) and checks "Part names" and "Voices";
// the second OK writes it, resets the voices' own transpositions, as one undo step that gives
// the file back.
TEST_F(SystemManager, ATypedNameIsWrittenInOneUndoStepScreenshot) {
    stafflisttest::Score s{2, 4, 2};
    s.Name(0, {"Flute", "Oboe"});
    {
        CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
        direct.Begin(0);
        VoiceSettings own;
        own.transposition = 3;
        direct.Add(std::make_unique<COpStaffVoiceSettings>(s.StaffOf(0, 0), 0, own));
        direct.End();
    }
    ASSERT_TRUE(s.StaffOf(0, 0)->GetVoiceSlot(0)->HasOwnTransposition());
    lytest::UndoBytes bytes(s.score);
    const std::size_t steps = s.Steps();
    bool editorShown = false, options = false, stayed = false;
    ly::DialogAnswer answer(Dlg::kTemplate);
    ClickCell(answer, Dlg::kList, kTabStops, kNameColumn, 0)
        .Run([&](HWND h) { editorShown = dlgprobe::Shown(h, Dlg::kNameEditor); })
        .SetText(Dlg::kNameEditor, "  Bass Clarinet in Bb ");
    Picture(answer, "system_manager_name_editor")
        .Press(IDOK)
        .Run([&](HWND h) {
            stayed = !dlgprobe::Shown(h, Dlg::kNameEditor);
            options =
                Checked(h, Dlg::kPartNames) && Checked(h, Dlg::kVoices) && !Checked(h, Dlg::kVisibility);
        })
        .Press(IDOK);
    EXPECT_EQ(Run(s, answer), IDOK);
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(options);
    EXPECT_EQ(s.StaffOf(0, 0)->GetName(), "Bass Clarinet in Bb");
    EXPECT_EQ(s.StaffOf(0, 0)->GetAbbreviation(), "Bass Clarinet .");
    EXPECT_EQ(s.StaffOf(0, 1)->GetName(), "Oboe");
    EXPECT_FALSE(s.StaffOf(0, 0)->GetVoiceSlot(0)->HasOwnTransposition());
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), Dlg::kChangesName);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_TRUE(s.StaffOf(0, 0)->GetVoiceSlot(0)->HasOwnTransposition());
}

// "Part names" checks and clears "Voices" with it.
TEST_F(SystemManager, PartNamesTakesVoicesAlong) {
    stafflisttest::Score s{2, 4, 2};
    std::vector<bool> voices;
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Check(Dlg::kPartNames, 1)
        .Run([&](HWND h) { voices.push_back(Checked(h, Dlg::kVoices)); })
        .Check(Dlg::kPartNames, 0)
        .Run([&](HWND h) { voices.push_back(Checked(h, Dlg::kVoices)); })
        .Press(IDCANCEL);
    EXPECT_EQ(Run(s, answer), IDCANCEL);
    EXPECT_EQ(voices, (std::vector<bool>{true, false}));
}

// With "All", a staff unticked and "Visibility" applied by OK goes from the part, after the
// question that offers a new document (answered "OK"); one undo step gives it back.
TEST_F(SystemManager, AllDeletesTheUntickedStaves) {
    stafflisttest::Score s{3, 4, 2};
    s.Name(0, {"Flute", "Oboe", "Clarinet"});
    lytest::UndoBytes bytes(s.score);
    const std::size_t steps = s.Steps();
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Check(Dlg::kFirstRowCheck + 1, 0).Check(Dlg::kVisibility, 1).Press(IDOK);
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Press(IDCANCEL));
    EXPECT_EQ(Run(s, answer), IDOK);
    ASSERT_EQ(script.Records("CheckedMessageBox").size(), 1u);
    EXPECT_EQ(script.Records("CheckedMessageBox")[0].text.substr(0, 60),
              "You have selected an option that may result in some loss of ");
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Flute", "Clarinet"}));
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), Dlg::kChangesName);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

// With two parts, unticking every staff of the current part and applying "Visibility" is refused
// with message 167 (the other part's rows do not count); nothing changes, the dialog stays.
TEST_F(SystemManager, VisibilityNeedsATickedStaffOfTheCurrentPartScreenshot) {
    stafflisttest::Score s{2, 4, 2, 2};
    s.Name(0, {"Soprano", "Alto"});
    s.Name(1, {"Violin I", "Violoncello and Double Bass together"});
    const lytest::FileBytes before = s.Bytes();
    bool otherLocked = false;
    std::vector<std::string> rows;
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Run([&](HWND h) {
        rows = dlgprobe::ListTexts(h, Dlg::kList);
        otherLocked = !Enabled(h, Dlg::kFirstRowCheck + 2) && !Checked(h, Dlg::kFirstRowCheck + 2);
    });
    Picture(answer, "system_manager_dialog")
        .Check(Dlg::kFirstRowCheck, 0)
        .Check(Dlg::kFirstRowCheck + 1, 0)
        .Check(Dlg::kVisibility, 1)
        .Press(Dlg::kApply)
        .Press(IDOK)
        .Press(IDCANCEL);
    EXPECT_EQ(Run(s, answer), IDCANCEL);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "\tViolin I\tVio.\t\t\t\t");
    EXPECT_TRUE(otherLocked);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"At least one staff must be checked to apply visibility.",
                                        "At least one staff must be checked to apply visibility."}));
    EXPECT_EQ(script.Records("MessageBox")[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(lytest::Differences(before, s.Bytes()), "");
}

// "Super System" applies no visibility: the option is cleared and disabled, and Apply writes the
// typed abbreviation only; the unticked staff stays.
TEST_F(SystemManager, SuperSystemWritesNamesOnly) {
    stafflisttest::Score s{2, 4, 2};
    s.Name(0, {"Flute", "Oboe"});
    bool visibilityOff = false;
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Check(Dlg::kFirstRowCheck + 1, 0).Check(Dlg::kVisibility, 1);
    ClickCell(answer, Dlg::kList, kTabStops, kAbbreviationColumn, 0)
        .SetText(Dlg::kAbbreviationEditor, "Fl.")
        .Press(IDOK)
        .Select(Dlg::kApplyTo, Dlg::kSuperSystem)
        .Run([&](HWND h) {
            visibilityOff =
                !Checked(h, Dlg::kVisibility) && !Enabled(h, Dlg::kVisibility) && Checked(h, Dlg::kPartNames);
        })
        .Press(IDOK);
    EXPECT_EQ(Run(s, answer), IDOK);
    EXPECT_TRUE(visibilityOff);
    EXPECT_TRUE(script.Records("CheckedMessageBox").empty());
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Flute", "Oboe"}));
    EXPECT_EQ(s.StaffOf(0, 0)->GetAbbreviation(), "Fl.");
    EXPECT_TRUE(s.ShowsStaff(0, 1));
}

// "Remove" (controlling "Super") needs a part of more than one staff and another staff the part
// shows; it deletes the selected staff as one undo step "Delete staff".
TEST_F(SystemManager, RemoveNeedsAnotherShownStaff) {
    const struct {
        int staves;
        int hidden;  // staff hidden on every line, -1 none
        bool enabled;
    } cases[] = {{1, -1, false}, {2, 1, false}, {2, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.staves << " " << c.hidden);
        stafflisttest::Score s{c.staves, 4, 2};
        if (c.hidden >= 0) s.HideEverywhere(c.hidden);
        const std::size_t steps = s.Steps();
        bool enabled = !c.enabled, insert = false;
        ly::DialogAnswer answer(Dlg::kTemplate);
        answer.Select(Dlg::kControlling, Dlg::kSuper).Select(Dlg::kList, 0).Run([&](HWND h) {
            enabled = Enabled(h, Dlg::kRemove);
            insert = Enabled(h, Dlg::kInsertAbove) && Enabled(h, Dlg::kInsertBelow);
        });
        if (c.enabled) answer.Press(Dlg::kRemove);
        answer.Press(IDCANCEL);
        EXPECT_EQ(Run(s, answer), IDCANCEL);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_TRUE(insert);
        EXPECT_EQ(static_cast<int>(s.Names().size()), c.staves - (c.enabled ? 1 : 0));
        EXPECT_EQ(s.Steps(), steps + (c.enabled ? 1 : 0));
        if (c.enabled) {
            EXPECT_EQ(s.LastStepName(), Dlg::kDeleteStaffName);
        }
    }
}

// A staff keeps its ossia staff beside it: "Insert Below" puts the new staff under the ossia
// staff below the selected one, and the list shows it as a row of the part.
TEST_F(SystemManager, InsertBelowGoesPastTheOssiaStaff) {
    stafflisttest::Score s{2, 4, 2};
    s.Name(0, {"Flute", "Oboe"});
    {
        CEditTransaction direct(&s.doc, nullptr, &s.doc.counter);
        direct.Begin(0);
        ASSERT_NE(s.part->InsertStaff(direct, 1, CStaff::kOssiaBelow, s.StaffOf(0, 0)), nullptr);
        direct.End();
    }
    s.Relayout();
    s.Go(0, 0);
    ASSERT_EQ(s.StaffOf(0, 1)->GetOssiaKind(), CStaff::kOssiaBelow);
    const std::size_t steps = s.Steps();
    std::size_t rows = 0;
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Select(Dlg::kControlling, Dlg::kSuper)
        .Select(Dlg::kList, 0)
        .Press(Dlg::kInsertBelow)
        .Run([&](HWND h) { rows = dlgprobe::ListTexts(h, Dlg::kList).size(); })
        .Press(IDCANCEL);
    EXPECT_EQ(Run(s, answer), IDCANCEL);
    ASSERT_EQ(s.part->GetGrid()->GetStaffCount(), 4);
    EXPECT_EQ(s.StaffOf(0, 0)->GetName(), "Flute");
    EXPECT_EQ(s.StaffOf(0, 1)->GetOssiaKind(), CStaff::kOssiaBelow);
    EXPECT_EQ(s.StaffOf(0, 2)->GetOssiaKind(), CStaff::kNormal);
    EXPECT_NE(s.StaffOf(0, 2)->GetName(), "Oboe");
    EXPECT_EQ(s.StaffOf(0, 3)->GetName(), "Oboe");
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(s.Steps(), steps + 1);
}

// "Add New Part..." in the name editor runs the instrument templates dialog: the score's voice
// table takes its entries in one undo step "Change score voices", and the staff the name chosen
// there.
TEST_F(SystemManager, AddNewPartTakesTheNameFromTheInstrumentTemplates) {
    stafflisttest::Score s{2, 4, 2};
    s.Name(0, {"Flute", "Oboe"});
    const std::size_t steps = s.Steps();
    const int entries = s.score.GetVoiceTable().count;
    ly::DialogAnswer answer(Dlg::kTemplate);
    ClickCell(answer, Dlg::kList, kTabStops, kNameColumn, 1).Select(Dlg::kNameEditor, 0).Press(IDOK);
    script.QueueDialog(std::move(answer));
    Dlg dialog;
    dialog.m_pEditor = &s.editor;
    int asked = 0;
    dialog.m_instrumentTemplates = [&asked](VoiceTable& voices, std::string* chosen) {
        ++asked;
        const int added = voices.AddNew();
        if (added < 0) return false;
        voices.entries[std::size_t(added)].SetName("Basset horn");
        if (chosen) *chosen = "Basset horn";
        return true;
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.score.GetVoiceTable().count, entries + 1);
    EXPECT_EQ(s.score.GetVoiceTable().GetName(entries), "Basset horn");
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Flute", "Basset horn"}));
    ASSERT_EQ(s.Steps(), steps + 2);
    EXPECT_EQ(s.LastStepName(), Dlg::kChangesName);
}

// With the second part current, a voice switched off for its second staff and applied to the
// system goes from that staff's bars of the system only.
TEST_F(SystemManager, AVoiceSwitchedOffLeavesTheOtherStavesAlone) {
    stafflisttest::Score s{2, 4, 2, 2};
    for (int p = 0; p < 2; ++p)
        for (int bar = 0; bar < 4; ++bar)
            for (int staff = 0; staff < 2; ++staff) {
                auto* slice = new CVerticalEventChunk(++s.doc.counter);
                slice->SetPosition(0x400);
                slice->AttachToMeasure(s.PartAt(p)->GetGrid()->GetSystem(bar)->GetMeasure(staff));
                auto* chord = new CStemChunk(++s.doc.counter, 4, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++s.doc.counter, s.kSecondLine);
            }
    s.Relayout();
    s.Go(0, 0);
    auto voiceOne = [&s](int part, int bar, int staff) {
        return s.PartAt(part)->GetGrid()->GetSystem(bar)->GetMeasure(staff)->HasVoice(0);
    };
    ASSERT_TRUE(voiceOne(1, 0, 1));
    bool voiceBoxes = false;
    ly::DialogAnswer answer(Dlg::kTemplate);
    answer.Press(CEMFPrevNextDialog::kNextPart)
        .Select(Dlg::kApplyTo, Dlg::kSystem)
        .Select(Dlg::kList, 3)
        .Run([&](HWND h) {
            voiceBoxes = Enabled(h, Dlg::kFirstVoiceCheck) && Checked(h, Dlg::kFirstVoiceCheck);
        })
        .Check(Dlg::kFirstVoiceCheck, 0)
        .Check(Dlg::kVisibility, 1)
        .Press(Dlg::kApply)
        .Press(IDCANCEL);
    EXPECT_EQ(Run(s, answer), IDCANCEL);
    EXPECT_TRUE(voiceBoxes);
    for (int part = 0; part < 2; ++part)
        for (int bar = 0; bar < 4; ++bar)
            for (int staff = 0; staff < 2; ++staff) {
                const bool gone = part == 1 && staff == 1 && bar < 2;
                EXPECT_EQ(voiceOne(part, bar, staff), !gone) << part << " " << bar << " " << staff;
            }
}

}  // namespace system_manager_dialog_test
