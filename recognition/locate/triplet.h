#pragma once
// A triplet mark the span stage found: a bracket (in two halves around its number), a slur-shaped
// mark with a 3 at its apex, or a three-stem beam with its 3.
#include <cstdint>

#include "platform/geometry.h"

class CLocContainer;
class CRleImage;
class CScoreBuilder;
class CSpanRecognizer;
class CStaveParams;

class CTriplet {
public:
    CTriplet(const CRleImage* page, CSpanRecognizer* spans, CLocContainer* container)
        : page(page), spans(spans), container(container) {}
    virtual ~CTriplet() = default;

    // Both halves found.
    bool IsComplete() const;
    void SetLeftHalf(const RECT& rect);
    void SetRightHalf(const RECT& rect);
    // Where the number is looked for between (or beside) the halves.
    RECT GapBox(int width) const;
    // Takes OTHER's opposite half when it fits; true when OTHER was absorbed.
    bool MergeHalf(CTriplet& other, const CStaveParams& params);
    void Emit(CScoreBuilder& builder, int slot) const;

    const CRleImage* page = nullptr;
    std::int32_t side = 0;  // -1 above the notes, 1 below, 0 not known
    std::int32_t stave = 0;
    RECT box{};
    RECT leftHalf{};
    RECT rightHalf{};
    CSpanRecognizer* spans = nullptr;
    CLocContainer* container = nullptr;
};
