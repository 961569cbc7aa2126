/*
 * Reads integers and floating-point numbers from text that needs no terminating zero, in the
 * manner of the C library's strtol family. The integer readers share one scanner that yields sign,
 * capped magnitude and end position; signed and unsigned conversion then apply their own ranges.
 * Integers out of range are clamped, and an end of 0 tells that no number was found.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cmath>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Above the highest radix, 36, so any other character ends a digit loop.
    return 99;
}

// The shared part of strtol/strtoul: magnitude (saturated above 2^32) and sign.
struct Raw {
    std::uint64_t magnitude = 0;
    bool negative = false;
    size_t end = 0;
};

Raw ParseRaw(std::string_view s, int radix) {
    Raw r;
    if (radix != 0 && (radix < 2 || radix > 36)) return r;
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
    // The prefix counts only with a hex digit behind it: "0xg" reads as 0 and ends after the zero.
    const bool hexPrefix =
        i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && DigitValue(s[i + 2]) < 16;
    if ((radix == 0 || radix == 16) && hexPrefix) {
        radix = 16;
        i += 2;
    } else if (radix == 0) {
        radix = i < s.size() && s[i] == '0' ? 8 : 10;
    }
    const size_t first = i;
    for (; i < s.size() && DigitValue(s[i]) < radix; ++i) {
        r.magnitude = r.magnitude * static_cast<unsigned>(radix) + static_cast<unsigned>(DigitValue(s[i]));
        // The cap still exceeds 32 bits, so callers see the overflow, and the cap times 36 fits in
        // 64 bits.
        if (r.magnitude > 0x1FFFFFFFFull) r.magnitude = 0x1FFFFFFFFull;  // saturate, keep reading digits
    }
    r.end = i > first ? i : 0;
    return r;
}

}  // namespace

ly::IntParse ly::StrToL(std::string_view text, int radix) {
    const Raw r = ParseRaw(text, radix);
    IntParse p;
    p.end = r.end;
    if (r.negative) {
        if (r.magnitude > 0x80000000ull) {
            p.overflow = true;
            p.value = INT32_MIN;
        } else {
            // Negated in 64 bits, since a magnitude of 0x80000000 has no positive int32
            // counterpart.
            p.value = static_cast<std::int32_t>(-static_cast<std::int64_t>(r.magnitude));
        }
    } else if (r.magnitude > 0x7FFFFFFFull) {
        p.overflow = true;
        p.value = INT32_MAX;
    } else {
        p.value = static_cast<std::int32_t>(r.magnitude);
    }
    return p;
}

std::uint32_t ly::StrToUL(std::string_view text, int radix, size_t* end) {
    const Raw r = ParseRaw(text, radix);
    if (end) *end = r.end;
    // Tested before the sign is applied: "-1" passes and wraps to 0xFFFFFFFF, while "-4294967296"
    // gives the same value by overflow.
    if (r.magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const auto v = static_cast<std::uint32_t>(r.magnitude);
    return r.negative ? static_cast<std::uint32_t>(0u - v) : v;
}

int ly::AtoI(std::string_view text) { return StrToL(text, 10).value; }

double ly::StrToD(std::string_view text, size_t* end) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    const char* begin = text.data() + i;
    const auto [ptr, ec] =
        std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (ptr == begin) {  // no number (from_chars takes neither a sign nor a blank here)
        if (end) *end = 0;
        return 0;
    }
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves VALUE unchanged; like strtod answer HUGE_VAL or 0.
        const std::string_view used(begin, static_cast<size_t>(ptr - begin));
        const size_t e = used.find_first_of("eE");
        // The exponent's sign tells underflow from overflow: "1e-400" gives 0, "1e400" gives
        // HUGE_VAL.
        const bool tiny = e != std::string_view::npos && e + 1 < used.size() && used[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    if (end) *end = static_cast<size_t>(ptr - text.data());
    return negative ? -value : value;
}

// With ',' as separator, blanks may precede a number but not the separator: "3, 4;5" stores 3 and
// 4, stops at ';' and returns 2. Later elements of OUT keep their values.
int ly::ScanInts(std::string_view text, char sep, std::span<int> out) {
    size_t pos = 0;
    int filled = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != sep) break;
            ++pos;
        }
        const IntParse p = StrToL(text.substr(pos), 10);
        if (!p.HasDigits()) break;
        out[k] = p.value;
        pos += p.end;
        ++filled;
    }
    return filled;
}
