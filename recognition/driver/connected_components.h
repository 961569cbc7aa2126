#pragma once
// Labelling of the 8-connected components of a bilevel image (a set bit is ink).
#include <vector>

#include "recognition/driver/component_record.h"

class CImage;

// The components of IMAGE in the order a scan row by row from the top, each left to right,
// meets them, each with its box, its own image and its area. Clears every ink pixel of IMAGE.
std::vector<CComponentRecord> LabelConnectedComponents(CImage& image);
