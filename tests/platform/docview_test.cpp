// The application, document/view framework and command routing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/menu.h"
#include "tests/platform/framework_fixture.h"
#include "tests/support/test_support.h"

namespace lytest {

// Drives a small test application through its document/view framework and checks what each step
// leaves behind. Most tests share a fixture holding an application, a main frame and one document
// template; they open documents through the template, send window messages to the frames, and then
// read titles, active windows, menus or the trail that handlers write to. Messages are sent rather
// than posted, so their effects are there on the next line. Answers to message boxes and dialogs
// come from a script that must be filled before the message that asks for them. The recent file
// list and the command line are tested without the fixture, on applications of their own.
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
IMPLEMENT_DYNCREATE(TestView, CView)
IMPLEMENT_DYNCREATE(TestChild, CMDIChildWnd)
IMPLEMENT_DYNCREATE(SplitChild, CMDIChildWnd)

namespace {

// Works because the handler ranges overlap: several objects could take an id, and the trail shows
// which one got it first.
TEST_F(Framework, CommandsRouteFromTheViewToTheApplication) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // Each command goes to the first object on the way that handles it.
    const char* expected[] = {"view", "doc", "template", "child", "main", "app"};
    // The id also picks the expected name: 1003 gives index 2, so the trail must read
    // "template:1003". A new routed id needs its entry in the array at the same position.
    for (UINT id = kFirstRouted; id <= kFirstRouted + kApp; ++id) {
        Trail().clear();
        main->SendMessage(WM_COMMAND, id, 0);
        // More than one entry would mean the route went on after a handler had taken the command.
        // The assertion also stops the test before an empty trail is indexed.
        ASSERT_EQ(Trail().size(), 1u) << id;
        EXPECT_EQ(Trail()[0], std::string(expected[id - kFirstRouted]) + ":" + std::to_string(id));
    }
    Trail().clear();
    // 1007 lies past the last handled id, so the command runs the whole route and leaves no trace.
    main->SendMessage(WM_COMMAND, kFirstRouted + 6, 0);
    EXPECT_TRUE(Trail().empty());
    // Without a document the route starts at the main frame.
    doc->OnCloseDocument();
    Trail().clear();
    // The view took 1001 earlier; with the view gone the same id reaches the main frame, which
    // handles it too.
    main->SendMessage(WM_COMMAND, kFirstRouted, 0);
    EXPECT_EQ(Trail(), (std::vector<std::string>{"main:1001"}));
}

// Hangs update handlers on different objects of the command route, lets the main frame prepare a
// popup, and compares each item with a table.
TEST_F(Framework, MenuItemsTakeTheStateTheirUpdateHandlersGive) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    TestView* view = ViewOf(doc);
    auto* tdoc = dynamic_cast<TestDoc*>(doc);
    view->MapUI(kFirstRouted, [](CCmdUI* ui) { ui->SetCheck(1); });
    tdoc->MapUI(kFirstRouted + 1, [](CCmdUI* ui) { ui->Enable(FALSE); });
    app.MapUI(kFirstRouted + 5, [](CCmdUI* ui) { ui->SetText("Renamed"); });
    // A radio item counts as checked as well, which is why row 1005 expects both flags.
    main->MapUI(kFirstRouted + 4, [](CCmdUI* ui) { ui->SetRadio(TRUE); });
    // An update handler that routes on leaves the item to the next one.
    view->MapUI(kFirstRouted + 3, [](CCmdUI* ui) { ui->ContinueRouting(); });
    main->MapUI(kFirstRouted + 3, [](CCmdUI* ui) { ui->SetCheck(1); });

