// The preferences dialog on a small layout of every kind of control: what the controls show,
// what OK, Apply, Cancel and "Restore default" do with the edit copies, the colour and font
// buttons with their companions, the spin controls and the group list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/preferences_dialog.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace preferences_dialog_test {

constexpr UINT kDialog = CDialogPropertiesManager::kTemplate;
constexpr int kApply = CDialogPropertiesManager::kApply;
constexpr int kRestore = CDialogPropertiesManager::kRestoreDefault;
constexpr int kGroups = CDialogPropertiesManager::kGroupList;
constexpr int kHeader = CDialogPropertiesManager::kHeader;
constexpr int kCompanion = 0x4000;

// Items of the first group, then the one of the second.
constexpr int kCheck = 10, kRadio = 20, kNumber = 30, kNumberSpin = 31, kReal = 40, kText = 50;
constexpr int kIndexList = 60, kTextList = 70, kColour = 80, kFont = 90, kSecondCheck = 200;
constexpr int kNumberList = 210;
constexpr COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0);

struct Owner : IPropertiesOwner {
    Owner() {
        NewPreferenceSet();
        SetPreferenceTitle("Test Preferences");
        AddGroup(50002);
        AddPage(51003, 0, 0, 500, 250);
        AddBoolItem(kCheck, false, false);
        AddCheckControl(52019, 0, 0, 200, 16, kPropertyRoleMain);
        AddIntItem(kRadio, false, 0);
        for (int v = 0; v < 3; ++v)
            AddRadioControl(52030, v * 120, 20, v * 120 + 110, 36, kPropertyRoleMain, v);
        AddIntItem(kNumber, false, 10);
        AddEditControl(0, 44, 60, 66, kPropertyRoleMain, true, 1, 100);
        AddDoubleItem(kReal, false, 4.3);
        AddEditControl(80, 44, 160, 66, kPropertyRoleMain, false, 0, 0);
        AddStringItem(kText, false, "abc");
        AddEditControl(180, 44, 300, 66, kPropertyRoleMain, false, 0, 0);
        AddIntItem(kIndexList, false, 0);
        AddComboControl({46008, 46007, 46009}, 0, 74, 200, 194, kPropertyRoleMain);
        AddStringItem(kTextList, false, "Solid");
        AddComboControlWithTexts({"Solid", "Dotted", "Dashed"}, 220, 74, 400, 194, kPropertyRoleMain, false);
        AddDwordItem(kColour, false, kBlue);
        AddButtonControl(52004, 0, 104, 60, 126, kPropertyRoleMain);
        AddControl("", 70, 106, 100, 124, kPropertyRoleCompanion, true, kBlue);
        LOGFONT times{};
        std::strcpy(times.lfFaceName, "Times New Roman");
        AddFontItem(kFont, false, times);
        AddButtonControl(55000, 0, 134, 170, 156, kPropertyRoleMain);
        AddControl("", 180, 138, 400, 154, kPropertyRoleCompanion);
        AddGroup(50028);
        AddPage(50029, 0, 0, 500, 60);
        AddBoolItem(kSecondCheck, false, true);
        AddCheckControl(52032, 0, 0, 200, 16, kPropertyRoleMain);
        AddIntItem(kNumberList, false, 2);
        AddComboControlWithNumbers({"2", "1", "0", "-1", "-6"}, 0, 24, 100, 144, kPropertyRoleMain);
    }
    CPropertySet& Set() { return *GetPreferenceSet(); }
    template <class Item>
    Item& At(int id) {
        return static_cast<Item&>(*Set().Find(id));
    }
    // The committed value of item ID as text (a font by its face).
    std::string Value(int id) {
        CPropertyItem& item = *Set().Find(id);
        char text[64] = {};
        switch (item.GetTypeCode()) {
            case 'b':
                return std::to_string(At<CPropertyItem_bool>(id).GetValue());
            case 'i':
                return std::to_string(At<CPropertyItem_int>(id).GetValue());
            case 'd':
                std::snprintf(text, sizeof text, "%g", At<CPropertyItem_double>(id).GetValue());
                return text;
            case '2':
                std::snprintf(text, sizeof text, "%06X", At<CPropertyItem_dword>(id).GetValue());
                return text;
            case 's':
                return At<CPropertyItem_string>(id).GetValue();
            case 'f':
                return At<CPropertyItem_font>(id).GetValue().lfFaceName;
            default:
                return {};
        }
    }
};

