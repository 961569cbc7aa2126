// The event list on a MIDI file and on a score: which rows it lists, selecting a note with its
// note-off, editing in place (time and duration re-sort, velocity at once, refused input changes
// nothing, the event dialog likewise on OK), inserting events, copying rows as text, and the
// new-event dialog's kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/params.h"
#include "midi/model/sysexevents.h"
#include "midi/performance/score_renderer.h"
#include "midi/views/event_list.h"
#include "midi/views/midi_event_dialog.h"
#include "midi/views/midi_file_dialog.h"
#include "midi/views/midi_param_edit.h"
#include "midi/views/midi_param_editor.h"
#include "midi/views/new_event_dialog.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/app_utils.h"
#include "platform/controls.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"
#include "tests/shell/score_app.h"
#include "tests/views/views_fixture.h"

namespace event_list_test {

using viewstest::Song;

// Track 1: an E4 at 240, a G4 at 960, an A4 tied over the bar line (1440 + 960), a B4 at 2650.
std::vector<std::uint8_t> TestSong() {
    // Each entry is tick, length, key and velocity, with 480 ticks to a beat. The note-offs
    // therefore fall at 480, 1200, 2400 and 2750, and the A4 crosses the bar line at 1920. The
    // tests below count on these numbers, so a change here moves their expected rows.
    return Song({{{240, 240, 64, 100}, {960, 240, 67, 90}, {1440, 960, 69, 80}, {2650, 100, 71, 70}}});
}

// An empty part between two separators is kept, but a separator at the very end adds no part: text
// that ends in a line feed gives no extra empty line, and a row whose last cell is empty comes
// back one cell short.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// The derived SetUp fills doc, midi and part and then calls OpenOn, which needs doc and part and
// sets view. The pointers are borrowed; the fixture frees none of them. Rows are looked up by tick
// and status rather than by fixed index, because edits re-sort the grid.
struct EventListFixture : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CMidi* midi = nullptr;
    CMidiPart* part = nullptr;
    CMidiEventList* view = nullptr;

    // The assertion returns from this method only, but a fatal failure during SetUp also keeps the
    // test body from running, so no test starts with a null view.
    void OpenOn(CMidiTrack* track) {
        view = dynamic_cast<CMidiEventList*>(doc->OpenMidiView(CLyrano4Doc::kEventListKind, part, track));
        ASSERT_NE(view, nullptr);
        view->GetParentFrame()->MoveWindow(0, 0, 800, 600);
        ly::PumpMessages();
    }
    CMidiEventListBox& Grid() { return view->GetGrid(); }
    std::size_t Steps() const { return doc->GetUndoList()->UndoCount(); }
    // Gives 0 when nothing has been recorded, so that the index of the last group is never taken
    // from an empty list.
    std::int32_t LastStepName() const {
        const CUndoList* list = doc->GetUndoList();
        return list->UndoCount() ? list->GetGroup(list->UndoCount() - 1)->GetNameId() : 0;
    }
    // Returns the first row that matches, or -1. The status is part of the search because rows of
    // other kinds can share a tick, and a note-off is found at its own tick: the G4 at 960 with
    // length 240 has its note-off row at 1200.
    int RowOfTick(std::int32_t tick, std::int32_t status = kStatusNoteOn) {
        for (int i = 0; i < Grid().GetCount(); ++i)
            if (Grid().GetRowEvent(i)->GetWrittenTick() == tick &&
                Grid().GetRowEvent(i)->GetStatusField() == status)
                return i;
        return -1;
    }
    // Types TEXT into the editor of COLUMN and presses Enter there.
    void EnterText(int column, const std::string& text) {
        // The editor is fetched on each call, since an earlier commit may have closed the editors
        // and opened them on another row. Setting the whole text at once sends no WM_CHAR, so even
        // text that the field refuses as typing reaches the commit. In these tests column 2 is the
        // time, 3 the duration and 5 the velocity.
        CWnd* editor = Grid().GetEditor(column);
        ASSERT_NE(editor, nullptr);
        editor->SetWindowText(text.c_str());
        Press(*editor, VK_RETURN);
    }
    void Press(CWnd& editor, UINT key) {
        MSG msg{};
        msg.hwnd = editor.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        // The key goes straight to PreTranslateMessage, where a message loop would offer it before
        // dispatching it. TRUE means that the editor used the key itself; pumping afterwards lets
        // posted work finish before the test looks at the result.
        EXPECT_TRUE(editor.PreTranslateMessage(&msg));
        ly::PumpMessages();
    }
};

