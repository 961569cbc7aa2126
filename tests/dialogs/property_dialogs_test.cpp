// The property dialogs of the symbols, answered by scripts as the user's sliding, clicking and
// typing; each writes a picture of itself.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/arpeggio_prop_dialog.h"
#include "dialogs/barline_prop_dialog.h"
#include "dialogs/dyna_prop_dialog.h"
#include "dialogs/key_signature_prop_dialog.h"
#include "dialogs/staff_prop_dialog.h"
#include "dialogs/stem_prop_dialog.h"
#include "dialogs/time_signature_prop_dialog.h"
#include "dialogs/trill_prop_dialog.h"
#include "dialogs/tuplet_prop_dialog.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/services.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace property_dialogs_test {

using dlgprobe::Checked;
using dlgprobe::Chosen;
using dlgprobe::Enabled;
using dlgprobe::Shown;
using dlgprobe::Text;

// Opens the property dialogs with preset members, plays scripted user steps in them and compares
// the members after closing with what the steps should have produced. A test fills in the dialog
// object, builds a ly::DialogAnswer, queues it and only then calls DoModal, which consumes it.
// Steps run in the order they were added, so a Run step sees the effect of the steps before it and
// copies control states into locals for the expectations after DoModal. Static conversions such as
// the time signature parser are called directly, without a window. StaffDialog adds program
// settings, which the staff dialog's warning depends on.
int SliderPos(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, TBM_GETPOS, 0, 0));
}

// A picture of the dialog, for people to look at.
ly::DialogAnswer& Picture(ly::DialogAnswer& answer, const std::string& name) {
    // The step runs later, inside DoModal, when the caller's name string may be gone, so the
    // lambda holds its own copy. Run returns the answer, which lets callers chain further steps
    // onto Picture.
    return answer.Run([name](HWND h) {
        EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / (name + ".png")).string()));
    });
}

// The test framework builds a new fixture for each test, so queued answers and records do not
// carry over from one test to the next.
struct PropertyDialogs : ::testing::Test {
    ly::ScriptedInteractions script;
};

// ---------------------------------------------------------------- the two sliders

