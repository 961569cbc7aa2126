// The score document from the program's side: opening by extension, saving and saving as with
// their rules, the reload question, File > Open, closing, and hostile files that must end in a
// message and never take anything the program holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interchange/niff/niff_score_importer.h"
#include "layout/page_flow.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "operations/properties.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/interchange_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "shell/doc_templates.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "symbols/register.h"
#include "tests/interchange/niff_builder.h"
#include "tests/support/page_image_file.h"
#include "tests/support/test_support.h"

namespace score_document_test {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A document that builds a small score of its own.
class MadeDoc : public CLyrano4Doc {
public:
    bool Make(const std::string& title) {
        m_pScore = std::make_unique<CScore>();
        NewPartDescription part;
        part.partName = "Piano";
        part.lines = 1;
        part.barsPerLine = 4;
        part.staves = {{0, 2 | 16 | 32, 1, 2}, {1, 4 | 16 | 64, 3, -3}};
        NewScoreSettings settings;
        settings.title = title;
        settings.part = &part;
        return m_pScore->CreateFromTemplate(this, settings);
    }
    // The first page of the part shows the scan at PATH.
    bool AddPageImage(const std::string& path) { return m_pScore->SetPartPageImage(0, 0, path, 1); }
};

// An importer of ".nif" files that reads nothing but succeeds with an empty score.
struct EmptyImporter : ly::IScoreImporter {
    bool Import(CEditTransaction&, CScore&, const std::string&) override { return true; }
};

struct ScoreDocuments : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
    CMainFrame* frame = nullptr;

    void SetUp() override {
        ly::RegisterSymbolClasses();
        ly::InstallPageLayout();
        ly::InstallScoreMidiLink();
        ly::InstallScoreMidiRenderer();
        app.LoadStdProfileSettings(4);
        g_pApp = &app;
        ly::SetService<ly::ProgramSettingsService>(&app);
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
        ASSERT_TRUE(app.CreateDocTemplates());
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128));
        app.m_pMainWnd = frame;
    }
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // A native score file with TITLE.
    std::string MakeScore(const std::string& name, const std::string& title = "Etude") {
        MadeDoc doc;
        EXPECT_TRUE(doc.Make(title));
        EXPECT_TRUE(doc.WriteScoreFile(Path(name)));
        return Path(name);
    }
    CLyrano4Doc* Open(const std::string& path) {
        return dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
    }
    std::vector<ly::Interaction> Boxes() const { return script.Records("MessageBox"); }
    int OpenDocuments() { return app.GetOpenDocumentCount(); }
};

// A MIDI file of format 1 with one note.
Bytes SmallMidi() {
    const unsigned char bytes[] = {'M', 'T', 'h', 'd',  0,    0, 0, 6,  0, 1,    0,  1,   0,   120,  //
                                   'M', 'T', 'r', 'k',  0,    0, 0, 12, 0, 0x90, 60, 100, 120, 0x80,
                                   60,  0,   0,   0xFF, 0x2F, 0};
    return Bytes(std::begin(bytes), std::end(bytes));
}