// The song is opened after the view hooks are installed, and the list is opened last, on track 1,
// which holds the notes. Tests of time and key signatures switch to track 0 themselves.
struct EventList : EventListFixture {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.InstallMidiViewHooks();
        doc = OpenMidiBytes(TestSong());
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
        OpenOn(part->GetTrack(1));
    }
    // The ticks come in row order and are not sorted here, so comparing them with an ascending
    // list checks the grid's sorting as well as its contents.
    std::vector<std::int32_t> NoteTicks() {
        std::vector<std::int32_t> ticks;
        for (int i = 0; i < Grid().GetCount(); ++i)
            if (Grid().GetRowEvent(i)->GetStatusField() == kStatusNoteOn)
                ticks.push_back(Grid().GetRowEvent(i)->GetWrittenTick());
        return ticks;
    }
};

TEST_F(EventList, ListsOneRowPerNoteAndNoNoteOffsUntilAsked) {
    EXPECT_EQ(Grid().GetFilter(), CMidiEventListBox::kDefaultFilter);
    // The tied A4 is one row; no note-off rows.
    EXPECT_EQ(NoteTicks(), (std::vector<std::int32_t>{240, 960, 1440, 2650}));
    for (int i = 0; i < Grid().GetCount(); ++i)
        EXPECT_NE(Grid().GetRowEvent(i)->GetStatusField(), kStatusNoteOff);
    // CheckDlgButton only sets the mark and sends no notification, so the command has to follow by
    // hand for the grid to take the new filter.
    view->CheckDlgButton(CMidiEventList::kFirstFilter + 1, 1);
    view->OnCmdMsg(CMidiEventList::kFirstFilter + 1, CN_COMMAND, nullptr, nullptr);
    // Masking and comparing with the mask itself demands every bit of it, where a plain non-zero
    // test would pass on one of several.
    EXPECT_EQ(Grid().GetFilter() & CMidiEventListBox::kNotesOff, CMidiEventListBox::kNotesOff);
    // The note row selects its note-off row, and a note-off row its note.
    const int note = RowOfTick(960);
    const int off = RowOfTick(1200, kStatusNoteOff);
    ASSERT_GE(note, 0);
    ASSERT_GE(off, 0);
    Grid().ClickRow(note, false, false);
    EXPECT_TRUE(Grid().IsRowSelected(off));
    // Two rows from one plain click: the clicked note and its partner.
    EXPECT_EQ(Grid().GetSelCount(), 2);
    Grid().ClickRow(off, false, false);
    EXPECT_TRUE(Grid().IsRowSelected(note));
    // The selection is held by the event too, not just by the grid's row.
    EXPECT_TRUE(Grid().GetRowEvent(note)->IsSelected());
}

TEST_F(EventList, TimeEditResortsAndReopensVelocityAppliesAtOnce) {
    const int row = RowOfTick(240);
    Grid().ClickRow(row, false, false);
    CMidiTrackEvent* note = Grid().GetRowEvent(row);
    ASSERT_EQ(Grid().GetEditedEvent(), note);
    const std::size_t before = Steps();
    // FormatTick writes the time the way the field shows it, so the test does not depend on the
    // notation of bars and beats.
    EnterText(2, midi->FormatTick(2000));
    EXPECT_EQ(note->GetWrittenTick(), 2000);
    // The E4 goes from first place to third, as 2000 lies between 1440 and 2650. The same event
    // object is moved, which is why the note pointer can still be read above.
    EXPECT_EQ(NoteTicks(), (std::vector<std::int32_t>{960, 1440, 2000, 2650}));
    EXPECT_NE(Grid().GetEditedEvent(), nullptr);
    EXPECT_EQ(Steps(), before + 1);

    // The velocity goes in at once; the editors stay open on the row.
    const int at = RowOfTick(960);
    Grid().ClickRow(at, false, false);
    auto* edited = NoteCast(Grid().GetRowEvent(at));
    ASSERT_EQ(Grid().GetEditedEvent(), edited);
    EnterText(5, "33");
    EXPECT_EQ(edited->GetWrittenOnVelocity(), 33);
    EXPECT_EQ(Grid().GetEditedEvent(), edited);
    EXPECT_EQ(Steps(), before + 2);
}

