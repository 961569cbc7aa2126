// The page view answers the editor's requests for the formatting, header, add-pages, unify and
// new-part dialogs, and keeps the document's busy byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/new_score_dialog.h"
#include "dialogs/score_format_dialogs.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace format_dialogs_host_test {

// The buffer starts zeroed, so a control that yields nothing reads as an empty string;
// GetDlgItemText cuts text beyond 127 characters to fit.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Opens a made score and reaches its view through the editor's host interface, so the dialogs are
// asked for as the editor asks for them.
struct FormatDialogsHost : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    // The editor's side of the view.
    ly::IScoreEditorHost* host = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it has to be tested here
        // before a score is opened.
        if (HasFatalFailure()) return;
        doc = OpenMadeScore("etude.enf", 1);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        host = view;
    }
};

// The request goes both ways: its fields fill the dialog and, after OK, take the answer. The
// answer is queued before the call because RunFormatScoreDialog returns after the dialog has
// closed.
TEST_F(FormatDialogsHost, FormatScoreShowsTheRequestAndGivesTheAnswerBackOnlyAfterOK) {
    ly::IScoreEditorHost::FormatScoreRequest request;
    request.measures = 4;
    request.setIndents = true;
    request.unitName = "inches";
    request.firstIndent = 1.0;
    request.overStaff = 0.25;
    std::string unit, indent, measures;
    script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate)
                           .Run([&](HWND h) {
                               // Run comes ahead of the edits in the chain, so it catches the
                               // texts as the request filled them: 4 measures and an indent of 1.0
                               // shown as "1", before 6 and 0.5 replace them.
                               unit = Text(h, 2079);
                               indent = Text(h, 1162);
                               measures = Text(h, 1185);
                           })
                           .Check(1158)
                           .SetText(1185, "6")
                           .Check(1182)
                           .SetText(1162, "0.5")
                           .Press(IDOK));
    ASSERT_TRUE(host->RunFormatScoreDialog(request));
    EXPECT_EQ(unit, "inches");
    EXPECT_EQ(indent, "1");
    EXPECT_EQ(measures, "4");
    EXPECT_TRUE(request.setMeasures && request.punctuation && request.setIndents);
    EXPECT_FALSE(request.setSpacing);
    EXPECT_EQ(request.measures, 6);
    EXPECT_DOUBLE_EQ(request.firstIndent, 0.5);
    // The script leaves this field alone, so the 0.25 must survive the trip through the dialog.
    EXPECT_DOUBLE_EQ(request.overStaff, 0.25);

    script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate).Check(2009).Press(IDCANCEL));
    EXPECT_FALSE(host->RunFormatScoreDialog(request));
    EXPECT_FALSE(request.setSpacing);
}

TEST_F(FormatDialogsHost, UnifyScoreGivesTheLaunchBoxBackAlsoAfterCancel) {
    ly::IScoreEditorHost::UnifyScoreRequest request;
    script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate).Check(1056).Check(1042).Press(IDOK));
    ASSERT_TRUE(host->RunUnifyScoreDialog(request));
    EXPECT_TRUE(request.keys);
    EXPECT_EQ(request.keyBasis, 1);
    EXPECT_TRUE(request.clefs);
    EXPECT_FALSE(request.noLaunch);

    // Two boxes are checked before Cancel, yet one choice comes back: noLaunch is set although the
    // call returns false, while times stays as it was.
    script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate).Check(1041).Check(1182).Press(IDCANCEL));
    EXPECT_FALSE(host->RunUnifyScoreDialog(request));
    EXPECT_TRUE(request.noLaunch);
    EXPECT_FALSE(request.times);
}

TEST_F(FormatDialogsHost, HeaderAndAddEmptyPagesRoundTrip) {
    ly::IScoreEditorHost::HeaderRequest header;
    header.title = "Etude";
    header.partName = "Piano";
    header.showTitle = true;
    std::strcpy(header.composerFont.lfFaceName, "Times New Roman");
    header.composerFont.lfHeight = -16;
    header.composerColour = RGB(1, 2, 3);
    // The font box opens from inside the first-page dialog, yet its answer is queued first:
    // answers are matched to their dialog, not taken by queue order alone.
    script.QueueDialog(ly::DialogAnswer("Font").SetText(1136, "Arial").Select(1139, 9).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CFirstPageDlg::kTemplate)
                           .SetText(1153, "A")
                           .SetText(1153, "Anon.")
                           .Press(2016)
                           .Press(IDOK));
    ASSERT_TRUE(host->RunHeaderDialog(header));
    EXPECT_EQ(header.title, "Etude");
    EXPECT_EQ(header.composer, "Anon.");
    EXPECT_EQ(header.partName, "Piano");
    EXPECT_TRUE(header.showTitle);
    EXPECT_TRUE(header.showComposer);
    EXPECT_STREQ(header.composerFont.lfFaceName, "Arial");
    EXPECT_NE(header.composerColour, RGB(1, 2, 3));

    ly::IScoreEditorHost::AddEmptyPagesRequest pages;
    pages.systems = 5;
    pages.measures = 2;
    std::string shown;
    // Control ids belong to one dialog: here 1185 holds the systems and 1162 the measures, where
    // the format dialog has the measures and the first indent.
    script.QueueDialog(ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate)
                           .Run([&](HWND h) { shown = Text(h, 1185) + "/" + Text(h, 1162); })
                           .SetText(1162, "4")
                           .Press(IDOK));
    ASSERT_TRUE(host->RunAddEmptyPagesDialog(pages));
    EXPECT_EQ(shown, "5/2");
    EXPECT_EQ(pages.systems, 5);
    EXPECT_EQ(pages.measures, 4);
    script.QueueDialog(ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate).SetText(1185, "9").Press(IDCANCEL));
    EXPECT_FALSE(host->RunAddEmptyPagesDialog(pages));
    EXPECT_EQ(pages.systems, 5);
}

TEST_F(FormatDialogsHost, TheNewPartDialogShowsTheScoreAndDescribesThePart) {
    std::string title;
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                           .Run([&](HWND h) { title = Text(h, 1162); })
                           .SetText(1164, "Violin")
                           .Press(IDOK));
    NewPartDescription part;
    ASSERT_TRUE(host->RunNewPartDialog(part));
    // The title comes from the open score, since the part description passed in is still blank.
    EXPECT_EQ(title, "Etude");
    EXPECT_EQ(part.partName, "Violin");
    EXPECT_FALSE(part.staves.empty());

    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate).SetText(1164, "Flute").Press(IDCANCEL));
    EXPECT_FALSE(host->RunNewPartDialog(part));
    // The same description is passed again, so "Violin" shows that Cancel left the earlier answer
    // in place.
    EXPECT_EQ(part.partName, "Violin");
}

TEST_F(FormatDialogsHost, TheBusyFlagIsTheDocumentsBusyByte) {
    host->SetDocumentBusy(true);
    // Set through the view and read from the document, once as the raw byte, which must be exactly
    // 1, and once through IsBusy.
    EXPECT_EQ(doc->m_bBusy, 1);
    EXPECT_TRUE(doc->IsBusy());
    host->SetDocumentBusy(false);
    EXPECT_EQ(doc->m_bBusy, 0);
    EXPECT_FALSE(doc->IsBusy());
}

}  // namespace format_dialogs_host_test
