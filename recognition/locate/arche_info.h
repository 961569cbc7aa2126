#pragma once
// One slur, tie or hairpin the span stage found on a page: where its apex and ends lie, which way
// it bows, its two straight edges (hairpins), and whether it reached the score.
#include <cstdint>

#include "platform/geometry.h"

class CLocContainer;
class CRleImage;
class CScoreBuilder;
class CStaveParams;

// The kinds, numbered as the editing tools of these symbols.
inline constexpr std::int32_t kArcTie = 16414;
inline constexpr std::int32_t kArcSlur = 16436;
inline constexpr std::int32_t kHairpinCrescendo = 16504;    // point at the left, first tracer
inline constexpr std::int32_t kHairpinDecrescendo = 16505;  // point at the right, second tracer

struct ArcEdge {
    POINT first{};
    POINT second{};
    double length = 0;
};

class CArcheInfo {
public:
    CArcheInfo(const CRleImage* page, CLocContainer* container) : page(page), container(container) {}
    virtual ~CArcheInfo() = default;

    // The edge's y at X, interpolated from its second point (that point's y when both xs agree).
    int EdgeAYAt(int x) const;
    int EdgeBYAt(int x) const;
    // The extent box again from the ends and the apex box (after an end moved).
    void UpdateExtent();
    // Equal apex boxes, kinds and staves.
    bool SameAs(const CArcheInfo& other) const;
    bool IsHairpin() const { return kind == kHairpinCrescendo || kind == kHairpinDecrescendo; }
    // One arc or hairpin into the score at BUILDER's cursor SLOT; the builder's result (for an
    // arc the kind made, 0 when nothing was made).
    int Emit(CScoreBuilder& builder, int slot, bool slurAllowed);

    // Hairpins: the wedge between the two edges is mostly empty (first tracer: scanned from the
    // open end at the right toward the point; the mirrored test for the second tracer).
    bool IsWedgeEmpty(const CStaveParams& params) const;
    // Puts the hairpin under the nearer of the staves around it (STAVE the one scanned, COUNT the
    // page's staves); false when it does not lie clear between them.
    bool AssignHairpinStave(const CStaveParams& params, int stave, int count);

    const CRleImage* page = nullptr;
    RECT apex{};
    std::int32_t stave = 0;
    std::int32_t kind = 0;
    ArcEdge edgeA;
    ArcEdge edgeB;
    std::int32_t emitted = 0;
    POINT leftEnd{};
    POINT rightEnd{};
    RECT extent{};
    std::int32_t bowl = 0;  // 1 when it sags (apex below its ends)
    CLocContainer* container = nullptr;
};