TEST_F(PropertyDialogs, TheOtherSliderFollowsAndTheDefaultsComeBack) {
    // A row moves one slider and gives the values expected in both. Rising starts at 50 and 105:
    // slider 2 at 40 would fall below 50, so slider 1 is pulled down to 40 too. Slider 1 at 60
    // stays below 105, so slider 2 keeps its place.
    const struct {
        bool rising;
        int moved, to;
        int value1, value2;
    } table[] = {
        // A crescendo: the end never lies below the start, whichever slider moves.
        {true, CDynaChunkPropDlg::kSlider2, 40, 40, 40},
        {true, CDynaChunkPropDlg::kSlider1, 110, 110, 110},
        {true, CDynaChunkPropDlg::kSlider1, 60, 60, 105},
        // A decrescendo: the end never lies above the start.
        {false, CDynaChunkPropDlg::kSlider2, 120, 120, 120},
        {false, CDynaChunkPropDlg::kSlider1, 30, 30, 30},
    };
    for (const auto& r : table) {
        CDynaChunkPropDlg dialog;
        dialog.m_strTitle = "Hairpin Properties";
        dialog.m_strRow1 = "Start:";
        dialog.m_strRow2 = "Ending:";
        dialog.m_nMinimum = 10;
        dialog.m_nMaximum = 127;
        // The falling rows start with the values swapped, 105 and 50, so that the start already
        // obeys the rule and only the scripted move can break it.
        dialog.m_nValue1 = r.rising ? 50 : 105;
        dialog.m_nValue2 = r.rising ? 105 : 50;
        // One of the two flags is set in each row; they ask for opposite orders of the same pair.
        dialog.m_bKeepIncreasing = r.rising;
        dialog.m_bKeepDecreasing = !r.rising;
        int shown1 = 0, shown2 = 0;
        std::string edit1;
        script.QueueDialog(ly::DialogAnswer(CDynaChunkPropDlg::kTemplate)
                               .SetPos(r.moved, r.to)
                               .Run([&](HWND h) {
                                   // Reads the sliders while the dialog is open, which shows that
                                   // the other slider really moves on screen and is not just
                                   // corrected when OK stores the values.
                                   shown1 = SliderPos(h, CDynaChunkPropDlg::kSlider1);
                                   shown2 = SliderPos(h, CDynaChunkPropDlg::kSlider2);
                                   edit1 = Text(h, CDynaChunkPropDlg::kEdit1);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nValue1, r.value1) << r.moved << " " << r.to;
        EXPECT_EQ(dialog.m_nValue2, r.value2) << r.moved << " " << r.to;
        EXPECT_EQ(shown1, r.value1);
        EXPECT_EQ(shown2, r.value2);
        // The number beside slider 1 has to follow even when slider 2 was the one moved, as in the
        // first row, where it reads 40.
        EXPECT_EQ(edit1, std::to_string(r.value1));
    }
}

TEST_F(PropertyDialogs, ATempoWordsDialogBacksToDefaultResetsAndTrimsTheNameScreenshot) {
    CDynaChunkPropDlg dialog;
    dialog.m_strTitle = "Tempo Marking Properties";
    dialog.m_strApplyToAllText = "Apply this tempo setting to all tempo markings of this type? ";
    dialog.m_strRow2 = "Tempo:";
    // With row 1 hidden the dialog works on row 2 alone, so the value, default and reset value are
    // given only for that row.
    dialog.m_bHideRow1 = true;
    dialog.m_nMinimum = 20;
    dialog.m_nMaximum = 400;
    dialog.m_nValue2 = 150;
    dialog.m_bNoNoneBox = false;
    dialog.m_strNoneText = "Back to default";
    dialog.m_bApplyToAll = 1;
    // Three different numbers keep the sources apart: 150 is the value at opening, 90 the default
    // that "Back to default" fetches and 60 what "Reset Defaults" makes the new default.
    dialog.m_nDefault2 = 90;
    // Going back to the default restores the state of the "none" box as well. Here that checks it,
    // and a checked box disables the slider, although the slider still moves to 90.
    dialog.m_bNoneDefault = 1;
    dialog.m_nReset2 = 60;
    dialog.m_bShowName = true;
    dialog.m_strName = "Allegro";
    bool rowHidden = false, nameShown = false, disabledByNone = false, noneCaption = false;
    int afterDefault = 0;
    ly::DialogAnswer answer(CDynaChunkPropDlg::kTemplate);
    answer.Run([&](HWND h) {
        rowHidden = !Shown(h, CDynaChunkPropDlg::kSlider1) && !Shown(h, CDynaChunkPropDlg::kEdit1);
        nameShown = Shown(h, CDynaChunkPropDlg::kName) && Text(h, CDynaChunkPropDlg::kName) == "Allegro";
        noneCaption = Text(h, CDynaChunkPropDlg::kNone) == "Back to default";
    });
    // The picture is taken before the buttons are pressed, so it shows the dialog as it opens,
    // with 150 and an unchanged name.
    Picture(answer, "property_tempo_word")
        .Press(CDynaChunkPropDlg::kBackToDefault)
        .Run([&](HWND h) {
            afterDefault = SliderPos(h, CDynaChunkPropDlg::kSlider2);
            disabledByNone = !Enabled(h, CDynaChunkPropDlg::kSlider2);
        })
        .Press(CDynaChunkPropDlg::kResetDefaults)
        .SetText(CDynaChunkPropDlg::kName, "  Allegro vivace  ")
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(rowHidden);
    EXPECT_TRUE(nameShown);
    EXPECT_TRUE(noneCaption);
    EXPECT_EQ(afterDefault, 90);
    EXPECT_TRUE(disabledByNone);
    // The value stays at the 90 fetched earlier, though the default has become 60 by the time OK
    // is pressed.
    EXPECT_EQ(dialog.m_nValue2, 90);
    EXPECT_EQ(dialog.m_bNone, 1);
    // "Reset Defaults" changes the defaults, not the values shown.
    EXPECT_TRUE(dialog.m_bResetPressed);
    EXPECT_EQ(dialog.m_nDefault2, 60);
    // Only the blanks around the name go; the one between the two words stays.
    EXPECT_EQ(dialog.m_strName, "Allegro vivace");
}

// ---------------------------------------------------------------- arpeggio and trill

TEST_F(PropertyDialogs, TheArpeggioStyleByteAndTheSliderScreenshot) {
    // These pairs fit a type held in the upper three bits, flags divided by 32: 64 gives 2, 96
    // gives 3, and type 4 goes back to 128. In 17 those bits are all zero, and the result is 2
    // instead of 0.
    EXPECT_EQ(CArpeggioPropDlg::SetTypeFromFlags(64), 2);
    EXPECT_EQ(CArpeggioPropDlg::SetTypeFromFlags(17), 2);
    EXPECT_EQ(CArpeggioPropDlg::SetTypeFromFlags(96), 3);
    EXPECT_EQ(CArpeggioPropDlg::GetTypeFlags(2), 64);
    EXPECT_EQ(CArpeggioPropDlg::GetTypeFlags(4), 128);

    CArpeggioPropDlg dialog;
    dialog.m_nType = CArpeggioPropDlg::SetTypeFromFlags(64);
    // The default differs from the type at opening, so the slider has to move from 2 to 4 when the
    // default is fetched.
    dialog.m_nDefaultType = 4;
    int shown = -1, afterDefault = -1;
    ly::DialogAnswer answer(CArpeggioPropDlg::kTemplate);
    answer.Run([&](HWND h) { shown = SliderPos(h, CArpeggioPropDlg::kSlider); });
    Picture(answer, "property_arpeggio")
        .Press(CArpeggioPropDlg::kBackToDefault)
        .Run([&](HWND h) { afterDefault = SliderPos(h, CArpeggioPropDlg::kSlider); })
        .SetPos(CArpeggioPropDlg::kSlider, 2)
        .Check(CArpeggioPropDlg::kFutureFiles)
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(afterDefault, 4);
    // The slider went 2, 4, 2, so the type at OK turns back into the byte it came from, 64.
    EXPECT_EQ(CArpeggioPropDlg::GetTypeFlags(dialog.m_nType), 64);
    EXPECT_EQ(dialog.m_bFutureFiles, 1);

    // "Reset Defaults" is only marked: after Cancel the caller stores nothing.
    CArpeggioPropDlg cancelled;
    script.QueueDialog(ly::DialogAnswer(CArpeggioPropDlg::kTemplate)
                           .Press(CArpeggioPropDlg::kResetDefaults)
                           .Press(IDCANCEL));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // The mark outlives Cancel, so a caller has to look at the result of DoModal before acting on
    // it.
    EXPECT_TRUE(cancelled.m_bResetPressed);
    EXPECT_EQ(cancelled.m_nDefaultType, 1);
}

TEST_F(PropertyDialogs, TheTrillShowsTheNotesEachValuePlaysScreenshot) {
    CTrillPropDlg dialog;
    dialog.m_nLevel = 5;
    std::string examples, level, moved;
    ly::DialogAnswer answer(CTrillPropDlg::kTemplate);
    answer.Run([&](HWND h) {
        // The five example texts have consecutive control IDs. Each is followed by a blank, which
        // is why the expected strings end in one.
        for (int i = 0; i < 5; ++i) examples += Text(h, CTrillPropDlg::kFirstExample + i) + " ";
        level = Text(h, CTrillPropDlg::kLevelEdit);
    });
    Picture(answer, "property_trill")
        .SetPos(CTrillPropDlg::kSlider, 9)
        .Run([&](HWND h) {
            for (int i = 0; i < 5; ++i) moved += Text(h, CTrillPropDlg::kFirstExample + i) + " ";
        })
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The numbers fit 4, 2, 1, 1/2 and 1/4 times the level, rounded up to an even number. Level 5
    // gives 20, 10, 5 to 6, 2.5 to 4 and 1.25 to 2; level 9 gives 36, 18, 9 to 10, 4.5 to 6 and
    // 2.25 to 4.
    EXPECT_EQ(examples, "20 10 6 4 2 ");
    EXPECT_EQ(level, "5");
    EXPECT_EQ(moved, "36 18 10 6 4 ");
    EXPECT_EQ(dialog.m_nLevel, 9);
    // A new dialog starts at level 4.
    EXPECT_EQ(CTrillPropDlg().m_nLevel, 4);
}

// ---------------------------------------------------------------- notes and rests

TEST_F(PropertyDialogs, ANoteWithOnlyAStaccatoHasOneTabAndDontUseSetsBitSevenScreenshot) {
    CStemPropDlg dialog;
    dialog.m_nTypeIndex = 3;
    // A head shape of 0 makes this a note and brings up the head shape list; the rest in the next
    // test passes -1.
    dialog.m_nHeadShape = 0;
    // A tab appears only for a kind marked present, so one mark gives a tab count of 1.
    dialog.m_tabs[CStemPropDlg::kStaccato].present = true;
    dialog.m_tabs[CStemPropDlg::kStaccato].value = 40;
    int tabs = 0, percent = 0;
    bool sliderOff = false, headShown = false, ornamentHidden = false;
    std::string caption;
    ly::DialogAnswer answer(CStemPropDlg::kTemplate);
    answer.Run([&](HWND h) {
        tabs = static_cast<int>(SendDlgItemMessage(h, CStemPropDlg::kTabs, TCM_GETITEMCOUNT, 0, 0));
        percent = SliderPos(h, CStemPropDlg::kSlider);
        caption = Text(h, CStemPropDlg::kCaption);
        headShown = Shown(h, CStemPropDlg::kHeadShape);
        // Neither m_bUpShown nor m_bDownShown is set here, and the group of turn accidentals stays
        // hidden.
        ornamentHidden = !Shown(h, CStemPropDlg::kOrnamentGroup);
    });
    Picture(answer, "property_note")
        .Check(CStemPropDlg::kDontUse)
        .Run([&](HWND h) { sliderOff = !Enabled(h, CStemPropDlg::kSlider); })
        .Select(CStemPropDlg::kDots, 1)
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(percent, 40);
    EXPECT_EQ(caption, "Shorten note duration of associated note.");
    EXPECT_TRUE(headShown);
    EXPECT_TRUE(ornamentHidden);
    EXPECT_TRUE(sliderOff);
    // Bit 7 is added on top of the percentage: 128 + 40 = 168. The 40 survives in the lower bits,
    // so whoever reads the value has to mask the bit off first.
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kStaccato].value, 0x80 | 40);
    EXPECT_EQ(dialog.GetGroupState(CStemPropDlg::kStaccato, 0), 1);
    EXPECT_EQ(dialog.GetGroupState(CStemPropDlg::kTenuto, 0), 0);
    EXPECT_EQ(dialog.m_nDots, 1);
}

