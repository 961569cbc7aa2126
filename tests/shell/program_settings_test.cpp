// The program settings and Program Preferences: every item with its type and default, the
// profile behind them, and the layout the preferences dialog shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/input.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/program_settings.h"
#include "tests/shell/property_pages.h"

namespace {

// Compares the registered program items with tables of expected ids, types and defaults, then
// checks how values pass through the profile and how the preferences are laid out. PreferenceRows
// and SettingRows build the tables from Row, and CheckRow looks up each row's item in its set. The
// ProgramSettings fixture gives each test its own profile in memory, and Register fills both sets
// of an app from it. Because stored values are read during registration, a test must prepare the
// profile and the keyboard layout before it calls Register.
struct Row {
    std::int32_t id;
    char type;
    std::uint32_t value;  // bool, int (as bits) and dword items
    double real = 0;      // double items
    bool stored = true;
};

Row B(std::int32_t id, bool v) { return {id, 'b', v ? 1u : 0u}; }
// Keeps a negative default as its bit pattern: -15 for item 210 becomes 0xFFFFFFF1, and CheckRow
// casts it back to -15 before comparing.
Row I(std::int32_t id, std::int32_t v) { return {id, 'i', static_cast<std::uint32_t>(v)}; }
Row D(std::int32_t id, std::uint32_t v) { return {id, '2', v}; }
// Carries no expected text, since CheckRow holds every string item to an empty default and value.
Row S(std::int32_t id) { return {id, 's', 0}; }

// The Program Preferences, in the order of their table.
std::vector<Row> PreferenceRows() {
    // Items are found by id, so the order here serves the reader only. Each id must stand here
    // once: the test compares the number of rows with the number of items, and a repeated row
    // could make up for an item that has none.
    std::vector<Row> rows = {B(64, true),
                             B(65, true),
                             B(66, false),
                             B(67, true),
                             B(8249, true),
                             B(8250, true),
                             B(530, true),
                             I(50, 0),
                             I(51, 0),
                             I(48, 0),
                             {49, 'd', 0, 4.3},
                             // score colours
                             D(1552, 0x000000),
                             D(1553, 0xFFAAFF),
                             D(1554, 0x000000),
                             D(1555, 0x0000CC),
                             D(1556, 0x00CC00),
                             D(1557, 0xCC0000),
                             D(1558, 0x999999),
                             D(1569, 0x808080),
                             D(1559, 0x999999),
                             D(1560, 0x9999FF),
                             D(1562, 0x99FF99),
                             D(1563, 0xFF9999),
                             D(1564, 0x408080),
                             D(1568, 0xF9EDD7),
                             D(1565, 0x00FFFF),
                             D(1567, 0xFFD639),
                             D(1566, 0xFFFFFF),
                             D(1561, 0xC0FFFF),
                             // channel colours 1 to 16
                             D(1284, 0x000000),
                             D(1285, 0x0000FF),
                             D(1286, 0x00FF00),
                             D(1287, 0xFF0000),
                             D(1288, 0xFFFF00),
                             D(1289, 0xFF00FF),
                             D(1290, 0x00FFFF),
                             D(1291, 0x0080FF),
                             D(1292, 0x808080),
                             D(1293, 0x000080),
                             D(1294, 0x008000),
                             D(1295, 0x800000),
                             D(1296, 0x808000),
                             D(1297, 0x800080),
                             D(1298, 0x008080),
                             D(1299, 0xC0C0C0),
                             // karaoke
                             D(1445, 0xFFFFFF),
                             D(1446, 0x8000FF),
                             D(1447, 0x800040),
                             I(1453, 0),
                             B(1448, false),
                             I(1449, 0),
                             I(1451, 0),
                             I(1452, 2),
                             // autosave
                             I(112, 2),
                             I(116, 10),
                             I(118, 30),
                             // notifications
                             I(769, 0),
                             B(770, true),
                             B(80, true),
                             B(1061, true),
                             B(1063, true),
                             I(1442, 1),
                             B(1443, true),
                             B(81, true),
                             // MusicXML
                             B(1792, false),
                             B(1793, false),
                             B(1794, true),
                             B(1795, false)};
    return rows;
}

// The program settings, in the order of their table.
std::vector<Row> SettingRows() {
    // These belong to the setting set, not the preference set. Some ids lie between those of
    // preferences, such as 1062 between 1061 and 1063, so a new id has to be checked against both
    // tables.
    std::vector<Row> rows = {B(96, true),
                             I(146, 0),
                             S(147),
                             D(160, 0),
                             D(176, 0x400100),
                             I(177, 0),
                             I(193, 0),
                             I(194, 1),
                             I(195, 1),
                             D(197, 0),
                             D(196, 0xCC0020),
                             D(208, 0x196),
                             I(209, 350),
                             I(210, -15),
                             I(213, 0),
                             I(224, 0),
                             I(225, 2),
                             I(226, 3),
                             I(230, 4),
                             I(227, 317),
                             I(228, 400),
                             I(229, 50),
                             I(264, 0),
                             S(265),
                             S(266),
                             S(267),
                             S(268),
                             S(269),
                             I(513, 6),
                             B(514, true),
                             B(515, true),
                             B(516, false),
                             B(517, true),
                             B(522, false),
                             B(519, false),
                             {520, 'b', 0, 0, false},
                             {521, 'b', 0, 0, false},
                             B(523, false),
                             I(524, 0),
                             B(518, false),
                             I(525, 1),
                             I(527, 0),
                             B(528, false),
                             B(529, false),
                             I(1025, 50),
                             I(1026, 105),
                             I(1027, 25),
                             I(1028, 50),
                             I(1029, 105),
                             I(1047, 100),
                             I(1048, 150),
                             I(1049, 100),
                             I(1050, 35),
                             I(1051, 100),
                             I(1052, 35),
                             I(1030, 5)};
    // Velocities of the dynamic kinds 0 to 15.
    const std::int32_t velocities[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    // Kind k has id 1031 + k, so kind 3 is item 1034 with velocity 45, and the run ends at 1046,
    // just before item 1047 in the list above.
    for (int k = 0; k < 16; ++k) rows.push_back(I(1031 + k, velocities[k]));
    const std::int32_t graded[8] = {30, 60, 90, 120, 150, 180, 210, 240};
    // Ids 1053 to 1060 rise in steps of 30; the next id, 1061, is already a preference.
    for (int i = 0; i < 8; ++i) rows.push_back(I(1053 + i, graded[i]));
    for (Row r : {I(1067, 0), I(1062, 32), I(1068, 50), I(1064, 30), I(1065, 25), I(1066, 50), I(1280, 100),
                  I(1281, 100), I(1282, 0), I(1283, 1)})
        rows.push_back(r);
    // The drum notes' keys on a US keyboard: the letters' virtual keys, ',' is VK_OEM_COMMA.
    const std::map<int, std::uint32_t> keys = {
        {35, 'Z'},  {36, 'X'}, {38, 'C'}, {40, 'V'}, {41, 'A'}, {42, 'N'}, {44, 'M'}, {45, 'S'},
        {46, 0xBC}, {48, 'D'}, {49, 'J'}, {51, 'H'}, {54, 'B'}, {63, 'G'}, {64, 'F'}, {81, 'K'}};
    // Each of the 128 notes has an item, ids 1301 to 1428, whether it has a key or not. Note 35 is
    // item 1336 with 'Z', while note 37 is missing from the map and so expects 0. The count test
    // comes first because at would throw for a missing note.
    for (int note = 0; note < 128; ++note)
        rows.push_back(D(1301 + note, keys.count(note) ? keys.at(note) : 0));
    for (Row r : {B(1429, true), B(1430, false), B(1431, true), B(1432, true), B(1433, true), I(1434, 42),
                  I(1435, 42),   I(1436, 120),   I(1437, 90),   I(1438, 0),    I(1439, 9),    B(1440, false),
                  I(1441, 2),    B(1444, false), I(784, 4),     I(785, 1),     I(786, 2),     I(787, 0),
                  I(788, 0),     I(789, 0),      I(1536, 0),    I(1537, 0),    S(1538)})
        rows.push_back(r);
    return rows;
}

// Gives the name under which an item is kept in the profile: lower-case hexadecimal without prefix
// or padding, so 67 becomes "43" and 1553 becomes "611". The id is at most eight digits long,
// which fits the buffer with its terminator.
std::string Hex(std::int32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(id));
    return name;
}

// Checks the item of ROW in SET: type, default and (on a fresh profile) value.
void CheckRow(const CPropertySet* set, const Row& row) {
    // Adds the id to every failure below, which would otherwise look alike for all the rows.
    SCOPED_TRACE("id " + std::to_string(row.id));
    CPropertyItem* item = set->Find(row.id);
    ASSERT_NE(item, nullptr);
    // Must come before the switch: the static_casts there are valid only if the item really has
    // the row's type. A failed ASSERT leaves this function alone, so the caller's loop still goes
    // on to the next row.
    ASSERT_EQ(item->GetTypeCode(), row.type);
    // A type letter without a case here would have only its type compared, so a new kind of item
    // needs its own case for default and value.
    switch (row.type) {
        case 'b': {
            // Default and value are both compared with the row, which holds only while nothing has
            // been stored or set for the item.
            auto* b = static_cast<CPropertyItem_bool*>(item);
            EXPECT_EQ(b->GetDefault(), row.value);
            EXPECT_EQ(b->GetValue(), row.value);
            break;
        }
        case 'i': {
            auto* i = static_cast<CPropertyItem_int*>(item);
            EXPECT_EQ(i->GetDefault(), static_cast<std::int32_t>(row.value));
            EXPECT_EQ(i->GetValue(), static_cast<std::int32_t>(row.value));
            break;
        }
        case '2': {
            auto* d = static_cast<CPropertyItem_dword*>(item);
            EXPECT_EQ(d->GetDefault(), row.value);
            EXPECT_EQ(d->GetValue(), row.value);
            break;
        }
        case 'd': {
            auto* d = static_cast<CPropertyItem_double*>(item);
            EXPECT_DOUBLE_EQ(d->GetDefault(), row.real);
            EXPECT_DOUBLE_EQ(d->GetValue(), row.real);
            break;
        }
        case 's': {
            auto* s = static_cast<CPropertyItem_string*>(item);
            EXPECT_EQ(s->GetDefault(), "");
            EXPECT_EQ(s->GetValue(), "");
            break;
        }
    }
}

struct ProgramSettings : ::testing::Test {
    // Made before the test body runs and destroyed after it, so several apps created in one test
    // share the same stored values, as successive starts of the program do.
    ly::ScopedMemoryProfile profile;
    // An empty result means that nothing was ever written, which differs from a stored "0" or a
    // stored empty string.
    std::optional<std::string> Stored(std::int32_t id) {
        return profile.store().ReadValue("Settings", Hex(id));
    }
    // A start of the program as far as the settings go.
    static void Register(CLyrano4App& app) {
        // Fills the preference set, and the next call the setting set; the tests use both, so an
        // app needs both calls before its values are read.
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
    }
};

TEST_F(ProgramSettings, EveryItemHasItsTypeAndDefaultAndLivesInTheProfile) {
    {
        // Lives only in this block, so the first app is gone before the second one registers and
        // whatever that one knows has come through the profile.
        CLyrano4App app;
        Register(app);
        // Both sets are dereferenced below, so a null one has to end the test here.
        ASSERT_NE(app.GetPreferenceSet(), nullptr);
        ASSERT_NE(app.GetSettingSet(), nullptr);
        EXPECT_EQ(app.GetPreferenceSet()->GetTitle(), "Program Preferences");
        const std::vector<Row> preferences = PreferenceRows();
        const std::vector<Row> settings = SettingRows();
        // Exactly these items, each in its set.
        EXPECT_EQ(app.GetPreferenceSet()->GetItems().size(), preferences.size());
        EXPECT_EQ(app.GetSettingSet()->GetItems().size(), settings.size());
        for (const Row& r : preferences) CheckRow(app.GetPreferenceSet(), r);
        for (const Row& r : settings) CheckRow(app.GetSettingSet(), r);
        // A fresh profile holds nothing until a value is set.
        EXPECT_FALSE(Stored(67).has_value());

        // A set value is written at once, under its id in hexadecimal.
        app.SetPreferenceBool(67, false);
        // The bool is kept as a number under the name "43", the hexadecimal form of 67.
        EXPECT_EQ(Stored(67), "0");
        app.SetPreferenceInt(116, 25);
        EXPECT_EQ(Stored(116), "25");
        app.SetSettingInt(146, 7);
        EXPECT_EQ(Stored(146), "7");
        // Item 1336 belongs to drum note 35, whose default is already 0x5A, the key 'Z'. The value
        // must be written all the same, and as decimal text: "90".
        app.SetSettingDword(1336, 0x5A);
        EXPECT_EQ(Stored(1336), "90");
        app.SetSettingString(265, "/scores/last.enf");
        EXPECT_EQ(Stored(265), "/scores/last.enf");
        // The calibration keeps its hundredths: 4.35 × 100 is 434.999... in binary.
        auto* calibration = static_cast<CPropertyItem_double*>(app.GetPreferenceSet()->Find(49));
        // The profile holds a whole number of hundredths, so the product has to be rounded:
        // cutting it off would store 434 and the next start would read 4.34. Here the item is set
        // directly, and SaveToProfile writes it.
        calibration->SetValue(4.35);
        calibration->SaveToProfile();
        EXPECT_EQ(Stored(49), "435");
        // Not stored: set now, false again at the next start.
        app.SetSettingBool(520, true);
        // Both flags are set to true so that the false found after the second registration cannot
        // be a value left as it was.
        app.SetSettingBool(521, true);
        EXPECT_TRUE(app.GetSettingBool(520));
    }
    // The next start reads the stored values at registration.
    ASSERT_TRUE(WriteProfileInt("Settings", Hex(1553).c_str(), 0x123456));
    // Created only after 0x123456 was written straight to the profile under "611". Reading it
    // back, in place of the default 0xFFAAFF, shows that registration takes stored values that no
    // setter of this program wrote.
    CLyrano4App app;
    Register(app);
    EXPECT_FALSE(app.GetPreferenceBool(67));
    EXPECT_EQ(app.GetPreferenceInt(116), 25);
    EXPECT_EQ(app.GetPreferenceDword(1553), 0x123456u);
    EXPECT_DOUBLE_EQ(app.GetPreferenceDouble(49), 4.35);
    EXPECT_EQ(app.GetSettingInt(146), 7);
    EXPECT_EQ(app.GetSettingDword(1336), 0x5Au);
    EXPECT_EQ(app.GetSettingString(265), "/scores/last.enf");
    EXPECT_FALSE(app.GetSettingBool(520));
    EXPECT_FALSE(app.GetSettingBool(521));
    // Autosave and the MIDI writing format are preferences.
    EXPECT_EQ(app.GetPreferenceInt(112), 2);
    // Neither this item nor its neighbours here were set above, so they must still have their
    // defaults although others were stored.
    EXPECT_EQ(app.GetPreferenceInt(118), 30);
    EXPECT_EQ(app.GetPreferenceInt(1442), 1);
    EXPECT_TRUE(app.GetPreferenceBool(1443));
}

TEST_F(ProgramSettings, ADrumCharacterWithoutAKeyHasNoDefaultAndShiftIsAKeyBit) {
    // A layout without 'z' (note 35) and with 'x' (note 36) elsewhere.
    ly::ScopedService<ly::KeyboardLayoutService> layout([](char c) -> SHORT {
        // The answer of VkKeyScan for a character that no key types. It must end as 0, no key, and
        // not be taken apart into a key code and shift bits.
        if (c == 'z') return -1;
        // The low byte is the virtual key 0x59 and the high byte 1 means Shift. The setting keeps
        // the key but marks Shift with 0x4000, which gives the 0x4059 expected below.
        if (c == 'x') return 0x0159;  // Shift+Y
        return ly::UsLayoutKeyScan(c);
    });
    // Registered while the replaced layout is installed, since the default keys are worked out
    // from the layout at that moment.
    CLyrano4App app;
    Register(app);
    EXPECT_EQ(app.GetSettingDword(1301 + 35), 0u);
    EXPECT_EQ(app.GetSettingDword(1301 + 36), 0x4059u);
    // Its character goes through the unchanged US layout, so the two special answers must not
    // affect other notes.
    EXPECT_EQ(app.GetSettingDword(1301 + 38), static_cast<std::uint32_t>('C'));
    // Note 37 has no character at all, so it reaches 0 by another way than note 35, whose
    // character has no key.
    EXPECT_EQ(app.GetSettingDword(1301 + 37), 0u);
}

// Groups and pages in their order, with their captions and rectangles.
TEST_F(ProgramSettings, PreferencesShowTheirGroupsPagesAndControls) {
    // The caption is a string id and the rectangle is given as left, top, right, bottom, relative
    // to the group's page area.
    struct Page {
        unsigned caption;
        RECT rect;
    };
    struct Group {
        unsigned caption;
        const char* text;
        std::vector<Page> pages;
    };
    // Listed in the order in which the set iterates its groups and pages, because the loop below
    // walks both sides in step.
    const Group expected[] = {
        {50002,
         "User Interface",
         {{51003, {0, 0, 500, 50}},
          {52029, {0, 60, 500, 130}},
          {52035, {0, 140, 500, 190}},
          {54050, {0, 200, 500, 290}}}},
        {50028, "Page Type", {{50029, {0, 0, 500, 80}}}},
        {50000, "Units & zoom", {{51000, {0, 0, 500, 50}}, {51001, {0, 50, 500, 160}}}},
        {50001, "Color settings", {{51002, {0, 0, 500, 308}}}},
        {50005, "Midi channel colors", {{51005, {0, 0, 500, 246}}}},
        {51007, "Karaoke settings", {{51008, {0, 0, 500, 130}}, {51012, {0, 140, 500, 245}}}},
        {50020, "Autosave", {{50021, {0, 0, 500, 120}}}},
        {50004,
         "Notifications",
         {{51004, {0, 0, 500, 70}},
          {50003, {0, 80, 500, 190}},
          {50007, {0, 200, 500, 270}},
          {50027, {0, 280, 500, 330}}}},
        {50030, "Music XML", {{50031, {0, 0, 500, 120}}}},
    };
    CLyrano4App app;
    Register(app);
    const auto& groups = app.GetPreferenceSet()->GetGroups();
    // Has to be an ASSERT: with fewer groups than expected, g would run past the end in the loop.
    // The page count below guards p in the same way.
    ASSERT_EQ(groups.size(), std::size(expected));
    auto g = groups.begin();
    for (const Group& want : expected) {
        SCOPED_TRACE(want.text);
        EXPECT_EQ(g->second->GetCaptionId(), want.caption);
        // Checks the text as well as the id, so a string resource that is missing or changed is
        // noticed.
        EXPECT_EQ(g->second->GetCaption(), want.text);
        const auto& pages = g->second->GetPages();
        ASSERT_EQ(pages.size(), want.pages.size());
        auto p = pages.begin();
        for (const Page& page : want.pages) {
            EXPECT_EQ(p->second->GetCaptionId(), page.caption);
            EXPECT_FALSE(p->second->GetCaption().empty());
            const RECT& r = p->second->GetRect();
            // RECT has no equality operator of its own; vectors can be compared, and a failure
            // prints all four numbers.
            EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<LONG>{page.rect.left, page.rect.top, page.rect.right, page.rect.bottom}));
            ++p;
        }
        ++g;
    }
    // Every control fits its page, and every control but a swatch has its caption.
    lytest::ExpectControlsInsideTheirPages(*app.GetPreferenceSet());
    for (const auto& [id, item] : app.GetPreferenceSet()->GetItems())
        for (const auto& c : item->GetControls())
            if (!c->swatch) {
                // Only an edit box may come without texts, as its caption is a separate static
                // control. For the other kinds an empty list would leave the user with an
                // unlabelled or empty control.
                ASSERT_FALSE(c->texts.empty() && c->kind != kPropertyEdit) << id;
                for (const std::string& t : c->texts) EXPECT_FALSE(t.empty()) << id;
            }
    // The controls of a few items, in their order.
    struct Controls {
        std::int32_t id;
        std::vector<int> kinds;
        std::vector<int> ids;
    };
    // A static that nothing addresses has id 0, while one tied to its item has the item's id plus
    // 0x4000, so the swatch of 1552 is 17936. Radio buttons take consecutive ids from the item's
    // own: autosave uses 112 to 115, so those ids are not free for other items.
    const Controls items[] = {
        {64, {kPropertyCheck}, {64}},
        {50, {kPropertyStatic, kPropertyCombo}, {0, 50}},
        {49, {kPropertyStatic, kPropertyStatic, kPropertyEdit}, {49 + 0x4000, 0, 49}},
        {1552, {kPropertyStatic, kPropertyButton, kPropertyStatic}, {0, 1552, 1552 + 0x4000}},
        {1299, {kPropertyStatic, kPropertyButton, kPropertyStatic}, {0, 1299, 1299 + 0x4000}},
        {1449, {kPropertyRadio, kPropertyRadio}, {1449, 1450}},
        {112, {kPropertyRadio, kPropertyRadio, kPropertyRadio, kPropertyRadio}, {112, 113, 114, 115}},
        {116, {kPropertyEdit, kPropertyStatic}, {116, 0}},
        {118, {kPropertyEdit, kPropertyStatic}, {118, 0}},
    };
    for (const Controls& want : items) {
        SCOPED_TRACE("id " + std::to_string(want.id));
        CPropertyItem* item = app.GetPreferenceSet()->Find(want.id);
        ASSERT_NE(item, nullptr);
        std::vector<int> kinds;
        std::vector<int> ids;
        // The comma joins both calls into the one statement of the loop, which keeps kinds and ids
        // the same length and in the same order.
        for (const auto& c : item->GetControls()) kinds.push_back(c->kind), ids.push_back(c->controlId);
        EXPECT_EQ(kinds, want.kinds);
        EXPECT_EQ(ids, want.ids);
    }
    // Channel colours start at 1284 for channel 1, so 1292 is channel 9. The front control is the
    // static caption, and its text has two spaces before the 9.
    const auto& channel = app.GetPreferenceSet()->Find(1292)->GetControls();
    EXPECT_EQ(channel.front()->texts, (std::vector<std::string>{"Channel  9"}));
    // The combo is the last control, after its caption, so back gives the choices in the order in
    // which the list shows them.
    const auto& sizes = app.GetPreferenceSet()->Find(50)->GetControls();
    EXPECT_EQ(sizes.back()->texts, (std::vector<std::string>{"Letter (8.5 x 11 in.)", "A4 (210 x 297 mm)",
                                                             "Legal (8.5 x 14 in.)"}));
    const auto& minutes = app.GetPreferenceSet()->Find(116)->GetControls();
    // The spin is a property of the edit control, not an entry of its own in the list above. Its
    // range of 1 to 100 keeps the minutes from reaching 0 and includes the default of 10.
    EXPECT_TRUE(minutes.front()->hasSpin);
    EXPECT_EQ(minutes.front()->spinMinimum, 1);
    EXPECT_EQ(minutes.front()->spinMaximum, 100);
}

}  // namespace
