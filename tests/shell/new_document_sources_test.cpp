// The sources of a new document: the first flag in the source order wins; recognised page
// images make a score named after their file; New MIDI and MIDI input make an empty MIDI
// document; a recovered file opens untitled and modified; the task window's Open commands
// preset the filter and leave no flag behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/score_format_dialogs.h"
#include "editing/palette_set.h"
#include "images/image_files.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "operations/undo_list.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "recognition/recog_jobs.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "shell/autosave.h"
#include "symbols/clef.h"
#include "tests/shell/score_app.h"

namespace new_document_sources_test {

constexpr UINT kFileNew = 57600;
constexpr UINT_PTR kStartupTimer = 5;
constexpr std::int32_t kUnifyScoreStep = 44157;

// A recognition engine that notes what it was given and fills the score with a one-staff piano
// part.
struct FakeEngine : ly::IRecognitionEngine {
    bool succeed = true;
    struct Entry {
        std::string path;
        int page;
        bool hasImage;
    };
    std::vector<Entry> entries;
    double width = 0, height = 0;
    int total = -1, lines = -1;

    int Recognize(CScore& score, CRecogList& jobs, CMultithreadProgressJob& job,
                  RecognitionStatistics& statistics) override {
        total = job.GetTotal();
        lines = job.GetLineCount();
        width = jobs.largestWidth;
        height = jobs.largestHeight;
        for (CRecogItem* item = jobs.GetFirst(); item; item = jobs.GetNext())
            entries.push_back({item->GetPath(), item->GetPage(), item->LoadImage() != nullptr});
        if (!succeed) return 0;
        NewPartDescription part = lytest::MadeDoc::Piano();
        NewScoreSettings settings;
        settings.part = &part;
        statistics.counters[0] += 1;
        if (!score.CreateFromTemplate(score.GetDocument(), settings)) return 0;
        if (recognised) recognised(score);
        return 1;
    }
    // What the recognition read besides the empty part.
    std::function<void(CScore&)> recognised;
};

constexpr UINT kOptionsDialog = 20783;
constexpr UINT kPagesDialog = 11007;
constexpr int kAddFiles = 1024;

struct NewDocumentSources : lytest::FramedApp {
    FakeEngine engine;
    const std::uint32_t modes = g_paletteSet.GetModeFlags();

