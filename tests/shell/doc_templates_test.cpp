// The six document templates: their order and resources, matching paths to templates and the
// helpers that address templates by mask.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/child_frame.h"
#include "midi/views/event_list.h"
#include "midi/views/karaoke_view.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_overview.h"
#include "midi/views/piano_roll.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/midi_instrument.h"
#include "shell/doc_templates.h"
#include "shell/emf_frame.h"
#include "shell/image_doc.h"
#include "shell/image_frame.h"
#include "shell/image_view.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "tests/support/test_support.h"

namespace {

using Confidence = CDocTemplate::Confidence;
// MatchDocType gives one of these three answers here: kForeign when the template does not list the
// extension, kNative when it does, and kOpen when a document of that very template already holds
// the file.
constexpr Confidence kForeign = CDocTemplate::yesAttemptForeign;
constexpr Confidence kNative = CDocTemplate::yesAttemptNative;
constexpr Confidence kOpen = CDocTemplate::yesAlreadyOpen;

// A view without a window that records the updates it is told about.
class RecordingView : public CView {
public:
    // CView declares OnDraw pure virtual, so the class needs a body here before a test can create
    // it.
    void OnDraw(CDC*) override {}
    // The call is recorded and not passed on to the base class, so the test can compare the
    // sender, hint and object exactly as they were sent.
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
        seen.push_back({sender, hint, object});
    }
    struct Update {
        CView* sender;
        LPARAM hint;
        CObject* object;
    };
    std::vector<Update> seen;
};

// A score document with instruments of its own.
class ScoreWithInstruments : public CLyrano4Doc {
public:
    // One instrument is enough: the test looks at GetAt(0) of both score documents.
    ScoreWithInstruments() { instruments.Add(new CMidiInstrument(1, nullptr)); }
    // Handing out the member list lets MarkAllScoreInstruments reach these instruments through the
    // document, while the test reads the marks straight from the member.
    CMidiInstrumentList* GetInstrumentList() override { return &instruments; }
    CMidiInstrumentList instruments;
};

// Members are destroyed in reverse order, so the profile and the scripted answers, declared before
// the program object, outlive it.
struct DocTemplates : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
    // The documents made through Add, which TearDown deletes. A test that deletes them itself must
    // also empty this list, or they would be deleted twice.
    std::vector<CDocument*> docs;

    std::vector<CDocTemplate*> All() const {
        std::vector<CDocTemplate*> out;
        // GetNextDocTemplate returns the template at pos and moves pos on; pos becomes null after
        // the last one, which ends the loop.
        for (POSITION pos = app.GetFirstDocTemplatePosition(); pos;)
            out.push_back(app.GetNextDocTemplate(pos));
        return out;
    }
    // A document of template T with PATH, without a window.
    CDocument* Add(CDocTemplate* t, const std::string& path, CDocument* doc = nullptr) {
        // CreateNewDocument enters the new document in the template's list by itself. A document
        // the test brings has to be entered with AddDocument, or counting and matching would not
        // see it.
        if (!doc)
            doc = t->CreateNewDocument();
        else
            t->AddDocument(doc);
        // The path is set without reading a file, so the file need not exist. FALSE keeps it out
        // of the list of recent files.
        doc->SetPathName(path.c_str(), FALSE);
        docs.push_back(doc);
        return doc;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // An empty document of T in a frame of its own, as a new document would be shown.
    static CDocument* OpenEmpty(CDocTemplate* t) {
        // The document is not put into docs, so TearDown does not delete it directly. The result
        // is null when the document or its frame could not be made, which the callers assert
        // against.
        CDocument* doc = t->CreateNewDocument();
        CFrameWnd* frame = doc ? t->CreateNewFrame(doc, nullptr) : nullptr;
        if (!frame) return nullptr;
        CString name;
        t->GetDocString(name, CDocTemplate::docName);
        // Some document names begin with a space, which Trim takes off: " Mid" gives the title
        // "Mid 1".
        doc->SetTitle((name.Trim() + " 1").c_str());
        // This sends the views their first update and, with TRUE, shows the frame. It comes last
        // because the views need the document complete.
        t->InitialUpdateFrame(frame, doc, TRUE);
        return doc;
    }
    // The documents made by Add go first, then the main window with its child frames. Pumping
    // afterwards handles what the closing windows posted while the program object still exists.
    void TearDown() override {
        for (CDocument* d : docs) delete d;
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }
};

