#pragma once
// The column-count threshold of a stave record (the usual ink of one column across its five
// staff lines, about five line thicknesses): what the rest recogniser and the recognised-symbol
// mask take as the stave's line measure.
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"

// STAVE's threshold: the record's own when the barline stage has written it, else the most common
// ink count of the columns between its first and last traced column over the height of its lines
// (0 for a stave without columns or outside the page).
int StaveColumnThreshold(const CRleImage& rle, const StaveRecord& stave);
// Writes the measured threshold into every record of LIST that has none yet.
void FillStaveColumnThresholds(const CRleImage& rle, StaveList* list);
