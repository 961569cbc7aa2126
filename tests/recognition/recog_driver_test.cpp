// The recognition driver: pages of a job list recognised on workers and merged in page order,
// failed and unreadable pages reported, a skewed page turned once, the run's figures, and the
// page recogniser's resolution rules.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/progress.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/recog_jobs.h"
#include "recognition/run/recog_driver.h"
#include "records/recordstream.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/register.h"
#include "tests/recognition/recording_ui.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/undo_bytes.h"

namespace recog_driver_test {

using lytest::RecordingUi;
using lytest::SyntheticPage;

// A page of SYSTEMS systems of STAVES staves each, every system cut into BARS bars.
ly::RasterImage* DrawPage(int systems, int staves, int bars, double degrees = 0.0) {
    SyntheticPage page(1700, 300 + systems * (staves * 140 + 120));
    page.SetRotation(degrees);
    double top = 150;
    for (int sys = 0; sys < systems; ++sys) {
        const int first = static_cast<int>(page.staves().size());
        for (int s = 0; s < staves; ++s) page.AddStave(150, top + s * 140, 1550);
        const int last = first + staves - 1;
        for (int b = 0; b <= bars; ++b) page.AddBarline(first, last, 150 + b * 1397.0 / bars, 3);
        top += staves * 140 + 120;
    }
    return page.Release();
}

struct Recognition {
    ly::CountingScoreDocument document;
    CScore score;
    CRecogList jobs;
    RecordingUi ui;
    ly::ScopedService<ly::RecognitionUiService> installed{&ui};
    RecognitionStatistics statistics;
    bool result = false;
    int unitsDone = 0;
    bool cancelled = false;

