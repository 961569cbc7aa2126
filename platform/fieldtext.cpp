/*
 * Moves text between fixed-size, NUL-padded fields and strings, cutting it to fit and converting
 * between UTF-8 and Windows-1252.
 */
#include "platform/fieldtext.h"

#include <cstring>

#include "platform/encoding.h"

namespace ly::fieldtext {

std::string_view FitUtf8(std::string_view text, std::size_t max) { return ly::Utf8Prefix(text, max); }

void SetField(char* dst, std::size_t cap, std::string_view utf8) {
    std::memset(dst, 0, cap);
    // cap must be at least 1; keeping one byte back leaves the last one NUL.
    auto fit = FitUtf8(utf8.substr(0, utf8.find('\0')), cap - 1);
    std::memcpy(dst, fit.data(), fit.size());
}

std::string_view FieldText(const char* field, std::size_t cap) { return {field, strnlen(field, cap)}; }

void SetFieldFromFile(char* dst, std::size_t cap, std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    if (raw.size() > cap - 1) raw = raw.substr(0, cap - 1);
    // Conversion can lengthen the text, so SetField cuts it again.
    SetField(dst, cap, ly::Cp1252ToUtf8(raw));
}

std::string ToFile(std::string_view utf8, std::size_t max) {
    std::string raw = ly::Utf8ToCp1252(utf8.substr(0, utf8.find('\0')));
    if (raw.size() > max) raw.resize(max);
    return raw;
}

}  // namespace ly::fieldtext