TEST_F(PropertyDialogs, EachTabKeepsItsValuesAndTheFermataSliderRunsBackwardsScreenshot) {
    CStemPropDlg dialog;
    dialog.m_nTypeIndex = 2;
    dialog.m_nHeadShape = -1;  // a rest
    dialog.m_bUpShown = dialog.m_bDownShown = true;
    dialog.m_nUp = 128;
    // The tabs follow the kinds that are present: position 0 is the tenuto and position 1 the
    // fermata, as the selections below rely on.
    for (int kind : {CStemPropDlg::kTenuto, CStemPropDlg::kFermata, CStemPropDlg::kAccents})
        dialog.m_tabs[std::size_t(kind)].present = true;
    // Tenuto and accents store what is added to 100 %, while the fermata stores its percentage as
    // it is. The same number therefore means different things on different tabs.
    dialog.m_tabs[CStemPropDlg::kTenuto].value = 30;   // 130 %
    dialog.m_tabs[CStemPropDlg::kFermata].value = 40;  // 40 %
    dialog.m_tabs[CStemPropDlg::kAccents].value = 50;  // 150 %
    int fermataSlider = 0;
    std::string fermataPercent, tenutoAgain, group;
    bool upDown = false;
    ly::DialogAnswer answer(CStemPropDlg::kTemplate);
    answer.Run([&](HWND h) {
        group = Text(h, CStemPropDlg::kOrnamentGroup);
        upDown = Shown(h, CStemPropDlg::kUp) && Shown(h, CStemPropDlg::kDown) &&
                 Chosen(h, CStemPropDlg::kUp) == "Sharp";
    });
    // One slider and one set of boxes serve all tabs, so a step acts on the tab selected at that
    // moment. The tenuto's changes have to come before the switch to tab 1, or they would land on
    // another kind.
    answer.SetPos(CStemPropDlg::kSlider, 140)
        .Check(CStemPropDlg::kApplyToAll)
        .Select(CStemPropDlg::kTabs, 1)
        .Run([&](HWND h) {
            fermataSlider = SliderPos(h, CStemPropDlg::kSlider);
            fermataPercent = Text(h, CStemPropDlg::kPercent);
        })
        .SetPos(CStemPropDlg::kSlider, 85)  // 25 + 90 - 85: 30 %
        .Check(CStemPropDlg::kFutureFiles)
        .Select(CStemPropDlg::kTabs, 0)
        .Run([&](HWND h) { tenutoAgain = Text(h, CStemPropDlg::kPercent); });
    Picture(answer, "property_rest_tabs").Select(CStemPropDlg::kDown, 2).Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(group, "Turn accidentals:");
    EXPECT_TRUE(upDown);
    // The fermata slider mirrors its range of 25 to 90: a value of 40 sits at 25 + 90 - 40 = 75,
    // while the text beside it still reads 40.
    EXPECT_EQ(fermataSlider, 25 + 90 - 40);
    EXPECT_EQ(fermataPercent, "40");
    // Coming back to the first tab shows the 140 set before leaving it, so switching tabs saves
    // the values and loads them again.
    EXPECT_EQ(tenutoAgain, "140");
    // Stored without the 100: 140 - 100 = 40. The two boxes were each checked on one tab and are
    // kept with that tab's kind.
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kTenuto].value, 40);
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kTenuto].applyToAll, 1);
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kFermata].value, 30);
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kFermata].futureFiles, 1);
    // The accents tab was not selected, and OK leaves its value as it was given.
    EXPECT_EQ(dialog.m_tabs[CStemPropDlg::kAccents].value, 50);
    EXPECT_EQ(dialog.m_nUp, 128);
    // The list of accidentals is stored as a flag value, not as a position: entry 2 becomes 32,
    // just as 128 was shown as "Sharp".
    EXPECT_EQ(dialog.m_nDown, 32);
    // The pair fits one bit for each type, 1 shifted left by 3 being 8, and the two functions undo
    // each other here.
    EXPECT_EQ(CStemPropDlg::TypeToFlag(3), 8);
    EXPECT_EQ(CStemPropDlg::FlagToType(8), 3);
}

