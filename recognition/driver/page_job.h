#pragma once
// A page as a recognition worker takes it from the job list.
#include <cstdint>
#include <string>

class CRecogItem;
class CScoreBuilder;

namespace ly {
struct RasterImage;
}

// One page taken from the job list, as a worker recognises it.
struct RecogPageJob {
    std::string path;
    std::int32_t pageNumber = 0;
    // The prepared page (bilevel, ink set); its header holds the resolution.
    ly::RasterImage* image = nullptr;
    // 0 up to 11 inches, 1 up to 11.7, 2 up to 14, else 3.
    std::int16_t paperCode = 0;
    std::int16_t landscape = 0;
    double pageWidth = 0.0;
    double pageHeight = 0.0;
    std::int32_t mode = 4;
    std::int32_t recognizeText = 0;
    std::int32_t recognizeTuplets = 0;
    std::int32_t recognizeEndings = 0;
    std::int32_t deskewAllowed = 1;
    // Pixels along x per pixel of drift, set when the page asks to be turned straight.
    std::int32_t skew = 0;
    CRecogItem* item = nullptr;
    bool newPart = false;
    // The builder of the page's score.
    CScoreBuilder* builder = nullptr;
};
