#pragma once
// A committed LilyPond fixture page with its staves and barlines found.
#include <filesystem>
#include <memory>
#include <string>

#include "images/image_files.h"
#include "recognition/driver/page_recognizer.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"

namespace lytest {

// Page PAGE_INDEX of fixture NAME (tests/recognition/data/lily); page is null when the file or the
// page is missing.
struct LilyStaffPage {
    explicit LilyStaffPage(const std::string& name, int pageIndex = 0) {
        int code = 0;
        const auto file =
            std::filesystem::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / name;
        pages.reset(ly::OpenImageFileBilevel(file.string(), false, &code));
        if (!pages || pageIndex >= ly::GetImageCount(pages.get())) return;
        ink = ly::GetImageAt(pages.get(), pageIndex);
        page = std::make_unique<StaffPage>(ink);
        if (page->result()) page->recognizer().GetBarlines();
    }
    CPageRecognizer& recognizer() { return page->recognizer(); }
    imgtest::ListPtr pages;
    const ly::RasterImage* ink = nullptr;
    std::unique_ptr<StaffPage> page;
};

}  // namespace lytest
