// The piano roll on a MIDI file: note bars by velocity, the track it opens on, drags of a note's
// start, end, velocity and place (each one undo step), drawing a note with the right button,
// keys sounded on the keyboard, Snap to with selected notes, the clipboard and Velocity/Duration
// commands with their undo names, and the Paste Special and Velocity/Duration dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/controllers_view.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_paste_dialog.h"
#include "midi/views/midi_velocity_duration_dialog.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/piano_roll.h"
#include "operations/undo_list.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace piano_roll_test {

using viewstest::Song;
using viewstest::SongNote;

// 8 bars of 4/4 at 120 ticks per quarter. Track 1: an E4 of velocity 127 in bar 1, a G4 of
// velocity 1 in bar 2, an A4 tied from the middle of bar 3 over the bar line (480 + 480), a B4
// off the grid in bar 6. Track 2: a bass note.
std::vector<std::uint8_t> TestSong() {
    return Song({{{240, 240, 64, 127}, {960, 240, 67, 1}, {1440, 960, 69, 100}, {2650, 100, 71, 100}},
                 {{0, 480, 48, 90}}});
}

struct PianoRoll : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.InstallMidiViewHooks();
        doc = OpenMidiBytes(TestSong());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
    }
    // A piano roll of TRACK (the part's default without one) in a frame of 900 x 640 pixels, the
    // first 12 bars and the keys from 75 down in sight.
    CMidiPianoRoll* Open(CMidiTrack* track = nullptr) {
        auto* view =
            dynamic_cast<CMidiPianoRoll*>(doc->OpenMidiView(CLyrano4Doc::kPianoRollKind, part, track));
        if (!view) return nullptr;
        view->GetParentFrame()->MoveWindow(0, 0, 900, 640);
        ly::PumpMessages();
        view->SetScales(0.25, 0.1);
        view->ScrollToPosition(
            0, view->PointToPixel(0, (127 - 75) * 256).y + view->GetScrollPosition().y - view->GetTopBand());
        view->UpdateWindow();
        return view;
    }
    std::vector<CMidiNote*> Notes(int track) {
        std::vector<CMidiNote*> notes;
        for (CMidiMeasure* m = part->GetTrack(track)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (CMidiNote* n = NoteCast(e);
                    n && n->GetStatusField() == kStatusNoteOn && !n->GetTiedPrev())
                    notes.push_back(n);
        return notes;
    }
    std::size_t Steps() const { return doc->GetUndoList()->UndoCount(); }
    // Edit > Undo in VIEW: the last step taken back, the views brought up to date.
    static void Undo(CMidiPianoRoll* view) {
        view->OnCmdMsg(CMidiViewBase::kUndo, CN_COMMAND, nullptr, nullptr);
    }
    // BYTES opened as the MIDI file NAME.
    CLyrano4Doc* OpenMidiFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return OpenScore(path);
    }
    std::int32_t LastStepName() const {
        const CUndoList* list = doc->GetUndoList();
        return list->UndoCount() ? list->GetGroup(list->UndoCount() - 1)->GetNameId() : 0;
    }
    // The client pixels of NOTE's whole bar in VIEW.
    static CRect NotePixels(CMidiPianoRoll* view, const CMidiNote* note) {
        CMidiRect* rect = FindEventRectForView(note, view);
        return rect ? view->RectToPixels(rect->ModelBounds()) : CRect(-100, -100, -100, -100);
    }
    static void Send(CWnd* view, UINT message, CPoint p) {
        const WPARAM keys = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE ? MK_LBUTTON : 0;
        view->SendMessage(message, keys, MAKELPARAM(p.x, p.y));
    }
    // A press, a move and a release with the left (or right) button, the hover first.
    static void Drag(CMidiPianoRoll* view, CPoint from, CPoint to, bool right = false) {
        view->HoverAt(from);
        Send(view, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, from);
        if (to != from) Send(view, WM_MOUSEMOVE, to);
        Send(view, right ? WM_RBUTTONUP : WM_LBUTTONUP, to);
    }
    // TICK's client x in VIEW.
    static int X(CMidiPianoRoll* view, std::int32_t tick) { return view->PointToPixel(tick, 0).x; }
};

