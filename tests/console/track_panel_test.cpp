// The console's track panel and its rows on a MIDI song: one row per instrument in bands per
// track, the track numbers, and what the rows' controls change (name, channel, volume, mute and
// solo), as undo steps where they should be.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "midi/console/console_track_row.h"
#include "midi/console/track_panel.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/undo_list.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "score/midi_instrument.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"
#include "tests/views/views_fixture.h"

namespace track_panel_test {

// Runs a console panel against a small generated song and checks that the controls, the MIDI model
// and the undo list agree after each simulated user action. A test calls Open first, because the
// panel is built on the document's MIDI model, then MakePanel, which gives the panel a plain frame
// window as its parent. Command and Scroll send the Windows messages that a row's controls would
// send, so a change takes the panel's own message handling to the row. SendMessage returns only
// after the message is handled, so results can be checked on the next line.
struct TrackPanel : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CFrameWnd* host = nullptr;
    std::unique_ptr<CTrPlDlg> panel;

    // The ASSERT macros need a function returning void, so the results are left in the fixture's
    // fields.
    void Open(int tracks) {
        std::vector<std::vector<viewstest::SongNote>> notes;
        // The first note's last value differs by track: three tracks get 60, 61 and 62. The second
        // note is the same in each.
        for (int t = 0; t < tracks; ++t) notes.push_back({{0, 240, std::uint8_t(60 + t)}, {480, 240, 62}});
        doc = OpenMidiBytes(viewstest::Song(notes, 4));
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        ASSERT_NE(midi, nullptr);
    }
    void MakePanel() {
        host = new CFrameWnd;  // deletes itself with its window
        ASSERT_TRUE(host->Create(nullptr, "Console", WS_OVERLAPPEDWINDOW, CRect(50, 50, 850, 450)));
        panel = std::make_unique<CTrPlDlg>(midi, host);
        ASSERT_TRUE(panel->Create(host));
    }
    // The panel goes first, while its parent window and the song still exist. Destroying the host
    // first would take the child window away under the panel object. The host is null when a test
    // ends before MakePanel.
    void TearDown() override {
        panel.reset();
        if (host) host->DestroyWindow();
        lytest::FramedApp::TearDown();
    }
    CString Text(CWnd& wnd) {
        CString text;
        wnd.GetWindowText(text);
        return text;
    }
    // The panel hears a control of row ROW: a command with CODE.
    void Command(int row, int field, UINT code) {
        // The control's id is the row's first id plus the field, so field 3 of row 1 is 21215 + 3
        // = 21218. WM_COMMAND carries the id in the low word, the notification code in the high
        // word and the control's handle in LPARAM.
        CConsoleTrackRow* r = panel->GetRow(row);
        CWnd* control = r->GetFieldControl(field);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(r->GetFirstId() + field, code),
                           reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
    }
    void Scroll(int row, int field, UINT code, int pos) {
        // The handle in LPARAM marks the message as coming from a scroll bar control, not from the
        // panel's own scroll bar. POS matters for the thumb codes only; the callers pass 0 with
        // the others.
        CConsoleTrackRow* r = panel->GetRow(row);
        panel->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos),
                           reinterpret_cast<LPARAM>(r->GetFieldControl(field)->GetSafeHwnd()));
    }
};

TEST_F(TrackPanel, OneRowPerInstrumentWithIdsFifteenApart) {
    Open(2);
    MakePanel();
    ASSERT_EQ(panel->GetRowCount(), 2);
    EXPECT_EQ(panel->GetRow(0)->GetFirstId(), 21200u);
    EXPECT_EQ(panel->GetRow(1)->GetFirstId(), 21215u);
    // One past the last id in use: 21200 + 2 * 15.
    EXPECT_EQ(panel->GetEndId(), 21230u);
    int row = -1, field = -1;
    // 21229 is 29 past the first id, and 29 = 1 * 15 + 14: row 1, field 14.
    EXPECT_TRUE(panel->RowOfId(21229, row, field));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(field, 14);
    EXPECT_FALSE(panel->RowOfId(21230, row, field));  // the end of the range is no row's
    EXPECT_EQ(panel->GetRow(0)->GetInstrument()->GetChannel(), 0);
    EXPECT_EQ(panel->GetRow(1)->GetInstrument()->GetChannel(), 1);
    EXPECT_EQ(panel->GetRow(1)->GetRect().top - panel->GetRow(0)->GetRect().top, panel->GetPitch());
    // the template's columns are gone; the rows' controls took their ids
    EXPECT_EQ(panel->GetDlgItem(21203)->GetSafeHwnd(), panel->GetRow(0)->m_name.GetSafeHwnd());
}

