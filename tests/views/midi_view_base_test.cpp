// The graphical MIDI views' base in the program, on the overview of a MIDI file: scales and
// margins, zooming about a point, hovering a tied note, the hot zones of the edges, zoom clicks,
// a click that moves the play start, the track that is not editable, synchronised scrolling,
// selection by rectangle, playback hints, the commit of a drag and the file settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "midi/views/midi_overview.h"
#include "midi/views/midi_view_hooks.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace midi_view_base_test {

using viewstest::Song;
using viewstest::SongNote;

// The song of the tests: 8 bars of 4/4 at 120 ticks per quarter on three tracks; in track 1 a C4
// tied from the middle of bar 1 to the middle of bar 3, a D4 and an E4 in bar 4, an F4 in bar 8.
std::vector<std::uint8_t> TestSong() {
    return Song({{{240, 960, 60}, {1440, 240, 62}, {1680, 240, 64}, {3360, 120, 65}},
                 {{0, 480, 48}, {1920, 480, 50}},
                 {{960, 240, 72}}});
}

struct ViewBase : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        doc = OpenMidiBytes(TestSong());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
    }
    // A new overview of PART, 800 x 500 pixels.
    CMidiOverView* Open(CMidiPart* which = nullptr) {
        auto* view = dynamic_cast<CMidiOverView*>(
            doc->OpenMidiView(CLyrano4Doc::kOverviewKind, which ? which : part, nullptr));
        if (!view) return nullptr;
        view->GetParentFrame()->MoveWindow(0, 0, 820, 540);
        ly::PumpMessages();
        view->UpdateWindow();
        return view;
    }
    CMidiTrack* Track(int index) { return part->GetTrack(index); }
    // The notes of TRACK in order, the pieces of a tied note one by one.
    std::vector<CMidiNote*> Notes(int track) {
        std::vector<CMidiNote*> notes;
        for (CMidiMeasure* m = Track(track)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e)) notes.push_back(n);
        return notes;
    }
    // The middle of NOTE's bar in VIEW, in client pixels.
    static CPoint Middle(CMidiOverView* view, CMidiNote* note) {
        CMidiRect* rect = FindEventRectForView(note, view);
        if (!rect) return CPoint(-100, -100);
        CRect model(*rect);
        model.OffsetRect(rect->GetParent()->left, rect->GetParent()->top);
        return view->RectToPixels(model).CenterPoint();
    }
    static void Send(CWnd* view, UINT message, CPoint p) {
        view->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
    // A press, a move and a release at client points (the hover first, as the mouse brings it).
    static void Drag(CMidiOverView* view, CPoint from, CPoint to) {
        view->HoverAt(from);
        Send(view, WM_LBUTTONDOWN, from);
        Send(view, WM_MOUSEMOVE, to);
        Send(view, WM_LBUTTONUP, to);
    }
};

TEST_F(ViewBase, TheTiedNoteIsThreePiecesInTheOverview) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFirstRow(), 1);
    EXPECT_EQ(view->GetRowCount(), 4);
    EXPECT_EQ(view->GetRowsBuilt(), 3);
    const std::vector<CMidiNote*> notes = Notes(1);
    ASSERT_GE(notes.size(), 3u);
    ASSERT_EQ(notes[0]->GetTiedNext(), notes[1]);
    ASSERT_EQ(notes[1]->GetTiedNext(), notes[2]);
    CMidiRect* first = FindEventRectForView(notes[0], view);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNextPiece(), FindEventRectForView(notes[1], view));
    EXPECT_EQ(first->ModelBounds().left, 240);
    EXPECT_EQ(first->ModelBounds().right, 1200);
    // C4 to F4 use the keys from two below C4's octave to two above the next octave's C.
    const CMidiOverView::RowKeys* keys = view->GetRowKeys(1);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->low, 58);
    EXPECT_EQ(keys->high, 74);
}

