// The retained drawing of the graphical MIDI views: a tied note's pieces drawn as one outlined
// bar and lit together, highlight counts, the events' view maps, the repeat sign, moves of a
// measure rectangle, program-change markers and events that go away under their rectangles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "midi/model/midinote.h"
#include "midi/views/midi_measure_rect.h"
#include "midi/views/midi_overview.h"
#include "midi/views/midi_pch_rect.h"
#include "platform/gdi.h"
#include "tests/midi/midi_fixture.h"

namespace midi_rects_test {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr double kX = 0.1;   // a 480-tick bar is 48 pixels
constexpr double kY = 0.25;  // 256 row units are 64 pixels

// Four 4/4 bars of one track; a C4 from the middle of bar 0 to the middle of bar 2 (a chain of
// three tied notes), and an E4 in bar 3 right after a D4.
struct TiedNote {
    miditest::Document doc;
    CMidiPart* part = doc.MakePart(2, 4);
    CMidiTrack* track = part->GetTrack(1);
    CMidiOverView view;  // only its address and fonts: no window
    std::vector<CMidiMeasureRect> bars;
    std::vector<CMidiNote*> pieces;

    TiedNote() {
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        CMidiNote* head = InsertNoteEvent(direct, track->GetMeasureByIndex(0), nullptr, 240, 960, 60, 90);
        InsertNoteEvent(direct, track->GetMeasureByIndex(3), nullptr, 0, 240, 62, 90);
        InsertNoteEvent(direct, track->GetMeasureByIndex(3), nullptr, 240, 240, 64, 90);
        direct.End();
        for (CMidiNote* n = head; n; n = n->GetTiedNext()) pieces.push_back(n);
        for (int b = 0; b < 4; ++b) {
            bars.emplace_back(track->GetMeasureByIndex(b), &view);
            bars.back().SetRect(480 * b, 0, 480 * (b + 1), 256);
            bars.back().m_bOutlineChildren = true;
        }
        CMidiRect* previous = nullptr;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::int32_t from = i == 0 ? 240 : 0;
            previous =
                AddBar(static_cast<int>(i), pieces[i], from, from + pieces[i]->GetDuration(), previous);
        }
        for (CMidiTrackEvent* e : track->GetMeasureByIndex(3)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(e))
                AddBar(3, note, note->GetOffset(), note->GetOffset() + 240, nullptr);
    }
    // A rectangle of NOTE in bar BAR from tick FROM to TO, after PREVIOUS of its chain.
    CMidiRect* AddBar(int bar, CMidiNote* note, std::int32_t from, std::int32_t to, CMidiRect* previous) {
        auto rect = std::make_unique<CMidiRect>(note);
        rect->SetRect(from, 100, to, 140);
        rect->m_crColor = kBlue;
        if (previous) previous->SetNextPiece(rect.get());
        return bars[static_cast<std::size_t>(bar)].AddChild(std::move(rect));
    }
    CMidiRect* Rect(int piece) {
        return FindEventRectForView(pieces[static_cast<std::size_t>(piece)], &view);
    }
    // The four bars drawn at 0.1 and 0.25 on white.
    void Draw(CDC& dc) {
        ASSERT_TRUE(ly::CreateMemoryDC(dc, 200, 70, kWhite));
        for (CMidiMeasureRect& bar : bars) bar.Draw(&dc, kX, kY);
    }
};

// A 2-pixel frame line through (X, Y): across (ACROSS: a vertical line, else a horizontal one).
bool RedNear(CDC& dc, int x, int y, bool across) {
    for (int d = -1; d <= 1; ++d)
        if (dc.GetPixel(across ? x + d : x, across ? y : y + d) == kRed) return true;
    return false;
}

TEST(MidiRects, ATieOverThreeBarsIsOneOutlinedBarLitTogether) {
    TiedNote s;
    ASSERT_EQ(s.pieces.size(), 3u);
    for (CMidiNote* n : s.pieces) n->Select();
    CDC dc;
    s.Draw(dc);
    const int mid = 30;  // rows 25 to 35
    // No gap and no frame at the two joins (x 48 and 96)...
    for (int x : {46, 47, 48, 49, 95, 96, 97}) EXPECT_EQ(dc.GetPixel(x, mid), kBlue) << x;
    // ...one frame around the whole note: its left end, its right end, its top and bottom.
    EXPECT_TRUE(RedNear(dc, 24, mid, true));
    EXPECT_TRUE(RedNear(dc, 119, mid, true));
    for (int x : {30, 48, 70, 96, 110}) {
        EXPECT_TRUE(RedNear(dc, x, 25, false)) << x;
        EXPECT_TRUE(RedNear(dc, x, 35, false)) << x;
    }
    // Two notes of bar 3 one after the other do not touch.
    EXPECT_EQ(dc.GetPixel(166, mid), kBlue);
    EXPECT_NE(dc.GetPixel(167, mid), kBlue);
    EXPECT_EQ(dc.GetPixel(169, mid), kBlue);

    s.Rect(1)->Highlight(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Rect(i)->GetHighlightCount(), 1) << i;
    EXPECT_EQ(s.Rect(0)->ModelBounds(), CRect(240, 100, 1200, 140));
    CDC lit;
    s.Draw(lit);
    EXPECT_EQ(lit.GetPixel(70, mid), RGB(0, 255, 0));
}

