// The text reader's table file: a file that passes the layout check is written back to the same
// bytes, and a reader with its tables reads a few glyphs without fault; any other file is
// refused with a message and leaves the tables as they were.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "recognition/driver/image.h"
#include "recognition/text/text_reader.h"
#include "recognition/text/text_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextReaderTables tables;
    std::string error;
    if (!ReadTextTables({data, size}, &tables, &error)) {
        lyfuzz::Check(!error.empty(), "a refused file without a message");
        lyfuzz::Check(!tables.loaded, "a refused file changed the tables");
        return 0;
    }
    lyfuzz::Check(tables.loaded, "a read file is not marked loaded");
    const std::vector<std::uint8_t> again = WriteTextTables(tables);
    lyfuzz::Check(again.size() == size && std::equal(again.begin(), again.end(), data),
                  "the tables written back differ from the file");
    CTextReader reader(tables);
    CTextChar scratch;
    // a bar, a ring and two blocks touching at a corner
    CImage bar(8, 24), ring(20, 22), blocks(40, 20);
    bar.Fill(1);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 20; ++x) ring.SetPixel(x, y, x < 3 || x > 16 || y < 3 || y > 18);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) blocks.SetPixel(x, y, (x < 20) == (y < 10));
    reader.ReadComponent(&bar, 0, 0, 7, 23, &scratch);
    reader.ReadComponent(&ring, 10, 0, 29, 21, &scratch);
    reader.ReadComponent(&blocks, 40, 0, 79, 19, &scratch);
    for (const CTextChar& c : reader.Chars()) lyfuzz::Check(c.left <= c.right, "a character box turned over");
    reader.BuildLinesAndWords();
    return 0;
}
