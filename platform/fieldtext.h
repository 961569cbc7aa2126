#pragma once
// Text of fixed-size fields: UTF-8 in memory, Windows-1252 in files.
#include <cstdint>
#include <string>
#include <string_view>

namespace ly::fieldtext {

// TEXT cut to at most MAX bytes without splitting a UTF-8 character.
std::string_view FitUtf8(std::string_view text, std::size_t max);

// Stores UTF8 (up to its first NUL) into the field DST of CAP bytes, cut to fit, NUL-padded.
void SetField(char* dst, std::size_t cap, std::string_view utf8);

// The text of a NUL-terminated field of CAP bytes.
std::string_view FieldText(const char* field, std::size_t cap);

// Stores Windows-1252 RAW (up to its first NUL, at most CAP - 1 bytes) into the field.
void SetFieldFromFile(char* dst, std::size_t cap, std::string_view raw);

// The Windows-1252 form of UTF8, at most MAX bytes.
std::string ToFile(std::string_view utf8, std::size_t max);

}  // namespace ly::fieldtext
