/*
 * Writes, reads and joins lyric syllables.
 */
#include "score/lyric_syllable.h"

#include "records/recordstream.h"

void LyricSyllable::Write(RecordWriter& writer) const {
    if (empty) {
        writer.WriteBE(1, 1);
        return;
    }
    writer.WriteBE(0, 1);
    writer.WriteBE(verse, 1);
    writer.WriteBE(std::uint8_t(separator), 1);
    writer.WriteStdString(text);
}

void LyricSyllable::Read(RecordReader& reader) {
    if (reader.ReadU8() != 0) {
        empty = true;
        return;
    }
    verse = reader.ReadU8();
    separator = char(reader.ReadU8());
    reader.ReadStdString(text);
    // A record marked as filled but with no text still ends up empty.
    empty = text.empty();
}

bool LyricSyllable::Append(const LyricSyllable& other) {
    if (empty && other.empty) return false;
    if (other.empty) return true;
    if (empty) {
        *this = other;
        return true;
    }
    text += other.text;
    // The joined syllable ends as the second one did: "glo" with '-' and "ria" with ' ' give
    // "gloria" with ' '.
    separator = other.separator;
    return true;
}
