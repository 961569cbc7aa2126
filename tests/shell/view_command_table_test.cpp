// Every command of the score view's menus, keys and tool bars: it can be reached, and it either
// does something that shows or is disabled by its update handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_view_dialogs.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/menu.h"
#include "platform/services.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "tests/shell/score_app.h"

namespace view_command_table_test {

// The score view's commands (menus, context menu, keys, tool bars), without the palette tools.
constexpr UINT kCommands[] = {
    2,     115,   116,   117,   149,   300,   301,   302,   303,   304,   375,   902,   903,   904,
    905,   906,   32770, 32776, 32789, 32807, 32808, 32814, 32815, 32818, 32819, 32827, 32828, 32829,
    32830, 32831, 32833, 32834, 32836, 32837, 32839, 32845, 32848, 32849, 32850, 32851, 32853, 32855,
    32876, 32878, 32879, 32888, 32892, 32900, 32901, 32917, 32918, 32919, 32921, 32936, 32939, 32945,
    32947, 32957, 32960, 32980, 32981, 32982, 32983, 32988, 32989, 32991, 32992, 33140, 33141, 33142,
    33143, 33144, 33145, 33146, 33147, 33159, 33174, 33186, 33189, 33199, 33207, 33212, 33213, 33214,
    33215, 34106, 34109, 34111, 35024, 35025, 57603, 57604, 57632, 57634, 57635, 57637, 57639, 57642,
    57643, 57644, 63502, 63505, 63506, 63539, 63540, 63541, 63542, 63543, 63544, 63545, 63546, 63547};

// What each command disabled in a one-part score of one page without page images must say.
// Commands that are enabled and act on what the score holds, where this score has nothing for
// them (their operations are tested with the editor).
const std::map<UINT, const char*> kNothingToDoHere = {
    {32892, "every note is in its default voice"}, {32991, "the velocities are the defaults"},
    {32992, "there are no tempo changes"},         {33140, "the velocities are the defaults"},
    {33141, "the velocities are the defaults"},    {33142, "the velocities are the defaults"},
    {33143, "the velocities are the defaults"},    {33144, "there are no tempo changes"},
    {33145, "there are no tempo changes"},         {33146, "there are no tempo changes"},
    {33147, "there are no tempo changes"},
};

const std::map<UINT, const char*> kDisabledHere = {
    {32807, "the first page is current"},        {32808, "the last page is current"},
    {32815, "the page has no scanned image"},    {32831, "the score has one part"},
    {32839, "voices are not coloured by voice"}, {32921, "the part has one staff"},
    {33199, "the main view is shown"},           {33215, "no ossia staff at the cursor"},
};

// Commands that reach the view by the keys of the page view, or by a tool bar's list button.
bool ReachedByKeyOrBar(UINT id) {
    for (int column = 0; column < 3; ++column)
        for (int index = 0; index < 40; ++index)
            if (CLyrano4View::KeyCommand(index, column) == id) return true;
    return id == 34111 || id == 2;
}

// A one-staff part of two lines of two bars, a quarter chord on every beat.
class ChordsDoc : public lytest::MadeDoc {
public:
    bool Build() {
        if (!Make("Chords", 2)) return false;
        CSystemManager* grid = m_pScore->GetPart(0)->GetGrid();
        std::uint32_t& id = *GetIdCounter();
        for (int bar = 0; bar < grid->GetSystemCount(); ++bar)
            for (int beat = 0; beat < 4; ++beat) {
                auto* slice = new CVerticalEventChunk(++id);
                slice->SetPosition(0x400 + beat * 0x1E00);
                slice->AttachToMeasure(grid->GetSystem(bar)->GetMeasure(0));
                auto* chord = new CStemChunk(++id, 4, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++id, 0x88002 + (bar + beat) % 3);
            }
        m_pScore->Paginate(nullptr);
        return true;
    }
};

struct CommandTable : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;
    std::uint32_t savedMode = 0;
    int hookCalls = 0;

