// Sources of a new score document besides the New Score dialog: recognised page images and an
// empty MIDI document.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "images/image_files.h"
#include "images/image_handles.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "recognition/recog_jobs.h"
#include "recognition/recognition_engine.h"
#include "recognition/run/recog_driver.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/recognition_dialog.h"

namespace {

constexpr UINT kNoRecognitionEngine = 63047;

// Pages outside the resolutions the driver accepts do not count towards the largest page size.
constexpr int kLowestDpi = CRecogDriver::kLowestDpi;
constexpr int kHighestDpi = CRecogDriver::kHighestDpi;

// The flags a cancelled recognition clears: the one-shot sources and the system edit.
constexpr std::uint32_t kCancelledRecognitionFlags = APPF_FROM_RECOGNITION | APPF_FROM_MIDI_CONVERSION |
                                                     APPF_SYSTEM_EDIT | 0x20 | APPF_FROM_SCORE_STRUCTURE |
                                                     0x8000;

// Raises the list's largest page size to the page of ITEM when its resolution is usable.
void MeasurePage(CRecogList& jobs, CRecogItem& item) {
    const ly::RasterImage* image = item.LoadImage();
    const BITMAPINFOHEADER* header = image ? ly::GetImageHeader(image) : nullptr;
    if (!header) return;
    const int xDpi = ly::WholeDotsPerInch(header->biXPelsPerMeter);
    const int yDpi = ly::WholeDotsPerInch(header->biYPelsPerMeter);
    if (xDpi < kLowestDpi || xDpi > kHighestDpi || yDpi < kLowestDpi || yDpi > kHighestDpi) return;
    jobs.largestWidth = std::max(jobs.largestWidth, double(ly::GetImageWidth(image)) / xDpi);
    jobs.largestHeight = std::max(jobs.largestHeight, double(ly::GetImageHeight(image)) / yDpi);
}

}  // namespace

std::string RecognitionJobName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

CRecogList* BuildRecognitionJobs() {
    auto jobs = std::make_unique<CRecogList>();
    const std::string job = g_pApp ? g_pApp->m_strRecognitionJob.str() : std::string();
    if (!job.empty()) {
        auto* group = new CRecogItem(RecognitionJobName(job), 0, jobs.get());
        group->SetMembers(std::make_unique<CRecogList>());
        int pages = 0;
        if (ly::GetImagePageCount(job, &pages) == 0)
            for (int page = 1; page <= pages; ++page) new CRecogItem(job, page, jobs.get());
        g_pApp->m_strRecognitionJob.Empty();
        CRecogOpt options(AfxGetMainWnd());
        if (options.DoModal() != IDOK) return nullptr;
    } else {
        CRecognitionDlg pages(*jobs, AfxGetMainWnd());
        if (pages.DoModal() != IDOK) return nullptr;
    }
    // Without a score part first there is nothing to name the document after.
    CRecogItem* first = jobs->GetFirst();
    if (!first || !first->IsGroup()) return nullptr;
    jobs->LoadImages();
    for (CRecogItem* item = jobs->GetFirst(); item; item = jobs->GetNext()) MeasurePage(*jobs, *item);
    return jobs.release();
}

BOOL CLyrano4Doc::NewFromRecognition() {
    std::unique_ptr<CRecogList> jobs(BuildRecognitionJobs());
    // Until a recognition engine is installed the chosen pages cannot be recognised.
    if (jobs && !ly::GetService<ly::RecognitionEngineService>()) {
        AfxMessageBox(kNoRecognitionEngine, MB_OK | MB_ICONINFORMATION);
        jobs.reset();
    }
    if (!jobs) {
        if (g_pApp) g_pApp->m_dwAppFlags &= ~kCancelledRecognitionFlags;
        return FALSE;
    }
    m_pJobList = jobs.get();
    const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    BeginWaitCursor();
    CMultithreadProgressJob job(
        threads, jobs->GetCount() - 1,
        [](CMultithreadProgressJob* run, void* document) {
            return static_cast<CLyrano4Doc*>(document)->RecognizePages(run) != 0 ? 1 : 0;
        },
        this);
    int result = job.Run();
    // The file name only: a score-part name never reaches another folder.
    const std::string name = RecognitionJobName(jobs->GetFirst()->GetPath()) + ".enf";
    m_pJobList = nullptr;
    jobs.reset();
    // The document's first view measures and lays out the recognised score.
    if (result && (!GetFirstViewPosition() || !m_pScore)) result = 0;
    if (result) {
        CDC* dc = GetMeasureDC();
        m_pScore->MeasureTextsAndPaginate(dc);
        ReleaseMeasureDC(dc);
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        SetPathName((error ? std::filesystem::path(name) : folder / name).string().c_str(), FALSE);
    }
    EndWaitCursor();
    return result ? TRUE : FALSE;
}

int CLyrano4Doc::RecognizePages(CMultithreadProgressJob* job) {
    ly::IRecognitionEngine* engine = ly::GetService<ly::RecognitionEngineService>();
    m_pScore = std::make_unique<CScore>();
    m_pScore->SetDocument(this);
    if (!engine || !m_pJobList || !job) return 0;
    return engine->Recognize(*m_pScore, *m_pJobList, *job, m_statistics);
}

BOOL CLyrano4Doc::NewMidiDocument(bool openTrackView) {
    CMidiTrack* track = nullptr;
    if (!m_pMidi) {
        m_pMidi = std::make_unique<CMidi>();
        m_pMidi->PrepareRebuild(this);
        CMidiPart* part = m_pMidi->CreatePart(0);
        track = new CMidiTrack(m_pMidi->NextObjectId(), part, false);
        if (!part->InsertTrack(1, track)) {
            delete track;
            track = nullptr;
        }
        part->AppendSystem(true);
    }
    // Without track views the armed track itself receives the recording.
    if (openTrackView && track) {
        SetArmedTracks(track, nullptr);
        m_bDrumKitRecording = 0;
    }
    AnnounceArmedState();
    if (g_pApp) g_pApp->m_dwAppFlags &= ~(APPF_NEW_MIDI | APPF_MIDI_INPUT);
    return TRUE;
}