    CMenu popup;
    popup.CreatePopupMenu();
    for (UINT id = kFirstRouted; id <= kFirstRouted + 6; ++id)
        popup.AppendMenu(MF_STRING, id, ("Item " + std::to_string(id)).c_str());
    // The update handlers run while this message is handled, so the items must be in the popup
    // before it and their state is read only after it.
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
    struct Row {
        UINT id;
        bool enabled;
        bool checked;
        bool radio;
        const char* text;
    };
    // 1003 gets no update handler here but stays enabled, because the template handles its
    // command. 1007 has neither kind of handler and is greyed.
    const Row rows[] = {
        {1001, true, true, false, "Item 1001"},   {1002, false, false, false, "Item 1002"},
        {1003, true, false, false, "Item 1003"},  {1004, true, true, false, "Item 1004"},
        {1005, true, true, true, "Item 1005"},    {1006, true, false, false, "Renamed"},
        {1007, false, false, false, "Item 1007"},  // nobody handles it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        UINT state = popup.GetMenuState(r.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) == 0, r.enabled);
        EXPECT_EQ((state & MF_CHECKED) != 0, r.checked);
        // The radio mark is asked for separately, as the state flags above tell only that the item
        // is checked.
        EXPECT_EQ(ly::MenuItemRadio(popup.m_hMenu, r.id, MF_BYCOMMAND), r.radio);
        CString text;
        popup.GetMenuString(r.id, text, MF_BYCOMMAND);
        EXPECT_EQ(text, r.text);
    }
    // A command whose item is disabled is not carried out, even when sent.
    Trail().clear();
    // The document would handle 1002, as the routing test shows, but its update handler above
    // disables the item, and that is consulted before the command runs.
    main->SendMessage(WM_COMMAND, kFirstRouted + 1, 0);
    EXPECT_TRUE(Trail().empty());
}

TEST_F(Framework, TemplateStringsAndTypeMatching) {
    CString s;
    // The template's string has no window title, and a missing part is reported by the return
    // value.
    EXPECT_FALSE(tmpl->GetDocString(s, CDocTemplate::windowTitle));
    ASSERT_TRUE(tmpl->GetDocString(s, CDocTemplate::filterExt));
    EXPECT_EQ(s, ".tst;.tes");
    ASSERT_TRUE(tmpl->GetDocString(s, CDocTemplate::regFileTypeName));
    EXPECT_EQ(s, "Test Document");

    TempDir dir;
    const std::string path = (dir / "Song.tst").string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the application opens it.
    std::ofstream(path) << "x";
    CDocument* open = app.OpenDocumentFile(path.c_str());
    ASSERT_NE(open, nullptr);
    struct Case {
        std::string path;
        CDocTemplate::Confidence expected;
    };
    std::string upper = path;
    // "Song.tst" has eight characters, so just the file name changes case and the folder part
    // stays as it was.
    upper.replace(upper.size() - 8, 8, "SONG.TST");
    // Both extensions of the filter, .tst and .tes, match in any case. A dot in a folder name is
    // no extension, so "/music.tst/plain" is as foreign as a name without one.
    const Case cases[] = {
        {upper, CDocTemplate::yesAlreadyOpen},
        {"/music/other.TES", CDocTemplate::yesAttemptNative},
        {"/music/other.tst", CDocTemplate::yesAttemptNative},
        {"/music/other.midi", CDocTemplate::yesAttemptForeign},
        {"/music.tst/plain", CDocTemplate::yesAttemptForeign},
        {"/music/noext", CDocTemplate::yesAttemptForeign},
    };
    for (const Case& c : cases) {
        // Starts as null for each case, so that a pointer left from the already open document
        // cannot pass for a match.
        CDocument* match = nullptr;
        EXPECT_EQ(tmpl->MatchDocType(c.path.c_str(), match), c.expected) << c.path;
        EXPECT_EQ(match, c.expected == CDocTemplate::yesAlreadyOpen ? open : nullptr) << c.path;
    }
    // Opening it again (any case) gives the open document.
    EXPECT_EQ(app.OpenDocumentFile(upper.c_str()), open);
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
    EXPECT_EQ(open->GetTitle(), "Song.tst");
    // Opening by the upper-case name did not replace the entry; it keeps the spelling of the first
    // opening.
    EXPECT_EQ((*app.m_pRecentFileList)[0], path);
}

TEST_F(Framework, NewDocumentsAreNumberedAndTitled) {
    CDocument* a = tmpl->OpenDocumentFile(nullptr);
    CDocument* b = tmpl->OpenDocumentFile(nullptr);
    EXPECT_EQ(a->GetTitle(), "Test1");
    EXPECT_EQ(b->GetTitle(), "Test2");
    EXPECT_EQ(Title(ViewOf(a)->GetParentFrame()), "Test1");
    EXPECT_EQ(Active(), ViewOf(b)->GetParentFrame());
    // The main title puts the active child's title before the application's, and the document
    // opened last is the active one.
    EXPECT_EQ(Title(main), "Test2 - Lyrano Test");
}

