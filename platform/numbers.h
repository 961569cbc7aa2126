#pragma once
// Number parsing with the C library's rules and Windows sizes, independent of the locale:
// leading blanks (space, \t, \n, \v, \f, \r) and a sign are allowed, conversion stops at the
// first other character ("12abc" gives 12), text without digits gives 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ly {

struct IntParse {
    std::int32_t value = 0;  // clamped to the 32-bit range on overflow
    size_t end = 0;          // index after the last character used; 0 when there were no digits
    bool overflow = false;
    bool HasDigits() const { return end > 0; }
};

// strtol with a 32-bit long. RADIX 2..36, or 0 to take it from the text ("0x" hex, "0" octal);
// radix 16 also accepts a "0x" prefix. Another radix converts nothing.
IntParse StrToL(std::string_view text, int radix = 10);

// strtoul with a 32-bit unsigned long: a '-' sign negates modulo 2^32; overflow gives
// 0xFFFFFFFF. END (when given) receives the index after the last character used.
std::uint32_t StrToUL(std::string_view text, int radix = 10, size_t* end = nullptr);

// atoi: decimal, clamped to the int range.
int AtoI(std::string_view text);

// strtod with '.' as the decimal point whatever the locale; END as for StrToUL.
double StrToD(std::string_view text, size_t* end = nullptr);
inline double AtoF(std::string_view text) { return StrToD(text); }

// Reads decimal integers separated by SEP the way sscanf reads "%d<sep>%d<sep>%d": blanks are
// skipped before each number, a separator must follow the previous number directly, and reading
// stops at the first mismatch. Returns how many of OUT were filled; the rest keep their values.
int ScanInts(std::string_view text, char sep, std::span<int> out);

// V held to the 32-bit range (sums of positions and lengths that come from files).
constexpr std::int32_t ClampToInt32(std::int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : std::int32_t(v);
}

}  // namespace ly
