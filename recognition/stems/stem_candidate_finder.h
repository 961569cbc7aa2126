#pragma once
// The stem candidates of a stave. The stem stage fills this in; until then it finds none.
#include "recognition/driver/rect16.h"

class CStemCandidateFinder {
public:
    void SetStave(int stave) { stave_ = stave; }
    void Clear() {}
    int Count() const { return 0; }
    const Rect16* Candidates() const { return nullptr; }
    int StaveIndex() const { return stave_; }

private:
    int stave_ = 0;
};
