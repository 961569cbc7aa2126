#pragma once
// What tests of the main window and its score documents share: a score document that builds a
// small one-staff score of its own, the application with its settings and templates, and a
// shown main window.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "layout/page_flow.h"
#include "midi/model/score_link.h"
#include "platform/gdi.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/shell/score_app_setup.h"
#include "tests/support/test_support.h"

namespace lytest {

class MadeDoc : public CLyrano4Doc {
public:
    // A piano part of LINES lines of two bars.
    static NewPartDescription Piano(int lines = 1) {
        NewPartDescription part;
        part.partName = "Piano";
        part.lines = lines;
        part.barsPerLine = 2;
        part.staves = {{0, 2 | 16 | 32, 1, 2}};
        return part;
    }
    bool Make(const std::string& title = "Etude", int lines = 1) {
        m_pScore = std::make_unique<CScore>();
        NewPartDescription part = Piano(lines);
        NewScoreSettings settings;
        settings.title = title;
        settings.part = &part;
        return m_pScore->CreateFromTemplate(this, settings);
    }
};

// A two-staff piano part of six lines of four bars, a quarter chord on every beat.
class ChordDoc : public MadeDoc {
public:
    bool MakeChords() {
        NewPartDescription part;
        part.partName = "Piano";
        part.lines = 6;
        part.barsPerLine = 4;
        part.staves = {{0, 2 | 16 | 32, 1, 0}, {0, 2 | 16 | 32, 1, 0}};
        // Staff lines 609 units apart, 2286 units of room above and below each staff.
        part.noteSpace = 48;
        part.staffDistance = 360;
        NewScoreSettings settings;
        settings.title = "Chords";
        settings.part = &part;
        if (!m_pScore->CreateFromTemplate(this, settings)) return false;
        CSystemManager* grid = m_pScore->GetPart(0)->GetGrid();
        std::uint32_t& id = *GetIdCounter();
        for (int b = 0; b < grid->GetSystemCount(); ++b)
            for (int staff = 0; staff < 2; ++staff)
                for (int beat = 0; beat < 4; ++beat) {
                    auto* slice = new CVerticalEventChunk(++id);
                    slice->SetPosition(0x400 + beat * 0x1E00);
                    slice->AttachToMeasure(grid->GetSystem(b)->GetMeasure(staff));
                    auto* chord = new CStemChunk(++id, 4, 0);
                    chord->AttachToSlice(slice);
                    chord->CreateNote(++id, 0x88002 + (b + beat) % 3);
                }
        m_pScore->Paginate(nullptr);
        return true;
    }
    bool Prepare() {
        m_pScore = std::make_unique<CScore>();
        return MakeChords();
    }
};

// A MIDI file of format 1 at 120 ticks per quarter: a conductor track in 4/4 and a piano track
// with a dotted quarter C4 at the start of bar 1 and an E4 of five eighths at the start of bar 2.
inline std::vector<std::uint8_t> TwoNoteSong() {
    return {'M', 'T',  'h',  'd',  0,    0,  0,  6,    0,    1,    0,    2,  0,    120,         //
            'M', 'T',  'r',  'k',  0,    0,  0,  19,   0,    0xFF, 0x51, 3,  0x07, 0xA1, 0x20,  //
            0,   0xFF, 0x58, 4,    4,    2,  24, 8,    0,    0xFF, 0x2F, 0,                     //
            'M', 'T',  'r',  'k',  0,    0,  0,  20,   0,    0x90, 60,   90, 0x81, 0x34, 0x80,  //
            60,  0,    0x82, 0x2C, 0x90, 64, 90, 0x82, 0x2C, 0x80, 64,   0,  0,    0xFF, 0x2F, 0};
}

// The program as it starts for the first time (its About box answered), in a profile of its own;
// everything is closed and the quit message dropped at the end.
struct StartedApp : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
    StartedApp() { script.QueueDialog(ly::DialogAnswer(100).Press(IDOK)); }
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        lytest::CloseMainWindow(app);
    }
};

