// The controllers lane under the piano roll, and the frame's splitter: the lane's values in force
// per column, drawing velocities, tempo and controllers with the mouse (a stroke one undo step),
// the columns of several bars that refuse to be drawn in, and the rows of the splitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/controllers_view.h"
#include "midi/views/midi_frame.h"
#include "midi/views/piano_roll.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace controllers_view_test {

using viewstest::Song;

// 8 bars of 4/4 at 120 ticks per quarter and 120 beats per minute; track 1 a C major scale of
// quarters through bars 1 and 2, louder note by note.
std::vector<std::uint8_t> Scale() {
    std::vector<viewstest::SongNote> notes;
    const int keys[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i)
        notes.push_back({std::uint32_t(i * 120), 120, std::uint8_t(keys[i]), std::uint8_t(20 + 10 * i)});
    return Song({notes});
}

struct ControllersLane : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;
    CMidiPianoRoll* roll = nullptr;
    CMidiControllersView* lane = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        doc = OpenMidiBytes(Scale());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
        roll =
            dynamic_cast<CMidiPianoRoll*>(doc->OpenMidiView(CLyrano4Doc::kPianoRollKind, nullptr, nullptr));
        ASSERT_NE(roll, nullptr);
        roll->GetParentFrame()->MoveWindow(0, 0, 900, 640);
        ly::PumpMessages();
        lane = dynamic_cast<CMidiControllersView*>(Splitter().GetPane(1, 0));
        ASSERT_NE(lane, nullptr);
        roll->SetScaleX(0.5);
        lane->UpdateWindow();
    }
    CMidiSplitter& Splitter() { return dynamic_cast<CMidiFrame*>(roll->GetParentFrame())->GetSplitter(); }
    std::size_t Steps() const { return doc->GetUndoList()->UndoCount(); }
    std::int32_t LastStepName() const {
        const CUndoList* list = doc->GetUndoList();
        return list->UndoCount() ? list->GetGroup(list->UndoCount() - 1)->GetNameId() : 0;
    }
    // Client pixel of (TICK, lane Y) in the lane.
    CPoint At(std::int32_t tick, int y) const { return lane->PointToPixel(tick, y); }
    void Send(UINT message, CPoint p) {
        lane->HoverAt(p);
        lane->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
    // A stroke through POINTS (lane model points).
    void Stroke(const std::vector<CPoint>& points) {
        Send(WM_LBUTTONDOWN, At(points.front().x, points.front().y));
        for (std::size_t i = 1; i < points.size(); ++i) Send(WM_MOUSEMOVE, At(points[i].x, points[i].y));
        Send(WM_LBUTTONUP, At(points.back().x, points.back().y));
    }
    // The events of the conductor track (tempo lane) or of track 1 of a status and controller.
    std::vector<CMidiTrackEvent*> Events(int track, bool tempo, int controller = -1) {
        std::vector<CMidiTrackEvent*> found;
        for (CMidiMeasure* m = part->GetTrack(track)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (tempo ? e->IsMeta(kMetaTempo)
                          : e->GetStatusField() == kStatusController && e->GetSubType() == controller)
                    found.push_back(e);
        return found;
    }
};

// The piano roll opens with the velocity lane of its track under it, on the same time axis.
TEST_F(ControllersLane, ThePianoRollOpensWithTheVelocityLaneBelow) {
    EXPECT_EQ(Splitter().GetRowCount(), 2);
    EXPECT_EQ(Splitter().GetPane(0, 0), roll);
    EXPECT_EQ(lane->GetTrack(), roll->GetTrack());
    EXPECT_EQ(lane->GetLaneKind(), CMidiControllersView::kVelocityLane);
    EXPECT_DOUBLE_EQ(lane->GetScaleX(), roll->GetScaleX());
    EXPECT_EQ(lane->GetLeftBand(), roll->GetLeftBand());
    // One bar per note start, as high as its velocity.
    const CMidiMeasureRect& first = lane->RowRects(0).front();
    ASSERT_EQ(first.GetChildren().size(), 4u);
    EXPECT_EQ(*first.GetChildren()[1], CRect(119, 127 - 30, 121, 128));
    // The upper pane had 8/10 of the frame.
    int upper = 0, lower = 0, minimum = 0;
    Splitter().GetRowInfo(0, upper, minimum);
    Splitter().GetRowInfo(1, lower, minimum);
    EXPECT_NEAR(double(upper) / (upper + lower), 0.8, 0.03);
    EXPECT_EQ(CGrCtControllerCmb::EntryText(CGrCtControllerCmb::kTempo), CString("TEMPO"));
    EXPECT_EQ(CGrCtControllerCmb::EntryText(1), CString("  1 - Modulation"));
    EXPECT_EQ(CGrCtControllerCmb::EntryText(3), CString("  3"));
    EXPECT_EQ(lane->GetChooser().GetCount(), 129);
}

// A velocity stroke from low to high raises the velocities along its line, in one step.
TEST_F(ControllersLane, AVelocityStrokeFollowsItsLine) {
    const std::size_t before = Steps();
    Stroke({CPoint(0, 117), CPoint(470, 27)});
    // The line between the points as the lane reads them back from the mouse.
    const CPoint p = lane->PixelToPoint(At(0, 117).x, At(0, 117).y);
    const CPoint q = lane->PixelToPoint(At(470, 27).x, At(470, 27).y);
    const auto along = [&](std::int64_t tick) {
        return 127 - static_cast<int>(p.y + std::int64_t(q.y - p.y) * (tick - p.x) / (q.x - p.x));
    };
    std::vector<int> velocities;
    for (CMidiMeasure* m = roll->GetTrack()->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn)
                velocities.push_back(n->GetOnVelocity());
    ASSERT_GE(velocities.size(), 5u);
    EXPECT_EQ(velocities[0], along(0));
    EXPECT_EQ(velocities[1], along(120));
    EXPECT_EQ(velocities[3], along(360));
    EXPECT_GT(velocities[3], velocities[1]);
    EXPECT_EQ(velocities[4], 60);  // past the stroke
    ASSERT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiControllersView::kUndoVelocity);
}