    struct FakeSystemManager : ly::ISystemManagerDialog {
        int* calls;
        explicit FakeSystemManager(int* c) : calls(c) {}
        int DoModal() override {
            ++*calls;
            return IDCANCEL;
        }
        void BuildNewDocument(CScore&, CEditTransaction&, CPart*) override {}
    };
    std::shared_ptr<ly::ScoreViewDialogs> Hooks() {
        auto hooks = std::make_shared<ly::ScoreViewDialogs>();
        int* calls = &hookCalls;
        hooks->transposeSheet = [calls](CScoreEditor&, CScoreSelection*, bool, ly::TransposeChoice&) {
            ++*calls;
            return false;
        };
        hooks->saveTransposeSettings = [](const ly::TransposeChoice&) {};
        hooks->makeTransposer = [](CScoreEditor&, CScoreSelection*, CPart*, const ly::TransposeChoice&) {
            return std::unique_ptr<ly::ITransposer>();
        };
        hooks->systemManager = [calls](CScoreEditor&) { return std::make_unique<FakeSystemManager>(calls); };
        hooks->partLinking = [calls](CScoreEditor&) { return ++*calls, IDCANCEL; };
        hooks->staffSpacing = [calls](CScoreEditor&) { return ++*calls, IDCANCEL; };
        hooks->textStyles = [calls](CScore&, CEditTransaction&) { ++*calls; };
        hooks->guitarChordLibrary = [calls](IPropertiesOwner&) { ++*calls; };
        hooks->editPreferences = [calls](IPropertiesOwner&, CWnd*) { return ++*calls, IDCANCEL; };
        hooks->associateImages = [calls](std::vector<PageImageEntry>&, int) { return ++*calls, false; };
        hooks->showImageInfo = [calls](const std::string&, int) { ++*calls; };
        hooks->bracketing = [calls](StaffBracketList&) { return ++*calls, false; };
        hooks->drumSet = [calls](ScoreDrumSet&) { return ++*calls, false; };
        hooks->autoDrumTrack = [calls](CScore&, CDrumTrackList&, CPart*&) { return ++*calls, false; };
        return hooks;
    }

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        savedMode = g_paletteSet.GetModeFlags();
        // Quarter chords on every beat: something to select, copy and cut.
        ChordsDoc made;
        const std::string path = (dir / "chords.enf").string();
        ASSERT_TRUE(made.Build() && made.WriteScoreFile(path));
        doc = OpenScore(path);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, savedMode);
        lytest::FramedApp::TearDown();
    }

    void Send(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // Whether the menu would show ID enabled (no update handler: enabled when handled).
    bool Enabled(UINT id) {
        struct StateUI : CCmdUI {
            BOOL enabled = TRUE;
            void Enable(BOOL on) override {
                enabled = on;
                m_bEnableChanged = TRUE;
            }
        } ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.enabled != FALSE;
    }
    bool Marked(UINT id) { return lytest::CommandMarked(*frame, id); }
    // The context menu opened (and closed) over the middle of the first staff's second bar.
    void OpenContextMenuOnStaff() {
        ASSERT_TRUE(editor->SyncCursor());
        const LineStaff* row = editor->GetCurrentLine()->GetFirstStaff();
        ASSERT_NE(row, nullptr);
        const CPoint client = lytest::RowClientPoint(*view, *row);
        const std::uint32_t mode = g_paletteSet.GetModeFlags();
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_PROPERTIES);
        script.Queue("PopupMenu", 0);
        view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        ly::PumpMessages();
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
    }
    // The state a command may change.
    std::vector<std::int64_t> Fingerprint() {
        std::vector<std::int64_t> f;
        f.push_back(g_paletteSet.GetModeFlags());
        for (int tool = kFirstTool; tool <= kLastTool; ++tool) f.push_back(g_paletteSet.GetToolState(tool));
        f.push_back(editor->GetCurrentVoice());
        f.push_back(editor->GetControllerDisplay());
        f.push_back(editor->GetPageIndex());
        const CScoreSelection* selection = editor->GetSelection();
        f.push_back(selection ? static_cast<std::int64_t>(selection->GetMeasures().size()) : -1);
        f.push_back(view->IsFullPageView());
        f.push_back(static_cast<std::int64_t>(view->GetZoom() * 1000));
        f.push_back(doc->IsModified());
        f.push_back(static_cast<std::int64_t>(doc->GetUndoList()->UndoCount()));
        f.push_back(static_cast<std::int64_t>(doc->GetUndoList()->RedoCount()));
        for (int id : {8240, 8247, 8252, 8321}) f.push_back(view->DocumentPreference(id));
        f.push_back(app.GetPreferenceBool(65));
        f.push_back(app.GetSettingDword(160));
        f.push_back(doc->GetScore()->GetLayoutMode());
        f.push_back(doc->GetScore()->GetLayoutSerial());
        const CScoreClipboard* clipboard = ly::GetService<ly::ScoreClipboardService>();
        f.push_back(clipboard ? reinterpret_cast<std::intptr_t>(clipboard->GetScore()) : -1);
        f.push_back(clipboard ? clipboard->GetPasteMode() : -1);
        f.push_back(static_cast<std::int64_t>(script.Records().size()));
        f.push_back(hookCalls);
        f.push_back(frame->GetUndoRedoList().m_hWnd && frame->GetUndoRedoList().IsWindowVisible());
        int documents = 0;
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* docTemplate = app.GetNextDocTemplate(t);
            for (POSITION d = docTemplate->GetFirstDocPosition(); d; docTemplate->GetNextDoc(d)) ++documents;
        }
        f.push_back(documents);
        return f;
    }
    // Each command starts from the same kind of state: Insert with an eighth note, every bar
    // selected, something to paste, a step to redo, the document modified.
    void Prepare() {
        if (view->IsFullPageView()) view->OnMainView();
        ly::PumpMessages();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_INSERT);
        g_paletteSet.SelectTool(16404);
        app.SetSettingDword(160, 0);
        if (frame->GetUndoRedoList().m_hWnd) frame->GetUndoRedoList().ShowWindow(SW_HIDE);
        // Back to the file's score, then one step to undo and one to redo.
        const CUndoList* steps = doc->GetUndoList();
        if (steps->UndoCount() != 1 || steps->RedoCount() != 1) {
            while (steps->CanUndo()) Send(57643);
            Send(32830);
            Send(32830);
            Send(57643);
        }
        editor->SelectAll(0, 0, -1);
        doc->SetModifiedFlag(TRUE);
    }
};

