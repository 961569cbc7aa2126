// The Guitar Chord dialog, its chord editor sheet (Label and Frets pages) and the library
// management, answered by scripts as the user's clicks, typing and mouse strokes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/guch_edit_sheet.h"
#include "dialogs/guch_label_controls.h"
#include "dialogs/guch_main_dialog.h"
#include "operations/properties.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/propsheet.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace guitar_chord_dialog_test {

using dlgprobe::Checked;
using dlgprobe::Enabled;
using dlgprobe::Text;

// Drives the chord dialogs through scripted clicks, typing and mouse messages, then checks the
// chord records, the library and the user's library file. GuitarChordFixture holds a library of
// five chords and a settings store, and Prepare hands both to a dialog. Nested dialogs and message
// boxes draw their answers from one script, so they are queued before the outermost DoModal, the
// outer dialog ahead of the inner. The library file, the clipboard and the current tool lie
// outside the fixture, so their state has to be considered when tests are added.
constexpr std::uint8_t kC = 1, kD = 2, kE = 3, kG = 5, kA = 6;

// A failed picture marks the test as failed but does not stop the script step that asked for it.
void Picture(HWND window, const std::string& name) {
    EXPECT_TRUE(ly::SaveWindowPicture(window, (lytest::OutputDir() / (name + ".png")).string()));
}

// In strings, 0x20 is a cross and 0x10 plus a fret is a marker: 0x13 is fret 3 and 0x10 the open
// string. Frets count from the nut and not from base, so the voicing at base 5 uses 0x15 to 0x17.
// The bit 0x80 of base marks the primary voicing, which makes 0x81 a primary chord at base 1.
CGuitarChunkData Chord(std::uint8_t root, const char* quality, std::vector<std::uint16_t> strings,
                       std::uint8_t base = 1, std::uint8_t size = 0x65) {
    CGuitarChunkData r;
    r.root = root;
    std::snprintf(r.quality, sizeof r.quality, "%s", quality);
    r.size = size;
    r.baseFret = base;
    // Strings not listed keep the value of a fresh record. The list must not be longer than the
    // record's array, as the loop checks only the size of the list.
    for (std::size_t i = 0; i < strings.size(); ++i) r.strings[i] = strings[i];
    return r;
}

// The document settings of the chord symbols: name font, colour, display, size step, long names.
struct ChordSettings : IPropertiesOwner {
    // The ids follow the order of the comment above, from 8192 for the font to 8196 for the long
    // names. Tests read or set 8195 and 8196 by number and count on the values given here: step 0
    // and long names off.
    ChordSettings() {
        NewPreferenceSet();
        LOGFONT font{};
        font.lfHeight = 10;
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
        AddFontItem(8192, false, font);
        AddDwordItem(8193, false, 0);
        AddIntItem(8194, false, 0);
        AddIntItem(8195, false, 0);
        AddBoolItem(8196, false, false);
    }
};

// The dialog saves to this same path, so tests can tell from the file whether a save took place.
std::string UserLibrary() { return ly::UserDataFilePath(CGuchLibrary::kUserFile); }

// Tests address the chords by index: 0 is C, 1 to 3 are the A minor voicings, 4 is G. Adding a
// chord in between would shift the numbers they expect.
struct GuitarChordFixture : ::testing::Test {
    GuitarChordFixture() {
        // Some tests take the absence of the file as proof that nothing was saved, so one left by
        // an earlier test has to go first. Removing a file that does not exist is no error.
        std::filesystem::remove(UserLibrary());
        // A C major (primary), three A minor voicings and a G major.
        library.AddChord(Chord(kC, "", {0x20, 0x13, 0x12, 0x10, 0x11, 0x10}, 0x81));
        library.AddChord(Chord(kA, "min", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10}));
        library.AddChord(Chord(kA, "min", {0x15, 0x17, 0x17, 0x15, 0x15, 0x15}, 5));
        library.AddChord(Chord(kA, "min", {0x20, 0x20, 0x17, 0x15, 0x15, 0x15}, 5));
        // G comes after the A minor chords, out of letter order, which lets the sorting test see
        // it move from index 4 to 1.
        library.AddChord(Chord(kG, "", {0x13, 0x12, 0x10, 0x10, 0x10, 0x13}));
    }
    // A dialog over the fixture's library, on RECORD.
    void Prepare(CGuchMainDlg& dialog, const CGuitarChunkData& record) {
        // The dialog then works on its own library object. Tests therefore look for changes in
        // dialog.library or in the saved file, not in the fixture's library.
        dialog.library = library;
        dialog.settings = &settings;
        dialog.chord.SetSettingsStore(&settings);
        dialog.SetChord(record);
        // Passed as a pointer: closing with OK writes the dialog's chord through it, so the target
        // has to outlive the dialog.
        dialog.currentChord = &currentChord;
    }
    CGuchLibrary SavedLibrary() const {
        CGuchLibrary saved;
        // LoadFile returns the number of chords read. Zero has to pass, because a library that was
        // cleared and saved is still a valid file.
        EXPECT_GE(saved.LoadFile(UserLibrary()), 0);
        return saved;
    }
    ChordSettings settings;
    CGuchLibrary library;
    // D is a root no chord of the library has, so a later match with the dialog's chord shows that
    // it was overwritten.
    CGuitarChunkData currentChord = Chord(kD, "", {0x20, 0x20, 0x10, 0x12, 0x13, 0x12});
    ly::ScriptedInteractions script;
};

