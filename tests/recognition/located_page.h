#pragma once
// An engraved fixture page taken through the symbol stages up to the stems: staves and barlines,
// opening clefs, stem candidates bar by bar, the stave tables, stem ends, beams, note heads and
// the stem post-processing, all in the page recogniser's own container.
#include <filesystem>
#include <memory>
#include <string>

#include "images/image_files.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"

namespace lytest {

class LocatedPage {
public:
    explicit LocatedPage(const std::string& fixture, int pageIndex = 0) {
        int code = 0;
        pages_.reset(ly::OpenImageFileBilevel(
            (std::filesystem::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily" / (fixture + ".tif"))
                .string(),
            false, &code));
        if (!pages_ || pageIndex >= ly::GetImageCount(pages_.get())) return;
        page_ = std::make_unique<StaffPage>(ly::GetImageAt(pages_.get(), pageIndex));
        CPageRecognizer& r = page_->recognizer();
        if (!page_->result() || !r.GetBarlines()) return;
        r.SetPageBits(ly::GetImageBits(page_->page()));
        CLocContainer& c = r.Container();
        for (int s = 0; s < page_->count(); ++s) {
            r.BarlinesOf(s)->BottomEnds() = 1;
            RECT clef{0, 0, 0, 0};
            if (const int kind = r.RecognizeClef(&clef, s)) c.Clefs().AddItem(s, clef, kind);
        }
        for (int s = 0; s < page_->count(); ++s) {
            for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
                c.AnalyzeCandidate(s);
            const StaveRecord& record = page_->stave(s);
            int first = 0, second = 0;
            CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first,
                                               &second);
            c.SetStaveParams(s, &record, first, second);
            c.SetStave(s, &record);
        }
        c.CrossStaveStemPass();
        c.TraceStemEnds();
        c.Beams().CollectBeams();
        c.RecognizeNoteHeads();
        c.PostProcessStems();
        ready_ = true;
    }

    bool ready() const { return ready_; }
    StaffPage& staff() { return *page_; }
    CPageRecognizer& recognizer() { return page_->recognizer(); }
    CLocContainer& container() { return page_->recognizer().Container(); }
    // The recognition copy of the page (ink clear), which marking erases.
    ly::RasterImage* page() const { return page_->page(); }

private:
    imgtest::ListPtr pages_;
    std::unique_ptr<StaffPage> page_;
    bool ready_ = false;
};

}  // namespace lytest
