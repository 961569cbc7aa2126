// One page from its prepared image to its page score: staves and systems, barlines, the
// systems laid into bars, the symbol stages, the page ended.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "images/image_handles.h"
#include "images/raster_image.h"
#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/symbols/loc_exc.h"
#include "score/page_template.h"

CPageRecognizer::CPageRecognizer()
    : container_(std::make_unique<CLocContainer>(&rle_, this)), rle_(&desc_, &sixth_, &unit_) {}

CPageRecognizer::~CPageRecognizer() {
    // The page may be gone already: a saved page still in goes without being swapped back.
    container_->Mask().DropKeptPage();
    container_->ClearAll();
    FreeSignBuffers();
    FreePageBuffers();
}

int CPageRecognizer::ResolutionFromPixelsPerMetre(std::int32_t perMetre) {
    // The raster library keeps whole dots per inch as dpi x 39: read as the true pixels per metre.
    const double dpi = std::trunc(ly::TruePelsPerMetre(perMetre) * 0.0254023);
    return dpi <= 0.0 || dpi > 32767.0 ? 300 : static_cast<int>(dpi);
}

int CPageRecognizer::RecognizePage(RecogPageJob& job, CProgressJob* line) {
    // Every page starts with an empty container, whatever the page before it left.
    container_->ClearAll();
    FreePageBuffers();
    const BITMAPINFOHEADER* header = job.image ? ly::GetImageHeader(job.image) : nullptr;
    if (!header || !job.builder) return 0;
    SetResolution(ResolutionFromPixelsPerMetre(header->biXPelsPerMeter));

    // The stages read ink as clear bits: they get a copy of the page turned over. A page too
    // large for 16-bit positions is refused here, before any buffer is built.
    std::unique_ptr<ly::RasterImage, ly::ImageDeleter> page(ly::NewEmptyImage());
    PageImageDesc desc;
    if (!page || ly::CopyImage(page.get(), job.image) != ly::kImageOk || ToRecognitionPage(page.get()) != 0 ||
        !DescribeRecognitionPage(page.get(), &desc))
        return 0;
    SetImageDescription(desc);

    PageTemplate paper;
    paper.paperWidth = std::int32_t(std::int64_t(desc.width) * ly::kUnitsPerInch / resolution_);
    paper.paperHeight = std::int32_t(std::int64_t(desc.height) * ly::kUnitsPerInch / resolution_);
    paper.topMargin = 0;
    paper.bottomMargin = 0;

    int result = 0;
    bool begun = false;
    pageBits_ = ly::GetImageBits(page.get());
    try {
        if (RecognizeStaves(pageBits_) != 0) {
            if (staves_->skew != 0 && job.deskewAllowed) {
                job.skew = staves_->skew;
            } else {
                CScoreBuilder& builder = *job.builder;
                builder.BeginPage(job.path, job.pageNumber, paper, resolution_);
                begun = true;
                result = GetBarlines();
                builder.SetSystemsFromStaves(*staves_);
                // A page whose barlines could not be found is not laid out.
                if (result != 0 && LayoutSystems(builder) == 0) result = 0;
                if (result != 0) {
                    FileBarlines();
                    if (ly::ProgramSettingBoolOr(kOssiasSetting, false)) RecognizeOssias(builder, job, line);
                    result = RecognizeSigns(builder, job, line) != 0 ? 1 : 0;
                }
            }
        }
    } catch (CLocExc* e) {
        delete e;
        result = 0;
    } catch (CLocExc_BadNum* e) {
        delete e;
        result = 0;
    } catch (const CLocLostLocalizerAllocateError&) {
        result = 0;
    } catch (const std::exception&) {
        result = 0;
    }
    if (begun) job.builder->EndPage();
    container_->ClearAll();
    FreeSignBuffers();
    FreePageBuffers();
    pageBits_ = nullptr;
    return result;
}

void CPageRecognizer::FileBarlines() {
    CLocMgr& manager = container_->Barlines();
    for (int i = 0; i < staves_->count; ++i) {
        const BarlineList& barlines = *BarlinesOf(i);
        const BarlineList& strokes = *GapStrokesOf(i);
        for (int r = 1; r < barlines.Count() && r < BarlineList::kRecords; ++r) {
            const BarlineRecord& b = barlines[r];
            manager.InsertSorted(i, RECT{b.left, b.top, b.right, b.bottom});
            // The strokes in the gap above that stand at the barline come with it.
            for (int g = 1; g < strokes.Count() && g < BarlineList::kRecords; ++g) {
                const BarlineRecord& s = strokes[g];
                if (s.left - b.left > 2 * unit_) break;
                if (std::abs(s.left - b.left) <= 2 * unit_)
                    manager.InsertSorted(i, RECT{s.left, s.top, s.right, s.bottom});
            }
        }
    }
}
