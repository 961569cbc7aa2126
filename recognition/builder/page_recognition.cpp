// One page from its prepared image to its page score: staves and systems, barlines, the
// systems laid into bars, the page ended.
#include <cmath>
#include <cstdint>

#include "images/image_handles.h"
#include "images/raster_image.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "score/page_template.h"

namespace {

struct ImageDeleter {
    void operator()(ly::RasterImage* image) const { ly::FreeImage(image); }
};

}  // namespace

int CPageRecognizer::ResolutionFromPixelsPerMetre(std::int32_t perMetre) {
    // The raster library keeps whole dots per inch as dpi x 39: read as the true pixels per metre.
    const double dpi = std::trunc(ly::TruePelsPerMetre(perMetre) * 0.0254023);
    return dpi <= 0.0 || dpi > 32767.0 ? 300 : static_cast<int>(dpi);
}

int CPageRecognizer::RecognizePage(RecogPageJob& job, CProgressJob* /*line*/) {
    FreePageBuffers();
    const BITMAPINFOHEADER* header = job.image ? ly::GetImageHeader(job.image) : nullptr;
    if (!header || !job.builder) return 0;
    SetResolution(ResolutionFromPixelsPerMetre(header->biXPelsPerMeter));

    // The stages read ink as clear bits: they get a copy of the page turned over. A page too
    // large for 16-bit positions is refused here, before any buffer is built.
    std::unique_ptr<ly::RasterImage, ImageDeleter> page(ly::NewEmptyImage());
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
    if (RecognizeStaves(ly::GetImageBits(page.get())) != 0) {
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
        }
    }
    if (begun) job.builder->EndPage();
    FreePageBuffers();
    return result;
}
