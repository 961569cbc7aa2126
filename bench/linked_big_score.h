#pragma once
// The 38,400-note score in a document that links it to a MIDI document through the program's
// renderer, its measures' times computed.
#include <memory>

#include "bench/big_score.h"
#include "tests/performance/linked_score.h"

namespace bigscore {

struct LinkedGrid : lytest::ScoreGrid<perftest::Document> {
    LinkedGrid() : ScoreGrid(kStaves, kBars) { AddNotes(*this); }
};

struct LinkedBigScore : perftest::RendererScope {
    LinkedBigScore() {
        grid = std::make_unique<LinkedGrid>();
        for (int bar = 0; bar < kBars; ++bar)
            for (int staff = 0; staff < kStaves; ++staff) grid->Bar(bar)->GetMeasure(staff)->RecomputeTimes();
    }
    ScorePools pools;  // outlives the score: pieces hand their rectangles back to it
    std::unique_ptr<LinkedGrid> grid;
};

}  // namespace bigscore
