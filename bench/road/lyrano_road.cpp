// A musician's session timed step by step as whole processes. Each run starts the program as the
// musician starts it (start-up, main window, timer library; headless, in private folders),
// takes one step and ends; it prints the step's own time and the processor time the process
// spent meanwhile (all threads; less moved by a busy machine). Time the whole process from outside
// (e.g. /usr/bin/time -v) and subtract the "start" run for a step's share.
//
//   lyrano_road prepare FILE   writes the 38,400-note score to FILE (not a step)
//   lyrano_road start          start-up to the main window shown
//   lyrano_road open FILE      ... and FILE opened to its first page painted
//   lyrano_road enter          ... a new score, 32 quarter notes clicked in, each repainted
//   lyrano_road play FILE      ... FILE opened, Play to the first note at the output
//   lyrano_road save FILE [OUT] ... FILE opened and saved as a copy (kept as OUT when given)
//   lyrano_road pdf FILE [OUT] ... FILE opened and saved as PDF (kept as OUT when given)
//   lyrano_road xml FILE [OUT] ... FILE opened and exported as MusicXML (kept as OUT when given)
//   lyrano_road niff FILE      ... FILE opened and exported as NIFF
//   lyrano_road ffin FILE      ... FILE opened and exported as FFIN
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/big_score.h"
#include "bench/road/program_session.h"
#include "midi/model/midi.h"
#include "midi/performance/playback.h"
#include "platform/app.h"
#include "platform/dynlib.h"
#include "platform/heap_settings.h"
#include "platform/interaction.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/messages.h"
#include "platform/progress.h"
#include "platform/services.h"
#include "score/objectfactory.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "symbols/register.h"
#include "tests/performance/playback_rig.h"
#include "tests/shell/score_app_setup.h"
#include "tests/shell/score_hands.h"
#include "tests/support/private_folders.h"

namespace {

// Started again with the heap settings before the private folders are made.
__attribute__((constructor(101))) void HeapSettings() { ly::RunWithHeapSettings(); }
__attribute__((init_priority(102))) lytest::PrivateFolders g_folders;

constexpr UINT kFileNew = 57600;
constexpr UINT kSaveAsPdf = 34106;
constexpr UINT kQuarterTool = 16403;
constexpr int kNewScoreDialog = 153;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Milliseconds of processor time the process (all its threads) has used so far.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The time a step takes, and the processor time the process spends meanwhile (which a busy
// machine changes less).
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = CpuMs();
    double Ms() const { return ::Ms(wall); }
    double Cpu() const { return CpuMs() - cpu; }
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "lyrano_road: %s\n", why.c_str());
    return 1;
}

struct Session : lyroad::ProgramSession {
    const ly5TestControl* test = nullptr;

    // The timer library loaded by the program's playback window, on one fake output device (the
    // real clock), before start-up lists the devices.
    bool UseFakeOutput() {
        CMidiPlayback* playback = GetMidiPlayback();
        if (!playback || !playback->LoadMidiLibrary(app.m_environment.midiLibrary.c_str())) return false;
        test = playtest::LoadedTestControl();
        return test && test->UseFakeDevices(1, 0) == 1;
    }
    // A long job shows its "Please Wait" dialog as in the program (not headless).
    void ProgressDialog() { script.QueueDialog(ly::DialogAnswer(ly::kProgressTemplate)); }
    CLyrano4Doc* Open(const std::string& path) {
        ProgressDialog();
        auto* doc = dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
        insertion_session::ScoreView s(doc);
        return s.Ready() ? doc : nullptr;
    }
};

bool HasNoteOn(const ly5TestControl& test) {
    std::vector<ly5SentMessage> sent(4096);
    const int n = test.TakeSent(0, sent.data(), static_cast<int>(sent.size()));
    for (int i = 0; i < n; ++i)
        if ((sent[i].message & 0xF0) == 0x90 && (sent[i].message & 0xFF0000) != 0) return true;
    return false;
}

int Prepare(const std::string& path) {
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    ly::ScopedService<ly::ScoreObjectCreatorService> creator(&ly::CreateSymbolObject);
    bigscore::Grid grid;
    bigscore::WriteScoreFile(grid, path);
    return std::filesystem::exists(path) ? 0 : Fail("the score was not written");
}