    void SetUp() override {
        FramedApp::SetUp();
        ly::SetService<ly::RecognitionEngineService>(&engine);
    }
    void TearDown() override {
        ly::SetService<ly::RecognitionEngineService>(nullptr);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, modes);
        FramedApp::TearDown();
    }
    std::vector<CLyrano4Doc*> Documents() const {
        std::vector<CLyrano4Doc*> out;
        for (CDocTemplate* t : {app.m_pScoreTemplate, app.m_pOverviewTemplate})
            for (POSITION pos = t->GetFirstDocPosition(); pos;)
                out.push_back(dynamic_cast<CLyrano4Doc*>(t->GetNextDoc(pos)));
        return out;
    }
    CLyrano4Doc* OnlyDocument() const {
        const auto docs = Documents();
        return docs.size() == 1 ? docs[0] : nullptr;
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // The recognition dialog lists the file PATH through Add Files and begins.
    void QueueBegin(const std::string& path) {
        script.QueueDialog(ly::DialogAnswer(kPagesDialog).Press(kAddFiles).Press(IDOK));
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, path).Press(IDOK));
    }
    int DialogsShown(UINT id) const {
        int n = 0;
        for (const ly::Interaction& shown : script.Records("Dialog")) n += shown.text == std::to_string(id);
        return n;
    }
    // A TIFF file of one bilevel page of 2550 by 3300 dots per entry of DPIS, at that resolution.
    std::string WriteScan(const std::string& name, const std::vector<int>& dpis) {
        const std::string path = (dir / name).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::vector<ly::RasterImage*> pages;
        for (int dpi : dpis) {
            ly::RasterImage* page = ly::NewBilevelImage(3300, 2550);
            ly::SetImageXDpi(page, dpi);
            ly::SetImageYDpi(page, dpi);
            pages.push_back(page);
        }
        const int result = ly::SaveImages(path, pages.data(), int(pages.size()), ly::kFormatTiffGroup4);
        for (ly::RasterImage* page : pages) ly::FreeImage(page);
        return result == 0 ? path : std::string();
    }
    // A blank 1-bit BMP file of WIDTH by HEIGHT dots whose header holds PERMETRE pixels per metre
    // on both axes, as a scanner or another program writes it.
    std::string WriteBmpPage(const std::string& name, int width, int height, std::uint32_t perMetre) {
        const std::uint32_t stride = std::uint32_t((width + 31) / 32) * 4;
        const std::uint32_t offset = 14 + 40 + 8;
        std::vector<std::uint8_t> file;
        auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file.push_back(std::uint8_t(value >> (8 * i)));
        };
        file = {'B', 'M'};
        put(offset + stride * std::uint32_t(height), 4);
        put(0, 4);
        put(offset, 4);
        put(40, 4);
        put(std::uint32_t(width), 4);
        put(std::uint32_t(height), 4);
        put(1, 2);  // planes
        put(1, 2);  // bits per pixel
        put(0, 4);  // no compression
        put(stride * std::uint32_t(height), 4);
        put(perMetre, 4);
        put(perMetre, 4);
        put(2, 4);
        put(0, 4);
        put(0, 4);         // black
        put(0xFFFFFF, 4);  // white
        file.resize(offset + stride * std::uint32_t(height), 0xFF);
        const std::string path = (dir / name).string();
        return ly::AtomicWriteFile(path, file) ? path : std::string();
    }
};

TEST(RecognitionJobName, TakesTheFileNameBeforeItsLastDot) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/scans/Etude.tif", "Etude"},
        {"C:\\My.Scans\\Etude", "Etude"},
        {"/home/me/My.Scans/Etude.op.10.tif", "Etude.op.10"},
        {"Etude", "Etude"},
        {"/scans/.tif", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RecognitionJobName(c.path), c.name) << c.path;
}

// Recognising a three-page file from the image view: a group named after the file, then its
// pages; a progress total of three and a line per processor; the document is titled after the
// file and must be named when saved; automatic beaming and spacing are off.
TEST_F(NewDocumentSources, RecognisedPagesMakeAScoreNamedAfterTheirFile) {
    const std::string scan = WriteScan("Scans.2026/Etude.tif", {300, 100, 50});
    ASSERT_FALSE(scan.empty());
    g_paletteSet.SetModeFlags(MODE_AUTO_BEAMING | MODE_AUTO_SPACING, MODE_AUTO_BEAMING | MODE_AUTO_SPACING);
    app.m_strRecognitionJob = scan.c_str();
    app.m_dwAppFlags |= APPF_FROM_RECOGNITION;
    script.QueueDialog(ly::DialogAnswer(kOptionsDialog).Press(IDOK));
    Command(kFileNew);

    CLyrano4Doc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(DialogsShown(kOptionsDialog), 1);
    EXPECT_EQ(DialogsShown(kPagesDialog), 0);
    ASSERT_EQ(engine.entries.size(), 4u);
    EXPECT_EQ(engine.entries[0].path, "Etude");
    EXPECT_EQ(engine.entries[0].page, 0);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(engine.entries[size_t(page)].path, scan);
        EXPECT_EQ(engine.entries[size_t(page)].page, page);
        EXPECT_TRUE(engine.entries[size_t(page)].hasImage);
    }
    EXPECT_EQ(engine.total, 3);
    EXPECT_EQ(engine.lines, std::max(1, int(std::thread::hardware_concurrency())));
    // The 50-dpi page (51 by 66 inches) does not count.
    EXPECT_LT(engine.width, 51.0);

    EXPECT_EQ(doc->GetTitle().str(), "Etude.enf");
    EXPECT_EQ(doc->m_bNeedsName, 1);
    EXPECT_EQ(doc->m_pJobList, nullptr);
    EXPECT_EQ(doc->m_statistics.counters[0], 1);
    ASSERT_NE(doc->GetScore(), nullptr);
    EXPECT_EQ(doc->GetScore()->GetPartCount(), 1);
    EXPECT_NE(doc->GetMidi(), nullptr);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & (MODE_AUTO_BEAMING | MODE_AUTO_SPACING), 0u);
    EXPECT_TRUE(app.m_strRecognitionJob.IsEmpty());
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_RECOGNITION, 0u);
}