// ---------------------------------------------------------------- signatures

TEST_F(PropertyDialogs, TimeSignatureTexts) {
    // A denominator of 0 marks the letter forms: "C|" is 2 and 0, "c" is 4 and 0. A lone number
    // gets the denominator 4, and a minus sign is dropped. A denominator of 6, a missing or zero
    // numerator and one as large as 20000 are refused.
    const struct {
        const char* text;
        bool valid;
        int numerator, denominator;
    } table[] = {
        {"7/8", true, 7, 8},   {"C|", true, 2, 0},       {"c", true, 4, 0},           {" 4 ", true, 4, 4},
        {"12/8", true, 12, 8}, {"-3/4", true, 3, 4},     {"7/6", false, 0, 0},        {"/4", false, 0, 0},
        {"0/4", false, 0, 0},  {"20000/1", false, 0, 0}, {"255/128", true, 255, 128}, {"x", false, 0, 0},
    };
    for (const auto& r : table) {
        int n = 0, d = 0;
        EXPECT_EQ(CTimeSignaturePropertiesDlg::Parse(r.text, n, d), r.valid) << r.text;
        // After a refusal n and d are not compared, so callers should use them only when Parse
        // returned true.
        if (!r.valid) continue;
        EXPECT_EQ(n, r.numerator) << r.text;
        EXPECT_EQ(d, r.denominator) << r.text;
    }
    // Format is the way back: a denominator of 0 selects the letter, and the numerator decides
    // between "C|" and "C". The capital is written even though Parse takes a small c as well.
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(2, 0), "C|");
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(4, 0), "C");
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(6, 8), "6/8");
}

