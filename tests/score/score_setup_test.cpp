/*
 * Tests the way from the system template text to the description of a new part.
 * ParseSystemTemplates fills a SystemTemplateTable from words and numbers,
 * BuildStaffSetupFromTemplate turns one template of it into a StaffSetup, and
 * MakeNewPartDescription joins such a setup with a tagScoreInfo and the page templates. Staff and
 * Template write the input text with values derived from the staff number, so a value read from
 * the wrong record or column stands out. The limits of 20 templates and 32 staves, damaged text
 * and missing files are covered on the way.
 */
#include "score/score_setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

// One staff record of the template file.
std::string Staff(int k) {
    // Staff(2) gives "2 52 2 102 302 0x1234 20 21": eight words, where the first two, and the
    // fourth and fifth, are pairs that the variant chooses between.
    return std::to_string(k) + " " + std::to_string(k + 50) + " 2 " + std::to_string(100 + k) + " " +
           std::to_string(300 + k) + " 0x1234 " + std::to_string(k * 10) + " " + std::to_string(k * 10 + 1) +
           "\n";
}

// A template with STAVES staff records.
std::string Template(const std::string& name, int staves) {
    std::string s = "t " + name + "  7 9 " + std::to_string(staves) + " 5\n";
    for (int k = 1; k <= staves; ++k) s += Staff(k);
    return s;
}

// The word must be exactly six characters long, or the result is 0. The first two are not checked,
// and a character that is no hex digit counts as 0: "0012g4" gives 1, 2, 0, 4, so 0x1204.
TEST(SystemTemplates, HexWordTakesTheLastFourOfSixCharacters) {
    struct Case {
        const char* word;
        int value;
    };
    const Case cases[] = {
        {"0x1234", 0x1234},
        {"zz1234", 0x1234},
        {"00abCD", 0xABCD},
        {"1234", 0},
        {"001234567", 0},
        {"0012g4", 0x1204},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTemplateHexWord(c.word), c.value) << c.word;
}

TEST(SystemTemplates, AtMostTwentyTemplatesAreRead) {
    std::string text = "25\n";
    for (int i = 0; i < 25; ++i) text += Template("T" + std::to_string(i), 1);
    SystemTemplateTable table;
    table.ParseSystemTemplates(text);
    EXPECT_EQ(table.count, 20);
    EXPECT_EQ(table.templates[19].name, "T19");
}

TEST(SystemTemplates, FieldsOfATemplate) {
    SystemTemplateTable table;
    table.ParseSystemTemplates("1 x Piano 7 9 2 5\n" + Staff(1) + Staff(2));
    ASSERT_EQ(table.count, 1);
    const SystemTemplate& t = table.templates[0];
    EXPECT_EQ(t.name, "Piano");
    EXPECT_EQ(t.firstValue, 7);
    EXPECT_EQ(t.secondValue, 9);
    EXPECT_EQ(t.staffCount, 2);
    EXPECT_EQ(t.thirdValue, 5);
    const SystemTemplateStaff& s = t.staves[1];
    EXPECT_EQ(s.small[0], 2);
    EXPECT_EQ(s.small[1], 52);
    EXPECT_EQ(s.smallThird, 2);
    EXPECT_EQ(s.setting[0], 102);
    EXPECT_EQ(s.setting[1], 302);
    EXPECT_EQ(s.hexValue, 0x1234);
    EXPECT_EQ(s.values[0], 20);
    EXPECT_EQ(s.values[1], 21);
}

// More than 32 staves: the template keeps 32, the rest are read past and the next template
// is still read from its own place.
TEST(SystemTemplates, MoreThanThirtyTwoStavesDoNotOverflow) {
    SystemTemplateTable table;
    table.ParseSystemTemplates("2\n" + Template("Big", 40) + Template("Next", 1));
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.templates[0].staffCount, 32);
    EXPECT_EQ(table.templates[0].staves[31].small[0], 32);
    // Big has eight staff records beyond the 32 kept. Left unread, record 33 would be taken for
    // the head of the next template.
    EXPECT_EQ(table.templates[1].name, "Next");
    EXPECT_EQ(table.templates[1].staves[0].small[0], 1);
}