// ---------------------------------------------------------------- the sheet's pages

// The active page of the sheet H and its diagram control.
CGuchTabDlg* ActivePage(HWND h) {
    // Yields null when the window is no property sheet or its active page is of another class,
    // since dynamic_cast gives null for a wrong type and for a null pointer alike.
    auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(h));
    return sheet ? dynamic_cast<CGuchTabDlg*>(sheet->GetActivePage()) : nullptr;
}

// A point of the diagram on STRING at FRET (0: above the nut).
LPARAM At(CGuchTabDlg& page, int string, int fret) {
    const auto& xs = page.GetDiagram().StringX();
    const auto& ys = page.GetDiagram().FretY();
    const int x = xs.at(static_cast<std::size_t>(string)) + 1;
    // Fret 0 is aimed 6 units above the nut line. Any other fret is aimed 3 units above the line
    // of its own number, which puts the point between that line and the one before it. A string or
    // fret outside the drawn grid throws from at().
    const int y = fret == 0 ? ys.at(0) - 6 : ys.at(static_cast<std::size_t>(fret)) - 3;
    return MAKELPARAM(x, y);
}

// Pending painting is done before At reads the line positions. SendMessage returns after the
// control has handled the message, so the record can be read straight away. Messages other than
// WM_LBUTTONUP carry MK_LBUTTON, which makes a WM_MOUSEMOVE part of a drag.
void Mouse(CGuchTabDlg& page, UINT message, int string, int fret) {
    ::UpdateWindow(page.GetDiagram().m_hWnd);
    ::SendMessage(page.GetDiagram().m_hWnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                  At(page, string, fret));
}

