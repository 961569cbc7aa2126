#pragma once
// A score document for tests and fuzz targets: an object-id counter and nothing else.
#include <cstdint>

#include "score/scoredocument.h"

namespace lytest {

struct ScoreDocument : ly::IScoreDocument {
    std::uint32_t counter = 0;
    std::uint32_t* GetIdCounter() override { return &counter; }
    ly::IPathObject* GetEditScore() override { return nullptr; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
};

}  // namespace lytest
