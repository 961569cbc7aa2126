/*
 * Keeps the measurements of one stave that Setup derives from its record: height, top-line slope
 * and three starting estimates. The Add methods then refine those estimates as running means. The
 * geometry queries read the stave and page pointers, which are borrowed, so both objects must
 * outlive their use here.
 */
#include "recognition/stems/stave_params.h"

#include <algorithm>

#include "operations/properties.h"
#include "recognition/symbols/loc_exc.h"

void CStaveParams::Reset() {
    setUp = 0;
    stave = nullptr;
    page = nullptr;
    trackBuffers = nullptr;
    filled = Mean{};
    hollow = Mean{};
    beam = Mean{};
}

void CStaveParams::Setup(const StaveRecord* s, const PageImageDesc* size, int a, int b) {
    if (!s || s->columnCount < 2) throw new CLocExc_BadStaveParamsCut;
    stave = s;
    page = size;
    setUp = 1;
    const StaveColumn& middle = s->columns[s->columnCount / 2];
    height = middle.y[4] - middle.y[0];

    // With height 80 and a columnThreshold of 8 or less, t is 8, the two terms are 5 and 10, and
    // the thickness is 8; the heavy setting makes it 10.
    const int t = std::max(s->columnThreshold, (height + 5) / 10);
    int thickness = ((t * 3 + 2) / 5 + (height + 4) / 8 + 2) / 2;
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    if (settings && settings->GetSettingBool(kHeavyBeamsSetting)) thickness = thickness * 13 / 10;
    beam = Mean{thickness, 1, thickness};

    filled = Mean{a, 1, a};
    hollow = Mean{b, 1, b};
    slope = 0;
    if (s->startX < s->endX)
        slope = double(s->Last().y[0] - s->columns[0].y[0]) / double(s->endX - s->startX);
}

int CStaveParams::TopLineAt(int x) const {
    if (!stave) return 0;
    return stave->columns[0].y[0] + static_cast<int>(double(x - stave->startX) * slope);
}

namespace {

int AddSample(CStaveParams::Mean* mean, int sample) {
    mean->total += sample;
    mean->count += 1;
    // Adding half the count rounds to nearest: a first value of 20 and a sample of 23 give (43 +
    // 1) / 2 = 22.
    mean->value = (mean->total + mean->count / 2) / mean->count;
    return mean->value;
}

}  // namespace

int CStaveParams::AddFilledHeadWidth(int sample) { return AddSample(&filled, sample); }
int CStaveParams::AddHollowHeadWidth(int sample) { return AddSample(&hollow, sample); }

int CStaveParams::AddWeightedSample(int sample, int rank) {
    const int weight = 4 - rank;
    // Rank 4 and above carries no weight and leaves the mean alone; rank 1 counts as three
    // samples.
    if (weight <= 0) return beam.value;
    beam.total += weight * sample;
    beam.count += weight;
    beam.value = (beam.total + beam.count / 2) / beam.count;
    return beam.value;
}

void CStaveParams::SetTrackValue(int value) { beam = Mean{value, 1, value}; }

RECT CStaveParams::ClampToStave(RECT* rect) const {
    const int w = ImageWidth(), h = ImageHeight();
    // The largest value is limit - 1, so a right side of 1000 on a page 1000 wide becomes 999;
    // without a page all sides become 0.
    auto clamp = [](LONG v, int limit) { return std::clamp<LONG>(v, 0, std::max(0, limit - 1)); };
    rect->left = clamp(rect->left, w);
    rect->right = clamp(rect->right, w);
    rect->top = clamp(rect->top, h);
    rect->bottom = clamp(rect->bottom, h);
    return *rect;
}

void CStaveParams::GetEndPoint(int* x, int* y) const {
    if (!stave || stave->columnCount < 2) throw new CLocExc_BadStaveParamsCut;
    *x = stave->endX;
    *y = stave->Last().y[0];
}

std::int16_t* CStaveParams::GetTrackBuffer(int index) const {
    if (!trackBuffers) throw new CLocExc_BadStaveParamsTrBuf;
    if (index < 0 || index >= kTrackBuffers) throw new CLocExc_BadStaveParamsTrBufNum(index);
    return trackBuffers[index];
}
