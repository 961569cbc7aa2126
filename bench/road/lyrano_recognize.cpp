// The recogniser of the recognition benchmark: the page images of one piece recognised as the
// musician does it, and the score saved as the program saves it.
//
//   lyrano_recognize OUT.mid PAGE...
//
// The program starts as the musician starts it (headless, in private folders); File > Recognize
// lists each PAGE file (TIFF, BMP or PDF, in the order given) through the recognition dialog's
// Add Files and presses Begin; the new score's view takes its after-recognition steps, and Save As
// writes OUT.enf (the same stem), OUT.mid (a format 1 Standard MIDI File) and OUT.xml (MusicXML;
// with several parts OUT_part1.xml, OUT_part2.xml, ...). It prints the
// score's pages, systems and bars and the time the recognition took; the exit status is 0 when a
// score was made and both files were written, 1 with the program's own message otherwise, 2 on a
// wrong command line. The words of the score go to OUT.words: a line "text<TAB>TEXT" for every
// text, and "lyric<TAB>VERSE<TAB>SYLLABLE<TAB>SEPARATOR" for every syllable, staff by staff
// and bar by bar in the order of the parts.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/road/program_session.h"
#include "drawing/score_page.h"
#include "images/image_files.h"
#include "images/pdf_to_tiff_dialogs.h"
#include "platform/app.h"
#include "platform/heap_settings.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/progress.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/textblock.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/recognition_dialog.h"
#include "symbols/slice.h"
#include "symbols/text_chunk.h"
#include "tests/support/private_folders.h"

namespace {

// Started again with the heap settings before the private folders are made.
__attribute__((constructor(101))) void HeapSettings() { ly::RunWithHeapSettings(); }
__attribute__((init_priority(102))) lytest::PrivateFolders g_folders;

namespace fs = std::filesystem;

constexpr UINT kRecognize = 32863;
constexpr UINT_PTR kStartupTimer = 5;
constexpr int kAddFiles = 1024;
// Controls of the file dialogs: the file name and the file type list.
// The file types of a score's Save As: the score itself, then MIDI format 0 and format 1.
constexpr int kNativeType = 0;
constexpr int kMidiFormat1Type = 2;
constexpr int kMusicXmlType = 3;

int Fail(const std::string& why) {
    std::fprintf(stderr, "lyrano_recognize: %s\n", why.c_str());
    return 1;
}

// The texts of the message boxes shown since the first FROM of them.
std::string MessagesSince(const ly::ScriptedInteractions& script, std::size_t from) {
    std::string out;
    const std::vector<ly::Interaction> shown = script.Records("MessageBox");
    for (std::size_t i = from; i < shown.size(); ++i) {
        // A box about a file has the file as its caption.
        const std::string& caption = shown[i].caption;
        std::string text = caption.empty() || caption == ly::ApplicationTitle()
                               ? shown[i].text
                               : caption + ": " + shown[i].text;
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        out += (out.empty() ? "" : "; ") + text;
    }
    return out;
}

bool IsPdf(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pdf";
}

struct Session : lyroad::ProgramSession {
    CLyrano4Doc* OnlyScore() const {
        POSITION pos = app.m_pScoreTemplate ? app.m_pScoreTemplate->GetFirstDocPosition() : nullptr;
        return pos ? dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)) : nullptr;
    }
};

// File > Recognize with PAGES listed through Add Files, one file a time, and Begin; a page file
// the dialog lists no page of (it has said why) cancels it. The new score, or null.
CLyrano4Doc* Recognize(Session& s, const std::vector<std::string>& pages) {
    ly::DialogAnswer begin(CRecognitionDlg::kTemplate);
    auto listed = std::make_shared<int>(0);
    for (const std::string& page : pages) {
        begin.Press(kAddFiles);
        begin.Run([listed](HWND dialog) {
            auto* pagesDialog = dynamic_cast<CRecognitionDlg*>(CWnd::FromHandlePermanent(dialog));
            const int count = pagesDialog ? pagesDialog->m_list.GetCount() : 0;
            if (count <= *listed) ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            *listed = count;
        });
        s.script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(Session::kFileName, page).Press(IDOK));
        // A converted PDF file's pages replace an earlier conversion beside it.
        if (IsPdf(page) && fs::exists(fs::path(page).replace_extension(".tif")))
            s.script.QueueDialog(ly::DialogAnswer(CPdfToTiffFileExistDlg::kTemplate).Press(IDOK));
    }
    begin.Press(IDOK);
    s.script.QueueDialog(begin);
    s.Command(kRecognize);
    return s.OnlyScore();
}

struct Counts {
    int pages = 0, systems = 0, bars = 0, parts = 0;
};