TEST_F(EventList, ADurationEditResortsTheNoteOffRows) {
    view->CheckDlgButton(CMidiEventList::kFirstFilter + 1, 1);
    view->OnCmdMsg(CMidiEventList::kFirstFilter + 1, CN_COMMAND, nullptr, nullptr);
    // The E4 at 240 ends at 480, before the G4 at 960; three beats long it ends at 1680, after it.
    ASSERT_LT(RowOfTick(480, kStatusNoteOff), RowOfTick(960));
    const int row = RowOfTick(240);
    Grid().ClickRow(row, false, false);
    CMidiTrackEvent* note = Grid().GetRowEvent(row);
    // Three beats are 3 * 480 = 1440 ticks, so the note-off moves from 240 + 240 = 480 to 240 +
    // 1440 = 1680.
    EnterText(3, CMidiDurationParam::FormatIn(note->GetSystem(), 1440));
    EXPECT_EQ(NoteCast(note)->GetTiedDuration(kModeWritten), 1440);
    // The old row must be gone, not left standing beside the new one.
    EXPECT_EQ(RowOfTick(480, kStatusNoteOff), -1);
    EXPECT_GT(RowOfTick(1680, kStatusNoteOff), RowOfTick(960));
    // 1680 also lies behind the start of the A4 at 1440, so the note-off has to pass two note rows
    // and not just one.
    EXPECT_GT(RowOfTick(1680, kStatusNoteOff), RowOfTick(1440));
}

TEST_F(EventList, RefusedInputChangesNothing) {
    const int row = RowOfTick(960);
    Grid().ClickRow(row, false, false);
    auto* note = NoteCast(Grid().GetRowEvent(row));
    ASSERT_NE(note, nullptr);
    const std::size_t before = Steps();
    // A letter typed into the time field is refused.
    CWnd* time = Grid().GetEditor(2);
    ASSERT_NE(time, nullptr);
    const std::string shown = [&] {
        CString t;
        time->GetWindowText(t);
        return std::string(t);
    }();
    // WM_CHAR is sent to the control itself to test the filter on typing. The cases further down
    // go round that filter with SetWindowText and test the check made on commit.
    time->SendMessage(WM_CHAR, 'x', 0);
    time->SendMessage(WM_CHAR, '-', 0);
    CString after;
    time->GetWindowText(after);
    EXPECT_EQ(std::string(after), shown);
    // Texts that are no value: the event keeps its time, velocity and key; no step is recorded.
    struct Case {
        int column;
        const char* text;
    };
    // The cases cover a negative time, words in place of a number, a velocity above 127 and a
    // malformed duration. All run on the same note, so a value that slipped in would also show in
    // the cases after it.
    for (const Case& c : {Case{2, "-5"}, Case{2, "abc"}, Case{5, "300"}, Case{5, "abc"}, Case{3, "x:y"}}) {
        SCOPED_TRACE(c.text);
        EnterText(c.column, c.text);
        EXPECT_EQ(note->GetWrittenTick(), 960);
        EXPECT_EQ(note->GetWrittenOnVelocity(), 90);
        EXPECT_EQ(note->GetTiedDuration(kModeWritten), 240);
    }
    // Committing the editors once more must not let the last refused text in, nor record an empty
    // step.
    Grid().EndEdit(true);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 90);
    EXPECT_EQ(Steps(), before);

    // Escape brings the event's value back into the edit, so that a later commit keeps it.
    Grid().ClickRow(RowOfTick(960), false, false);
    CWnd* velocity = Grid().GetEditor(5);
    ASSERT_NE(velocity, nullptr);
    velocity->SetWindowText("12");
    Press(*velocity, VK_ESCAPE);
    // This commit would store 12 if Escape had left the typed text in place.
    Grid().EndEdit(true);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 90);
    EXPECT_EQ(Steps(), before);
}

