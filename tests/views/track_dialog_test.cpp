// Track Properties on a format-1 song: what it offers for a conductor and for a track of notes,
// what the transposition lets through, the undo steps of OK, and the track buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/event_list.h"
#include "midi/views/midi_track_dialog.h"
#include "midi/views/piano_roll.h"
#include "operations/undo_list.h"
#include "platform/controls.h"
#include "platform/messages.h"
#include "tests/midi/smf_bytes.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace track_dialog_test {

using Dialog = CMidiTrackDialog;

std::string Text(HWND dialog, int id) {
    char text[64] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

void Arrow(HWND dialog, UINT code) {
    ::SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(code, 0),
                  reinterpret_cast<LPARAM>(::GetDlgItem(dialog, Dialog::kTransposeBar)));
}

// Track 1: C4, a key of 116 and one of 120; track 2: a bass note.
std::vector<std::uint8_t> Song() {
    return viewstest::Song({{{0, 240, 60}, {480, 240, 116}, {960, 240, 120}}, {{0, 480, 36}}}, 4);
}

struct TrackDialog : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.InstallMidiViewHooks();
        doc = OpenMidiBytes(Song());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
        ASSERT_EQ(part->GetTrackCount(), 3);
    }
    std::vector<int> Keys(const CMidiTrack* track) const {
        std::vector<int> keys;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetStatusField() == kStatusNoteOn)
                    keys.push_back(n->GetKey());
        return keys;
    }
    std::vector<std::int32_t> StepNames() const {
        std::vector<std::int32_t> names;
        const CUndoList* list = doc->GetUndoList();
        for (std::size_t i = 0; i < list->UndoCount(); ++i) names.push_back(list->GetGroup(i)->GetNameId());
        return names;
    }
    int Run(CMidiTrack* track) {
        Dialog dialog(nullptr);
        dialog.m_pTrack = track;
        return static_cast<int>(dialog.DoModal());
    }
};

// Which buttons a track offers: a conductor only its name and Event List; a track of notes all.
TEST_F(TrackDialog, ConductorOffersOnlyTheNameAndTheEventList) {
    const int buttons[] = {Dialog::kPianoRoll,      Dialog::kDeleteTrack,
                           Dialog::kDuplicateTrack, Dialog::kTranspose,
                           Dialog::kTransposeLabel, Dialog::kTransposeBar,
                           Dialog::kNewTrack,       Dialog::kEventList,
                           Dialog::kName,           IDOK};
    const struct {
        int track;
        std::vector<bool> enabled;
    } rows[] = {
        {0, {false, false, false, false, false, false, true, true, true, true}},
        {1, {true, true, true, true, true, true, true, true, true, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.track);
        std::vector<bool> enabled;
        std::string name, transpose;
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                               .Run([&](HWND h) {
                                   for (int id : buttons) enabled.push_back(Enabled(h, id));
                                   name = Text(h, Dialog::kName);
                                   transpose = Text(h, Dialog::kTranspose);
                               })
                               .Press(IDCANCEL));
        EXPECT_EQ(Run(part->GetTrack(row.track)), IDCANCEL);
        EXPECT_EQ(enabled, row.enabled);
        EXPECT_EQ(name, part->GetTrack(row.track)->GetName());
        EXPECT_EQ(transpose, "0");
    }
    EXPECT_TRUE(StepNames().empty());
}

// The transposition takes whole numbers from -64 to 64 as they are typed; a refused text gives
// way to the last one let through; the arrows step by one and stop where typing would.
TEST_F(TrackDialog, TranspositionLetsThroughOnlyNumbersFromMinus64To64) {
    const struct {
        std::string typed;
        std::string shown;
    } typing[] = {{"65", "0"},  {"-64", "-64"}, {"", "-64"},    {"-", "-64"}, {"12a", "-64"},
                  {"64", "64"}, {"-65", "64"},  {"007", "007"}, {"+3", "007"}};
    std::vector<std::string> shown;
    std::string afterUp, afterDown;
    ly::DialogAnswer answer(Dialog::kTemplate);
    for (const auto& step : typing)
        answer.SetText(Dialog::kTranspose, step.typed).Run([&](HWND h) {
            shown.push_back(Text(h, Dialog::kTranspose));
        });
    answer.SetText(Dialog::kTranspose, "64")
        .Run([&](HWND h) {
            Arrow(h, SB_LINEUP);
            afterUp = Text(h, Dialog::kTranspose);
            Arrow(h, SB_LINEDOWN);
            Arrow(h, SB_LINEDOWN);
            afterDown = Text(h, Dialog::kTranspose);
        })
        .Press(IDCANCEL);
    script.QueueDialog(answer);
    Run(part->GetTrack(1));
    std::vector<std::string> expected;
    for (const auto& step : typing) expected.push_back(step.shown);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(afterUp, "64");
    EXPECT_EQ(afterDown, "62");
    for (const char* text : {"0", "-64", "64", "5", "-0"}) EXPECT_TRUE(IsTrackTransposition(text)) << text;
    for (const char* text : {"", "-", "65", "-65", "1 ", " 1", "99999999999"})
        EXPECT_FALSE(IsTrackTransposition(text)) << text;
}

