#pragma once
// The 183 features of a glyph seen through a normalised picture: its aspect, stroke-direction
// measures, direction shares per band, zone densities, run counts and edge and ink profiles.
#include "recognition/text/feature_vector.h"
#include "recognition/text/glyph_profiles.h"
#include "recognition/text/normalized_picture_interface.h"
#include "recognition/text/stroke_direction_map.h"
#include "recognition/text/zone_density_grid.h"

class CGlyphFeatures {
public:
    static constexpr int kFeatureCount = 183;

    CGlyphFeatures() = default;
    CGlyphFeatures(const CGlyphFeatures&) = delete;
    CGlyphFeatures& operator=(const CGlyphFeatures&) = delete;

    void SetPicture(CNormalizedPictureInterface* picture) { picture_ = picture; }
    CNormalizedPictureInterface* GetPicture() const { return picture_; }
    // Builds every profile and map from the picture in normalised mode.
    void Bind();
    // The first min(COUNT, 183) features into FEATURES, and the glyph's raw width and height.
    void Extract(int count, CVector* features, int* width, int* height);

private:
    CNormalizedPictureInterface* picture_ = nullptr;
    CInkProfile columnInk_;
    CInkProfile rowInk_;
    CEdgeProfile top_;
    CEdgeProfile bottom_;
    CEdgeProfile left_;
    CEdgeProfile right_;
    CStrokeDirectionMap directions_;
    CRunCountProfile rowRuns_;
    CRunCountProfile columnRuns_;
    CZoneDensityGrid zones_;
    [[maybe_unused]] int counters_[8] = {};  // kept zero, read by no feature
    int gridSize_ = 4;
    int featureCount_ = kFeatureCount;
};
