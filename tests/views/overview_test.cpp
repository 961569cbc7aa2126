// The overview on a format-1 song: Show Track 0, the row headers (select, piano roll, track
// properties), Delete Track, note drags in time and pitch with their undo steps, the clipboard's
// undo names, Snap to, and notes without length.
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
#include "midi/views/midi_overview.h"
#include "midi/views/midi_track_dialog.h"
#include "midi/views/piano_roll.h"
#include "operations/undo_list.h"
#include "platform/messages.h"
#include "tests/midi/smf_bytes.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace overview_test {

using viewstest::Song;

// 8 bars of 4/4 at 120 ticks per quarter. Track 1: a C4 tied from the middle of bar 1 to the
// middle of bar 3, a D4 and an E4 in bar 4, an F4 in bar 8. Track 2: two bass notes.
std::vector<std::uint8_t> TestSong() {
    return Song({{{240, 960, 60}, {1440, 240, 62}, {1680, 240, 64}, {3360, 120, 65}},
                 {{0, 480, 48}, {1920, 480, 50}}});
}

struct Overview : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;
    CMidiOverView* view = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.InstallMidiViewHooks();
        doc = OpenMidiBytes(TestSong());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
        view = Open(doc, part);
        ASSERT_NE(view, nullptr);
    }
    // An overview of PART at 2.5 ticks and two units a pixel.
    static CMidiOverView* Open(CLyrano4Doc* d, CMidiPart* p) {
        auto* v = dynamic_cast<CMidiOverView*>(d->OpenMidiView(CLyrano4Doc::kOverviewKind, p, nullptr));
        if (!v) return nullptr;
        v->GetParentFrame()->MoveWindow(0, 0, 1000, 700);
        ly::PumpMessages();
        v->SetScales(0.4, 0.5);
        v->UpdateWindow();
        return v;
    }
    // The note-ons of TRACK, the pieces of a tied note one by one.
    std::vector<CMidiNote*> Notes(int track) const {
        std::vector<CMidiNote*> notes;
        for (CMidiMeasure* m = part->GetTrack(track)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn) notes.push_back(n);
        return notes;
    }
    CRect Pixels(const CMidiNote* note) const {
        CMidiRect* rect = FindEventRectForView(note, view);
        if (!rect) return CRect(-100, -100, -100, -100);
        CRect model(*rect);
        model.OffsetRect(rect->GetParent()->left, rect->GetParent()->top);
        return view->RectToPixels(model);
    }
    // The middle of ROW's header.
    CPoint Header(int row) const {
        return CPoint(view->GetLeftBand() / 2,
                      view->PointToPixel(0, (row - view->GetFirstRow()) * CMidiOverView::kRowUnits + 128).y);
    }
    void Send(UINT message, CPoint p, WPARAM keys = 0) const {
        view->SendMessage(message, keys, MAKELPARAM(p.x, p.y));
    }
    // A press, a move and a release with the left button, the hover first.
    void Drag(CPoint from, CPoint to) const {
        view->HoverAt(from);
        Send(WM_LBUTTONDOWN, from, MK_LBUTTON);
        if (to != from) Send(WM_MOUSEMOVE, to, MK_LBUTTON);
        Send(WM_LBUTTONUP, to);
    }
    // TICK's client x.
    int X(std::int32_t tick) const { return view->PointToPixel(tick, 0).x; }
    std::size_t Steps() const { return doc->GetUndoList()->UndoCount(); }
    std::int32_t LastStepName() const {
        const CUndoList* list = doc->GetUndoList();
        return list->UndoCount() ? list->GetGroup(list->UndoCount() - 1)->GetNameId() : 0;
    }
    std::vector<CView*> Views() const {
        std::vector<CView*> views;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) views.push_back(doc->GetNextView(pos));
        return views;
    }
};

// A format-1 file hides its conductor row until Show Track 0; a format-0 file shows its single
// track as row 0 and offers no Show Track 0.
TEST_F(Overview, ShowTrack0) {
    EXPECT_EQ(view->GetFirstRow(), 1);
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiOverView::kShowTrack0), TRUE);
    EXPECT_FALSE(lytest::CommandMarked(*view, CMidiOverView::kShowTrack0));
    view->OnCmdMsg(CMidiOverView::kShowTrack0, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetFirstRow(), 0);
    EXPECT_EQ(view->GetRowsBuilt(), 3);
    EXPECT_TRUE(lytest::CommandMarked(*view, CMidiOverView::kShowTrack0));

    miditest::Bytes body{0,  0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0,    0x90, 60,
                         90, 0x83, 0x60, 0x80, 60,   0,    0,    0xFF, 0x2F, 0};
    const miditest::Bytes bytes = miditest::Cat({miditest::Header(0, 1, 120), miditest::Track(body)});
    const std::string path = (dir / "single.mid").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CLyrano4Doc* single = OpenScore(path);
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->GetMidi()->GetFileFormat(), 0);
    CMidiOverView* flat = Open(single, single->GetMidi()->GetPart(0));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetFirstRow(), 0);
    EXPECT_EQ(flat->GetRowsBuilt(), 1);
    EXPECT_EQ(lytest::CommandEnabled(*flat, CMidiOverView::kShowTrack0), FALSE);
    ASSERT_NE(
        FindEventRectForView(NoteCast(flat->RowRects(0).front().GetChildren().front()->GetEvent()), flat),
        nullptr);
}

