#pragma once
// A synthetic page run through the staff and barline stages, for the tests of stems and beams:
// its stave parameters set up as the symbol stages set them, track buffers for them, and the
// owner the stem records reach the page through.
#include <memory>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "tests/recognition/staff_page.h"

namespace lytest {

class StemPage : public ILocOwner {
public:
    explicit StemPage(const ly::RasterImage* inkPage) : page_(inkPage) {
        if (page_.result()) page_.recognizer().GetBarlines();
        const int size = std::max(page_.recognizer().Width(), page_.recognizer().Height()) + 16;
        storage_.assign(CStaveParams::kTrackBuffers * size, 0);
        for (int k = 0; k < CStaveParams::kTrackBuffers; ++k) buffers_[k] = storage_.data() + k * size;
    }

    const CRleImage& Image() const override { return page_.recognizer().Rle(); }
    const CPageRecognizer& Page() const override { return page_.recognizer(); }

    StaffPage& staff() { return page_; }
    CPageRecognizer& recognizer() { return page_.recognizer(); }
    std::int16_t** buffers() { return buffers_; }

    // The parameters of stave S with the initial head widths the symbol stages give them.
    CStaveParams Params(int s) {
        const StaveRecord& stave = page_.stave(s);
        const int d = stave.columns[0].y[4] - stave.columns[0].y[0];
        CStaveParams params;
        params.Setup(&stave, &page_.recognizer().Page(), ((d + 16) >> 5) + ((d + 2) >> 2),
                     ((d + 8) >> 4) + ((d + 2) >> 2));
        params.SetTrackBuffers(buffers_);
        return params;
    }

private:
    mutable StaffPage page_;
    std::vector<std::int16_t> storage_;
    std::int16_t* buffers_[CStaveParams::kTrackBuffers] = {};
};

// No guitar items, clefs or claimed areas stand in a stem search's way.
struct NoObstacles : IStemObstacles {
    int ItemCount(int) const override { return 0; }
    RECT Item(int, int) const override { return RECT{}; }
    bool IsClaimed(RECT*) const override { return false; }
};

// The stem table of stave S made as the symbol stages make it: candidates bar by bar, stems with
// their beam stubs, then the heads of every stem with what stands beside them.
inline std::unique_ptr<CLocStemTable> RecognisedStems(StemPage& page, int s = 0) {
    CPageRecognizer& r = page.recognizer();
    for (int k = 0; k < page.staff().count(); ++k) r.BarlinesOf(k)->BottomEnds() = 1;
    NoObstacles obstacles;
    CStemCandidateFinder finder;
    finder.Init(&r.Rle(), &r, &obstacles);
    finder.SetStave(s);
    for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
        finder.Search(r.SymbolContext(), r.SymbolWindow());
    finder.DropContained();
    auto table = std::make_unique<CLocStemTable>(&page);
    table->params = page.Params(s);
    table->SetStave(page.buffers(), finder.Candidates(), finder.Count());
    table->RecognizeAllNoteHeads();
    return table;
}

}  // namespace lytest