TEST_F(PropertyDialogs, AnInvalidTimeSignatureKeepsTheDialogOpenWithAMessageScreenshot) {
    CTimeSignaturePropertiesDlg dialog;
    dialog.m_nNumerator = 2;
    dialog.m_nDenominator = 0;
    std::string shown;
    ly::DialogAnswer answer(CTimeSignaturePropertiesDlg::kTemplate);
    answer.Run([&](HWND h) { shown = Text(h, CTimeSignaturePropertiesDlg::kSignature); });
    // "7/6" makes the first OK fail and the dialog stay open, so the same window can take "7/8"
    // and close on the second OK.
    Picture(answer, "property_time_signature")
        .SetText(CTimeSignaturePropertiesDlg::kSignature, "7/6")
        .Press(IDOK)
        .SetText(CTimeSignaturePropertiesDlg::kSignature, "7/8")
        .Check(CTimeSignaturePropertiesDlg::kHideCourtesy)
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "C|");
    const auto boxes = script.Records("MessageBox");
    // One box for two presses of OK: the refused text brought it up, the valid one did not. The
    // text is only searched for the pattern "n/d", so its wording may change.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("n/d"), std::string::npos);
    EXPECT_EQ(dialog.m_nNumerator, 7);
    EXPECT_EQ(dialog.m_nDenominator, 8);
    EXPECT_EQ(dialog.m_bHideCourtesy, 1);

    // Cancel after an invalid text leaves the old values.
    CTimeSignaturePropertiesDlg cancelled;
    cancelled.m_nNumerator = 3;
    script.QueueDialog(ly::DialogAnswer(CTimeSignaturePropertiesDlg::kTemplate)
                           .SetText(CTimeSignaturePropertiesDlg::kSignature, "99999/4")
                           .Press(IDOK)
                           .Press(IDCANCEL));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_nNumerator, 3);
}