TEST_F(ScoreDocuments, TheExtensionChoosesTheReader) {
    const std::string score = MakeScore("etude.enf");
    Write(dir / "song.MID", SmallMidi());
    // A native score opens with its MIDI side and becomes the score saved last.
    CLyrano4Doc* doc = Open(score);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->HasOwnScore());
    ASSERT_NE(doc->GetMidi(), nullptr);
    EXPECT_EQ(doc->GetMidi()->GetScore(), doc->GetScore());
    EXPECT_NE(doc->GetTransaction(), nullptr);
    EXPECT_EQ(doc->GetScore()->GetTitle(), "Etude");
    EXPECT_EQ(app.GetSettingString(265), score);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "etude.enf");
    // Capitals in the extension still make a MIDI document, without a score.
    CLyrano4Doc* midi = Open(Path("song.MID"));
    ASSERT_NE(midi, nullptr);
    EXPECT_FALSE(midi->HasOwnScore());
    EXPECT_TRUE(midi->HasOwnMidi());
    EXPECT_EQ(midi->GetMidi()->GetFileFormat(), 1);
    EXPECT_EQ(midi->GetMidi()->GetPartCount(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(app.GetSettingString(265), score);  // a MIDI file is not a score
    EXPECT_EQ(OpenDocuments(), 2);
}

// An opened score builds its MIDI peer: one part with the conductor track and a track per staff,
// and a column per bar.
TEST_F(ScoreDocuments, AnOpenedScoreBuildsItsMidiPeer) {
    CLyrano4Doc* doc = Open(MakeScore("etude.enf"));
    ASSERT_NE(doc, nullptr);
    CMidi* midi = doc->GetMidi();
    ASSERT_NE(midi, nullptr);
    ASSERT_EQ(midi->GetPartCount(), 1);
    EXPECT_EQ(midi->GetPart(0)->GetPart(), doc->GetScore()->GetPart(0));
    EXPECT_EQ(midi->GetPart(0)->GetTrackCount(), 3);
    EXPECT_EQ(midi->GetPart(0)->GetSystemCount(), 4);
}

// A score whose page images are gone opens with a warning and stays open; opened for the CD
// writer it warns of nothing and is not the score saved last.
// A NIFF file opens as a score of its own: its notes and its staves' names come with it.
TEST_F(ScoreDocuments, ANiffFileOpensAsAScore) {
    ly::ScopedService<ly::ScoreImporterService> niff{&NiffScoreImporter::Instance()};
    using namespace niffbuild;
    Niff n;
    n.parts.push_back(n.Part(0, "Piano", "Pno."));
    const int name = n.strings.Add("Right hand");
    n.pages.push_back(Page(2550, 3300,
                           {System({Staff(300, 300, 1800, 80,
                                          {Chunk("text", n.Offset(name), {StaffName()}), Slice(1, 0, 80),
                                           Slice(2, 200, 80), Stem(), Note(4, 2)},
                                          0)})}));
    n.Write(dir / "hand.nif");
    CLyrano4Doc* doc = Open(Path("hand.nif"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(doc->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(doc->GetScore()->GetPart(0)->GetGrid()->GetStaff(0)->GetName(), "Right hand");
    EXPECT_NE(doc->GetMidi(), nullptr);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ScoreDocuments, MissingPageImagesWarnUnlessTheCdWriterOpens) {
    lytest::SaveTestPage(dir / "scan.tif");
    {
        MadeDoc doc;
        ASSERT_TRUE(doc.Make("Scanned"));
        ASSERT_TRUE(doc.AddPageImage(Path("scan.tif")));
        ASSERT_TRUE(doc.WriteScoreFile(Path("scanned.enf")));
    }
    fs::remove(dir / "scan.tif");
    app.SetSettingString(265, "");
    app.m_dwAppFlags |= APPF_CD_EXPORT;
    CLyrano4Doc* quiet = Open(Path("scanned.enf"));
    app.m_dwAppFlags &= ~APPF_CD_EXPORT;
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(app.GetSettingString(265), "");
    quiet->OnCloseDocument();

    CLyrano4Doc* doc = Open(Path("scanned.enf"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "Invalid image associations.\nChoose \"Associate Image Files\" \"View\" menu.");
    EXPECT_EQ(app.GetSettingString(265), Path("scanned.enf"));
    EXPECT_EQ(OpenDocuments(), 1);
}

// A copy of another document's score is a document of its own with the source's settings.
TEST_F(ScoreDocuments, ACopyOfAScoreTakesItsSettings) {
    CLyrano4Doc* source = Open(MakeScore("etude.enf", "Sonata"));
    ASSERT_NE(source, nullptr);
    static_cast<CPropertyItem_int*>(source->GetPreferenceSet()->Find(8224))->SetValue(1);
    CLyrano4Doc copy;
    ASSERT_TRUE(copy.CreateFromScoreCopy(source, nullptr));
    EXPECT_TRUE(copy.HasOwnScore());
    ASSERT_NE(copy.GetMidi(), nullptr);
    EXPECT_EQ(copy.GetMidi()->GetScore(), copy.GetScore());
    EXPECT_NE(copy.GetTransaction(), nullptr);
    EXPECT_EQ(copy.GetScore()->GetTitle(), "Sonata");
    EXPECT_EQ(copy.GetScore()->GetPartCount(), source->GetScore()->GetPartCount());
    EXPECT_EQ(copy.GetPreferenceInt(8224), 1);
    EXPECT_FALSE(copy.IsModified());
    EXPECT_TRUE(copy.GetPathName().empty());
    EXPECT_EQ(copy.m_bUiEnabled, 1);
}

// What cannot be read says so once, names the file where the framework does not, and leaves no
// document behind.
TEST_F(ScoreDocuments, FilesThatCannotBeReadSaySoOnce) {
    ly::ScopedService<ly::ScoreImporterService> niff{&NiffScoreImporter::Instance()};
    Write(dir / "notes.txt", {'h', 'i'});
    Write(dir / "letter.enf", {'D', 'e', 'a', 'r', ' ', 'J', 'o', 'h', 'n', ',', '\n'});
    Bytes midi = SmallMidi();
    midi[17] = 'x';  // "MTrx": not a track chunk
    Write(dir / "broken.mid", midi);
    Write(dir / "part.nif", {'R', 'I', 'F', 'F'});
    struct Case {
        const char* name;
        std::string text;
        std::string caption;
    };
    const Case cases[] = {
        {"notes.txt",
         Path("notes.txt") + "\ncannot be opened: files of this type are not read by this program.", ""},
        {"letter.enf", Path("letter.enf") + "\nis not a score file.", ""},
        {"broken.mid", "Wrong MIDI track header at position E", "MIDI file"},
        {"part.nif", "\"\"" + Path("part.nif") + "\"\" is not a valid NIFF file !", ""},
        {"missing.enf", "Failed to open document.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Boxes().size();
        EXPECT_EQ(Open(Path(c.name)), nullptr);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text, c.text);
        if (!c.caption.empty()) {
            EXPECT_EQ(boxes.back().caption, c.caption);
        }
    }
    ly::PumpMessages();
    EXPECT_EQ(OpenDocuments(), 0);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
}

// Save after an open writes what the next open reads and saves again to the very same bytes
// (an open numbers the objects afresh); Save As writes those bytes under the new name.
TEST_F(ScoreDocuments, SaveAndSaveAsRoundTrip) {
    const std::string path = MakeScore("etude.enf");
    CLyrano4Doc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    doc->OnFileSave();
    EXPECT_FALSE(doc->IsModified());
    const Bytes saved = Read(path);
    doc->OnCloseDocument();
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    doc->OnFileSave();
    EXPECT_EQ(Read(path), saved);
    EXPECT_TRUE(script.Records("FileSave").empty());

    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, "copy").Press(IDOK));
    doc->OnFileSaveAs();
    EXPECT_EQ(doc->GetPathName(), Path("copy.enf"));
    EXPECT_EQ(Read(Path("copy.enf")), saved);
    ASSERT_EQ(script.Records("FileSave").size(), 1u);
}

// A document made by recognition, or untitled, asks for a name; a score read from another
// format is never overwritten with native bytes: Save asks for a ".enf" name.
TEST_F(ScoreDocuments, SaveAsksForANameWhenItMust) {
    const std::string path = MakeScore("etude.enf");
    CLyrano4Doc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->m_bNeedsName = 1;
    script.QueueDialog(ly::DialogAnswer("FileSave").Press(IDCANCEL));
    doc->OnFileSave();
    EXPECT_EQ(script.Records("FileSave").size(), 1u);
    EXPECT_EQ(doc->m_bNeedsName, 1);
    // Saved as MIDI the document still needs its native name.
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, "tune").Select(1136, 1).Press(IDOK));
    doc->OnFileSave();
    EXPECT_TRUE(fs::exists(Path("tune.mid")));
    EXPECT_EQ(doc->m_bNeedsName, 1);
    EXPECT_EQ(doc->GetPathName(), path);
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, "named").Press(IDOK));
    doc->OnFileSave();
    EXPECT_EQ(doc->m_bNeedsName, 0);
    EXPECT_EQ(doc->GetPathName(), Path("named.enf"));

    EmptyImporter importer;
    ly::ScopedService<ly::ScoreImporterService> installed(&importer);
    const Bytes niff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    Write(dir / "part.nif", niff);
    CLyrano4Doc* imported = Open(Path("part.nif"));
    ASSERT_NE(imported, nullptr);
    imported->SetModifiedFlag(TRUE);
    script.QueueDialog(ly::DialogAnswer("FileSave").Press(IDOK));
    imported->OnFileSave();
    EXPECT_EQ(Read(dir / "part.nif"), niff);
    EXPECT_EQ(imported->GetPathName(), Path("part.enf"));
    EXPECT_FALSE(imported->IsModified());
}