// What the main control of item ID shows: a check box "1" or "0", a radio group the index of its
// checked button, an edit its text, a list its chosen entry.
std::string Shown(HWND dialog, int id) {
    if (id == kCheck || id == kSecondCheck) return dlgprobe::Checked(dialog, id) ? "1" : "0";
    if (id == kRadio) {
        for (int v = 0; v < 3; ++v)
            if (dlgprobe::Checked(dialog, id + v)) return std::to_string(v);
        return "-1";
    }
    if (id == kIndexList || id == kTextList || id == kNumberList) return dlgprobe::Chosen(dialog, id);
    return dlgprobe::Text(dialog, id);
}

// The colour at the middle of control ID in a picture of the dialog taken now.
COLORREF ColourInside(HWND dialog, int id, const std::string& picture) {
    ly::PumpMessages();
    const std::string path = (lytest::OutputDir() / picture).string();
    EXPECT_TRUE(ly::SaveWindowPicture(dialog, path));
    CBitmap shot;
    if (!shot.LoadFromFile(path)) return CLR_INVALID;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&shot);
    const CRect r = dlgprobe::RectIn(dialog, ::GetDlgItem(dialog, id));
    const COLORREF colour = dc.GetPixel(r.CenterPoint().x, r.CenterPoint().y);
    dc.SelectObject(old);
    return colour;
}

struct PreferencesDialog : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    Owner owner;
    int applied = 0;
    INT_PTR Run(ly::DialogAnswer answer) {
        script.QueueDialog(std::move(answer));
        return EditInDialog(owner.Set(), nullptr, [this] { ++applied; });
    }
    std::optional<std::string> Stored(int id) {
        char name[16];
        std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(id));
        return profile.store().ReadValue("Settings", name);
    }
};

TEST_F(PreferencesDialog, ControlsShowTheValuesAndOkTakesTheirChanges) {
    struct Row {
        int id;
        const char* shown;
        std::function<void(ly::DialogAnswer&)> change;
        const char* value;
    };
    const Row rows[] = {
        {kCheck, "1", [](ly::DialogAnswer& a) { a.Check(kCheck, 0); }, "0"},
        {kRadio, "1", [](ly::DialogAnswer& a) { a.Check(kRadio + 2); }, "2"},
        {kNumber, "7", [](ly::DialogAnswer& a) { a.SetText(kNumber, "42"); }, "42"},
        {kReal, "2.5", [](ly::DialogAnswer& a) { a.SetText(kReal, "3.25"); }, "3.25"},
        {kText, "xyz", [](ly::DialogAnswer& a) { a.SetText(kText, "Tessel"); }, "Tessel"},
        {kIndexList, "A4 (210 x 297 mm)", [](ly::DialogAnswer& a) { a.Select(kIndexList, 2); }, "2"},
        {kTextList, "Dotted", [](ly::DialogAnswer& a) { a.Select(kTextList, 2); }, "Dashed"},
        // A list of numbers holds the number shown, not the entry's position.
        {kNumberList, "-1", [](ly::DialogAnswer& a) { a.Select(kNumberList, 4); }, "-6"},
    };
    owner.At<CPropertyItem_bool>(kCheck).SetValue(1);
    owner.At<CPropertyItem_int>(kRadio).SetValue(1);
    owner.At<CPropertyItem_int>(kNumber).SetValue(7);
    owner.At<CPropertyItem_double>(kReal).SetValue(2.5);
    owner.At<CPropertyItem_string>(kText).SetValue("xyz");
    owner.At<CPropertyItem_int>(kIndexList).SetValue(1);
    owner.At<CPropertyItem_string>(kTextList).SetValue("Dotted");
    owner.At<CPropertyItem_int>(kNumberList).SetValue(-1);
    std::vector<std::string> shown;
    std::string title;
    ly::DialogAnswer answer(kDialog);
    answer.Run([&](HWND h) {
        for (const Row& row : rows) shown.push_back(Shown(h, row.id));
        char text[64] = {};
        ::GetWindowText(h, text, sizeof text);
        title = text;
    });
    for (const Row& row : rows) row.change(answer);
    EXPECT_EQ(Run(answer.Press(IDOK)), IDOK);
    EXPECT_EQ(title, "Test Preferences");
    EXPECT_EQ(applied, 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("item " + std::to_string(rows[i].id));
        EXPECT_EQ(shown[i], rows[i].shown);
        EXPECT_EQ(owner.Value(rows[i].id), rows[i].value);
    }
    // Every item went to the profile, though none lives there; a double as 100 times its value.
    EXPECT_EQ(Stored(kCheck), "0");
    EXPECT_EQ(Stored(kReal), "325");
    EXPECT_EQ(Stored(kTextList), "Dashed");
    EXPECT_EQ(Stored(kNumberList), "-6");
}