// The program with its main window shown; the documents and the window close after the test.
struct FramedApp : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    TempDir dir;
    CMainFrame* frame = nullptr;

    void SetUp() override {
        ASSERT_TRUE(PrepareScoreApp(app));
        frame = OpenMainFrame(app);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        CloseMainWindow(app);
    }
    // The file at PATH opened, its window made; null when it did not open.
    CLyrano4Doc* OpenScore(const std::string& path) {
        auto* doc = dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
        ly::PumpMessages();
        return doc;
    }
    // BYTES written as the MIDI file "song.mid" in the test's folder and opened; null when it did
    // not open.
    CLyrano4Doc* OpenMidiBytes(const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir / "song.mid").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return OpenScore(path);
    }
    // A made score of LINES lines written as NAME in the test's folder: its path, or an empty
    // string when it could not be written.
    std::string WriteMadeScore(const std::string& name, int lines, const std::string& title = "Etude") {
        const std::string path = (dir / name).string();
        MadeDoc made;
        return made.Make(title, lines) && made.WriteScoreFile(path) ? path : std::string();
    }
    // The same score opened; null when it could not be written or opened.
    CLyrano4Doc* OpenMadeScore(const std::string& name, int lines) {
        const std::string path = WriteMadeScore(name, lines);
        return path.empty() ? nullptr : OpenScore(path);
    }
    // The score file at PATH opened in page views of class VIEWCLASS (a subclass of the page
    // view made for the test); null when it did not open.
    CLyrano4Doc* OpenScoreInViews(const std::string& path, const CRuntimeClass* viewClass) {
        CDocTemplate* score = nullptr;
        for (POSITION pos = app.GetFirstDocTemplatePosition(); pos;)
            if (CDocTemplate* t = app.GetNextDocTemplate(pos); t->m_pViewClass == RUNTIME_CLASS(CLyrano4View))
                score = t;
        if (!score) return nullptr;
        score->m_pViewClass = viewClass;
        CLyrano4Doc* doc = OpenScore(path);
        score->m_pViewClass = RUNTIME_CLASS(CLyrano4View);
        return doc;
    }
    // DOC's first page view, or null.
    static CLyrano4View* FirstView(CDocument* doc) {
        if (!doc) return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        return dynamic_cast<CLyrano4View*>(doc->GetNextView(pos));
    }
};

// The top-left SIZE of VIEW's window as it shows now, copied into MEMORY.
inline bool CopyViewPicture(CWnd& view, CSize size, CDC& memory) {
    if (!ly::CreateMemoryDC(memory, size.cx, size.cy)) return false;
    CClientDC screen(&view);
    memory.BitBlt(0, 0, size.cx, size.cy, &screen, 0, 0, SRCCOPY);
    return true;
}
// The same written as a PNG file at PATH.
inline bool SaveViewPicture(CWnd& view, CSize size, const std::string& path) {
    CDC memory;
    return CopyViewPicture(view, size, memory) && ly::SaveDCAsPng(memory, path);
}

// The same pixel by pixel, row by row; empty when it could not be copied.
inline std::vector<COLORREF> ViewPixels(CWnd& view, CSize size) {
    CDC memory;
    std::vector<COLORREF> pixels;
    if (!CopyViewPicture(view, size, memory)) return pixels;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) pixels.push_back(memory.GetPixel(x, y));
    return pixels;
}

// The first page of DOC's first page view, the main window FRAME made 1000 x 1300, as the PNG
// NAME in the test output folder.
inline void SaveFirstPage(CWnd& frame, CDocument* doc, const std::string& name) {
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    auto* view = pos ? dynamic_cast<CLyrano4View*>(doc->GetNextView(pos)) : nullptr;
    ASSERT_NE(view, nullptr);
    frame.MoveWindow(0, 0, 1000, 1300);
    if (CFrameWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 960, 1220);
    ly::PumpMessages();
    view->UpdateWindow();
    EXPECT_TRUE(SaveViewPicture(*view, CSize(900, 1160), (OutputDir() / name).string()));
}

// Whether the update handler of command ID in TARGET's route enables it (-1: no handler answered).
inline BOOL CommandEnabled(CCmdTarget& target, UINT id) {
    struct StateUI : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    };
    StateUI ui;
    ui.m_nID = id;
    target.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
}

// Whether the update handler of command ID in TARGET's route puts a check or radio mark on it.
inline bool CommandMarked(CCmdTarget& target, UINT id) {
    struct MarkUI : CCmdUI {
        int mark = -1;
        void SetCheck(int check) override { mark = check; }
        void SetRadio(BOOL on) override { mark = on ? 1 : 0; }
    } ui;
    ui.m_nID = id;
    target.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.mark == 1;
}

// VIEW's client point three quarters along ROW, halfway down it.
inline CPoint RowClientPoint(const CLyrano4View& view, const LineStaff& row) {
    const std::int32_t x = row.GetLeftX() + (row.GetRightX() - row.GetLeftX()) * 3 / 4;
    const std::int32_t y = (row.GetTopY() + row.GetBottomY()) / 2;
    const double scale = view.GetZoom() / 100.0;
    const CPoint scroll = view.GetScrollPosition();
    return CPoint(int(x * scale) - scroll.x + view.GetLeftBand(),
                  int(y * scale) - scroll.y + view.GetTopBand());
}

}  // namespace lytest