// The order matters beyond this test: a path that several templates list goes to the first of
// them, and the bits of the template masks follow the same order.
TEST_F(DocTemplates, SixTemplatesInTheirOrderWithTheirResources) {
    ASSERT_TRUE(app.CreateDocTemplates());
    struct Want {
        // A pointer to member names the field of the program object, so the row can be compared
        // with whatever CreateDocTemplates stored there.
        CDocTemplate* CLyrano4App::*member;
        UINT id;
        const CRuntimeClass* templateClass;
        const CRuntimeClass* doc;
        const CRuntimeClass* frame;
        const CRuntimeClass* view;
        const char* docName;
        const char* extensions;
    };
    // The four MIDI rows share their document class and extensions, and three of them the resource
    // id too. The view class is what differs in all four.
    const Want wants[] = {
        {&CLyrano4App::m_pScoreTemplate, 129, RUNTIME_CLASS(CLyranoMultiDocTemplate),
         RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CEMFFrame), RUNTIME_CLASS(CLyrano4View), "ENF", ".enf"},
        {&CLyrano4App::m_pOverviewTemplate, 20753, RUNTIME_CLASS(CMultiExtDocTemplate),
         RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CMidiOverView), " Mid",
         ".mid;.midi;.rmi"},
        {&CLyrano4App::m_pPianoRollTemplate, 20753, RUNTIME_CLASS(CMultiExtDocTemplate),
         RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CMidiFrame), RUNTIME_CLASS(CMidiPianoRoll), " Mid",
         ".mid;.midi;.rmi"},
        {&CLyrano4App::m_pEventListTemplate, 20753, RUNTIME_CLASS(CMultiExtDocTemplate),
         RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CMidiEventList), " Mid",
         ".mid;.midi;.rmi"},
        {&CLyrano4App::m_pKaraokeTemplate, 271, RUNTIME_CLASS(CMultiExtDocTemplate),
         RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CMidiKaraokeView), " Mid",
         ".mid;.midi;.rmi"},
        {&CLyrano4App::m_pImageTemplate, 130, RUNTIME_CLASS(CMultiExtDocTemplate), RUNTIME_CLASS(CImageDoc),
         RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView), " Image", ".tif;.bmp;.pdf"},
    };
    const std::vector<CDocTemplate*> all = All();
    // The loop indexes wants by the position in all, so a different number of templates has to
    // stop the test here.
    ASSERT_EQ(all.size(), std::size(wants));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const Want& w = wants[i];
        EXPECT_EQ(all[i], app.*w.member);
        EXPECT_EQ(all[i]->m_nIDResource, w.id);
        EXPECT_EQ(all[i]->GetRuntimeClass(), w.templateClass);
        EXPECT_EQ(all[i]->m_pDocClass, w.doc);
        EXPECT_EQ(all[i]->m_pFrameClass, w.frame);
        EXPECT_EQ(all[i]->m_pViewClass, w.view);
        CString text;
        all[i]->GetDocString(text, CDocTemplate::docName);
        EXPECT_EQ(text, w.docName);
        all[i]->GetDocString(text, CDocTemplate::filterExt);
        EXPECT_EQ(text, w.extensions);
    }
    CString name;
    app.m_pScoreTemplate->GetDocString(name, CDocTemplate::regFileTypeName);
    EXPECT_EQ(name, "Enhanced Notation Format");
    app.m_pImageTemplate->GetDocString(name, CDocTemplate::filterName);
    EXPECT_EQ(name, "Image Files");
}