// Two tracks: a light band, a dark band, and the light brush below.
TEST_F(TrackPanel, TracksAlternateBandsAndTheRestIsTheOtherBrush) {
    Open(2);
    MakePanel();
    panel->ShowWindow(SW_SHOW);
    panel->UpdateWindow();
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 800, 400));
    // WM_ERASEBKGND takes its device context in WPARAM, so the bands are painted into memory and
    // the pixels read below don't depend on what the screen shows.
    panel->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    EXPECT_EQ(panel->GetRow(0)->GetBandBrush(), panel->GetLightBrush());
    EXPECT_EQ(panel->GetRow(1)->GetBandBrush(), panel->GetDarkBrush());
    // button face + 10 and - 5 in each channel
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The cap matters because RGB keeps only the low byte of a channel: a face value of 250 must
    // give 255, where 260 would wrap to 4.
    const COLORREF light = RGB(std::min(255, GetRValue(face) + 10), std::min(255, GetGValue(face) + 10),
                               std::min(255, GetBValue(face) + 10));
    const COLORREF dark = RGB(GetRValue(face) - 5, GetGValue(face) - 5, GetBValue(face) - 5);
    EXPECT_EQ(panel->GetLightColor(), light);
    EXPECT_EQ(panel->GetDarkColor(), dark);
    const int below = panel->GetRow(1)->GetRect().bottom + 10;
    EXPECT_EQ(dc.GetPixel(5, panel->GetRow(0)->GetRect().top + 2), light);
    EXPECT_EQ(dc.GetPixel(5, panel->GetRow(1)->GetRect().top + 2), dark);
    EXPECT_EQ(dc.GetPixel(5, below), light);
    panel->Invalidate();
    panel->UpdateWindow();
    EXPECT_TRUE(
        ly::SaveWindowPicture(panel->m_hWnd, (lytest::OutputDir() / "console-track-panel.png").string()));
}

// With one or two parts the number is the track's index in its part; with three, part:track.
TEST_F(TrackPanel, RowsNumberTracksByPartOnlyWithThreeParts) {
    Open(2);
    MakePanel();
    CMidiPart* part = midi->GetPart(0);
    const int first = part->GetTrackIndex(panel->GetRow(0)->GetTrack());
    EXPECT_EQ(Text(panel->GetRow(0)->m_number), CString(std::to_string(first)));
    ASSERT_NE(midi->CreatePart(1), nullptr);
    panel->GetRow(0)->RefreshFields(0, 0);
    EXPECT_EQ(Text(panel->GetRow(0)->m_number), CString(std::to_string(first)));
    ASSERT_NE(midi->CreatePart(2), nullptr);
    panel->GetRow(0)->RefreshFields(0, 0);
    // The part is counted from one and the track index is shown as it is, so track index 1 of part
    // 0 reads "1:1".
    EXPECT_EQ(Text(panel->GetRow(0)->m_number), CString("1:" + std::to_string(first)));
}

TEST_F(TrackPanel, RenamingATrackIsOneStepAndTheSameNameNone) {
    Open(1);
    MakePanel();
    CConsoleTrackRow* row = panel->GetRow(0);
    // Steps are counted relative to this value, so the test doesn't depend on what opening the
    // song left in the list.
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    Command(0, CConsoleTrackRow::kName, EN_KILLFOCUS);  // nothing typed
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps);
    row->m_name.SetWindowText("Flute");
    Command(0, CConsoleTrackRow::kName, EN_KILLFOCUS);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
    EXPECT_EQ(row->GetTrack()->GetName(), "Flute");
    EXPECT_EQ(Text(row->m_nameStatic), CString("Flute"));
    Command(0, CConsoleTrackRow::kName, EN_KILLFOCUS);  // the same name again
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
}

