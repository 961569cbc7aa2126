// PDF pages as a CCITT Group 4 TIFF file through the Ghostscript interpreter: the arguments it is
// run with, its results, an existing TIFF file, a missing interpreter, and with Debian's libgs a
// two-page PDF and damaged, truncated, empty and encrypted ones. No failure leaves a file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/pdf_to_tiff.h"
#include "images/pdf_to_tiff_dialogs.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/ghostscript.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "tests/images/image_test_util.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_support.h"

namespace pdf_to_tiff_test {

namespace fs = std::filesystem;

// The dialog that asks what to do when the TIFF file is already there; the queued answers below
// are addressed to it by this number.
constexpr UINT kExistsDialog = 302;
constexpr int kUseThisFile = 1180;
constexpr const char* kFailed = "PDF to Tiff conversion failed.";

// A hand-written PDF of PAGES Letter pages, each with two thick lines, with its cross-reference
// table.
std::string PdfText(int pages) {
    // The references below count on objects being numbered from 1 in the order they are pushed:
    // catalog 1, page tree 2, then the pages, then one content stream that all pages share. With
    // two pages the pages are 3 and 4 and the stream is 5.
    std::vector<std::string> objects;
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(3 + p) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int p = 0; p < pages; ++p)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(3 + pages) + " 0 R >>");
    objects.push_back("<< /Length 44 >>\nstream\n4 w 72 700 m 540 700 l S 72 600 m 540 600 l S\nendstream");
    return lytest::PdfFile(objects);
}

