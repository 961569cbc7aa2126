#pragma once
// What the symbol stages know about one stave: its record, the page size, the stave height, the
// running estimates of the filled and hollow note-head widths and of the beam thickness (refined
// as heads and beams are measured), the slope of its top line and its eleven track buffers.
#include <cstdint>

#include "platform/geometry.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"

// Program setting: beams are printed heavy (the beam thickness starts 13/10 as thick).
inline constexpr std::int32_t kHeavyBeamsSetting = 521;

class CStaveParams {
public:
    static constexpr int kTrackBuffers = 11;

    // A running mean over every sample, the first value included.
    struct Mean {
        std::int32_t value = 0;
        std::int32_t count = 0;
        std::int32_t total = 0;
    };

    CStaveParams() { Reset(); }

    void Reset();
    // Takes STAVE of the page PAGE with the initial filled and hollow head widths A and B.
    // Raises CLocExc_BadStaveParamsCut, changing nothing, when STAVE is missing or has fewer
    // than two columns.
    void Setup(const StaveRecord* stave, const PageImageDesc* page, int a, int b);

    int AddFilledHeadWidth(int sample);
    int AddHollowHeadWidth(int sample);
    // A beam-thickness sample of RANK (the number of stacked lines measured): weight 4 - RANK.
    int AddWeightedSample(int sample, int rank);
    void SetTrackValue(int value);

    // RECT with each side kept inside the page.
    RECT ClampToStave(RECT* rect) const;
    // The y of the top line at X: line 1 at the first column, followed along the slope (0
    // without a record). The bottom line lies the stave height below it.
    int TopLineAt(int x) const;
    // The stave's end x and the y of its top line at its last column.
    void GetEndPoint(int* x, int* y) const;
    void SetTrackBuffers(std::int16_t** buffers) { trackBuffers = buffers; }
    std::int16_t* GetTrackBuffer(int index) const;

    bool IsSetUp() const { return setUp != 0; }
    int Height() const { return height; }
    int FilledWidth() const { return filled.value; }
    int HollowWidth() const { return hollow.value; }
    int BeamThickness() const { return beam.value; }
    int ImageWidth() const { return page ? page->width : 0; }
    int ImageHeight() const { return page ? page->height : 0; }

    std::int32_t setUp = 0;
    const StaveRecord* stave = nullptr;
    const PageImageDesc* page = nullptr;
    std::int32_t height = 0;  // H: bottom line minus top line at the middle column
    Mean filled;
    Mean hollow;
    Mean beam;  // value, weight total, weighted total
    std::int16_t** trackBuffers = nullptr;
    double slope = 0;
};
