#pragma once
// A scanned page for tests that need an image file on disk.
#include <filesystem>

#include <gtest/gtest.h>

#include "images/image_files.h"
#include "images/raster_image.h"

namespace lytest {

// A one-page 30 x 40 bilevel TIFF at 300 dpi at PATH, with a black square near its corner.
inline void SaveTestPage(const std::filesystem::path& path) {
    ly::ImageShell* list = ly::NewImageList();
    ly::RasterImage page;
    ASSERT_EQ(ly::AllocImage(&page, 40, 30, ly::kImageBilevel), 0);
    ly::FillBilevelRect(&page, 5, 5, 10, 10, 1);
    ly::SetImageXDpi(&page, 300);
    ly::SetImageYDpi(&page, 300);
    ASSERT_EQ(ly::PutInShell(list, &page), 0);
    ASSERT_EQ(ly::SaveImageList(path.string(), list, 4), 0);
    ly::FreeImageList(list);
}

}  // namespace lytest
