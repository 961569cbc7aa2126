/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, one code point at a time. AppendUtf8 is
 * the single UTF-8 encoder and DecodeUtf8 the single decoder; the conversions, the validity check,
 * the prefix cut and the character count are loops over them. Those loops end because DecodeUtf8
 * moves pos on by at least one byte even when it fails. The functions share no changing state.
 */
#include "platform/encoding.h"

namespace {

// Indexed by byte - 0x80. Only 0x80 to 0x9F need a table, since the other bytes equal their code
// points.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsScalar(char32_t cp) { return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF); }

}  // namespace

char32_t ly::Cp1252ToCodePoint(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::uint8_t ly::CodePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    // U+20AC is found at index 0 and gives 0x80; U+0085 is not in the table and gives '?'.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    return '?';
}

void ly::AppendUtf8(std::string& out, char32_t cp) {
    if (!IsScalar(cp)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC splits into 2, 0x02 and 0x2C, giving the bytes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::int32_t ly::DecodeUtf8(std::string_view text, size_t& pos) {
    const auto at = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // pos must be below text.size(), because the lead byte is read unchecked.
    const std::uint8_t b0 = at(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    // min is the smallest value that needs this length, so the overlong C0 80, which decodes to 0,
    // is refused below.
    char32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    // The last byte needed is at pos + extra: a three-byte lead at 0 in a two-byte text gives 2 >=
    // 2 and fails before any read past the end.
    if (pos + extra >= text.size()) {
        ++pos;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t b = at(pos + k);
        if ((b & 0xC0) != 0x80) {
            // Only one byte is skipped, so a valid character right after the broken lead is still
            // decoded.
            ++pos;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || !IsScalar(cp)) {
        ++pos;
        return -1;
    }
    pos += extra + 1;
    return static_cast<std::int32_t>(cp);
}

std::string ly::Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<std::uint8_t>(c)));
    return out;
}

std::string ly::Utf8ToCp1252(std::string_view utf8, bool* lossy) {
    std::string out;
    out.reserve(utf8.size());
    bool lost = false;
    for (size_t pos = 0; pos < utf8.size();) {
        const std::int32_t cp = DecodeUtf8(utf8, pos);
        const std::uint8_t b = cp < 0 ? '?' : CodePointToCp1252(static_cast<char32_t>(cp));
        // A '?' already in the text is not a loss, hence the second test.
        if (b == '?' && cp != '?') lost = true;
        out += static_cast<char>(b);
    }
    if (lossy) *lossy = lost;
    return out;
}

bool ly::IsValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();)
        if (DecodeUtf8(text, pos) < 0) return false;
    return true;
}

std::u16string ly::Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const std::int32_t cp = DecodeUtf8(utf8, pos);
        if (cp < 0) {
            out += u'\xFFFD';
        } else if (cp >= 0x10000) {
            // U+1F600 gives v = 0xF600, split into D83D and DE00.
            const char32_t v = static_cast<char32_t>(cp) - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string ly::Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step of i below
            // passes over the second half.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

std::string_view ly::Utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = pos;
        DecodeUtf8(text, next);
        // With maxBytes 3, "a" followed by a three-byte character stops at pos 1, as the next end
        // would be 4.
        if (next > maxBytes) break;
        pos = next;
    }
    return text.substr(0, pos);
}

size_t ly::Utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) DecodeUtf8(text, pos);
    return count;
}

std::string ly::XmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Working byte by byte is enough, as the bytes of multi-byte UTF-8 characters are 0x80 or
    // above and match no case.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