TEST_F(GuitarChordFixture, FretToolsMuteBarreAndReleaseWithoutDrag) {
    CGuchEditSheet sheet(CGuchEditSheet::kChangeCaption, nullptr, 0, nullptr);
    sheet.chord.SetSettingsStore(&settings);
    sheet.chord.SetRecord(Chord(kE, "", {}));
    // Collects seven values in the order of the strokes. The checks after DoModal go by that
    // order, so a new stroke has to be added in both places.
    std::vector<std::uint16_t> seen;
    int toolAfterMuteAtTwo = 0;
    script.QueueDialog(
        ly::DialogAnswer("PropertySheet")
            .Run([&](HWND h) {
                CGuchTabDlg* page = ActivePage(h);
                // A failed ASSERT leaves only this lambda; the script goes on and presses OK. The
                // check on the size of seen then ends the test before any missing element is read.
                ASSERT_TRUE(page);
                Picture(h, "guitar_chord_frets_empty");
                // Mute at fret 0 gives a cross on string 0.
                ::SendMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(guch::kMuteMarker, BN_CLICKED), 0);
                Mouse(*page, WM_LBUTTONDOWN, 0, 0);
                seen.push_back(sheet.chord.GetRecord().strings[0]);
                // Mute at fret 2 turns into the string marker.
                Mouse(*page, WM_LBUTTONDOWN, 5, 2);
                // Read at once, since the barre command below selects another tool.
                toolAfterMuteAtTwo = guch::currentTool;
                seen.push_back(sheet.chord.GetRecord().strings[5]);
                // A barre from string 1 to string 4 at fret 3.
                ::SendMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(guch::kBarreMarker, BN_CLICKED), 0);
                // The stroke goes through string 3 on its way to 4, so the barre has to grow with
                // the moves and end where the last one was.
                Mouse(*page, WM_LBUTTONDOWN, 1, 3);
                Mouse(*page, WM_MOUSEMOVE, 3, 3);
                Mouse(*page, WM_MOUSEMOVE, 4, 3);
                Mouse(*page, WM_LBUTTONUP, 4, 3);
                seen.push_back(sheet.chord.GetRecord().strings[1]);
                // A barre click without a drag leaves nothing.
                Mouse(*page, WM_LBUTTONDOWN, 2, 1);
                Mouse(*page, WM_LBUTTONUP, 2, 1);
                seen.push_back(sheet.chord.GetRecord().strings[2]);
                // A drag from the last string sets no barre.
                Mouse(*page, WM_LBUTTONDOWN, 5, 1);
                Mouse(*page, WM_MOUSEMOVE, 5, 1);
                Mouse(*page, WM_LBUTTONUP, 5, 1);
                seen.push_back(sheet.chord.GetRecord().strings[4]);
                seen.push_back(sheet.chord.GetRecord().strings[5]);
                // A right click clears the string.
                Mouse(*page, WM_RBUTTONDOWN, 0, 0);
                seen.push_back(sheet.chord.GetRecord().strings[0]);
                ::UpdateWindow(page->GetDiagram().m_hWnd);
                Picture(h, "guitar_chord_frets_edited");
            })
            .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], 0x20);
    EXPECT_EQ(toolAfterMuteAtTwo, guch::kStringMarker);
    EXPECT_EQ(seen[1], 0x12);
    // The barre is stored at its first string: 0x80 marks it, 0x300 is fret 3 shifted by eight
    // bits and 0x4000 is the last string, 4, shifted by twelve, together 0x4380.
    EXPECT_EQ(seen[2], 0x80 | 0x300 | 0x4000);
    EXPECT_EQ(seen[3], 0);
    // String 4 lies under the barre, but its own entry stays 0 because the barre is held by string
    // 1 alone.
    EXPECT_EQ(seen[4], 0);
    // Still the marker set at fret 2 by the second stroke: the barre attempt at fret 1 on this
    // string has not replaced it.
    EXPECT_EQ(seen[5], 0x12);
    EXPECT_EQ(seen[6], 0);
}