// The stream is a temporary, so the file is closed when the statement ends and the converter can
// open it at once. An existing file is replaced.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A set makes comparisons independent of the order in which the folder is listed.
std::set<std::string> Files(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Counts by opening the file again, so it checks what is on disk; a file that cannot be opened
// counts as 0 pages.
int Pages(const std::string& tiff) {
    ly::ImageShell* pages = ly::OpenTiffFile(tiff, false);
    const int count = pages ? ly::GetImageCount(pages) : 0;
    ly::FreeImageList(pages);
    return count;
}

// ---- an interpreter that stands in for the library

struct Fake {
    // The library's entry points are plain functions without access to the test object, so
    // settings and records are static. They outlive a test and have to be reset in SetUp.
    static inline int created = 0;
    static inline int createResult = 0;
    static inline int initResult = 0;
    static inline int exitResult = 0;
    static inline bool writes = true;
    static inline std::vector<std::string> args;
    // Counts the attempt even when createResult makes it fail; the address of the static token
    // only serves as an instance pointer that is not null.
    static int New(void** instance, void*) {
        ++created;
        static int token;
        *instance = &token;
        return createResult;
    }
    static void Delete(void*) {}
    // Keeps a copy of the arguments and then acts as the interpreter would: it writes a one-page
    // TIFF to the path found in them, and returns the result the test chose.
    static int Init(void*, int argc, char** argv) {
        args.assign(argv, argv + argc);
        // Taken from the argument whose first 13 characters are "-sOutputFile=". Undoing the
        // doubled percent sign turns "100%%" back into "100%", so the file lands where the test
        // looks for it.
        std::string output;
        for (const std::string& a : args)
            if (a.rfind("-sOutputFile=", 0) == 0) output = a.substr(13);
        // "%%" stands for a plain '%'.
        for (std::size_t at = output.find("%%"); at != std::string::npos; at = output.find("%%", at + 1))
            output.erase(at, 1);
        // The file is written even when initResult is an error, which gives the converter a
        // leftover to remove in the failure cases.
        if (writes && !output.empty()) {
            ly::RasterImage* page = ly::NewBilevelImage(30, 20);
            ly::SaveImage(output, page, ly::kFormatTiffGroup4);
            ly::FreeImage(page);
        }
        return initResult;
    }
    static int Exit(void*) { return exitResult; }
};

// Runs the converter against Fake, registered under the library name "gs", while script answers
// dialogs and records message boxes.
class StandInInterpreter : public ::testing::Test {
protected:
    void SetUp() override {
        Fake::created = 0;
        Fake::createResult = Fake::initResult = Fake::exitResult = 0;
        Fake::writes = true;
        Fake::args.clear();
        // The entry points are looked up by these names, so the spelling has to match the
        // library's own.
        ly::RegisterInProcessLibrary("gs", {{"gsapi_new_instance", reinterpret_cast<void*>(&Fake::New)},
                                            {"gsapi_delete_instance", reinterpret_cast<void*>(&Fake::Delete)},
                                            {"gsapi_init_with_args", reinterpret_cast<void*>(&Fake::Init)},
                                            {"gsapi_exit", reinterpret_cast<void*>(&Fake::Exit)}});
        // Fake never reads the PDF; it is there because the folder listings expect to find it.
        Write(pdf, PdfText(1));
    }
    void TearDown() override { ly::UnregisterInProcessLibrary("gs"); }

    ly::ScriptedInteractions script;
    // The folder ends in a slash here, while the expected -I argument has none.
    ly::ScopedService<ly::SystemLibraryFoldersService> folders{std::vector<std::string>{"/opt/gs/lib/"}};
    // Has to stay ahead of pdf and tiff: members are initialised in the order of declaration, and
    // both paths are built from this folder.
    lytest::TempDir dir;
    fs::path pdf = dir / "Etude 100% -x |y.pdf";
    fs::path tiff = dir / "Etude 100% -x |y.tif";
};

// Nine arguments in order; the paths whole (never taken for options, devices or commands), the
// output's '%' doubled; the interpreter's quit counts as a normal end.
TEST_F(StandInInterpreter, RunsWithTheNineArgumentsAndTakesItsQuitAsSuccess) {
    Fake::initResult = ly::kGhostscriptQuit;
    ASSERT_TRUE(ConvertPdfToTiff(pdf.string(), tiff.string()));
    const std::vector<std::string> expected = {
        "Lyrano",          "-dNOPAUSE",
        "-dBATCH",         "-dSAFER",
        "-sDEVICE=tiffg4", "-r350",
        "-I/opt/gs/lib",   "-sOutputFile=" + (dir / "Etude 100%% -x |y.tif").string(),
        pdf.string()};
    EXPECT_EQ(Fake::args, expected);
    EXPECT_EQ(Pages(tiff.string()), 1);
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST_F(StandInInterpreter, AFailureSaysSoAndLeavesNoFile) {
    // In order: the run fails after writing a file, the run quits normally but the exit fails, no
    // instance can be created, and every call succeeds but no file appears. The last shows that
    // good return codes alone are not enough.
    const struct {
        int create, init, exit;
        bool writes;
    } cases[] = {
        {0, -100, 0, true}, {0, ly::kGhostscriptQuit, -1, true}, {-1, 0, 0, false}, {0, 0, 0, false}};
    for (const auto& c : cases) {
        Fake::createResult = c.create;
        Fake::initResult = c.init;
        Fake::exitResult = c.exit;
        Fake::writes = c.writes;
        EXPECT_FALSE(ConvertPdfToTiff(pdf.string(), tiff.string())) << c.init;
        // Only the PDF may remain, although Init wrote a TIFF in the first two cases.
        EXPECT_EQ(Files(dir.path()), std::set<std::string>{pdf.filename().string()}) << c.init;
        // The newest box comes last, so back() belongs to the current case.
        const auto boxes = script.Records("MessageBox");
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text.rfind(kFailed, 0), 0u) << boxes.back().text;
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, MB_ICONERROR);
    }
}

TEST_F(StandInInterpreter, WithoutTheLibraryTheMessageNamesIt) {
    // TearDown unregisters the name once more, so that call has to accept a name that is already
    // gone.
    ly::UnregisterInProcessLibrary("gs");
    // Hides the fixture's folder list for the rest of this test, leaving no library folder to
    // search.
    ly::ScopedService<ly::SystemLibraryFoldersService> none(std::vector<std::string>{});
    EXPECT_FALSE(ConvertPdfToTiff(pdf.string(), tiff.string()));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              std::string(kFailed) +
                  "\nPDF files are read with Ghostscript, which is not installed (Debian package libgs10).");
    EXPECT_EQ(Files(dir.path()), std::set<std::string>{pdf.filename().string()});
}

