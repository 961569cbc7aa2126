#pragma once
// What the symbol stages know about one stave. The stem stage fills this in; until then it keeps
// what it was set up with.
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"

class CStaveParams {
public:
    // Takes STAVE of the page PAGE with the initial filled and hollow head widths A and B.
    void Setup(const StaveRecord* stave, const PageImageDesc* page, int a, int b) {
        stave_ = stave;
        page_ = page;
        a_ = a;
        b_ = b;
    }

private:
    const StaveRecord* stave_ = nullptr;
    const PageImageDesc* page_ = nullptr;
    int a_ = 0, b_ = 0;
};