// The pages of the page FILES, and the recognised score's lines on its laid-out pages and bars
// in its parts.
Counts Count(const CScore& score, const std::vector<std::string>& files) {
    Counts c;
    for (const std::string& file : files) {
        const std::string image = IsPdf(file) ? fs::path(file).replace_extension(".tif").string() : file;
        int n = 0;
        if (ly::GetImagePageCount(image, &n) == 0) c.pages += n;
    }
    for (const ScorePage* page : score.GetPages()) c.systems += static_cast<int>(page->GetLines().size());
    c.parts = score.GetPartCount();
    for (int i = 0; i < c.parts; ++i)
        if (const CPart* part = score.GetPart(i); part && part->GetGrid())
            c.bars += part->GetGrid()->GetSystemCount();
    return c;
}

// The texts and lyric syllables of SCORE into PATH; false when it cannot be written.
bool WriteWords(const CScore& score, const fs::path& path) {
    std::ofstream out(path);
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CPart* part = score.GetPart(p);
        const CSystemManager* grid = part ? part->GetGrid() : nullptr;
        if (!grid) continue;
        for (int staff = 0; staff < grid->GetStaffCount(); ++staff)
            for (int b = 0; b < grid->GetSystemCount(); ++b) {
                const CMeasure* measure = grid->GetSystem(b)->GetMeasure(staff);
                if (!measure) continue;
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    if (const auto* text = dynamic_cast<const CTextChunk*>(chunk))
                        for (const std::string& line : text->GetTextBlock().lines)
                            out << "text\t" << line << "\n";
                    if (const auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk))
                        for (const LyricSyllable& s : slice->GetLyrics())
                            if (!s.empty)
                                out << "lyric\t" << int(s.verse) << "\t" << s.text << "\t" << s.separator
                                    << "\n";
                }
            }
    }
    return bool(out);
}

int Run(const fs::path& midi, const std::vector<std::string>& pages) {
    Session s;
    if (!s.Start()) return Fail("the program did not start");
    const fs::path enf = fs::path(midi).replace_extension(".enf");
    std::error_code error;
    fs::remove(enf, error);
    fs::remove(midi, error);
    fs::remove(fs::path(midi).replace_extension(".words"), error);

    const std::size_t shown = s.script.Records("MessageBox").size();
    const auto started = std::chrono::steady_clock::now();
    CLyrano4Doc* doc = Recognize(s, pages);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!doc || !doc->GetScore()) {
        const std::string said = MessagesSince(s.script, shown);
        s.End();
        return Fail("no score was made" + (said.empty() ? std::string() : ": " + said));
    }
    const Counts c = Count(*doc->GetScore(), pages);
    // What the run told the user on the way (a page that failed, and the answer taken: go on).
    if (const std::string told = MessagesSince(s.script, shown); !told.empty())
        std::fprintf(stderr, "lyrano_recognize: the recognition said: %s\n", told.c_str());

    // The view's steps after recognition, which end in Save As when the preference asks for it.
    const std::size_t before = s.script.Records("MessageBox").size();
    s.script.QueueDialog(ly::DialogAnswer("FileSave")
                             .Select(Session::kFileType, kNativeType)
                             .SetText(Session::kFileName, enf.string())
                             .Press(IDOK));
    POSITION pos = doc->GetFirstViewPosition();
    if (CView* view = pos ? doc->GetNextView(pos) : nullptr) view->SendMessage(WM_TIMER, kStartupTimer, 0);
    ly::PumpMessages();
    if (!fs::exists(enf)) {
        s.script.TakeDialog("FileSave");
        s.SaveAs(enf.string(), kNativeType);
    }
    s.SaveAs(midi.string(), kMidiFormat1Type);
    // The words as the score holds them after the view's steps.
    const fs::path words = fs::path(midi).replace_extension(".words");
    if (!WriteWords(*doc->GetScore(), words))
        std::fprintf(stderr, "lyrano_recognize: %s not written\n", words.c_str());
    s.SaveAs(fs::path(midi).replace_extension(".xml").string(), kMusicXmlType);
    const std::string said = MessagesSince(s.script, before);
    s.End();
    if (!fs::exists(enf))
        return Fail("the score was not saved as " + enf.string() + (said.empty() ? "" : ": " + said));
    if (!fs::exists(midi)) return Fail("no MIDI file " + midi.string() + (said.empty() ? "" : ": " + said));
    std::printf("recognised %d pages in %.3f s (%.3f s a page): %d parts, %d systems, %d bars\n", c.pages,
                seconds, c.pages > 0 ? seconds / c.pages : 0.0, c.parts, c.systems, c.bars);
    std::printf("wrote %s and %s\n", enf.c_str(), midi.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lyrano_recognize OUT.mid PAGE...   (PAGE: a TIFF, BMP or PDF file)\n");
        return 2;
    }
    // The file dialogs take whole paths.
    const fs::path midi = fs::absolute(argv[1]);
    std::vector<std::string> pages;
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        if (!fs::is_regular_file(argv[i], error)) return Fail(std::string(argv[i]) + ": no such file");
        pages.push_back(fs::absolute(argv[i]).lexically_normal().string());
    }
    if (!fs::is_directory(midi.parent_path())) return Fail(midi.parent_path().string() + ": no such folder");
    ly::InitTestApplication(argc, argv);
    const int rc = Run(midi, pages);
    ly::ShutdownApplication();
    return rc;
}
