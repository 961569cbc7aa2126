// Property sheets and the common dialogs (files, folders, colours, fonts) as test scripts answer
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/commdlg.h"
#include "platform/ddx.h"
#include "platform/input.h"
#include "platform/propsheet.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Writes a child dialog with a single edit field as layout text and parses it, so that the pages
// need no resource file. cx and cy are in dialog units, and editId is the number by which a script
// finds the field.
ly::DialogTemplate PageLayout(UINT id, const char* caption, int cx, int cy, int editId) {
    std::string text = "DIALOG " + std::to_string(id) + "\nCAPTION \"" + caption + "\"\nSIZE " +
                       std::to_string(cx) + ", " + std::to_string(cy) +
                       "\nSTYLE WS_CHILD | WS_CAPTION\n"
                       "CONTROL EDIT, " +
                       std::to_string(editId) + ", \"\", 10, 10, 60, 12, WS_TABSTOP | WS_BORDER\n";
    std::string error;
    auto t = ly::ParseDialogLayout(text, &error);
    EXPECT_TRUE(t) << error;
    return *t;
}

// A page with one number between 1 and 64.
class NumberPage : public CPropertyPage {
public:
    // The base class is given the id, then InitModalIndirect the template held in memory. Pages
    // that share a sheet use different edit ids, so a script's SetText reaches the page it means.
    NumberPage(UINT id, const char* caption, int cx, int cy, int editId)
        : CPropertyPage(id), editId_(editId) {
        InitModalIndirect(PageLayout(id, caption, cx, cy, editId));
    }
    int value = 1;
    // applied and reset count the sheet's OnOK and OnCancel calls, which tells the tests which
    // pages were spoken to at the end.
    int activations = 0, applied = 0, reset = 0;
    BOOL OnSetActive() override {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    void OnOK() override { ++applied; }
    void OnCancel() override { ++reset; }

protected:
    // The range check follows directly on the exchange of its field, since a DDV call complains
    // about the control exchanged last. With 70 in the field it shows a message and the exchange
    // fails, which holds the user on the page.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, editId_, value);
        DDV_MinMaxInt(dx, value, 1, 64);
    }

private:
    int editId_;
};

TEST(PropertySheet, TwoPagesWithoutApply) {
    NumberPage staves(9101, "Staves", 150, 80, 1000);
    NumberPage bars(9102, "Bars", 200, 60, 1001);
    CPropertySheet sheet("Transpose");
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&staves);
    sheet.AddPage(&bars);
    // DoModal does not return until the dialog closes, so all the answers are queued first; the
    // Run steps look at the windows from inside the loop.
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Run([&](HWND h) {
                               CWnd* s = CWnd::FromHandle(h);
                               EXPECT_EQ(s->GetDlgItem(ID_APPLY_NOW), nullptr);
                               EXPECT_NE(s->GetDlgItem(IDOK), nullptr);
                               CString caption;
                               s->GetWindowText(caption);
                               EXPECT_EQ(caption, "Transpose");
                               // Only the first page exists yet; the sheet holds the largest page.
                               EXPECT_NE(staves.m_hWnd, nullptr);
                               EXPECT_EQ(bars.m_hWnd, nullptr);
                               CRect client, page;
                               s->GetClientRect(&client);
                               staves.GetWindowRect(&page);
                               // The widest page is the second, which has no window yet, so its
                               // size must come from its template. A horizontal unit is a quarter
                               // of the base width: 200 x 6 / 4 = 300 pixels for a base of 6.
                               EXPECT_GE(client.Width(), 300);  // 200 units of the widest page
                           })
                           .SetText(1000, "12")
                           .Select(AFX_IDC_TAB_CONTROL, 1)
                           .Run([&](HWND) {
                               EXPECT_EQ(sheet.GetActiveIndex(), 1);
                               EXPECT_NE(bars.m_hWnd, nullptr);
                               EXPECT_FALSE(staves.IsWindowVisible());
                               EXPECT_TRUE(bars.IsWindowVisible());
                           })
                           .SetText(1001, "70")
                           .Select(AFX_IDC_TAB_CONTROL, 0)  // refused: 70 is too large
                           .Run([&](HWND) { EXPECT_EQ(sheet.GetActiveIndex(), 1); })
                           .SetText(1001, "7")
                           .Press(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(staves.value, 12);
    EXPECT_EQ(bars.value, 7);
    EXPECT_EQ(staves.applied, 1);
    EXPECT_EQ(bars.applied, 1);
    // The single box is from the attempt to leave with 70; the later 7 passes on IDOK without one.
    EXPECT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, "Please enter an integer between 1 and 64.");
    // An empty error means that none of the script's steps was refused.
    EXPECT_EQ(script.Records("Dialog")[0].error, "");
}