// A page's resolution is its header's pixels per metre x 0.0254, rounded (a multiple of 39 is the
// raster library's whole dots per inch x 39); pages outside 100 to 1200 dpi do not count towards
// the largest page.
TEST_F(NewDocumentSources, APageCountsAtItsResolutionInWholeDotsPerInch) {
    const struct {
        std::uint32_t perMetre;  // 300 dpi = 11811, 100 dpi = 3937, 1200 dpi = 47244
        int width, height;
        double inchesWide, inchesHigh;  // 0: the page does not count
    } table[] = {
        {11811, 2550, 3300, 8.5, 11.0},  // 299.9994 -> 300
        {47263, 6000, 4800, 5.0, 4.0},   // 1200.48 -> 1200
        {3937, 1000, 1500, 10.0, 15.0},  // 99.9998 -> 100
        {3917, 1000, 1500, 0.0, 0.0},    // 99.49 -> 99
        {47265, 6000, 4800, 0.0, 0.0},   // 1200.53 -> 1201
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.perMetre);
        const std::string scan = WriteBmpPage("page.bmp", row.width, row.height, row.perMetre);
        ASSERT_FALSE(scan.empty());
        engine.width = engine.height = -1;
        app.m_strRecognitionJob = scan.c_str();
        app.m_dwAppFlags |= APPF_FROM_RECOGNITION;
        Command(kFileNew);
        ASSERT_NE(OnlyDocument(), nullptr);
        EXPECT_NEAR(engine.width, row.inchesWide, 0.001);
        EXPECT_NEAR(engine.height, row.inchesHigh, 0.001);
        app.CloseAllDocuments(TRUE);
    }
}

// With "Launch Unify Score after Recognition" on, the Unify Score dialog comes up over the newly
// recognised score when its view starts, and its changes are one undo step; with it off nothing
// is asked or changed.
TEST_F(NewDocumentSources, UnifyScoreRunsAfterRecognitionWhenItsPreferenceIsOn) {
    const std::string scan = WriteScan("page.tif", {300});
    ASSERT_FALSE(scan.empty());
    // The recognition read the treble clef again in the second bar.
    engine.recognised = [](CScore& score) {
        CSystemManager* grid = score.GetPart(0)->GetGrid();
        auto* clef = new CClefChunk(++*score.GetDocument()->GetIdCounter());
        clef->SetKind(CClefChunk::kTreble);
        clef->AttachToMeasure(grid->GetStaff(0)->GetMeasureAt(1));
        grid->RelinkAllStaves();
    };
    app.SetPreferenceBool(8249, false);  // no recognition report
    app.SetPreferenceBool(8250, false);  // no Save As
    for (const bool unify : {true, false}) {
        SCOPED_TRACE(unify);
        app.SetPreferenceBool(530, unify);
        app.m_strRecognitionJob = scan.c_str();
        app.m_dwAppFlags |= APPF_FROM_RECOGNITION;
        Command(kFileNew);
        CLyrano4Doc* doc = OnlyDocument();
        ASSERT_NE(doc, nullptr);
        CMeasure* second = doc->GetScore()->GetPart(0)->GetGrid()->GetStaff(0)->GetMeasureAt(1);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second->FindFirstChunk(tags::kClef), nullptr);
        if (unify) script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate).Press(IDOK));
        FirstView(doc)->SendMessage(WM_TIMER, kStartupTimer, 0);
        ly::PumpMessages();
        EXPECT_EQ(script.PendingDialogs(), 0);
        EXPECT_EQ(doc->m_bReportShown, 1);
        EXPECT_EQ(second->FindFirstChunk(tags::kClef) == nullptr, unify);
        const CUndoList& undo = *doc->GetUndoList();
        ASSERT_EQ(undo.UndoCount(), unify ? 1u : 0u);
        if (unify) EXPECT_EQ(undo.GetGroup(0)->GetNameId(), kUnifyScoreStep);
        app.CloseAllDocuments(TRUE);
    }
}