// A MIDI document saves as MIDI in its own format; Save As offers only the two MIDI types and
// makes the written file the document's.
TEST_F(ScoreDocuments, AMidiDocumentSavesAsMidi) {
    Write(dir / "song.mid", SmallMidi());
    CLyrano4Doc* doc = Open(Path("song.mid"));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    doc->OnFileSave();
    EXPECT_FALSE(doc->IsModified());
    const Bytes saved = Read(dir / "song.mid");
    ASSERT_GE(saved.size(), 14u);
    EXPECT_EQ(saved[9], 1);  // format 1
    // A third filter does not exist; the first writes format 0 under the new name.
    doc->SetModifiedFlag(TRUE);
    script.QueueDialog(
        ly::DialogAnswer("FileSave").Select(1136, 2).Select(1136, 0).SetText(1152, "zero").Press(IDOK));
    doc->OnFileSaveAs();
    const auto dialogs = script.Records("FileSave");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].error.find("no filter 2"), std::string::npos);
    EXPECT_EQ(Read(dir / "zero.mid").at(9), 0);
    EXPECT_EQ(doc->GetPathName(), Path("zero.mid"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetMidi()->GetFileFormat(), 1);
}

// Yes to "Save changes?" follows File > Save's rules; when that save fails or is cancelled the
// document stays open.
TEST_F(ScoreDocuments, ClosingAsksAndSavesByTheRules) {
    Write(dir / "song.mid", SmallMidi());
    CLyrano4Doc* midi = Open(Path("song.mid"));
    ASSERT_NE(midi, nullptr);
    midi->SetModifiedFlag(TRUE);
    script.QueueMessageBox(IDYES);
    EXPECT_TRUE(midi->SaveModified());
    EXPECT_FALSE(midi->IsModified());
    EXPECT_EQ(Boxes().back().text, "Save changes to song.mid?");

    CLyrano4Doc* doc = Open(MakeScore("etude.enf"));
    ASSERT_NE(doc, nullptr);
    doc->m_bNeedsName = 1;
    doc->SetModifiedFlag(TRUE);
    script.QueueMessageBox(IDYES);
    script.QueueDialog(ly::DialogAnswer("FileSave").Press(IDCANCEL));
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(doc->IsModified());
}

