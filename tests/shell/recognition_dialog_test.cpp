// The recognition dialog and the recognition options: files listed page by page, reordered,
// removed, grouped into score parts and merged into one TIFF file; Begin hands score parts and
// their pages over; the options kept in the program settings. File > Recognize opens the dialog
// and Image Information shows a score page's scan, both from the menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/ghostscript.h"
#include "recognition/recog_jobs.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/recognition_dialog.h"
#include "tests/shell/score_app.h"

namespace recognition_dialog_test {

constexpr UINT kRecognize = 32863;
constexpr UINT kImageInformation = 32815;
constexpr UINT kPartNameDialog = 160;
constexpr UINT kImageInfoDialog = 136;
constexpr int kList = 1120;
constexpr int kTabs = 1121;
constexpr int kAddFiles = 1024;
constexpr int kRemove = 1025;
constexpr int kMoveUp = 1026;
constexpr int kMoveDown = 1027;
constexpr int kSaveAs = 1028;
constexpr int kGroup = 1029;
constexpr int kText = 1041;
constexpr int kChordNames = 1054;
constexpr int kTriplets = 1043;
constexpr int kImplied = 1050;
constexpr int kJoinVoices = 1138;
constexpr int kFretboard = 1140;

struct RecognitionDialog : lytest::FramedApp {
    CRecogList jobs;

