// The score view's commands that open the dialogs of other modules, run against fake dialogs
// installed as the view's hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editing/score_editor.h"
#include "editing/score_view_dialogs.h"
#include "operations/edit_transaction.h"
#include "operations/operation.h"
#include "operations/undo_list.h"
#include "platform/splitter.h"
#include "score/part_images.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"
#include "tests/support/page_image_file.h"

namespace view_dialog_commands_test {

// The tests send these ids to the view as WM_COMMAND or ask whether they are enabled. The fakes
// below stand where the real dialogs would, so a test sees what the view hands over and what it
// does with the answer.
constexpr UINT kTranspose = 32851;
constexpr UINT kSystemManager = 32819;
constexpr UINT kPartLinking = 32939;
constexpr UINT kStaffSpacing = 35025;
constexpr UINT kTextStyles = 33212;
constexpr UINT kGuitarChordLibrary = 149;
constexpr UINT kDocumentPreferences = 35024;
constexpr UINT kAssociateImages = 32814;
constexpr UINT kImageInformation = 32815;

// An edit that changes nothing, so that an undo step holds something.
struct MarkOperation : COperation {
    // The inverse is again a MarkOperation, so undoing or redoing a step made of it leaves the
    // score as it was.
    std::unique_ptr<COperation> CreateInverse() override { return std::make_unique<MarkOperation>(); }
    bool Execute() override { return true; }
};

// What the fake transposer was asked.
struct TransposeLog {
    // Counted apart from the runs: made goes up in the makeTransposer hook, runs in Run, so the
    // Cancel test can tell that no transposer was even created.
    int made = 0;
    int runs = 0;
    // Starts at a value no case uses, so a transposer that never ran cannot pass for one that ran
    // with type 0.
    int type = -1;
    int first = 0;
    int second = 0;
    bool option = false;
    // An input, unlike the fields around it: the test sets it before sending the command and the
    // fake returns it from Failed.
    bool failing = false;
    CScoreSelection* selection = nullptr;
    // Filled by the saveTransposeSettings hook, not by the transposer, and so shows the choice as
    // the view passes it on for saving.
    ly::TransposeChoice saved;
};

// The hook gives the transposer away in a unique_ptr, so what it learns goes into a log owned by
// the test, which must outlive it.
struct FakeTransposer : ly::ITransposer {
    TransposeLog& log;
    CEditTransaction* transaction;
    FakeTransposer(TransposeLog& l, CEditTransaction* t) : log(l), transaction(t) {}
    bool Run(int type, int first, int second, bool option) override {
        ++log.runs;
        log.type = type;
        log.first = first;
        log.second = second;
        log.option = option;
        // The mark goes into the transaction the editor had when the transposer was made, so the
        // run leaves something to undo. With no transaction the run is just logged.
        if (transaction) transaction->Add(std::make_unique<MarkOperation>());
        return true;
    }
    // Independent of Run, which returns true even when failing is set; the failure message
    // therefore has to come from this answer.
    bool Failed() const override { return log.failing; }
};

// What the fake System Manager saw.
struct SystemManagerLog {
    bool framedWhileOpen = false;
    CScore* built = nullptr;
    CPart* builtPart = nullptr;
};

struct FakeSystemManager : ly::ISystemManagerDialog {
    CScoreEditor& editor;
    SystemManagerLog& log;
    FakeSystemManager(CScoreEditor& e, SystemManagerLog& l) : editor(e), log(l) {}
    int DoModal() override {
        // Read inside DoModal because the flags are expected to be cleared once the dialog has
        // ended. True needs both: the current system framed and the row bars off.
        log.framedWhileOpen = editor.IsActiveLineMode() && !editor.ShowsRowBars();
        // 6 is the value of IDYES, the answer that makes the view create a second document and
        // call BuildNewDocument.
        return 6;
    }
    void BuildNewDocument(CScore& score, CEditTransaction&, CPart* part) override {
        // Nothing is built. The addresses are kept so that the test can compare them with the new
        // document's score and the original view's current part.
        log.built = &score;
        log.builtPart = part;
    }
};

struct ViewDialogCommands : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here before the application is used.
        if (HasFatalFailure()) return;
        doc = OpenMadeScore("etude.enf", 3);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetEditor(), nullptr);
    }
    void Send(UINT id) {
        // SendMessage returns after the handler has run, fake dialogs included. Pumping then lets
        // messages posted by the command take effect before the test looks at the result.
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    int ScoreDocuments() const {
        int count = 0;
        // GetNextDoc moves pos on and sets it to null after the last document, which ends the
        // loop; an empty template gives 0.
        for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos;) {
            app.m_pScoreTemplate->GetNextDoc(pos);
            ++count;
        }
        return count;
    }
    // A Transpose sheet answering CHOICE (or Cancel), and a transposer writing into LOG.
    static std::shared_ptr<ly::ScoreViewDialogs> TransposeHooks(const ly::TransposeChoice& choice, bool ok,
                                                                TransposeLog& log) {
        // The choice and the answer are copied into the hooks, but the log is held by reference.
        // Callers declare the log before the ScopedService, so it is still alive when the hooks
        // are removed.
        auto hooks = std::make_shared<ly::ScoreViewDialogs>();
        hooks->transposeSheet = [choice, ok](CScoreEditor&, CScoreSelection*, bool,
                                             ly::TransposeChoice& out) {
            // The choice is written even for Cancel, so the view has to go by the returned value
            // and not by whether the choice was filled in.
            out = choice;
            return ok;
        };
        hooks->saveTransposeSettings = [&log](const ly::TransposeChoice& c) { log.saved = c; };
        hooks->makeTransposer = [&log](CScoreEditor& editor, CScoreSelection* selection, CPart*,
                                       const ly::TransposeChoice&) -> std::unique_ptr<ly::ITransposer> {
            ++log.made;
            log.selection = selection;
            // The transaction is fetched while the command runs, not when the hooks are installed,
            // so the mark lands in the step that this command opens.
            return std::make_unique<FakeTransposer>(log, editor.GetTransaction());
        };
        return hooks;
    }
};