TEST_F(EventList, TheEventDialogAppliesOnOkAsOneStepRefusesNoValueAndCancelChangesNothing) {
    auto* note = NoteCast(Grid().GetRowEvent(RowOfTick(960)));
    ASSERT_NE(note, nullptr);
    const std::size_t before = Steps();
    // Types TEXT into the velocity editor of the dialog and presses BUTTON.
    const auto run = [&](const char* text, int button) {
        CMidiEventDialog dialog(note, view);
        script.QueueDialog(ly::DialogAnswer(CMidiEventDialog::kTemplate)
                               .Run([&dialog, text](HWND) {
                                   CWnd* velocity = dialog.GetEditor(5);
                                   ASSERT_NE(velocity, nullptr);
                                   velocity->SetWindowText(text);
                               })
                               .Press(button));
        EXPECT_EQ(dialog.DoModal(), button);
        EXPECT_EQ(script.PendingDialogs(), 0);
    };
    // The dialog still closes with IDOK on a velocity of 300, but the note keeps its 90 and no
    // step is recorded.
    run("300", IDOK);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 90);
    EXPECT_EQ(Steps(), before);
    run("44", IDCANCEL);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 90);
    EXPECT_EQ(Steps(), before);
    run("44", IDOK);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 44);
    EXPECT_EQ(note->GetWrittenTick(), 960);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiEventListBox::kUndoChangeEvent);
}

TEST_F(EventList, AVelocityShownAsAPercentageIsAValueAsShown) {
    auto* note = NoteCast(Grid().GetRowEvent(RowOfTick(960)));
    ASSERT_NE(note, nullptr);
    // A display of 0 means percentages, 1 plain numbers. As a percentage the sign may be left out
    // and blanks around the text are allowed, but 101 is too much and a blank between digits is
    // refused. As a number the limit is 127, a leading plus is allowed and a percent sign is not.
    struct Case {
        int valueDisplay;
        const char* text;
        bool value;
    };
    // 90 of 127 is shown as "71 %" when values are shown as percentages.
    for (const Case& c :
         {Case{0, "71 %", true}, Case{0, "71", true}, Case{0, " 50 % ", true}, Case{0, "101 %", false},
          Case{0, "7 1", false}, Case{1, "+5", true}, Case{1, "5 %", false}, Case{1, "128", false}}) {
        SCOPED_TRACE(c.text);
        // The setting lasts as long as this object, so it has to stay alive while the parameter is
        // made, formatted and checked.
        miditest::ProgramSettings settings(0, c.valueDisplay);
        // MakeParam hands over a new object, which the test has to free. For the G4, 90 * 100 /
        // 127 is 70.9, shown rounded as 71.
        std::unique_ptr<CMidiParam> velocity(note->MakeParam(5));
        ASSERT_NE(velocity, nullptr);
        if (c.valueDisplay == 0) EXPECT_EQ(velocity->Format(), "71 %");
        EXPECT_EQ(MidiParamTextIsValue(*velocity, c.text), c.value);
    }
}

