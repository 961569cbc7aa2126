// The desktop: system colours and metrics, opening files with the user's programs, global
// atoms, files dropped on the main window, and the single running instance.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "tests/platform/framework_fixture.h"
#include "tests/support/test_support.h"

// Handed to posix_spawn below, so the child process inherits the variable that ScopedEnv sets.
extern char** environ;

namespace {

using lytest::RecordingWnd;

TEST(Desktop, SystemColoursAndMetrics) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    // The same handle comes back for a colour each time, so callers share one brush and the test
    // does not delete it.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 4, 4));
    // Painting with the brush and reading a pixel back checks its colour, which the handle alone
    // cannot show.
    dc.SelectObject(CGdiObject::FromHandle(face));
    dc.PatBlt(0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(dc.GetPixel(1, 1), GetSysColor(COLOR_BTNFACE));

    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    // An unknown index answers 0 instead of failing.
    EXPECT_EQ(GetSystemMetrics(12345), 0);
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_LE(work.right - work.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, &work, 0));
}

TEST(Desktop, TheDesktopAndTheShellsWindowsGiveTheScreenAndTheWorkArea) {
    RECT screen;
    ASSERT_TRUE(::GetWindowRect(::GetDesktopWindow(), &screen));
    EXPECT_EQ(screen.right - screen.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(screen.bottom - screen.top, GetSystemMetrics(SM_CYSCREEN));
    // Code written for the Windows shell reaches the desktop's icon list by walking from Progman
    // to its child and grandchild. The chain must have exactly that depth, with nothing below the
    // list, and the list must cover the work area.
    HWND progman = ::FindWindow("Progman", nullptr);
    ASSERT_NE(progman, nullptr);
    HWND view = ::GetWindow(progman, GW_CHILD);
    ASSERT_NE(view, nullptr);
    HWND list = ::GetWindow(view, GW_CHILD);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::GetWindow(list, GW_CHILD), nullptr);
    RECT area, work;
    ASSERT_TRUE(::GetWindowRect(list, &area));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(CRect(area), CRect(work));
    // A title, when given, has to match as well, and this window does not answer to that one.
    EXPECT_EQ(::FindWindow("Progman", "Program Manager"), nullptr);
}

TEST(Desktop, SoundsGoToTheSoundService) {
    EXPECT_TRUE(PlaySound(MAKEINTRESOURCE(200), nullptr, SND_RESOURCE | SND_ASYNC));  // no service: silent
    std::vector<std::pair<std::string, DWORD>> played;
    {
        // The callback serves PlaySound until the end of the block. It records first and then
        // looks at the size, so the first call sees 1 and returns FALSE, which PlaySound must pass
        // on.
        ly::ScopedService<ly::SoundService> sink([&](const std::string& sound, DWORD flags) {
            played.emplace_back(sound, flags);
            return played.size() != 1 ? TRUE : FALSE;  // the first one fails
        });
        EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(200), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOWAIT));
        EXPECT_TRUE(PlaySound("/sounds/click.wav", nullptr, SND_FILENAME));
        EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    }
    // Resources arrive as "resource:" with their number, file names unchanged, and a null name as
    // an empty string. The flags come through as given.
    EXPECT_EQ(played, (std::vector<std::pair<std::string, DWORD>>{
                          {"resource:200", SND_RESOURCE | SND_ASYNC | SND_NOWAIT},
                          {"/sounds/click.wav", SND_FILENAME},
                          {"", 0}}));
}

TEST(Desktop, TheFontsFolderIsTheProgramsAndCommonControlsNeedNothing) {
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_FONTS, FALSE));
    EXPECT_EQ(std::string(path), ly::GetProgramFolder() + "/fonts");
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x0005, FALSE));  // no other folder
    EXPECT_TRUE(InitCommonControls());
    INITCOMMONCONTROLSEX init;
    init.dwICC = 0xFF;
    EXPECT_TRUE(InitCommonControlsEx(&init));
}

