/*
 * Edits the lines of a text block and stores them in records. Callers give positions in
 * characters, which are turned into byte offsets before a string is cut, so a split never falls
 * inside a well-formed UTF-8 character. Edits with a line number out of range do nothing.
 */
#include "score/textblock.h"

#include <algorithm>

#include "platform/encoding.h"
#include "records/recordstream.h"

namespace {

// Byte offset of character POSITION of LINE (the end for a position beyond it, 0 below 0).
std::size_t ByteOffset(const std::string& line, int position) {
    // DecodeUtf8 moves the offset past one character: in "éa", position 1 gives byte 2.
    std::size_t at = 0;
    for (int i = 0; i < position && at < line.size(); ++i) ly::DecodeUtf8(line, at);
    return at;
}

}  // namespace

void TextBlock::SetLine(std::string text, int n) {
    if (n >= 0 && std::size_t(n) < lines.size()) lines[std::size_t(n)] = std::move(text);
}

bool TextBlock::IsEmpty() const {
    for (const std::string& line : lines)
        if (!line.empty()) return false;
    return true;
}

void TextBlock::InsertLineBreak(int position, int n) {
    if (n < 0 || std::size_t(n) >= lines.size()) return;
    std::string& line = lines[std::size_t(n)];
    const std::size_t at = ByteOffset(line, position);
    std::string rest = line.substr(at);
    line.erase(at);
    // The insert can move all lines in memory, so the reference to the split line must not be used
    // after it.
    lines.insert(lines.begin() + n + 1, std::move(rest));
}

void TextBlock::JoinLines(int n) {
    if (n < 0 || std::size_t(n) + 1 >= lines.size()) return;
    lines[std::size_t(n)] += lines[std::size_t(n) + 1];
    lines.erase(lines.begin() + n + 1);
}

void TextBlock::Save(RecordWriter& writer) const {
    // Load reads both numbers back as unsigned 16-bit values, in this order.
    writer.WriteBE(std::uint32_t(styleIndex), 2);
    writer.WriteBE(std::uint32_t(lines.size()), 2);
    for (const std::string& line : lines) writer.WriteStdString(line);
}

void TextBlock::Load(RecordReader& reader) {
    styleIndex = reader.ReadU16();
    // With 10 bytes left, a stored count of 500 is cut to 5 lines.
    const std::uint16_t count = reader.ReadU16();
    // A count from a damaged record cannot make more lines than the record could hold.
    lines.assign(reader.HasError() ? 0 : std::min<std::size_t>(count, std::size_t(reader.Remaining() / 2)),
                 std::string());
    for (std::string& line : lines) reader.ReadStdString(line);
}