// Stopped: dragging the volume thumb changes the text only; releasing it is one undo step.
TEST_F(TrackPanel, AVolumeDragWhileStoppedBecomesOneStepOnRelease) {
    Open(1);
    MakePanel();
    CConsoleTrackRow* row = panel->GetRow(0);
    CMidiInstrument* in = row->GetInstrument();
    const int before = in->GetVolume();
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    Scroll(0, CConsoleTrackRow::kVolume, SB_THUMBTRACK, 40);
    Scroll(0, CConsoleTrackRow::kVolume, SB_THUMBTRACK, 30);
    EXPECT_EQ(Text(row->m_volumeText), CString("30"));
    EXPECT_EQ(in->GetVolume(), before);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps);
    // SB_THUMBPOSITION is the release of the thumb. Only here does the value reach the instrument,
    // so the two tracking messages before it add no steps of their own.
    Scroll(0, CConsoleTrackRow::kVolume, SB_THUMBPOSITION, 30);
    EXPECT_EQ(in->GetVolume(), 30);
    EXPECT_EQ(row->m_volume.GetScrollPos(), 30);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
    // A click on the arrow has no drag phase, so it is applied at once, from 30 to 31, as a step
    // of its own.
    Scroll(0, CConsoleTrackRow::kVolume, SB_LINERIGHT, 0);
    EXPECT_EQ(in->GetVolume(), 31);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps + 2);
    Scroll(0, CConsoleTrackRow::kPan, SB_THUMBPOSITION, 70);
    EXPECT_EQ(in->GetPan(), 70);
    // The pan text is the distance from the centre value 64: 70 - 64 = 6.
    EXPECT_EQ(Text(row->m_panText), CString("6"));
}

// Results stay within 0 to 127: a line step moves by one, a page step stops at the limit, and
// SB_LEFT and SB_RIGHT jump to the ends. Only the thumb code uses the position; SB_ENDSCROLL keeps
// 50 although 9 is passed.
TEST_F(TrackPanel, StepsOfAMidiValue) {
    const struct {
        int value;
        UINT code;
        int pos, result;
    } cases[] = {{10, SB_LINELEFT, 0, 9}, {0, SB_LINELEFT, 0, 0},      {127, SB_LINERIGHT, 0, 127},
                 {5, SB_PAGELEFT, 0, 0},  {120, SB_PAGERIGHT, 0, 127}, {50, SB_THUMBTRACK, 77, 77},
                 {50, SB_LEFT, 0, 0},     {50, SB_RIGHT, 0, 127},      {50, SB_ENDSCROLL, 9, 50}};
    for (const auto& c : cases) EXPECT_EQ(StepMidiValue(c.value, c.code, c.pos), c.result) << c.code;
}

TEST_F(TrackPanel, UnmutingWhileAnotherIsSoloTurnsTheSoloIntoMutes) {
    Open(3);
    MakePanel();
    CMidiInstrument* a = panel->GetRow(0)->GetInstrument();
    CMidiInstrument* b = panel->GetRow(1)->GetInstrument();
    CMidiInstrument* c = panel->GetRow(2)->GetInstrument();
    // BN_CLICKED doesn't carry the box's state, so the box is set by hand before the message is
    // sent.
    panel->GetRow(0)->m_solo.SetChecked(true);
    Command(0, CConsoleTrackRow::kSolo, BN_CLICKED);
    EXPECT_TRUE(a->IsSolo());
    // B is silent because A is solo, and its mute box shows that.
    EXPECT_TRUE(b->IsSilenced());
    EXPECT_TRUE(panel->GetRow(1)->m_mute.IsChecked());
    // the user unchecks B's mute box
    panel->GetRow(1)->m_mute.SetChecked(false);
    Command(1, CConsoleTrackRow::kMute, BN_CLICKED);
    // Unmuting B ends the solo, leaving A and B audible. C was silent through the solo alone, so
    // it needs a mute flag of its own to stay silent.
    EXPECT_EQ(a->GetList()->GetSoloInstrument(), nullptr);
    EXPECT_FALSE(a->IsSilenced());
    EXPECT_FALSE(b->IsSilenced());
    EXPECT_TRUE(c->IsSilenced());
    EXPECT_TRUE(c->GetMuteFlag());
    EXPECT_FALSE(panel->GetRow(0)->m_solo.IsChecked());
    EXPECT_TRUE(panel->GetRow(2)->m_mute.IsChecked());
}