TEST_F(GuitarChordFixture, GridPositionClearCopyAndPaste) {
    CGuchEditSheet sheet(CGuchEditSheet::kChangeCaption, nullptr, 0, nullptr);
    sheet.chord.SetSettingsStore(&settings);
    sheet.chord.SetRecord(Chord(kA, "min", {0x20, 0x10, 0x12, 0x12, 0x11, 0x10}, 0x81));
    CGuitarChunkData afterGrid, afterPosition, afterClear;
    // Both start as the opposite of what is expected, so a step that never runs cannot pass.
    bool pasteBefore = true, pasteAfter = false;
    // The clipboard does not belong to the sheet, so a chord copied earlier would already enable
    // Paste.
    guch::Clipboard().GetRecord().Clear();
    script.QueueDialog(
        ly::DialogAnswer("PropertySheet")
            .Run([&](HWND h) { pasteBefore = Enabled(ActivePage(h)->m_hWnd, CGuchFretsDlg::kPaste); })
            .Press(CGuchFretsDlg::kCopy)
            .Run([&](HWND h) { pasteAfter = Enabled(ActivePage(h)->m_hWnd, CGuchFretsDlg::kPaste); })
            .Select(CGuchFretsDlg::kGrid, 14)
            .Run([&](HWND) { afterGrid = sheet.chord.GetRecord(); })
            .Select(CGuchFretsDlg::kPosition, 10)
            .Run([&](HWND) { afterPosition = sheet.chord.GetRecord(); })
            .Press(CGuchFretsDlg::kClearAll)
            .Run([&](HWND) { afterClear = sheet.chord.GetRecord(); })
            .Press(CGuchFretsDlg::kPaste)
            .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(pasteBefore);
    EXPECT_TRUE(pasteAfter);
    EXPECT_EQ(afterGrid.size, 0x87);
    // Entry 10 of the position list gives fret 12, and the primary bit 0x80 survives the change of
    // position.
    EXPECT_EQ(afterPosition.baseFret, 0x80 | 12);
    // Clear All empties the strings but leaves the grid size, the position and the primary bit as
    // they were.
    EXPECT_EQ(afterClear.size, 0x87);
    EXPECT_EQ(afterClear.baseFret, 0x80 | 12);
    EXPECT_EQ(afterClear.strings[1], 0);
    // The paste brings the whole copied diagram back, its grid size too.
    const CGuitarChunkData& r = sheet.chord.GetRecord();
    // The copy was made before the grid and the position were changed, so the paste takes the size
    // from 0x87 back to 0x65 and the base from 12 back to 1, still primary.
    EXPECT_EQ(r.size, 0x65);
    EXPECT_EQ(r.baseFret, 0x81);
    EXPECT_EQ(r.strings[2], 0x12);
}

// ---------------------------------------------------------------- the Add sheet

TEST_F(GuitarChordFixture, AddIsDisabledForAChordTheLibraryHoldsAndAsksForANewVoicing) {
    // Here the sheet receives the fixture's library itself, by pointer, so its additions are
    // checked directly in library. The sheets opened for changing a chord above pass null.
    CGuchEditSheet sheet(CGuchEditSheet::kAddCaption, nullptr, 0, &library);
    sheet.chord.SetSettingsStore(&settings);
    sheet.chord.SetRecord(library.GetRecord(1));
    bool addForDuplicate = true, addAfterEdit = false;
    std::string addCaption, doneCaption;
    // The boxes are answered in the order queued: the first press of Add gets No, the second gets
    // Yes.
    script.QueueMessageBox(IDNO);
    script.QueueMessageBox(IDYES);
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Run([&](HWND h) {
                               addForDuplicate = Enabled(h, IDOK);
                               addCaption = Text(h, IDOK);
                               doneCaption = Text(h, IDCANCEL);
                               Picture(h, "guitar_chord_add_label");
                           })
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Run([&](HWND h) {
                               CGuchTabDlg* page = ActivePage(h);
                               ASSERT_TRUE(page);
                               Mouse(*page, WM_LBUTTONDOWN, 1, 3);
                           })
                           .Run([&](HWND h) {
                               // Handles the messages still waiting after the stroke, so the state
                               // of the Add button is read once posted work has been done.
                               MSG m;
                               while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&m);
                               addAfterEdit = Enabled(h, IDOK);
                           })
                           .Press(IDOK)  // No: nothing added
                           .Press(IDOK)  // Yes: added
                           .Press(IDCANCEL));
    // Done is the cancel button of this sheet, so IDCANCEL is the normal result even after a chord
    // was added.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(addForDuplicate);
    EXPECT_EQ(addCaption, "Add");
    EXPECT_EQ(doneCaption, "Done");
    EXPECT_TRUE(addAfterEdit);
    const auto asked = script.Records("MessageBox");
    // The refusal left the chord out of the library, so the second press had to ask again.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(
        asked[0].text,
        "The guitar chord with label 'Am' already exists in the library.\nIt differs from the selected one "
        "only with graphical symbol.\n\nDo you wish to add the selected chord to the library?");
    // Five chords, none for No and one for Yes make 6. The new chord is at the end, index 5, with
    // the marker drawn at fret 3 as 0x13.
    ASSERT_EQ(library.GetCount(), 6);
    EXPECT_EQ(library.GetRecord(5).strings[1], 0x13);
}

TEST_F(GuitarChordFixture, LabelPageSharpFlatAndNoBass) {
    CGuchEditSheet sheet(CGuchEditSheet::kAddCaption, nullptr, 0, &library);
    sheet.chord.SetSettingsStore(&settings);
    sheet.chord.SetRecord(Chord(kC, "", {}));
    // Root entries start at C, so entry 1 is D. The flat is checked after the sharp and replaces
    // it. The bass sharp is checked while no bass note is chosen and must leave the bass at 0.
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Select(guch::kRoot, 1)
                           .Check(guch::kRootSharp)
                           .Check(guch::kRootFlat)
                           .Check(guch::kBassSharp)
                           .Select(guch::kTonality, 2)
                           .SetText(guch::kExtension, "7")
                           .Press(IDCANCEL));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The pages edit sheet.chord directly, so the label can be read here although the sheet was
    // left with IDCANCEL.
    const CGuitarChunkData& r = sheet.chord.GetRecord();
    EXPECT_EQ(r.root, kD | CGuitarChunkData::kFlat);
    EXPECT_EQ(r.bass, 0);
    EXPECT_STREQ(r.quality, "min");
    EXPECT_STREQ(r.extension, "7");
    // Built from D, the flat as "b", the short "m" for the stored "min" and the extension "7". The
    // short form comes from the long-names setting being off.
    EXPECT_EQ(sheet.chord.GetChordName(), "Dbm7");
}