TEST_F(Framework, TwoViewsOfADocumentGetHintsAndNumberedTitles) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    // Opens a second window on the active document instead of a new document, which gives that
    // document its second view.
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    TestView* first = ViewOf(doc, 0);
    TestView* second = ViewOf(doc, 1);
    ASSERT_NE(second, nullptr);
    // Walking the views ends after the last and stays ended.
    POSITION pos = doc->GetFirstViewPosition();
    EXPECT_EQ(doc->GetNextView(pos), first);
    EXPECT_EQ(doc->GetNextView(pos), second);
    EXPECT_EQ(pos, nullptr);
    // The position is already null here, so the walk must accept null and return null again.
    EXPECT_EQ(doc->GetNextView(pos), nullptr);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(Title(first->GetParentFrame()), "Test1:1");
    EXPECT_EQ(Title(second->GetParentFrame()), "Test1:2");
    // Drops whatever the views received while their windows were being set up, so the counts below
    // belong to one call.
    first->updates.clear();
    second->updates.clear();
    CDocument hintObject;
    // The sender is left out, as it is taken to show the change already; the other view gets the
    // sender, hint and object unchanged.
    doc->UpdateAllViews(first, 7, &hintObject);
    EXPECT_TRUE(first->updates.empty());
    ASSERT_EQ(second->updates.size(), 1u);
    EXPECT_EQ(second->updates[0].sender, first);
    EXPECT_EQ(second->updates[0].hint, 7);
    EXPECT_EQ(second->updates[0].object, &hintObject);
    // Closing one window keeps the document; the other loses its number.
    second->GetParentFrame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
    EXPECT_EQ(Title(first->GetParentFrame()), "Test1");
}

TEST_F(Framework, ChildActivationSwitchesTheActiveViewAndTitles) {
    CDocument* a = tmpl->OpenDocumentFile(nullptr);
    CDocument* b = tmpl->OpenDocumentFile(nullptr);
    CFrameWnd* fa = ViewOf(a)->GetParentFrame();
    CFrameWnd* fb = ViewOf(b)->GetParentFrame();
    EXPECT_EQ(Active(), fb);
    main->MDIActivate(fa);
    EXPECT_EQ(Active(), fa);
    EXPECT_EQ(main->GetActiveFrame(), fa);
    EXPECT_EQ(main->GetActiveFrame()->GetActiveView(), ViewOf(a));
    EXPECT_EQ(Title(main), "Test1 - Lyrano Test");
    Trail().clear();
    main->SendMessage(WM_COMMAND, kFirstRouted + 1, 0);  // the active child's document takes it
    // Only the count matters here: one object took the command after the switch of the active
    // child.
    ASSERT_EQ(Trail().size(), 1u);
    // Maximizing turns the main title round: the application's name comes first and the child's
    // title follows in brackets. Restoring brings the first form back.
    main->MDIMaximize(fa);
    EXPECT_TRUE(fa->IsZoomed());
    EXPECT_EQ(Title(main), "Lyrano Test - [Test1]");
    // A new document title has to reach the child frame and, through the active child, the main
    // frame as well.
    a->SetTitle("Renamed");  // saved under another name, say
    EXPECT_EQ(Title(fa), "Renamed");
    EXPECT_EQ(Title(main), "Lyrano Test - [Renamed]");
    main->MDIRestore(fa);
    EXPECT_EQ(Title(main), "Renamed - Lyrano Test");
    // Closing the active child makes the other one active.
    fa->SendMessage(WM_CLOSE);
    EXPECT_EQ(Active(), fb);
    // The closed frame held the only view of its document, so that document closed with it and one
    // is left.
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
}