// An existing TIFF file: kept and used without running the interpreter, replaced by a new
// conversion, or left alone on Cancel.
TEST_F(StandInInterpreter, AnExistingTiffFileIsUsedReplacedOrLeftAsChosenScreenshot) {
    // The old file has two pages and the one Fake writes has one, so the page count tells which of
    // them is on disk. Both entries point to the same image, which is therefore freed once.
    ly::RasterImage* old = ly::NewBilevelImage(10, 10);
    const ly::RasterImage* pages[] = {old, old};
    ASSERT_EQ(ly::SaveImages(tiff.string(), pages, 2, ly::kFormatTiffGroup4), 0);
    ly::FreeImage(old);

    // The answer has to be queued before the conversion starts, because the dialog opens and
    // closes within that call.
    script.QueueDialog(ly::DialogAnswer(kExistsDialog)
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "pdf_tiff_exists_dialog.png").string()));
                           })
                           .Check(kUseThisFile)
                           .Press(IDOK));
    EXPECT_TRUE(ConvertPdfToTiff(pdf.string(), tiff.string()));
    // No instance was created, so the two pages are the old file's and not the result of a new
    // run.
    EXPECT_EQ(Fake::created, 0);
    EXPECT_EQ(Pages(tiff.string()), 2);

    script.QueueDialog(ly::DialogAnswer(kExistsDialog).Press(IDCANCEL));
    EXPECT_FALSE(ConvertPdfToTiff(pdf.string(), tiff.string()));
    EXPECT_EQ(Fake::created, 0);
    EXPECT_EQ(Pages(tiff.string()), 2);

    // OK is pressed without choosing anything, which shows that a new conversion is the dialog's
    // preset choice.
    script.QueueDialog(ly::DialogAnswer(kExistsDialog).Press(IDOK));
    EXPECT_TRUE(ConvertPdfToTiff(pdf.string(), tiff.string()));
    EXPECT_EQ(Fake::created, 1);
    EXPECT_EQ(Pages(tiff.string()), 1);
    const auto dialogs = script.Records("Dialog");
    ASSERT_EQ(dialogs.size(), 3u);
    // In this dialog control 1185 shows the TIFF path; in the note tested below the same number
    // shows the PDF path.
    EXPECT_EQ(dialogs[0].controls.at(1185), tiff.string());
}

// The note shown while a file is converted names both files.
TEST(PdfToTiffNote, ShowsThePdfAndTiffPathsScreenshot) {
    CPDFtoTIFFDlg note;
    ASSERT_TRUE(note.Create(CPDFtoTIFFDlg::kTemplate, nullptr));
    note.m_strPdfPath = "/home/me/Scores/Lied.pdf";
    note.m_strTiffPath = "/home/me/Scores/Lied.tif";
    note.ShowWindow(SW_SHOW);
    // FALSE copies the members into the controls; without this call the paths set above would not
    // reach the window.
    note.UpdateData(FALSE);
    char text[128] = {};
    GetDlgItemText(note.m_hWnd, 1185, text, sizeof text);
    EXPECT_STREQ(text, "/home/me/Scores/Lied.pdf");
    GetDlgItemText(note.m_hWnd, 1186, text, sizeof text);
    EXPECT_STREQ(text, "/home/me/Scores/Lied.tif");
    EXPECT_TRUE(
        ly::SaveWindowPicture(note.m_hWnd, (lytest::OutputDir() / "pdf_tiff_note_dialog.png").string()));
    note.DestroyWindow();
}

// A zero on either side gives 0, including 0 and 0, where the divisor itself is 0. In the last
// pair the product 4294967292 exceeds 32 bits although the result fits; dividing first, 2147483646
// / 2 x 2, stays in range.
TEST(LeastCommonMultiple, IsTheProductOverTheGreatestCommonDivisor) {
    const struct {
        long a, b, lcm;
    } cases[] = {{4, 6, 12},
                 {3, 3, 3},
                 {6, 4, 12},
                 {1, 7, 7},
                 {0, 5, 0},
                 {5, 0, 0},
                 {0, 0, 0},
                 {1000000, 1500000, 3000000},
                 {2147483646, 2, 2147483646}};
    for (const auto& c : cases) EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << " " << c.b;
}

// ---- Debian's libgs