// OK with only the transposition changed to 12: one "Transpose" step, no rename; every key up by
// an octave, those above 115 ending at 127; undo brings the keys back.
TEST_F(TrackDialog, TransposeIsOneStepAndClampsAt127) {
    CMidiTrack* track = part->GetTrack(1);
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).SetText(Dialog::kTranspose, "12").Press(IDOK));
    EXPECT_EQ(Run(track), IDOK);
    EXPECT_EQ(StepNames(), std::vector<std::int32_t>{Dialog::kUndoTranspose});
    EXPECT_EQ(Keys(track), (std::vector<int>{72, 127, 127}));
    EXPECT_EQ(Keys(part->GetTrack(2)), std::vector<int>{36});
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(Keys(track), (std::vector<int>{60, 116, 120}));
}

// A new name alone is one "Change staff name" step.
TEST_F(TrackDialog, RenameIsOneStep) {
    CMidiTrack* track = part->GetTrack(2);
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).SetText(Dialog::kName, "Bass").Press(IDOK));
    EXPECT_EQ(Run(track), IDOK);
    EXPECT_EQ(StepNames(), std::vector<std::int32_t>{Dialog::kUndoRename});
    EXPECT_EQ(track->GetName(), "Bass");
}

// Duplicate Track with an edited name and a transposition: a new last track with the same notes
// and the new name; OK then renames and transposes the source track as well.
TEST_F(TrackDialog, DuplicateCopiesTheTrackThenOkAppliesToTheSource) {
    CMidiTrack* source = part->GetTrack(1);
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .SetText(Dialog::kName, "Lead")
                           .SetText(Dialog::kTranspose, "-2")
                           .Press(Dialog::kDuplicateTrack));
    EXPECT_EQ(Run(source), IDOK);
    ASSERT_EQ(part->GetTrackCount(), 4);
    CMidiTrack* copy = part->GetTrack(3);
    EXPECT_EQ(copy->GetName(), "Lead");
    EXPECT_EQ(Keys(copy), (std::vector<int>{60, 116, 120}));
    EXPECT_EQ(source->GetName(), "Lead");
    EXPECT_EQ(Keys(source), (std::vector<int>{58, 114, 118}));
    EXPECT_EQ(StepNames(), (std::vector<std::int32_t>{Dialog::kUndoAddTrack, Dialog::kUndoRename,
                                                      Dialog::kUndoTranspose}));
    // The source's selection is as it was: nothing selected.
    EXPECT_FALSE(source->IsAnySelected());
}

// Delete Track with a transposition typed first removes the track and transposes nothing.
TEST_F(TrackDialog, DeleteTrackIgnoresATypedTransposition) {
    CMidiTrack* track = part->GetTrack(2);
    const std::vector<int> kept = Keys(part->GetTrack(1));
    script.QueueDialog(
        ly::DialogAnswer(Dialog::kTemplate).SetText(Dialog::kTranspose, "5").Press(Dialog::kDeleteTrack));
    EXPECT_EQ(Run(track), IDOK);
    EXPECT_EQ(part->GetTrackCount(), 2);
    EXPECT_EQ(Keys(part->GetTrack(1)), kept);
    ASSERT_EQ(StepNames().size(), 1u);
}

// New Track adds an empty track named from the dialog at the end of the part.
TEST_F(TrackDialog, NewTrackAddsANamedTrackAtTheEnd) {
    script.QueueDialog(
        ly::DialogAnswer(Dialog::kTemplate).SetText(Dialog::kName, "Strings").Press(Dialog::kNewTrack));
    EXPECT_EQ(Run(part->GetTrack(1)), IDOK);
    ASSERT_EQ(part->GetTrackCount(), 4);
    EXPECT_EQ(part->GetTrack(3)->GetName(), "Strings");
    EXPECT_TRUE(Keys(part->GetTrack(3)).empty());
    EXPECT_NE(part->GetTrack(1)->GetName(), "Strings");
}

// Piano Roll and Event List open that view on the track and close the dialog.
TEST_F(TrackDialog, ViewButtonsOpenTheTrack) {
    CMidiTrack* track = part->GetTrack(2);
    const struct {
        int button;
        const CRuntimeClass* view;
    } rows[] = {{Dialog::kPianoRoll, RUNTIME_CLASS(CMidiPianoRoll)},
                {Dialog::kEventList, RUNTIME_CLASS(CMidiEventList)}};
    for (const auto& row : rows) {
        std::vector<CView*> before;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).Press(row.button));
        EXPECT_EQ(Run(track), IDOK);
        // The piano roll's frame holds the controllers view too.
        CView* added = nullptr;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (CView* v = doc->GetNextView(pos);
                std::find(before.begin(), before.end(), v) == before.end() && v->IsKindOf(row.view))
                added = v;
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(dynamic_cast<CMidiView*>(added)->GetViewTrack(), track);
    }
}

// In a format-0 document New Track is not offered.
TEST_F(TrackDialog, FormatZeroOffersNoNewTrack) {
    miditest::Bytes body{0,  0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0,    0x90, 60,
                         90, 0x83, 0x60, 0x80, 60,   0,    0,    0xFF, 0x2F, 0};
    const miditest::Bytes bytes = miditest::Cat({miditest::Header(0, 1, 120), miditest::Track(body)});
    const std::string path = (dir / "single.mid").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CLyrano4Doc* single = OpenScore(path);
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->GetMidi()->GetFileFormat(), 0);
    bool offered = true;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([&](HWND h) { offered = Enabled(h, Dialog::kNewTrack); })
                           .Press(IDCANCEL));
    Run(single->GetMidi()->GetPart(0)->GetTrack(0));
    EXPECT_FALSE(offered);
}

}  // namespace track_dialog_test