// A template loads the menu and accelerators of its resource id; the main frame shows that menu
// while one of its children is active, and its own again when none is.
TEST_F(Framework, ATemplatesMenuComesWithItsChildren) {
    auto* other =
        new CMultiDocTemplate(129, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChild), RUNTIME_CLASS(TestView));
    app.AddDocTemplate(other);
    ASSERT_NE(other->m_hMenuShared, nullptr);
    EXPECT_NE(other->m_hAccelTable, nullptr);
    EXPECT_EQ(tmpl->m_hMenuShared, nullptr);  // resource 200 has no menu
    const UINT kSave = 57603;
    // GetMenuState gives -1 for an id the menu lacks, so this item tells which of the two menus
    // the main frame is showing.
    EXPECT_EQ(::GetMenuState(::GetMenu(main->m_hWnd), kSave, MF_BYCOMMAND), static_cast<UINT>(-1));
    CDocument* doc = other->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(::GetMenuState(::GetMenu(main->m_hWnd), kSave, MF_BYCOMMAND), static_cast<UINT>(-1));
    doc->OnCloseDocument();
    // Lets messages still waiting after the close be handled before the menu is looked at again.
    ly::PumpMessages();
    EXPECT_EQ(::GetMenuState(::GetMenu(main->m_hWnd), kSave, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(Framework, TilingArrangesTheChildren) {
    tmpl->OpenDocumentFile(nullptr);
    tmpl->OpenDocumentFile(nullptr);
    ly::WindowRecord* client = ly::Record(main->m_hWndMDIClient);
    // The children are indexed below, so the test must stop here if there are fewer than two.
    ASSERT_EQ(client->children.size(), 2u);
    CRect area;
    ::GetClientRect(main->m_hWndMDIClient, &area);
    // Window rectangles come in screen coordinates; only the corner is converted and the rectangle
    // moved there, so its size stays as measured.
    auto rectOf = [&](HWND h) {
        CRect rc;
        ::GetWindowRect(h, &rc);
        CPoint tl = rc.TopLeft();
        ::ScreenToClient(main->m_hWndMDIClient, &tl);
        rc.MoveToXY(tl);
        return rc;
    };
    main->MDITile(MDITILE_HORIZONTAL);  // one above the other, each as wide as the client
    CRect r0 = rectOf(client->children[0]);
    CRect r1 = rectOf(client->children[1]);
    EXPECT_EQ(r0.Width(), area.Width());
    EXPECT_EQ(r1.Width(), area.Width());
    // The heights must add up to the whole client area, leaving no strip uncovered; the differing
    // tops then rule out that both windows lie in one place.
    EXPECT_EQ(r0.Height() + r1.Height(), area.Height());
    EXPECT_NE(r0.top, r1.top);
    main->MDITile(MDITILE_VERTICAL);  // side by side
    r0 = rectOf(client->children[0]);
    r1 = rectOf(client->children[1]);
    EXPECT_EQ(r0.Height(), area.Height());
    EXPECT_EQ(r0.Width() + r1.Width(), area.Width());
}

TEST_F(Framework, ClosingAModifiedDocumentAsksToSave) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    doc->SetModifiedFlag(TRUE);
    // The box opens while WM_CLOSE is being handled, so its answer must be waiting before the
    // message is sent. Cancel stops the close and leaves the document open and modified.
    script.QueueMessageBox(IDCANCEL);
    CFrameWnd* frame = ViewOf(doc)->GetParentFrame();
    frame->SendMessage(WM_CLOSE);
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, "Save changes to Test1?");
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);

    // Yes saves under the name the user gives.
    TempDir dir;
    const std::string path = (dir / "saved.tst").string();
    script.QueueMessageBox(IDYES);
    // Yes leads to a file dialog because the document has never had a path. Its answer puts the
    // path into control 1152 and presses OK.
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, path).Press(IDOK));
    // The cancelled close left the modified flag set, so the question comes again; this time the
    // document is saved and then closed.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ((*app.m_pRecentFileList)[0], path);
}

TEST_F(Framework, AFileThatCannotBeReadIsReportedAndLeavesNothingOpen) {
    EXPECT_EQ(app.OpenDocumentFile("/nonexistent/song.tst"), nullptr);
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, "Failed to open document.");
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
    // The failed opening must not leave an empty child window behind either.
    EXPECT_EQ(Active(), nullptr);
}