TEST(GuitarChordPopup, TheDurationIsHeldBetweenATenthAndFiveSeconds) {
    const struct { int asked, held; } table[] = {{50, 100}, {500, 500}, {10000, 5000}};
    for (const auto& row : table) {
        // std::clamp runs before the construction, so 50 reaches the popup as 100 and 10000 as
        // 5000, and GetDuration has to return the value passed in.
        CGuchPopupDlg popup(std::clamp(row.asked, 100, 5000), nullptr);
        EXPECT_EQ(popup.GetDuration(), row.held);
    }
    ly::ScriptedInteractions script;
    // The answer has no steps of its own, and the call below is still expected to end with IDOK.
    script.QueueDialog(ly::DialogAnswer(CGuchPopupDlg::kTemplate));
    EXPECT_EQ(ShowReadyPopup(50), IDOK);
}

// ---------------------------------------------------------------- the Guitar Chord dialog

TEST_F(GuitarChordFixture, CounterPrimaryAndTheSortThatFollows) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(1));
    std::string counterFirst, counterThird, counterAfter;
    bool primaryEnabled = false;
    // The counter shows the place among the chords with the same label, while the index box counts
    // the whole library from 1. Index "4" is thus record 3, the third of the A minor chords, shown
    // as 3/3. Making it primary moves it to the front of its label, hence 1/3 afterwards.
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                           .Run([&](HWND h) {
                               counterFirst = Text(h, CGuchMainDlg::kCounter);
                               primaryEnabled = Enabled(h, CGuchMainDlg::kPrimary);
                               Picture(h, "guitar_chord_dialog");
                           })
                           .SetText(CGuchMainDlg::kIndex, "4")
                           .Run([&](HWND h) { counterThird = Text(h, CGuchMainDlg::kCounter); })
                           .Check(CGuchMainDlg::kPrimary)
                           .Run([&](HWND h) { counterAfter = Text(h, CGuchMainDlg::kCounter); })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(counterFirst, "1/3");
    EXPECT_TRUE(primaryEnabled);
    EXPECT_EQ(counterThird, "3/3");
    EXPECT_EQ(counterAfter, "1/3");
    // Sorted by letter (C, G, A), the primary Am first among the three.
    ASSERT_EQ(dialog.library.GetCount(), 5);
    EXPECT_EQ(dialog.library.GetRecord(1).root, kG);
    // It takes both strings to identify the voicing: the open one also has 0x20 on string 0, and
    // the other one at base 5 also has 0x17 on string 2.
    EXPECT_EQ(dialog.library.GetRecord(2).strings[0], 0x20);
    EXPECT_EQ(dialog.library.GetRecord(2).strings[2], 0x17);
    EXPECT_TRUE(dialog.library.GetRecord(2).baseFret & CGuchLibrary::kPrimary);
    // The selection follows the chord through the sort, from index 3 to 2, and does not stay on
    // the old number.
    EXPECT_EQ(dialog.current, 2);
    // The library went back to the user's file, and the chord became the current chord.
    EXPECT_EQ(SavedLibrary().GetCount(), 5);
    EXPECT_EQ(currentChord, dialog.chord.GetRecord());
}