int Run(const std::string& step, const std::string& file, const std::filesystem::path& out,
        const std::string& keep) {
    Session session;
    if (step == "play" && !session.UseFakeOutput())
        return Fail("the timer library's test control is missing");
    const Stopwatch started;
    if (!session.Start()) return Fail("the program did not start");
    double ms = started.Ms(), cpu = started.Cpu();
    CLyrano4Doc* doc = nullptr;
    if (step != "start" && step != "enter") {
        const Stopwatch opening;
        doc = session.Open(file);
        if (!doc) return Fail("the score did not open: " + file);
        ms = opening.Ms(), cpu = opening.Cpu();
    }
    const Stopwatch begun;
    if (step == "enter") {
        session.script.QueueDialog(ly::DialogAnswer(kNewScoreDialog).Select(1136, 0).Press(IDOK));
        session.Command(kFileNew);
        POSITION pos = session.app.m_pScoreTemplate->GetFirstDocPosition();
        insertion_session::ScoreView s(
            pos ? dynamic_cast<CLyrano4Doc*>(session.app.m_pScoreTemplate->GetNextDoc(pos)) : nullptr);
        if (!s.Ready()) return Fail("no new score");
        s.Tool(kQuarterTool);
        const Stopwatch entering;
        for (int n = 0; n < 32; ++n) s.Click(s.PointInBar(n / 4, s.QuarterX(n / 4, n % 4), 0x88000 + n % 5));
        ms = entering.Ms() / 32, cpu = entering.Cpu() / 32;
        int notes = 0;
        for (int bar = 0; bar < 8; ++bar) notes += static_cast<int>(s.Slices(bar).size());
        if (notes != 32) return Fail("entered " + std::to_string(notes) + " notes of 32");
    } else if (step == "play") {
        session.Command(CLyrano4Doc::kPlaybackPlay);
        while (!HasNoteOn(*session.test)) {
            if (begun.Ms() > 10000) return Fail("no note sounded");
            ly::PumpMessages();
        }
        ms = begun.Ms(), cpu = begun.Cpu();
        session.Command(CLyrano4Doc::kPlaybackStop);
    } else if (step == "save") {
        const std::string copy = keep.empty() ? (out / "road-copy.enf").string() : keep;
        session.SaveAs(copy, 0);
        ms = begun.Ms(), cpu = begun.Cpu();
        if (!std::filesystem::exists(copy)) return Fail("not saved");
    } else if (step == "pdf") {
        const std::string pdf = keep.empty() ? (out / "road.pdf").string() : keep;
        session.script.Queue("PdfOutputFile", IDOK, pdf);
        session.Command(kSaveAsPdf);
        ms = begun.Ms(), cpu = begun.Cpu();
        if (!std::filesystem::exists(pdf)) return Fail("no PDF");
        std::printf("%zu pages, %ju bytes of PDF\n", doc->GetScore()->GetPages().size(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(pdf)));
    } else if (step == "xml") {
        const std::string xml = keep.empty() ? (out / "road.xml").string() : keep;
        session.ProgressDialog();
        session.SaveAs(xml, 3);
        ms = begun.Ms(), cpu = begun.Cpu();
        if (!std::filesystem::exists(xml)) return Fail("no MusicXML");
        std::printf("%ju bytes of MusicXML\n", static_cast<std::uintmax_t>(std::filesystem::file_size(xml)));
    } else if (step == "niff" || step == "ffin") {
        // The file types of Save As, from 0: 4 NIFF, 5 FFIN.
        const bool niff = step == "niff";
        const std::string exported = (out / (niff ? "road.nif" : "road.fin")).string();
        session.SaveAs(exported, niff ? 4 : 5);
        ms = begun.Ms(), cpu = begun.Cpu();
        if (!std::filesystem::exists(exported)) return Fail("no " + step + " file");
        std::printf("%s %ju bytes\n", exported.c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(exported)));
    } else if (step != "start" && step != "open") {
        return Fail("no step " + step);
    }
    std::printf("%s %.1f ms (cpu %.1f ms)\n", step.c_str(), ms, cpu);
    session.End();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Fail(
            "usage: lyrano_road prepare FILE | start | open|play|niff|ffin FILE | save|pdf|xml FILE [OUT] | "
            "enter");
    const std::string step = argv[1];
    const std::string file = argc > 2 ? argv[2] : "";
    // The file dialog takes a whole path.
    const std::string keep = (step == "xml" || step == "pdf" || step == "save") && argc > 3
                                 ? std::filesystem::absolute(argv[3]).string()
                                 : "";
    if (step != "start" && step != "enter" && file.empty()) return Fail(step + " needs a score file");
    ly::InitTestApplication(argc, argv);
    std::error_code error;
    const std::filesystem::path out = g_folders.Root() / "road";
    std::filesystem::create_directories(out, error);
    const int rc = step == "prepare" ? Prepare(file) : Run(step, file, out, keep);
    ly::ShutdownApplication();
    return rc;
}