// No files are created for these cases, so the answers rest on the path text alone.
TEST_F(DocTemplates, PathsMatchTheTemplatesByTheExtensionOfTheirFileName) {
    ASSERT_TRUE(app.CreateDocTemplates());
    struct Case {
        const char* name;
        std::vector<Confidence> match;  // score, overview, piano roll, event list, karaoke, image
        int found;                      // the index FindTemplateForPath gives
    };
    // Four templates list the MIDI extensions, so index 1, the overview, is expected as the first
    // of them.
    const std::vector<Confidence> midi = {kForeign, kNative, kNative, kNative, kNative, kForeign};
    const std::vector<Confidence> image = {kForeign, kForeign, kForeign, kForeign, kForeign, kNative};
    // When no template lists the extension, FindTemplateForPath still gives index 0, the score
    // template, and not null.
    const std::vector<Confidence> none(6, kForeign);
    const Case cases[] = {
        {"song.midi", midi, 1},
        {"SONG.MID", midi, 1},
        {"song.Rmi", midi, 1},
        {"page.TIF", image, 5},
        {"scan.pdf", image, 5},
        {"score.enf", {kNative, kForeign, kForeign, kForeign, kForeign, kForeign}, 0},
        {"score.ENF", {kNative, kForeign, kForeign, kForeign, kForeign, kForeign}, 0},
        {"score.xml", none, 0},         // no template lists it: the score document decides
        {"README", none, 0},            // no dot
        {"song.mid.bak", none, 0},      // from the last dot
        {"songs.mid/readme", none, 0},  // the dot of a folder is not the file's
        {"song.mi", none, 0},
    };
    const std::vector<CDocTemplate*> all = All();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The pointer starts as a non-null dummy that is never followed. Finding it null
            // afterwards proves that MatchDocType cleared it and did not just leave it alone.
            CDocument* doc = reinterpret_cast<CDocument*>(1);
            EXPECT_EQ(all[i]->MatchDocType(path.c_str(), doc), c.match[i]) << i;
            EXPECT_EQ(doc, nullptr);
        }
        EXPECT_EQ(FindTemplateForPath(path.c_str()), all[c.found]);
    }
}

