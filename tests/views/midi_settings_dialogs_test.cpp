// File Settings, System Settings and Select... of the MIDI views on a file at 96 ticks per
// quarter in 6/8 at 400 beats per minute: what they show, what they give back, what they refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/event_list.h"
#include "midi/views/midi_file_dialog.h"
#include "midi/views/midi_selection_dialog.h"
#include "midi/views/midi_system_dialog.h"
#include "midi/views/midi_view_hooks.h"
#include "platform/controls.h"
#include "platform/messages.h"
#include "tests/midi/smf_bytes.h"
#include "tests/shell/score_app.h"

namespace midi_settings_dialogs_test {

// Format 1, 96 ticks per quarter: the conductor in 6/8 at 400 beats per minute (150000 us), and a
// track of two notes.
std::vector<std::uint8_t> SixEight() {
    using namespace miditest;
    // Tempo and metre stand at tick 0. The three tempo bytes 02 49 F0 make 150000 microseconds per
    // quarter, and 60000000 / 150000 = 400 beats per minute. The metre stores its denominator as a
    // power of two, so 6 and 3 mean 6/8.
    Bytes conductor{0, 0xFF, 0x51, 3, 0x02, 0x49, 0xF0, 0, 0xFF, 0x58, 4, 6, 3, 24, 8};
    // A 6/8 bar has six eighths of 48 ticks, 288 in all, so the conductor's end mark falls after
    // four bars, at tick 1152.
    VarLen(conductor, 4 * 288);
    conductor.insert(conductor.end(), {0xFF, 0x2F, 0});
    // Each number before a status byte is a delta, not a position: the C4 sounds from 0 to 96, and
    // the E4 starts at once and ends at 192. Both notes lie in the first bar.
    Bytes notes{0, 0x90, 60, 90, 96, 0x80, 60, 0, 0, 0x90, 64, 90, 96, 0x80, 64, 0, 0, 0xFF, 0x2F, 0};
    return Cat({Header(1, 2, 96), Track(conductor), Track(notes)});
}

std::string Text(HWND dialog, int id) {
    char text[64] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// A combo box without a selection answers CB_ERR, which is -1. It is reported as "(none)", so a
// failed comparison tells it from a chosen entry with empty text.
std::string Chosen(HWND dialog, int id) {
    const auto index = static_cast<int>(::SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
    if (index < 0) return "(none)";
    char text[64] = {};
    ::SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(text));
    return text;
}

// Every test starts from a freshly opened file. A fatal failure in SetUp keeps the test body from
// running, so the bodies use these pointers without checking them again.
struct SettingsDialogs : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.InstallMidiViewHooks();
        doc = OpenMidiBytes(SixEight());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
    }
};