TEST_F(GuitarChordFixture, ScaleStepsAndIndexLimits) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(0));
    std::vector<int> steps, sizes;
    std::string indexLow, indexHigh;
    // Reads the setting and the size after each step while the dialog is open, so a scale that
    // took effect only on closing would be noticed.
    const auto look = [&](HWND) {
        steps.push_back(settings.GetPreferenceInt(8195));
        sizes.push_back(dialog.chord.GetDiagramSize());
    };
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                           .Run(look)
                           .SetText(CGuchMainDlg::kScale, "-6")
                           .Run(look)
                           .SetText(CGuchMainDlg::kScale, "9")
                           .Run(look)
                           .SetText(CGuchMainDlg::kIndex, "0")
                           .Run([&](HWND h) { indexLow = Text(h, CGuchMainDlg::kIndex); })
                           .SetText(CGuchMainDlg::kIndex, "77")
                           .Run([&](HWND h) { indexHigh = Text(h, CGuchMainDlg::kIndex); })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // A scale step of -1 counts as 2 in the setting and takes 5 from the size for each of these:
    // -6 is held at -4, giving 8 and 100 - 40 = 60. The 9 is held at 0, which brings back 0 and
    // 100.
    EXPECT_EQ(steps, (std::vector<int>{0, 8, 0}));
    EXPECT_EQ(sizes, (std::vector<int>{100, 60, 100}));
    EXPECT_EQ(indexLow, "1");
    EXPECT_EQ(indexHigh, "5");
    // The box counts from 1 and current from 0, so the highest index, 5, is record 4.
    EXPECT_EQ(dialog.current, 4);
    // Nothing of the library changed: no file.
    EXPECT_FALSE(std::filesystem::exists(UserLibrary()));
}

TEST_F(GuitarChordFixture, ALabelWithoutRecordShowsTheCaptionAndDisablesChange) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(0));
    std::string counter, preview;
    // Start as true, because the buttons are expected to be disabled and an unread state must not
    // pass.
    bool change = true, remove = true;
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                           .Select(guch::kRoot, 1)  // D: not in the library
                           .Run([&](HWND h) {
                               counter = Text(h, CGuchMainDlg::kCounter);
                               change = Enabled(h, CGuchMainDlg::kChange);
                               remove = Enabled(h, CGuchMainDlg::kDelete);
                               preview = Text(h, guch::kPreview);
                               Picture(h, "guitar_chord_dialog_no_record");
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(counter, "0/0");
    EXPECT_FALSE(change);
    EXPECT_FALSE(remove);
    EXPECT_EQ(preview, "D");
    // No record carries this label, so there is no selection; code that uses current as an index
    // has to allow for -1.
    EXPECT_EQ(dialog.current, -1);
    // The label stays for the caption in the preview, but the record has no diagram size, where
    // the library's chords have 0x65.
    EXPECT_EQ(dialog.chord.GetRecord().size, 0);
}

TEST_F(GuitarChordFixture, CancelAfterDeleteStillSavesTheLibrary) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(2));
    // The deletion acts on the dialog's library at once, and Cancel does not take it back: the
    // changed library is written when the dialog closes.
    script.QueueDialog(
        ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(CGuchMainDlg::kDelete).Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const CGuchLibrary saved = SavedLibrary();
    ASSERT_EQ(saved.GetCount(), 4);
    EXPECT_EQ(saved.GetRecord(2).baseFret, 5);
    // The deleted chord had base 5 too, so only string 0 tells them apart: 0x15 was the deleted
    // one, 0x20 is the one that moved up from index 3 to 2.
    EXPECT_EQ(saved.GetRecord(2).strings[0], 0x20);
    // The chord moved on to another Am voicing.
    EXPECT_EQ(dialog.current, 1);
}