TEST_F(PropertyDialogs, TheKeySignatureListRunsFromSevenFlatsToSevenSharpsScreenshot) {
    CKeySignaturePropertiesDlg dialog;
    // Positions count up from seven flats at 0, so the accidentals are the index minus 7: 9 gives
    // two sharps, "2#", and 3 gives four flats.
    dialog.m_nIndex = 9;
    std::string shown;
    ly::DialogAnswer answer(CKeySignaturePropertiesDlg::kTemplate);
    answer.Run([&](HWND h) { shown = Chosen(h, CKeySignaturePropertiesDlg::kSignature); });
    Picture(answer, "property_key_signature").Select(CKeySignaturePropertiesDlg::kSignature, 3).Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "2#");
    EXPECT_EQ(dialog.m_nIndex, 3);
}

// ---------------------------------------------------------------- barlines, staves, tuplets

TEST_F(PropertyDialogs, TheBarlineShowsWhatItOffersAndKeepsARepeatCountWithoutAnEntryScreenshot) {
    // The index is the number of repeats minus 2: 3 shows "5", and entry 5 stands for 7. In the
    // column chosen, -1 means that the script leaves the list alone.
    const struct {
        bool repeat, split, playback;
        int index;
        const char* shown;
        int chosen, after;
    } table[] = {
        {true, true, true, 3, "5", 5, 5},    // picks the entry for 7
        {true, false, false, 9, "", -1, 9},  // 11 repeats from a file: nothing shown, kept
        {false, true, true, -2, "", -1, -2},
    };
    for (const auto& r : table) {
        CBarlinePropertiesDlg dialog;
        dialog.m_bRepeatEnabled = r.repeat;
        dialog.m_bSplitEnabled = r.split;
        dialog.m_bPlaybackEnabled = r.playback;
        dialog.m_nRepeatIndex = r.index;
        std::string shown;
        bool repeat = false, split = false, playback = false;
        ly::DialogAnswer answer(CBarlinePropertiesDlg::kTemplate);
        answer.Run([&](HWND h) {
            shown = Chosen(h, CBarlinePropertiesDlg::kRepeat);
            // The list and its label have to be enabled together; one without the other counts as
            // disabled here.
            repeat =
                Enabled(h, CBarlinePropertiesDlg::kRepeat) && Enabled(h, CBarlinePropertiesDlg::kRepeatLabel);
            split = Enabled(h, CBarlinePropertiesDlg::kSplit);
            playback = Enabled(h, CBarlinePropertiesDlg::kPlayback);
        });
        // Without a selection the list has no current entry when OK is pressed, and that must not
        // overwrite the index: 9 stays 9 and -2 stays -2.
        if (r.chosen >= 0) answer.Select(CBarlinePropertiesDlg::kRepeat, r.chosen);
        // Only the first row takes a picture, because every row would write to the same file name.
        // It comes after the selection and so shows the new count.
        if (r.index == 3) Picture(answer, "property_barline");
        answer.Select(CBarlinePropertiesDlg::kLayout, 1).Press(IDOK);
        script.QueueDialog(answer);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, r.shown) << r.index;
        EXPECT_EQ(repeat, r.repeat);
        EXPECT_EQ(split, r.split);
        EXPECT_EQ(playback, r.playback);
        EXPECT_EQ(dialog.m_nRepeatIndex, r.after) << r.index;
        EXPECT_EQ(dialog.m_nLayout, 1);
    }
}

