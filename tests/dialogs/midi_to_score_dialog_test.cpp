// The MIDI To ENF dialog: what it opens with, its grids' ticks and the coupling of its controls,
// answered by a script as the user's clicks and choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/midi_to_score_dialog.h"
#include "midi/model/midi.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace midi_to_score_dialog_test {

using namespace dlgprobe;

// These are the control ids of the dialog's template, used by the script steps and the probes
// alike. They have to follow the template if a control there is renumbered.
constexpr int kNone = 1040;
constexpr int kTuplets = 1041;
constexpr int kByChannel = 1042;
constexpr int kDivideByBeats = 1043;
constexpr int kSmoothVoices = 1044;
constexpr int kOffMode = 1059;
constexpr int kDurationMode = 1060;
constexpr int kShorten = 1061;
constexpr int kLengthen = 1062;
constexpr int kJustify = 1063;
constexpr int kDurationLabel = 1088;
constexpr int kNoteOnLabel = 1089;
constexpr int kNoteOnGrid = 1136;
constexpr int kDurationGrid = 1137;
constexpr int kMeasures = 1138;
constexpr int kSystems = 1139;
constexpr int kVoices = 1140;

struct MidiToScoreDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    // The dialogs get the address of this document, so a test sets its format or its ticks per
    // quarter before it creates a dialog.
    CMidi midi;

    // Every scripted click and choice was one the user could make.
    void TearDown() override {
        // A click on a disabled control, for one, is noted in the record and does not stop the
        // script, so the records are checked after each test.
        for (const ly::Interaction& record : script.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
    }
};