TEST_F(ViewBase, ScalesStayInTheirRangesAndMarginsKeepFivePixels) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    const struct {
        double x, y, expectedX, expectedY;
    } rows[] = {{0.001, 0.01, 0.01, 0.1}, {1000, 1000, 400, 100}, {0.5, 2, 0.5, 2}};
    for (const auto& row : rows) {
        view->SetScales(row.x, row.y);
        EXPECT_DOUBLE_EQ(view->GetScaleX(), row.expectedX);
        EXPECT_DOUBLE_EQ(view->GetScaleY(), row.expectedY);
    }
    for (int asked : {2, -10, 0}) {
        view->SetRulerHeight(asked);
        view->SetHeaderWidth(asked);
        EXPECT_EQ(view->GetTopBand(), 5);
        EXPECT_EQ(view->GetLeftBand(), 5);
    }
    view->SetRulerHeight(30);
    EXPECT_EQ(view->GetTopBand(), 30);
    // Half the height for the first row: the row scale halves.
    view->SetScales(0.25, 0.5);
    view->ResizeRow(view->GetFirstRow(), 128);
    EXPECT_DOUBLE_EQ(view->GetScaleY(), 0.25);
}

TEST_F(ViewBase, ZoomAboutBringsThePointToTheMiddleOfTheDataArea) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPoint pixel(400, 116);
    const CPoint model = view->PixelToPoint(pixel.x, pixel.y);
    view->ZoomAbout(1.0, 2.0, pixel.x, pixel.y);
    EXPECT_DOUBLE_EQ(view->GetScaleX(), 1.0);
    EXPECT_DOUBLE_EQ(view->GetScaleY(), 2.0);
    const CRect data = view->GetDataArea();
    const CPoint now = view->PointToPixel(model.x, model.y);
    EXPECT_LE(std::abs(now.x - (data.left + data.Width() / 2)), 1);
    EXPECT_LE(std::abs(now.y - (data.top + data.Height() / 2)), 1);
}

// Hovering any piece of the tied note lights all three and shows the note; only the outer ends
// of the note resize it.
TEST_F(ViewBase, HoveringAPieceLightsTheWholeTiedNote) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    view->SetScales(1.0, 1.0);
    const std::vector<CMidiNote*> notes = Notes(1);
    view->HoverAt(Middle(view, notes[1]));
    ASSERT_EQ(view->GetHoveredRect(), FindEventRectForView(notes[1], view));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FindEventRectForView(notes[static_cast<std::size_t>(i)], view)->GetHighlightCount(), 1);
    EXPECT_EQ(view->GetTipText(), CString(notes[1]->GetCaption()));
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeInside);

    // The left end of the middle piece joins the first: it moves the whole note.
    CMidiRect* middle = FindEventRectForView(notes[1], view);
    const CPoint join = view->PointToPixel(middle->GetParent()->left,
                                           middle->GetParent()->top + (middle->top + middle->bottom) / 2);
    view->HoverAt(CPoint(join.x + 1, join.y));
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeInside);
    // The note's own start resizes it.
    CMidiRect* first = FindEventRectForView(notes[0], view);
    const CPoint start = view->PointToPixel(first->GetParent()->left + first->left,
                                            first->GetParent()->top + (first->top + first->bottom) / 2);
    view->HoverAt(CPoint(start.x + 1, start.y));
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeLeft);
    // Away from the note: nothing lit.
    view->HoverAt(CPoint(view->GetDataArea().right - 5, view->GetDataArea().bottom - 5));
    EXPECT_EQ(view->GetHoveredRect(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FindEventRectForView(notes[static_cast<std::size_t>(i)], view)->GetHighlightCount(), 0);
}

// Notes of a track that is not editable (the automatic drum track) get no edit cursor.
TEST_F(ViewBase, NotesOfATrackThatIsNotEditableGetNoEditCursor) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    view->SetScales(1.0, 1.0);
    CMidiNote* bass = Notes(2).front();
    view->HoverAt(Middle(view, bass));
    EXPECT_EQ(view->GetHoverEdge(), CMidiViewBase::kEdgeInside);
    Track(2)->SetEditable(false);
    view->HoverAt(Middle(view, bass));
    EXPECT_EQ(view->GetHoveredRect(), FindEventRectForView(bass, view));
    EXPECT_EQ(view->GetHoverEdge(), 0);
    Track(2)->SetEditable(true);
}