TEST(MidiRects, AHighlightTurnedOffMoreOftenThanOnStaysAtZero) {
    TiedNote s;
    CMidiRect* rect = s.Rect(0);
    rect->Highlight(true);
    rect->Highlight(false);
    rect->Highlight(false);
    EXPECT_EQ(rect->GetHighlightCount(), 0);
    rect->Highlight(true);
    EXPECT_EQ(s.Rect(2)->GetHighlightCount(), 1);
}

TEST(MidiRects, ClearingLeavesNoEntryOfTheViewInAnyEvent) {
    TiedNote s;
    ASSERT_NE(s.Rect(0), nullptr);
    for (CMidiMeasureRect& bar : s.bars) bar.ClearChildren();
    for (CMidiTrackEvent* e : s.track->GetMeasureByIndex(3)->GetEvents())
        EXPECT_EQ(e->FindViewRect(&s.view), nullptr);
    for (CMidiNote* n : s.pieces) EXPECT_EQ(n->FindViewRect(&s.view), nullptr);
}

TEST(MidiRects, ARepeatedMeasureShowsOnlyTheRepeatSign) {
    TiedNote s;
    s.track->GetMeasureByIndex(3)->StoreRepeatLast(true);
    CDC dc;
    s.Draw(dc);
    int blue = 0, ink = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 146; x < 192; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            if (c == kBlue) ++blue;
            if (c != kWhite) ++ink;
        }
    EXPECT_EQ(blue, 0);
    EXPECT_GT(ink, 0);
}

// Rows grow by moving their rectangles: the children follow and know their new parent.
TEST(MidiRects, AMovedMeasureRectangleTakesItsChildren) {
    TiedNote s;
    std::vector<CMidiMeasureRect> moved;
    for (CMidiMeasureRect& bar : s.bars) moved.push_back(std::move(bar));
    for (CMidiMeasureRect& bar : s.bars) EXPECT_TRUE(bar.GetChildren().empty());
    for (CMidiMeasureRect& bar : moved)
        for (const auto& child : bar.GetChildren()) EXPECT_EQ(child->GetParent(), &bar);
    EXPECT_EQ(s.Rect(0)->ModelBounds(), CRect(240, 100, 1200, 140));
}

// A destroyed event leaves its rectangle without an event; clearing then skips it.
TEST(MidiRects, AnEventThatGoesLeavesItsRectangleEmpty) {
    TiedNote s;
    CMidiTrackEvent* e = s.track->GetMeasureByIndex(3)->GetEvents().front();
    CMidiRect* rect = FindEventRectForView(e, &s.view);
    ASSERT_NE(rect, nullptr);
    DestroyEvent(e);
    EXPECT_EQ(rect->GetEvent(), nullptr);
    CDC dc;
    s.Draw(dc);
    s.bars[3].ClearChildren();
}

TEST(MidiRects, AProgramChangeMarkerIsADownwardTriangle) {
    CMidiMeasureRect bar(nullptr, nullptr);
    bar.SetRect(480, 0, 960, 256);
    auto marker = std::make_unique<CMidiPChRect>(nullptr);
    marker->SetRect(100, 0, 100, 256);
    CMidiPChRect* pch = static_cast<CMidiPChRect*>(bar.AddChild(std::move(marker)));
    // At 0.1 and 0.25: the tip at (58, 64), the base from 26 to 90 at y 0.
    const struct {
        int x, y;
        bool hit;
    } rows[] = {{58, 0, true},  {58, 64, true}, {26, 0, true},   {90, 0, true},  {25, 0, false},
                {91, 0, false}, {40, 28, true}, {40, 29, false}, {58, 65, false}};
    for (const auto& row : rows)
        EXPECT_EQ(pch->HitTest(row.x, row.y, kX, kY), row.hit) << row.x << "," << row.y;
    EXPECT_EQ(pch->PixelBounds(kX, kY), CRect(26, 0, 90, 64));
}

}  // namespace midi_rects_test