TEST(RecentFiles, KeepFourMostRecentFirstInTheProfile) {
    // Declared before the application, so that it is in place for the loading and saving and goes
    // away after the application does.
    ly::ScopedMemoryProfile profile;
    TestApp app;
    app.LoadStdProfileSettings(4);
    // After five names the list is e, d, c, b, with a pushed out by the limit of four. "/B.TST"
    // then matches "/b.tst" without regard to case and moves to the front in its new spelling,
    // giving B, e, d, c.
    for (const char* p : {"/a.tst", "/b.tst", "/c.tst", "/d.tst", "/e.tst", "/B.TST"})
        app.AddToRecentFileList(p);
    CRecentFileList& list = *app.m_pRecentFileList;
    EXPECT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list[0], "/B.TST");
    EXPECT_EQ(list[1], "/e.tst");
    EXPECT_EQ(list[2], "/d.tst");
    EXPECT_EQ(list[3], "/c.tst");
    app.SaveStdProfileSettings();
    // List positions count from 0 but the profile keys from 1, so list[0] is stored as File1 and
    // list[3] as File4.
    EXPECT_EQ(::GetProfileString("Recent File List", "File1", ""), "/B.TST");
    EXPECT_EQ(::GetProfileString("Recent File List", "File4", ""), "/c.tst");
    // A separate list with the same section and key format, so it can know the names only through
    // the profile.
    CRecentFileList again(0, "Recent File List", "File%d", 4);
    again.ReadList();
    EXPECT_EQ(again[2], "/d.tst");

    // In a menu the list replaces its item.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_FILE_OPEN, "&Open");
    menu.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
    menu.AppendMenu(MF_STRING, ID_APP_EXIT, "E&xit");
    CCmdUI ui;
    ui.m_pMenu = &menu;
    // Position of the placeholder item, between Open and Exit, where the entries go in.
    ui.m_nIndex = 1;
    ui.m_nID = ID_FILE_MRU_FILE1;
    list.UpdateMenu(&ui);
    // The four entries take consecutive ids from 57616 up and numbered mnemonics, while the items
    // around them keep their order.
    EXPECT_EQ(ly::DescribeMenu(menu.m_hMenu),
              "&Open #57601\n&1 /B.TST #57616\n&2 /e.tst #57617\n&3 /d.tst #57618\n&4 /c.tst #57619\nE&xit "
              "#57665\n");
}

TEST(CommandLine, FlagsAndFiles) {
    struct Case {
        std::vector<std::string> args;
        int command;
        const char* file;
        const char* printer;
    };
    // After -pt the file comes first, then the printer; driver and port are accepted but not
    // checked. A leading slash alone makes no flag: "/pt/x.enf" is a path and is opened.
    const Case cases[] = {
        {{"lyrano"}, CCommandLineInfo::FileNew, "", ""},
        {{"lyrano", "/home/me/song.enf"}, CCommandLineInfo::FileOpen, "/home/me/song.enf", ""},
        {{"lyrano", "-p", "a.enf"}, CCommandLineInfo::FilePrint, "a.enf", ""},
        {{"lyrano", "/p", "a.enf"}, CCommandLineInfo::FilePrint, "a.enf", ""},
        {{"lyrano", "-pt", "a.enf", "Office", "drv", "port"},
         CCommandLineInfo::FilePrintTo,
         "a.enf",
         "Office"},
        {{"lyrano", "/pt/x.enf"}, CCommandLineInfo::FileOpen, "/pt/x.enf", ""},
    };
    for (const Case& c : cases) {
        // A new application and a new info for each case, so no flag or file name carries over.
        TestApp app;
        app.m_args = c.args;
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.back();
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_strPrinterName, c.printer);
    }
}

TEST_F(Framework, IdleProcessingUpdatesTheBars) {
    int updates = 0;
    main->MapUI(ID_INDICATOR_CAPS, [&](CCmdUI* ui) {
        ++updates;
        ui->SetText("CAPS!");
    });
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(main));
    // The separator is pane 0, so the indicator that the handler above serves is pane 1.
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
    ASSERT_TRUE(bar.SetIndicators(ids, 2));
    EXPECT_TRUE(app.OnIdle(0));
    // One idle pass asks the handler once, and the pane shows its text without any message sent to
    // the bar.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(bar.GetPaneText(1), "CAPS!");
    // The window is destroyed while both the bar object and its parent frame still exist.
    bar.DestroyWindow();
}

TEST_F(Framework, TheActiveViewTakesTheKeyboardBackOnAClickAndWhenTheMainWindowGetsIt) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    TestView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    ASSERT_EQ(::GetFocus(), view->m_hWnd);
    // Another window takes the keyboard; the view stays its frame's active view.
    CWnd other;
    // Its parent is the main frame, not the child frame, so taking the focus leaves the child's
    // active view alone.
    ASSERT_TRUE(
        other.CreateEx(0, nullptr, "other", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, main->m_hWnd, nullptr));
    other.SetFocus();
    ASSERT_EQ(view->GetParentFrame()->GetActiveView(), view);
    // Makes sure the focus has really left the view; otherwise the check after the click would
    // pass with nothing done.
    ASSERT_NE(::GetFocus(), view->m_hWnd);
    view->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(main->m_hWnd),
                      MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
    // The main window given the keyboard (its activation) hands it on to the active view.
    other.SetFocus();
    main->SetFocus();
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
    other.DestroyWindow();
}

}  // namespace
}  // namespace lytest