TEST(PropertySheet, CancelResetsEveryPageShownAndKeysChangePages) {
    NumberPage a(9103, "A", 100, 50, 1000), b(9104, "B", 100, 50, 1001), c(9105, "C", 100, 50, 1002);
    CPropertySheet sheet("Sheet", nullptr, 1);
    for (NumberPage* p : {&a, &b, &c}) sheet.AddPage(p);
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer("PropertySheet")
                           .Run([&](HWND h) {
                               EXPECT_EQ(sheet.GetActiveIndex(), 1);
                               EXPECT_FALSE(CWnd::FromHandle(h)->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
                               b.SetModified();
                               EXPECT_TRUE(CWnd::FromHandle(h)->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
                               // The key step delivers Tab alone; Ctrl is read from the key state,
                               // so it is set down before that step and let go in the next one, or
                               // it would stay down for whatever runs later.
                               ly::SetKeyStateForTest(VK_CONTROL, true);
                           })
                           .Key(VK_TAB)
                           .Run([&](HWND) {
                               ly::SetKeyStateForTest(VK_CONTROL, false);
                               EXPECT_EQ(sheet.GetActiveIndex(), 2);
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(a.reset, 0);  // never shown
    EXPECT_EQ(b.reset, 1);
    EXPECT_EQ(c.reset, 1);
    EXPECT_EQ(b.applied, 0);
}

// ---------------------------------------------------------------- files

struct Files : ::testing::Test {
    lytest::TempDir dir;
    // Puts a one-byte file into the folder and returns its full path. The stream is a temporary,
    // closed at the end of the statement, so the file is complete before a dialog looks for it.
    std::string Make(const std::string& name) {
        const std::string p = (fs::path(dir.path()) / name).string();
        std::ofstream(p) << "x";
        return p;
    }
};

TEST_F(Files, OpenSeveralFiles) {
    Make("a.tif");
    Make("b.pdf");
    // The filter list of a resource: zero-separated pairs.
    static const char filter[] = "Image Files\0*.tif;*.pdf;*.bmp\0All files (*.*)\0*.*\0";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    // The caller's buffer takes the place of the dialog's own and must last past DoModal, since
    // GetNextPathName and the checks below read the names from it.
    std::vector<char> buffer(4096, '\0');
    dlg.m_ofn.lpstrFile = buffer.data();
    dlg.m_ofn.nMaxFile = 4096;
    dlg.m_ofn.lpstrFilter = filter;
    dlg.m_ofn.nFilterIndex = 1;
    dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
    ly::ScriptedInteractions script;
    // The first OK meets a missing file, which OFN_FILEMUSTEXIST turns down; the dialog stays open
    // and the script goes on with the second filter and new names.
    script.QueueDialog(ly::DialogAnswer("FileOpen")
                           .SetText(1152, "\"a.tif\" \"missing.tif\"")
                           .Press(IDOK)  // refused: a file does not exist
                           .Select(1136, 1)
                           .SetText(1152, "\"a.tif\" \"b.pdf\"")
                           .Press(IDOK));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The script counts filters from 0, nFilterIndex from 1, so entry 1 comes back as 2.
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    std::vector<std::string> got;
    for (POSITION pos = dlg.GetStartPosition(); pos;) got.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(got, (std::vector<std::string>{(fs::path(dir.path()) / "a.tif").string(),
                                             (fs::path(dir.path()) / "b.pdf").string()}));
    // The buffer: the folder, then each name, each ended by a zero byte, then another.
    EXPECT_EQ(std::string(buffer.data()), dir.path().string());
    // nFileOffset skips the folder and its zero byte, so it points at the first name.
    EXPECT_EQ(std::string(buffer.data() + dlg.m_ofn.nFileOffset), "a.tif");
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_NE(script.Records("MessageBox")[0].text.find("File not found."), std::string::npos);
    ASSERT_EQ(script.Records("FileOpen").size(), 1u);
    EXPECT_EQ(script.Records("FileOpen")[0].result, IDOK);
}

TEST_F(Files, TheReadOnlyBoxComesBackUnlessHidden) {
    Make("a.enf");
    struct Case {
        DWORD flags;
        BOOL readOnly;
        bool refused;
    };
    // With the flag the box is not there to be checked: that step is refused and noted in the
    // record's error, the rest of the script still runs, and the preference stays FALSE.
    const Case cases[] = {{0, TRUE, false}, {OFN_HIDEREADONLY, FALSE, true}};
    for (const Case& c : cases) {
        CFileDialog dlg(TRUE, nullptr, nullptr, c.flags | OFN_FILEMUSTEXIST);
        dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
        ly::ScriptedInteractions script;
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, "a.enf").Check(1040).Press(IDOK));
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.flags;
        EXPECT_EQ(dlg.GetReadOnlyPref(), c.readOnly) << c.flags;
        const std::string error = script.Records("FileOpen").at(0).error;
        EXPECT_EQ(error.find("1040") != std::string::npos, c.refused) << error;
    }
}

TEST_F(Files, SaveAsksBeforeReplacingAndAddsTheExtension) {
    const std::string existing = Make("Etude.enf");
    CFileDialog dlg(FALSE, "enf", "Untitled", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    "Lyrano Files (*.enf)|*.enf|All Files (*.*)|*.*||");
    dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
    ly::ScriptedInteractions script;
    // The two answers are used in order: No keeps the dialog open, so the script's second OK asks
    // again and gets Yes.
    script.QueueMessageBox(IDNO);
    script.QueueMessageBox(IDYES);
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, "Etude").Press(IDOK).Press(IDOK));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), existing);
    EXPECT_EQ(dlg.GetFileName(), "Etude.enf");
    EXPECT_EQ(dlg.GetFileExt(), "enf");
    EXPECT_EQ(dlg.GetFileTitle(), "Etude");
    EXPECT_EQ(dlg.GetFolderPath(), dir.path().string());
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    // The question names Etude.enf though Etude was typed: the extension is added before the
    // search for an existing file, or the file would be missed.
    EXPECT_EQ(boxes[0].text, "Etude.enf already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNO);
}

