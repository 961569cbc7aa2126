// Multi-measure rests: two end strokes of one height with a bar on the middle line between them
// give one item of value 2; unequal strokes, a bar whose thickness jumps or a thin bar give none;
// an engraved multi-measure rest gives one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "images/image_files.h"
#include "recognition/locate/loc_container.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace column_analysis_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// A drawn rest over the second bar: strokes at 700 and 760 (3 px wide) from line 2 to line 4 (the
// right one RIGHTHEIGHT pixels shorter from below), a bar THICK high on the middle line between
// them, THIN from its middle on.
struct Rest {
    int rightShorter = 0;
    double thick = 16;
    double thin = 16;
};

SyntheticPage RestPage(const Rest& rest) {
    SyntheticPage page(1600, 700);
    page.AddStave(200, 300, 1400);
    page.AddBarline(0, 0, 600);
    page.AddBarline(0, 0, 1000);
    const double middle = 341;
    page.FillRect(700, 321, 703, 361);
    page.FillRect(760, 321, 763, 361 - rest.rightShorter);
    page.FillRect(703, middle - rest.thick / 2, 731, middle + rest.thick / 2);
    page.FillRect(731, middle - rest.thin / 2, 760, middle + rest.thin / 2);
    return page;
}

// Every bar of stave 0 through the column analysis; the items filed.
std::vector<std::string> Analyse(CPageRecognizer& r) {
    CLocContainer& c = r.Container();
    r.BarlinesOf(0)->BottomEnds() = 1;
    for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a) c.AnalyzeColumn(0, a);
    std::vector<std::string> items;
    for (int i = 0; i < c.MultiMeasureRests().GetCount(); ++i) {
        const auto* item = dynamic_cast<const TLocMgrValueData*>(c.MultiMeasureRests().GetItem(i));
        items.push_back(std::to_string(item->key) + " " + std::to_string(item->rect.left) + ".." +
                        std::to_string(item->rect.right) + " value " + std::to_string(item->value));
    }
    return items;
}

TEST(ColumnAnalysis, TwoEqualStrokesWithABarBetweenGiveOneMultiMeasureRest) {
    const struct {
        const char* what;
        Rest rest;
        int items;
    } cases[] = {
        {"a bar of 0.8 spaces", Rest{}, 1},
        {"a bar of 0.5 spaces", Rest{0, 10, 10}, 1},
        {"a bar of 0.3 spaces", Rest{0, 6, 6}, 0},
        {"strokes a fifth apart in height", Rest{8, 16, 16}, 0},
        {"a bar whose thickness falls to a quarter", Rest{0, 16, 4}, 0},
    };
    for (const auto& c : cases) {
        const SyntheticPage drawn = RestPage(c.rest);
        StemPage page(drawn.image());
        ASSERT_EQ(page.staff().count(), 1) << c.what;
        const std::vector<std::string> items = Analyse(page.recognizer());
        ASSERT_EQ(int(items.size()), c.items) << c.what;
        if (c.items == 1) EXPECT_EQ(items[0], "0 704..758 value 2") << c.what;
    }
}

TEST(ColumnAnalysis, AnEngravedMultiMeasureRestGivesOneItem) {
    namespace fs = std::filesystem;
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / "multi-rest.tif").string(),
        false, &code));
    ASSERT_TRUE(pages);
    StemPage page(ly::GetImageAt(pages.get(), 0));
    ASSERT_EQ(page.staff().count(), 1);
    const std::vector<std::string> items = Analyse(page.recognizer());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find("value 2"), std::string::npos) << items[0];
}

}  // namespace column_analysis_test