struct StaffDialog : PropertyDialogs {
    IPropertiesOwner program;
    // Declared after program, so it is destroyed first and the settings are uninstalled while the
    // object they point to still exists.
    ly::ScopedService<ly::ProgramSettingsService> installed{&program};
    StaffDialog() {
        program.NewPreferenceSet();
        // The preference starts as true, which makes the dialog ask before hiding a staff.
        program.AddBoolItem(CStaffPropDlg::kWarnHidingPreference, false, true);
    }
};

TEST_F(StaffDialog, AllPartsCannotBeHiddenAndHidingAsksFirstScreenshot) {
    CStaffPropDlg dialog;
    dialog.m_strName = "Viola";
    dialog.m_nShow = 0;
    dialog.m_bLineStaff = true;
    bool hideOff = false, showOn = false, showChosen = false, radiosOff = false, measuresOn = false;
    std::string name;
    ly::DialogAnswer answer(CStaffPropDlg::kTemplate);
    answer.Run([&](HWND h) {
        name = Text(h, CStaffPropDlg::kName);
        // Hide and Show stay disabled until the visibility box is checked, which is the script's
        // first step after this.
        radiosOff = !Enabled(h, CStaffPropDlg::kHide) && !Enabled(h, CStaffPropDlg::kShow);
    });
    // Hide is chosen first and scope 0, all parts, second: the change of scope has to disable Hide
    // and move the choice to Show. Scope 1 then allows Hide again.
    answer.Check(CStaffPropDlg::kVisibility)
        .Check(CStaffPropDlg::kHide)
        .Select(CStaffPropDlg::kScope, 0)
        .Run([&](HWND h) {
            hideOff = !Enabled(h, CStaffPropDlg::kHide);
            showOn = Enabled(h, CStaffPropDlg::kShow);
            showChosen = Checked(h, CStaffPropDlg::kShow);
        })
        .Select(CStaffPropDlg::kScope, 1)
        .Check(CStaffPropDlg::kHide)
        .Check(CStaffPropDlg::kSetMeasures)
        .Run([&](HWND h) { measuresOn = Enabled(h, CStaffPropDlg::kMeasures); });
    // Two presses of OK, because the first one is stopped by the answer No to the warning.
    Picture(answer, "property_staff").Press(IDOK).Press(IDOK);
    // The warning: No keeps the dialog open, Yes with the box checked hides it for good.
    script.QueueDialog(ly::DialogAnswer(180).Press(2));
    script.QueueDialog(ly::DialogAnswer(180).Check(1040).Press(1));
    // The staff dialog opens first although its answer is queued last, since answers are matched
    // by template. The two for template 180 share one, so their order counts: No has to come
    // before Yes.
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(name, "Viola");
    EXPECT_TRUE(radiosOff);
    EXPECT_TRUE(hideOff);
    EXPECT_TRUE(showOn);
    EXPECT_TRUE(showChosen);
    EXPECT_TRUE(measuresOn);
    EXPECT_EQ(dialog.m_nShow, 0);
    EXPECT_EQ(dialog.m_nScope, 1);
    EXPECT_EQ(dialog.m_bSetMeasures, 1);
    // Two boxes show that the answer No did not switch the warning off; only the checked box with
    // Yes did, which the preference below confirms.
    EXPECT_EQ(script.Records("CheckedMessageBox").size(), 2u);
    EXPECT_FALSE(program.GetPreferenceBool(CStaffPropDlg::kWarnHidingPreference));
}

