// The recognition driver: workers take pages from the job list under one lock, recognise them
// without it, and keep a page score per page; the page scores are merged in page order.
#include "recognition/run/recog_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "images/grey_levels.h"
#include "images/image_handles.h"
#include "images/raster_image.h"
#include "images/rotation.h"
#include "images/speckle.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/progress.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/recog_jobs.h"
#include "recognition/recognition_ui.h"
#include "score/midi_instrument.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/scoreobject.h"

namespace {

// The document of a page score: its own id counter and instrument list (workers build page
// scores at once, so none writes to the real document), the real document's settings.
class PageScoreDocument : public ly::IScoreDocument {
public:
    PageScoreDocument(ly::IScoreDocument* document, std::uint32_t firstId)
        : document_(document), counter_(firstId), instruments_(this) {}
    std::uint32_t* GetIdCounter() override { return &counter_; }
    ly::IPathObject* GetEditScore() override { return nullptr; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
    CMidiInstrumentList* GetInstrumentList() override { return &instruments_; }
    const IPropertiesOwner* GetDocumentSettings() override {
        return document_ ? document_->GetDocumentSettings() : nullptr;
    }

private:
    ly::IScoreDocument* document_;
    std::uint32_t counter_;
    CMidiInstrumentList instruments_;
};

// The instruments of a page score join the document's list, keeping their ids and staves.
void HandInstruments(CMidiInstrumentList* from, CMidiInstrumentList* to) {
    if (!from || !to || from == to) return;
    while (CMidiInstrument* instrument = from->GetAt(0)) {
        from->Release(instrument);
        to->Add(instrument);
    }
}

// Each page score numbers its objects in a range of its own, so the merged score holds no id
// twice; far more ids than a page can use.
constexpr std::uint32_t kIdsPerPage = 1u << 18;

std::int32_t Setting(std::int32_t id) { return ly::ProgramSettingIntOr(id, 0); }
// A check box of the recognition options, on or off.
std::int32_t Checked(std::int32_t id) { return ly::ProgramSettingBoolOr(id, false) ? 1 : 0; }

std::int16_t PaperCode(double largest) {
    if (largest <= 11.0) return 0;
    if (largest <= 11.7) return 1;
    if (largest <= 14.0) return 2;
    return 3;
}

class Engine : public ly::IRecognitionEngine {
public:
    int Recognize(CScore& score, CRecogList& jobs, CMultithreadProgressJob& job,
                  RecognitionStatistics& statistics) override {
        CRecogDriver driver(&score, &jobs);
        if (!driver.Run(&job)) return 0;
        driver.SumStatistics(statistics);
        return 1;
    }
};

}  // namespace

// ---------------------------------------------------------------- page scores

CScoreBuilder* CPageScoreList::NewPageScore(std::unique_ptr<CScore> score) {
    PageScore page;
    const std::uint32_t* counter = documentScore_ ? documentScore_->GetIdCounter() : nullptr;
    const std::uint32_t firstId = (counter ? *counter : 0) + ++made_ * kIdsPerPage;
    page.document = std::make_unique<PageScoreDocument>(
        documentScore_ ? documentScore_->GetDocument() : nullptr, firstId);
    if (!score) score = std::make_unique<CScore>();
    score->SetDocument(page.document.get());
    page.builder = std::make_unique<CScoreBuilder>(std::move(score));
    if (!page.builder->GetScore()) return nullptr;
    pages_.push_back(std::move(page));
    return pages_.back().builder.get();
}

void CPageScoreList::RemoveScore(CScoreBuilder* builder) {
    const auto page = std::find_if(pages_.begin(), pages_.end(),
                                   [builder](const PageScore& p) { return p.builder.get() == builder; });
    if (page == pages_.end()) return;
    // The builder ends its edit in the page score's document: it goes first, not when a later
    // page score moves into its place.
    page->builder.reset();
    pages_.erase(page);
}

CPageScoreList::CPageScoreList(CScore* documentScore) : documentScore_(documentScore) {}

CPageScoreList::~CPageScoreList() { Clear(); }

void CPageScoreList::Clear() { pages_.clear(); }

bool CPageScoreList::MergeIntoDocument() {
    if (pages_.empty() || !documentScore_) return false;
    // The document goes on numbering after the pages' ranges.
    if (std::uint32_t* counter = documentScore_->GetIdCounter())
        for (PageScore& page : pages_) *counter = std::max(*counter, *page.document->GetIdCounter());
    for (PageScore& page : pages_) {
        CScore* pageScore = page.builder->GetScore();
        if (!pageScore) continue;
        const bool newPartsAtTop = Setting(CRecogDriver::kPartLinkingSetting) == 0;
        if (ly::IScoreDocument* document = documentScore_->GetDocument())
            HandInstruments(page.document->GetInstrumentList(), document->GetInstrumentList());
        documentScore_->AppendPageScore(*pageScore, page.builder->IsNewPart(), newPartsAtTop);
    }
    CEditTransaction transaction(documentScore_->GetDocument(), nullptr, documentScore_->GetIdCounter());
    transaction.SetTargetScore(documentScore_);
    transaction.Begin(0);
    documentScore_->AfterRecognition();
    documentScore_->FinishRecognizedParts(transaction);
    documentScore_->Paginate(nullptr);
    transaction.End();
    return true;
}

void CPageScoreList::Summarize(RecognitionStatistics& summary) const {
    summary = RecognitionStatistics{};
    summary.minimum = std::numeric_limits<std::int32_t>::max();
    std::int32_t pagesBefore = 0;
    for (const PageScore& page : pages_) {
        const RecognitionStatistics& own = page.builder->GetStatistics();
        summary.counters[CScoreBuilder::kSystems] += own.counters[CScoreBuilder::kSystems];
        summary.counters[CScoreBuilder::kPages] += own.counters[CScoreBuilder::kPages];
        if (own.minimum < summary.minimum) {
            summary.minimum = own.minimum;
            summary.more[0] = own.more[0];
            summary.more[1] = own.more[1] + pagesBefore;
        } else if (own.minimum == summary.minimum) {
            summary.more[0] += own.more[0];
        }
        const std::int32_t most = own.counters[CScoreBuilder::kMostStaves];
        if (most > summary.counters[CScoreBuilder::kMostStaves]) {
            summary.counters[CScoreBuilder::kMostStaves] = most;
            summary.counters[CScoreBuilder::kMostCount] = own.counters[CScoreBuilder::kMostCount];
            summary.counters[CScoreBuilder::kMostPage] = own.counters[CScoreBuilder::kMostPage] + pagesBefore;
        } else if (most == summary.counters[CScoreBuilder::kMostStaves]) {
            summary.counters[CScoreBuilder::kMostCount] += own.counters[CScoreBuilder::kMostCount];
        }
        pagesBefore += own.counters[CScoreBuilder::kPages];
    }
}

// ---------------------------------------------------------------- the driver

CRecogDriver::CRecogDriver(CScore* documentScore, CRecogList* jobs) : jobs_(jobs), results_(documentScore) {}

CRecogDriver::~CRecogDriver() = default;

bool CRecogDriver::Run(CMultithreadProgressJob* progress) {
    if (!jobs_ || !progress) return false;
    progress_ = progress;
    jobs_->ResetIteration();
    const int count = std::max(1, progress->GetLineCount());
    done_ = std::make_unique<CSemaphore>(0, count);
    std::vector<std::unique_ptr<CRecogThread>> workers;
    // The workers are all made before any runs: a worker already at work would hold up the
    // making of the next ones, and the last page would start late.
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<CRecogThread>(this, i);
        // Only the workers that started are waited for.
        if (worker->Start(true, 0)) workers.push_back(std::move(worker));
    }
    for (auto& worker : workers) worker->ResumeThread();
    for (std::size_t i = 0; i < workers.size(); ++i) {
        done_->Lock(INFINITE);
        Sleep(0);
    }
    // A worker has released the semaphore as its last act; its thread is joined before the
    // object goes.
    for (auto& worker : workers) worker->Wait();
    const bool started = !workers.empty();
    workers.clear();
    done_.reset();
    return started && results_.MergeIntoDocument();
}

