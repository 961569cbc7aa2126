#pragma once
// One syllable of one verse under a slice, with its record form inside the slice's record.
#include <cstdint>
#include <string>

class RecordReader;
class RecordWriter;

struct LyricSyllable {
    std::string text;
    // What follows: ' ' the end of a word, '-' a hyphen to the next syllable, '_' an extender.
    char separator = ' ';
    // Width of the text in the lyric style (0 for "_" and "-"), set by the slice's measuring.
    std::int32_t width = 0;
    std::uint8_t verse = 0;
    bool empty = true;

    LyricSyllable() = default;
    LyricSyllable(std::string text, char separator, int verse)
        : text(std::move(text)),
          separator(separator),
          verse(std::uint8_t(verse)),
          empty(this->text.empty()) {}

    // An empty syllable is the byte 1; any other is 0, verse, separator and the text.
    void Write(RecordWriter& writer) const;
    // A leading 1 sets only the empty flag.
    void Read(RecordReader& reader);
    // Joins a following syllable into this one; false when this one holds nothing afterwards.
    bool Append(const LyricSyllable& other);

    bool operator==(const LyricSyllable& o) const {
        return text == o.text && separator == o.separator && verse == o.verse && empty == o.empty;
    }
};