    Recognition() {
        score.SetDocument(&document);
        new CRecogItem("Song", 0, &jobs);
    }
    // A page item of PATH holding IMAGE (null: a page that cannot be read).
    void AddPage(const std::string& path, int page, ly::RasterImage* image) {
        auto* item = new CRecogItem(path, page, &jobs);
        item->SetImage(image);
    }
    void Go(int workers) {
        CMultithreadProgressJob progress(workers, jobs.GetCount() - 1, nullptr, nullptr);
        CRecogDriver driver(&score, &jobs);
        result = driver.Run(&progress);
        if (result) driver.SumStatistics(statistics);
        unitsDone = progress.GetUnitsDone();
        cancelled = progress.IsCancelled();
    }
    // Bars of the first part, as the number of bars of each page's systems.
    std::vector<int> StavesPerBar() const {
        std::vector<int> out;
        if (score.GetPartCount() == 0) return out;
        CSystemManager* grid = score.GetPart(0)->GetGrid();
        for (CSystem* bar : grid->GetSystems()) out.push_back(bar ? int(bar->GetMeasures().size()) : -1);
        return out;
    }
    std::string Bytes() {
        RecordWriter writer;
        score.Save(writer);
        return std::string(reinterpret_cast<const char*>(writer.GetBuffer()),
                           std::size_t(writer.GetLength()));
    }
};

// Three pages of 1, 2 and 3 bars a system give the same score on 1, 2 and 8 workers, the
// pages' bars in job order.
TEST(RecogDriver, PagesMergeInJobOrderWhateverTheWorkers) {
    std::string first;
    for (int workers : {1, 2, 8}) {
        Recognition run;
        run.AddPage("/scans/one.tif", 1, DrawPage(1, 2, 1));
        run.AddPage("/scans/one.tif", 2, DrawPage(1, 2, 2));
        run.AddPage("/scans/two.tif", 1, DrawPage(2, 2, 3));
        run.Go(workers);
        ASSERT_TRUE(run.result) << workers;
        EXPECT_TRUE(run.ui.shown.empty()) << run.ui.shown.front();
        EXPECT_EQ(run.unitsDone, 3);
        ASSERT_EQ(run.score.GetPartCount(), 1);
        EXPECT_EQ(run.score.GetPart(0)->GetGrid()->GetSystemCount(), 1 + 2 + 2 * 3) << workers;
        EXPECT_EQ(run.statistics.counters[CScoreBuilder::kSystems], 4);
        EXPECT_EQ(run.statistics.counters[CScoreBuilder::kPages], 3);
        const std::string bytes = run.Bytes();
        if (first.empty())
            first = bytes;
        else
            EXPECT_EQ(bytes, first) << workers << " workers give another score";
        // every page image was given back
        run.jobs.ResetIteration();
        while (CRecogItem* item = run.jobs.GetNext()) EXPECT_EQ(item->GetImage(), nullptr);
    }
}

// A document with an instrument list of its own, as the program's documents have.
// It notes whether a thread other than its own asked for the list.
struct InstrumentDocument : ly::CountingScoreDocument {
    CMidiInstrumentList instruments{this};
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<bool> askedElsewhere{false};
    CMidiInstrumentList* GetInstrumentList() override {
        if (std::this_thread::get_id() != owner) askedElsewhere = true;
        return &instruments;
    }
};

// Workers build their page scores at once: each page's instruments are made in a list of its
// own and join the document's list when the pages are merged, ids kept and none lost.
TEST(RecogDriver, PageInstrumentsJoinTheDocumentsListAtTheMerge) {
    InstrumentDocument document;
    CScore score;
    score.SetDocument(&document);
    CRecogList jobs;
    new CRecogItem("Song", 0, &jobs);
    for (int page = 1; page <= 8; ++page)
        (new CRecogItem("/scans/song.tif", page, &jobs))->SetImage(DrawPage(2, 2, 2));
    RecordingUi ui;
    ly::ScopedService<ly::RecognitionUiService> installed{&ui};
    CMultithreadProgressJob progress(8, jobs.GetCount() - 1, nullptr, nullptr);
    CRecogDriver driver(&score, &jobs);
    ASSERT_TRUE(driver.Run(&progress));
    EXPECT_FALSE(document.askedElsewhere) << "a worker reached the document's instruments";

    std::set<std::int32_t> ids;
    int voices = 0;
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager* grid = score.GetPart(0)->GetGrid();
    for (int s = 0; s < grid->GetStaffCount(); ++s)
        for (int v = 0; v < CStaff::kVoices; ++v)
            if (CMidiInstrument* instrument = grid->GetStaff(s)->GetVoiceSlot(v)) {
                ++voices;
                EXPECT_TRUE(document.instruments.Contains(instrument));
                EXPECT_EQ(instrument->GetList(), &document.instruments);
                ids.insert(instrument->GetObjectId());
            }
    EXPECT_GT(voices, 0);
    EXPECT_EQ(int(ids.size()), voices) << "ids are unique";
    std::set<std::int32_t> all;
    for (const CMidiInstrument* instrument : document.instruments.GetInstruments()) {
        EXPECT_EQ(instrument->GetList(), &document.instruments);
        all.insert(instrument->GetObjectId());
    }
    EXPECT_EQ(int(all.size()), document.instruments.GetCount()) << "ids are unique";
}

TEST(RecogDriver, ATitleAloneRecognisesNothing) {
    Recognition run;
    run.Go(2);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.score.GetPartCount(), 0);
}

// An unreadable page is reported and the page after it starts a new part; a page without
// staves fails with the box, OK goes on.
TEST(RecogDriver, UnreadableAndFailedPagesAreReportedAndTheRunGoesOn) {
    Recognition run;
    run.AddPage("/scans/a.tif", 1, DrawPage(1, 2, 2));
    run.AddPage("/scans/a.tif", 2, nullptr);
    run.AddPage("/scans/a.tif", 3, DrawPage(1, 2, 1));
    run.AddPage("C:\\scans\\blank.bmp", 1, ly::NewBilevelImage(600, 800));
    run.Go(1);
    ASSERT_TRUE(run.result);
    ASSERT_EQ(run.ui.shown.size(), 2u);
    EXPECT_EQ(run.ui.shown[0], "Recognition failed for page a.tif, p. 2");
    EXPECT_EQ(run.ui.shown[1], "Recognition failed for page blank.bmp, p. 1");
    EXPECT_EQ(run.ui.captions[0], CRecogDriver::kFailedPageCaption);
    EXPECT_EQ(run.ui.styles[0], UINT(MB_OKCANCEL | MB_ICONWARNING));
    EXPECT_EQ(run.unitsDone, 2);
    ASSERT_EQ(run.score.GetPartCount(), 2);
    EXPECT_EQ(run.score.GetPart(0)->GetGrid()->GetSystemCount(), 2);
    EXPECT_EQ(run.score.GetPart(1)->GetGrid()->GetSystemCount(), 1);
}