// A click on a row header selects that track alone; Delete Track is offered for exactly one
// selected track and deletes it.
TEST_F(Overview, DeleteTrackWantsExactlyOneSelectedTrack) {
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiOverView::kDeleteTrack), FALSE);
    Send(WM_LBUTTONDOWN, Header(2), MK_LBUTTON);
    Send(WM_LBUTTONUP, Header(2));
    EXPECT_TRUE(part->GetTrack(2)->IsSelected());
    EXPECT_TRUE(Notes(2).front()->IsSelected());
    EXPECT_FALSE(part->GetTrack(1)->IsSelected());
    EXPECT_EQ(view->GetSingleSelectedTrack(), part->GetTrack(2));
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiOverView::kDeleteTrack), TRUE);
    part->GetTrack(1)->SelectAll(true);
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiOverView::kDeleteTrack), FALSE);
    Send(WM_LBUTTONDOWN, Header(2), MK_LBUTTON);
    Send(WM_LBUTTONUP, Header(2));
    EXPECT_FALSE(part->GetTrack(1)->IsSelected());
    CMidiTrack* melody = part->GetTrack(1);
    view->OnCmdMsg(CMidiOverView::kDeleteTrack, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(part->GetTrackCount(), 2);
    EXPECT_EQ(part->GetTrack(1), melody);
    EXPECT_EQ(view->GetRowsBuilt(), 1);
}

// A double click on a header opens a piano roll on that track; a right click its properties.
TEST_F(Overview, HeaderDoubleAndRightClicks) {
    const std::vector<CView*> before = Views();
    view->HoverAt(Header(2));
    Send(WM_LBUTTONDBLCLK, Header(2), MK_LBUTTON);
    CMidiPianoRoll* roll = nullptr;
    for (CView* v : Views())
        if (std::find(before.begin(), before.end(), v) == before.end() && !roll)
            roll = dynamic_cast<CMidiPianoRoll*>(v);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetTrack(), part->GetTrack(2));

    std::string name = "(none)";
    script.QueueDialog(ly::DialogAnswer(CMidiTrackDialog::kTemplate)
                           .Run([&](HWND h) {
                               char text[64] = {};
                               ::GetDlgItemText(h, CMidiTrackDialog::kName, text, sizeof text);
                               name = text;
                           })
                           .Press(IDCANCEL));
    Send(WM_RBUTTONDOWN, Header(1), MK_RBUTTON);
    Send(WM_RBUTTONUP, Header(1));
    EXPECT_EQ(name, part->GetTrack(1)->GetName());
    EXPECT_FALSE(script.HasDialog(std::to_string(CMidiTrackDialog::kTemplate)));
}

// Drags of a note: a start dragged past the end and an end dragged before the start stay where
// they were (and the note is selected); a moved note may go further right than its own length; a
// piece of a tied note drags the whole note from its head. Each change is one undo step.
TEST_F(Overview, DraggingNotesInTime) {
    const std::vector<CMidiNote*> notes = Notes(1);
    CMidiNote* d4 = notes[3];
    ASSERT_EQ(d4->GetKey(), 62);
    const CRect d = Pixels(d4);
    const int y = d.CenterPoint().y;
    const std::size_t steps = Steps();
    Drag(CPoint(d.left + 1, y), CPoint(X(1780), y));
    EXPECT_EQ(d4->GetTick(), 1440);
    EXPECT_EQ(d4->GetTiedDuration(kModePerformed), 240);
    EXPECT_TRUE(d4->IsSelected());
    EXPECT_EQ(midi->GetPlayStartTick(), 1440);
    Drag(CPoint(d.right - 1, y), CPoint(X(1340), y));
    EXPECT_EQ(d4->GetTiedDuration(kModePerformed), 240);
    EXPECT_EQ(Steps(), steps);

    // The end to 1800 (the eighth grid is 60 ticks).
    Drag(CPoint(d.right - 1, y), CPoint(X(1800), y));
    EXPECT_EQ(d4->GetTiedDuration(kModePerformed), 360);
    EXPECT_EQ(LastStepName(), CMidiViewBase::kUndoNoteDuration);
    ASSERT_TRUE(doc->GetUndoList()->Undo());

    // The body 600 ticks to the right: more than its own length.
    const CRect again = Pixels(d4);
    const CPoint middle(again.CenterPoint().x, y);
    Drag(middle, CPoint(middle.x + X(600) - X(0), y));
    CMidiNote* moved = nullptr;
    for (CMidiNote* n : Notes(1))
        if (n->GetKey() == 62) moved = n;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetTick(), 2040);
    EXPECT_EQ(moved->GetTiedDuration(kModePerformed), 240);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStepName(), CMidiViewBase::kUndoMoveNote);
    ASSERT_TRUE(doc->GetUndoList()->Undo());

    // The middle piece of the tied C4 moves the whole note.
    CMidiNote* head = notes[0];
    ASSERT_EQ(head->GetTiedNext(), notes[1]);
    const CRect piece = Pixels(notes[1]);
    Drag(piece.CenterPoint(), CPoint(piece.CenterPoint().x + X(120) - X(0), piece.CenterPoint().y));
    CMidiNote* c4 = Notes(1).front();
    EXPECT_EQ(c4->GetTick(), 360);
    EXPECT_EQ(c4->GetTiedDuration(kModePerformed), 960);
}