// Without a job the recognition dialog lists the pages. Cancelling it, or a run that fails,
// leaves no document; a cancel clears the one-shot source flags. Without a recognition engine
// Begin says so and makes no document.
TEST_F(NewDocumentSources, CancelledOrFailedRecognitionLeavesNoDocument) {
    const std::string scan = WriteScan("page.tif", {300});
    script.QueueDialog(ly::DialogAnswer(kPagesDialog).Press(IDCANCEL));
    app.m_dwAppFlags |= APPF_FROM_RECOGNITION | APPF_FROM_MIDI_CONVERSION | APPF_SYSTEM_EDIT | 0x20 | 0x8000;
    Command(kFileNew);
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(DialogsShown(kPagesDialog), 1);
    EXPECT_EQ(app.m_dwAppFlags & (0x1u | 0x2u | 0x10u | 0x20u | 0x2000u | 0x8000u), 0u);

    engine.succeed = false;
    QueueBegin(scan);
    app.m_dwAppFlags |= APPF_FROM_RECOGNITION;
    Command(kFileNew);
    EXPECT_TRUE(Documents().empty());
    ASSERT_EQ(engine.entries.size(), 2u);
    EXPECT_EQ(engine.entries[0].path, "page");
    EXPECT_EQ(engine.entries[0].page, 0);
    EXPECT_EQ(engine.entries[1].path, scan);
    EXPECT_EQ(engine.entries[1].page, 1);
    EXPECT_EQ(engine.total, 1);
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_RECOGNITION, 0u);

    ly::SetService<ly::RecognitionEngineService>(nullptr);
    QueueBegin(scan);
    app.m_dwAppFlags |= APPF_FROM_RECOGNITION;
    Command(kFileNew);
    EXPECT_TRUE(Documents().empty());
    const auto boxes = script.Records("MessageBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              "Recognition is not available yet: this version of Lyrano has no recognition engine.");
}

// The first source in the order recognition, structure, conversion, recovery, new MIDI wins,
// even when it then fails.
TEST_F(NewDocumentSources, TheFirstSourceInOrderWins) {
    QueueBegin(WriteScan("page.tif", {300}));
    const struct {
        std::uint32_t flags;
        const char* made;  // "score", "midi" or "" for no document
    } cases[] = {
        {APPF_FROM_RECOGNITION | APPF_FROM_SCORE_STRUCTURE | APPF_NEW_MIDI, "score"},
        {APPF_FROM_SCORE_STRUCTURE | APPF_FROM_MIDI_CONVERSION | APPF_NEW_MIDI, ""},
        {APPF_FROM_MIDI_CONVERSION | APPF_AUTOSAVE_FILE | APPF_NEW_MIDI, ""},
        {APPF_AUTOSAVE_FILE | APPF_NEW_MIDI, ""},
        {APPF_NEW_MIDI, "midi"},
    };
    for (const auto& c : cases) {
        app.m_dwAppFlags |= c.flags;
        Command(kFileNew);
        CLyrano4Doc* doc = OnlyDocument();
        const std::string made = !doc ? "" : doc->GetScore() ? "score" : "midi";
        EXPECT_EQ(made, c.made) << std::hex << c.flags;
        app.CloseAllDocuments(TRUE);
        app.m_dwAppFlags &= ~c.flags;
    }
}