// A note of velocity 127 fills its key row; velocity 1 (and 0) still shows a bar of 6 units.
TEST_F(PianoRoll, NoteBarsGrowWithVelocity) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    // A format-1 file opens on its second track.
    EXPECT_EQ(view->GetTrack(), part->GetTrack(1));
    EXPECT_EQ(view->GetRowCount(), 128);
    const std::vector<CMidiNote*> notes = Notes(1);
    const auto bar = [&](const CMidiNote* note) { return FindEventRectForView(note, view)->ModelBounds(); };
    const int e4 = (127 - 64) * 256;
    EXPECT_EQ(bar(notes[0]), CRect(240, e4, 480, e4 + 256));
    const int g4 = (127 - 67) * 256;
    EXPECT_EQ(bar(notes[1]), CRect(960, g4 + 125, 1200, g4 + 131));
    notes[1]->SetOnVelocities(0, 0, true);
    view->Update(nullptr, 0, nullptr);
    EXPECT_EQ(bar(notes[1]), CRect(960, g4 + 125, 1200, g4 + 131));
    // The tied note is one bar of two pieces.
    EXPECT_EQ(bar(notes[2]).Width(), 960);
}

// A format-1 part holding only its conductor track shows nothing.
TEST_F(PianoRoll, APartWithOnlyItsConductorTrackShowsNothing) {
    CLyrano4Doc* empty = OpenMidiFile("empty.mid", Song({}));
    ASSERT_NE(empty, nullptr);
    auto* view =
        dynamic_cast<CMidiPianoRoll*>(empty->OpenMidiView(CLyrano4Doc::kPianoRollKind, nullptr, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTrack(), nullptr);
    EXPECT_EQ(view->GetRowCount(), 0);
}

// Each drag of a note is one undo step that undo takes back; a start dragged past the end (an
// end before the start) stays where it was, like a click: the note selected, the play start at
// it, no step.
TEST_F(PianoRoll, DragsOfANoteAreOneUndoStepEach) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiNote* note = Notes(1)[0];
    const struct {
        const char* what;
        int edge;  // 1 left, 4 right, 15 body
        std::int32_t toTick;
        int keys;  // up by
        std::int32_t start, duration, key;
        std::int32_t step;  // 0: none
    } rows[] = {
        {"start left", 1, 120, 0, 120, 360, 64, CMidiViewBase::kUndoNoteStart},
        {"start past the end", 1, 600, 0, 240, 240, 64, 0},
        {"end right", 4, 720, 0, 240, 480, 64, CMidiViewBase::kUndoNoteDuration},
        {"end before the start", 4, 120, 0, 240, 240, 64, 0},
        {"body", 15, 300, 2, 300, 240, 66, CMidiViewBase::kUndoMoveNote},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        midi->SetPlayStartTick(-1);
        const CRect r = NotePixels(view, note);
        const int y = r.CenterPoint().y;
        CPoint from = row.edge == 1   ? CPoint(r.left + 1, y)
                      : row.edge == 4 ? CPoint(r.right - 1, y)
                                      : r.CenterPoint();
        view->HoverAt(from);
        ASSERT_EQ(view->GetHoverEdge(), row.edge);
        const int dx = X(view, row.toTick) - X(view, row.edge == 4 ? 480 : 240);
        const int dy = -row.keys * static_cast<int>(256 * view->GetScaleY());
        const std::size_t before = Steps();
        Drag(view, from, CPoint(from.x + dx, from.y + dy));
        EXPECT_FALSE(view->IsNoteDragging());
        EXPECT_EQ(note->GetWrittenTick(), row.start);
        EXPECT_EQ(note->GetTiedDuration(kModeWritten), row.duration);
        EXPECT_EQ(note->GetKey(), row.key);
        if (row.step == 0) {
            EXPECT_EQ(Steps(), before);
            EXPECT_TRUE(note->IsSelected());
            EXPECT_EQ(midi->GetPlayStartTick(), 240);
            continue;
        }
        ASSERT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastStepName(), row.step);
        Undo(view);
        EXPECT_EQ(note->GetWrittenTick(), 240);
        EXPECT_EQ(note->GetTiedDuration(kModeWritten), 240);
        EXPECT_EQ(note->GetKey(), 64);
    }
}