TEST_F(SettingsDialogs, FileSettingsShowTheFileAndGiveBackWhatWasChosen) {
    ASSERT_EQ(midi->GetTicksPerQuarter(), 96);
    std::string timeBase, numerator, denominator, tempo, key;
    int high = 0;
    // The answer is queued first because DoModal does not return until the dialog ends. The
    // controls are read inside Run, while their window still exists, and copied to locals for the
    // checks below.
    script.QueueDialog(ly::DialogAnswer(CMidiFileDialog::kTemplate)
                           .Run([&](HWND h) {
                               timeBase = Text(h, CMidiFileDialog::kTimeBase);
                               numerator = Chosen(h, CMidiFileDialog::kNumerator);
                               denominator = Chosen(h, CMidiFileDialog::kDenominator);
                               tempo = Text(h, CMidiFileDialog::kTempoEdit);
                               key = Chosen(h, CMidiFileDialog::kKey);
                               int low = 0;
                               ::GetScrollRange(::GetDlgItem(h, CMidiFileDialog::kTempoBar), SB_CTL, &low,
                                                &high);
                           })
                           .Press(IDOK));
    CMidiFileDialog dialog(*part, nullptr, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(timeBase, "96");
    EXPECT_EQ(numerator, "6");
    EXPECT_EQ(denominator, "8");
    EXPECT_EQ(tempo, "400");
    EXPECT_EQ(high, 400);
    // The file holds no key signature event. This dialog shows that as C with 0 sharps, whereas
    // the system dialog has an entry of its own for it.
    EXPECT_EQ(key, "key of C");
    EXPECT_EQ(dialog.GetNumerator(), 6);
    EXPECT_EQ(dialog.GetDenominator(), 8);
    EXPECT_EQ(dialog.GetTimeBase(), 96);
    EXPECT_EQ(dialog.GetKeySharps(), 0);

    // "100" ticks and a denominator of 64 are taken; a time base of 0 and a tempo of "abc" are not.
    std::string refusedTempo;
    bool stayedOpen = false;
    // The two refusals come at different moments. "abc" is already replaced when the next step
    // reads the field, before OK is pressed, while "0" is refused by OK itself, which leaves the
    // dialog open for the corrected entries.
    script.QueueDialog(ly::DialogAnswer(CMidiFileDialog::kTemplate)
                           .SetText(CMidiFileDialog::kTempoEdit, "abc")
                           .Run([&](HWND h) { refusedTempo = Text(h, CMidiFileDialog::kTempoEdit); })
                           .SetText(CMidiFileDialog::kTimeBase, "0")
                           .Press(IDOK)
                           .Run([&](HWND h) { stayedOpen = !ly::DialogEnded(h); })
                           .SetText(CMidiFileDialog::kTimeBase, "100")
                           .Select(CMidiFileDialog::kDenominator, 6)
                           .Press(IDOK));
    // The test applied nothing from the first dialog to the file, so this one starts from 6/8 and
    // 400 again.
    CMidiFileDialog again(*part, nullptr, nullptr);
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(refusedTempo, "400");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(again.GetTimeBase(), 100);
    // Entry 6 of the list is 64, the sixth power of two.
    EXPECT_EQ(again.GetDenominator(), 64);
    MidiFileSettings values;
    again.GetValues(values);
    // The refused text left no trace: the tempo is still the one from the file, as is the
    // numerator, which was never touched.
    EXPECT_EQ(values.tempo, 400);
    EXPECT_EQ(values.numerator, 6);
}

TEST_F(SettingsDialogs, SystemSettingsOfABarWithoutAKey) {
    std::string key, tempo;
    int major = 0;
    script.QueueDialog(ly::DialogAnswer(CMidiSystemDialog::kTemplate)
                           .Run([&](HWND h) {
                               key = Chosen(h, CMidiSystemDialog::kKey);
                               tempo = Text(h, CMidiSystemDialog::kTempoEdit);
                               major = static_cast<int>(::IsDlgButtonChecked(h, CMidiSystemDialog::kMajor));
                           })
                           .SetText(CMidiSystemDialog::kTempoEdit, "0")
                           .Press(IDOK));
    CMidiSystemDialog dialog(*part->GetFirstSystem(), nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(key, "No Key Signature");
    EXPECT_EQ(tempo, "400");
    // Major is checked even though the bar has no key.
    EXPECT_EQ(major, 1);
    MidiSystemSettings values;
    dialog.GetValues(values);
    // "0" was refused as it was typed.
    EXPECT_EQ(values.tempo, 400);
    EXPECT_EQ(values.numerator, 6);
    EXPECT_EQ(values.denominator, 8);
}

TEST_F(SettingsDialogs, SelectAllSelectsEverythingInEveryTrack) {
    auto* view = dynamic_cast<CMidiEventList*>(
        doc->OpenMidiView(CLyrano4Doc::kEventListKind, part, part->GetTrack(1)));
    ASSERT_NE(view, nullptr);
    // The answer must wait in the queue before the command is sent, since the command opens the
    // dialog.
    script.QueueDialog(ly::DialogAnswer(CMidiSelectionDialog::kTemplate).Press(CMidiSelectionDialog::kAll));
    view->OnCmdMsg(CMidiView::kSelect, CN_COMMAND, nullptr, nullptr);
    int notes = 0, selected = 0;
    // The walk covers all bars of the track, not just the first, which holds both notes.
    for (CMidiMeasure* m = part->GetTrack(1)->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (NoteCast(e)) {
                ++notes;
                selected += e->IsSelected() ? 1 : 0;
            }
    // Without this count the next check could pass on a track in which no note was found.
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(selected, 2);
    // The list shows the selection.
    EXPECT_GE(view->GetGrid().GetSelCount(), 2);

    // The tracks come selected; a time range never set selects nothing in them.
    script.QueueDialog(ly::DialogAnswer(CMidiSelectionDialog::kTemplate).Press(IDOK));
    view->OnCmdMsg(CMidiView::kSelect, CN_COMMAND, nullptr, nullptr);
    // Both notes were selected a moment ago, so this also shows that OK takes an earlier selection
    // away.
    EXPECT_FALSE(part->GetTrack(1)->IsAnySelected());
}

}  // namespace midi_settings_dialogs_test
