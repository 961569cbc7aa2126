// The record-track dialog: which tracks it offers and chooses first, the left and right lists in
// the two-hands mode, the one-track form and the track it adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/record_track_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/midi/midi_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace record_track_dialog_test {

using namespace dlgprobe;

// Each test queues a scripted answer, runs the dialog modally so that the script acts on its live
// window, and then compares what was captured and what the dialog left in its public members with
// the document. Values seen only while the window exists, such as list entries, selections and
// enabled states, are copied into locals by the script's callbacks, so those locals must outlive
// DoModal. The answer has to be queued before DoModal is called. Most tests loop over a table of
// cases against one shared document, so a case that changes it must also restore or rebuild it.
constexpr int kAddTrack = 3;
constexpr int kTwoHandsBox = 1158;
constexpr int kNewTrackEdit = 1185;
constexpr int kSplitList = 2036;
constexpr int kTrackLabel = 2086;
constexpr int kLeftLabel = 2087;
constexpr int kRightLabel = 2088;
constexpr int kTrackList = 2089;
constexpr int kSplitLabel = 2090;
constexpr int kRightList = 20891;

// Reads the track pointer kept as item data in each entry of a list box, in list order. Comparing
// pointers tells the tracks apart even where two parts hold tracks of the same name. A missing
// control or a failed count gives 0 or a negative number, so the result is simply empty.
std::vector<CMidiTrack*> Tracks(HWND dialog, int id) {
    std::vector<CMidiTrack*> out;
    const auto n = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        out.push_back(reinterpret_cast<CMidiTrack*>(
            SendDlgItemMessage(dialog, id, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return out;
}

// GoogleTest builds a new fixture for each test, so the document and the script start fresh per
// test but are shared by the cases looped over inside one.
struct RecordTrackDialog : ::testing::Test {
    miditest::Document doc;
    ly::ScriptedInteractions script;

    // Parts of a conductor and two tracks each, named "Piano" and "Bass".
    void MakeParts(int count) {
        for (int p = 0; p < count; ++p) {
            // Track 0 is the conductor and stays unnamed here, so indexes 1 and 2 are the named
            // tracks.
            CMidiPart* part = doc.MakePart(3, 2);
            part->GetTrack(1)->SetOwnName("Piano");
            part->GetTrack(2)->SetOwnName("Bass");
        }
    }
    CMidiTrack* Track(int part, int index) { return doc.midi.GetPart(part)->GetTrack(index); }
    // A step that failed inside a dialog is recorded rather than thrown, so the records are
    // checked here for every test.
    void TearDown() override {
        for (const ly::Interaction& record : script.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
    }
};

// Conductor tracks are offered only in a single-track file, and there only the first part's.
TEST_F(RecordTrackDialog, ConductorTracksAreOfferedOnlyForAFormat0FilesFirstPart) {
    const struct {
        int format, parts;
        std::vector<std::pair<int, int>> offered;  // (part, track)
        std::pair<int, int> chosen;
    } table[] = {
        {1, 1, {{0, 1}, {0, 2}}, {0, 1}},
        {1, 2, {{0, 1}, {0, 2}, {1, 1}, {1, 2}}, {0, 1}},
        {0, 1, {{0, 0}, {0, 1}, {0, 2}}, {0, 0}},
        {0, 2, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}}, {0, 0}},
    };
    for (const auto& row : table) {
        // Parts from the previous case would otherwise pile up and change the expected lists.
        doc.midi.RemoveAllParts();
        MakeParts(row.parts);
        doc.midi.SetFileFormat(row.format);
        CMidiNewTrackDialog dialog(&doc.midi);
        dialog.m_bTwoHandsMode = 1;
        std::vector<CMidiTrack*> left, right;
        std::vector<std::string> texts;
        // -1 is no valid entry, so the later checks against 0 fail if the callback never ran.
        int leftSelected = -1, rightSelected = -1;
        script.QueueDialog(ly::DialogAnswer(CMidiNewTrackDialog::kTemplate)
                               .Run([&](HWND h) {
                                   left = Tracks(h, kTrackList);
                                   right = Tracks(h, kRightList);
                                   texts = ListTexts(h, kTrackList);
                                   leftSelected = ListSelected(h, kTrackList);
                                   rightSelected = ListSelected(h, kRightList);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        std::vector<CMidiTrack*> expected;
        // The expected order matters: the tracks of the first part come before those of the
        // second, and the vectors are compared element by element.
        for (auto [part, track] : row.offered) expected.push_back(Track(part, track));
        const std::string where = std::to_string(row.format) + "/" + std::to_string(row.parts);
        EXPECT_EQ(left, expected) << where;
        EXPECT_EQ(right, expected) << where;
        EXPECT_EQ(leftSelected, 0) << where;
        EXPECT_EQ(rightSelected, 0) << where;
        EXPECT_EQ(dialog.m_pTrack, Track(row.chosen.first, row.chosen.second)) << where;
        // The second argument skips the conductor: with format 1 it is true and the result is
        // track 1 of the first part, with format 0 it is false and the result is track 0.
        EXPECT_EQ(FindFirstMidiTrack(&doc.midi, row.format != 0), dialog.m_pTrack) << where;
        // With one part the entry shows just the track's index in the part and its name; with two
        // parts the part number is put in front.
        if (row.parts == 1 && row.format == 1)
            EXPECT_EQ(texts, (std::vector<std::string>{"1: Piano", "2: Bass"}));
        if (row.parts == 2 && row.format == 1) EXPECT_EQ(texts.front(), "Part  1, Track  1: Piano");
    }
    // Both a null document and one without parts give null.
    EXPECT_EQ(FindFirstMidiTrack(nullptr, true), nullptr);
    doc.midi.RemoveAllParts();
    EXPECT_EQ(FindFirstMidiTrack(&doc.midi, false), nullptr);
}

TEST_F(RecordTrackDialog, WithTwoHandsOffTheRightListFollowsTheLeft) {
    MakeParts(1);
    const struct {
        bool twoHands;
        int rightSelected;  // after choosing entry 1 on the left
        bool rightEnabled, splitEnabled;
    } table[] = {{false, 1, false, false}, {true, 0, true, true}};
    for (const auto& row : table) {
        CMidiNewTrackDialog dialog(&doc.midi);
        dialog.m_bTwoHandsMode = 1;
        int rightSelected = -1;
        // Starting from the opposite of the expected values makes the checks fail if the callback
        // is not reached.
        bool rightEnabled = !row.rightEnabled, splitEnabled = !row.splitEnabled;
        std::string split;
        auto answer = ly::DialogAnswer(CMidiNewTrackDialog::kTemplate);
        // The split keys are listed from 127 downwards, so key 48 is entry 127 - 48 = 79. The box
        // is checked before the left list is touched, because with two hands off choosing entry 1
        // there would move the right list too.
        if (row.twoHands) answer.Check(kTwoHandsBox, 1).Select(kSplitList, 127 - 48);
        answer.Select(kTrackList, 1)
            .Run([&](HWND h) {
                rightSelected = ListSelected(h, kRightList);
                rightEnabled = Enabled(h, kRightList);
                splitEnabled = Enabled(h, kSplitList);
                char text[64] = {};
                // The split control is a combo box, hence the CB_ messages. If nothing is selected
                // the text stays empty and the comparison fails.
                const auto at = SendDlgItemMessage(h, kSplitList, CB_GETCURSEL, 0, 0);
                SendDlgItemMessage(h, kSplitList, CB_GETLBTEXT, static_cast<WPARAM>(at),
                                   reinterpret_cast<LPARAM>(text));
                split = text;
            })
            .Press(IDOK);
        script.QueueDialog(answer);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(rightSelected, row.rightSelected) << row.twoHands;
        EXPECT_EQ(rightEnabled, row.rightEnabled) << row.twoHands;
        EXPECT_EQ(splitEnabled, row.splitEnabled) << row.twoHands;
        // Key 48 reads "C-4"; the untouched default "C-5" is an octave higher, key 60.
        EXPECT_EQ(split, row.twoHands ? "C-4" : "C-5");
        EXPECT_EQ(dialog.m_bTwoHandsOn, row.twoHands ? 1 : 0);
        // The conductor is not offered here, so list entry 1 is track 2 of the part and entry 0 is
        // track 1.
        EXPECT_EQ(dialog.m_pTrack, Track(0, 2));
        EXPECT_EQ(dialog.m_pRightTrack, row.twoHands ? Track(0, 1) : Track(0, 2));
        if (row.twoHands) EXPECT_EQ(dialog.m_nSplitKey, 48);
    }
}

TEST_F(RecordTrackDialog, TheOneTrackFormShowsOneListOverBoth) {
    MakeParts(1);
    const struct {
        bool twoHandsMode;
        bool track, left, right, split, box;
    } table[] = {{false, true, false, false, false, false}, {true, false, true, true, true, true}};
    for (const auto& row : table) {
        CMidiNewTrackDialog dialog(&doc.midi);
        dialog.m_bTwoHandsMode = row.twoHandsMode ? 1 : 0;
        bool shown[7] = {};
        RECT list{}, right{};
        script.QueueDialog(ly::DialogAnswer(CMidiNewTrackDialog::kTemplate)
                               .Run([&](HWND h) {
                                   // The order of these ids fixes what each index of the shown
                                   // array means in the checks below.
                                   const int ids[7] = {kTrackLabel, kLeftLabel,   kRightLabel, kSplitLabel,
                                                       kSplitList,  kTwoHandsBox, kRightList};
                                   for (int i = 0; i < 7; ++i) shown[i] = Shown(h, ids[i]);
                                   GetWindowRect(GetDlgItem(h, kTrackList), &list);
                                   GetWindowRect(GetDlgItem(h, kRightList), &right);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown[0], row.track);
        EXPECT_EQ(shown[1], row.left);
        EXPECT_EQ(shown[2], row.right);
        EXPECT_EQ(shown[3], row.split);
        EXPECT_EQ(shown[4], row.split);
        EXPECT_EQ(shown[5], row.box);
        EXPECT_EQ(shown[6], row.right);
        // Both rectangles are in screen coordinates, and a hidden window still has one, so the
        // edges can be compared in either form.
        EXPECT_EQ(list.right == right.right, !row.twoHandsMode) << "the list reaches the right list's edge";
        EXPECT_EQ(dialog.m_pTrack, Track(0, 1));
    }
}

TEST_F(RecordTrackDialog, AddTrackInsertsANamedTrackAfterTheChosenOneInOneUndoStep) {
    MakeParts(1);
    const struct {
        const char* typed;  // null: the default name
        const char* name;
    } table[] = {{nullptr, "new track"}, {"Horn", "Horn"}};
    for (const auto& row : table) {
        CMidiNewTrackDialog dialog(&doc.midi);
        dialog.m_bTwoHandsMode = 1;
        std::string defaultName;
        std::vector<std::string> texts;
        int selected = -1, rightSelected = -1;
        auto answer = ly::DialogAnswer(CMidiNewTrackDialog::kTemplate);
        // The default name has to be read before SetText replaces it.
        answer.Run([&](HWND h) {
            char text[64] = {};
            GetDlgItemText(h, kNewTrackEdit, text, sizeof text);
            defaultName = text;
        });
        if (row.typed) answer.SetText(kNewTrackEdit, row.typed);
        // The lists are read after the button press but before OK, while the dialog is still open.
        // Piano is chosen at first, so the new track takes index 2 and Bass moves to 3; in the
        // list, which leaves out the conductor, the new one is entry 1.
        answer.Press(kAddTrack)
            .Run([&](HWND h) {
                texts = ListTexts(h, kTrackList);
                selected = ListSelected(h, kTrackList);
                rightSelected = ListSelected(h, kRightList);
            })
            .Press(IDOK);
        script.QueueDialog(answer);
        // The undo count and the hints are taken as a baseline just before the dialog runs, so
        // setup work does not count.
        const std::size_t undoBefore = doc.undo.UndoCount();
        doc.hints.clear();
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(defaultName, "new track");
        CMidiPart* part = doc.midi.GetPart(0);
        ASSERT_EQ(part->GetTrackCount(), 4) << row.name;
        EXPECT_EQ(part->GetTrack(2)->GetOwnName(), row.name);
        EXPECT_EQ(part->GetTrack(3)->GetOwnName(), "Bass");
        EXPECT_EQ(texts, (std::vector<std::string>{"1: Piano", std::string("2: ") + row.name, "3: Bass"}));
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(rightSelected, 1) << "two hands off: the right list follows";
        EXPECT_EQ(dialog.m_pTrack, part->GetTrack(2));
        EXPECT_EQ(doc.undo.UndoCount(), undoBefore + 1);
        EXPECT_FALSE(doc.hints.empty());
        // A failed EXPECT does not end the test, and calling back() on an empty container is
        // undefined.
        if (!doc.hints.empty()) EXPECT_EQ(doc.hints.back().first, 0);
        // Undoing checks that one step takes the whole insertion back, and also returns the part
        // to three tracks for the next case.
        ASSERT_TRUE(doc.undo.Undo());
        EXPECT_EQ(part->GetTrackCount(), 3);
        EXPECT_EQ(doc.undo.UndoCount(), undoBefore);
    }
}

TEST_F(RecordTrackDialog, PicturesOfBothFormsAreWritten) {
    MakeParts(2);
    // Both pairs deduce to int and const char*, whatever the length of the names, which lets them
    // share one initializer list.
    for (const auto& [mode, file] :
         {std::pair{1, "record_track_dialog.png"}, std::pair{0, "record_track_dialog_one_track.png"}}) {
        CMidiNewTrackDialog dialog(&doc.midi);
        dialog.m_bTwoHandsMode = static_cast<std::uint8_t>(mode);
        dialog.m_bTwoHandsOn = static_cast<std::uint8_t>(mode);
        const std::filesystem::path picture = lytest::OutputDir() / file;
        // Removing an earlier picture first means that the file found afterwards was written by
        // this run; remove does not fail if there is none.
        std::filesystem::remove(picture);
        script.QueueDialog(ly::DialogAnswer(CMidiNewTrackDialog::kTemplate)
                               .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                               .Press(IDCANCEL));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_TRUE(std::filesystem::exists(picture)) << file;
        EXPECT_GT(std::filesystem::file_size(picture), 1000u);
    }
}

}  // namespace record_track_dialog_test