    // A TIFF file of PAGES pages (set bits black), page p with p + 1 staves.
    std::string WriteTiff(const std::string& name, int pages, int code = ly::kFormatTiffGroup4) {
        std::vector<ly::RasterImage*> list;
        for (int p = 0; p < pages; ++p) {
            ly::RasterImage* page = ly::NewBilevelImage(660, 510);
            ly::SetImageXDpi(page, 60);
            ly::SetImageYDpi(page, 60);
            for (int staff = 0; staff <= p; ++staff)
                for (int line = 0; line < 5; ++line)
                    ly::FillBilevelRect(page, 40, 80 + 90 * staff + 6 * line, 430, 1, 1);
            list.push_back(page);
        }
        const std::string path = (dir / name).string();
        EXPECT_EQ(ly::SaveImages(path, list.data(), pages, code), 0);
        for (ly::RasterImage* page : list) ly::FreeImage(page);
        return path;
    }
    static std::vector<std::string> Entries(HWND dialog) {
        std::vector<std::string> texts;
        const int n = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[256] = {};
            SendDlgItemMessage(dialog, kList, LB_GETTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    // The job list as "path:page" per entry.
    std::vector<std::string> Jobs() {
        std::vector<std::string> out;
        for (CRecogItem* item = jobs.GetFirst(); item; item = jobs.GetNext())
            out.push_back(item->GetPath() + ":" + std::to_string(item->GetPage()));
        return out;
    }
    std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
};

// A two-page TIFF file adds " p  1" and " p  2"; a one-page BMP file its name alone; a file that is
// not a black-and-white or grey image, or a compressed bitmap, is reported with its path as the
// caption and nothing is added.
TEST_F(RecognitionDialog, FilesAddAnEntryPerPage) {
    const std::string two = WriteTiff("two.tif", 2);
    const std::string one = WriteTiff("one.bmp", 1, ly::kFormatBmp);
    const std::string text = (dir / "notes.tif").string();
    std::ofstream(text) << "not an image";
    // A compressed (run-length) BMP file: its header says so.
    std::vector<std::uint8_t> rle(62 + 4, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    rle[2] = static_cast<std::uint8_t>(rle.size());
    rle[10] = 62;
    rle[14] = 40;
    rle[18] = 4;
    rle[22] = 1;
    rle[26] = 1;
    rle[28] = 8;
    rle[30] = 1;  // BI_RLE8
    const std::string compressed = (dir / "rle.bmp").string();
    std::ofstream(compressed, std::ios::binary).write(reinterpret_cast<const char*>(rle.data()), rle.size());

    CRecognitionDlg dialog(jobs, frame);
    std::vector<std::string> entries;
    std::vector<int> added;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND h) {
                               for (const std::string& file : {two, one, text, compressed})
                                   added.push_back(dialog.AddFileToList(file));
                               entries = Entries(h);
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(added, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(entries, (std::vector<std::string>{"two.tif p  1", "two.tif p  2", "one.bmp"}));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, text);
    EXPECT_EQ(boxes[0].text,
              "It appears you are trying to recognize a color image. Recognition is possible only on black "
              "and white or grayscale images.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(boxes[1].caption, compressed);
    EXPECT_EQ(boxes[1].text, "Cannot open image. Lyrano does not support compressed bitmap files.");
    EXPECT_EQ(jobs.GetCount(), 0);
}

// Grouping two of three pages leaves a mixed list, and Begin stays disabled until the third is
// grouped too; then each part comes with its pages in order.
TEST_F(RecognitionDialog, BeginNeedsOnlyPartsOrOnlyPages) {
    const std::string three = WriteTiff("Sonata.tif", 3);
    CRecognitionDlg dialog(jobs, frame);
    std::vector<bool> begin;
    std::vector<std::string> entries;
    std::string partName;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND h) {
                               begin.push_back(Enabled(h, IDOK));  // an empty list
                               dialog.AddFileToList(three);
                           })
                           .SelectItems(kList, {0, 1})
                           .Run([&](HWND h) { begin.push_back(Enabled(h, IDOK)); })
                           .Press(kGroup)
                           .Run([&](HWND h) {
                               begin.push_back(Enabled(h, IDOK));
                               entries = Entries(h);
                           })
                           .SelectItems(kList, {1})
                           .Press(kGroup)
                           .Run([&](HWND h) { begin.push_back(Enabled(h, IDOK)); })
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(kPartNameDialog)
                           .Run([&](HWND h) {
                               char text[80] = {};
                               GetDlgItemText(h, 1152, text, sizeof text);
                               partName = text;
                           })
                           .SetText(1152, "Allegro")
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(kPartNameDialog).SetText(1152, "Adagio").Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(begin, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(partName, "Sonata");
    EXPECT_EQ(entries, (std::vector<std::string>{"PART: Allegro", "Sonata.tif p  3"}));
    EXPECT_EQ(Jobs(),
              (std::vector<std::string>{"Allegro:0", three + ":1", three + ":2", "Adagio:0", three + ":3"}));
    // The parts' own lists are handed over empty.
    CRecogItem* first = jobs.GetFirst();
    ASSERT_NE(first->GetMembers(), nullptr);
    EXPECT_EQ(first->GetMembers()->GetCount(), 0);
}

// Only pages: one part named after the first entry, then the pages in the order they were put in.
TEST_F(RecognitionDialog, PagesAloneBecomeOnePart) {
    const std::string three = WriteTiff("Etude.op.10.tif", 3);
    const std::string one = WriteTiff("coda.tif", 1);
    CRecognitionDlg dialog(jobs, frame);
    std::vector<std::string> moved;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND) {
                               dialog.AddFileToList(three);
                               dialog.AddFileToList(one);
                           })
                           .SelectItems(kList, {2, 3})
                           .Press(kMoveUp)
                           .SelectItems(kList, {0})
                           .Press(kMoveDown)
                           .Run([&](HWND h) { moved = Entries(h); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(moved, (std::vector<std::string>{"Etude.op.10.tif p  3", "Etude.op.10.tif p  1", "coda.tif",
                                               "Etude.op.10.tif p  2"}));
    EXPECT_EQ(Jobs(), (std::vector<std::string>{"Etude.op.10:0", three + ":3", three + ":1", one + ":1",
                                                three + ":2"}));
}

// Removing the last entry selects the new last one; Up and Down are disabled at the ends.
TEST_F(RecognitionDialog, RemovingSelectsTheNextEntry) {
    const std::string three = WriteTiff("three.tif", 3);
    CRecognitionDlg dialog(jobs, frame);
    std::vector<std::string> entries;
    int selected = -1;
    bool up = true, down = true, remove = true;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND h) {
                               dialog.AddFileToList(three);
                               remove = Enabled(h, kRemove);
                           })
                           .SelectItems(kList, {2})
                           .Run([&](HWND h) { down = Enabled(h, kMoveDown); })
                           .Press(kRemove)
                           .Run([&](HWND h) {
                               entries = Entries(h);
                               int items[4] = {};
                               if (dialog.m_list.GetSelItems(4, items) == 1) selected = items[0];
                           })
                           .SelectItems(kList, {0})
                           .Run([&](HWND h) { up = Enabled(h, kMoveUp); })
                           .Press(IDCANCEL));
    dialog.DoModal();
    EXPECT_FALSE(remove);
    EXPECT_FALSE(down);
    EXPECT_FALSE(up);
    EXPECT_EQ(entries, (std::vector<std::string>{"three.tif p  1", "three.tif p  2"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(jobs.GetCount(), 0);
}

// "Join Offset Voices" opens on "Within 1/8 of a notehead" whatever was chosen; Cancel still keeps
// what is shown; the lyric and chord options follow Text, Implied follows Triplets.
TEST_F(RecognitionDialog, OptionsAreKeptOnCancelAndFollowEachOtherScreenshot) {
    app.SetSettingInt(525, 4);
    app.SetSettingBool(515, true);
    app.SetSettingBool(517, true);
    app.SetSettingInt(513, 10);
    CRecogOpt options(frame);
    int join = -1, strings = -1;
    bool chordsWithText = false, chordsWithoutText = true, impliedWithoutTriplets = true;
    script.QueueDialog(ly::DialogAnswer(CRecogOpt::kTemplate)
                           .Run([&](HWND h) {
                               join =
                                   static_cast<int>(SendDlgItemMessage(h, kJoinVoices, CB_GETCURSEL, 0, 0));
                               strings =
                                   static_cast<int>(SendDlgItemMessage(h, kFretboard, CB_GETCURSEL, 0, 0));
                               chordsWithText = Enabled(h, kChordNames);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "recognition_options_dialog.png").string()));
                           })
                           .Check(kText, 0)
                           .Check(kTriplets, 0)
                           .Run([&](HWND h) {
                               chordsWithoutText = Enabled(h, kChordNames);
                               impliedWithoutTriplets = Enabled(h, kImplied);
                           })
                           .Select(kJoinVoices, 3)
                           .Press(IDCANCEL));
    EXPECT_EQ(options.DoModal(), IDCANCEL);
    EXPECT_EQ(join, 1);
    EXPECT_EQ(strings, 0);  // "10 " holds 10
    EXPECT_TRUE(chordsWithText);
    EXPECT_FALSE(chordsWithoutText);
    EXPECT_FALSE(impliedWithoutTriplets);
    EXPECT_FALSE(app.GetSettingBool(515));
    EXPECT_FALSE(app.GetSettingBool(517));
    EXPECT_EQ(app.GetSettingInt(525), 3);
    EXPECT_EQ(app.GetSettingInt(513), 10);
    // Without a number of strings the fretboard is hidden and its setting left alone.
    app.SetSettingInt(513, 0);
    bool fretboardShown = true;
    script.QueueDialog(ly::DialogAnswer(CRecogOpt::kTemplate)
                           .Run([&](HWND h) { fretboardShown = IsWindowVisible(GetDlgItem(h, kFretboard)); })
                           .Press(IDOK));
    EXPECT_EQ(options.DoModal(), IDOK);
    EXPECT_FALSE(fretboardShown);
    EXPECT_EQ(app.GetSettingInt(513), 0);
}

// Save As merges every listed page into one G4 TIFF file, also onto one of the listed files, and
// the list is made again from it; when a page cannot be read the files and the list stay.
TEST_F(RecognitionDialog, SaveAsMergesThePagesIntoOneFile) {
    const std::string target = WriteTiff("Merged.TIF", 2);
    const std::string other = WriteTiff("other.tif", 1);
    CRecognitionDlg dialog(jobs, frame);
    std::vector<std::string> after;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND) {
                               dialog.AddFileToList(other);
                               dialog.AddFileToList(target);
                           })
                           .Press(kSaveAs)
                           .Run([&](HWND h) { after = Entries(h); })
                           .Press(IDCANCEL));
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, target).Press(IDOK));
    script.QueueMessageBox(IDYES);  // replace the file
    dialog.DoModal();
    EXPECT_EQ(after, (std::vector<std::string>{"Merged.TIF p  1", "Merged.TIF p  2", "Merged.TIF p  3"}));
    std::unique_ptr<ly::ImageShell, void (*)(ly::ImageShell*)> pages(ly::OpenTiffFile(target, false),
                                                                     &ly::FreeImageList);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(ly::GetImageCount(pages.get()), 3);
    // In list order: other's page (one staff), then Merged's first (one) and second (two).
    auto staves = [&](int page) {
        int lines = 0;
        for (int r = 0; r < 660; ++r)
            lines += (ly::GetImageRow(ly::GetImageAt(pages.get(), page), r)[10] & 0x20) != 0;
        return lines;
    };
    EXPECT_EQ(staves(0), 5);
    EXPECT_EQ(staves(1), 5);
    EXPECT_EQ(staves(2), 10);
    EXPECT_EQ(jobs.GetCount(), 0);

    // A listed file gone: nothing is written and the list stays.
    const std::string gone = WriteTiff("gone.tif", 1);
    const std::string kept = (dir / "kept.TIF").string();
    std::vector<std::string> before, still;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND h) {
                               dialog.AddFileToList(other);
                               dialog.AddFileToList(gone);
                               std::filesystem::remove(gone);
                               before = Entries(h);
                           })
                           .Press(kSaveAs)
                           .Run([&](HWND h) { still = Entries(h); })
                           .Press(IDCANCEL));
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, kept).Press(IDOK));
    dialog.DoModal();
    EXPECT_EQ(still, before);
    EXPECT_FALSE(std::filesystem::exists(kept));
    const auto boxes = script.Records("MessageBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              "The pages could not be saved in one file. The list and the files are unchanged.");
}

