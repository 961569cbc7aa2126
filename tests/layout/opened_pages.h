#pragma once
// A laid-out score saved and opened again as the program opens a file: the opened score must
// measure its texts and lay out and draw as it did, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layout/page_output.h"
#include "platform/gdi.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/undo_bytes.h"

namespace layouttest {

// A document whose view measures with a memory device context, as the program's does with its
// window, and with the settings of ORIGINAL registered (blank) as the program registers all of
// them: what they hold comes from the file.
struct MeasuringDocument : gridtest::Document {
    explicit MeasuringDocument(IPropertiesOwner& original) {
        ly::CreateMemoryDC(measure, 8, 8);
        for (int block = 0; block < 2; ++block) {
            CPropertySet* from = block == 0 ? original.GetPreferenceSet() : original.GetSettingSet();
            settings.GetBuilder().PointAt(block == 0 ? settings.GetPreferenceSet()
                                                     : settings.GetSettingSet());
            for (const auto& [id, item] : from->GetItems()) Register(id, item->GetTypeCode());
        }
    }
    void Register(std::int32_t id, char type) {
        if (type == 'b') settings.AddBoolItem(id, false, false);
        if (type == 'i') settings.AddIntItem(id, false, 0);
        if (type == '2') settings.AddDwordItem(id, false, 0);
        if (type == 'd') settings.AddDoubleItem(id, false, 0);
        if (type == 's') settings.AddStringItem(id, false, "");
        if (type == 'f') settings.AddFontItem(id, false, LOGFONT{});
    }
    CDC* GetMeasureDC() override { return &measure; }
    CDC measure;
};

// The pixels of page INDEX of PART drawn as printed at 60 dots per inch.
inline std::vector<COLORREF> PagePixels(CPart& part, int index) {
    const double scale = 60.0 * 100.0 / 9144.0;
    const SIZE paper = part.GetPage(index)->GetPaperSize();
    const int width = int(paper.cx * scale / 100.0) + 1, height = int(paper.cy * scale / 100.0) + 1;
    CDC dc;
    std::vector<COLORREF> pixels;
    if (!ly::CreateMemoryDC(dc, width, height) || !ly::DrawPrintedPage(part, index, dc, scale)) return pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(dc.GetPixel(x, y));
    return pixels;
}

// Opens the file of ORIGINAL's score (its texts measured and laid out as the program does) into
// OPENED: each page of each part draws the same pixels; pages that differ are written as PNGs
// named after NAME. False when the file does not open.
inline bool ExpectOpensAlike(gridtest::Grid& original, CScore& opened, MeasuringDocument& doc,
                             const std::string& name) {
    ly::ScriptedInteractions quiet;
    CDC dc;
    if (!ly::CreateMemoryDC(dc, 8, 8)) return false;
    original.score.MeasureTextsAndPaginate(&dc);
    const lytest::FileBytes file = lytest::SaveScore(original.score);
    doc.score = &opened;
    RecordReader reader(file, &doc);
    if (!opened.Load(&doc, reader)) return false;
    EXPECT_EQ(opened.GetPartCount(), original.score.GetPartCount());
    for (int p = 0; p < opened.GetPartCount() && p < original.score.GetPartCount(); ++p) {
        CPart& before = *original.score.GetPart(p);
        CPart& after = *opened.GetPart(p);
        EXPECT_EQ(after.GetPageCount(), before.GetPageCount());
        for (int page = 0; page < after.GetPageCount() && page < before.GetPageCount(); ++page) {
            SCOPED_TRACE(testing::Message() << "part " << p + 1 << " page " << page + 1);
            const std::vector<COLORREF> saved = PagePixels(before, page);
            const std::vector<COLORREF> drawn = PagePixels(after, page);
            EXPECT_FALSE(saved.empty());
            EXPECT_EQ(drawn.size(), saved.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < saved.size() && i < drawn.size(); ++i) differ += saved[i] != drawn[i];
            EXPECT_EQ(differ, 0u);
            if (differ == 0) continue;
            const std::string stem = name + "_" + std::to_string(p + 1) + "_" + std::to_string(page + 1);
            ly::WritePagePng(before, page, 100, (lytest::OutputDir() / (stem + "_saved.png")).string());
            ly::WritePagePng(after, page, 100, (lytest::OutputDir() / (stem + "_opened.png")).string());
        }
    }
    return true;
}

}  // namespace layouttest
