#pragma once
// A score of one part whose grid holds a number of normal staves and default-width bars, built in
// memory for a document type with an object-id counter and a score pointer.
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace lytest {

template <class Document>
struct ScoreGrid {
    ScoreGrid(int staves, int bars) {
        doc.score = &score;
        score.SetDocument(&doc);
        part = new CPart(++doc.counter);
        score.AddPart(part);
        part->InitEmpty(&score);
        grid = part->GetGrid();
        for (int s = 0; s < staves; ++s) grid->AddStaff(0, CStaff::kNormal, s);
        for (int b = 0; b < bars; ++b)
            grid->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    }
    CSystem* Bar(int i) const { return grid->GetSystem(i); }
    CStaff* Staff(int i) const { return grid->GetStaff(i); }

    Document doc;
    CScore score;
    CPart* part = nullptr;
    CSystemManager* grid = nullptr;
};

}  // namespace lytest
