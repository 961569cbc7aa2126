// The document preferences: every item with its type and default, the dialog layout they
// come with, and the settings block of the score file that keeps them (never the profile).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/app_utils.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "records/recordstream.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "tests/shell/property_pages.h"

namespace document_preferences_test {

// One expected item. The type letter is the one GetTypeCode returns, and it also decides which
// getter or item class the helpers below use.
struct Row {
    std::int32_t id;
    char type;
    std::int32_t value;     // bool, int, dword (as bits) and command (its command id) items
    const char* text = "";  // string items
};

// Short builders for the three commonest types. A string row keeps 0 in value, which is not
// compared.
Row B(std::int32_t id, bool v) { return {id, 'b', v ? 1 : 0}; }
Row I(std::int32_t id, std::int32_t v) { return {id, 'i', v}; }
Row S(std::int32_t id, const char* v) { return {id, 's', 0, v}; }

// The items of the document preferences with their defaults, in the order of their tables
// (8192, the chord symbols' font, is checked on its own).
std::vector<Row> Rows() {
    std::vector<Row> rows;
    // Text symbols: face, bold, italic, underline, size (%).
    struct Text {
        // The five items of a text symbol have consecutive ids from face on, so 8256 gives 8256 to
        // 8260. The next symbol starts 6 further, at 8262, and the id between, 8261, is not used.
        std::int32_t face;
        bool bold, italic, underline;
        std::int32_t size;
    };
    const Text texts[] = {{8256, true, true, false, 175}, {8262, true, true, false, 100},
                          {8268, true, true, false, 125}, {8274, true, true, false, 100},
                          {8280, true, true, false, 100}, {8286, false, true, false, 100}};
    for (const Text& t : texts) {
        rows.push_back(S(t.face, "Times New Roman"));
        rows.push_back(B(t.face + 1, t.bold));
        rows.push_back(B(t.face + 2, t.italic));
        rows.push_back(B(t.face + 3, t.underline));
        rows.push_back(I(t.face + 4, t.size));
    }
    // The button for the text styles holds no preference of its own; its row compares the command
    // id the item carries.
    rows.push_back({8292, 'c', 33212});
    const Row rest[] = {
        I(8240, 1),     B(8241, true), I(8242, 1),    I(8243, 2),
        I(8247, 0),     I(8248, 0),    B(8251, true), B(8252, true),  // systems
        I(8208, 0),     I(8224, 0),    B(8225, true),                 // score symbols
        {8193, '2', 0}, I(8194, 0),    I(8195, 2),    B(8196, true),  // chord symbols
        I(8244, 2),     I(8245, 2),    I(8246, 1),                    // page numbers
        I(8320, 1),     I(8321, 0),                                   // playback
    };
    // The text symbols give 6 * 5 = 30 rows, the command 1 and this table 20, so 51 in all. A new
    // document item has to be added here too, or the count in ANewDocumentHasEveryDefault fails.
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    return rows;
}

// The name under which the tests look for an item in the profile: its id in lower-case hexadecimal
// without a prefix, so 8256 becomes "2040". Eight digits and the terminator fit well into the
// buffer.
std::string Hex(std::int32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(id));
    return name;
}

// The value of ROW's item in OWNER's preferences, read the way the program reads it.
std::int32_t ValueOf(const IPropertiesOwner& owner, const Row& row) {
    // Brings the differing types to one integer so that a single comparison serves them. String
    // rows end in the default branch with 0, so callers must compare their text separately.
    switch (row.type) {
        case 'b':
            return owner.GetPreferenceBool(row.id) ? 1 : 0;
        case 'i':
            return owner.GetPreferenceInt(row.id);
        case '2':
            return static_cast<std::int32_t>(owner.GetPreferenceDword(row.id));
        // A command item is looked up in the set, as it has a command id in place of a value. A
        // missing item gives -1, which no row expects.
        case 'c': {
            const CPropertySet* set = owner.GetPreferenceSet();
            auto* command = set ? static_cast<CPropertyItem_command*>(set->Find(row.id)) : nullptr;
            return command ? static_cast<std::int32_t>(command->GetCommandId()) : -1;
        }
        default:
            return 0;
    }
}