// The velocity follows the top edge at once, stops at 0 and 127 and comes back as soon as the
// mouse does; the whole drag is one step "Change note velocity".
TEST_F(PianoRoll, AVelocityDragStopsAtItsLimitsAndResumesAtOnce) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiNote* note = Notes(1)[2];
    const CRect r = NotePixels(view, note);
    // In the first piece: the second begins where the note goes on.
    const CPoint top(r.left + 20, r.top + 1);
    view->HoverAt(top);
    ASSERT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeTop);
    const std::size_t before = Steps();
    Send(view, WM_LBUTTONDOWN, top);
    // 10 units a pixel: 2 pixels up add 20.
    Send(view, WM_MOUSEMOVE, CPoint(top.x, top.y - 2));
    EXPECT_EQ(note->GetOnVelocity(), 120);
    Send(view, WM_MOUSEMOVE, CPoint(top.x, top.y - 40));
    EXPECT_EQ(note->GetOnVelocity(), 127);
    // Back down from the limit: it falls at once.
    Send(view, WM_MOUSEMOVE, CPoint(top.x, top.y - 39));
    EXPECT_EQ(note->GetOnVelocity(), 117);
    Send(view, WM_LBUTTONUP, CPoint(top.x, top.y - 39));
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoVelocity);
    EXPECT_FALSE(note->IsSelected());
    Undo(view);
    EXPECT_EQ(note->GetOnVelocity(), 100);
}

// The right button draws a note of velocity 85 from the snapped press to the snapped release, in
// one step "Add note in midi view"; ending where it began draws nothing; dragged to the left the
// note spans from the pointer to the start.
TEST_F(PianoRoll, TheRightButtonDrawsANote) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiTrack* track = part->GetTrack(1);
    const int y = view->PointToPixel(0, (127 - 72) * 256 + 128).y;
    const std::size_t before = Steps();
    const std::size_t notes = Notes(1).size();
    Drag(view, CPoint(X(view, 1925), y), CPoint(X(view, 1925), y), true);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(Notes(1).size(), notes);
    const struct {
        std::int32_t from, to, start, length;
    } rows[] = {{1925, 2158, 1920, 240}, {3000, 2700, 2700, 300}};
    for (const auto& row : rows) {
        Drag(view, CPoint(X(view, row.from), y), CPoint(X(view, row.to), y), true);
        EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoAddNote);
        CMidiNote* drawn = nullptr;
        for (CMidiNote* n : Notes(1))
            if (n->GetKey() == 72 && n->GetWrittenTick() == row.start) drawn = n;
        ASSERT_NE(drawn, nullptr) << row.start;
        EXPECT_EQ(drawn->GetTiedDuration(kModeWritten), row.length);
        EXPECT_EQ(drawn->GetOnVelocity(), CMidiPianoRoll::kNewNoteVelocity);
        EXPECT_TRUE(drawn->IsSelected());
        EXPECT_EQ(drawn->GetTrack(), track);
    }
    EXPECT_EQ(Steps(), before + 2);
    Undo(view);
    Undo(view);
    EXPECT_EQ(Notes(1).size(), notes);
}

// Pressing a black key at its right quarter sounds the white key behind it; the release stops it.
TEST_F(PianoRoll, TheKeyboardSoundsTheKeyUnderTheMouse) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    const int L = view->GetLeftBand();
    const auto rowY = [&](int key, int unit) { return view->PointToPixel(0, (127 - key) * 256 + unit).y; };
    const struct {
        int x, key, unit, sounds;
    } rows[] = {
        {L / 2, 61, 128, 61},  // on the black key
        {L - 5, 61, 200, 60},  // right of it, lower half: C
        {L - 5, 61, 50, 62},   // upper half: D
        {L / 2, 60, 128, 60},  // a white key
    };
    for (const auto& row : rows) {
        Send(view, WM_LBUTTONDOWN, CPoint(row.x, rowY(row.key, row.unit)));
        EXPECT_EQ(view->GetPreviewKey(), row.sounds) << row.key << " " << row.unit;
        Send(view, WM_LBUTTONUP, CPoint(row.x, rowY(row.key, row.unit)));
        EXPECT_EQ(view->GetPreviewKey(), -1);
    }
}