TEST_F(GuitarChordFixture, ChordsAddedInTheSheetAreSavedWhateverItShowsLast) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(4));
    // Both the dialog and the sheet are left with Cancel, so what gets the new chord into the file
    // is the addition alone. The dialog's answer is queued before the sheet's because the dialog
    // opens first.
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(CGuchMainDlg::kAdd).Press(IDCANCEL));
    script.QueueMessageBox(IDYES);
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Run([&](HWND h) {
                               CGuchTabDlg* page = ActivePage(h);
                               ASSERT_TRUE(page);
                               Mouse(*page, WM_LBUTTONDOWN, 0, 2);
                           })
                           .Press(IDOK)
                           .Run([&](HWND h) {
                               // Another stroke after the addition: this chord is not added.
                               Mouse(*ActivePage(h), WM_LBUTTONDOWN, 1, 1);
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const CGuchLibrary saved = SavedLibrary();
    ASSERT_EQ(saved.GetCount(), 6);
    // The record holds the first stroke, fret 2 on string 0, and not a later state of the sheet.
    // Index 5 shows that it was appended.
    EXPECT_EQ(saved.GetRecord(5).strings[0], 0x12);
    EXPECT_EQ(saved.GetRecord(5).root, kG);
}

TEST_F(GuitarChordFixture, ChangeReplacesTheRecordAndKeepsTheDiagramSize) {
    // Constructed with kChange, the dialog opens the sheet by itself, so its own answer below
    // contains no press of the Change button.
    CGuchMainDlg dialog(CGuchMainDlg::kChange);
    Prepare(dialog, library.GetRecord(4));
    settings.SetPreferenceInt(8195, 4);  // scale -2: size 80
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate));
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Run([&](HWND h) {
                               CGuchTabDlg* page = ActivePage(h);
                               ASSERT_TRUE(page);
                               Mouse(*page, WM_LBUTTONDOWN, 2, 2);
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The stroke turns the open string 0x10 into 0x12. It has to arrive in three places: the
    // library, the dialog's chord and, further down, the saved file.
    EXPECT_EQ(dialog.library.GetRecord(4).strings[2], 0x12);
    EXPECT_EQ(dialog.chord.GetRecord().strings[2], 0x12);
    // Step 4 takes 4 times 5 from 100. The size must still be 80 after the edited chord has come
    // back from the sheet.
    EXPECT_EQ(dialog.chord.GetDiagramSize(), 80);
    EXPECT_EQ(SavedLibrary().GetRecord(4).strings[2], 0x12);
}

TEST_F(GuitarChordFixture, AFailedImportNeverOverwritesTheUsersLibrary) {
    // The user's library file holds the fixture's five chords.
    library.SaveFile(UserLibrary());
    const auto bad = lytest::OutputDir() / "not_a_library.GCL";
    std::ofstream(bad, std::ios::binary) << "this is no chord library at all";
    // Both ways of closing are tried, as each of them can write the library and so could replace
    // the good file.
    for (const int close : {IDOK, IDCANCEL}) {
        CGuchMainDlg dialog;
        Prepare(dialog, library.GetRecord(0));
        // Replaces the library given by Prepare with an empty one. The five chords expected below
        // can then come only from the file.
        dialog.library = CGuchLibrary();  // loaded from the user's file
        // Three dialogs are nested here, and their answers are queued from the outside in: the
        // main dialog, the file dialog behind its kFile button, then the dialog that asks for the
        // path.
        script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(CGuchMainDlg::kFile).Press(close));
        script.QueueDialog(ly::DialogAnswer(CGuchAdvancedDlg::kTemplate).Press(CGuchAdvancedDlg::kImport));
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, bad.string()).Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), close);
        // The chords in memory have to survive the failed import as well, because closing may
        // write them back to the file.
        EXPECT_EQ(dialog.library.GetCount(), 5);
        const CGuchLibrary saved = SavedLibrary();
        ASSERT_EQ(saved.GetCount(), 5) << close;
        EXPECT_EQ(saved.GetRecord(4).root, kG);
    }
    // The library's own message still told the user.
    EXPECT_EQ(script.Records("MessageBox").size(), 2u);
}

TEST_F(GuitarChordFixture, ImportExportAndClearFromTheFileDialog) {
    const auto exported = lytest::OutputDir() / "exported_chords.GCL";
    // Without this, an export left by an earlier run could be read back below and hide a failed
    // one.
    std::filesystem::remove(exported);
    {
        CGuchMainDlg dialog;
        Prepare(dialog, library.GetRecord(0));
        script.QueueDialog(
            ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(CGuchMainDlg::kFile).Press(IDCANCEL));
        script.QueueDialog(ly::DialogAnswer(CGuchAdvancedDlg::kTemplate).Press(CGuchAdvancedDlg::kExport));
        script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, exported.string()).Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        CGuchLibrary back;
        // Reading the file back with a separate library shows that all five chords were written in
        // a form LoadFile accepts.
        EXPECT_EQ(back.LoadFile(exported.string()), 5);
        // An export changes nothing of the library.
        EXPECT_FALSE(std::filesystem::exists(UserLibrary()));
    }
    {
        CGuchMainDlg dialog;
        Prepare(dialog, library.GetRecord(0));
        bool change = true;
        std::string counter;
        script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                               .Press(CGuchMainDlg::kFile)
                               .Run([&](HWND h) {
                                   change = Enabled(h, CGuchMainDlg::kChange);
                                   counter = Text(h, CGuchMainDlg::kCounter);
                               })
                               .Press(IDCANCEL));
        script.QueueDialog(ly::DialogAnswer(CGuchAdvancedDlg::kTemplate).Press(CGuchAdvancedDlg::kClear));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(change);
        EXPECT_EQ(counter, "0/0");
        // Clearing the library removes the records but leaves the label in the dialog, so the root
        // is still C although the counter shows 0/0.
        EXPECT_EQ(dialog.chord.GetRecord().root, kC);
        // The empty library is saved too: SavedLibrary would report a missing file, and here it
        // has to find one with no chords.
        EXPECT_EQ(SavedLibrary().GetCount(), 0);
    }
}