TEST(Desktop, OpeningFilesAnswersFromTheScript) {
    // ShellExecute reports through a fake handle: a value above 32 means success, smaller ones are
    // error codes.
    auto code = [](HINSTANCE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); };
    {
        ly::ScriptedInteractions script;
        // The queued answers are used up in order: 1 lets the first file open, 0 refuses the
        // second.
        script.Queue("ShellOpen", 1);
        script.Queue("ShellOpen", 0);
        EXPECT_GT(
            code(ShellExecute(nullptr, "open", "https://example.org/manual", nullptr, nullptr, SW_SHOW)), 32);
        EXPECT_EQ(code(ShellExecute(nullptr, nullptr, "/music/a.pdf", nullptr, nullptr, SW_SHOW)),
                  SE_ERR_NOASSOC);
        EXPECT_EQ(code(ShellExecute(nullptr, "print", "/music/a.pdf", nullptr, nullptr, SW_SHOW)),
                  SE_ERR_NOASSOC);
        EXPECT_EQ(code(ShellExecute(nullptr, "open", "", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
        auto records = script.Records("ShellOpen");
        // Only two of the four calls reached the script. The print verb and the empty path were
        // turned down before it was asked.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].text, "https://example.org/manual");
        EXPECT_EQ(records[1].text, "/music/a.pdf");
        EXPECT_EQ(records[1].caption, "open");
    }
    // A test program without a script opens nothing.
    EXPECT_EQ(code(ShellExecute(nullptr, "open", "https://example.org", nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
}

TEST(Desktop, GlobalAtomsAreCountedAndNamed) {
    ATOM a = GlobalAddAtom("C:\\Music\\Score.enf");
    // Atoms made from text start at 0xC000; lower values are plain integers.
    ASSERT_GE(a, 0xC000);
    // Adding the same text again returns the same atom and takes a second reference, so it needs
    // two deletes before the name disappears.
    EXPECT_EQ(GlobalAddAtom("C:\\Music\\Score.enf"), a);
    EXPECT_EQ(GlobalFindAtom("C:\\Music\\Score.enf"), a);
    char name[64];
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 18u);
    EXPECT_STREQ(name, "C:\\Music\\Score.enf");
    // The size includes the terminating null: 6 leaves room for five characters, and the name is
    // cut, not refused.
    EXPECT_EQ(GlobalGetAtomName(a, name, 6), 5u);
    EXPECT_STREQ(name, "C:\\Mu");
    // Zero is the success value here.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("C:\\Music\\Score.enf"), a);  // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("C:\\Music\\Score.enf"), 0);
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 0u);
    EXPECT_EQ(GlobalAddAtom(""), 0);
    // Long enough for a whole path, and no longer.
    const std::string longest(ly::kMaxAtomText, 'x');
    ATOM whole = GlobalAddAtom(longest.c_str());
    ASSERT_NE(whole, 0);
    std::vector<char> buffer(ly::kMaxAtomText + 1);
    EXPECT_EQ(GlobalGetAtomName(whole, buffer.data(), static_cast<int>(buffer.size())), ly::kMaxAtomText);
    EXPECT_EQ(std::string(buffer.data()), longest);
    EXPECT_EQ(GlobalDeleteAtom(whole), 0);
    // One character over the limit yields no atom at all rather than a shortened path.
    EXPECT_EQ(GlobalAddAtom((longest + "x").c_str()), 0);
}

struct Dropping : lytest::Framework {};

TEST_F(Dropping, FilesDroppedOnTheMainWindowOpen) {
    lytest::TempDir dir;
    const std::string a = (dir / "first.tst").string();
    const std::string b = (dir / "second.tst").string();
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    QWidget* client = lytest::ClientOf(main->m_hWnd);
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
    // The window system announces a drag before it drops.
    auto dragAndDrop = [&] {
        // sendEvent delivers at once, so both events are handled before the acceptance flags are
        // read. The pump afterwards lets posted work finish before the documents are counted.
        QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &enter);
        QDropEvent drop(QPointF(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &drop);
        ly::PumpMessages();
        return enter.isAccepted() && drop.isAccepted();
    };
    // Before DragAcceptFiles the same drag must be turned away, which proves that the call below
    // makes the difference.
    EXPECT_FALSE(dragAndDrop());
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);  // the window does not take files yet

    main->DragAcceptFiles(TRUE);
    EXPECT_TRUE(main->GetExStyle() & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(dragAndDrop());
    ASSERT_EQ(app.GetOpenDocumentCount(), 2);
    // Both files open, and the one opened last is the active document in the title.
    EXPECT_EQ(Title(main), "second.tst - Lyrano Test");
}

TEST(Desktop, DropHandlesListTheirFilesAndPoint) {
    HDROP drop = ly::CreateDropHandle({"/a/one.enf", "/b/two.mid"}, POINT{5, 6});
    // The index 0xFFFFFFFF asks for the number of files. With a null buffer the next call returns
    // the length of a name without its terminating null, 10 for "/b/two.mid".
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), 10u);
    char buf[8];
    // Eight bytes hold seven characters and the null, so the name is cut to "/a/one." and 7 is
    // returned.
    EXPECT_EQ(DragQueryFile(drop, 0, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "/a/one.");
    EXPECT_EQ(DragQueryFile(drop, 2, buf, sizeof buf), 0u);
    POINT pt;
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 6);
    DragFinish(drop);
    // After DragFinish the handle lists no files any more.
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 0u);
    // The last argument marks the point as outside the client area, and DragQueryPoint reports
    // that as FALSE.
    HDROP outside = ly::CreateDropHandle({"/x"}, POINT{-3, 2}, false);
    EXPECT_FALSE(DragQueryPoint(outside, &pt));
    DragFinish(outside);
}