// The tempo lane starts at 120 in the first column and carries each column's last tempo on over
// the columns without one; a press sets one tempo at its tick, dragging right from it removes
// the changes passed over, the pressed one included.
TEST_F(ControllersLane, TheTempoLaneCarriesTempoOverEmptyColumns) {
    {
        CEditTransaction& t = *doc->GetTransaction();
        ly::EditScope step(t, 0);
        InsertTempoEvent(t, part->GetTrack(0)->GetMeasureByIndex(2), 240, 60000000 / 90);
    }
    lane->SetLaneKind(CMidiControllersView::kTempoLane);
    const std::vector<std::int32_t> values = lane->GetLaneValues();
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(values[0], 120);
    EXPECT_EQ(values[1], 120);
    EXPECT_EQ(values[2], 90);
    EXPECT_EQ(values[4], 90);
    // The change in bar 3 is drawn from the column's start at the tempo before it.
    const auto& items = lane->RowRects(0)[2].GetChildren();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->left, 0);
    EXPECT_EQ(items[0]->right, 240);
    EXPECT_EQ(items[0]->top, CMidiControllersView::TempoToLaneY(120));

    // A press at bar 5, y of 200 bpm.
    const int y200 = CMidiControllersView::TempoToLaneY(200);
    const std::size_t before = Steps();
    Stroke({CPoint(1920 + 120, y200)});
    std::vector<CMidiTrackEvent*> tempos = Events(0, true);
    ASSERT_EQ(tempos.size(), 3u);
    EXPECT_EQ(tempos[2]->GetTick(), 2040);
    EXPECT_NEAR(static_cast<CMidiTempo*>(tempos[2])->GetBpm(), 200, 3);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiControllersView::kUndoTempo);
    // Pressed at bar 3's change and dragged right over it: both go.
    Stroke({CPoint(960 + 240, y200), CPoint(960 + 300, y200), CPoint(2100, y200)});
    tempos = Events(0, true);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0]->GetTick(), 0);
    EXPECT_EQ(Steps(), before + 2);
}

// Modulation is stored in its 14-bit form and shown as 7 bits; a Volume drawn at a Pan event's
// tick is a new event beside it; a column of two bars refuses to be drawn in.
TEST_F(ControllersLane, ControllerValuesAndTheColumnsThatRefuse) {
    lane->SetLaneKind(2);  // controller 1
    const std::size_t before = Steps();
    Stroke({CPoint(480, 27)});
    std::vector<CMidiTrackEvent*> modulation = Events(1, false, 1);
    ASSERT_EQ(modulation.size(), 1u);
    auto* m = static_cast<CMidiControlEvent*>(modulation[0]);
    // The value at the lane y the mouse gives back (about 100).
    const int value = 127 - lane->PixelToPoint(At(480, 27).x, At(480, 27).y).y;
    EXPECT_NEAR(value, 100, 1);
    EXPECT_EQ(m->GetValue(), value * 128);
    EXPECT_EQ(m->GetValue7(), value);
    EXPECT_EQ(m->GetTick(), 480);
    EXPECT_EQ(LastStepName(), CMidiControllersView::kUndoController);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(lane->GetLaneValues()[1], value);

    {
        CEditTransaction& t = *doc->GetTransaction();
        ly::EditScope step(t, 0);
        InsertControlEvent(t, part->GetTrack(1)->GetMeasureByIndex(3),
                           part->GetTrack(1)->GetDefaultInstrument(), 0, 10, 20);
    }
    lane->SetLaneKind(8);  // controller 7
    Stroke({CPoint(1440, 40)});
    ASSERT_EQ(Events(1, false, 7).size(), 1u);
    ASSERT_EQ(Events(1, false, 10).size(), 1u);
    EXPECT_EQ(static_cast<CMidiControlEvent*>(Events(1, false, 10)[0])->GetValue(), 20);

    part->GetSystemAt(5)->SetBarCount(2);
    lane->Update(nullptr, 0, nullptr);
    const std::size_t steps = Steps();
    lane->SetTempoAt(CPoint(2400 + 100, 60));
    lane->SetControllerAt(CPoint(2400 + 100, 60));
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Events(1, false, 7).size(), 1u);
}

