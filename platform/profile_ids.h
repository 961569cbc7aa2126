#pragma once
// Profile values named by a string-table entry of three line-feed-separated parts: section,
// key and default text ("Settings\nWindowRect\n0").
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "platform/wintypes.h"

namespace ly {

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string defaultText;
};

// The default text of an entry as a number: digits are read from the right; a '-' ends the
// reading and negates what was read, any other character ends it as it is ("-12" is -12,
// "65796" is 65796, "" is 0).
int ParseProfileDefault(const std::string& text);

}  // namespace ly

// Section, key and default text of string ID, split at line feeds (missing parts empty); false
// when the string does not exist.
bool SplitProfileEntry(UINT id, ly::ProfileEntry& entry);

// The profile integer of the entry, with its default text as the default (0 for a missing
// string).
UINT GetProfileIntById(UINT id);
bool WriteProfileIntById(UINT id, int value);

// Copies at most SIZE bytes of the entry's binary value into BUFFER; false when there is none.
bool GetProfileBinaryById(UINT id, void* buffer, std::size_t size);
bool WriteProfileBinaryById(UINT id, const void* bytes, std::size_t length);

// A rectangle kept as 8 bytes: left, top, right, bottom as signed 16-bit numbers (little
// endian). False when the entry holds no value of 8 bytes or more.
bool GetProfileRectById(UINT id, RECT& rect);
// Writes the four values cut to 16 bits.
bool WriteProfileRectById(UINT id, const RECT& rect);