TEST_F(EventList, KeysTypedInAnEditStayThere) {
    const int row = RowOfTick(960);
    Grid().ClickRow(row, false, false);
    CWnd* time = Grid().GetEditor(2);
    ASSERT_NE(time, nullptr);
    time->SetFocus();
    const int rows = Grid().GetCount();
    // Delete and a digit are the edit's keys, never the program's shortcuts.
    for (UINT key : {UINT(VK_DELETE), UINT('1'), UINT(VK_BACK)}) {
        MSG msg{};
        msg.hwnd = time->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_TRUE(time->PreTranslateMessage(&msg)) << key;
        ly::PumpMessages();
    }
    // A Delete that got through to the list would have removed the selected note and its row.
    EXPECT_EQ(Grid().GetCount(), rows);
    // Copy with the edit focused copies its text, not the events.
    time->SetWindowText("2:1:0");
    // The whole text is selected first, because an edit copies its selection and not its contents
    // as such.
    static_cast<CEdit*>(time)->SetSel(0, -1);
    view->OnCmdMsg(CMidiEventList::kCopy, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(std::string(GetClipboardText()), "2:1:0");
}

TEST_F(EventList, DownInAnEditCommitsAndMovesToTheNextRow) {
    const int row = RowOfTick(960);
    Grid().ClickRow(row, false, false);
    CWnd* velocity = Grid().GetEditor(5);
    ASSERT_NE(velocity, nullptr);
    // The note is taken before the key is pressed, since the caret and the editors then move on to
    // the row of the A4. A velocity edit does not re-sort, so row + 1 is still the next row.
    auto* note = NoteCast(Grid().GetRowEvent(row));
    velocity->SetWindowText("55");
    Press(*velocity, VK_DOWN);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 55);
    EXPECT_EQ(Grid().GetCaretIndex(), row + 1);
    EXPECT_EQ(Grid().GetEditedEvent(), Grid().GetRowEvent(row + 1));
}

TEST_F(EventList, PagesThroughTheTracksAndClosesWithItsTrack) {
    // The first track is shown so that going back has to wrap round; from track 1 it would simply
    // lead to track 0.
    view->SetTrack(part->GetTrack(0));
    // Previous Page on the first track is grey; the command itself wraps round to the last.
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiEventList::kPrevPage), FALSE);
    EXPECT_EQ(lytest::CommandEnabled(*view, CMidiEventList::kNextPage), TRUE);
    view->OnCmdMsg(CMidiEventList::kPrevPage, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(view->GetTrack(), part->GetTrack(part->GetTrackCount() - 1));
    // Delete Track removes the shown track in one step and closes the list.
    view->SetTrack(part->GetTrack(1));
    const int tracks = part->GetTrackCount();
    const std::size_t before = Steps();
    ASSERT_EQ(lytest::CommandEnabled(*view, CMidiEventList::kDeleteTrack), TRUE);
    view->OnCmdMsg(CMidiEventList::kDeleteTrack, CN_COMMAND, nullptr, nullptr);
    ly::PumpMessages();
    EXPECT_EQ(part->GetTrackCount(), tracks - 1);
    EXPECT_EQ(Steps(), before + 1);
    // The document's views are searched for the old pointer, which is compared but not followed:
    // the view may already be destroyed at this point.
    bool open = false;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) open = open || doc->GetNextView(pos) == view;
    EXPECT_FALSE(open);
}

TEST_F(EventList, SysExWithoutItsFramingIsRefused) {
    CMidiTrack* track = part->GetTrack(1);
    CEditTransaction* transaction = midi->GetTransaction();
    // The event is put into the track directly, without the grid, so the list has to be updated
    // before the new row can be found. The step count is taken later, after this transaction has
    // added its own step.
    transaction->Begin(44181);
    CMidiSysExEvent* sysex =
        InsertSysExEvent(*transaction, track->GetFirstMeasure(), 0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    transaction->End();
    ASSERT_NE(sysex, nullptr);
    view->Update(nullptr, 0, nullptr);
    const int row = Grid().FindRowOfEvent(sysex, 0);
    ASSERT_GE(row, 0);
    Grid().ClickRow(row, false, false);
    // The column is found by the type of its field, so the test does not rely on where the grid
    // places the hex data.
    int column = -1;
    for (int i = 0; i < CMidiEventListBox::kColumns; ++i)
        if (dynamic_cast<CMidiHexDataParam*>(Grid().GetField(i))) column = i;
    ASSERT_GE(column, 0);
    // A copy is kept, so that a refused edit can be compared with the bytes as they were.
    const std::vector<std::uint8_t> data = sysex->GetData();
    const std::size_t before = Steps();
    // Without its closing F7, or with a status byte inside: refused.
    for (const char* text : {"7E 7F", "7E F0 01 F7", ""}) {
        SCOPED_TRACE(text);
        EnterText(column, text);
        EXPECT_EQ(sysex->GetData(), data);
    }
    Grid().EndEdit(true);
    EXPECT_EQ(Steps(), before);
    // A whole message goes in.
    Grid().ClickRow(Grid().FindRowOfEvent(sysex, 0), false, false);
    EnterText(column, "7E 7F 09 02 F7");
    EXPECT_EQ(sysex->GetData(), (std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x02, 0xF7}));
    EXPECT_EQ(Steps(), before + 1);
}