bool CRecogDriver::SumStatistics(RecognitionStatistics& summary) const {
    results_.Summarize(summary);
    return true;
}

std::string CRecogDriver::PageLabel(const std::string& path, int page) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CString text;
    text.Format("%s, p. %i", name.c_str(), page);
    return text.str();
}

bool CRecogDriver::NextPage(RecogPageJob& job, bool newPart) {
    for (;;) {
        job = RecogPageJob{};
        job.mode = 4;
        job.recognizeText = Checked(kTextSetting);
        job.recognizeEndings = Checked(kEndingsSetting);
        job.recognizeTuplets = Checked(kTripletsSetting);
        job.deskewAllowed = 1;
        job.newPart = newPart;
        CRecogItem* item = jobs_ ? jobs_->GetNext() : nullptr;
        if (!item) return false;
        if (!item->IsGroup()) item->LoadImage();
        const ly::RasterImage* image = item->GetImage();
        if (!image || !ly::GetImageBits(image)) {
            // A page that cannot be read is reported like a failed one; the next page starts
            // a new part.
            if (!item->IsGroup() && !ReportFailedPage(PageLabel(item->GetPath(), item->GetPage())))
                return false;
            newPart = true;
            continue;
        }
        job.item = item;
        job.path = item->GetPath();
        return PreparePage(job);
    }
}