TEST_F(MidiToScoreDialog, OpensOnSixteenthsJustifiedOneVoiceFourBarsAndSplitsOnlySingleTrackFiles) {
    // Only format 0 keeps all channels in a single track, so only there is splitting by channel
    // offered and ticked. For formats 1 and 2 the box must be both cleared and disabled.
    const struct {
        int format;
        bool byChannel, byChannelEnabled;
    } table[] = {{0, true, true}, {1, false, false}, {2, false, false}};
    for (const auto& row : table) {
        midi.SetFileFormat(row.format);
        CMidi2ScoreDialog dialog(&midi);
        // Has to be set before DoModal, which fills the list of systems: 3 gives "Auto" followed
        // by "1" to "3".
        dialog.m_nSystemsPerPageEntries = 3;
        std::string caption, noteOn, duration, durationLabel, noteOnLabel, voices, measures, systems;
        bool checked[6] = {}, enabled[6] = {}, lengthEnabled = true, tupletsShown = true,
             tupletsEnabled = true;
        std::vector<std::string> gridItems, durationItems, voiceItems, measureItems, systemItems;
        script.QueueDialog(ly::DialogAnswer(CMidi2ScoreDialog::kTemplate)
                               .Run([&](HWND h) {
                                   char text[64] = {};
                                   GetWindowText(h, text, sizeof text);
                                   caption = text;
                                   noteOn = Chosen(h, kNoteOnGrid);
                                   duration = Chosen(h, kDurationGrid);
                                   durationLabel = Text(h, kDurationLabel);
                                   noteOnLabel = Text(h, kNoteOnLabel);
                                   voices = Chosen(h, kVoices);
                                   measures = Chosen(h, kMeasures);
                                   systems = Chosen(h, kSystems);
                                   // The order gives the indexes used in the checks: 0 the NoteOff
                                   // mode, 1 Justify, 2 by channel, 3 smooth voices, 4 divide by
                                   // beats, 5 none.
                                   const int boxes[6] = {kOffMode,      kJustify,       kByChannel,
                                                         kSmoothVoices, kDivideByBeats, kNone};
                                   for (int i = 0; i < 6; ++i) {
                                       checked[i] = Checked(h, boxes[i]);
                                       enabled[i] = Enabled(h, boxes[i]);
                                   }
                                   // Joined with "or", so the result is false only if all three
                                   // buttons are disabled. Justify is ticked all the same, as the
                                   // length mode it stands for is already set.
                                   lengthEnabled =
                                       Enabled(h, kShorten) || Enabled(h, kLengthen) || Enabled(h, kJustify);
                                   tupletsShown = IsWindowVisible(GetDlgItem(h, kTuplets)) != FALSE;
                                   tupletsEnabled = Enabled(h, kTuplets);
                                   gridItems = Items(h, kNoteOnGrid);
                                   durationItems = Items(h, kDurationGrid);
                                   voiceItems = Items(h, kVoices);
                                   measureItems = Items(h, kMeasures);
                                   systemItems = Items(h, kSystems);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.format;
        EXPECT_EQ(caption, "MIDI To ENF");
        EXPECT_EQ(noteOn, "1/16");
        EXPECT_EQ(duration, "1/16");
        EXPECT_EQ(durationLabel, "NoteOff");
        EXPECT_EQ(noteOnLabel, "NoteOn");
        EXPECT_EQ(voices, "1");
        EXPECT_EQ(measures, "4");
        EXPECT_EQ(systems, "Auto");
        EXPECT_TRUE(checked[0] && checked[1]) << "NoteOn / NoteOff and Justify";
        EXPECT_FALSE(lengthEnabled) << "the length buttons wait for the duration mode";
        EXPECT_EQ(checked[2], row.byChannel) << row.format;
        EXPECT_EQ(enabled[2], row.byChannelEnabled) << row.format;
        EXPECT_TRUE(checked[3] && checked[4]) << "Smooth Voices and Divide by Beats";
        EXPECT_FALSE(checked[5]);
        EXPECT_TRUE(enabled[5]);
        EXPECT_FALSE(tupletsShown);
        EXPECT_FALSE(tupletsEnabled);

        // The entries are not sorted by length: 1/128 comes first, before 1/1. The entry numbers
        // in these tests refer to this order, so 0 is 1/128, 5 is 1/8 Triplet and 6 is 1/16.
        const std::vector<std::string> grids = {"1/128", "1/1",         "1/2",  "1/4",
                                                "1/8",   "1/8 Triplet", "1/16", "1/16 Triplet",
                                                "1/32",  "1/32 Triplet"};
        EXPECT_EQ(gridItems, grids);
        EXPECT_EQ(durationItems, grids);
        EXPECT_EQ(voiceItems, (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(measureItems, (std::vector<std::string>{"Auto", "1", "2", "3", "4", "5", "6"}));
        EXPECT_EQ(systemItems, (std::vector<std::string>{"Auto", "1", "2", "3"}));

        EXPECT_EQ(dialog.m_nNoteOnGrid, 6);
        EXPECT_EQ(dialog.m_nDurationGrid, 6);
        // A sixteenth is a quarter of a quarter note, so 30 ticks mean 120 per quarter.
        EXPECT_EQ(dialog.NoteOnGridTicks(), 30);
        EXPECT_EQ(dialog.DurationGridTicks(), 30);
        // Mode 0 is NoteOn / NoteOff and 1 is NoteOn / NoteDuration; length mode 0 shortens, 1
        // lengthens and 2 justifies.
        EXPECT_EQ(dialog.m_nQuantizeMode, 0);
        EXPECT_EQ(dialog.m_nLengthMode, 2);
        // The voices are kept as the entry's position, so "1" is 0. In the lists of measures and
        // systems "Auto" takes position 0, so there the number kept is the number shown, 4 for
        // "4".
        EXPECT_EQ(dialog.m_nMaxVoices, 0);
        EXPECT_EQ(dialog.m_nMeasuresPerSystem, 4);
        EXPECT_EQ(dialog.m_nSystemsPerPage, 0);
        EXPECT_EQ(dialog.m_bByChannel, row.byChannel ? 1 : 0) << row.format;
        EXPECT_EQ(dialog.m_bTuplets, 0);
        EXPECT_EQ(dialog.m_bNoQuantization, 0);
        EXPECT_EQ(dialog.m_bSmoothVoices, 1);
        EXPECT_EQ(dialog.m_bDivideByBeats, 1);
    }
}

TEST_F(MidiToScoreDialog, GridTicksFollowTheDocumentsTicksPerQuarter) {
    // The ticks are cut to whole numbers: 1/128 at 120 is 120 / 32 = 3.75, so 3, and 1/16 Triplet
    // at 1000 is 1000 / 6, so 166. An index outside the list, -1 or 10, counts as 1/128. Without a
    // document 120 per quarter is assumed, which makes 1/1 480.
    const struct {
        int ticksPerQuarter;  // 0: no document
        int index, ticks;
    } table[] = {
        {120, 0, 3},  {120, 1, 480}, {120, 2, 240}, {120, 3, 120},  {120, 4, 60},  {120, 5, 40},
        {120, 6, 30}, {120, 7, 20},  {120, 8, 15},  {120, 9, 10},   {120, -1, 3},  {120, 10, 3},
        {0, 1, 480},  {0, 5, 40},    {0, 9, 10},    {0, 0, 3},      {96, 9, 8},    {96, 6, 24},
        {96, 5, 32},  {96, 0, 3},    {96, 1, 384},  {1000, 7, 166}, {1000, 0, 31},
    };
    for (const auto& row : table) {
        midi.SetTicksPerQuarter(row.ticksPerQuarter);
        // The rows with 0 pass no document at all, so the 0 just set in midi is never seen by the
        // dialog.
        CMidi2ScoreDialog dialog(row.ticksPerQuarter ? &midi : nullptr);
        EXPECT_EQ(dialog.GridTicks(row.index), row.ticks) << row.ticksPerQuarter << " " << row.index;
    }

    // At 96 per quarter the opening sixteenths are 24 ticks each: a minimum length of 8.
    midi.SetTicksPerQuarter(96);
    CMidi2ScoreDialog dialog(&midi);
    script.QueueDialog(ly::DialogAnswer(CMidi2ScoreDialog::kTemplate).Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.NoteOnGridTicks(), 24);
    EXPECT_EQ(dialog.DurationGridTicks(), 24);
}

// One choice in the note-on list is enough to set off the whole chain: the duration follows to
// 1/128, None is ticked and the quantizing controls are disabled. Clearing None has to undo all of
// it.
TEST_F(MidiToScoreDialog, AHundredTwentyEighthTurnsQuantizingOffAndClearingNoneGivesSixteenths) {
    const int quantizing[] = {kOffMode,    kDurationMode, kShorten,       kLengthen,   kJustify,
                              kNoteOnGrid, kDurationGrid, kDurationLabel, kNoteOnLabel};
    const struct { bool durationMode, clear; } table[] = {{false, false}, {false, true}, {true, true}};
    for (const auto& row : table) {
        CMidi2ScoreDialog dialog(&midi);
        bool none = false, anyEnabled = true;
        std::string noteOn, duration, noteOnAfter, durationAfter;
        // Starts as the opposite of what the clearing rows expect, so those rows fail if the
        // second probe does not run.
        bool modesEnabled = false, lengthEnabled = !row.durationMode;
        auto answer = ly::DialogAnswer(CMidi2ScoreDialog::kTemplate);
        if (row.durationMode) answer.Check(kDurationMode);
        answer.Select(kNoteOnGrid, 0).Run([&](HWND h) {
            none = Checked(h, kNone);
            // Set to false first and then joined with "or", so one control left enabled is enough
            // to make it true.
            anyEnabled = false;
            for (int id : quantizing) anyEnabled = anyEnabled || Enabled(h, id);
            noteOn = Chosen(h, kNoteOnGrid);
            duration = Chosen(h, kDurationGrid);
        });
        if (row.clear)
            answer.Check(kNone, 0).Run([&](HWND h) {
                noteOnAfter = Chosen(h, kNoteOnGrid);
                durationAfter = Chosen(h, kDurationGrid);
                modesEnabled = Enabled(h, kOffMode) && Enabled(h, kDurationMode) && Enabled(h, kNoteOnGrid) &&
                               Enabled(h, kDurationGrid) && Enabled(h, kDurationLabel) &&
                               Enabled(h, kNoteOnLabel);
                lengthEnabled = Enabled(h, kShorten) && Enabled(h, kLengthen) && Enabled(h, kJustify);
            });
        script.QueueDialog(answer.Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.clear;
        EXPECT_TRUE(none) << row.clear;
        EXPECT_FALSE(anyEnabled) << row.clear;
        EXPECT_EQ(noteOn, "1/128") << row.clear;
        EXPECT_EQ(duration, "1/128") << row.clear;
        if (!row.clear) {
            EXPECT_EQ(dialog.m_bNoQuantization, 1);
            // With quantizing off the grids still give a usable length, that of 1/128: 120 / 32,
            // cut to 3.
            EXPECT_EQ(dialog.NoteOnGridTicks(), 3);
            EXPECT_EQ(dialog.DurationGridTicks(), 3);
            continue;
        }
        EXPECT_EQ(noteOnAfter, "1/16") << row.durationMode;
        EXPECT_EQ(durationAfter, "1/16") << row.durationMode;
        EXPECT_TRUE(modesEnabled) << row.durationMode;
        // The length buttons come back with the NoteOn / NoteDuration mode only.
        EXPECT_EQ(lengthEnabled, row.durationMode);
        EXPECT_EQ(dialog.m_bNoQuantization, 0);
        // The mode chosen before None was ticked must survive until it is cleared, which is also
        // why the length buttons return in one row and not in the other.
        EXPECT_EQ(dialog.m_nQuantizeMode, row.durationMode ? 1 : 0);
        EXPECT_EQ(dialog.NoteOnGridTicks(), 30);
        EXPECT_EQ(dialog.DurationGridTicks(), 30);
    }
}

TEST_F(MidiToScoreDialog, TheGridsKeepEachOtherInStep) {
    // Both lists start at 1/16, and each choice settles before the next is made. In the fifth row
    // the note-on choice of 1/4 first takes the duration to 1/4; the duration choice of 1/32 is
    // then finer than the note-on grid and pulls that down to 1/32 as well.
    const struct {
        std::vector<std::pair<int, int>> choices;  // list, entry, from 1/16 and 1/16
        const char* noteOn;
        const char* duration;
        bool tuplets;
    } table[] = {
        // A triplet note-on grid takes the duration along.
        {{{kNoteOnGrid, 5}}, "1/8 Triplet", "1/8 Triplet", true},
        // A triplet duration refines the note-on grid to the next triplet; a straight note-on
        // grid then takes the duration to its straight neighbour.
        {{{kDurationGrid, 5}}, "1/16 Triplet", "1/8 Triplet", true},
        {{{kDurationGrid, 5}, {kNoteOnGrid, 6}}, "1/16", "1/8", false},
        // The duration is kept no finer than the note-on grid; a coarser one is left alone.
        {{{kNoteOnGrid, 3}}, "1/4", "1/4", false},
        {{{kNoteOnGrid, 3}, {kDurationGrid, 8}}, "1/32", "1/32", false},
        {{{kNoteOnGrid, 3}, {kDurationGrid, 2}}, "1/4", "1/2", false},
        // 1/8 Triplet over a 1/2 duration: the duration moves to 1/4, which moves the note-on
        // grid to its straight neighbour.
        {{{kNoteOnGrid, 2}, {kNoteOnGrid, 5}}, "1/8", "1/4", false},
    };
    for (const auto& row : table) {
        CMidi2ScoreDialog dialog(&midi);
        std::string noteOn, duration;
        bool tuplets = false;
        auto answer = ly::DialogAnswer(CMidi2ScoreDialog::kTemplate);
        for (const auto& [list, entry] : row.choices) answer.Select(list, entry);
        script.QueueDialog(answer
                               .Run([&](HWND h) {
                                   noteOn = Chosen(h, kNoteOnGrid);
                                   duration = Chosen(h, kDurationGrid);
                                   // The tuplets box is hidden from the user, but its tick still
                                   // shows whether the grids ended on triplets.
                                   tuplets = Checked(h, kTuplets);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.noteOn << " " << row.duration;
        EXPECT_EQ(noteOn, row.noteOn) << row.noteOn << " " << row.duration;
        EXPECT_EQ(duration, row.duration) << row.noteOn << " " << row.duration;
        EXPECT_EQ(tuplets, row.tuplets) << row.noteOn << " " << row.duration;
        // After OK the member has to agree with the box read while the dialog was open.
        EXPECT_EQ(dialog.m_bTuplets, row.tuplets ? 1 : 0) << row.noteOn << " " << row.duration;
        EXPECT_EQ(dialog.m_bNoQuantization, 0);
    }
}

TEST_F(MidiToScoreDialog, TheQuantizeModeNamesTheSecondGridAndUnlocksTheLengthButtons) {
    const struct {
        // Made in this order. The length buttons are disabled until the duration mode is chosen,
        // so rows that click one choose that mode first.
        std::vector<int> clicks;
        const char* label;
        bool lengthEnabled;
        int quantizeMode, lengthMode;
    } table[] = {
        {{kDurationMode}, "NoteDuration", true, 1, 2},
        {{kDurationMode, kOffMode}, "NoteOff", false, 0, 2},
        {{kDurationMode, kShorten}, "NoteDuration", true, 1, 0},
        {{kDurationMode, kLengthen}, "NoteDuration", true, 1, 1},
        {{kDurationMode, kShorten, kJustify}, "NoteDuration", true, 1, 2},
    };
    for (const auto& row : table) {
        CMidi2ScoreDialog dialog(&midi);
        std::string label;
        bool lengthEnabled = false;
        // -1 is no valid mode, so it cannot pass for a value read from the dialog.
        int quantizeMode = -1, lengthMode = -1;
        auto answer = ly::DialogAnswer(CMidi2ScoreDialog::kTemplate);
        for (int id : row.clicks) answer.Check(id);
        script.QueueDialog(answer
                               .Run([&](HWND h) {
                                   label = Text(h, kDurationLabel);
                                   lengthEnabled =
                                       Enabled(h, kShorten) && Enabled(h, kLengthen) && Enabled(h, kJustify);
                                   // The members are read while the dialog is still open, so each
                                   // click has to reach them at once and not only at OK. The
                                   // checks at the end make sure that OK leaves them unchanged.
                                   quantizeMode = dialog.m_nQuantizeMode;
                                   lengthMode = dialog.m_nLengthMode;
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.label;
        EXPECT_EQ(label, row.label) << row.clicks.size();
        EXPECT_EQ(lengthEnabled, row.lengthEnabled) << row.clicks.size();
        EXPECT_EQ(quantizeMode, row.quantizeMode) << row.clicks.size();
        EXPECT_EQ(lengthMode, row.lengthMode) << row.clicks.size();
        EXPECT_EQ(dialog.m_nQuantizeMode, row.quantizeMode) << row.clicks.size();
        EXPECT_EQ(dialog.m_nLengthMode, row.lengthMode) << row.clicks.size();
    }
}

TEST_F(MidiToScoreDialog, APictureOfTheOpenDialogIsWritten) {
    midi.SetFileFormat(0);
    CMidi2ScoreDialog dialog(&midi);
    const std::filesystem::path picture = lytest::OutputDir() / "midi_to_score_dialog.png";
    // Removes the picture of an earlier run, which would otherwise pass for a new one.
    std::filesystem::remove(picture);
    // The duration mode is chosen first so that the picture shows the length buttons enabled.
    script.QueueDialog(ly::DialogAnswer(CMidi2ScoreDialog::kTemplate)
                           .Check(kDurationMode)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(std::filesystem::exists(picture));
    // A rough lower limit that catches an empty or cut-off file; what the picture shows is not
    // compared.
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace midi_to_score_dialog_test