// Opening a file already open: a modified document is reloaded only on Yes; otherwise the open
// one comes forward and no second copy is made.
TEST_F(ScoreDocuments, ReopeningAModifiedScoreAsksToReload) {
    const std::string path = MakeScore("etude.enf");
    CLyrano4Doc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Open(path), doc);
    EXPECT_TRUE(Boxes().empty());
    doc->SetModifiedFlag(TRUE);
    script.QueueMessageBox(IDNO);
    EXPECT_EQ(Open(path), doc);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Document \"" + path + "\" has been modified since last saving.\nReload ?");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(OpenDocuments(), 1);
    script.QueueMessageBox(IDYES);
    CLyrano4Doc* reloaded = Open(path);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->IsModified());
    EXPECT_EQ(OpenDocuments(), 1);
}

// File > Open opens every chosen file and keeps the chosen filter.
TEST_F(ScoreDocuments, FileOpenOpensEveryChosenFile) {
    MakeScore("a.enf");
    Write(dir / "b.mid", SmallMidi());
    script.QueueDialog(ly::DialogAnswer("FileOpen")
                           .SetText(1137, dir.path().string())
                           .Select(1136, 4)
                           .SetText(1152, "\"a.enf\" \"b.mid\"")
                           .Press(IDOK));
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    EXPECT_EQ(OpenDocuments(), 2);
    EXPECT_EQ(app.GetSettingInt(177), 5);
    EXPECT_TRUE(Boxes().empty());
}