// Choosing a snap value with notes selected quantises them in one step "Snap notes"; with nothing
// selected it only changes the grid.
TEST_F(PianoRoll, SnapToQuantisesTheSelectedNotesInOneStep) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiNote* off = Notes(1)[3];
    ASSERT_EQ(off->GetWrittenTick(), 2650);
    const std::size_t before = Steps();
    view->OnCmdMsg(22406, CN_COMMAND, nullptr, nullptr);  // Quarter
    EXPECT_EQ(midi->GetSnapGrid(), 120);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(off->GetWrittenTick(), 2650);
    off->Select();
    view->OnCmdMsg(22406, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoSnapNotes);
    EXPECT_EQ(off->GetWrittenTick(), 2640);
    EXPECT_EQ(off->GetTiedDuration(kModeWritten), 120);
    Undo(view);
    EXPECT_EQ(off->GetWrittenTick(), 2650);
}

// Cut and Delete are both "Cut" in the undo list; Paste puts the clipboard back at the play start.
TEST_F(PianoRoll, CutAndDeleteAreBothCut) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiPianoRoll::kCut), FALSE);
    for (UINT command : {CMidiPianoRoll::kCut, CMidiPianoRoll::kDelete}) {
        Notes(1)[0]->Select();
        EXPECT_EQ(lytest::CommandEnabled(*view, command), TRUE);
        const std::size_t notes = Notes(1).size();
        view->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Notes(1).size(), notes - 1);
        EXPECT_EQ(LastStepName(), CMidiClipboard::kUndoCut);
        Undo(view);
        EXPECT_EQ(Notes(1).size(), notes);
    }
    // The cut note pasted from bar 7 on.
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiPianoRoll::kPaste), TRUE);
    midi->SetPlayStartTick(2880);
    view->OnCmdMsg(CMidiPianoRoll::kPaste, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(LastStepName(), CMidiClipboard::kUndoPaste);
    const std::vector<CMidiNote*> notes = Notes(1);
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [](CMidiNote* n) { return n->GetKey() == 64 && n->GetWrittenTick() >= 2880; }));
}