// Every item of the tables holds its default; the font is Times New Roman, 10 high.
void ExpectDefaults(const CLyrano4Doc& doc) {
    // A failed ASSERT leaves this helper but not the test that called it; it is here to keep the
    // null set from being used in the loop.
    ASSERT_NE(doc.GetPreferenceSet(), nullptr);
    for (const Row& row : Rows()) {
        SCOPED_TRACE("id " + std::to_string(row.id));
        const CPropertyItem* item = doc.GetPreferenceSet()->Find(row.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetTypeCode(), row.type);
        if (row.type == 's')
            EXPECT_EQ(doc.GetPreferenceString(row.id), row.text);
        else
            EXPECT_EQ(ValueOf(doc, row), row.value);
    }
    // The font is a whole LOGFONT and does not fit into a Row, so 8192 is left out of Rows and
    // checked field by field.
    const CPropertyItem* font = doc.GetPreferenceSet()->Find(8192);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetTypeCode(), 'f');
    const LOGFONT lf = doc.GetPreferenceFont(8192);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(lf.lfHeight, 10);
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfItalic, 0);
}

// Gives every item of the tables a value other than its default, straight into the item (the
// setters of the settings store also write the profile).
void ChangeAll(CLyrano4Doc& doc) {
    // Whatever is set here is expected again in ExpectChanged, so the two functions must be
    // changed together.
    CPropertySet* set = doc.GetPreferenceSet();
    ASSERT_NE(set, nullptr);
    for (const Row& row : Rows()) {
        CPropertyItem* item = set->Find(row.id);
        ASSERT_NE(item, nullptr) << "id " << row.id;
        switch (row.type) {
            case 'b':
                // A bool has one other value, so the default is simply turned round.
                static_cast<CPropertyItem_bool*>(item)->SetValue(row.value ? 0 : 1);
                break;
            // One more than the default differs from it, for example 1 becomes 2 for 8240. The
            // chord scale is the exception: its default 2 is the highest entry of its list, and 3
            // is not offered.
            case 'i':
                // The chord scale goes to its other end, -6.
                static_cast<CPropertyItem_int*>(item)->SetValue(row.id == 8195 ? -6 : row.value + 1);
                break;
            case '2':
                // Any colour other than the default 0 would do.
                static_cast<CPropertyItem_dword*>(item)->SetValue(0x00336699);
                break;
            case 's':
                static_cast<CPropertyItem_string*>(item)->SetValue("Courier New");
                break;
            // The command item ends here: it has no value to change.
            default:
                break;
        }
    }
    // The braces clear the whole structure, so the fields not set below are zero and not left over
    // from the stack.
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Courier New");
    auto* font = static_cast<CPropertyItem_font*>(set->Find(8192));
    ASSERT_NE(font, nullptr);
    font->SetValue(lf);
}

// The counterpart of ChangeAll: it works out the same values from the same rows and reads them
// through the document's getters. The command item is passed over, as it was never changed.
void ExpectChanged(const CLyrano4Doc& doc) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE("id " + std::to_string(row.id));
        switch (row.type) {
            case 'b':
                EXPECT_EQ(ValueOf(doc, row), row.value ? 0 : 1);
                break;
            case 'i':
                EXPECT_EQ(ValueOf(doc, row), row.id == 8195 ? -6 : row.value + 1);
                break;
            case '2':
                EXPECT_EQ(ValueOf(doc, row), 0x00336699);
                break;
            case 's':
                EXPECT_EQ(doc.GetPreferenceString(row.id), "Courier New");
                break;
            default:
                break;
        }
    }
    const LOGFONT lf = doc.GetPreferenceFont(8192);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
}

struct DocumentPreferences : ::testing::Test {
    // Declared first, so the in-memory profile is in place before the program object is built and
    // goes after it.
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;

