#pragma once
// A block of text lines with the index of one of the score's text styles: the text of a text
// symbol, and the one-line blocks made on the fly for titles, staff names and lyrics.
//
// Lines are UTF-8; character positions count characters (a malformed byte counts as one).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RecordReader;
class RecordWriter;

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
    // Replaces line N (nothing for a line that does not exist).
    void SetLine(std::string text, int n);
    // True when every line is empty (also when there are no lines).
    bool IsEmpty() const;
    // Splits line N after POSITION characters: the rest becomes a new line after it.
    void InsertLineBreak(int position, int n);
    // Line N takes line N + 1 after it, which goes; nothing unless N is below the last line.
    void JoinLines(int n);
    // Style index and line count (16 bits each), then each line as a string.
    void Save(RecordWriter& writer) const;
    // The list takes the stored count (new lines empty), then each line is read.
    void Load(RecordReader& reader);

    bool operator==(const TextBlock& o) const { return lines == o.lines && styleIndex == o.styleIndex; }
};