// A fast stroke whose two points lie in different bars sets the notes of both bars under it.
TEST_F(ControllersLane, AStrokeOverTwoBarsSetsTheNotesOfBoth) {
    Stroke({CPoint(300, 100), CPoint(700, 100)});
    std::vector<int> velocities;
    for (CMidiMeasure* m = roll->GetTrack()->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn)
                velocities.push_back(n->GetOnVelocity());
    ASSERT_EQ(velocities.size(), 8u);
    const std::vector<int> outside = {velocities[0], velocities[1], velocities[2], velocities[6],
                                      velocities[7]};
    EXPECT_EQ(outside, (std::vector<int>{20, 30, 40, 80, 90}));
    EXPECT_NEAR(velocities[3], 27, 1);        // bar 1
    EXPECT_EQ(velocities[4], velocities[3]);  // bar 2
    EXPECT_EQ(velocities[5], velocities[3]);
}

// A lane closed down to its ruler keeps a vertical scale and draws without a value ruler.
TEST_F(ControllersLane, ALaneClosedToItsRulerStillDraws) {
    const double scale = lane->GetScaleY();
    CRect client;
    lane->GetClientRect(&client);
    lane->MoveWindow(0, 0, client.Width(), lane->GetTopBand());
    ly::PumpMessages();
    lane->GetClientRect(&client);
    ASSERT_LE(client.Height(), lane->GetTopBand());
    lane->Invalidate();
    lane->UpdateWindow();
    EXPECT_DOUBLE_EQ(lane->GetScaleY(), scale);
}

// With the times as played shown, a click in the lane selects instead of drawing.
TEST_F(ControllersLane, ActualPlaybackTimesDoNotDraw) {
    lane->SetLaneKind(2);
    lane->SetTimeMode(0);
    const std::size_t before = Steps();
    Stroke({CPoint(480, 27)});
    EXPECT_EQ(Steps(), before);
    EXPECT_TRUE(Events(1, false, 1).empty());
}

// Rows of 300 and 100 pixels resized to 800 become 600 and 200; a lower row below its minimum
// gets the minimum while both fit; rows without height take the first split.
TEST_F(ControllersLane, TheSplitterKeepsTheRowsRatio) {
    const struct {
        int h0, h1, m0, m1, total, lower;
    } rows[] = {{300, 100, 10, 10, 800, 200}, {300, 2, 10, 10, 800, 10}, {300, 2, 10, 10, 15, 0},
                {0, 0, 10, 10, 800, 160},     {300, 0, 10, 10, 800, 10}, {300, 0, 10, 10, 15, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(CMidiSplitter::LowerRowHeight(row.h0, row.h1, row.m0, row.m1, row.total), row.lower)
            << row.h0 << " " << row.h1 << " " << row.total;
}

// Closing either pane removes the lower one; a second split is refused; the split box opens a
// controllers view again whatever class it passes.
TEST_F(ControllersLane, ClosingEitherPaneRemovesTheLowerOne) {
    EXPECT_FALSE(Splitter().SplitRow(100));
    Splitter().DeleteRow(0);
    EXPECT_EQ(Splitter().GetRowCount(), 1);
    EXPECT_EQ(Splitter().GetPane(0, 0), roll);
    Splitter().DeleteRow(0);
    EXPECT_EQ(Splitter().GetRowCount(), 1);
    ASSERT_TRUE(Splitter().SplitRow(300));
    auto* again = dynamic_cast<CMidiControllersView*>(Splitter().GetPane(1, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTrack(), roll->GetTrack());
    EXPECT_EQ(again->GetScrollPosition().x, roll->GetScrollPosition().x);
}

}  // namespace controllers_view_test
