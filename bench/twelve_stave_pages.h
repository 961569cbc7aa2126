#pragma once
// The two 300-dpi A4 pages of twelve staves the recognition benchmarks time: a synthetic page of
// dense notes, and a real song's page (the second of 02-Chausson) rendered into the build.
#include <memory>
#include <string>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/real_songs.h"

namespace lybench {

using ImageDeleter = ly::ImageDeleter;
using Image = std::unique_ptr<ly::RasterImage, ImageDeleter>;

inline Image Copy(const ly::RasterImage* source) {
    Image copy(ly::NewEmptyImage());
    ly::CopyImage(copy.get(), source);
    return copy;
}

// Twelve staves of dense notes with four bars each.
inline Image SyntheticA4() { return Image(lytest::SyntheticPage::MusicPage(2480, 3508, 12, 3).Release()); }

// The real song's page; none where it cannot be rendered.
inline Image RealA4() {
    lytest::RealSongs::Page rendered;
    std::string error;
    const auto source = lytest::RealSongs::Find("02-Chausson");
    if (!lytest::RealSongs::Missing().empty() || source.empty() ||
        !lytest::RealSongs::RenderPage(source, 1, &rendered, &error))
        return {};
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFileBilevel(rendered.image.string(), false, &code);
    Image page;
    if (pages && ly::GetImageCount(pages) > 0) page = Copy(ly::GetImageAt(pages, 0));
    ly::FreeImageList(pages);
    return page;
}

// WHICH: 0 the synthetic page, 1 the real one (null when it cannot be rendered). Made once.
inline const ly::RasterImage* TwelveStavePage(int which) {
    static Image synthetic = SyntheticA4();
    static Image real = RealA4();
    return which == 0 ? synthetic.get() : real.get();
}

}  // namespace lybench