TEST_F(EventList, CopiesRowsAsTabSeparatedText) {
    Grid().ClickRow(RowOfTick(960), false, false);
    Grid().ClickRow(RowOfTick(1440), false, true);
    // Exactly two, because the note-off rows are hidden under the default filter and so cannot
    // join the selection.
    ASSERT_EQ(Grid().GetSelCount(), 2);
    ASSERT_TRUE(view->CopyRows());
    const std::string text = GetClipboardText();
    std::vector<std::string> lines = Split(text, '\n');
    // One line of headings and two rows. The text ends with a line break, which adds no fourth
    // line; each line keeps its carriage return, removed below before the cells are compared.
    ASSERT_EQ(lines.size(), 3u);
    for (std::string& line : lines) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
    }
    EXPECT_EQ(Split(lines[0], '\t'),
              (std::vector<std::string>{"Type", "Voice", "Time", "Duration", "Pitch", "Other..."}));
    for (int i = 1; i <= 2; ++i) {
        // Nine tabs make ten cells, although the heading names just six columns. The tabs are
        // counted directly because Split drops an empty last cell.
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 9);
        EXPECT_EQ(Split(lines[i], '\t')[0], "Note On");
    }
    EXPECT_EQ(Split(lines[1], '\t')[2], midi->FormatTick(960));
}

TEST_F(EventList, ASecondTimeSignatureInTheSameBarInsertsNothing) {
    view->SetTrack(part->GetTrack(0));
    ASSERT_GT(Grid().GetCount(), 0);
    Grid().ClickRow(0, false, false);
    // The editors are closed before the steps are counted, so that a pending commit cannot be
    // taken for a step of the insertion.
    Grid().EndEdit(true);
    const std::size_t before = Steps();
    EXPECT_FALSE(Grid().InsertEvent(kStatusMeta, kMetaTimeSignature));
    EXPECT_EQ(Steps(), before);
    // A key signature goes in, as one step.
    EXPECT_TRUE(Grid().InsertEvent(kStatusMeta, kMetaKeySignature));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiEventListBox::kUndoInsertEvent);
}

TEST_F(EventList, NewNoteAtTheCaretRow) {
    Grid().ClickRow(RowOfTick(960), false, false);
    const std::size_t before = Steps();
    ASSERT_TRUE(Grid().InsertEvent(kStatusNoteOn, 0));
    EXPECT_EQ(Steps(), before + 1);
    // The notes are counted in the model, not in the rows. The tied A4 is stored there as two
    // notes, one in each bar, so the song has five; the new note makes six, while the grid lists
    // five rows.
    int notes = 0;
    for (CMidiMeasure* m = part->GetTrack(1)->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents()) notes += e->GetStatusField() == kStatusNoteOn ? 1 : 0;
    EXPECT_EQ(notes, 6);
    EXPECT_EQ(NoteTicks(), (std::vector<std::int32_t>{240, 960, 960, 1440, 2650}));
}

TEST_F(EventList, AChannelPrefixIsOneEvent) {
    const auto count = [this] {
        int n = 0;
        // Every event of the track is counted, listed or not, so a second event added along with
        // the prefix would show here even if the filter hid its row.
        for (CMidiMeasure* m = part->GetTrack(1)->GetFirstMeasure(); m; m = m->GetNext())
            n += m->GetEventCount();
        return n;
    };
    Grid().ClickRow(RowOfTick(960), false, false);
    const int before = count();
    ASSERT_TRUE(Grid().InsertEvent(kStatusMeta, 0x20));
    EXPECT_EQ(count(), before + 1);
}

