/*
 * Checks how a number from 0 to 127 becomes the instrument or drum name shown to the user,
 * depending on a list index from 0 to 11. Lists 5 and 11 can be edited; their names are shared by
 * all tests of the program, so tests that change them reset them or end on a load that restores
 * the defaults. The custom names travel from the setters to a file with two sections and back, and
 * the program setting remembers the path of that file. The last test goes through a staff and its
 * voice table, which pick both the number and the list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "operations/properties.h"
#include "platform/files.h"
#include "platform/private_profile.h"
#include "score/instrument_names.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/voicetable.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"

namespace {

// VALUE counts from 0, while a numeric name shows the number from 1.
struct NameCase {
    unsigned value;
    int list;
    const char* text;
};

TEST(InstrumentNames, ValuesOfEachList) {
    // A number without a name in its list appears as value + 1 between dashes, so 127 in list 4
    // reads " - 128 - ". The drum list 7 has names from 35 to 81, and the rows on both sides of
    // each limit (34 and 35, 81 and 82) pin that range. The lists -1 and 12 do not exist and give
    // numbers too.
    const NameCase cases[] = {
        {0, 0, "Grand Piano"},   {127, 0, "Gun Shot"},  {40, 0, "Violin"},         {128, 0, " - 129 - "},
        {0, 2, "Grand Piano"},   {127, 3, "Gun Shot"},  {0, 4, " - 1 - "},         {127, 4, " - 128 - "},
        {40, 6, " - 41 - "},     {34, 7, " - 35 - "},   {35, 7, "Acou Bass Drum"}, {81, 7, "Open Triangle"},
        {82, 7, " - 83 - "},     {38, 8, "Acou Snare"}, {42, 9, "Closed Hi Hat"},  {35, 10, " - 36 - "},
        {0, 12, " - 1 - "},      {5, -1, " - 6 - "},    {0, 1, "Acou Piano 1"},    {72, 1, "Flute 1"},
        {127, 1, "Jungle Tune"}, {128, 1, " - 129 - "},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(FormatInstrumentName(c.value, c.list), c.text) << c.value << " in list " << c.list;
}

// The custom lists start as the General MIDI names, take any text, also an empty one, and go
// back to the General MIDI names on reset.
TEST(InstrumentNames, CustomListsHoldTheirOwnNames) {
    struct Row {
        const char* name;
        bool edited;  // after Lute for instrument 3 and an empty name for drum 36
        unsigned value;
        int list;
        const char* text;
    };
    const Row rows[] = {
        {"default instrument", false, 40, 5, "Violin"},
        {"default drum", false, 35, 11, "Acou Bass Drum"},
        {"default drum outside the drum range", false, 0, 11, " - 1 - "},
        {"own instrument name", true, 3, 5, "Lute"},
        {"empty drum name", true, 36, 11, ""},
        {"other instruments keep theirs", true, 4, 5, "Rhodes E. Piano"},
        {"beyond the list", true, 128, 5, " - 129 - "},
        {"drum beyond the list", true, 128, 11, " - 129 - "},
        {"the General MIDI list is untouched", true, 3, 0, "Honky-tonk"},
    };
    // Each pass starts from a reset, so the rows of the second pass see just the three edits below
    // and no row depends on the order of the table.
    for (bool edited : {false, true}) {
        ResetCustomNames();
        if (edited) {
            SetCustomInstrumentName(3, "Lute");
            SetCustomDrumName(36, "");
            // 128 is one past the last instrument. The call must have no effect: the row "beyond
            // the list" still expects the numeric name.
            SetCustomInstrumentName(128, "Nowhere");
        }
        for (const Row& row : rows) {
            if (row.edited != edited) continue;
            SCOPED_TRACE(row.name);
            // Both functions must agree, also on the emptied drum name: an empty custom name is
            // shown as empty and is not replaced by its number.
            EXPECT_EQ(GetInstrumentListName(row.value, row.list), row.text);
            EXPECT_EQ(FormatInstrumentName(row.value, row.list), row.text);
        }
    }
    ResetCustomNames();
    EXPECT_EQ(FormatInstrumentName(3, 5), "Honky-tonk");
    EXPECT_EQ(GetInstrumentListName(36, 11), "Bass Drum 1");
}

TEST(InstrumentNames, TitlesOfTheLists) {
    // The index is the list number the other tests use. "Numeric" and "Custom" occur twice because
    // instruments (4, 5) and drums (10, 11) have one each.
    const char* titles[] = {
        "General Midi", "MT32",     "Roland GS",          "Yamaha XG",       "Numeric",
        "Custom",       "No Drums", "General Midi Drums", "Roland GS Drums", "Yamaha XG Drums",
        "Numeric",      "Custom"};
    for (int list = 0; list < 12; ++list) EXPECT_EQ(GetInstrumentListTitle(list), titles[list]) << list;
    // An unknown list has an empty title, although its entries still get numeric names.
    EXPECT_EQ(GetInstrumentListTitle(-1), "");
    EXPECT_EQ(GetInstrumentListTitle(12), "");
}

// The program setting that names the custom names file, held in memory.
struct CustomNamesSetting {
    CustomNamesSetting() {
        owner.NewPreferenceSet();
        owner.NewSettingSet();
        owner.AddStringItem(kCustomNamesFileSetting, true, "");
    }
    IPropertiesOwner owner;
    // Declared after the owner, so it is destroyed first and the service scope ends while the
    // owner still exists.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// Saved and loaded again, the custom names come back without the blanks around them; the file
// is remembered; a file without drum names gives empty ones; a file that cannot be read
// changes nothing.
TEST(InstrumentNames, CustomNameFiles) {
    // Must stay alive for the whole test, as both saving and loading write the path into this
    // setting.
    CustomNamesSetting setting;
    lytest::TempDir dir;
    const std::string path = (dir / "mine.cif").string();
    ResetCustomNames();
    SetCustomInstrumentName(0, "  Upright Piano ");
    // Only the blanks around a name are lost; the tab inside this one has to survive the round
    // trip.
    SetCustomInstrumentName(127, "Starter\tPistol");
    SetCustomDrumName(36, "Kick");
    SetCustomDrumName(1, "");
    ASSERT_TRUE(SaveCustomInstrumentNames(5, 11, path));
    EXPECT_EQ(setting.owner.GetSettingString(kCustomNamesFileSetting), path);
    // The file is read with the profile class instead of the loader, so a mistake made alike in
    // saving and loading would still show. The keys are the numbers counted from 0.
    ly::PrivateProfileFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.Read("InstrumentNames", "40"), "Violin");
    EXPECT_EQ(file.Read("DrumNames", "36"), "Kick");
    // Written as the list gives it; read without the blanks around it.
    EXPECT_NE(file.Serialize().find("\r\n0= - 1 - \r\n"), std::string::npos);
    EXPECT_EQ(file.Read("DrumNames", "0"), "- 1 -");

    // With the names and the setting both cleared, what is checked next can come only from the
    // load.
    ResetCustomNames();
    setting.owner.SetSettingString(kCustomNamesFileSetting, "");
    ASSERT_TRUE(LoadCustomInstrumentNames(path));
    EXPECT_EQ(setting.owner.GetSettingString(kCustomNamesFileSetting), path);
    EXPECT_EQ(FormatInstrumentName(0, 5), "Upright Piano");
    EXPECT_EQ(FormatInstrumentName(127, 5), "Starter\tPistol");
    EXPECT_EQ(FormatInstrumentName(36, 11), "Kick");
    EXPECT_EQ(GetInstrumentListName(1, 11), "");
    EXPECT_EQ(GetInstrumentListName(0, 11), "- 1 -");  // the blanks go with the load
    // Number 128 is not in the file; its name is made on request and so keeps its blanks.
    EXPECT_EQ(GetInstrumentListName(128, 11), " - 129 - ");

    // The names of other lists are written as those lists give them.
    ASSERT_TRUE(SaveCustomInstrumentNames(4, 7, path));
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.Read("InstrumentNames", "0"), "- 1 -");
    EXPECT_EQ(file.Read("DrumNames", "35"), "Acou Bass Drum");

    // The file has a single entry. The numbers it leaves out become empty instead of keeping their
    // old or General MIDI names.
    ASSERT_TRUE(ly::AtomicWriteFile(path, std::string_view("[InstrumentNames]\r\n3=Lute\r\n")));
    ASSERT_TRUE(LoadCustomInstrumentNames(path));
    EXPECT_EQ(GetInstrumentListName(3, 5), "Lute");
    EXPECT_EQ(GetInstrumentListName(4, 5), "");
    for (unsigned n : {0u, 35u, 127u}) EXPECT_EQ(GetInstrumentListName(n, 11), "") << n;

    // A file the user may only read loads as well.
    const std::string readOnly = (dir / "shared.cif").string();
    ASSERT_TRUE(ly::AtomicWriteFile(readOnly, std::string_view("[InstrumentNames]\r\n3=Lute\r\n")));
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    // A different name is put in first, so that "Lute" afterwards proves the read-only file was
    // really read.
    SetCustomInstrumentName(3, "Theorbo");
    EXPECT_TRUE(LoadCustomInstrumentNames(readOnly));
    EXPECT_EQ(GetInstrumentListName(3, 5), "Lute");
    // Loading PATH again makes it the remembered file, which the check after the failed load
    // relies on.
    ASSERT_TRUE(LoadCustomInstrumentNames(path));

    EXPECT_FALSE(LoadCustomInstrumentNames((dir / "missing.cif").string()));
    EXPECT_EQ(GetInstrumentListName(3, 5), "Lute");
    EXPECT_EQ(setting.owner.GetSettingString(kCustomNamesFileSetting), path);
    // The folder "no" does not exist, and saving reports the failure instead of making it.
    EXPECT_FALSE(SaveCustomInstrumentNames(5, 11, (dir / "no" / "folder.cif").string()));
    ResetCustomNames();
}

// At start-up the file of the setting gives the names; without one, or when it cannot be read,
// the General MIDI names.
TEST(InstrumentNames, NamesAtStartUp) {
    CustomNamesSetting setting;
    lytest::TempDir dir;
    const std::string path = (dir / "start.cif").string();
    // Just a drum section, with bare line feeds: drum 36 gets its name and the instruments turn
    // out empty.
    ASSERT_TRUE(ly::AtomicWriteFile(path, std::string_view("[DrumNames]\n36=Kick\n")));
    setting.owner.SetSettingString(kCustomNamesFileSetting, path);
    LoadStartupCustomNames();
    EXPECT_EQ(GetInstrumentListName(36, 11), "Kick");
    EXPECT_EQ(GetInstrumentListName(0, 5), "");
    // The first round starts with "Kick" still loaded, so the General MIDI names must really be
    // put back. This differs from LoadCustomInstrumentNames, where a failed load keeps the current
    // names.
    for (const char* file : {"", "missing.cif"}) {
        // The empty text is passed as it is; joined to the folder it would be a path and no longer
        // stand for "no file".
        setting.owner.SetSettingString(kCustomNamesFileSetting, *file ? (dir / file).string() : "");
        LoadStartupCustomNames();
        EXPECT_EQ(GetInstrumentListName(36, 11), "Bass Drum 1");
        EXPECT_EQ(GetInstrumentListName(0, 5), "Grand Piano");
    }
}

TEST(InstrumentNames, VoiceProgramNameFollowsTheOverrideOrTheTemplate) {
    gridtest::Grid g(1, 1);
    VoiceTable& table = g.score.GetVoiceTable();
    ASSERT_GT(table.count, 0);
    table.entries[0].program = 24;
    CStaff* staff = g.Staff(0);
    // Template 0 is the entry whose program was just set, so the staff and the table must give the
    // same name.
    ASSERT_EQ(staff->GetTemplateIndex(), 0);
    EXPECT_EQ(table.GetProgramName(0), "Nylon String Guit.");
    EXPECT_EQ(staff->GetVoiceProgramName(0), "Nylon String Guit.");

    // The override belongs to voice 1 alone; voice 0 goes on following the template.
    staff->SetVoiceProgramOverride(1, 40);
    EXPECT_EQ(staff->GetVoiceProgramName(1), "Violin");
    EXPECT_EQ(staff->GetVoiceProgramName(0), "Nylon String Guit.");

    // The table's list decides the wording for template and override alike: 24 becomes " - 25 - "
    // and 40 becomes " - 41 - ".
    table.instrumentList = 4;  // numbers only
    EXPECT_EQ(staff->GetVoiceProgramName(0), " - 25 - ");
    EXPECT_EQ(staff->GetVoiceProgramName(1), " - 41 - ");
    // The count is one past the last entry, and asking for it gives an empty name.
    EXPECT_EQ(table.GetProgramName(table.count), "");
}

}  // namespace