// Each edge takes the mouse from 2 pixels before it to 1 pixel after it.
TEST_F(ViewBase, EdgeHotZonesAreFourPixelsWide) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    const int T = view->GetTopBand();
    const int L = view->GetLeftBand();
    const int rowBottom = T + static_cast<int>(256 * view->GetScaleY());
    const int barRight = L + static_cast<int>(480 * view->GetScaleX());
    for (int d = -3; d <= 2; ++d) {
        const bool inside = d >= -2 && d <= 1;
        SCOPED_TRACE(d);
        view->HoverAt(CPoint(300, T + d));  // the ruler's lower edge
        EXPECT_EQ(view->GetHorzEdgeDrag(), inside ? 0 : -1);
        view->HoverAt(CPoint(L + d, 300));  // the header's right edge
        EXPECT_EQ(view->GetVertEdgeDrag(), inside ? 0 : -1);
        view->HoverAt(CPoint(20, rowBottom + d));  // the first row's lower edge
        EXPECT_EQ(view->GetHorzEdgeDrag(), inside ? 1 : -1);
        view->HoverAt(CPoint(barRight + d, 5));  // the first bar's right edge
        EXPECT_EQ(view->GetVertEdgeDrag(), inside ? 1 : -1);
    }
}

// In zoom mode a rectangle of 5 pixels or less is a click: ×1.5 about it; in the ruler only the
// time scale changes.
TEST_F(ViewBase, ATinyZoomRectangleZoomsByOneAndAHalf) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_ZOOM);
    Drag(view, CPoint(300, 100), CPoint(303, 104));
    EXPECT_DOUBLE_EQ(view->GetScaleX(), 0.25 * 1.5);
    EXPECT_DOUBLE_EQ(view->GetScaleY(), 0.25 * 1.5);
    Drag(view, CPoint(300, 8), CPoint(300, 8));
    EXPECT_DOUBLE_EQ(view->GetScaleX(), 0.25 * 1.5 * 1.5);
    EXPECT_DOUBLE_EQ(view->GetScaleY(), 0.25 * 1.5);
    // A larger rectangle fills the data area with what it holds.
    Drag(view, CPoint(100, 50), CPoint(300, 150));
    EXPECT_GT(view->GetScaleX(), 0.25 * 1.5 * 1.5);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
}

// A click in the ruler moves the play start to the snapped tick under it and clears the selection.
TEST_F(ViewBase, AClickMovesThePlayStartToTheSnappedTickAndClearsTheSelection) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetSnapTicks(), 60);
    CMidiNote* note = Notes(1)[3];
    note->Select();
    const CPoint at = view->PointToPixel(132, 0);
    Drag(view, CPoint(at.x, 5), CPoint(at.x, 5));
    EXPECT_EQ(midi->GetPlayStartTick(), 120);
    EXPECT_FALSE(note->IsSelected());
}

// A rectangle over the notes of bar 4 selects them and puts the play start on the first.
TEST_F(ViewBase, ARubberBandSelectsTheNotesInsideAndMovesThePlayStart) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    view->SetScales(0.25, 1.0);
    const std::vector<CMidiNote*> notes = Notes(1);
    const CPoint d4 = Middle(view, notes[3]);
    const CPoint e4 = Middle(view, notes[4]);
    Drag(view, CPoint(d4.x - 3, d4.y + 30), CPoint(e4.x + 3, e4.y - 30));
    EXPECT_TRUE(notes[3]->IsSelected());
    EXPECT_TRUE(notes[4]->IsSelected());
    EXPECT_FALSE(notes[0]->IsSelected());
    EXPECT_FALSE(notes[5]->IsSelected());
    EXPECT_EQ(midi->GetPlayStartTick(), 1440);
}

// With Synchronize on, scrolling one view brings the other views of its part to the same tick;
// a view of another part stays.
TEST_F(ViewBase, SynchronizeScrollsTheViewsOfTheSamePartOnly) {
    CMidiPart* other = midi->CreatePart(1);
    for (int bar = 0; bar < 8; ++bar) other->AppendSystem(true);
    CMidiOverView* a = Open();
    CMidiOverView* b = Open();
    CMidiOverView* c = Open(other);
    ASSERT_TRUE(a && b && c);
    for (CMidiOverView* view : {a, b, c}) view->SetScales(1.0, 0.25);
    a->OnCmdMsg(CMidiView::kSynchronize, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(lytest::CommandMarked(*a, CMidiView::kSynchronize));
    a->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1000), 0);
    const std::int32_t tick = a->PixelToPoint(a->GetLeftBand(), 0).x;
    EXPECT_GT(tick, 0);
    EXPECT_EQ(b->PixelToPoint(b->GetLeftBand(), 0).x, tick);
    EXPECT_EQ(c->GetScrollPosition().x, 0);
    // Off again: the views keep to themselves.
    a->OnCmdMsg(CMidiView::kSynchronize, CN_COMMAND, nullptr, nullptr);
    a->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
    EXPECT_EQ(b->PixelToPoint(b->GetLeftBand(), 0).x, tick);
}