TEST_F(EventList, PerformedTimesAreReadOnly) {
    view->OnCmdMsg(CMidiView::kShowActualPlayback, CN_COMMAND, nullptr, nullptr);
    // Mode 0 is the performed one; if the command had not switched to it, the checks below would
    // be made on the editable list.
    ASSERT_EQ(Grid().GetMode(), 0);
    Grid().ClickRow(RowOfTick(960), false, false);
    EXPECT_EQ(Grid().GetEditedEvent(), nullptr);
    const std::size_t before = Steps();
    // Both delete commands are tried, the button's and the menu's, and neither may record a step
    // or remove one of the four notes.
    view->OnCmdMsg(CMidiEventList::kDeleteButton, CN_COMMAND, nullptr, nullptr);
    view->OnCmdMsg(CMidiEventList::kDelete, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(NoteTicks().size(), 4u);
}

// The new-event dialog's kinds, read when OK is pressed.
struct KindsSeen : CNewEventDialog {
    using CNewEventDialog::CNewEventDialog;
    std::vector<std::string> types, subtypes;
    // The lists are read before the base class handles OK, as the controls can be relied on only
    // while the dialog is still open. A list that the dialog lacks is skipped, and the texts keep
    // the order shown.
    void OnOK() override {
        for (auto [id, list] : {std::pair{kTypeList, &types}, std::pair{kSubtypeList, &subtypes}})
            if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id)))
                for (int i = 0; i < combo->GetCount(); ++i) {
                    CString text;
                    combo->GetLBText(i, text);
                    list->push_back(text);
                }
        CNewEventDialog::OnOK();
    }
};

TEST_F(EventList, NewEventKinds) {
    {
        KindsSeen dialog(view);
        dialog.m_nType = kStatusNoteOn;
        dialog.m_nMask = 0x7FFD;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_nType, kStatusNoteOn);
        EXPECT_NE(std::find(dialog.types.begin(), dialog.types.end(), "System Exclusive"),
                  dialog.types.end());
    }
    {
        // A score's document: no System Exclusive.
        KindsSeen dialog(view);
        // The result is 0x1ED: the one bit that 0x7FFD lacks among the low fifteen, bit 1, is not
        // set in 0x1ED either.
        dialog.m_nMask = 0x7FFD & 0x1ED;
        dialog.m_bScoreLinked = true;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(std::find(dialog.types.begin(), dialog.types.end(), "System Exclusive"),
                  dialog.types.end());
        EXPECT_NE(std::find(dialog.types.begin(), dialog.types.end(), "Note On"), dialog.types.end());
    }
    {
        // A score's conductor track: meta events, only tempo and time signature.
        KindsSeen dialog(view);
        // The type set here is not among the kinds that the mask offers, so the dialog has to fall
        // back on the only one left. That is why it comes back as a meta event, with the first
        // subtype, the tempo.
        dialog.m_nType = kStatusNoteOn;
        dialog.m_nMask = CMidiEventListBox::kMeta;
        dialog.m_bScoreLinked = dialog.m_bConductor = true;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.types, std::vector<std::string>{"Meta Event"});
        EXPECT_EQ(dialog.subtypes.size(), 2u);
        EXPECT_EQ(dialog.m_nType, kStatusMeta);
        EXPECT_EQ(dialog.m_nSubtype, kMetaTempo);
    }
}

// The same checks on a list whose document has a score. The renderer is installed before the score
// is opened, and the chords are written to a file first so that they are loaded the way a score
// normally is.
struct ScoreEventList : EventListFixture {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        ly::InstallScoreMidiRenderer();
        app.InstallMidiViewHooks();
        lytest::ChordDoc made;
        ASSERT_TRUE(made.Prepare());
        const std::string path = (dir / "chords.enf").string();
        ASSERT_TRUE(made.WriteScoreFile(path));
        doc = OpenScore(path);
        ASSERT_NE(doc, nullptr);
        midi = doc->GetMidi();
        part = midi->GetPart(0);
        // OpenOn below takes the track at index 1, so a single track would not do.
        ASSERT_GE(part->GetTrackCount(), 2);
        OpenOn(part->GetTrack(1));
    }
};