    // The program's own preferences and settings are set up before a test makes its first
    // document, so the documents meet a program with its settings store ready.
    DocumentPreferences() {
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
    }
    // The profile values under the ids of the document preferences.
    std::vector<std::string> StoredIds() {
        // The ids found are returned instead of a yes or no, so a failing comparison with the
        // empty list names the items that were written.
        std::vector<std::string> found;
        for (const Row& row : Rows())
            if (profile.store().ReadValue("Settings", Hex(row.id))) found.push_back(Hex(row.id));
        // The font is not in Rows and has to be asked for on its own.
        if (profile.store().ReadValue("Settings", Hex(8192))) found.push_back(Hex(8192));
        return found;
    }
};

TEST_F(DocumentPreferences, ANewDocumentHasEveryDefault) {
    CLyrano4Doc doc;
    ASSERT_NE(doc.GetPreferenceSet(), nullptr);
    EXPECT_EQ(doc.GetPreferenceSet()->GetTitle(), "Document Preferences");
    // Exactly the items of the tables, and an empty second set.
    EXPECT_EQ(doc.GetPreferenceSet()->GetItems().size(), Rows().size() + 1);
    // The second set exists although it is empty; WriteProperties and ReadProperties handle a
    // block for it after that of the preferences.
    ASSERT_NE(doc.GetSettingSet(), nullptr);
    EXPECT_TRUE(doc.GetSettingSet()->GetItems().empty());
    ExpectDefaults(doc);
}

TEST_F(DocumentPreferences, TheProfileIsNeitherReadNorWritten) {
    {
        // The inner scope ends both documents before the profile is looked at, so a write made
        // while they are destroyed would be noticed as well.
        CLyrano4Doc doc;
        // With values other than the defaults there is something to store, should one of the steps
        // below write to the profile.
        ChangeAll(doc);
        RecordWriter writer;
        doc.WriteProperties(writer);
        CLyrano4Doc other;
        RecordReader reader(writer, nullptr);
        other.ReadProperties(reader);
        other.ResetToDefaults();
        other.ApplyDocumentPreferences();
    }
    EXPECT_EQ(StoredIds(), std::vector<std::string>{});

    // Values in the profile under the same ids are not taken.
    for (const Row& row : Rows()) {
        // No string item defaults to "Arial" and no int item to 7, so a value taken from the
        // profile would show up in ExpectDefaults.
        ASSERT_TRUE(WriteProfileString("Settings", Hex(row.id).c_str(), row.type == 's' ? "Arial" : "7"));
    }
    // Made after the profile was filled, since a document made earlier could not have picked the
    // values up.
    CLyrano4Doc doc;
    ExpectDefaults(doc);
}

TEST_F(DocumentPreferences, TheSettingsBlockKeepsEveryValue) {
    CLyrano4Doc doc;
    ChangeAll(doc);
    RecordWriter writer;
    doc.WriteProperties(writer);

    // The second document starts from the defaults, so the changed values found in it must have
    // come out of the block.
    CLyrano4Doc fresh;
    RecordReader reader(writer, nullptr);
    fresh.ReadProperties(reader);
    EXPECT_FALSE(reader.HasError());
    // Both blocks were read to their ends.
    EXPECT_EQ(reader.GetPosition(), writer.GetLength());
    ExpectChanged(fresh);

    // Back to the tables' defaults, whatever the document held.
    fresh.ResetToDefaults();
    // The values just read from the block must all give way, the font included.
    ExpectDefaults(fresh);
}