TEST(SystemTemplates, ACutOrDamagedFileKeepsTheWholeTemplatesBeforeIt) {
    SystemTemplateTable table;
    // The second template breaks off after three of the eight words of its staff record, so it
    // does not count.
    table.ParseSystemTemplates("3\n" + Template("One", 1) + "t Two 1 2 1 0\n1 2 3");
    EXPECT_EQ(table.count, 1);
    table.ParseSystemTemplates("2\n" + Template("One", 1) + "t Two x 2 1 0\n" + Staff(1));
    EXPECT_EQ(table.count, 1);
    // A negative count reads nothing, and the 1 left by the parse before is reset to 0.
    table.ParseSystemTemplates("-4\n" + Template("One", 1));
    EXPECT_EQ(table.count, 0);
    table.ParseSystemTemplates("");
    EXPECT_EQ(table.count, 0);
}

TEST(SystemTemplates, FileInTheProgramFolderOrNone) {
    lytest::TempDir dir;
    SystemTemplateTable table;
    EXPECT_FALSE(table.ReadSystemTemplates((dir / "SysTempl.dat").string()));
    EXPECT_EQ(table.count, 0);
    // Names are Windows-1252 in the file.
    std::ofstream(dir / "SysTempl.dat", std::ios::binary) << "1 t Ch\xF6re 1 1 0 0";
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // it is read. Byte F6 becomes the two UTF-8 bytes C3 B6.
    EXPECT_TRUE(table.ReadSystemTemplates((dir / "SysTempl.dat").string()));
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.templates[0].name, "Ch\xC3\xB6re");
}

TEST(SystemTemplates, TheUsersCopyComesBeforeTheProgramFolders) {
    lytest::TempDir dir;
    lytest::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
    // An ofstream does not create folders, so this one has to exist before the file is written.
    std::filesystem::create_directories(dir / "lyrano");
    std::ofstream(dir / "lyrano" / "SysTempl.dat", std::ios::binary) << "1 t Mine 1 1 0 0";
    const SystemTemplateTable table = LoadSystemTemplates();
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.templates[0].name, "Mine");
}

TEST(StaffSetup, FreshSetupAndDefaultEntries) {
    StaffSetup setup;
    EXPECT_EQ(setup.staffCount, 1);
    EXPECT_EQ(setup.thirdValue, 3);
    const StaffSetupEntry& e = setup.entries[99];
    // This is a fixed default and not the index plus one: entry 5 is expected to hold 100 as well
    // further down.
    EXPECT_EQ(e.small, 100);
    EXPECT_EQ(e.smallThird, 0);
    EXPECT_EQ(e.setting, 200);
    EXPECT_EQ(e.hexValue, 0);
    EXPECT_EQ(e.values[0], 1);
    EXPECT_EQ(e.values[1], 0);
}

TEST(StaffSetup, BuiltFromATemplateByVariant) {
    SystemTemplateTable table;
    table.ParseSystemTemplates("1\n" + Template("Duet", 2));
    // Variant 1 takes the second value of the pairs; 0 and 2 both take the first. For the second
    // staff that means 52 and 302 against 2 and 102.
    for (int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        StaffSetup setup;
        // A leftover value past the template's two staves, to show that building also resets
        // entries the template does not fill.
        setup.entries[5].small = 7;
        ASSERT_EQ(BuildStaffSetupFromTemplate(setup, table, 0, variant), 1);
        const bool second = variant == 1;
        EXPECT_EQ(setup.header, second ? 9 : 7);
        EXPECT_EQ(setup.staffCount, 2);
        EXPECT_EQ(setup.thirdValue, 5);
        EXPECT_EQ(setup.entries[1].small, second ? 52 : 2);
        EXPECT_EQ(setup.entries[1].smallThird, 2);
        EXPECT_EQ(setup.entries[1].setting, second ? 302 : 102);
        EXPECT_EQ(setup.entries[1].hexValue, 0x1234);
        EXPECT_EQ(setup.entries[1].values[0], 20);
        EXPECT_EQ(setup.entries[1].values[1], 21);
        EXPECT_EQ(setup.entries[5].small, 100);  // past the template's staves: defaults again
        EXPECT_EQ(setup.entries[2].setting, 200);
    }
    StaffSetup setup;
    EXPECT_EQ(BuildStaffSetupFromTemplate(setup, table, 20, 0), 0);
    EXPECT_EQ(BuildStaffSetupFromTemplate(setup, table, -1, 0), 0);
    EXPECT_EQ(setup.staffCount, 1);
}

TEST(ScoreInfo, DefaultsAndStaffArrays) {
    tagScoreInfo info;
    EXPECT_EQ(info.title, "Untitled");
    EXPECT_EQ(info.composer, "");
    EXPECT_EQ(info.systemType, 0);
    EXPECT_EQ(info.insertClefs, 1);
    EXPECT_EQ(info.showTitle, 1);
    EXPECT_EQ(info.showComposer, 1);
    EXPECT_EQ(info.reserved, 0);
    EXPECT_EQ(info.beatUnit, 4);
    EXPECT_EQ(info.dots, 0);
    EXPECT_EQ(info.tempo, 120);
    info.ResetStaffArrays();
    EXPECT_EQ(info.staffA[0], 1);
    EXPECT_EQ(info.staffA[63], 1);
    EXPECT_EQ(info.staffB[63], 0);
}

}  // namespace