// A format-0 file shows its only track.
TEST_F(PianoRoll, AFormatZeroFileShowsItsOnlyTrack) {
    CLyrano4Doc* single = OpenMidiFile(
        "single.mid", {'M',  'T', 'h',  'd', 0,  0,    0,    6,  0, 0,    0,    1,    0,    120,  //
                       'M',  'T', 'r',  'k', 0,  0,    0,    20, 0, 0xFF, 0x51, 3,    0x07, 0xA1,
                       0x20, 0,   0x90, 60,  90, 0x60, 0x80, 60, 0, 0,    0xFF, 0x2F, 0});
    ASSERT_NE(single, nullptr);
    auto* view =
        dynamic_cast<CMidiPianoRoll*>(single->OpenMidiView(CLyrano4Doc::kPianoRollKind, nullptr, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTrack(), single->GetMidi()->GetPart(0)->GetTrack(0));
}

// Velocity/Duration scales the selected notes that begin a tie chain: the table of percentages,
// velocities and lengths; 100 % and 100 % make no step.
TEST_F(PianoRoll, VelocityDurationScalesTheSelectedNotes) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    const std::vector<CMidiNote*> notes = Notes(1);
    CMidiNote* tied = notes[2];
    CMidiNote* quiet = notes[1];
    quiet->SetOnVelocities(30, 30, true);
    const struct {
        const char* velocity;
        const char* duration;
        CMidiNote* note;
        std::int32_t expectVelocity, expectLength;
        bool step;
    } rows[] = {
        {"100", "100", tied, 100, 960, false},
        {"150", "100", tied, 127, 960, true},
        {"1", "100", quiet, 1, 240, true},  // 0.3 + 0.5 would give 0, which ends a note
        {"100", "50", tied, 100, 480, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.velocity) + " " + row.duration);
        midi->DeselectAll(true);
        row.note->Select();
        const std::size_t before = Steps();
        script.QueueDialog(ly::DialogAnswer(CMidiVelocityDurationDialog::kTemplate)
                               .SetText(21017, row.velocity)
                               .SetText(20903, row.duration)
                               .Press(IDOK));
        view->OnCmdMsg(CMidiPianoRoll::kVelocityDuration, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(row.note->GetOnVelocity(), row.expectVelocity);
        EXPECT_EQ(row.note->GetTiedDuration(kModePerformed), row.expectLength);
        EXPECT_EQ(Steps(), before + (row.step ? 1 : 0));
        if (!row.step) continue;
        EXPECT_EQ(LastStepName(), 44200);
        Undo(view);
        EXPECT_EQ(row.note->GetTiedDuration(kModePerformed), row.note == tied ? 960 : 240);
    }
    // The piece that continues a tie is not scaled on its own: its note is scaled once.
    midi->DeselectAll(true);
    tied->GetTiedNext()->Select();
    script.QueueDialog(
        ly::DialogAnswer(CMidiVelocityDurationDialog::kTemplate).SetText(20903, "50").Press(IDOK));
    view->OnCmdMsg(CMidiPianoRoll::kVelocityDuration, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(tied->GetTiedDuration(kModePerformed), 480);
}

// The percentages refuse 0 and text; a typed 250 widens the bar's range to 250.
TEST_F(PianoRoll, TheVelocityDurationDialogChecksItsPercentages) {
    int velocity = -1, high = 0;
    std::string refused;
    script.QueueDialog(ly::DialogAnswer(CMidiVelocityDurationDialog::kTemplate)
                           .SetText(21017, "0")
                           .Run([&](HWND h) {
                               char text[16] = {};
                               ::GetDlgItemText(h, 21017, text, sizeof text);
                               refused = text;
                           })
                           .SetText(21017, "250")
                           .Run([&](HWND h) {
                               // Leaving the field confirms it.
                               ::SendMessage(h, WM_COMMAND, MAKEWPARAM(21017, EN_KILLFOCUS),
                                             reinterpret_cast<LPARAM>(::GetDlgItem(h, 21017)));
                               auto* bar = static_cast<CScrollBar*>(CWnd::FromHandle(::GetDlgItem(h, 21018)));
                               int low = 0;
                               bar->GetScrollRange(&low, &high);
                               velocity = bar->GetScrollPos();
                           })
                           .Press(IDOK));
    CMidiVelocityDurationDialog dialog(nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(refused, "100");
    EXPECT_EQ(high, 250);
    EXPECT_EQ(velocity, 250);
    EXPECT_EQ(dialog.m_nVelocityPercent, 250);
    EXPECT_EQ(dialog.m_nDurationPercent, 100);
}

// Paste Special: repetitions "0", "00" and "101" are refused, the arrows stay within 1..100, a
// start time that does not parse is refused and a valid one snaps to the grid when the field is
// left; OK pastes with what it shows, all into the view's track.
TEST_F(PianoRoll, PasteSpecialChecksItsFieldsAndPastes) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    Notes(1)[0]->Select();
    view->OnCmdMsg(CMidiPianoRoll::kCopy, CN_COMMAND, nullptr, nullptr);
    midi->SetPlayStartTick(2880);
    std::vector<std::string> shown;
    auto text = [&](HWND h, int id) {
        char buffer[32] = {};
        ::GetDlgItemText(h, id, buffer, sizeof buffer);
        shown.push_back(buffer);
    };
    auto arrow = [](HWND h, int bar, UINT code) {
        ::SendMessage(h, WM_VSCROLL, code, reinterpret_cast<LPARAM>(::GetDlgItem(h, bar)));
    };
    script.QueueDialog(ly::DialogAnswer(CMidiPasteDialog::kTemplate)
                           .Run([&](HWND h) {
                               text(h, 20993);
                               ::SetDlgItemText(h, 21001, "0");
                               text(h, 21001);
                               ::SetDlgItemText(h, 21001, "00");
                               text(h, 21001);
                               ::SetDlgItemText(h, 21001, "101");
                               text(h, 21001);
                               arrow(h, 21002, SB_LINEDOWN);
                               text(h, 21001);
                               ::SetDlgItemText(h, 21001, "100");
                               arrow(h, 21002, SB_LINEUP);
                               text(h, 21001);
                               ::SetDlgItemText(h, 21001, "2");
                               ::SetDlgItemText(h, 20993, "abc");
                               text(h, 20993);
                               ::SetDlgItemText(h, 20993, "8:1:50");
                               ::SendMessage(h, WM_COMMAND, MAKEWPARAM(20993, EN_KILLFOCUS),
                                             reinterpret_cast<LPARAM>(::GetDlgItem(h, 20993)));
                               text(h, 20993);
                           })
                           .Press(IDOK));
    view->OnCmdMsg(CMidiPianoRoll::kPasteSpecial, CN_COMMAND, nullptr, nullptr);
    const std::vector<std::string> expected = {"7:1:0000", "1", "1", "1", "1", "100", "7:1:0000", "8:1:0060"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(LastStepName(), CMidiClipboard::kUndoPaste);
    int pasted = 0;
    for (CMidiNote* n : Notes(1))
        if (n->GetKey() == 64 && n->GetWrittenTick() >= 3360) ++pasted;
    EXPECT_EQ(pasted, 2);
}

// The piano roll's commands are on the MIDI views' menu; Window > Piano Roll opens one without
// the chooser.
TEST_F(PianoRoll, WindowPianoRollOpensOneFromTheMenu) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(20753));
    for (UINT id :
         {CMidiPianoRoll::kCut, CMidiPianoRoll::kCopy, CMidiPianoRoll::kPaste, CMidiPianoRoll::kPasteSpecial,
          CMidiPianoRoll::kDelete, CMidiPianoRoll::kSelectAll, CMidiPianoRoll::kVelocityDuration,
          CMidiPianoRoll::kProgramChange, CMidiPianoRoll::kDeleteTrack, CMidiPianoRoll::kNextPage,
          CMidiPianoRoll::kPrevPage, CMidiPianoRoll::kRecord, UINT(CLyrano4Doc::kPianoRoll)})
        EXPECT_NE(ly::FindMenuWithCommand(menu.m_hMenu, id), nullptr) << id;
    std::vector<CView*> before;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
    doc->OnCmdMsg(CLyrano4Doc::kPianoRoll, CN_COMMAND, nullptr, nullptr);
    CMidiPianoRoll* view = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (CView* v = doc->GetNextView(pos); std::find(before.begin(), before.end(), v) == before.end())
            if (auto* roll = dynamic_cast<CMidiPianoRoll*>(v)) view = roll;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTrack(), part->GetTrack(1));
    // Next and Previous Page go through the tracks.
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiPianoRoll::kNextPage), TRUE);
    view->OnCmdMsg(CMidiPianoRoll::kNextPage, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetTrack(), part->GetTrack(2));
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiPianoRoll::kNextPage), FALSE);
    view->OnCmdMsg(CMidiPianoRoll::kPrevPage, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetTrack(), part->GetTrack(1));
}