TEST_F(DocumentPreferences, AnIdTheTableDoesNotHoldIsSkipped) {
    // A block of a later program: unknown ids of each kind of value between known ones.
    RecordWriter w;
    // An entry is the id in 4 bytes, the type letter in 1 and then the value: 4 bytes for an int,
    // 1 for a bool, a string in its own form. The cast keeps the bits of -3 for the unsigned
    // writer.
    w.WriteBE(8195, 4), w.WriteBE('i', 1), w.WriteBE(static_cast<std::uint32_t>(-3), 4);
    // The table has no 8197, but its type letter tells the reader that 4 bytes follow. If they
    // were not read over, the entry for 8240 would be read from the wrong place.
    w.WriteBE(8197, 4), w.WriteBE('i', 1), w.WriteBE(99, 4);
    w.WriteBE(8240, 4), w.WriteBE('i', 1), w.WriteBE(3, 4);
    // An unknown string has no fixed size, so it tests that the reader passes over the text by the
    // length stored with it.
    w.WriteBE(8253, 4), w.WriteBE('s', 1), w.WriteStdString("Arial");
    w.WriteBE(8251, 4), w.WriteBE('b', 1), w.WriteBE(0, 1);
    w.WriteBE(9000, 4), w.WriteBE('b', 1), w.WriteBE(1, 1);
    w.WriteBE(8321, 4), w.WriteBE('i', 1), w.WriteBE(1, 4);
    // An id of 0 takes the place of the next entry and ends the first set.
    w.WriteBE(0, 4);
    w.WriteBE(0, 4);  // the empty second set

    CLyrano4Doc doc;
    RecordReader reader(w, nullptr);
    doc.ReadProperties(reader);
    ASSERT_NE(doc.GetPreferenceSet(), nullptr);
    EXPECT_FALSE(reader.HasError());
    // Reaching the very end shows that the unknown values were passed over in their right sizes
    // and that the second block was read too.
    EXPECT_EQ(reader.GetPosition(), w.GetLength());
    // The value comes back negative, so the sign survives the way through the unsigned bytes.
    EXPECT_EQ(doc.GetPreferenceInt(8195), -3);
    EXPECT_EQ(doc.GetPreferenceInt(8240), 3);
    EXPECT_FALSE(doc.GetPreferenceBool(8251));
    EXPECT_EQ(doc.GetPreferenceInt(8321), 1);
    // Passing over an unknown id must not add an item for it to the set.
    EXPECT_EQ(doc.GetPreferenceSet()->Find(8197), nullptr);
    EXPECT_EQ(doc.GetPreferenceSet()->Find(9000), nullptr);
    // The rest keeps its defaults.
    EXPECT_EQ(doc.GetPreferenceInt(8243), 2);
    EXPECT_EQ(doc.GetPreferenceString(8256), "Times New Roman");
}