// Every file of the native, BMP and TIFF readers' hostile collections, and every eighth of the
// MIDI reader's (its files grow into up to a million events each, which takes this build
// minutes; the fuzz replay reads them all), ends in a message or a document; every twentieth
// goes the whole way the user's File > Open goes (template, frame, view). The document the
// user is working on stays as it was.
TEST_F(ScoreDocuments, HostileFilesNeverTakeTheOpenScore) {
    const std::string path = MakeScore("mine.enf");
    CLyrano4Doc* mine = Open(path);
    ASSERT_NE(mine, nullptr);
    mine->SetModifiedFlag(TRUE);
    mine->OnFileSave();
    const Bytes before = Read(path);
    mine->SetModifiedFlag(TRUE);
    const fs::path corpus = fs::path(LYRANO_SOURCE_DIR) / "fuzz" / "corpus";
    const std::pair<const char*, const char*> kinds[] = {
        {"native_file", ".enf"}, {"midi_file", ".mid"}, {"bmp_file", ".bmp"}, {"tiff_file", ".tif"}};
    int files = 0;
    for (const auto& [folder, ext] : kinds) {
        ASSERT_TRUE(fs::is_directory(corpus / folder)) << folder;
        const fs::path copy = dir / (std::string("hostile") + ext);
        CDocTemplate* tmpl = FindTemplateForPath(copy.string().c_str());
        ASSERT_NE(tmpl, nullptr);
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(corpus / folder)) entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        const std::size_t step = std::string(ext) == ".mid" ? 8 : 1;
        for (std::size_t i = 0; i < entries.size(); i += step) {
            const fs::path& entry = entries[i];
            fs::copy_file(entry, copy, fs::copy_options::overwrite_existing);
            const std::size_t before = Boxes().size();
            if (files++ % 20 == 0) {
                CDocument* opened = app.OpenDocumentFile(copy.string().c_str());
                if (opened) {
                    opened->OnCloseDocument();
                } else {
                    EXPECT_GE(Boxes().size(), before + 1) << entry;
                }
                ly::PumpMessages();
            } else {
                CDocument* doc = tmpl->CreateNewDocument();
                ASSERT_NE(doc, nullptr);
                if (!doc->OnOpenDocument(copy.string().c_str()))
                    EXPECT_GE(Boxes().size(), before + 1) << entry;
                delete doc;
            }
        }
    }
    EXPECT_GT(files, 1000);
    EXPECT_EQ(OpenDocuments(), 1);
    EXPECT_TRUE(mine->IsModified());
    EXPECT_EQ(mine->GetPathName(), path);
    mine->OnFileSave();
    EXPECT_EQ(Read(path), before);
}

}  // namespace score_document_test