bool CRecogDriver::PreparePage(RecogPageJob& job) {
    CRecogItem* item = job.item;
    if (!item) return false;
    if (!item->IsGroup()) item->LoadImage();
    ly::RasterImage* image = item->GetImage();
    if (!image || !ly::GetImageBits(image)) return false;
    BITMAPINFOHEADER* header = ly::GetImageHeader(image);
    if (!header) return false;
    job.image = image;
    job.pageNumber = item->GetPage();

    const int xDpi = ly::WholeDotsPerInch(header->biXPelsPerMeter),
              yDpi = ly::WholeDotsPerInch(header->biYPelsPerMeter);
    if (xDpi < kLowestDpi || xDpi > kHighestDpi || yDpi < kLowestDpi || yDpi > kHighestDpi) {
        int x = xDpi, y = yDpi;
        // Kept as the raster library keeps whole dots per inch, so the recogniser reads back
        // the value entered.
        if (ly::AskRecognitionResolution(job.path, job.pageNumber, &x, &y)) {
            ly::SetImageXDpi(image, x);
            ly::SetImageYDpi(image, y);
        }
    }

    const double width = jobs_ ? jobs_->largestWidth : 0.0, height = jobs_ ? jobs_->largestHeight : 0.0;
    job.pageWidth = width;
    job.pageHeight = height;
    job.landscape = width > height ? 1 : 0;
    job.paperCode = PaperCode(std::max(width, height));
    return true;
}

bool CRecogDriver::RetryDeskewed(RecogPageJob& job) {
    CRecogItem* item = job.item;
    ly::RasterImage* image = item ? item->GetImage() : nullptr;
    if (!image || job.skew == 0) return false;
    // The page is turned in place against its drift, clockwise for a page that runs up to the
    // right (a negative skew). The shear turn moves whole rows and columns, so strokes keep their
    // pixels; it shifts set bits in at the edges, so it turns the page with the paper set.
    const double degrees = -std::atan2(1.0 / double(job.skew), 1.0) * 57.29577950560105;
    const bool ok = ly::InvertImage(image) == ly::kImageOk &&
                    ly::ShearRotateInPlace(image, degrees, 1) == 1 && ly::InvertImage(image) == ly::kImageOk;
    return ok && CleanPage(job);
}

bool CRecogDriver::CleanPage(RecogPageJob& job) {
    ly::RasterImage* image = job.image;
    if (!image || !ly::GetImageBits(image)) return false;
    if (ly::GetImageBitCount(image) > 1) {
        const int level = ly::GetImageType(image) == ly::kImageGrey ? ly::AutoThresholdLevel(image)
                                                                    : ly::kDefaultThresholdLevel;
        if (ly::MakeBilevel(image, level) != 0) return false;
    }
    // A scanned page may come speckled; a clean page is left as it is.
    ly::ClearSpeckle(image);
    return true;
}