TEST_F(PropertyDialogs, TheTupletDialogGivesItsNumbersAndScopesScreenshot) {
    CTupletPropertiesDlg dialog;
    dialog.m_nNumber = 5;
    dialog.m_nRatio = 4;
    std::string number;
    ly::DialogAnswer answer(CTupletPropertiesDlg::kTemplate);
    answer.Run([&](HWND h) { number = Text(h, CTupletPropertiesDlg::kNumber); });
    // The picture is taken before the changes, so it shows the number 5 and not the 0 typed
    // afterwards.
    Picture(answer, "property_tuplet")
        .SetText(CTupletPropertiesDlg::kNumber, "0")
        .Check(CTupletPropertiesDlg::kHideRatio)
        .Select(CTupletPropertiesDlg::kTextScope, 1)
        .Select(CTupletPropertiesDlg::kHideScope, 1)
        .Press(IDOK);
    script.QueueDialog(answer);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(number, "5");
    // The caller makes a number below 1 into 1.
    EXPECT_EQ(dialog.m_nNumber, 0);
    EXPECT_EQ(dialog.m_bHideRatio, 1);
    // Scopes come back as list positions, so 1 is the second entry of each list.
    EXPECT_EQ(dialog.m_nTextScope, 1);
    EXPECT_EQ(dialog.m_nHideScope, 1);
}

}  // namespace property_dialogs_test