// A PDF file is converted to a TIFF file beside it (here by a stand-in interpreter) and its pages
// are listed.
TEST_F(RecognitionDialog, APdfFileIsConvertedAndItsPagesListed) {
    static std::string output;
    struct Interpreter {
        static int New(void** instance, void*) {
            static int token;
            *instance = &token;
            return 0;
        }
        static void Delete(void*) {}
        static int Exit(void*) { return 0; }
        static int Init(void*, int argc, char** argv) {
            for (int i = 0; i < argc; ++i)
                if (std::string a = argv[i]; a.rfind("-sOutputFile=", 0) == 0) output = a.substr(13);
            ly::RasterImage* pages[] = {ly::NewBilevelImage(40, 30), ly::NewBilevelImage(40, 30)};
            ly::SaveImages(output, pages, 2, ly::kFormatTiffGroup4);
            for (ly::RasterImage* page : pages) ly::FreeImage(page);
            return 0;
        }
    };
    ly::RegisterInProcessLibrary("gs",
                                 {{"gsapi_new_instance", reinterpret_cast<void*>(&Interpreter::New)},
                                  {"gsapi_delete_instance", reinterpret_cast<void*>(&Interpreter::Delete)},
                                  {"gsapi_init_with_args", reinterpret_cast<void*>(&Interpreter::Init)},
                                  {"gsapi_exit", reinterpret_cast<void*>(&Interpreter::Exit)}});
    const std::string pdf = (dir / "Lied.PDF").string();
    std::ofstream(pdf) << "%PDF-1.4\n";
    CRecognitionDlg dialog(jobs, frame);
    std::vector<std::string> entries;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Run([&](HWND h) {
                               EXPECT_EQ(dialog.AddFileToList(pdf), 2);
                               entries = Entries(h);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ly::UnregisterInProcessLibrary("gs");
    EXPECT_EQ(output, (dir / "Lied.tif").string());
    EXPECT_EQ(entries, (std::vector<std::string>{"Lied.tif p  1", "Lied.tif p  2"}));
    EXPECT_EQ(Jobs(), (std::vector<std::string>{"Lied:0", output + ":1", output + ":2"}));
}

// From the menus: File > Recognize opens the recognition dialog, which lists the files chosen
// with Add Files; the Preview tab shows the chosen page. Pictures of both tabs.
TEST_F(RecognitionDialog, FileRecognizeOpensTheDialogFromTheMenuScreenshot) {
    EXPECT_EQ(lytest::CommandEnabled(app, kRecognize), TRUE);
    const std::string scan = WriteTiff("Sonatina.tif", 2);
    bool previewed = false;
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate)
                           .Press(kAddFiles)
                           .SelectItems(kList, {1})
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "recognition_dialog_options.png").string()));
                           })
                           .Select(kTabs, 0)
                           .Run([&](HWND h) {
                               auto* preview =
                                   dynamic_cast<CPreviewWnd*>(CWnd::FromHandle(GetDlgItem(h, 1088)));
                               previewed = preview && preview->HasThumbnail() &&
                                           IsWindowVisible(GetDlgItem(h, 1088)) &&
                                           !IsWindowVisible(GetDlgItem(h, kText));
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "recognition_dialog_preview.png").string()));
                           })
                           .Press(IDCANCEL));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, scan).Press(IDOK));
    frame->SendMessage(WM_COMMAND, kRecognize, 0);
    ly::PumpMessages();
    EXPECT_TRUE(previewed);
    const auto dialogs = script.Records("Dialog");
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().text, std::to_string(CRecognitionDlg::kTemplate));
    EXPECT_EQ(dialogs.back().caption, "Begin Recognition");
    // The chosen file went onto the recent-file list; no score was made.
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_RECOGNITION, 0u);
}