// A text that is no value of its item keeps the dialog open and the values as they were; a
// list whose text matches no entry shows none and keeps its item's text.
TEST_F(PreferencesDialog, AValueThatCannotBeTakenStopsOkAndApply) {
    owner.At<CPropertyItem_string>(kTextList).SetValue("Wavy");
    std::string chosen = "?";
    EXPECT_EQ(Run(ly::DialogAnswer(kDialog)
                      .Run([&chosen](HWND h) { chosen = dlgprobe::Chosen(h, kTextList); })
                      .SetText(kNumber, "many")
                      .Press(kApply)
                      .Press(IDOK)
                      .SetText(kNumber, "12")
                      .Press(IDOK)),
              IDOK);
    EXPECT_EQ(chosen, "");
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Please enter an integer.");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(owner.Value(kNumber), "12");
    EXPECT_EQ(owner.Value(kTextList), "Wavy");
}

// Each opening starts from the committed values: "Restore default" only filled the controls.
TEST_F(PreferencesDialog, OpeningTwiceShowsTheCommittedValuesAfterRestoreAndCancel) {
    const int ids[] = {kCheck, kRadio, kNumber, kTextList};
    owner.At<CPropertyItem_bool>(kCheck).SetValue(1);
    owner.At<CPropertyItem_int>(kRadio).SetValue(2);
    owner.At<CPropertyItem_int>(kNumber).SetValue(7);
    owner.At<CPropertyItem_string>(kTextList).SetValue("Dotted");
    std::vector<std::vector<std::string>> shown;
    auto read = [&](HWND h) {
        shown.emplace_back();
        for (int id : ids) shown.back().push_back(Shown(h, id));
    };
    EXPECT_EQ(Run(ly::DialogAnswer(kDialog).Run(read).Press(kRestore).Run(read).Press(IDCANCEL)), IDCANCEL);
    EXPECT_EQ(Run(ly::DialogAnswer(kDialog).Run(read).Press(IDCANCEL)), IDCANCEL);
    const std::vector<std::string> committed = {"1", "2", "7", "Dotted"};
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], committed);
    EXPECT_EQ(shown[1], (std::vector<std::string>{"0", "0", "10", "Solid"}));
    EXPECT_EQ(shown[2], committed);
    EXPECT_EQ(owner.Value(kNumber), "7");
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(Stored(kNumber).has_value());
}