// A name without an extension takes the chosen filter's, or the default one when the filter
// names no single extension.
TEST_F(Files, SaveTakesTheExtensionOfTheChosenFilter) {
    struct Case {
        int filter;
        const char* name;
    };
    // Filter 1 has the one pattern *.mid and gives its extension. Filter 2 has two patterns and
    // filter 3 is *.*, so both fall back to the default enf.
    const Case cases[] = {{0, "Song.enf"}, {1, "Song.mid"}, {2, "Song.enf"}, {3, "Song.enf"}};
    for (const Case& c : cases) {
        CFileDialog dlg(
            FALSE, "enf", "Song", OFN_HIDEREADONLY,
            "ENF File (*.enf)|*.enf|MIDI Format 0 (*.mid)|*.mid|Two|*.mid;*.rmi|All Files (*.*)|*.*||");
        dlg.m_ofn.lpstrInitialDir = dir.path().c_str();
        ly::ScriptedInteractions script;
        script.QueueDialog(ly::DialogAnswer("FileSave").Select(1136, c.filter).Press(IDOK));
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.filter;
        EXPECT_EQ(dlg.GetFileName(), c.name) << c.filter;
        EXPECT_EQ(dlg.m_ofn.nFilterIndex, static_cast<DWORD>(c.filter + 1));
    }
}

TEST_F(Files, CancelledOrUnansweredDialogsGiveNothing) {
    CFileDialog open(TRUE);
    // No script is there yet; a file dialog without an answer counts as cancelled.
    EXPECT_EQ(open.DoModal(), IDCANCEL);  // unanswered
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, "x").Press(IDCANCEL));
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A buffer too small for the answer.
    Make("long-name.tif");
    OPENFILENAME ofn;
    char small[8] = {};
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    ofn.lpstrInitialDir = dir.path().c_str();
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, "long-name.tif").Press(IDOK));
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD need = 0;
    std::memcpy(&need, small, 2);
    // On this failure the first two bytes of the buffer hold the size needed, here the path's
    // length plus 2. They are copied out because a char array need not be aligned for a WORD.
    EXPECT_EQ(need, (fs::path(dir.path()) / "long-name.tif").string().size() + 2);
}

