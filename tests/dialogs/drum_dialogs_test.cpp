// The drum dialogs: the Drum Set picture (dragging a sound to a position, unlinking, Default, the
// question of OK), Generate Automatic Drumtrack Pattern (its ranges, its messages, the file it
// writes) and Automatic Drum Track (styles, entries, Begin and End, the part), with pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/drum_set_dialog.h"
#include "dialogs/drum_track_create_dialog.h"
#include "dialogs/select_auto_drum_pattern.h"
#include "midi/model/midinote.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "score/drum_set.h"
#include "score/part.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace drum_dialogs_test {

// The middle of a label or position is a point well inside it, so a click there hits it whatever
// the layout.
CPoint Middle(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Mouse messages carry the client coordinates in one value, x in the low word and y in the high
// word.
LPARAM At(CPoint p) { return MAKELPARAM(p.x, p.y); }

// A drag with the left button from FROM to TO on the picture.
void Drag(HWND picture, CPoint from, CPoint to) {
    ::SendMessage(picture, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
    ::SendMessage(picture, WM_MOUSEMOVE, MK_LBUTTON, At(to));
    ::SendMessage(picture, WM_LBUTTONUP, 0, At(to));
}

// KEYS must point to at least kPositions entries. Widening them to int lets the tests compare
// tables and set expected entries as plain numbers.
std::vector<int> Table(const std::uint8_t* keys) {
    return std::vector<int>(keys, keys + CDrumStatic::kPositions);
}

// The expected values come from a freshly built ScoreDrumSet, so the tests follow the program's
// defaults and don't repeat them here.
std::vector<int> DefaultTable() {
    const ScoreDrumSet defaults;
    return Table(defaults.keys);
}

// Pixels of COLOUR in the picture control's client area.
int CountPixels(HWND picture, COLORREF colour) {
    CRect area;
    ::GetClientRect(picture, &area);
    // This reads what is already painted. Callers therefore force the paint with UpdateWindow
    // first, or the count would describe an older picture.
    CClientDC dc(CWnd::FromHandle(picture));
    int count = 0;
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    for (int y = 0; y < area.bottom; ++y)
        for (int x = 0; x < area.right; ++x) count += dc.GetPixel(x, y) == colour ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------- Drum Set

struct DrumSetDialog : testing::Test {
    ly::ScriptedInteractions script;
    // The dialog belongs to the fixture, so a test can change m_table before DoModal and its
    // lambdas can ask the picture where labels and positions lie.
    CDrumSetDlg dialog;
    // The questions asked.
    std::vector<std::string> Questions() const {
        // The texts come in the order the boxes appeared. An empty result means that OK did not
        // ask.
        std::vector<std::string> texts;
        for (const ly::Interaction& r : script.Records("MessageBox")) texts.push_back(r.text);
        return texts;
    }
};

// "Open Triangle" dropped on the lowest position leaves the highest one, which held it, without a
// sound; OK asks, and Yes takes the table with the empty position.
TEST_F(DrumSetDialog, ADroppedSoundLeavesItsFormerPosition) {
    // The answer has to be queued before DoModal, since the question comes up while the script is
    // pressing OK.
    script.QueueMessageBox(IDYES);
    CRect client;
    script.QueueDialog(ly::DialogAnswer(CDrumSetDlg::kTemplate)
                           .Run([&](HWND h) {
                               HWND picture = GetDlgItem(h, CDrumSetDlg::kPicture);
                               ::GetClientRect(picture, &client);
                               CDrumStatic& d = dialog.GetPicture();
                               // A failed ASSERT in a lambda leaves only the lambda. It keeps the
                               // next line from using a null label, and the script still goes on
                               // to OK.
                               ASSERT_NE(d.FindLabel(81), nullptr);
                               Drag(picture, Middle(d.FindLabel(81)->rect), Middle(d.GetPositions()[0].rect));
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(client.Width(), CDrumStatic::kWidth);
    EXPECT_EQ(client.Height(), CDrumStatic::kHeight);
    // Key 81 is at position 24 in the default table. A dropped sound moves and is not copied, so
    // position 0 takes 81 and position 24 falls to 0, the value for no sound. That one gap is what
    // makes OK ask.
    std::vector<int> expected = DefaultTable();
    expected[0] = 81;
    expected[24] = 0;
    EXPECT_EQ(Table(dialog.m_table), expected);
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0], "Drum set is not completed.\nDo you want to finish assignment anyway?");
}

// From a position to a label works the same way; a right click on a label changes nothing, on a
// position it unlinks it; OK then asks, No keeps the dialog open; Default restores the factory
// table, which OK takes without asking.
TEST_F(DrumSetDialog, LinkingUnlinkingAndDefault) {
    script.QueueMessageBox(IDNO);
    std::vector<int> afterEdits;
    // Starts as false, so the check below also fails if the lambda doesn't get as far as setting
    // it.
    bool openAfterNo = false;
    script.QueueDialog(
        ly::DialogAnswer(CDrumSetDlg::kTemplate)
            .Run([&](HWND h) {
                HWND picture = GetDlgItem(h, CDrumSetDlg::kPicture);
                CDrumStatic& d = dialog.GetPicture();
                // Position 8 (the bottom line) gets the hand clap.
                Drag(picture, Middle(d.GetPositions()[8].rect), Middle(d.FindLabel(39)->rect));
                ::SendMessage(picture, WM_RBUTTONDOWN, MK_RBUTTON, At(Middle(d.FindLabel(36)->rect)));
                ::SendMessage(picture, WM_RBUTTONDOWN, MK_RBUTTON, At(Middle(d.GetPositions()[3].rect)));
                // The links are copied from the picture while the dialog is open, because Default
                // replaces them before m_table can be checked.
                afterEdits = Table(d.GetKeys().data());
                ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                              reinterpret_cast<LPARAM>(GetDlgItem(h, IDOK)));
                // SendMessage returns only after the OK handler has finished, question and answer
                // included, so this sees the effect of No.
                openAfterNo = !ly::DialogEnded(h);
            })
            .Press(CDrumSetDlg::kDefault)
            .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    std::vector<int> expected = DefaultTable();
    // Only positions 8 and 3 differ from the defaults. The right click on the label of 36 has left
    // no trace.
    expected[8] = 39;
    expected[3] = 0;
    EXPECT_EQ(afterEdits, expected);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(Table(dialog.m_table), DefaultTable());
    // The one question belongs to the first OK. Default fills the gap at position 3, so the second
    // OK has nothing to ask.
    EXPECT_EQ(Questions().size(), 1u);
}

// A sound without a label (a key from a score file outside the drum sounds) draws no link and is
// kept as it is; it counts as assigned.
TEST_F(DrumSetDialog, ASoundWithoutALabelIsKept) {
    // Set before DoModal, so the dialog opens with this key and has to hand it back through OK. It
    // is not 0, so the position counts as filled and no question is queued.
    dialog.m_table[5] = 100;
    script.QueueDialog(ly::DialogAnswer(CDrumSetDlg::kTemplate).Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_table[5], 100);
    EXPECT_TRUE(Questions().empty());
}

// The picture: the staff in the middle, the sounds beside it and a line for each link; while a
// sound is dragged it and its target are blue.
TEST_F(DrumSetDialog, ThePictureScreenshot) {
    int ink = 0, blueWhileDragging = 0, blueAfter = 0;
    script.QueueDialog(
        ly::DialogAnswer(CDrumSetDlg::kTemplate)
            .Run([&](HWND h) {
                HWND picture = GetDlgItem(h, CDrumSetDlg::kPicture);
                CDrumStatic& d = dialog.GetPicture();
                // The pictures are for people to look at. The test checks only that they could be
                // saved, while the pixel counts check the drawing.
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "drum_set_dialog.png").string()));
                ::InvalidateRect(picture, nullptr, FALSE);
                ::UpdateWindow(picture);
                // The invalidation and UpdateWindow above paint the control at once. Without them
                // WM_PAINT would wait for the message loop, and the count could miss the links.
                ink = CountPixels(picture, CDrumStatic::kInk);
                ::SendMessage(picture, WM_LBUTTONDOWN, MK_LBUTTON, At(Middle(d.FindLabel(49)->rect)));
                ::SendMessage(picture, WM_MOUSEMOVE, MK_LBUTTON, At(Middle(d.GetPositions()[20].rect)));
                // No button-up has been sent, so the drag stays open through the count and the
                // screenshot until the right click ends it.
                EXPECT_TRUE(d.IsDragging());
                ::UpdateWindow(picture);
                blueWhileDragging = CountPixels(picture, CDrumStatic::kHighlight);
                EXPECT_TRUE(
                    ly::SaveWindowPicture(h, (lytest::OutputDir() / "drum_set_dialog_drag.png").string()));
                ::SendMessage(picture, WM_RBUTTONDOWN, MK_RBUTTON, At(Middle(d.GetPositions()[20].rect)));
                EXPECT_FALSE(d.IsDragging());
                ::UpdateWindow(picture);
                blueAfter = CountPixels(picture, CDrumStatic::kHighlight);
            })
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The limits are loose on purpose of tolerance: they show that staff, names and links were
    // drawn, without depending on the exact shapes of the font.
    EXPECT_GT(ink, 2000);
    EXPECT_GT(blueWhileDragging, 100);
    // No pixel may keep the highlight colour, so ending a drag has to repaint both the sound and
    // its target.
    EXPECT_EQ(blueAfter, 0);
    EXPECT_EQ(Table(dialog.m_table), DefaultTable());  // a right click during a drag only ends it
}

// ---------------------------------------------------------------- Generate Automatic Drumtrack Pattern

// A MIDI document of one part: a drum track and twelve 4/4 columns (480 ticks), a bass drum on
// every beat of the second and third.
struct CreateDialog : testing::Test {
    CreateDialog() {
        // Two tracks and twelve columns. The track list of the dialog therefore has three rows,
        // the two tracks and "All".
        part = doc.MakePart(2, 12);
        // Counted from zero, channel 9 is the percussion channel of General MIDI.
        CMidiInstrument* drums = doc.midi.CreateInstrumentForChannel(9);
        // Columns count from zero here but from one in the dialog, so 1 and 2 are its measures 2
        // and 3. Begin 2 with Length 2 covers exactly these eight notes.
        for (int column : {1, 2})
            for (int beat = 0; beat < 4; ++beat) {
                // A beat is 120 ticks, so the notes start at 0, 120, 240 and 360 within the 480 of
                // the column.
                auto* n = new CMidiNote(doc.midi.NextObjectId(), 36, 100, beat * 120, 60);
                part->GetTrack(1)->GetMeasureByIndex(column)->AddEvent(n);
                n->SetInstrumentOne(drums);
            }
    }
    ~CreateDialog() override {
        // A style file left behind would make a later test meet the overwrite question. Removing a
        // file that was never written merely fails, and the result is ignored.
        for (const char* name : {"TestKick"}) std::remove(CDrumData(name).GetFilePath(true).c_str());
    }
    // Whole records and not just texts, because the tests also look at the icon in the type.
    std::vector<ly::Interaction> Boxes() const { return script.Records("MessageBox"); }

    ly::ScriptedInteractions script;
    miditest::Document doc;
    CMidiPart* part = nullptr;
};

TEST_F(CreateDialog, TheRangeStaysInsideTheMeasures) {
    CDrumTrackCreateDialog dialog(&doc.midi);
    std::vector<std::string> tracks;
    int low = 0, high = 0;
    script.QueueDialog(
        ly::DialogAnswer(CDrumTrackCreateDialog::kTemplate)
            .Run([&](HWND h) {
                tracks = dlgprobe::Items(h, CDrumTrackCreateDialog::kTrack);
                EXPECT_EQ(dlgprobe::Chosen(h, CDrumTrackCreateDialog::kTrack), "All");
                EXPECT_EQ(dlgprobe::Chosen(h, CDrumTrackCreateDialog::kCategory), "Rock");
                EXPECT_EQ(dlgprobe::Items(h, CDrumTrackCreateDialog::kCategory).size(), 24u);
            })
            .SetText(CDrumTrackCreateDialog::kBegin, "10")
            .SetText(CDrumTrackCreateDialog::kLength, "5")
            .Run([&](HWND h) {
                EXPECT_EQ(dlgprobe::Text(h, CDrumTrackCreateDialog::kBegin), "10");
                // With twelve measures, a start at 10 leaves 12 - 10 + 1 = 3, so the 5 typed in is
                // cut to 3. Begin is set first because it decides this limit.
                EXPECT_EQ(dlgprobe::Text(h, CDrumTrackCreateDialog::kLength), "3");
                // The spin control writes its limits through the two pointers. They must follow
                // Begin too, or its arrows could step past the last measure.
                SendDlgItemMessage(h, CDrumTrackCreateDialog::kLengthSpin, UDM_GETRANGE32,
                                   reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
            })
            .SetText(CDrumTrackCreateDialog::kBegin, "0")
            .Run([&](HWND h) { EXPECT_EQ(dlgprobe::Text(h, CDrumTrackCreateDialog::kBegin), "1"); })
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks.back(), "All");
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
}

// Without a name, with a name that is no file name or over measures without notes the dialog says
// so and stays open; a good range writes the style and closes it.
TEST_F(CreateDialog, MessagesAndTheStyleWritten) {
    CDrumTrackCreateDialog dialog(&doc.midi);
    std::vector<bool> open;
    // Run directly after each refused OK, this adds one entry per attempt, so the list shows which
    // attempt closed the dialog too early.
    auto still = [&](HWND h) { open.push_back(!ly::DialogEnded(h)); };
    script.QueueDialog(ly::DialogAnswer(CDrumTrackCreateDialog::kTemplate)
                           .Press(IDOK)
                           .Run(still)
                           .SetText(CDrumTrackCreateDialog::kName, "../TestKick")
                           .Press(IDOK)
                           .Run(still)
                           .SetText(CDrumTrackCreateDialog::kName, "TestKick")
                           .SetText(CDrumTrackCreateDialog::kBegin, "5")
                           .Press(IDOK)
                           .Run(still)
                           .Select(CDrumTrackCreateDialog::kCategory, 16)
                           .SetText(CDrumTrackCreateDialog::kBegin, "2")
                           .SetText(CDrumTrackCreateDialog::kLength, "2")
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(open, (std::vector<bool>{true, true, true}));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Please enter name for new style.");
    // A name containing a path is turned down with the same message as an empty one.
    EXPECT_EQ(boxes[1].text, "Please enter name for new style.");
    // The third attempt starts at measure 5, behind the last notes in measure 3, so its range is
    // empty.
    EXPECT_EQ(boxes[2].text, "There aren't drum events in selected region. Please correct your selection.");
    // The type also holds the buttons, and the mask leaves only the icon to compare.
    for (const auto& box : boxes) EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    // The refused "../TestKick" must not have put a file directly into the user data folder.
    EXPECT_FALSE(ly::FileExists(ly::UserDataFilePath("TestKick.lyd")));
    // A new object is loaded from disk, so the checks below see what was really written and not
    // the state of the dialog.
    CDrumData written("TestKick");
    ASSERT_TRUE(written.Load(true));
    EXPECT_EQ(written.GetCategory(), 16);
    EXPECT_EQ(written.GetBeats(), 4);
    EXPECT_EQ(written.GetMeasures(), 2);
    // Four beats in each of two measures give eight events.
    EXPECT_EQ(written.GetEvents().size(), 8u);
}

// A style of that name exists: No keeps the dialog open and the file as it was; a style file
// that cannot be written is named in a message and the dialog stays open.
TEST_F(CreateDialog, AnExistingStyleAndAFailedSave) {
    CDrumData old("TestKick");
    // One event with key 38, unlike the 36 of the document, so an overwritten file would differ
    // from this one.
    old.AddEvent({0, 0, 0, 38, 100, 100});
    ASSERT_TRUE(old.Save());
    // Save has just been asserted, so the file is there to read. Its bytes are kept for the
    // comparison after both attempts.
    const std::vector<std::uint8_t> before = *ly::ReadFileBytes(old.GetFilePath(false));
    // The answers are used in order: No goes to the first OK and Yes to the second, which then
    // runs into the failing write.
    script.QueueMessageBox(IDNO);
    script.QueueMessageBox(IDYES);
    CDrumTrackCreateDialog dialog(&doc.midi);
    {
        // The failure applies only within these braces, after the old style was saved. It strikes
        // at the rename, the step that would put the new file in place of the old.
        ly::ScopedService<ly::AtomicWriteFailureService> failing(
            [](ly::AtomicWriteStage stage) { return stage == ly::AtomicWriteStage::Rename; });
        script.QueueDialog(ly::DialogAnswer(CDrumTrackCreateDialog::kTemplate)
                               .SetText(CDrumTrackCreateDialog::kName, "TestKick")
                               .SetText(CDrumTrackCreateDialog::kBegin, "2")
                               .Press(IDOK)
                               .Press(IDOK)
                               .Press(IDCANCEL));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Style exist!\nOverwrite previous style definition?");
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    // The third box comes from the failed write after Yes, and it has to name the file concerned.
    EXPECT_NE(boxes[2].text.find(old.GetFilePath(true)), std::string::npos);
    EXPECT_EQ(boxes[2].type & MB_ICONMASK, MB_ICONERROR);
    // This single comparison covers both ways of keeping the old file, the answer No and the
    // failed rename.
    EXPECT_EQ(*ly::ReadFileBytes(old.GetFilePath(false)), before);
}

// The fields are filled with a range that has notes, so the picture shows the dialog in use.
// Cancel closes it without writing a style.
TEST_F(CreateDialog, TheDialogScreenshot) {
    CDrumTrackCreateDialog dialog(&doc.midi);
    script.QueueDialog(ly::DialogAnswer(CDrumTrackCreateDialog::kTemplate)
                           .SetText(CDrumTrackCreateDialog::kName, "My Groove")
                           .SetText(CDrumTrackCreateDialog::kBegin, "2")
                           .SetText(CDrumTrackCreateDialog::kLength, "2")
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "drum_pattern_dialog.png").string()));
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// ---------------------------------------------------------------- Automatic Drum Track

// A score of one part of twelve bars, and three styles of the user's own.
struct AutoDrumTrack : testing::Test {
    AutoDrumTrack() {
        // Category, beats and measures. The three styles differ in all their measures, which gives
        // the sort test something to order.
        Save("TestAlpha", 0, 4, 2);
        Save("TestBeta", 23, 3, 16);
        Save("TestGamma", 9, 4, 4);
    }
    ~AutoDrumTrack() override {
        for (const char* name : {"TestAlpha", "TestBeta", "TestGamma"})
            std::remove(CDrumData(name).GetFilePath(true).c_str());
    }
    static void Save(const char* name, int category, int beats, int measures) {
        CDrumData style(name);
        style.SetCategory(std::uint8_t(category));
        // Each measure gets one event, on its last beat. The number of beats and measures is never
        // set, so the style has to work it out from the events: TestBeta has beat 2 in measures 0
        // to 15, counted from zero, and is listed with 3 beats and 16 measures.
        for (int m = 0; m < measures; ++m)
            style.AddEvent({std::uint16_t(m), std::uint8_t(beats - 1), 0, 36, 500, 90});
        ASSERT_TRUE(style.Save());
    }
    // The row of style NAME in the style list as it opens: sorted by name, ignoring case.
    static int StyleIndex(const std::string& name) {
        // The script is put together before the dialog exists, so the row is worked out from the
        // files on disk. It can't be a fixed number, since other styles may be in the folder.
        std::vector<std::string> names;
        for (const std::string& file : CDrumData::ListStyleFiles()) {
            CDrumData style;
            style.SetNameFromFileName(file);
            std::string upper = style.GetName();
            // The cast matters for names with non-ASCII letters, because toupper is undefined for
            // negative values.
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            names.push_back(upper);
        }
        std::sort(names.begin(), names.end());
        std::string upper = name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        // For a name that isn't found this is the number of styles, one past the last row.
        return int(std::find(names.begin(), names.end(), upper) - names.begin());
    }
    // The row of style NAME in the style list.
    static int StyleRow(HWND h, const std::string& name) {
        // Unlike StyleIndex this asks the open dialog, so it can be used only from within a
        // lambda.
        const std::vector<std::string> names = dlgprobe::ListViewColumn(h, CSelectAutoDrumPtrn::kStyles, 0);
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int(it - names.begin());
    }
    ly::ScriptedInteractions script;
    gridtest::Grid g{1, 12};
};

std::vector<std::string> Rows(HWND h) { return dlgprobe::ListTexts(h, CSelectAutoDrumPtrn::kEntries); }

TEST_F(AutoDrumTrack, StylesAreInsertedMovedAndSilenced) {
    CSelectAutoDrumPtrn dialog(&g.score);
    // The list starts as a single entry without a style that runs to the end, shown as "1 - ...".
    dialog.m_list.Reset();
    std::vector<std::string> beta;
    bool partsShown = true;
    std::vector<std::vector<std::string>> seen;
    // Each look adds one copy of the rows, so the seven looks line up with the seven lists
    // expected below.
    auto look = [&](HWND h) { seen.push_back(Rows(h)); };
    script.QueueDialog(
        ly::DialogAnswer(CSelectAutoDrumPtrn::kTemplate)
            .Run([&](HWND h) {
                const int row = StyleRow(h, "TestBeta");
                // A row of -1 would be turned into a huge index in the loop below.
                ASSERT_GE(row, 0);
                for (int c = 0; c < 4; ++c)
                    beta.push_back(
                        dlgprobe::ListViewColumn(h, CSelectAutoDrumPtrn::kStyles, c)[std::size_t(row)]);
                // With only one part there is nothing to choose, so both the list and its label
                // have to be hidden.
                partsShown = dlgprobe::Shown(h, CSelectAutoDrumPtrn::kParts) ||
                             dlgprobe::Shown(h, CSelectAutoDrumPtrn::kPartsLabel);
                EXPECT_FALSE(dlgprobe::Shown(h, CSelectAutoDrumPtrn::kBegin));
            })
            .Press(CSelectAutoDrumPtrn::kInsert)  // no style chosen: nothing changes
            .Run(look)
            .Select(CSelectAutoDrumPtrn::kStyles, StyleIndex("TestAlpha"))
            .SetText(CSelectAutoDrumPtrn::kFrom, "3")
            .Press(CSelectAutoDrumPtrn::kInsert)
            .Select(CSelectAutoDrumPtrn::kStyles, StyleIndex("TestBeta"))
            .SetText(CSelectAutoDrumPtrn::kFrom, "9")
            .Press(CSelectAutoDrumPtrn::kInsert)
            .Run(look)
            .Select(CSelectAutoDrumPtrn::kEntries, 1)
            .Run([&](HWND h) {
                EXPECT_EQ(dlgprobe::Text(h, CSelectAutoDrumPtrn::kBegin), "3");
                // TestAlpha was inserted at 3 without an end. It stops at 8 because TestBeta
                // begins at 9.
                EXPECT_EQ(dlgprobe::Text(h, CSelectAutoDrumPtrn::kEnd), "8");
                EXPECT_TRUE(dlgprobe::Enabled(h, CSelectAutoDrumPtrn::kSwapPrevious));
            })
            .SetText(CSelectAutoDrumPtrn::kBegin, "2")
            .Run(look)
            .SetText(CSelectAutoDrumPtrn::kEnd, "5")
            .Run(look)
            .Press(CSelectAutoDrumPtrn::kSwapNext)
            .Run(look)
            .Select(CSelectAutoDrumPtrn::kEntries, 2)
            .Run([&](HWND h) { EXPECT_FALSE(dlgprobe::Shown(h, CSelectAutoDrumPtrn::kEnd)); })
            .Press(CSelectAutoDrumPtrn::kSilence)
            .Run(look)
            .Select(CSelectAutoDrumPtrn::kEntries, 2)
            .Press(CSelectAutoDrumPtrn::kSilence)  // the trailing silence: the style before runs on
            .Run(look)
            .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(beta, (std::vector<std::string>{"TestBeta", "Waltz", "3", "16"}));
    EXPECT_FALSE(partsShown);
    using Texts = std::vector<std::string>;
    // Inserting at 3 and 9 splits the silence. Begin 2 shortens the entry before to 1 - 1, while
    // End 5 leaves TestBeta at 9 and opens a silence at 6 - 8. The swap trades contents and not
    // ranges: TestAlpha gets 6 - 8, and the silence at 2 - 5 joins the one before it as 1 - 5.
    // Silencing TestBeta empties 9 onwards, and silencing that empty entry removes it, so
    // TestAlpha runs to the end.
    const std::vector<Texts> expected = {
        {"  1 - ...\t"},
        {"  1 - 2  \t", "  3 - 8  \tTestAlpha", "  9 - ...\tTestBeta"},
        {"  1 - 1  \t", "  2 - 8  \tTestAlpha", "  9 - ...\tTestBeta"},
        {"  1 - 1  \t", "  2 - 5  \tTestAlpha", "  6 - 8  \t", "  9 - ...\tTestBeta"},
        {"  1 - 5  \t", "  6 - 8  \tTestAlpha", "  9 - ...\tTestBeta"},
        {"  1 - 5  \t", "  6 - 8  \tTestAlpha", "  9 - ...\t"},
        {"  1 - 5  \t", "  6 - ...\tTestAlpha"},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(dialog.m_list.GetCount(), 2);
    EXPECT_EQ(dialog.m_list.GetEntry(1).GetName(), "TestAlpha");
    EXPECT_TRUE(dialog.m_list.GetEntry(1).HasEvents());
    // No part was chosen in the script, so OK has to settle on the only one.
    EXPECT_EQ(dialog.m_pPart, g.part);
}

// With two parts the drum track's part is chosen in the list; the styles sort by their measures
// as numbers.
TEST_F(AutoDrumTrack, ThePartAndTheSortScreenshot) {
    const std::uint32_t n = g.doc.counter;
    // CreatePart is given six ids, n + 1 to n + 6. The counter moves past them so that no later
    // object gets the same ones.
    g.doc.counter += 6;
    CPart* second = g.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
    ASSERT_NE(second, nullptr);
    second->StoreName("Drums");
    CSelectAutoDrumPtrn dialog(&g.score);
    // The entries are put in directly, so the dialog opens on a list that already has styles.
    dialog.m_list.Reset();
    dialog.m_list.Append("TestGamma", 0);
    dialog.m_list.Append("TestBeta", 4);
    std::vector<std::string> parts, measures;
    script.QueueDialog(ly::DialogAnswer(CSelectAutoDrumPtrn::kTemplate)
                           .Run([&](HWND h) {
                               parts = dlgprobe::Items(h, CSelectAutoDrumPtrn::kParts);
                               EXPECT_TRUE(dlgprobe::Shown(h, CSelectAutoDrumPtrn::kPartsLabel));
                               // A click on a column header reaches the dialog as WM_NOTIFY from
                               // the list, so the test sends that message itself. Columns count
                               // from zero, which makes 3 the measures. SendMessage waits for the
                               // handler, so the column read afterwards is already sorted.
                               NMLISTVIEW click;
                               click.hdr.hwndFrom = GetDlgItem(h, CSelectAutoDrumPtrn::kStyles);
                               click.hdr.idFrom = CSelectAutoDrumPtrn::kStyles;
                               click.hdr.code = LVN_COLUMNCLICK;
                               click.iSubItem = 3;
                               ::SendMessage(h, WM_NOTIFY, CSelectAutoDrumPtrn::kStyles,
                                             reinterpret_cast<LPARAM>(&click));
                               measures = dlgprobe::ListViewColumn(h, CSelectAutoDrumPtrn::kStyles, 3);
                           })
                           .Select(CSelectAutoDrumPtrn::kParts, 1)
                           .Select(CSelectAutoDrumPtrn::kEntries, 1)
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "auto_drum_track_dialog.png").string()));
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A part with a name shows it after its number, one without shows the number alone.
    EXPECT_EQ(parts, (std::vector<std::string>{"1", "2: Drums"}));
    EXPECT_EQ(dialog.m_pPart, second);
    // Sorted as text, "16" would come before "2" and "4". Turned into numbers, such an order fails
    // the check.
    std::vector<long> numbers;
    for (const std::string& m : measures) numbers.push_back(std::atol(m.c_str()));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // Makes sure a two-digit value is among the rows, since single digits sort the same way as
    // text and as numbers.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 16), numbers.end());
}

}  // namespace drum_dialogs_test
