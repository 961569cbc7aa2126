#include <gtest/gtest.h>

#include "score/instrument_names.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/voicetable.h"
#include "tests/score/grid_fixture.h"

namespace {

struct NameCase {
    unsigned value;
    int list;
    const char* text;
};

TEST(InstrumentNames, ValuesOfEachList) {
    const NameCase cases[] = {
        {0, 0, "Grand Piano"}, {127, 0, "Gun Shot"},  {40, 0, "Violin"},         {128, 0, " - 129 - "},
        {0, 2, "Grand Piano"}, {127, 3, "Gun Shot"},  {0, 4, " - 1 - "},         {127, 4, " - 128 - "},
        {40, 6, " - 41 - "},   {34, 7, " - 35 - "},   {35, 7, "Acou Bass Drum"}, {81, 7, "Open Triangle"},
        {82, 7, " - 83 - "},   {38, 8, "Acou Snare"}, {42, 9, "Closed Hi Hat"},  {35, 10, " - 36 - "},
        {0, 12, " - 1 - "},    {5, -1, " - 6 - "},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(FormatInstrumentName(c.value, c.list), c.text) << c.value << " in list " << c.list;
}

TEST(InstrumentNames, VoiceProgramNameFollowsTheOverrideOrTheTemplate) {
    gridtest::Grid g(1, 1);
    VoiceTable& table = g.score.GetVoiceTable();
    ASSERT_GT(table.count, 0);
    table.entries[0].program = 24;
    CStaff* staff = g.Staff(0);
    ASSERT_EQ(staff->GetTemplateIndex(), 0);
    EXPECT_EQ(table.GetProgramName(0), "Nylon String Guit.");
    EXPECT_EQ(staff->GetVoiceProgramName(0), "Nylon String Guit.");

    staff->SetVoiceProgramOverride(1, 40);
    EXPECT_EQ(staff->GetVoiceProgramName(1), "Violin");
    EXPECT_EQ(staff->GetVoiceProgramName(0), "Nylon String Guit.");

    table.instrumentList = 4;  // numbers only
    EXPECT_EQ(staff->GetVoiceProgramName(0), " - 25 - ");
    EXPECT_EQ(staff->GetVoiceProgramName(1), " - 41 - ");
    EXPECT_EQ(table.GetProgramName(table.count), "");
}

}  // namespace