// A colour or a font chosen through its button shows at once beside it; the item takes it with
// Apply or OK only.
TEST_F(PreferencesDialog, AChosenColourAndFontShowAtOnceAndAreTakenOnApplyOrOk) {
    struct Case {
        std::vector<int> presses;  // after the choices
        const char* colour;
        const char* face;
    };
    const Case cases[] = {
        {{IDCANCEL}, "FF0000", "Times New Roman"},
        {{kApply, IDCANCEL}, "0000FF", "Courier New"},
        {{IDOK}, "0000FF", "Courier New"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        Owner fresh;
        COLORREF before = CLR_INVALID, after = CLR_INVALID;
        std::string face;
        const std::string picture = "preferences_dialog_swatch_" + std::to_string(n++) + ".png";
        ly::DialogAnswer answer(kDialog);
        answer.Run([&](HWND h) { before = ColourInside(h, kColour + kCompanion, picture); })
            .Press(kColour)
            .Press(kFont)
            .Run([&](HWND h) {
                after = ColourInside(h, kColour + kCompanion, picture);
                face = dlgprobe::Text(h, kFont + kCompanion);
            });
        for (int id : c.presses) answer.Press(id);
        script.QueueDialog(ly::DialogAnswer("Color").SetText(706, "255").SetText(708, "0").Press(IDOK));
        script.QueueDialog(ly::DialogAnswer("Font").SetText(1136, "Courier New").Press(IDOK));
        script.QueueDialog(std::move(answer));
        EditInDialog(fresh.Set(), nullptr);
        EXPECT_EQ(before, kBlue);
        EXPECT_EQ(after, kRed);
        EXPECT_EQ(face, "Courier New");
        EXPECT_EQ(fresh.Value(kColour), c.colour);
        EXPECT_EQ(fresh.Value(kFont), c.face);
    }
}

// A spin arrow moves the number from the spin's position and stops at the ends of its range.
TEST_F(PreferencesDialog, SpinArrowsStayWithinTheRange) {
    struct Case {
        int committed, clicks;
        const char* shown;
    };
    const Case cases[] = {{50, 1, "51"}, {99, 3, "100"}, {2, -5, "1"}, {100, 1, "100"}};
    for (const Case& c : cases) {
        owner.At<CPropertyItem_int>(kNumber).SetValue(c.committed);
        std::string shown;
        Run(ly::DialogAnswer(kDialog)
                .Spin(kNumberSpin, c.clicks)
                .Run([&shown](HWND h) { shown = dlgprobe::Text(h, kNumber); })
                .Press(IDOK));
        EXPECT_EQ(shown, c.shown) << c.committed << " " << c.clicks;
        EXPECT_EQ(owner.Value(kNumber), c.shown);
    }
}

// The list holds the groups; choosing one shows its page and its header.
TEST_F(PreferencesDialog, TheListShowsOneGroupAtATimeUnderItsHeader) {
    std::vector<std::string> groups;
    std::vector<std::vector<bool>> shown;
    COLORREF header = CLR_INVALID;
    auto read = [&shown](HWND h) {
        shown.push_back(
            {dlgprobe::Shown(h, kCheck), dlgprobe::Shown(h, kNumberSpin), dlgprobe::Shown(h, kSecondCheck)});
    };
    Run(ly::DialogAnswer(kDialog)
            .Run([&](HWND h) {
                groups = dlgprobe::ListTexts(h, kGroups);
                header = ColourInside(h, kHeader, "preferences_dialog_groups.png");
            })
            .Run(read)
            .Select(kGroups, 1)
            .Run(read)
            .Press(IDCANCEL));
    EXPECT_EQ(groups, (std::vector<std::string>{"User Interface", "Page Type"}));
    EXPECT_EQ(header, CDialogPropertiesManager::kHeaderColour);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<bool>{true, true, false}));
    EXPECT_EQ(shown[1], (std::vector<bool>{false, false, true}));
}

// Tab goes from the group list through the shown page's controls to the dialog's buttons.
TEST_F(PreferencesDialog, TabGoesFromTheGroupsThroughThePageToTheButtons) {
    std::vector<int> order;
    Run(ly::DialogAnswer(kDialog)
            .Run([&order](HWND h) {
                HWND at = ::GetDlgItem(h, kGroups);
                do {
                    order.push_back(::GetDlgCtrlID(at));
                    at = ::GetNextDlgTabItem(h, at, FALSE);
                } while (at && at != ::GetDlgItem(h, kGroups) && order.size() < 40);
            })
            .Press(IDCANCEL));
    EXPECT_EQ(order,
              (std::vector<int>{kGroups, kCheck, kRadio, kRadio + 1, kRadio + 2, kNumber, kReal, kText,
                                kIndexList, kTextList, kColour, kFont, kRestore, IDOK, IDCANCEL, kApply}));
}

// A command from a control that is neither a dialog button nor an item, or from no control at
// all, changes nothing.
TEST_F(PreferencesDialog, AClickOfAnotherIdChangesNothing) {
    owner.At<CPropertyItem_int>(kNumber).SetValue(7);
    EXPECT_EQ(Run(ly::DialogAnswer(kDialog)
                      .Run([](HWND h) {
                          for (int id : {5000, 0xFFFF, kNumber + 1, kCheck + kCompanion, kRadio + 1})
                              ::SendMessage(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                      })
                      .Press(IDOK)),
              IDOK);
    EXPECT_EQ(owner.Value(kNumber), "7");
    EXPECT_EQ(owner.Value(kColour), "FF0000");
    EXPECT_TRUE(script.Records("Color").empty());
}

}  // namespace preferences_dialog_test
