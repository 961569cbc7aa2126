/*
 * Turns a string-table id into a profile section, key and default text, then reads or writes the
 * value they name. Each by-id function first goes through SplitProfileEntry, directly or through a
 * helper, and gives 0 or false without touching the profile when the string does not exist.
 * Rectangles are packed into 8 bytes and take the binary path. Nothing is cached, so the string is
 * loaded again on every call.
 */
#include "platform/profile_ids.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/profile.h"
#include "platform/stringtable.h"

namespace ly {

// Works in unsigned arithmetic, so too many digits wrap instead of overflowing a signed int. "-12"
// adds 2 * 1, then 1 * 10, and the '-' negates 12.
int ParseProfileDefault(const std::string& text) {
    std::uint32_t value = 0;
    std::uint32_t place = 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '-') return static_cast<int>(0u - value);
        if (c < '0' || c > '9') break;
        value += static_cast<std::uint32_t>(c - '0') * place;
        place *= 10;
    }
    return static_cast<int>(value);
}

}  // namespace ly

bool SplitProfileEntry(UINT id, ly::ProfileEntry& entry) {
    std::optional<std::string> text = ly::LoadStringById(id);
    if (!text) return false;
    std::string* parts[] = {&entry.section, &entry.key, &entry.defaultText};
    std::size_t start = 0;
    for (std::string* part : parts) {
        if (start > text->size()) {
            part->clear();
            continue;
        }
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        *part = text->substr(start, end - start);
        // Without a further line feed this passes the text's size, which clears the remaining
        // parts: "A\nB" (size 3) ends with start 4 and an empty default text.
        start = end + 1;
    }
    return true;
}

UINT GetProfileIntById(UINT id) {
    ly::ProfileEntry e;
    if (!SplitProfileEntry(id, e)) return 0;
    return GetProfileInt(e.section.c_str(), e.key.c_str(), ly::ParseProfileDefault(e.defaultText));
}

bool WriteProfileIntById(UINT id, int value) {
    ly::ProfileEntry e;
    return SplitProfileEntry(id, e) && WriteProfileInt(e.section.c_str(), e.key.c_str(), value);
}

namespace {

bool ReadBinary(UINT id, std::vector<std::uint8_t>& bytes) {
    ly::ProfileEntry e;
    return SplitProfileEntry(id, e) && GetProfileBinary(e.section.c_str(), e.key.c_str(), bytes);
}

}  // namespace

bool GetProfileBinaryById(UINT id, void* buffer, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBinary(id, bytes)) return false;
    // A shorter value leaves the rest of the buffer unchanged, and the caller is not told the
    // length. A null buffer only asks whether the value exists.
    if (buffer) std::memcpy(buffer, bytes.data(), std::min(size, bytes.size()));
    return true;
}

bool WriteProfileBinaryById(UINT id, const void* bytes, std::size_t length) {
    ly::ProfileEntry e;
    return SplitProfileEntry(id, e) &&
           WriteProfileBinary(e.section.c_str(), e.key.c_str(), bytes, static_cast<unsigned>(length));
}

bool GetProfileRectById(UINT id, RECT& rect) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBinary(id, bytes) || bytes.size() < 8) return false;
    auto at = [&](int i) {
        // The signed 16-bit step restores negative coordinates: 65526 becomes -10.
        return static_cast<LONG>(static_cast<std::int16_t>(ly::LoadU16LE(&bytes[i * 2])));
    };
    rect = RECT{at(0), at(1), at(2), at(3)};
    return true;
}

bool WriteProfileRectById(UINT id, const RECT& rect) {
    std::uint8_t bytes[8];
    const LONG values[] = {rect.left, rect.top, rect.right, rect.bottom};
    // Only -32768 to 32767 survive the round trip; 40000 reads back as -25536.
    for (int i = 0; i < 4; ++i) ly::StoreU16LE(&bytes[i * 2], static_cast<std::uint16_t>(values[i]));
    return WriteProfileBinaryById(id, bytes, sizeof bytes);
}