TEST_F(CommandTable, EveryCommandIsReachedAndActsOrIsDisabled) {
    ly::ScopedService<ly::ScoreViewDialogsService> hooks(Hooks());
    CMenu main;
    CMenu context;
    ASSERT_TRUE(main.LoadMenu(129));
    ASSERT_TRUE(context.LoadMenu(22502));
    editor->SelectAll(-1, -1, -1);
    Send(57634);  // something in the score clipboard to paste
    std::set<UINT> disabled;
    for (UINT id : kCommands) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ly::FindMenuWithCommand(main.m_hMenu, id) ||
                    ly::FindMenuWithCommand(context.m_hMenu, id) || ReachedByKeyOrBar(id))
            << id << " cannot be reached";
        Prepare();
        if (!Enabled(id)) {
            disabled.insert(id);
            continue;
        }
        if (id == 33213 || id == 33214) OpenContextMenuOnStaff();
        const std::vector<std::int64_t> before = Fingerprint();
        Send(id);
        // A radio item already chosen stays chosen.
        if (!kNothingToDoHere.count(id) && !Marked(id))
            EXPECT_NE(Fingerprint(), before) << id << " is enabled and does nothing";
        // A copy document the command made goes again.
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* docTemplate = app.GetNextDocTemplate(t);
            std::vector<CDocument*> others;
            for (POSITION d = docTemplate->GetFirstDocPosition(); d;)
                if (CDocument* other = docTemplate->GetNextDoc(d); other != doc) others.push_back(other);
            for (CDocument* other : others) other->OnCloseDocument();
        }
    }
    std::set<UINT> expected;
    for (const auto& [id, reason] : kDisabledHere) expected.insert(id);
    EXPECT_EQ(disabled, expected);
}

// The palette tools: each enabled tool command chooses its tool in Insert mode.
TEST_F(CommandTable, PaletteToolsChooseTheirTool) {
    int chosen = 0;
    for (int tool = kFirstTool; tool <= kLastTool; ++tool) {
        if ((g_paletteSet.GetToolState(tool) & TOOL_PALETTE) == 0 || !Enabled(static_cast<UINT>(tool)))
            continue;
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_HAND);
        Send(static_cast<UINT>(tool));
        EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_INSERT) << tool;
        EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(tool)) << tool;
        ++chosen;
    }
    EXPECT_GT(chosen, 100);
}

}  // namespace view_command_table_test