// A note without length gets no bar, in the roll and in the lane, and hides none of the later
// notes of its bar; a right-button drag on the keyboard or in the ruler draws no note.
TEST_F(PianoRoll, ANoteWithoutLengthAndDrawingOutsideTheGrid) {
    doc = OpenMidiFile("short.mid", Song({{{0, 120, 60, 90}, {120, 120, 62, 90}, {240, 120, 64, 90}}}));
    ASSERT_NE(doc, nullptr);
    midi = doc->GetMidi();
    part = midi->GetPart(0);
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    const std::vector<CMidiNote*> notes = Notes(1);
    ASSERT_EQ(notes.size(), 3u);
    notes[1]->SetDurations(0, 0);
    view->Update(nullptr, 0, nullptr);
    EXPECT_EQ(FindEventRectForView(notes[1], view), nullptr);
    EXPECT_NE(FindEventRectForView(notes[2], view), nullptr);
    auto* lane = dynamic_cast<CMidiControllersView*>(
        dynamic_cast<CMidiFrame*>(view->GetParentFrame())->GetSplitter().GetPane(1, 0));
    ASSERT_NE(lane, nullptr);
    lane->Update(nullptr, 0, nullptr);
    EXPECT_EQ(lane->RowRects(0).front().GetChildren().size(), 2u);

    const std::size_t before = Steps();
    const int y = view->PointToPixel(0, (127 - 70) * 256 + 128).y;
    Drag(view, CPoint(10, y), CPoint(X(view, 600), y), true);
    Drag(view, CPoint(X(view, 500), view->GetTopBand() / 2), CPoint(X(view, 700), view->GetTopBand() / 2),
         true);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(Notes(1).size(), 3u);
}