TEST_F(DocTemplates, AnOpenDocumentIsFoundByItsFileNotByItsNameIgnoringCase) {
    ASSERT_TRUE(app.CreateDocTemplates());
    // Real files are needed, since the test is about which file a path leads to. "Score.enf" and
    // "score.enf" are two files only where the file system tells case apart.
    for (const char* name : {"Score.enf", "score.enf", "song.mid"}) std::ofstream(dir / name) << name;
    std::filesystem::create_symlink(dir / "Score.enf", dir / "linked.enf");
    CDocument* score = Add(app.m_pScoreTemplate, Path("Score.enf"));
    CDocument* song = Add(app.m_pPianoRollTemplate, Path("song.mid"));
    struct Case {
        std::string path;
        CDocTemplate* tmpl;
        Confidence match;
        CDocument* doc;
    };
    // The first three paths are different spellings of one file: direct, through "." and through
    // the link. SCORE.ENF has no file at all and is still native by its extension.
    const Case cases[] = {
        {Path("Score.enf"), app.m_pScoreTemplate, kOpen, score},
        {(dir.path() / "." / "Score.enf").string(), app.m_pScoreTemplate, kOpen, score},
        {Path("linked.enf"), app.m_pScoreTemplate, kOpen, score},
        // Another file whose name differs only in case.
        {Path("score.enf"), app.m_pScoreTemplate, kNative, nullptr},
        {Path("SCORE.ENF"), app.m_pScoreTemplate, kNative, nullptr},
        // Open in the piano roll's template, not in the others.
        {Path("song.mid"), app.m_pPianoRollTemplate, kOpen, song},
        {Path("song.mid"), app.m_pOverviewTemplate, kNative, nullptr},
        {Path("song.mid"), app.m_pScoreTemplate, kForeign, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CDocument* doc = nullptr;
        EXPECT_EQ(c.tmpl->MatchDocType(c.path.c_str(), doc), c.match);
        EXPECT_EQ(doc, c.doc);
    }
    // The first template that knows the path: the MIDI file is native to the overview first.
    EXPECT_EQ(FindTemplateForPath(Path("linked.enf").c_str()), app.m_pScoreTemplate);
    // That song.mid is already open in the piano roll does not count here: the overview comes
    // earlier in the order and its native match wins.
    EXPECT_EQ(FindTemplateForPath(Path("song.mid").c_str()), app.m_pOverviewTemplate);
}

// Bit i of a mask stands for the template at index i, from 0x1 for the score to 0x20 for the
// image.
TEST_F(DocTemplates, MasksAddressTheTemplatesInTheirOrder) {
    // Without templates.
    EXPECT_EQ(FindTemplateForPath(Path("score.enf").c_str()), nullptr);
    // Before CreateDocTemplates there is nothing to address, so even the full mask gives null and
    // a count of 0.
    EXPECT_EQ(GetTemplateByMask(0x3F), nullptr);
    EXPECT_EQ(CountDocumentsOfTemplates(0x3F), 0);
    ASSERT_TRUE(app.CreateDocTemplates());
    Add(app.m_pScoreTemplate, Path("a.enf"));
    Add(app.m_pScoreTemplate, Path("b.enf"));
    Add(app.m_pEventListTemplate, Path("c.mid"));
    Add(app.m_pImageTemplate, Path("d.tif"));
    struct Case {
        std::uint32_t mask;
        CDocTemplate* first;
        int documents;
    };
    // The first template is that of the lowest set bit, and the counts are added up. 0x28 is 0x8
    // and 0x20: the event list comes first, and 1 + 1 documents make 2. 0x40 lies past the last
    // template and gives null and 0.
    const Case cases[] = {
        {0x0, nullptr, 0},
        {0x1, app.m_pScoreTemplate, 2},
        {0x2, app.m_pOverviewTemplate, 0},
        {0x4, app.m_pPianoRollTemplate, 0},
        {0x8, app.m_pEventListTemplate, 1},
        {0x10, app.m_pKaraokeTemplate, 0},
        {0x20, app.m_pImageTemplate, 1},
        {0x1E, app.m_pOverviewTemplate, 1},
        {0x28, app.m_pEventListTemplate, 2},
        {0x3F, app.m_pScoreTemplate, 4},
        {0x40, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(GetTemplateByMask(c.mask), c.first);
        EXPECT_EQ(CountDocumentsOfTemplates(c.mask), c.documents);
    }
}

TEST_F(DocTemplates, EveryDocumentHearsTheUpdateAndEveryScoreMarksItsInstruments) {
    ASSERT_TRUE(app.CreateDocTemplates());
    auto* first = new ScoreWithInstruments;
    auto* second = new ScoreWithInstruments;
    Add(app.m_pScoreTemplate, Path("a.enf"), first);
    // The second score document belongs to the karaoke template, which shows that the marking goes
    // beyond the documents of the score template.
    Add(app.m_pKaraokeTemplate, Path("b.mid"), second);
    CDocument* image = Add(app.m_pImageTemplate, Path("c.tif"));
    std::vector<std::unique_ptr<RecordingView>> views;
    // The casts give the braced list a single element type, CDocument*, without which the loop
    // would not compile.
    for (CDocument* doc : {static_cast<CDocument*>(first), static_cast<CDocument*>(second), image}) {
        views.push_back(std::make_unique<RecordingView>());
        doc->AddView(views.back().get());
    }
    // The hint is just a recognisable address. The recording views compare it and never use it as
    // an object.
    CObject* hint = reinterpret_cast<CObject*>(&views);
    // Views hear of an update unless they are its sender, so the null sender checked below means
    // that no view is left out.
    UpdateAllDocumentsViews(3, hint);
    for (const auto& v : views) {
        ASSERT_EQ(v->seen.size(), 1u);
        EXPECT_EQ(v->seen[0].sender, nullptr);
        EXPECT_EQ(v->seen[0].hint, 3);
        EXPECT_EQ(v->seen[0].object, hint);
    }
    // Checked before the marking, so the marks found afterwards come from MarkAllScoreInstruments
    // and not from the update above.
    EXPECT_FALSE(first->instruments.GetAt(0)->IsChangedMarked());
    MarkAllScoreInstruments();
    EXPECT_TRUE(first->instruments.GetAt(0)->IsChangedMarked());
    EXPECT_TRUE(second->instruments.GetAt(0)->IsChangedMarked());
    // The documents go before their views.
    for (CDocument* d : docs) delete d;
    // TearDown deletes whatever is still in docs, so the pointers deleted here must leave the
    // list.
    docs.clear();
}

TEST_F(DocTemplates, TheActiveViewTellsItsKind) {
    ASSERT_TRUE(app.CreateDocTemplates());
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(128));
    // Set once the window exists, because TearDown destroys the main window through this pointer.
    app.m_pMainWnd = frame;
    EXPECT_EQ(IsActiveViewOfKind(0x3F), 0u);  // no child frame
    struct Case {
        CDocTemplate* CLyrano4App::*member;
        std::uint32_t kind;
    };
    // The four MIDI views all answer 0x1E, the bits of their whole group, and not the single bit
    // of their own template.
    const Case cases[] = {
        {&CLyrano4App::m_pScoreTemplate, 0x1},      {&CLyrano4App::m_pOverviewTemplate, 0x1E},
        {&CLyrano4App::m_pPianoRollTemplate, 0x1E}, {&CLyrano4App::m_pEventListTemplate, 0x1E},
        {&CLyrano4App::m_pKaraokeTemplate, 0x1E},   {&CLyrano4App::m_pImageTemplate, 0x20},
    };
    for (const Case& c : cases) {
        CDocument* doc = OpenEmpty(app.*c.member);
        ASSERT_NE(doc, nullptr);
        // The answer is the kind cut down to the mask. For the piano roll, 0x1E & 0x4 is 0x4 and
        // 0x1E & 0x21 is 0; for the image, 0x20 & 0x21 is 0x20.
        EXPECT_EQ(IsActiveViewOfKind(0x3F), c.kind);
        EXPECT_EQ(IsActiveViewOfKind(0x4), c.kind & 0x4);
        EXPECT_EQ(IsActiveViewOfKind(0x21), c.kind & 0x21);
        EXPECT_EQ(IsActiveViewOfKind(0), 0u);
    }
    // The loop closes nothing, so one document of each of the six templates is still open.
    EXPECT_EQ(CountDocumentsOfTemplates(0x3F), 6);
}

// One window of each template inside the main window, tiled.
TEST_F(DocTemplates, Screenshot) {
    ASSERT_TRUE(app.CreateDocTemplates());
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(128));
    app.m_pMainWnd = frame;
    // A fixed size keeps the tiling and the picture's dimensions the same from run to run.
    frame->MoveWindow(0, 0, 1024, 720);
    frame->ShowWindow(SW_SHOW);
    for (CDocTemplate* t : All()) ASSERT_NE(OpenEmpty(t), nullptr);
    frame->MDITile();
    ly::PumpMessages();
    // Idle work brings tool bars and the like up to date, so it runs after the pending messages
    // and before the last painting.
    app.OnIdle(0);
    frame->UpdateWindow();
    const auto picture = lytest::OutputDir() / "document_templates.png";
    // The test asks that the picture can be written; what it shows is not compared.
    EXPECT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, picture.string()));
}

}  // namespace
