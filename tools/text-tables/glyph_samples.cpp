/*
 * Turns text into the numbers a glyph recogniser works on: text is rasterised in one font file,
 * cut down to the box of its ink as a two-level image, and that image is measured as 183 features.
 * The font list and the two size lists supply what to draw with. The steps share no state, so a
 * caller chains them itself and must check the drawn image for null before measuring it.
 */
#include "glyph_samples.h"

#include <algorithm>
#include <filesystem>

#include "platform/text_raster.h"
#include "recognition/text/glyph_features.h"
#include "recognition/text/normalized_picture_interface.h"

namespace tt {

std::vector<Font> Fonts() {
    const std::string lib = "/usr/share/fonts/truetype/liberation/", dv = "/usr/share/fonts/truetype/dejavu/",
                      urw = "/usr/share/fonts/opentype/urw-base35/",
                      ff = "/usr/share/fonts/opentype/freefont/";
    // The first flag is true for the italic and oblique faces, the second for the FreeFont ones.
    const std::vector<Font> all = {
        {lib + "LiberationSerif-Regular.ttf", false, false},
        {lib + "LiberationSerif-Bold.ttf", false, false},
        {lib + "LiberationSerif-Italic.ttf", true, false},
        {lib + "LiberationSerif-BoldItalic.ttf", true, false},
        {lib + "LiberationSans-Regular.ttf", false, false},
        {lib + "LiberationSans-Bold.ttf", false, false},
        {lib + "LiberationSans-Italic.ttf", true, false},
        {dv + "DejaVuSerif.ttf", false, false},
        {dv + "DejaVuSerif-Bold.ttf", false, false},
        {dv + "DejaVuSerif-Italic.ttf", true, false},
        {dv + "DejaVuSans.ttf", false, false},
        {dv + "DejaVuSans-Bold.ttf", false, false},
        {dv + "DejaVuSans-Oblique.ttf", true, false},
        {urw + "NimbusRoman-Regular.otf", false, false},
        {urw + "NimbusRoman-Bold.otf", false, false},
        {urw + "NimbusRoman-Italic.otf", true, false},
        {urw + "NimbusSans-Regular.otf", false, false},
        {urw + "NimbusSans-Italic.otf", true, false},
        {urw + "C059-Roman.otf", false, false},
        {urw + "C059-Bold.otf", false, false},
        {urw + "C059-Italic.otf", true, false},
        {urw + "P052-Roman.otf", false, false},
        {urw + "P052-Bold.otf", false, false},
        {urw + "P052-Italic.otf", true, false},
        {ff + "FreeSerif.otf", false, true},
        {ff + "FreeSerifBold.otf", false, true},
        {ff + "FreeSerifItalic.otf", true, true},
        {ff + "FreeSans.otf", false, true},
        {ff + "FreeSansOblique.otf", true, true},
    };
    std::vector<Font> found;
    // Fonts not installed here are dropped silently, so the result varies by machine and can be
    // empty.
    for (const Font& f : all)
        if (std::filesystem::exists(f.file)) found.push_back(f);
    return found;
}

const std::vector<double>& TrainSizes() {
    static const std::vector<double> sizes = {33, 42, 58, 75, 100};
    return sizes;
}

// Neither size occurs in TrainSizes, though both lie within its range, so measuring uses sizes not
// trained on.
const std::vector<double>& MeasureSizes() {
    static const std::vector<double> sizes = {50, 67};
    return sizes;
}

std::unique_ptr<CImage> DrawGlyph(const std::string& fontFile, double em, const std::string& text,
                                  double shift) {
    const ly::GreyPicture p = ly::RasterizeText(fontFile, em, text, 4, shift);
    // The box starts inside out, so the first ink pixel sets all four sides; right stays -1 if
    // there is no ink.
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) >= kInkLevel) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return nullptr;
    // Both ends are inclusive, hence the + 1: ink in columns 3 to 7 gives a width of 5.
    auto image = std::make_unique<CImage>(right - left + 1, bottom - top + 1);
    // The same threshold as for the box, so each border row and column holds ink.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) image->SetPixel(x - left, y - top, p.At(x, y) >= kInkLevel);
    return image;
}

std::array<double, 183> FeaturesOf(const CImage& image) {
    CNormalizedPictureInterface picture;
    // The picture gets the image by address, and the features get the picture the same way, so
    // both must outlive Extract.
    picture.SetImage(&image);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Bind();
    CVector v(183);
    features.Extract(183, &v, nullptr, nullptr);
    std::array<double, 183> f;
    for (int k = 0; k < 183; ++k) f[k] = v.Get(k);
    return f;
}

}  // namespace tt
