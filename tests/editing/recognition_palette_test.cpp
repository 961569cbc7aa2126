// Pages recognised on workers put their ties, slurs and hairpins into their scores without ever
// touching the editing palette's mode word, which the user interface owns.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "editing/palette_set.h"
#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "symbols/note.h"
#include "tests/editing/editor_fixture.h"

namespace recognition_palette_test {

using editortest::PaletteScope;

// One page's emission: a stave from x 100 to 2100 (top line 300, lines 10 apart) with two heads
// of one step at 500 and 540 and two of different steps at 800 and 840, a tie and a slur over
// them and a hairpin under the stave, all put in by the page's container.
struct PageEmission {
    PageEmission() {
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        StaveList staves{};
        staves.count = 1;
        StaveRecord& r = staves.staves[0];
        r.columnCount = 2;
        r.columns[0].x = 100;
        r.columns[1].x = 2100;
        for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = 300 + 10 * l;
        builder->SetSystemsFromStaves(staves);
        builder->NextSystem(0, 0);
        builder->NextMeasure(0, 0);
        for (const auto& [x, step] : {std::pair{500, 132}, {540, 132}, {800, 132}, {840, 134}}) {
            builder->AddDuration(0, x, 4, 0, true, nullptr);
            heads.push_back(builder->AddNote(step, 0, 0, RECT{x - 5, 315, x + 5, 325}));
        }
        for (const auto& [left, right] : {std::pair{507, 533}, {807, 833}}) {
            auto arc = std::make_unique<CArcheInfo>(nullptr, &container);
            arc->kind = kArcTie;
            arc->bowl = 1;
            arc->apex = RECT{left + 3, 320, right - 3, 325};
            arc->leftEnd = POINT{left, 315};
            arc->rightEnd = POINT{right, 315};
            arc->UpdateExtent();
            container.Spans().Arcs().push_back(std::move(arc));
        }
        auto hairpin = std::make_unique<CArcheInfo>(nullptr, &container);
        hairpin->kind = kHairpinCrescendo;
        hairpin->apex = RECT{600, 360, 1100, 380};
        container.Spans().Arcs().push_back(std::move(hairpin));
    }

    void Emit() { container.EmitAll(*builder, 0); }

    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CLocContainer container{nullptr, nullptr};
    std::vector<CNoteChunk*> heads;
};

TEST(RecognitionPalette, ConcurrentPageEmissionsLeaveTheModeWordAlone) {
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.NewSettingSet();
    settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    const std::uint32_t word = MODE_SELECT | MODE_AUTO_SPACING | MODE_HIDDEN_SYMBOLS;
    PaletteScope palette(word);

    constexpr int kPages = 8;
    std::vector<std::unique_ptr<PageEmission>> pages;
    for (int i = 0; i < kPages; ++i) pages.push_back(std::make_unique<PageEmission>());
    std::atomic<int> running{kPages};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < kPages; ++i)
        workers.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            pages[std::size_t(i)]->Emit();
            --running;
        });
    go = true;
    // the user interface's view of the word while the pages go in
    int changed = 0;
    while (running > 0) changed += g_paletteSet.GetModeFlags() != word;
    for (std::thread& t : workers) t.join();

    EXPECT_EQ(changed, 0);
    EXPECT_EQ(g_paletteSet.GetModeFlags(), word);
    for (const auto& page : pages) {
        // every page made the same: a tie, a slur and a hairpin, its builder's mode as before
        const auto& arcs = page->container.Spans().Arcs();
        ASSERT_EQ(arcs.size(), 3u);
        EXPECT_EQ(arcs[0]->emitted, kArcTie);
        EXPECT_EQ(arcs[1]->emitted, kArcSlur);
        EXPECT_EQ(arcs[2]->emitted, 1);
        EXPECT_NE(page->heads[0]->GetTieOut(), nullptr);
        EXPECT_EQ(page->heads[2]->GetTieOut(), nullptr);
        EXPECT_EQ(page->builder->GetModeFlags(), 0u);
    }
}

}  // namespace recognition_palette_test