// Moving a note up by two key lines of its row changes its key in one undo step, and never by
// its top edge alone (the top edge moves the note, there is no velocity drag here).
TEST_F(Overview, DraggingANoteInPitch) {
    CMidiNote* d4 = Notes(1)[3];
    const CRect d = Pixels(d4);
    const CMidiOverView::RowKeys* keys = view->GetRowKeys(1);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->low, 58);
    EXPECT_EQ(keys->high, 74);
    EXPECT_DOUBLE_EQ(keys->scale, 16.0);
    view->HoverAt(CPoint(d.CenterPoint().x, d.top + 1));
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeInside);
    const CPoint middle = d.CenterPoint();
    EXPECT_EQ(view->KeyAt(1, middle.y), 62);
    const std::size_t steps = Steps();
    // 16 units a key at 2 units a pixel: 8 pixels a key.
    Drag(middle, CPoint(middle.x, middle.y - 16));
    CMidiNote* moved = nullptr;
    for (CMidiNote* n : Notes(1))
        if (n->GetTick() == 1440) moved = n;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetKey(), 64);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStepName(), CMidiViewBase::kUndoMoveNote);
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(Notes(1)[3]->GetKey(), 62);
}

// Cut and Delete are both undone as "Cut"; Snap to with a selection is one "Snap notes" step.
TEST_F(Overview, ClipboardAndSnapSteps) {
    static_cast<void>(app.m_pMidiClipboard);
    for (UINT command : {CMidiOverView::kCut, CMidiOverView::kDelete}) {
        SCOPED_TRACE(command);
        midi->DeselectAll(true);
        Notes(2).front()->Select();
        ASSERT_EQ(lytest::CommandEnabled(*view, command), TRUE);
        const std::size_t steps = Steps();
        view->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStepName(), 44183);
        EXPECT_EQ(Notes(2).size(), 1u);
        ASSERT_TRUE(doc->GetUndoList()->Undo());
        EXPECT_EQ(Notes(2).size(), 2u);
    }
    midi->DeselectAll(true);
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiOverView::kCut), FALSE);
    Notes(1).back()->Select();
    const std::size_t steps = Steps();
    view->OnCmdMsg(CMidiView::kFirstSnap + 1, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStepName(), 44198);
}

// A note without length gets no bar, and the later notes of its bar still do.
TEST_F(Overview, ANoteWithoutLengthIsSkipped) {
    miditest::Bytes conductor{0, 0xFF, 0x58, 4, 4, 2, 24, 8, 0x83, 0x60, 0xFF, 0x2F, 0};
    miditest::Bytes notes{0,  0x90, 60,   90,   0,  0x80, 60, 0,    0x60, 0x90,
                          64, 90,   0x60, 0x80, 64, 0,    0,  0xFF, 0x2F, 0};
    const miditest::Bytes bytes =
        miditest::Cat({miditest::Header(1, 2, 120), miditest::Track(conductor), miditest::Track(notes)});
    const std::string path = (dir / "short.mid").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CLyrano4Doc* other = OpenScore(path);
    ASSERT_NE(other, nullptr);
    CMidiTrack* track = other->GetMidi()->GetPart(0)->GetTrack(1);
    std::vector<CMidiNote*> found;
    for (CMidiTrackEvent* e : track->GetFirstMeasure()->GetEvents())
        if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn) found.push_back(n);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found[0]->GetDuration(kModePerformed), 0);
    CMidiOverView* shown = Open(other, other->GetMidi()->GetPart(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(FindEventRectForView(found[0], shown), nullptr);
    EXPECT_NE(FindEventRectForView(found[1], shown), nullptr);
}

}  // namespace overview_test