class RealInterpreter : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so a machine without the
        // library reports skipped tests and not failures.
        if (!ly::LoadGhostscript()) GTEST_SKIP() << "libgs is not installed: " << ly::GetLastLibraryError();
    }
    // Converts BYTES; the folder must then hold the PDF and, after a success, its TIFF alone, and
    // the interpreter's temporary folder nothing.
    bool Convert(const std::string& bytes) {
        Write(pdf, bytes);
        lytest::TempDir temporary;
        bool converted;
        {
            // The variable is set only within this block, so the interpreter puts its temporary
            // files in the empty folder and the old value is back before the checks.
            lytest::ScopedEnv tmp("TMPDIR", temporary.path().c_str());
            converted = ConvertPdfToTiff(pdf.string(), tiff.string());
        }
        std::set<std::string> expected{pdf.filename().string()};
        if (converted) expected.insert(tiff.filename().string());
        EXPECT_EQ(Files(dir.path()), expected);
        EXPECT_TRUE(Files(temporary.path()).empty());
        return converted;
    }

    ly::ScriptedInteractions script;
    lytest::TempDir dir;
    // In an output name Ghostscript takes %d as the page number and would write one file per page,
    // so this name works only if its percent sign is doubled.
    fs::path pdf = dir / "-song %d |x.pdf";
    fs::path tiff = dir / "-song %d |x.tif";
};

TEST_F(RealInterpreter, ATwoPagePdfBecomesATwoPageG4TiffAt350Dpi) {
    ASSERT_TRUE(Convert(PdfText(2)));
    // One set of tags per page, looked up by TIFF tag number.
    const auto tags = imgtest::ParseTiff(imgtest::ReadAll(tiff.string()));
    ASSERT_EQ(tags.size(), 2u);
    for (const auto& page : tags) {
        EXPECT_EQ(page.at(259).values.at(0), 4u);                                // CCITT Group 4
        // TIFF stores a resolution as a fraction, numerator first, hence the division.
        EXPECT_EQ(page.at(282).values.at(0) / page.at(282).values.at(1), 350u);  // 350 dpi
        // 8.5 x 350 = 2975 pixels across; the height below is 11 x 350 = 3850.
        EXPECT_EQ(page.at(256).values.at(0), 2975u);                             // 8.5 inches
        EXPECT_EQ(page.at(257).values.at(0), 3850u);                             // 11 inches
    }
    EXPECT_EQ(Pages(tiff.string()), 2);
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST_F(RealInterpreter, BadPdfFilesEndInAMessageAndLeaveNoFile) {
    std::ifstream in(std::string(LYRANO_SOURCE_DIR) + "/tests/images/data/encrypted.pdf", std::ios::binary);
    const std::string encrypted((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(encrypted.empty());
    const std::string whole = PdfText(2);
    const struct {
        const char* what;
        std::string bytes;
        // Words the message must contain somewhere after its fixed opening.
        const char* reason;
    } cases[] = {
        {"damaged", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nthis is not PDF at all\n", ""},
        {"not a PDF", "just a few words in a file named .pdf\n", ""},
        {"truncated", whole.substr(0, 120), ""},
        {"empty", "", ""},
        {"without pages",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [] "
         "/Count 0 >> "
         "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n",
         "no pages"},
        {"encrypted", encrypted, "password"},
    };
    for (const auto& c : cases) {
        // Convert itself checks that only the PDF is left, and it overwrites the PDF of the case
        // before.
        EXPECT_FALSE(Convert(c.bytes)) << c.what;
        const auto boxes = script.Records("MessageBox");
        ASSERT_FALSE(boxes.empty()) << c.what;
        EXPECT_EQ(boxes.back().text.rfind(kFailed, 0), 0u) << c.what << ": " << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(c.reason), std::string::npos) << c.what << ": " << boxes.back().text;
    }
}

// A PDF cut after its first page: the page that can be read is converted, and the user is told
// that the file is damaged.
TEST_F(RealInterpreter, APdfCutShortGivesItsReadablePagesWithAWarning) {
    const std::string whole = PdfText(2);
    // Object 4 is the second page, so the cut keeps the catalog, the page tree and page one but
    // loses the shared content stream and the cross-reference table. The tree still announces two
    // pages; only one can be found.
    ASSERT_TRUE(Convert(whole.substr(0, whole.find("4 0 obj"))));
    EXPECT_EQ(Pages(tiff.string()), 1);
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.find("This PDF file is damaged"), 0u);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
}

}  // namespace pdf_to_tiff_test