// A failed page's score leaves the list before pages made after it (another worker's): its
// builder finishes its edit while the page score's document is still there, and the later
// page scores stay in order.
TEST(RecogDriver, AFailedPageScoreGoesBeforeItsDocumentWhereverItIsInTheList) {
    ly::CountingScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    for (int failed = 0; failed < 3; ++failed) {
        SCOPED_TRACE(failed);
        CPageScoreList list(&score);
        std::vector<CScoreBuilder*> made;
        for (int i = 0; i < 3; ++i) made.push_back(list.NewPageScore());
        list.RemoveScore(made[std::size_t(failed)]);
        made.erase(made.begin() + failed);
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetBuilder(0), made[0]);
        EXPECT_EQ(list.GetBuilder(1), made[1]);
    }
}

// Cancel in the failure box stops the run and keeps the pages done before it; no box once the
// run is cancelled.
TEST(RecogDriver, CancelAfterAFailedPageKeepsThePagesDone) {
    Recognition run;
    run.AddPage("/scans/a.tif", 1, DrawPage(1, 2, 2));
    run.AddPage("/scans/a.tif", 2, ly::NewBilevelImage(600, 800));
    run.AddPage("/scans/a.tif", 3, ly::NewBilevelImage(600, 800));
    run.AddPage("/scans/a.tif", 4, DrawPage(1, 2, 1));
    run.ui.answers = {IDCANCEL};
    run.Go(1);
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.ui.shown.size(), 1u);
    ASSERT_EQ(run.score.GetPartCount(), 1);
    EXPECT_EQ(run.score.GetPart(0)->GetGrid()->GetSystemCount(), 2);
}

// A page turned by a degree asks to be straightened; it is turned once and recognised into
// the same page score.
TEST(RecogDriver, ASkewedPageIsTurnedOnceAndRecognised) {
    Recognition run;
    run.AddPage("/scans/skewed.tif", 1, DrawPage(2, 2, 2, 1.0));
    run.Go(1);
    ASSERT_TRUE(run.result) << (run.ui.shown.empty() ? "" : run.ui.shown.front());
    EXPECT_TRUE(run.ui.shown.empty());
    EXPECT_EQ(run.unitsDone, 1);
    ASSERT_EQ(run.score.GetPartCount(), 1);
    EXPECT_EQ(run.score.GetPart(0)->GetGrid()->GetSystemCount(), 4);
}

// Systems of 2 and 4 staves: the fewest and the most with their counts and pages, counted
// across the run.
TEST(RecogDriver, StatisticsSumThePages) {
    Recognition run;
    run.AddPage("/p.tif", 1, DrawPage(1, 4, 1));
    run.AddPage("/p.tif", 2, DrawPage(2, 2, 1));
    run.AddPage("/p.tif", 3, DrawPage(1, 4, 1));
    run.Go(2);
    ASSERT_TRUE(run.result);
    const RecognitionStatistics& s = run.statistics;
    EXPECT_EQ(s.counters[CScoreBuilder::kSystems], 4);
    EXPECT_EQ(s.counters[CScoreBuilder::kPages], 3);
    EXPECT_EQ(s.counters[CScoreBuilder::kMostStaves], 4);
    EXPECT_EQ(s.counters[CScoreBuilder::kMostCount], 2);
    EXPECT_EQ(s.counters[CScoreBuilder::kMostPage], 1);
    EXPECT_EQ(s.minimum, 2);
    EXPECT_EQ(s.more[0], 2);
    EXPECT_EQ(s.more[1], 2);  // the second page of the run, not the first of its own score
}