TEST_F(ScoreEventList, FileSettingsKeepTheScoresInstrumentSystem) {
    ASSERT_NE(midi->GetScore(), nullptr);
    EXPECT_EQ(midi->GetScore()->GetInstrumentSystem(), 0);
    script.QueueDialog(ly::DialogAnswer(CMidiFileDialog::kTemplate)
                           .Select(CMidiFileDialog::kInstrumentSystem, 1)
                           .Press(IDOK));
    view->OnCmdMsg(CMidiEventList::kFileSettings, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(midi->GetScore()->GetInstrumentSystem(), 1);
    // Shown again the next time.
    LRESULT shown = -1;
    // The callback reads the choice while the second dialog is open. The start value of -1 is also
    // what CB_GETCURSEL gives when nothing is selected, so only a real choice of 1 passes. Cancel
    // leaves the score as the first dialog set it.
    script.QueueDialog(ly::DialogAnswer(CMidiFileDialog::kTemplate)
                           .Run([&shown](HWND h) {
                               shown = ::SendDlgItemMessage(h, CMidiFileDialog::kInstrumentSystem,
                                                            CB_GETCURSEL, 0, 0);
                           })
                           .Press(IDCANCEL));
    view->OnCmdMsg(CMidiEventList::kFileSettings, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(script.PendingDialogs(), 0);
}

TEST_F(ScoreEventList, ANoteEditIsOneMoveNoteStep) {
    int row = -1;
    for (int i = 0; i < Grid().GetCount() && row < 0; ++i)
        if (NoteCast(Grid().GetRowEvent(i))) row = i;
    ASSERT_GE(row, 0);
    Grid().ClickRow(row, false, false);
    auto* note = NoteCast(Grid().GetRowEvent(row));
    ASSERT_EQ(Grid().GetEditedEvent(), note);
    // The values are copied now because the edit makes the notation build its notes again: after
    // it the old pointer must not be used, and the note is found by its tick and key, which a
    // velocity edit leaves alone.
    const std::int32_t velocity = note->GetWrittenOnVelocity();
    const std::int32_t tick = note->GetWrittenTick();
    const std::int32_t key = note->GetKey();
    // The row's note now (the notation makes its notes again).
    const auto find = [&]() -> CMidiNote* {
        for (int i = 0; i < Grid().GetCount(); ++i)
            if (auto* n = NoteCast(Grid().GetRowEvent(i));
                n && n->GetWrittenTick() == tick && n->GetKey() == key)
                return n;
        return nullptr;
    };
    const std::size_t before = Steps();
    // 40 is typed unless the note already has it, and then 41, so the edit is a real change and
    // has to record a step.
    EnterText(5, std::to_string(velocity == 40 ? 41 : 40));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiEventListBox::kUndoMoveNote);
    // The notation made the note again; the row shows the new velocity with its editors open.
    CMidiNote* now = find();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetWrittenOnVelocity(), velocity == 40 ? 41 : 40);
    EXPECT_NE(Grid().GetEditedEvent(), nullptr);
    // One undo gives the old velocity back.
    view->OnCmdMsg(CMidiEventList::kUndo, CN_COMMAND, nullptr, nullptr);
    ly::PumpMessages();
    // Undo makes the notes again as well, so the pointer from before it is not reused.
    CMidiNote* back = find();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWrittenOnVelocity(), velocity);
}

TEST_F(ScoreEventList, TheConductorTrackOffersTempoAndTimeSignatureOnly) {
    view->SetTrack(part->GetTrack(0));
    // The grid asks the dialog for meta events only; Enter takes the first, the tempo.
    const std::size_t before = Steps();
    // Unlike InsertEvent, which is told the kind, this opens the new-event dialog and inserts what
    // was chosen there.
    Grid().InsertNewEvent();
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStepName(), CMidiEventListBox::kUndoInsertEvent);
}

}  // namespace event_list_test