namespace new_part_description_test {

// Piano as the dialog leaves it: two staves of a grand staff, three systems of four measures,
// staves 20 pt and systems 40 pt apart, lines 5 pt apart.
struct PianoRecords {
    tagScoreInfo info;
    StaffSetup setup;
    PageTemplateList pages;
    PianoRecords() {
        info.title = "Etude";
        info.partName = "Piano";
        info.showComposer = 0;
        info.systemCount = 3;
        info.measuresInSystem = 4;
        // Distances are in tenths of a point: 200 is 20 pt, 400 is 40 pt and 50 is 5 pt.
        info.staffSpacing = 200;
        info.systemSpacing = 400;
        info.lineSpacing = 50;
        info.stavesPerSystem = 2;
        setup.staffCount = 2;
        // Of these values the word 0x0303 becomes the group word, and the last pair the clef kind
        // and the key: 1 and 0 here, 2 and -3 on the next line.
        setup.entries[0] = {0, 50, 200, 0x0303, 0, {1, 0}};
        setup.entries[1] = {0, 50, 400, 0x0505, 0, {2, -3}};
        pages.SetLayoutMode(ly::kLayoutFacing);
    }
};

// The first and second distance have to differ by 40, since 40 x 127 / 2 = 2540, which puts them
// in half points while staffDistance stays in tenths.
TEST(NewPartDescription, TakesTextsCountsStavesAndPagesOfTheRecords) {
    PianoRecords r;
    const NewPartDescription d = MakeNewPartDescription(r.info, r.setup, r.pages);
    EXPECT_TRUE(d.titleShown);
    EXPECT_FALSE(d.creditsShown);
    EXPECT_EQ(d.partName, "Piano");
    EXPECT_EQ(d.lines, 3);
    EXPECT_EQ(d.barsPerLine, 4);
    ASSERT_EQ(d.staves.size(), 2u);
    EXPECT_EQ(d.staves[0].templateNumber, 0);
    EXPECT_EQ(d.staves[0].groupWord, 0x0303);
    EXPECT_EQ(d.staves[0].clefKind, 1);
    EXPECT_EQ(d.staves[0].key, 0);
    EXPECT_EQ(d.staves[1].groupWord, 0x0505);
    EXPECT_EQ(d.staves[1].clefKind, 2);
    EXPECT_EQ(d.staves[1].key, -3);
    EXPECT_TRUE(d.stereo);
    EXPECT_TRUE(d.setClefs);
    EXPECT_EQ(d.staffDistance, 200);
    EXPECT_EQ(d.noteSpace, 50);
    // The space between systems beyond the staves' is 20 pt: 20 x 127 layout units.
    EXPECT_EQ((d.secondDistance - d.firstDistance) * 127 / 2, 2540);
    EXPECT_EQ(d.pageTemplates.GetLayoutMode(), ly::kLayoutFacing);
}

// The stereo flag needs both a count of two staves and the words 0x0303 and 0x0505; the second row
// breaks the words and the third the count. In these rows setClefs follows insertClefs.
TEST(NewPartDescription, OnlyAGrandStaffOfTwoIsPannedAsAPiano) {
    const struct {
        int staves;
        std::uint16_t first, second;
        int clefs;
        bool stereo, setClefs;
    } table[] = {
        {2, 0x0303, 0x0505, 1, true, true},
        {2, 0x0033, 0x0055, 1, false, true},  // a square bracket
        {3, 0x0303, 0x0505, 0, false, false},
        {1, 0x0007, 0x0007, 1, false, true},
    };
    for (const auto& row : table) {
        PianoRecords r;
        r.setup.staffCount = static_cast<std::int16_t>(row.staves);
        r.setup.entries[0].hexValue = row.first;
        r.setup.entries[1].hexValue = row.second;
        r.info.insertClefs = row.clefs;
        const NewPartDescription d = MakeNewPartDescription(r.info, r.setup, r.pages);
        EXPECT_EQ(d.staves.size(), static_cast<std::size_t>(row.staves));
        EXPECT_EQ(d.stereo, row.stereo) << row.staves << " " << row.first;
        EXPECT_EQ(d.setClefs, row.setClefs);
    }
}

}  // namespace new_part_description_test