// A page without a usable resolution is offered for correction; the entered value is what the
// recogniser reads back.
TEST(RecogDriver, AnImplausibleResolutionIsOfferedForCorrection) {
    for (int corrected : {0, 300}) {
        Recognition run;
        ly::RasterImage* page = DrawPage(1, 2, 2);
        ly::SetImageXPelsPerMeter(page, 0);
        ly::SetImageYPelsPerMeter(page, 0);
        run.AddPage("/p.tif", 1, page);
        run.ui.correctedDpi = corrected;
        run.Go(1);
        ASSERT_EQ(run.ui.resolutions.size(), 1u);
        EXPECT_EQ(run.ui.resolutions[0], std::make_pair(0, 0));
        EXPECT_TRUE(run.result) << corrected;  // 0 falls back to 300 in the recogniser
    }
}

// Resolutions read from headers, and the labels of pages.
TEST(RecogDriver, ResolutionsReadBackAndLabels) {
    // A resolution the raster library keeps (a page it read, or one corrected by the user) is read
    // back as it was set, for every value.
    std::unique_ptr<ly::RasterImage, void (*)(ly::RasterImage*)> page(ly::NewBilevelImage(8, 8),
                                                                      ly::FreeImage);
    for (int dpi = 1; dpi < 5000; ++dpi) {
        ly::SetImageXDpi(page.get(), dpi);
        ASSERT_EQ(
            CPageRecognizer::ResolutionFromPixelsPerMetre(ly::GetImageHeader(page.get())->biXPelsPerMeter),
            dpi);
    }
    EXPECT_EQ(CPageRecognizer::ResolutionFromPixelsPerMetre(11811), 300);
    EXPECT_EQ(CPageRecognizer::ResolutionFromPixelsPerMetre(11700), 300);  // 300 x 39, not 297
    EXPECT_EQ(CPageRecognizer::ResolutionFromPixelsPerMetre(0), 300);
    EXPECT_EQ(CPageRecognizer::ResolutionFromPixelsPerMetre(2000000), 300);  // past 16 bits
    EXPECT_EQ(CRecogDriver::PageLabel("/home/me/scans/song.tif", 2), "song.tif, p. 2");
    EXPECT_EQ(CRecogDriver::PageLabel("C:\\scans\\song.bmp", 1), "song.bmp, p. 1");
    EXPECT_EQ(CRecogDriver::PageLabel("song.pdf", 12), "song.pdf, p. 12");
}

// A page wider than 16-bit positions fails before anything is built.
TEST(RecogDriver, APageTooWideFails) {
    Recognition run;
    run.AddPage("/wide.tif", 1, ly::NewBilevelImage(40, 33000));
    run.Go(1);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.ui.shown.size(), 1u);
}

// Two pages merged into one score: saved and read back, it saves the same records (ids aside:
// reading numbers the objects anew), and again the same bytes. No object id is held twice.
TEST(RecogDriver, ARecognisedScoreSavesReadsAndSavesTheSameBytes) {
    ly::RegisterSymbolClasses();
    Recognition run;
    run.AddPage("/a.tif", 1, DrawPage(1, 2, 2));
    run.AddPage("/a.tif", 2, DrawPage(2, 3, 3));
    run.Go(2);
    ASSERT_TRUE(run.result);
    lytest::FileBytes saved = lytest::SaveScore(run.score);
    std::vector<lytest::FileBytes> rounds;
    for (int round = 0; round < 2; ++round) {
        ly::CountingScoreDocument document;
        CScore loaded;
        loaded.SetDocument(&document);
        RecordReader reader(saved, &document);
        ASSERT_TRUE(loaded.Load(&document, reader)) << int(loaded.GetLoadError());
        rounds.push_back(lytest::SaveScore(loaded));
        if (round == 0) EXPECT_EQ(lytest::DifferencesBesideIds(saved, rounds.back()), "");
        saved = rounds.back();
    }
    EXPECT_TRUE(rounds[0] == rounds[1]);
}

}  // namespace recog_driver_test