// A drag outside the data area scrolls half the distance, never past the scroll limits.
TEST_F(ViewBase, DragScrollingStopsAtTheScrollLimits) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    view->SetScales(1.0, 1.0);
    const CRect data = view->GetDataArea();
    const int limitX = view->GetScrollLimit(SB_HORZ);
    ASSERT_GT(limitX, 100);
    EXPECT_EQ(view->GetAutoScroll(data.left - 40, 100), CSize(0, 0));  // already at the left
    EXPECT_EQ(view->GetAutoScroll(data.right + 40, 100), CSize(20, 0));
    EXPECT_EQ(view->GetAutoScroll(data.left + 10, data.bottom + 9), CSize(0, 4));
    view->ScrollToPosition(limitX - 5, 0);
    EXPECT_EQ(view->GetAutoScroll(data.right + 40, 100), CSize(5, 0));
    view->ScrollToPosition(limitX, 0);
    EXPECT_EQ(view->GetAutoScroll(data.right + 40, 100), CSize(0, 0));
    EXPECT_EQ(view->GetAutoScroll(data.left - 40, 100), CSize(-20, 0));
    EXPECT_EQ(view->GetAutoScroll(data.left + 10, data.top + 10), CSize(0, 0));  // inside
}

// When the part shown goes, the view shows the next part (the previous one at the end).
TEST_F(ViewBase, AViewWhosePartIsRemovedShowsAnother) {
    CMidiPart* second = midi->CreatePart(1);
    second->AppendSystem(true);
    CMidiOverView* view = Open(second);
    ASSERT_NE(view, nullptr);
    midi->RemovePart(second, true);
    EXPECT_EQ(view->GetPart(), part);
    EXPECT_GT(view->GetRowsBuilt(), 0);
}

// A sounding note lights its bar; the play cursor follows playback and goes when it stops.
TEST_F(ViewBase, PlaybackHintsLightNotesAndMoveThePlayCursor) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiNote* note = Notes(1)[3];
    CPlayHighlight on(MidiPosition{nullptr, note, 1}, true);
    doc->UpdateMidiViews(kHintPlayHighlight, &on);
    EXPECT_EQ(FindEventRectForView(note, view)->GetHighlightCount(), 1);
    CPlayHighlight off(MidiPosition{nullptr, note, 1}, false);
    doc->UpdateMidiViews(kHintPlayHighlight, &off);
    EXPECT_EQ(FindEventRectForView(note, view)->GetHighlightCount(), 0);

    CPlayTimeHint time(midi, {960}, 960, true, false, true);
    doc->UpdateMidiViews(kHintPlayTime, &time);
    EXPECT_EQ(view->GetPlayCursorTick(), 960);
    doc->UpdateMidiViews(13, nullptr);
    EXPECT_EQ(view->GetPlayCursorTick(), -1);
}

// A dragged start keeps the note's end; the drag is one undo step.
TEST_F(ViewBase, ADraggedStartKeepsTheEndInOneUndoStep) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    CMidiNote* d4 = Notes(1)[3];
    CEditTransaction& t = *doc->GetTransaction();
    t.Begin(CMidiViewBase::kUndoNoteStart);
    EXPECT_TRUE(view->ApplyEventEdit(d4, CMidiViewBase::kUndoNoteStart, 1500));
    t.End();
    EXPECT_EQ(d4->GetTick(), 1500);
    EXPECT_EQ(d4->GetTick() + d4->GetTiedDuration(kModePerformed), 1680);
    t.Begin(CMidiViewBase::kUndoNoteStart);
    EXPECT_FALSE(view->ApplyEventEdit(d4, CMidiViewBase::kUndoNoteStart, 1500));
    t.End();
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(d4->GetTick(), 1440);
    EXPECT_EQ(d4->GetTiedDuration(kModePerformed), 240);
}