// ---- the single instance

TEST(SingleInstance, RequestsAreShowAndShortPostsOfTheOpenFileMessage) {
    // The length 199 is passed explicitly because one line contains a null byte, which would
    // otherwise end the text early. Change it together with the text.
    auto requests = ly::ParseInstanceRequests(
        std::string_view("show\npost 801\t/music/a.enf\npost 0801\tupper\npost 3ff\tlow\npost c000\thigh\n"
                         "post 801\t\npost 801\npost 8011\tlong\npost 8g1\tx\npost 801\ta\0b\nSHOW\n"
                         "post 804\tpointer\npost 802\tdialog\npost 8001\tother\npost 801\tunended",
                         199));
    // Only show and the two posts of message 801 with a text survive; a leading zero in the number
    // does no harm. Wrong numbers, empty texts, the embedded null, the capital SHOW and the last
    // line without a newline are dropped.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].show);
    EXPECT_EQ(requests[1].message, 0x801u);
    EXPECT_EQ(requests[1].text, "/music/a.enf");
    EXPECT_EQ(requests[2].message, 0x801u);
    EXPECT_EQ(requests[2].text, "upper");
    // The size of the input is limited: 8190 + 1 + 5 = 8196 bytes yield no request, while 8186 + 1
    // + 5 = 8192 bytes still yield the show.
    EXPECT_TRUE(ly::ParseInstanceRequests(std::string(8190, 'x') + "\nshow\n").empty());
    EXPECT_EQ(ly::ParseInstanceRequests(std::string(8186, 'x') + "\nshow\n").size(), 1u);
    const auto whole = ly::ParseInstanceRequests("post 801\t" + std::string(4096, 'y') + "\n");
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, std::string(4096, 'y'));
    // A text of 4097 bytes drops the request; it is not shortened to 4096, which would name a
    // different file.
    EXPECT_TRUE(ly::ParseInstanceRequests("post 801\t" + std::string(4097, 'y') + "\n").empty());
}

