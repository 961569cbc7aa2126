#pragma once
// The stems of one stave with the stave's parameters. The stem stage fills this in; until then a
// table holds no stem.
#include <cstdint>

#include "platform/geometry.h"
#include "recognition/driver/rect16.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/symbols/loc_exc.h"

class CLocStemTable {
public:
    static constexpr int kStems = 256;

    explicit CLocStemTable(const ILocOwner* owner) : owner_(owner) {}

    // Stem I; throws CLocExc_BadNumStem when there is none.
    CLocStem& GetStem(int i) { throw new CLocExc_BadNumStem(i); }
    bool AnyStemHits(const RECT& /*rect*/) const { return false; }
    // A stem record for every rectangle of the stave's candidate list.
    void SetStave(std::int16_t** /*trackBuffers*/, const Rect16* /*candidates*/, int /*count*/) {}
    void TraceAllStemEnds() {}

    int Count() const { return 0; }
    CStaveParams& Params() { return params_; }

private:
    const ILocOwner* owner_;
    CStaveParams params_;
};
