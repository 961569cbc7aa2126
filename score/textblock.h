#pragma once
// A block of text lines with the index of one of the score's text styles: the text of a text
// symbol, and the one-line blocks made on the fly for titles, staff names and lyrics.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TextBlock {
    // Lines of UTF-8 text; one empty line after construction.
    std::vector<std::string> lines{std::string()};
    // Index into the score's text-style table.
    std::int32_t styleIndex = 0;

    TextBlock() = default;

    // One given line in the given style.
    void Init(std::string line, std::int32_t style) {
        lines.assign(1, std::move(line));
        styleIndex = style;
    }
};