constexpr UINT kOpenFileMessage = ly::kInstanceOpenMessage;
// The class name also names the socket file, with ".sock" added, so both processes must use the
// same one.
constexpr const char* kClass = "LyTestSingleInstance";
// When this variable is set, the test plays the second instance, and its value is the folder that
// holds the first one's socket.
constexpr const char* kSecondEnv = "LYTEST_SECOND_INSTANCE_FOLDER";

// Sends raw bytes to the socket of the published window.
void SendRaw(const std::string& path, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and at most size - 1 bytes are copied, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; without it
    // SIGPIPE would end the test program.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// What the second start of the program does: find the first one's window, bring it to the
// front and hand it a file name. Run in a process of its own by the test below.
void ActAsSecondInstance(const char* folder) {
    // This has to come before FindWindow, which looks for the class's socket in this folder.
    ly::SetService<ly::InstanceSocketFolderService>(folder);
    HWND first = ::FindWindow(kClass, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(::IsWindow(first));  // a window of the other process
    ::ShowWindow(first, SW_SHOWNORMAL);
    ::SetForegroundWindow(first);
    ATOM atom = ::GlobalAddAtom("/music/Score one.enf");
    // The atom is deleted right after the post, so the text itself has to be on its way when
    // PostMessage returns.
    EXPECT_TRUE(::PostMessage(first, kOpenFileMessage, atom, 0));
    ::GlobalDeleteAtom(atom);
    // A long path crosses whole.
    ATOM path = ::GlobalAddAtom(("/music/" + std::string(3000, 'p') + ".enf").c_str());
    EXPECT_TRUE(::PostMessage(first, kOpenFileMessage, path, 0));
    ::GlobalDeleteAtom(path);
    // Nothing else crosses: other messages (even with an atom), other parameters.
    ::PostMessage(first, WM_CLOSE, 0, 0);
    ATOM other = ::GlobalAddAtom("not a file");
    ::PostMessage(first, kOpenFileMessage + 3, other, 0);
    ::GlobalDeleteAtom(other);
    ::PostMessage(first, kOpenFileMessage, 5, 7);
    ::PostMessage(first, kOpenFileMessage + 1, 0xBEEF, 0);  // not an atom
    ::SendMessage(first, kOpenFileMessage, 0, 0);
}

TEST(SingleInstance, ASecondStartHandsItsFileToTheFirst) {
    // The test starts its own program again with this variable set. The child takes this branch,
    // acts and returns, so it never creates a window or starts a further process.
    if (const char* folder = std::getenv(kSecondEnv)) {
        ActAsSecondInstance(folder);
        return;
    }
    lytest::TempDir dir;
    ly::ScopedService<ly::InstanceSocketFolderService> folder(dir.path().string());
    WNDCLASS wc;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = kClass;
    ASSERT_TRUE(::RegisterClass(&wc));
    RecordingWnd first;
    // Creating a window of the class publishes the socket that the checks below look for.
    ASSERT_TRUE(first.CreateEx(0, kClass, "First", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    // Minimised on purpose, so that the restore requested by the child can be seen at the end.
    first.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(first.IsIconic());
    const std::string socket = (dir / (std::string(kClass) + ".sock")).string();
    ASSERT_TRUE(std::filesystem::exists(socket));
    EXPECT_EQ(std::filesystem::status(socket).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // In its own process the class names the window itself.
    EXPECT_EQ(::FindWindow(kClass, nullptr), first.m_hWnd);

    // Malformed requests and other messages are ignored; the good line after them is taken.
    SendRaw(socket, "hello\npost 10\tlow\npost 801\npost 801\t\npost zz\tx\npost 801\t" +
                        std::string(4097, 'y') + "\npost 804\tread as a pointer\npost 802\tdialog\n" +
                        "post 8002\tother\npost 801\tgood one\n");
    // The 9000 leading bytes exceed the input limit, so the valid line behind them must not show
    // up among the arrivals.
    SendRaw(socket, std::string(9000, 'z') + "\npost 801\ttoo late\n");

    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SingleInstance.ASecondStartHandsItsFileToTheFirst";
    // The filter limits the child to this one test. The array must end with a null pointer, and
    // the strings behind it must outlive the spawn.
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    // Set only now, after this process has passed its own check of the variable; it goes back when
    // the scope ends.
    lytest::ScopedEnv env(kSecondEnv, dir.path().c_str());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    // The first instance has to keep processing events while the child runs, because a blocking
    // wait would leave the child's requests unserved. The deadline stops the loop if the child
    // hangs.
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        ly::PumpMessages();
        // WNOHANG returns 0 while the child still runs. Once it has been collected, waitpid must
        // not be asked again, as the process no longer exists for it.
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
        if (exited && first.Count(kOpenFileMessage) > 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Twenty rounds of 5 ms give late messages at least 100 ms to arrive, so that unwanted ones
    // are caught too.
    for (int i = 0; i < 20; ++i) {  // whatever else might still come
        QCoreApplication::processEvents();
        ly::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(exited);
    // The child's failed expectations make its exit code nonzero, so this line brings them into
    // the parent's result.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::pair<UINT, std::string>> arrived;
    for (const lytest::Logged& l : first.log) {
        // Keeps the range that programs define for themselves and skips what the window system
        // sends, such as creation and painting.
        if (l.message < WM_USER || l.message > 0xBFFF) continue;
        // Zero-filled, so an atom without a name gives an empty text and shows up as a wrong
        // entry.
        std::vector<char> name(ly::kMaxAtomText + 1, '\0');
        ::GlobalGetAtomName(static_cast<ATOM>(l.wParam), name.data(), static_cast<int>(name.size()));
        EXPECT_EQ(l.lParam, 0);
        arrived.emplace_back(l.message, name.data());
        ::GlobalDeleteAtom(static_cast<ATOM>(l.wParam));
    }
    // The list fixes the order as well: the raw request was sent before the child started, and the
    // child's two posts follow in the order it made them.
    EXPECT_EQ(arrived, (std::vector<std::pair<UINT, std::string>>{
                           {kOpenFileMessage, "good one"},
                           {kOpenFileMessage, "/music/Score one.enf"},
                           {kOpenFileMessage, "/music/" + std::string(3000, 'p') + ".enf"}}));
    EXPECT_EQ(first.Count(WM_CLOSE), 0);
    EXPECT_FALSE(first.IsIconic());  // brought to the front

    first.DestroyWindow();
    // Destroying the window must take the socket with it, or a later start would find a file with
    // nobody behind it.
    EXPECT_FALSE(std::filesystem::exists(socket));
    ::UnregisterClass(kClass, nullptr);
}

TEST(SingleInstance, AHandOverThatCannotBeSentFails) {
    lytest::TempDir dir;
    ly::ScopedService<ly::InstanceSocketFolderService> folder(dir.path().string());
    ::chmod(dir.path().c_str(), 0700);
    // A first instance that answers the probe, then goes away.
    const std::string path = (dir / "LyTestGone.sock").string();
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening is enough for the probe: the system completes connections into the backlog,
    // although nothing here accepts them.
    ASSERT_EQ(::listen(listener, 4), 0);
    HWND first = ::FindWindow("LyTestGone", nullptr);
    ASSERT_NE(first, nullptr);
    ::close(listener);
    ::unlink(path.c_str());
    ATOM atom = ::GlobalAddAtom("/music/lost.enf");
    // The handle was obtained while the listener lived, but the socket is gone now. The post must
    // report failure, so that the caller does not take the file for delivered.
    EXPECT_FALSE(::PostMessage(first, kOpenFileMessage, atom, 0));
    ::GlobalDeleteAtom(atom);
}

}  // namespace