// From the page view's menu: Image Information shows the scan of the current page.
TEST_F(RecognitionDialog, ImageInformationShowsTheScanOfTheCurrentPageScreenshot) {
    app.InstallScoreViewDialogs();
    CLyrano4Doc* doc = OpenMadeScore("Song.enf", 1);
    ASSERT_NE(doc, nullptr);
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*view, kImageInformation), FALSE);
    const std::string scan = WriteTiff("Song scan.tif", 2);
    doc->GetScore()->GetPart(0)->GetPageImages().SetEntry(0, scan, 1, "");
    EXPECT_EQ(lytest::CommandEnabled(*view, kImageInformation), TRUE);
    script.QueueDialog(ly::DialogAnswer(kImageInfoDialog)
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "image_info_from_score.png").string()));
                           })
                           .Press(IDOK));
    view->SendMessage(WM_COMMAND, kImageInformation, 0);
    ly::PumpMessages();
    const auto dialogs = script.Records("Dialog");
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().text, std::to_string(kImageInfoDialog));
    EXPECT_EQ(dialogs.back().controls.at(1088), "Song scan");
    EXPECT_EQ(dialogs.back().controls.at(1089), "2");
    EXPECT_EQ(dialogs.back().controls.at(1094), "510");
}

}  // namespace recognition_dialog_test