TEST_F(TrackPanel, ChoosingTheChannelItHasDoesNothing) {
    Open(1);
    MakePanel();
    CConsoleTrackRow* row = panel->GetRow(0);
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    // SetCurSel sends no CBN_SELCHANGE, so the next line sends it. The list index equals the
    // channel number.
    row->m_channel.SetCurSel(row->GetInstrument()->GetChannel());
    Command(0, CConsoleTrackRow::kChannel, CBN_SELCHANGE);
    EXPECT_EQ(row->GetInstrument()->GetChannel(), 0);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps);
}

TEST_F(TrackPanel, PlayingAndRecordingAtOnceLocksEveryTransposition) {
    Open(2);
    MakePanel();
    panel->SetRecordLock(true);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(panel->GetRow(i)->m_transposition.IsWindowEnabled());
    panel->SetRecordLock(false);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(panel->GetRow(i)->m_transposition.IsWindowEnabled());
}

TEST_F(TrackPanel, TheContentScrollsNeitherPastItsOriginNorLeftOfTheClientEdge) {
    Open(2);
    MakePanel();
    panel->MoveWindow(0, 0, 300, 200);
    const int width = panel->GetContentRect().Width();
    CRect client;
    panel->GetClientRect(&client);
    // Horizontal scrolling needs content wider than the client area; otherwise the offsets below
    // could not be reached.
    ASSERT_GT(width, client.Width());
    // The first argument picks the horizontal direction. The vertical code names serve both, as
    // SB_LINEUP and SB_LINELEFT have the same value.
    panel->ScrollRows(true, SB_LINEUP, 0);  // toward the origin: nothing
    EXPECT_EQ(panel->GetContentRect().left, 0);
    panel->ScrollRows(true, SB_LINEDOWN, 0);
    panel->ScrollRows(true, SB_LINEDOWN, 0);
    panel->ScrollRows(true, SB_LINEDOWN, 0);
    // Each line step moves the content by 10, so three give -30.
    EXPECT_EQ(panel->GetContentRect().left, -30);
    // The thumb position is an absolute offset from the origin: 50 puts the left edge at -50,
    // whatever it was before.
    panel->ScrollRows(true, SB_THUMBPOSITION, 50);  // a further 20 to the left
    EXPECT_EQ(panel->GetContentRect().left, -50);
    // The end is reached when the right edges meet: content 700 wide in a client area of 300 would
    // stop with its left edge at -400. The page step after it must not move further.
    panel->ScrollRows(true, SB_BOTTOM, 0);
    EXPECT_EQ(panel->GetContentRect().right, client.right);
    panel->ScrollRows(true, SB_PAGEDOWN, 0);
    EXPECT_EQ(panel->GetContentRect().right, client.right);
    panel->ScrollRows(false, SB_LINEDOWN, 0);  // all rows visible: nothing scrolls
    EXPECT_EQ(panel->GetContentRect().top, 0);
}

// A MIDI file's track has no voice: its colour box refuses, naming the colour mode.
TEST_F(TrackPanel, AVoiceColourChangesOnlyInPartColourMode) {
    Open(1);
    MakePanel();
    // The answer is queued first because the box opens while Command is still running.
    script.QueueMessageBox(IDOK);
    Command(0, CConsoleTrackRow::kColor, STN_CLICKED);
    const std::vector<ly::Interaction> boxes = script.Records("MessageBox");
    // Exactly one box, asserted before boxes[0] is read.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Changing of voice color is available only when current color mode is Part/Color.");
    EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
}

}  // namespace track_panel_test