// New MIDI: part 0 with its conductor track and one track, one bar, 120 ticks per quarter, in
// the MIDI overview; MIDI input arms the track. Neither leaves its flags set.
TEST_F(NewDocumentSources, NewMidiMakesAnEmptyMidiDocumentAndMidiInputArmsIt) {
    for (const bool input : {false, true}) {
        Command(input ? CLyrano4App::kMidiInput : CLyrano4App::kNewMidi);
        CLyrano4Doc* doc = OnlyDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetDocTemplate(), app.m_pOverviewTemplate);
        EXPECT_EQ(doc->GetScore(), nullptr);
        CMidi* midi = doc->GetMidi();
        ASSERT_NE(midi, nullptr);
        EXPECT_TRUE(doc->HasOwnMidi());
        EXPECT_EQ(midi->GetTicksPerQuarter(), 120);
        ASSERT_EQ(midi->GetPartCount(), 1);
        CMidiPart* part = midi->GetPart(0);
        ASSERT_EQ(part->GetTrackCount(), 2);
        EXPECT_EQ(part->GetSystemCount(), 1);
        EXPECT_EQ(doc->HasRecordView(), input);
        EXPECT_EQ(doc->m_pRecordTrack, input ? part->GetTrack(1) : nullptr);
        EXPECT_EQ(app.m_dwAppFlags & (APPF_NEW_MIDI | APPF_MIDI_INPUT), 0u);
        app.CloseAllDocuments(TRUE);
    }
}

// A recovered file opens as a document of its own, untitled and modified; the empty document
// of File New is not left behind.
TEST_F(NewDocumentSources, ARecoveredFileOpensUntitledAndModified) {
    RecoveredPath() = WriteMadeScore("recover0001.enf", 1);
    ASSERT_FALSE(RecoveredPath().empty());
    app.m_dwAppFlags |= APPF_AUTOSAVE_FILE;
    Command(kFileNew);
    CLyrano4Doc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc, RecoveredDocument());
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_EQ(doc->GetTitle().str(), "recover0001.enf");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetScore(), nullptr);
    EXPECT_EQ(app.m_dwAppFlags & APPF_AUTOSAVE_FILE, 0u);
    RecoveredPath().clear();
    RecoveredDocument() = nullptr;
}

// The task window's Open commands open the dialog on their filter, also over a score view (whose
// own filter File > Open would take); a cancelled dialog leaves neither the preset nor the
// conversion request for a later view.
TEST_F(NewDocumentSources, TaskOpenCommandsPresetTheFilterAndLeaveNoFlag) {
    ASSERT_NE(OpenMadeScore("open.enf", 1), nullptr);
    const struct {
        UINT command;
        int filter;
    } cases[] = {
        {CLyrano4App::kOpenImages, 3}, {CLyrano4App::kOpenMidiAndConvert, 2}, {CLyrano4App::kOpenScores, 1}};
    for (const auto& c : cases) {
        script.QueueDialog(ly::DialogAnswer("FileOpen").Press(IDCANCEL));
        Command(c.command);
        EXPECT_EQ(app.GetSettingInt(177), c.filter) << c.command;
        EXPECT_EQ(app.m_dwAppFlags & (APPF_OPEN_FILTER_PRESET | APPF_CONVERT_AFTER_OPEN), 0u);
    }
    EXPECT_EQ(script.PendingDialogs(), 0);
}

// The recent-score task opens the score saved last.
TEST_F(NewDocumentSources, RecentScoreOpensTheScoreSavedLast) {
    const std::string path = WriteMadeScore("last.enf", 1);
    app.SetSettingString(265, path.c_str());
    Command(CLyrano4App::kOpenRecentScore);
    CLyrano4Doc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName().str(), path);
}

}  // namespace new_document_sources_test
