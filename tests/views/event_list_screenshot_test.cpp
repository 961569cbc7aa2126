// The event list as Window > Event List opens it on a real MIDI file (a karaoke song with its
// lyrics, texts and notes), with a few rows selected and the caret row open for editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "midi/model/midi.h"
#include "midi/views/event_list.h"
#include "midi/views/midi_event_dialog.h"
#include "midi/views/midi_file_dialog.h"
#include "midi/views/midi_selection_dialog.h"
#include "midi/views/new_event_dialog.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "tests/shell/score_app.h"

namespace event_list_screenshot_test {

// Opens a karaoke MIDI file, brings up its event list by sending the document a command, and saves
// pictures of the list and of four dialogs. The list is pictured twice, first on the page it opens
// with and then on the next page with one filter switched on. An answer is queued in the script
// before each dialog is opened, so the modal loops end without a user. The test checks that the
// pictures are saved, not what they show.
struct EventListScreenshot : lytest::FramedApp {};

TEST_F(EventListScreenshot, Screenshot) {
    const auto path = std::filesystem::path(LYRANO_SHARED_DIR) / "data" / "midi-edge-cases" / "midi" /
                      "test-karaoke-kar.mid";
    CLyrano4Doc* doc = OpenScore(path.string());
    ASSERT_NE(doc, nullptr);
    // The command does not hand back the view it opens, so the new one is found by comparison with
    // the views present before it.
    std::vector<CView*> before;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) before.push_back(doc->GetNextView(pos));
    // Window > Event List, as the menu sends it.
    doc->OnCmdMsg(CLyrano4Doc::kEventList, CN_COMMAND, nullptr, nullptr);
    CMidiEventList* view = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
        if (CView* v = doc->GetNextView(pos); std::find(before.begin(), before.end(), v) == before.end())
            view = dynamic_cast<CMidiEventList*>(v);
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1000, 700);
    view->GetParentFrame()->MoveWindow(0, 0, 760, 560);
    ly::PumpMessages();
    CMidiEventListBox& grid = view->GetGrid();
    // The rows clicked below go up to 9, so the list must be long enough for them.
    ASSERT_GT(grid.GetCount(), 10);
    grid.ClickRow(4, false, false);
    grid.ClickRow(6, true, false);
    grid.ClickRow(9, false, false);
    ly::PumpMessages();
    view->GetParentFrame()->UpdateWindow();
    EXPECT_TRUE(ly::SaveWindowPicture(view->GetParentFrame()->m_hWnd,
                                      (lytest::OutputDir() / "midi-event-list-lyrics.png").string()));
    // The next page: the melody's notes, with note-offs shown too.
    view->OnCmdMsg(CMidiEventList::kNextPage, CN_COMMAND, nullptr, nullptr);
    view->CheckDlgButton(CMidiEventList::kFirstFilter + 1, 1);
    // CheckDlgButton only changes the check mark and sends no notification, so the command is sent
    // separately to make the view react.
    view->OnCmdMsg(CMidiEventList::kFirstFilter + 1, CN_COMMAND, nullptr, nullptr);
    ASSERT_GT(grid.GetCount(), 10);
    grid.ClickRow(3, false, false);
    grid.ClickRow(5, false, true);
    grid.ClickRow(8, false, true);
    ly::PumpMessages();
    view->GetParentFrame()->UpdateWindow();
    EXPECT_TRUE(ly::SaveWindowPicture(view->GetParentFrame()->m_hWnd,
                                      (lytest::OutputDir() / "midi-event-list.png").string()));

    // The dialogs of the list: each pictured, then cancelled.
    const auto picture = [this](UINT id, const char* name) {
        // The answer has to be queued first, as a modal dialog blocks its caller until it is
        // closed. The inner lambda runs after picture has returned, so it captures name by value.
        script.QueueDialog(ly::DialogAnswer(id)
                               .Run([name](HWND h) {
                                   EXPECT_TRUE(
                                       ly::SaveWindowPicture(h, (lytest::OutputDir() / name).string()));
                               })
                               .Press(IDCANCEL));
    };
    picture(CMidiEventDialog::kTemplate, "midi-event-dialog.png");
    CMidiEventDialog dialog(grid.GetRowEvent(3), view);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    picture(CNewEventDialog::kTemplate, "midi-new-event-dialog.png");
    view->OnCmdMsg(CMidiEventListBox::kNewEvent, CN_COMMAND, nullptr, nullptr);
    app.InstallMidiViewHooks();
    picture(CMidiFileDialog::kTemplate, "midi-file-settings.png");
    view->OnCmdMsg(CMidiEventList::kFileSettings, CN_COMMAND, nullptr, nullptr);
    picture(CMidiSelectionDialog::kTemplate, "midi-selection-dialog.png");
    view->OnCmdMsg(CMidiView::kSelect, CN_COMMAND, nullptr, nullptr);
    // An empty queue shows that each of the four dialogs came up, which the command calls above do
    // not check themselves.
    EXPECT_EQ(script.PendingDialogs(), 0);
}

}  // namespace event_list_screenshot_test