// Groups and pages in the order of the tables with their captions, the items of each page,
// and the controls that show them.
TEST_F(DocumentPreferences, TheDialogShowsGroupsPagesAndControlsInOrder) {
    struct Page {
        const char* caption;
        std::vector<std::int32_t> items;
    };
    struct Group {
        const char* caption;
        std::vector<Page> pages;
    };
    std::vector<std::int32_t> textItems;
    // The id at offset 5 in each run of six is left out: 8261, 8267, 8273, 8279 and 8285. That
    // leaves 30 of the 35 ids, and the command item makes 31.
    for (std::int32_t id = 8256; id <= 8290; ++id)
        if ((id - 8256) % 6 != 5) textItems.push_back(id);
    textItems.push_back(8292);
    // Groups, pages and items are compared by position, so the order in this table is part of what
    // is tested.
    const Group expected[] = {
        {"Text symbols", {{"Text symbols", textItems}}},
        {"Systems",
         {{"Part names", {8240}},
          {"Measure numbers", {8241, 8242, 8243}},
          {"Lyric", {8247}},
          {"Cross-staff voicing", {8248}},
          {"Editing", {8251, 8252}}}},
        {"Score symbols", {{"Triplet", {8208}}, {"Rehearsal marks", {8224}}, {"Overlap mode", {8225}}}},
        {"Chord symbols", {{"Chord symbols", {8192, 8193, 8194, 8195, 8196}}}},
        {"Page numbers", {{"Page numbers", {8244, 8245, 8246}}}},
        {"Playback", {{"Grace notes", {8320}}, {"Time Signature", {8321}}}},
    };
    CLyrano4Doc doc;
    ASSERT_NE(doc.GetPreferenceSet(), nullptr);
    const auto& groups = doc.GetPreferenceSet()->GetGroups();
    ASSERT_EQ(groups.size(), std::size(expected));
    // This iterator walks beside the expected table. The sizes were asserted equal before, so it
    // cannot run past the end; the pages below are handled the same way.
    auto g = groups.begin();
    for (const Group& want : expected) {
        SCOPED_TRACE(want.caption);
        EXPECT_EQ(g->second->GetCaption(), want.caption);
        const auto& pages = g->second->GetPages();
        ASSERT_EQ(pages.size(), want.pages.size());
        auto p = pages.begin();
        // Starts again at 0 for each group, because the pages are measured against the others of
        // their own group.
        LONG below = 0;
        for (const Page& page : want.pages) {
            EXPECT_EQ(p->second->GetCaption(), page.caption);
            std::vector<std::int32_t> items;
            for (const auto& [id, item] : p->second->GetItems()) items.push_back(id);
            EXPECT_EQ(items, page.items);
            // Pages of a group follow each other down without overlapping.
            const RECT& r = p->second->GetRect();
            EXPECT_GE(r.top, below);
            EXPECT_GT(r.bottom, r.top);
            below = r.bottom;
            ++p;
        }
        ++g;
    }

    lytest::ExpectControlsInsideTheirPages(*doc.GetPreferenceSet());

    // The controls of each kind of item: kinds, ids and texts in their order.
    std::vector<CString> families;
    // The families depend on the fonts installed, so the expected list is asked from the system
    // and not written down here.
    ListFontFamilies(families);
    std::vector<std::string> familyTexts;
    for (const CString& f : families) familyTexts.push_back(f.str());
    // The default face is among those offered.
    EXPECT_NE(std::find(familyTexts.begin(), familyTexts.end(), "Times New Roman"), familyTexts.end());
    using Texts = std::vector<std::string>;
    // One row describes the controls of an item in three parallel lists: entry n of kinds, ids and
    // texts belongs to the nth control.
    struct Controls {
        std::int32_t id;
        std::vector<int> kinds;
        std::vector<int> ids;
        std::vector<Texts> texts;
    };
    const int Txt = kPropertyStatic, Lst = kPropertyCombo, Num = kPropertyEdit, Chk = kPropertyCheck,
              Btn = kPropertyButton;
    const std::vector<Texts> grid = {{"Font name:"}, {"Bold"}, {"Italic"}, {"Underline"}, {"Size (in %)"}};
    // The first face item also carries the headings of the whole grid: 5 headings, its own row
    // label and the list of families make 7 controls.
    std::vector<Texts> firstRow = grid;
    firstRow.push_back({"Multimeasure rests"});
    firstRow.push_back(familyTexts);
    // Labels have the id 0 and the control that is operated has the item's id. The samples beside
    // the font and colour buttons have the item's id plus 0x4000, so 8192 gives 24576. {{}} means
    // one control without texts, {{""}} one control with an empty text.
    const Controls items[] = {
        {8256, {Txt, Txt, Txt, Txt, Txt, Txt, Lst}, {0, 0, 0, 0, 0, 0, 8256}, firstRow},
        {8286, {Txt, Lst}, {0, 8286}, {{"Expression"}, familyTexts}},
        {8287, {Chk}, {8287}, {{""}}},
        {8290, {Num}, {8290}, {{}}},
        {8292, {Btn}, {8292}, {{"Text styles"}}},
        {8240,
         {Txt, Lst},
         {0, 8240},
         {{"Show part names:"}, {"Names and abbreviations", "Names only", "Part numbers", "Don't show"}}},
        {8241, {Chk}, {8241}, {{"Number first measure"}}},
        {8242, {Txt, Num}, {0, 8242}, {{"Starting number"}, {}}},
        {8243, {Txt, Lst}, {0, 8243}, {{"Appearance"}, {"None", "Every staff", "Every measure"}}},
        {8247, {Txt, Lst}, {0, 8247}, {{"Lyric Appearance"}, {"Show and Print", "Don't show or print"}}},
        {8248, {Txt, Lst}, {0, 8248}, {{"Line style:"}, {"Solid", "Dotted"}}},
        {8251, {Chk}, {8251}, {{"Minimize reformating"}}},
        {8252, {Chk}, {8252}, {{"Display Rhythmic Errors"}}},
        {8208, {Txt, Lst}, {0, 8208}, {{"Triplet Angle"}, {"Flat", "Beamed", "Round", "None"}}},
        {8224, {Txt, Lst}, {0, 8224}, {{"Symbol type:"}, {"Numbers", "Letters"}}},
        {8225, {Chk}, {8225}, {{"Overlap notes"}}},
        {8192, {Btn, Txt}, {8192, 8192 + 0x4000}, {{"Chord Symbol Font"}, {""}}},
        {8193, {Btn, Txt}, {8193, 8193 + 0x4000}, {{"Chord Symbol Color"}, {""}}},
        {8194,
         {Txt, Lst},
         {0, 8194},
         {{"Chord Symbol Appearance"},
          {"Chord name and fretboard", "Fretboard only", "Chord name only", "None"}}},
        {8195,
         {Txt, Lst},
         {0, 8195},
         {{"Guitar chords scale"}, {"2", "1", "0", "-1", "-2", "-3", "-4", "-5", "-6"}}},
        {8196, {Chk}, {8196}, {{"Long tonality chord names"}}},
        {8244, {Txt, Lst}, {0, 8244}, {{"Show:"}, {"All pages", "Without first page", "None"}}},
        {8245,
         {Txt, Lst},
         {0, 8245},
         {{"Horizontal position:"}, {"Left", "Right", "Middle", "Inside", "Outside"}}},
        {8246, {Txt, Lst}, {0, 8246}, {{"Vertical position:"}, {"Top", "Bottom"}}},
        {8320,
         {Txt, Lst},
         {0, 8320},
         {{"Sound grace notes:"}, {"On the Beat (Accaciatura)", "Before the Beat"}}},
        {8321,
         {Txt, Lst},
         {0, 8321},
         {{"Lock to Time Signature:"}, {"Default", "Play all measures as written"}}},
    };
    for (const Controls& want : items) {
        SCOPED_TRACE("id " + std::to_string(want.id));
        CPropertyItem* item = doc.GetPreferenceSet()->Find(want.id);
        ASSERT_NE(item, nullptr);
        std::vector<int> kinds, ids;
        std::vector<Texts> texts;
        // The controls are gathered first and compared as whole lists, so a failure prints
        // everything the item has and not just the first difference.
        for (const auto& c : item->GetControls()) {
            kinds.push_back(c->kind);
            ids.push_back(c->controlId);
            texts.push_back(c->texts);
        }
        EXPECT_EQ(kinds, want.kinds);
        EXPECT_EQ(ids, want.ids);
        EXPECT_EQ(texts, want.texts);
    }

    // The sizes and the starting number take their ranges; the font families are sorted; the
    // colour's sample is a swatch of black.
    const CPropertySet* set = doc.GetPreferenceSet();
    // These are the size items, each 4 after its face id: 8256 + 4 is 8260 and 8286 + 4 is 8290.
    // The control that holds the value is the last one of its item, hence back().
    for (std::int32_t id : {8260, 8266, 8272, 8278, 8284, 8290}) {
        const CPropertyControl& size = *set->Find(id)->GetControls().back();
        EXPECT_TRUE(size.hasSpin);
        EXPECT_EQ(size.spinMinimum, 10);
        EXPECT_EQ(size.spinMaximum, 300);
    }
    // The starting number may be 0, unlike the sizes, which begin at 10.
    const CPropertyControl& start = *set->Find(8242)->GetControls().back();
    EXPECT_TRUE(start.hasSpin);
    EXPECT_EQ(start.spinMinimum, 0);
    EXPECT_EQ(start.spinMaximum, 100);
    // The family list is sorted, while the chord scale must keep its given order from 2 down to
    // -6.
    EXPECT_TRUE(set->Find(8256)->GetControls().back()->sorted);
    EXPECT_FALSE(set->Find(8195)->GetControls().back()->sorted);
    // The chord scale holds the number chosen ("-6" is -6), the other lists the entry's place.
    EXPECT_TRUE(set->Find(8195)->GetControls().back()->numbers);
    // For 8194 the value 0 means the first entry, "Chord name and fretboard". The scale's default
    // 2 means the entry "2", although that entry stands first in its list.
    EXPECT_FALSE(set->Find(8194)->GetControls().back()->numbers);
    // The last control of the colour item is the sample beside the button, and its colour must
    // match the item's default of 0.
    const CPropertyControl& swatch = *set->Find(8193)->GetControls().back();
    EXPECT_TRUE(swatch.swatch);
    EXPECT_EQ(swatch.swatchColour, 0u);
}

}  // namespace document_preferences_test
