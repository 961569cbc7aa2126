#pragma once
// The recognition driver: the pages of a job list recognised on worker threads, one page score
// per page, merged in page order into the document's score.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "recognition/driver/page_job.h"
#include "recognition/recognition_engine.h"
#include "score/scoredocument.h"

class CPageRecognizer;
class CProgressJob;
class CRecogItem;
class CRecogDriver;
class CScore;
class CScoreBuilder;
struct BITMAPINFOHEADER;

namespace ly {
struct RasterImage;
}

// The page scores of a run, in the order their pages were taken.
class CPageScoreList {
public:
    explicit CPageScoreList(CScore* documentScore);
    ~CPageScoreList();
    CPageScoreList(const CPageScoreList&) = delete;
    CPageScoreList& operator=(const CPageScoreList&) = delete;

    // A new page score set up from the document score and its builder, at the end of the list;
    // null when it cannot be made. SCORE, when given, becomes the page score: making a score
    // reads files, so workers make it before they take the lock.
    CScoreBuilder* NewPageScore(std::unique_ptr<CScore> score = nullptr);
    void RemoveScore(CScoreBuilder* builder);
    void Clear();
    int GetCount() const { return static_cast<int>(pages_.size()); }
    CScoreBuilder* GetBuilder(int i) const { return pages_[i].builder.get(); }
    // Appends every page score to the document score in list order and completes it.
    bool MergeIntoDocument();
    // The run's figures (see RecognitionStatistics); pages of the first system count across
    // the run.
    void Summarize(RecognitionStatistics& summary) const;

private:
    // A page score's builder with the document the page score was made for (its own id
    // counter: workers build pages at the same time).
    struct PageScore {
        std::unique_ptr<ly::IScoreDocument> document;
        std::unique_ptr<CScoreBuilder> builder;
    };
    CScore* documentScore_;
    std::vector<PageScore> pages_;
    // Page scores made so far.
    std::uint32_t made_ = 0;
};

// A worker: takes pages from the driver until the list is exhausted or the user stops.
class CRecogThread : public CThread {
public:
    CRecogThread(CRecogDriver* driver, int index);
    ~CRecogThread() override;
    void Run() override;
    bool RecognizeJobs();
    bool GetResult() const { return result_; }

private:
    CRecogDriver* driver_;
    int index_;
    bool result_ = false;
    std::unique_ptr<CPageRecognizer> recognizer_;
};

class CRecogDriver {
public:
    // Program settings read for each page.
    static constexpr std::int32_t kTextSetting = 515;
    static constexpr std::int32_t kEndingsSetting = 514;
    static constexpr std::int32_t kTripletsSetting = 517;
    static constexpr std::int32_t kPartLinkingSetting = 524;
    // "Recognition failed for page ", "WARNING".
    static constexpr unsigned kFailedPageText = 24596;
    static constexpr unsigned kFailedPageCaption = 24597;
    static constexpr int kLowestDpi = 100;
    static constexpr int kHighestDpi = 1200;

    CRecogDriver(CScore* documentScore, CRecogList* jobs);
    ~CRecogDriver();
    CRecogDriver(const CRecogDriver&) = delete;
    CRecogDriver& operator=(const CRecogDriver&) = delete;

    // Recognises every page; true when at least one page reached the document score.
    bool Run(CMultithreadProgressJob* progress);
    bool SumStatistics(RecognitionStatistics& summary) const;

    // --- the workers' side (under the lock unless said otherwise)
    bool NextPage(RecogPageJob& job, bool newPart);
    bool PreparePage(RecogPageJob& job);
    // These three without the lock, by the worker whose page it is: the page made bilevel and
    // cleared of speckle (on the retry, turned back against its drift first), and let go.
    bool CleanPage(RecogPageJob& job);
    bool RetryDeskewed(RecogPageJob& job);
    bool ReleasePage(RecogPageJob& job);
    // True when the job list has items left to take.
    bool HasMorePages() const;
    void CountPage();
    // The failed-page box for TEXT ("file, p. n"); false when the user stops (or the run was
    // cancelled), after cancelling every progress line.
    bool ReportFailedPage(const std::string& text);
    CPageScoreList& Results() { return results_; }
    CCriticalSection& Lock() { return lock_; }
    CMultithreadProgressJob* Progress() const { return progress_; }
    CSemaphore* Done() const { return done_.get(); }

    // The progress text of a page: the file name after its last separator, "%s, p. %i".
    static std::string PageLabel(const std::string& path, int page);

private:
    CRecogList* jobs_;
    CPageScoreList results_;
    CMultithreadProgressJob* progress_ = nullptr;
    std::unique_ptr<CSemaphore> done_;
    CCriticalSection lock_;
};

namespace ly {

// The engine the program installs as its recognition service.
IRecognitionEngine& RecognitionEngine();

}  // namespace ly
