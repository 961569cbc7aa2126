#pragma once
// A page run through the staff stage, for the tests and benchmarks of staff detection: a
// recognition copy of a raster-library page (ink set) at its resolution, its staves found.
#include <memory>
#include <sstream>
#include <string>

#include "images/raster_image.h"
#include "recognition/driver/page_recognizer.h"

namespace lytest {

class StaffPage {
public:
    explicit StaffPage(const ly::RasterImage* inkPage, int dpi = 0) : page_(ly::NewEmptyImage()) {
        PageImageDesc desc;
        if (!page_ || ly::CopyImage(page_, inkPage) != ly::kImageOk || ToRecognitionPage(page_) != 0 ||
            !DescribeRecognitionPage(page_, &desc))
            return;
        recognizer_.SetResolution(dpi > 0 ? dpi : ly::GetImageXDpi(inkPage));
        recognizer_.SetImageDescription(desc);
        result_ = recognizer_.RecognizeStaves(ly::GetImageBits(page_));
    }
    ~StaffPage() { ly::FreeImage(page_); }
    StaffPage(const StaffPage&) = delete;
    StaffPage& operator=(const StaffPage&) = delete;

    int result() const { return result_; }
    // The recognition copy of the page (ink clear).
    ly::RasterImage* page() const { return page_; }
    CPageRecognizer& recognizer() { return recognizer_; }
    int count() const { return recognizer_.Staves() ? recognizer_.Staves()->count : 0; }
    const StaveRecord& stave(int s) const { return recognizer_.Staves()->staves[s]; }

    // The staves as text, for messages.
    std::string Describe() const {
        std::ostringstream out;
        for (int s = 0; s < count(); ++s) {
            const StaveRecord& r = stave(s);
            out << "stave " << s << ": x " << r.startX << ".." << r.endX << " spacing " << r.spacing
                << " links " << r.systemLinks << " split " << r.splitFlags << " columns";
            for (int c = 0; c < r.columnCount; ++c) {
                out << " [" << r.columns[c].x;
                for (int k = 0; k < 5; ++k) out << (k ? "," : " ") << r.columns[c].y[k];
                out << "]";
            }
            out << "\n";
        }
        return out.str();
    }

private:
    ly::RasterImage* page_;
    CPageRecognizer recognizer_;
    int result_ = 0;
};

}  // namespace lytest