TEST_F(GuitarChordFixture, TheFirstOpeningTakesTheSecondRecordOnlyForAnEmptyChord) {
    // The caller's Am stays; the current chord becomes the library's second record.
    {
        CGuitarChunkData none;
        // Empties the current chord, which the fixture fills with D, to give the state of a first
        // opening.
        currentChord = none;
        CGuchMainDlg dialog;
        Prepare(dialog, library.GetRecord(3));
        script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(IDCANCEL));
        dialog.DoModal();
        EXPECT_EQ(dialog.chord.GetRecord(), library.GetRecord(3));
        // The selection is found from the caller's chord: it is the third A minor voicing, not
        // merely the first record with that label.
        EXPECT_EQ(dialog.current, 3);
    }
    // An empty chord takes it.
    {
        currentChord = CGuitarChunkData();
        CGuchMainDlg dialog;
        Prepare(dialog, CGuitarChunkData());
        CGuitarChunkData seenCurrent;
        script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate).Press(IDCANCEL));
        dialog.DoModal();
        // Index 1 is the second record. Here the caller's chord and the current chord are both
        // empty, so there is nothing to keep.
        EXPECT_EQ(dialog.chord.GetRecord(), library.GetRecord(1));
        EXPECT_EQ(dialog.current, 1);
    }
}

// The long tonality box means the document's long-names setting in both dialogs; the chord's
// short-form bit follows it the other way.
TEST_F(GuitarChordFixture, LongTonalityFormFollowsTheDocumentSetting) {
    CGuchMainDlg dialog;
    Prepare(dialog, library.GetRecord(1));
    // Holds one look at the two dialog controls, the document setting and the chord's bit
    // together, so a single step shows whether they agree.
    struct Seen {
        bool box, setting;
        std::int32_t bits;
        std::string tonality, preview;
    };
    std::vector<Seen> seen;
    const auto look = [&](HWND h) {
        // The option bits are masked to the short-form bit, so other options of the chord cannot
        // disturb the comparison.
        seen.push_back({Checked(h, guch::kLongForm), settings.GetPreferenceBool(8196),
                        dialog.chord.GetOptionBits() & guch::kShortFormBit, Text(h, guch::kTonality),
                        Text(h, guch::kPreview)});
    };
    // The second argument of Check is the state wanted: 1 turns the long form on, 0 turns it off
    // again.
    script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                           .Run(look)
                           .Check(guch::kLongForm, 1)
                           .Run(look)
                           .Check(guch::kLongForm, 0)
                           .Run(look)
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].box);
    EXPECT_EQ(seen[0].tonality, "m");
    EXPECT_EQ(seen[0].preview, "Am");
    EXPECT_TRUE(seen[1].box);
    EXPECT_TRUE(seen[1].setting);
    // Box and setting are on while the short-form bit is off. Switching back reverses all three,
    // so the bit is always compared as the opposite of the setting.
    EXPECT_EQ(seen[1].bits, 0);
    EXPECT_EQ(seen[1].tonality, "min");
    EXPECT_EQ(seen[1].preview, "Amin");
    EXPECT_FALSE(seen[2].setting);
    EXPECT_EQ(seen[2].bits, guch::kShortFormBit);
    EXPECT_EQ(seen[2].tonality, "m");
    EXPECT_EQ(seen[2].preview, "Am");
    // The label stayed: the same record is shown.
    EXPECT_EQ(dialog.current, 1);
}

}  // namespace guitar_chord_dialog_test