// Program Change puts a program change at the play start (at 0 while none is set), one step, and
// the event dialog opens on it; its marker in the ruler is dragged to a later beat in one step.
TEST_F(PianoRoll, AProgramChangeIsInsertedAndItsMarkerDragged) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiTrackEvent* shown = nullptr;
    auto hooks = std::make_shared<MidiViewHooks>(*ly::GetMidiViewHooks());
    hooks->eventDialog = [&](CMidiTrackEvent& event, CMidiViewBase&) {
        shown = &event;
        return false;
    };
    ly::ScopedService<ly::MidiViewHooksService> dialogs(hooks);
    midi->SetPlayStartTick(-1);
    const std::size_t before = Steps();
    view->OnCmdMsg(CMidiPianoRoll::kProgramChange, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiPianoRoll::kUndoInsertEvent);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetStatusField(), kStatusProgramChange);
    EXPECT_EQ(shown->GetTick(), 0);
    EXPECT_EQ(shown->GetTrack(), view->GetTrack());
    // A second time the same event: nothing inserted.
    view->OnCmdMsg(CMidiPianoRoll::kProgramChange, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Steps(), before + 1);

    ASSERT_FALSE(view->GetProgramChangeStrip().empty());
    ASSERT_EQ(view->GetProgramChangeStrip().front().GetChildren().size(), 1u);
    // Just right of the keyboard: the marker at tick 0 has half its width there.
    const int x = X(view, 0) + 1;
    const int y = view->GetTopBand() / 2 + 2;
    view->HoverAt(CPoint(x, y));
    ASSERT_EQ(view->GetHoveredRect(), view->GetProgramChangeStrip().front().GetChildren().front().get());
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeInside);
    Drag(view, CPoint(x, y), CPoint(X(view, 240), y));
    EXPECT_EQ(shown->GetTick(), 240);
    EXPECT_EQ(LastStepName(), CMidiViewBase::kUndoNoteStart);
    EXPECT_EQ(Steps(), before + 2);
}

// The voice chooser offers the 16 channels of a track without staff; Delete Track takes the
// track away in one step and closes the window.
TEST_F(PianoRoll, TheChooserAndDeleteTrack) {
    CMidiPianoRoll* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetVoiceChooser().GetCount(), 16);
    EXPECT_EQ(view->GetVoiceChooser().GetCurSel(), 0);
    view->GetVoiceChooser().SetCurSel(5);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CMidiPianoRoll::kVoiceChooser, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(view->GetVoiceChooser().m_hWnd));
    EXPECT_EQ(view->GetVoice(), 5);
    const int tracks = part->GetTrackCount();
    ASSERT_EQ(lytest::CommandEnabled(*view, CMidiPianoRoll::kDeleteTrack), TRUE);
    const HWND window = view->GetParentFrame()->m_hWnd;
    view->OnCmdMsg(CMidiPianoRoll::kDeleteTrack, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(part->GetTrackCount(), tracks - 1);
    ly::PumpMessages();
    EXPECT_FALSE(::IsWindow(window));
}

}  // namespace piano_roll_test