// File Settings in one undo step; a time base that is no whole number from 1 to 32767 is left out.
TEST_F(ViewBase, FileSettingsApplyInOneStepAndIgnoreABadTimeBase) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    const struct {
        const char* timeBase;
        std::int32_t expected;
    } rows[] = {{"abc", 120}, {"0", 120}, {"40000", 120}, {"", 120}, {" 96 ", 96}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timeBase);
        MidiFileSettings values;
        values.numerator = 3;
        values.denominator = 4;
        values.tempo = 100;
        values.timeBase = row.timeBase;
        const std::size_t steps = doc->GetUndoList()->UndoCount();
        view->ApplyFileSettings(nullptr, values);
        EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
        EXPECT_EQ(midi->GetTicksPerQuarter(), row.expected);
        EXPECT_EQ(part->GetFirstSystem()->GetNumerator(), 3);
        ASSERT_TRUE(doc->GetUndoList()->Undo());
        EXPECT_EQ(part->GetFirstSystem()->GetNumerator(), 4);
        EXPECT_EQ(midi->GetTicksPerQuarter(), 120);
    }
}

// Double clicks open the dialogs through their hooks: the corner the file settings, a note its
// event dialog (not for a track that is not editable), the ruler the settings of the bar under it,
// applied as one "Change key signature" step.
TEST_F(ViewBase, DoubleClicksOpenTheirDialogs) {
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    view->SetScales(1.0, 1.0);
    int fileDialogs = 0;
    std::vector<CMidiTrackEvent*> eventDialogs;
    std::vector<CMidiSystem*> columns;
    auto hooks = std::make_shared<MidiViewHooks>();
    hooks->fileSettings = [&](CMidiPart&, CMidiTrack*, CWnd*, MidiFileSettings&) {
        ++fileDialogs;
        return false;
    };
    hooks->eventDialog = [&](CMidiTrackEvent& event, CMidiViewBase&) {
        eventDialogs.push_back(&event);
        return true;
    };
    hooks->systemSettings = [&](CMidiSystem& column, CMidiViewBase&, MidiSystemSettings& values) {
        columns.push_back(&column);
        values.numerator = 3;
        values.denominator = 4;
        values.keySharps = 2;
        return true;
    };
    ly::ScopedService<ly::MidiViewHooksService> scope(hooks);
    auto doubleClick = [&](CPoint p) {
        view->HoverAt(p);
        view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    };
    doubleClick(CPoint(10, 5));
    EXPECT_EQ(fileDialogs, 1);
    CMidiNote* d4 = Notes(1)[3];
    doubleClick(Middle(view, d4));
    EXPECT_EQ(eventDialogs, std::vector<CMidiTrackEvent*>{d4});
    Track(1)->SetEditable(false);
    view->Update(nullptr, 0, nullptr);
    doubleClick(Middle(view, d4));
    EXPECT_EQ(eventDialogs.size(), 1u);
    Track(1)->SetEditable(true);
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    doubleClick(CPoint(view->PointToPixel(480 + 100, 0).x, 5));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0], part->GetSystemAt(1));
    EXPECT_EQ(part->GetSystemAt(1)->GetNumerator(), 3);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
}