TEST_F(Files, FolderBrowser) {
    fs::create_directories(fs::path(dir.path()) / "Scores");
    BROWSEINFO bi;
    char name[MAX_PATH] = {};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Select Folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    ly::ScriptedInteractions script;
    // The first folder does not exist, so that OK is refused and the browser stays open for the
    // second path.
    script.QueueDialog(ly::DialogAnswer("BrowseForFolder")
                           .SetText(14148, (dir.path() / "nowhere").string())
                           .Press(IDOK)
                           .SetText(14148, (dir.path() / "Scores").string())
                           .Press(IDOK));
    LPITEMIDLIST list = SHBrowseForFolder(&bi);
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(std::string(path), (fs::path(dir.path()) / "Scores").string());
    EXPECT_STREQ(name, "Scores");
    // The list belongs to the caller and is freed after its path has been read.
    CoTaskMemFree(list);
    EXPECT_EQ(script.Records("BrowseForFolder")[0].caption, "Select Folder");
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);  // unanswered: cancelled
}

// ---------------------------------------------------------------- colours and fonts

TEST(ColorDialog, ChosenColourAndCustomColours) {
    COLORREF custom[16];
    for (COLORREF& c : custom) c = 0xFFFFFF;
    CColorDialog dlg(RGB(1, 2, 3));
    dlg.m_cc.lpCustColors = custom;
    ly::ScriptedInteractions script;
    // Unlike the file dialogs, the colour dialog without an answer returns IDOK and keeps the
    // colour it was given.
    EXPECT_EQ(dlg.DoModal(), IDOK);  // unanswered: confirmed as it opened
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
    // 706, 707 and 708 take red, green and blue; 712 stores the mix in the first custom entry,
    // which writes to the caller's array.
    script.QueueDialog(ly::DialogAnswer("Color")
                           .SetText(706, "200")
                           .SetText(707, "100")
                           .SetText(708, "50")
                           .Press(712)
                           .Press(IDOK));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(200, 100, 50));
    EXPECT_EQ(custom[0], RGB(200, 100, 50));
    script.QueueDialog(ly::DialogAnswer("Color").Select(1139, 9).Press(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancelling drops the colour picked from the list; the one from the last OK remains.
    EXPECT_EQ(dlg.GetColor(), RGB(200, 100, 50));
}

TEST(FontDialog, LogFontInAndOut) {
    LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Times New Roman");
    // Negative heights measure the characters themselves: 12 x 96 / 72 = 16.
    lf.lfHeight = -16;  // 12 points
    lf.lfWeight = FW_NORMAL;
    CFontDialog dlg(&lf);
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer("Font")
                           .SetText(1136, "Arial")
                           .Select(1137, 3)
                           .SetText(1138, "10")
                           .Check(1041)
                           .Select(1139, 12)
                           .Press(IDOK));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFaceName(), "Arial");
    EXPECT_EQ(dlg.GetSize(), 100);
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_TRUE(dlg.IsItalic());
    EXPECT_TRUE(dlg.IsUnderline());
    EXPECT_FALSE(dlg.IsStrikeOut());
    EXPECT_EQ(dlg.GetColor(), RGB(0, 0, 255));
    LOGFONT out{};
    dlg.GetCurrentFont(&out);
    // 10 x 96 / 72 = 13.3, rounded to 13.
    EXPECT_EQ(out.lfHeight, -13);  // 10 points at 96 dots per inch
    // Unanswered: the font as it came.
    CFontDialog same(&lf);
    ASSERT_EQ(same.DoModal(), IDOK);
    // The face is still the first one, so the earlier dialog kept its choice to itself and left lf
    // as it was.
    EXPECT_EQ(same.GetFaceName(), "Times New Roman");
    EXPECT_EQ(same.GetSize(), 120);
}

}  // namespace
