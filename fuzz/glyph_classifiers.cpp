// The glyph classifiers' table file: a file that passes the layout check is written back to the
// same bytes, and classifiers made from its tables answer with their own labels for a few
// pictures; any other file is refused with a message and leaves the tables as they were.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "recognition/symbols/glyph_classifier.h"
#include "recognition/symbols/glyph_classifier_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GlyphClassifierTables tables;
    std::string error;
    if (!ReadGlyphClassifierTables({data, size}, &tables, &error)) {
        lyfuzz::Check(!error.empty(), "a refused file without a message");
        lyfuzz::Check(!tables.loaded, "a refused file changed the tables");
        return 0;
    }
    lyfuzz::Check(tables.loaded, "a read file is not marked loaded");
    const std::vector<std::uint8_t> again = WriteGlyphClassifierTables(tables);
    lyfuzz::Check(again.size() == size && std::equal(again.begin(), again.end(), data),
                  "the tables written back differ from the file");
    // a bar, a ring and a one-pixel picture
    CImage bar(6, 30), ring(20, 22), dot(1, 1);
    bar.Fill(1);
    dot.Fill(1);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 20; ++x) ring.SetPixel(x, y, x < 3 || x > 16 || y < 3 || y > 18);
    for (const CImage* image : {&bar, &ring, &dot}) {
        CGraceNoteClassifier grace(tables.grace);
        const char g = grace.Classify(*image);
        lyfuzz::Check(std::strchr("012 ", g) != nullptr, "a grace answer outside its labels");
        CJumpSignClassifier jump(tables.jump);
        const char j = jump.Classify(*image);
        lyfuzz::Check(std::strchr("CS0", j) != nullptr, "a jump answer outside its labels");
    }
    return 0;
}