// The graphical views' commands are on the MIDI views' menu, enabled in an overview, with their
// keys; Undo in the view takes the last step back through the shell.
TEST_F(ViewBase, TheViewCommandsAreOnTheMenuAndWork) {
    app.InstallMidiViewHooks();
    CMidiOverView* view = Open();
    ASSERT_NE(view, nullptr);
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(20753));
    for (UINT id : {57643u, 57644u, 22458u, 22418u, 375u, 22400u, 33216u, 32924u})
        EXPECT_NE(ly::FindMenuWithCommand(menu.m_hMenu, id), nullptr) << id;
    for (UINT id = CMidiView::kFirstSnap; id <= CMidiView::kLastSnap; ++id) {
        EXPECT_NE(ly::FindMenuWithCommand(menu.m_hMenu, id), nullptr) << id;
        EXPECT_EQ(lytest::CommandMarked(*view, id), id == CMidiView::kSnapEighth) << id;
    }
    HACCEL table = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(20753));
    ASSERT_NE(table, nullptr);
    std::vector<ACCEL> entries(std::size_t(::CopyAcceleratorTable(table, nullptr, 0)));
    ::CopyAcceleratorTable(table, entries.data(), int(entries.size()));
    ::DestroyAcceleratorTable(table);
    for (const auto& [key, command] : {std::pair{'Z', 57643u}, std::pair{'Y', 57644u}, std::pair{'Q', 375u}})
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const ACCEL& a) {
            return a.key == key && (a.fVirt & FCONTROL) && a.cmd == command;
        })) << command;

    EXPECT_FALSE(lytest::CommandEnabled(*view, CMidiViewBase::kUndo));
    MidiFileSettings values;
    values.numerator = 6;
    values.denominator = 8;
    view->ApplyFileSettings(nullptr, values);
    ASSERT_EQ(part->GetFirstSystem()->GetNumerator(), 6);
    EXPECT_TRUE(lytest::CommandEnabled(*view, CMidiViewBase::kUndo));
    view->OnCmdMsg(CMidiViewBase::kUndo, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(part->GetFirstSystem()->GetNumerator(), 4);
    EXPECT_TRUE(lytest::CommandEnabled(*view, CMidiViewBase::kRedo));
    // Shuttle on and off, Show Actual Playback greyed for a document that is only a MIDI file.
    view->OnCmdMsg(CMidiViewBase::kShuttle, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(lytest::CommandMarked(*view, CMidiViewBase::kShuttle));
    view->OnCmdMsg(CMidiViewBase::kShuttle, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(CMidiViewBase::IsShuttleOn());
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiView::kShowActualPlayback), FALSE);
}

// In a score document a shortened note is carried into the notation of its bar, all in one undo
// step that gives back both.
struct ScoreOverview : lytest::FramedApp {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        ly::InstallScoreMidiRenderer();
    }
};

TEST_F(ScoreOverview, AShortenedNoteRewritesItsBarInOneUndoStep) {
    lytest::ChordDoc made;
    ASSERT_TRUE(made.Prepare());
    const std::string path = (dir / "chords.enf").string();
    ASSERT_TRUE(made.WriteScoreFile(path));
    CLyrano4Doc* doc = OpenScore(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->GetMidi()->GetPartCount(), 0);
    CMidiPart* part = doc->GetMidi()->GetPart(0);
    auto* view = dynamic_cast<CMidiOverView*>(doc->OpenMidiView(CLyrano4Doc::kOverviewKind, part, nullptr));
    ASSERT_NE(view, nullptr);
    CMidiMeasure* measure = part->GetTrack(1)->GetFirstMeasure();
    auto firstNote = [&] {
        for (CMidiTrackEvent* e : measure->GetEvents())
            if (auto* n = dynamic_cast<CMidiNote*>(e)) return n;
        return static_cast<CMidiNote*>(nullptr);
    };
    ASSERT_NE(firstNote(), nullptr);
    const std::int32_t start = firstNote()->GetWrittenTick();
    const std::int32_t length = firstNote()->GetDuration(kModeWritten);
    const CMeasure* bar = doc->GetScore()->GetPart(0)->GetGrid()->GetSystem(0)->GetMeasure(0);
    const std::vector<CMeasureChunk*> before(bar->GetChunks().begin(), bar->GetChunks().end());
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    CEditTransaction& t = *doc->GetTransaction();
    t.Begin(CMidiViewBase::kUndoNoteDuration);
    EXPECT_TRUE(view->ApplyEventEdit(firstNote(), CMidiViewBase::kUndoNoteDuration, start + length / 2));
    t.End();
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
    EXPECT_EQ(firstNote()->GetDuration(kModeWritten), length / 2);
    EXPECT_NE(std::vector<CMeasureChunk*>(bar->GetChunks().begin(), bar->GetChunks().end()), before);
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(firstNote()->GetWrittenTick(), start);
    EXPECT_EQ(firstNote()->GetDuration(kModeWritten), length);
}

}  // namespace midi_view_base_test