bool CRecogDriver::ReleasePage(RecogPageJob& job) {
    const bool freed = job.item && job.item->ReleaseImage();
    job.item = nullptr;
    job.image = nullptr;
    return freed;
}

bool CRecogDriver::HasMorePages() const { return jobs_ && !jobs_->AtEnd(); }

void CRecogDriver::CountPage() {
    if (progress_) progress_->CountUnit();
}

bool CRecogDriver::ReportFailedPage(const std::string& label) {
    if (progress_ && progress_->IsCancelled()) return false;
    CString text;
    text.LoadString(kFailedPageText);
    const int answer =
        ly::AskRecognitionText(text.str() + label, kFailedPageCaption, MB_OKCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL) {
        if (progress_) progress_->CancelAll();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- workers

CRecogThread::CRecogThread(CRecogDriver* driver, int index)
    : driver_(driver), index_(index), recognizer_(std::make_unique<CPageRecognizer>()) {
    m_bAutoDelete = FALSE;
}

CRecogThread::~CRecogThread() = default;

void CRecogThread::Run() {
    result_ = RecognizeJobs();
    CSemaphore* done = driver_->Done();
    if (done) done->Unlock();
}

bool CRecogThread::RecognizeJobs() {
    CMultithreadProgressJob* progress = driver_->Progress();
    CProgressJob* line = progress ? progress->GetLine(index_) : nullptr;
    CPageScoreList& results = driver_->Results();
    RecogPageJob job;
    CScoreBuilder* builder = nullptr;
    bool retry = false, result = true;
    // The score of the next page is made before the page is taken, without the lock.
    auto nextScore = std::make_unique<CScore>();
    CSingleLock lock(&driver_->Lock(), TRUE);
    for (;;) {
        if (line) {
            line->Reset();
            line->SetText(std::string());
        }
        if (!retry) {
            if (!nextScore && driver_->HasMorePages()) {
                lock.Unlock();
                nextScore = std::make_unique<CScore>();
                lock.Lock();
            }
            if (!driver_->NextPage(job, false)) {
                if (progress && progress->IsCancelled()) result = false;
                break;
            }
            builder = results.NewPageScore(std::move(nextScore));
            if (!builder) {
                const std::string label = CRecogDriver::PageLabel(job.path, job.pageNumber);
                driver_->ReleasePage(job);
                driver_->ReportFailedPage(label);
                result = false;
                break;
            }
            // A recognised part lays its pages out as they were scanned.
            if (CPart* part = builder->NewPart())
                part->GetPageTemplates().SetLayoutMode(ly::kLayoutFromRecognition);
            builder->SetNewPart(job.newPart);
        }
        const std::string label = CRecogDriver::PageLabel(job.path, job.pageNumber);
        job.builder = builder;
        if (line) line->SetText(label);
        const bool first = !retry;
        lock.Unlock();
        // The page's pixels are this worker's own: they are made ready outside the lock. A turned
        // page that cannot be prepared fails like a page that was not recognised.
        const bool ready = first ? driver_->CleanPage(job) : driver_->RetryDeskewed(job);
        job.skew = 0;
        job.deskewAllowed = first ? 1 : 0;
        int recognized = ready ? recognizer_->RecognizePage(job, line) : 0;
        // A cancelled run keeps only the pages finished before it.
        if (line && line->IsCancelled()) recognized = 0;
        if (recognized) driver_->ReleasePage(job);
        lock.Lock();
        if (recognized) {
            driver_->CountPage();
            builder->Detach();
            builder = nullptr;
            retry = false;
            continue;
        }
        if (job.skew != 0 && first && !(line && line->IsCancelled())) {
            retry = true;
            result = true;
            continue;
        }
        // The page failed: its score goes, and the user decides whether the run goes on.
        retry = false;
        driver_->ReleasePage(job);
        builder->Detach();
        results.RemoveScore(builder);
        builder = nullptr;
        if (!driver_->ReportFailedPage(label)) {
            result = false;
            break;
        }
        result = true;
    }
    lock.Unlock();
    return result;
}

namespace ly {

IRecognitionEngine& RecognitionEngine() {
    static Engine engine;
    return engine;
}

}  // namespace ly