// The sheet's answers reach the transposer by type, with octaves kept to -2..2 and semitones
// to -12..12, and are saved clamped; each run is one "Transpose" undo step.
TEST_F(ViewDialogCommands, TransposeRunsTheChoiceClampedInOneStep) {
    struct Case {
        int type, interval, octaves, semitones, direction, oldKey, newKey;
        bool option;
        int first, second;  // what the transposer runs with
        int savedOctaves, savedSemitones;
    };
    // Type 2 runs with the clamped semitones and the direction: 20 becomes 12, -15 becomes -12.
    // Type 0 runs with the interval and the clamped octaves: 3 with 5 octaves gives 3 and 2, -2
    // with -4 gives -2 and -2. Type 1, with keys 2 and 5 and direction 1, is expected to run with
    // 3 and 1.
    const Case cases[] = {
        {2, 0, 0, 20, 1, 0, 0, false, 12, 1, 0, 12}, {2, 0, 0, -15, 0, 0, 0, true, -12, 0, 0, -12},
        {0, 3, 5, 0, 1, 0, 0, false, 3, 2, 2, 0},    {0, -2, -4, 0, 0, 0, 0, false, -2, -2, -2, 0},
        {1, 0, 0, 0, 1, 2, 5, true, 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ly::TransposeChoice choice;
        choice.type = c.type;
        choice.interval = c.interval;
        choice.octaves = c.octaves;
        choice.semitones = c.semitones;
        choice.direction = c.direction;
        choice.oldTargetKey = c.oldKey;
        choice.newTargetKey = c.newKey;
        choice.option = c.option;
        TransposeLog log;
        ly::ScopedService<ly::ScoreViewDialogsService> hooks(TransposeHooks(choice, true, log));
        // The count before the command is also the index of the step it adds, which is how
        // GetGroup finds that step below.
        const std::size_t steps = doc->GetUndoList()->UndoCount();
        Send(kTranspose);
        EXPECT_EQ(log.runs, 1) << c.type;
        EXPECT_EQ(log.type, c.type);
        EXPECT_EQ(log.first, c.first) << c.type;
        EXPECT_EQ(log.second, c.second) << c.type;
        EXPECT_EQ(log.option, c.option);
        EXPECT_EQ(log.saved.octaves, c.savedOctaves);
        EXPECT_EQ(log.saved.semitones, c.savedSemitones);
        // Fatal, because the next line would otherwise ask for a group that does not exist.
        ASSERT_EQ(doc->GetUndoList()->UndoCount(), steps + 1);
        EXPECT_EQ(doc->GetUndoList()->GetGroup(steps)->GetNameId(), 44184);
    }
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

// A failed transposition is reported; Cancel makes no transposer but still ends the drag.
TEST_F(ViewDialogCommands, TransposeReportsFailureAndCancelStillEndsTheDrag) {
    ly::TransposeChoice choice;
    choice.type = 2;
    choice.semitones = 2;
    {
        // The inner block removes the failing hooks and their log before the Cancel case installs
        // its own.
        TransposeLog log;
        log.failing = true;
        ly::ScopedService<ly::ScoreViewDialogsService> hooks(TransposeHooks(choice, true, log));
        Send(kTranspose);
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Transposition failed. Try to unify signatures first and then try again.");
        // The low four bits of a message box type hold its button set; the mask leaves out icon
        // and other flags.
        EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
    }
    TransposeLog log;
    ly::ScopedService<ly::ScoreViewDialogsService> hooks(TransposeHooks(choice, false, log));
    // A drag is set by hand, so that finding kDragNone afterwards shows the command ended it even
    // though the sheet was cancelled.
    view->GetEditor()->SetDragKind(CScoreEditor::kDragVelocity);
    Send(kTranspose);
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(view->GetEditor()->GetDragKind(), CScoreEditor::kDragNone);
}

// Yes in the System Manager makes a second score document from the current part with this
// score's voice table, and the dialog builds it; the current system is framed only while the
// dialog is open.
TEST_F(ViewDialogCommands, SystemManagerYesBuildsANewDocument) {
    CScore* score = doc->GetScore();
    VoiceTable& voices = score->GetVoiceTable();
    // The added voice makes this table differ from a new score's, so finding the same name at the
    // same index in the copy shows that the table was carried over.
    const int oboe = voices.AddNew();
    ASSERT_GE(oboe, 0);
    voices.entries[oboe].SetName("Oboe d'amore");
    SystemManagerLog seen;
    auto hooks = std::make_shared<ly::ScoreViewDialogs>();
    hooks->systemManager = [&seen](CScoreEditor& editor) -> std::unique_ptr<ly::ISystemManagerDialog> {
        return std::make_unique<FakeSystemManager>(editor, seen);
    };
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    const int documents = ScoreDocuments();
    Send(kSystemManager);
    EXPECT_TRUE(seen.framedWhileOpen);
    ASSERT_EQ(ScoreDocuments(), documents + 1);
    CLyrano4Doc* copy = nullptr;
    // Keeps the last score document that is not the original; the count checked above says one was
    // added.
    for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos;)
        if (auto* d = dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)); d != doc) copy = d;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetScore(), nullptr);
    EXPECT_EQ(seen.built, copy->GetScore());
    // The part handed to the dialog is the original editor's current one, not the part of the new
    // document.
    EXPECT_EQ(seen.builtPart, view->GetEditor()->GetCurrentPart());
    EXPECT_EQ(copy->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(copy->GetScore()->GetVoiceTable().count, voices.count);
    EXPECT_EQ(copy->GetScore()->GetVoiceTable().GetName(oboe), "Oboe d'amore");
    EXPECT_FALSE(view->GetEditor()->IsActiveLineMode());
    EXPECT_FALSE(view->GetEditor()->ShowsRowBars());
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

// Part Linking frames the current system, Staff Spacing also marks its staves; both are cleared
// when the dialog ends.
TEST_F(ViewDialogCommands, LineDialogsShowTheirFlagsWhileOpen) {
    bool frame = false;
    bool rows = false;
    // One recorder serves both hooks. It samples the flags while the dialog counts as open; after
    // the command they are already cleared.
    auto record = [&frame, &rows](CScoreEditor& editor) {
        frame = editor.IsActiveLineMode();
        rows = editor.ShowsRowBars();
        return IDOK;
    };
    auto hooks = std::make_shared<ly::ScoreViewDialogs>();
    hooks->partLinking = record;
    hooks->staffSpacing = record;
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    const struct {
        UINT id;
        bool rows;
    } cases[] = {{kPartLinking, false}, {kStaffSpacing, true}};
    for (const auto& c : cases) {
        frame = false;
        // Starts as the opposite of what is expected, so a hook that was not called fails the
        // check for either command.
        rows = !c.rows;
        Send(c.id);
        EXPECT_TRUE(frame) << c.id;
        EXPECT_EQ(rows, c.rows) << c.id;
        EXPECT_FALSE(view->GetEditor()->IsActiveLineMode());
        EXPECT_FALSE(view->GetEditor()->ShowsRowBars());
    }
}

// Each command is disabled while its hook is missing and enabled with it (Image Information
// also needs a scan image on the current page); Save and Save As are always enabled.
TEST_F(ViewDialogCommands, EachCommandIsEnabledByItsHook) {
    // The entry alone makes HasPageImage true; the file is not created here. With the image in
    // place, the hook decides in the loop whether Image Information is enabled.
    view->GetEditor()->GetCurrentPart()->GetPageImages().SetEntry(0, "/nowhere/scan.tif", 1, "");
    ASSERT_TRUE(view->GetEditor()->HasPageImage());
    using Install = void (*)(ly::ScoreViewDialogs&);
    // The installers capture nothing, so they convert to the plain function pointers of Install
    // and fit in a constant table.
    const struct {
        UINT id;
        Install install;
    } cases[] = {
        {kTranspose,
         [](ly::ScoreViewDialogs& d) {
             // Transpose gets both the sheet and the transposer but no saveTransposeSettings, and
             // is still expected to be enabled.
             d.transposeSheet = [](CScoreEditor&, CScoreSelection*, bool, ly::TransposeChoice&) {
                 return false;
             };
             d.makeTransposer = [](CScoreEditor&, CScoreSelection*, CPart*, const ly::TransposeChoice&) {
                 return std::unique_ptr<ly::ITransposer>();
             };
         }},
        {kSystemManager,
         [](ly::ScoreViewDialogs& d) {
             // The test asks for the enabled state and sends no command, so the hook just has to
             // be present; what it returns does not matter.
             d.systemManager = [](CScoreEditor&) { return std::unique_ptr<ly::ISystemManagerDialog>(); };
         }},
        {kPartLinking, [](ly::ScoreViewDialogs& d) { d.partLinking = [](CScoreEditor&) { return 0; }; }},
        {kStaffSpacing, [](ly::ScoreViewDialogs& d) { d.staffSpacing = [](CScoreEditor&) { return 0; }; }},
        {kTextStyles, [](ly::ScoreViewDialogs& d) { d.textStyles = [](CScore&, CEditTransaction&) {}; }},
        {kGuitarChordLibrary,
         [](ly::ScoreViewDialogs& d) { d.guitarChordLibrary = [](IPropertiesOwner&) {}; }},
        {kDocumentPreferences,
         [](ly::ScoreViewDialogs& d) { d.editPreferences = [](IPropertiesOwner&, CWnd*) { return 0; }; }},
        {kAssociateImages,
         [](ly::ScoreViewDialogs& d) {
             d.associateImages = [](std::vector<PageImageEntry>&, int) { return false; };
         }},
        {kImageInformation,
         [](ly::ScoreViewDialogs& d) { d.showImageInfo = [](const std::string&, int) {}; }},
    };
    for (const auto& c : cases) {
        {
            // The service is installed but all its hooks are empty. The block ends before the
            // filled set goes in, so the two do not overlap.
            ly::ScopedService<ly::ScoreViewDialogsService> none(std::make_shared<ly::ScoreViewDialogs>());
            EXPECT_EQ(lytest::CommandEnabled(*view, c.id), FALSE) << c.id;
        }
        auto hooks = std::make_shared<ly::ScoreViewDialogs>();
        c.install(*hooks);
        ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
        EXPECT_EQ(lytest::CommandEnabled(*view, c.id), TRUE) << c.id;
    }
    // By now the loop's hooks are gone, so these two commands are checked without any that this
    // test installed.
    for (UINT id : {57603u, 57604u}) EXPECT_EQ(lytest::CommandEnabled(*view, id), TRUE) << id;

    // Without a scan image on the current page there is no information to show.
    view->GetEditor()->GetCurrentPart()->GetPageImages().SetEntry(0, "", 0, "");
    // The hook is present this time, so the empty image entry is what must disable the command.
    auto hooks = std::make_shared<ly::ScoreViewDialogs>();
    hooks->showImageInfo = [](const std::string&, int) {};
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    EXPECT_EQ(lytest::CommandEnabled(*view, kImageInformation), FALSE);
}

// Document Preferences edits this document's settings with the view as parent.
TEST_F(ViewDialogCommands, DocumentPreferencesEditTheDocumentsSettings) {
    IPropertiesOwner* edited = nullptr;
    CWnd* parent = nullptr;
    auto hooks = std::make_shared<ly::ScoreViewDialogs>();
    hooks->editPreferences = [&edited, &parent](IPropertiesOwner& settings, CWnd* p) {
        edited = &settings;
        parent = p;
        return IDOK;
    };
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    Send(kDocumentPreferences);
    // The document is its own settings owner. The cast picks that base, whose address may differ
    // from the address of the document object.
    EXPECT_EQ(edited, static_cast<IPropertiesOwner*>(doc));
    EXPECT_EQ(parent, view);
}

// The associations chosen are stored (those with pages found only), the document is modified,
// the frame splits for the scanned pages, and Image Information then tells the page's image.
TEST_F(ViewDialogCommands, AssociateStoresTheImagesAndImageInformationShowsThem) {
    const std::string scan = (dir / "scan.tif").string();
    // The scan has to exist on disk, because associations whose file is not found are dropped;
    // missing.tif below is deliberately never created.
    lytest::SaveTestPage(scan);
    int parts = 0;
    std::string shownPath;
    int shownPage = -1;
    auto hooks = std::make_shared<ly::ScoreViewDialogs>();
    hooks->associateImages = [&](std::vector<PageImageEntry>& list, int partCount) {
        parts = partCount;
        list = {{scan, 1, 1, 0, 0}, {(dir / "missing.tif").string(), 1, 0, 0, 1}};
        return true;
    };
    hooks->showImageInfo = [&](const std::string& path, int page) {
        shownPath = path;
        shownPage = page;
    };
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    // Cleared first, so that the modified flag checked below comes from the command.
    doc->SetModifiedFlag(FALSE);
    // The hook is already installed, so the command is disabled here for want of an image on the
    // page.
    EXPECT_FALSE(lytest::CommandEnabled(*view, kImageInformation));
    Send(kAssociateImages);
    EXPECT_EQ(parts, 1);
    EXPECT_TRUE(doc->IsModified());
    const PageImageList& images = doc->GetScore()->GetPart(0)->GetPageImages();
    std::string path;
    std::int32_t page = 0;
    ASSERT_TRUE(images.GetPageImage(0, &path, &page));
    EXPECT_EQ(path, scan);
    // The first page of the file, counted from 0 once stored.
    EXPECT_EQ(page, 0);
    // The entry for missing.tif was not stored, so the second page has no image.
    EXPECT_FALSE(images.GetPageImage(1, &path, &page));
    CSplitterWnd* splitter = CView::GetParentSplitter(view, FALSE);
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetRowCount(), 2);

    // Once the frame is split, the fixture's view may be either pane. Image Information is asked
    // of the lower one, reached through GetOtherPane when the view is the upper.
    CLyrano4View* lower = view->IsUpperPane() ? view->GetOtherPane() : view;
    ASSERT_NE(lower, nullptr);
    ASSERT_TRUE(lytest::CommandEnabled(*lower, kImageInformation));
    // Sent directly, since Send always goes to the fixture's view, which may be the other pane.
    lower->SendMessage(WM_COMMAND, kImageInformation, 0);
    EXPECT_EQ(shownPath, scan);
    // The hook receives the page as stored, counted from 0, not the 1 given in the association.
    EXPECT_EQ(shownPage, 0);
}

}  // namespace view_dialog_commands_test
