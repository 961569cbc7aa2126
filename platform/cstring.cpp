/*
 * Implements printf-style formatting, Latin case folding and the byte-indexed search, trim, edit
 * and buffer operations of CString. FormatArgs walks the format once, takes typed arguments in
 * order, narrows them to the size the format asks for, and hands snprintf a rebuilt specification
 * that matches the value it passes. The typed and the va_list route both switch the calling thread
 * to the C locale while they run. Searches turn a std::string position into an int, with -1 for no
 * match. Direct buffer access is a pair of calls: GetBuffer, write, then ReleaseBuffer.
 */
#include "platform/cstring.h"

#include "platform/encoding.h"

#include <locale.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kBlanks = " \t\n\r\f\v";
// Upper limit for widths and precisions. It also keeps the digit loops of FormatArgs in range:
// 65536 * 10 + 9 still fits an int.
constexpr int kMaxWidth = 1 << 16;

// Formats with the C locale ('.' decimal point) whatever locale the process has set.
class CLocaleScope {
public:
    CLocaleScope() {
        // Created once and kept for the life of the process, so formatting does not build a locale
        // on each call.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // uselocale changes only the calling thread and returns its previous locale, which the
        // destructor puts back. If newlocale failed, old_ stays null and neither step happens.
        if (c) old_ = uselocale(c);
    }
    ~CLocaleScope() {
        if (old_) uselocale(old_);
    }
    // A copy would restore the old locale a second time, possibly in the middle of another scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_ = nullptr;
};

// Size prefix of a conversion. None and L both narrow integers to 32 bits, while LL and Size keep
// all 64.
enum class Len { None, HH, H, L, LL, Size };

// Reads an argument as a signed integer whatever its kind, so a format that disagrees with its
// argument still has a defined result. A missing argument and text both give 0, and a large
// unsigned value keeps its bit pattern.
std::int64_t AsSigned(const ly::FormatArg* a) {
    if (!a) return 0;
    switch (a->kind) {
        case ly::FormatArg::Kind::Int:
            return a->i;
        case ly::FormatArg::Kind::UInt:
            return static_cast<std::int64_t>(a->u);
        case ly::FormatArg::Kind::Double:
            // Casting NaN, an infinity or an out-of-range double to an integer is undefined, so
            // these are handled before the cast. The limit 9.2e18 lies just below 2^63 (about
            // 9.223e18); values from there up become INT64_MAX.
            if (!std::isfinite(a->d)) return 0;
            if (a->d >= 9.2e18) return INT64_MAX;
            if (a->d <= -9.2e18) return INT64_MIN;
            return static_cast<std::int64_t>(a->d);
        case ly::FormatArg::Kind::Pointer:
            return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(a->ptr));
        case ly::FormatArg::Kind::Text:
            return 0;
    }
    return 0;
}

// Negative integers wrap, so -1 becomes 64 one bits and %x, after narrowing to 32 bits, prints
// ffffffff. Doubles go through AsSigned and share its limits.
std::uint64_t AsUnsigned(const ly::FormatArg* a) {
    if (a && a->kind == ly::FormatArg::Kind::UInt) return a->u;
    return static_cast<std::uint64_t>(AsSigned(a));
}

double AsDouble(const ly::FormatArg* a) {
    if (!a) return 0;
    switch (a->kind) {
        case ly::FormatArg::Kind::Int:
            return static_cast<double>(a->i);
        case ly::FormatArg::Kind::UInt:
            return static_cast<double>(a->u);
        case ly::FormatArg::Kind::Double:
            return a->d;
        default:
            return 0;
    }
}

// The caller must build spec so that its conversion matches T, for example "lld" with long long,
// because snprintf cannot check it.
template <class T>
void AppendPrintf(std::string& out, const std::string& spec, T value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) return;
    // n does not count the final NUL, hence the strict comparison: a result of 127 bytes fits the
    // stack buffer, one of 128 is formatted again into a vector of 129.
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Pads with spaces up to width, counted in bytes. With width 6, "abc" gets 3 spaces, in front or
// behind; a width of -1 (none given) or one no larger than the text adds nothing.
void AppendPadded(std::string& out, std::string_view text, int width, bool left) {
    const size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out.append(text);
    if (left) out.append(pad, ' ');
}

// Two-byte UTF-8 letters of Windows-1252 outside Latin-1: Š Œ Ž Ÿ and their lower cases.
struct CasePair {
    std::uint32_t upper, lower;
};
// These pairs do not lie 0x20 apart, so they need a table. 0xFF belongs here because its upper
// case, 0x178, is outside Latin-1.
constexpr CasePair kExtraCases[] = {{0x160, 0x161}, {0x152, 0x153}, {0x17D, 0x17E}, {0x178, 0xFF}};

std::uint32_t FoldCodePoint(std::uint32_t cp, bool toUpper) {
    if (toUpper) {
        if (cp >= 'a' && cp <= 'z') return cp - 0x20;
        // Latin-1 letters differ from their other case by 0x20: 0xE9 becomes 0xC9. 0xF7 is the
        // division sign and 0xD7, skipped in the other direction, the multiplication sign; neither
        // is a letter.
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
        for (const auto& c : kExtraCases)
            if (cp == c.lower) return c.upper;
    } else {
        if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
        for (const auto& c : kExtraCases)
            if (cp == c.upper) return c.lower;
    }
    return cp;
}

// Case-folds ASCII and the two-byte Latin letters; other bytes are copied unchanged.
std::string FoldCase(std::string_view s, bool toUpper) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(FoldCodePoint(b0, toUpper));
            ++i;
            continue;
        }
        // Accepts a lead byte 110xxxxx only when a continuation byte 10xxxxxx follows inside the
        // text. A cut-off sequence fails the test and is copied byte by byte.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // Joins 5 bits of the lead byte with 6 of the next: C3 A9 gives (3 << 6) | 0x29 =
            // 0xE9.
            const std::uint32_t cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            // A value below 0x80 in two bytes is an overlong form. It is left as it stands instead
            // of being re-encoded as ASCII.
            if (cp >= 0x80) {
                ly::AppendUtf8(out, FoldCodePoint(cp, toUpper));
                i += 2;
                continue;
            }
        }
        out += s[i];
        ++i;
    }
    return out;
}

// Reduces the result of std::string::compare, whose size is unspecified, to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// Each round of the loop copies a literal run or handles one conversion, parsed in the order
// flags, width, precision, size, letter. Integers are first narrowed as their size prefix demands
// and then always printed as long long, so "%5ld" reaches snprintf as "%5lld". A null format gives
// an empty result.
std::string ly::FormatArgs(const char* fmt, std::span<const FormatArg> args) {
    std::string out;
    if (!fmt) return out;
    const CLocaleScope cLocale;
    size_t next = 0;
    // Returns null once the arguments run out; the As... helpers turn that into 0 and %s into
    // empty text. Stars take their values first, so "%*.*f" uses up width, precision and number in
    // that order.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            if (!q) {
                out.append(p);
                break;
            }
            out.append(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p && std::strchr("-+ #0", *p)) flags += *p++;
        // -1 means that no width was given, and then none is written to spec.
        int width = -1;
        if (*p == '*') {
            ++p;
            std::int64_t w = AsSigned(take());
            // A negative star width means left alignment: -8 acts like the flag '-' with width 8.
            if (w < 0) {
                flags += '-';
                w = -w;
            }
            width = static_cast<int>(std::min<std::int64_t>(w, kMaxWidth));
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') width = std::min(width * 10 + (*p++ - '0'), kMaxWidth);
        }
        int prec = -1;
        if (*p == '.') {
            ++p;
            // A bare '.' counts as precision 0, as in printf. A negative star precision counts as
            // none given.
            prec = 0;
            if (*p == '*') {
                ++p;
                std::int64_t v = AsSigned(take());
                prec = v < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(v, kMaxWidth));
            } else {
                while (*p >= '0' && *p <= '9') prec = std::min(prec * 10 + (*p++ - '0'), kMaxWidth);
            }
        }
        Len len = Len::None;
        // Two-letter prefixes are tested before their one-letter forms, otherwise "hh" would be
        // read as 'h' with conversion 'h'. The same holds for "I64" and "I32" before a plain 'I'.
        // The checks stop at the first mismatch and so do not read beyond the final NUL.
        if (p[0] == 'h' && p[1] == 'h') {
            len = Len::HH;
            p += 2;
        } else if (*p == 'h') {
            len = Len::H;
            ++p;
        } else if (p[0] == 'l' && p[1] == 'l') {
            len = Len::LL;
            p += 2;
        } else if (*p == 'l' || *p == 'w') {
            len = Len::L;
            ++p;
        } else if (*p == 'L' || *p == 'q' || *p == 'j') {
            len = Len::LL;
            ++p;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            len = Len::LL;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            len = Len::None;
            p += 3;
        } else if (*p == 'I' || *p == 'z' || *p == 't') {
            len = Len::Size;
            ++p;
        }
        const char conv = *p;
        // The format ended inside a conversion; the unfinished part is printed as it stands, so
        // "50%" stays "50%".
        if (!conv) {
            out.append(start);
            break;
        }
        ++p;
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        const bool left = flags.find('-') != std::string::npos;
        const auto addPrecision = [&] {
            if (prec < 0) return;
            spec += '.';
            spec += std::to_string(prec);
        };
        switch (conv) {
            case 'd':
            case 'i': {
                std::int64_t v = AsSigned(take());
                // Drops the bits that the named type could not hold: with "hh", 300 becomes 44.
                switch (len) {
                    case Len::HH:
                        v = static_cast<signed char>(v);
                        break;
                    case Len::H:
                        v = static_cast<short>(v);
                        break;
                    case Len::None:
                    case Len::L:
                        v = static_cast<std::int32_t>(v);
                        break;
                    default:
                        break;
                }
                addPrecision();
                spec += "lld";
                AppendPrintf(out, spec, static_cast<long long>(v));
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                std::uint64_t v = AsUnsigned(take());
                switch (len) {
                    case Len::HH:
                        v = static_cast<unsigned char>(v);
                        break;
                    case Len::H:
                        v = static_cast<unsigned short>(v);
                        break;
                    case Len::None:
                    case Len::L:
                        v = static_cast<std::uint32_t>(v);
                        break;
                    default:
                        break;
                }
                addPrecision();
                spec += "ll";
                spec += conv;
                AppendPrintf(out, spec, static_cast<unsigned long long>(v));
                break;
            }
            case 'c':
            case 'C': {
                const std::int64_t v = AsSigned(take());
                std::string ch;
                // The wide forms take the value as a code point and write it as UTF-8; the mask
                // keeps its low 21 bits. The plain form writes a single raw byte.
                if (conv == 'C' || len == Len::L)
                    ly::AppendUtf8(ch, static_cast<char32_t>(v & 0x1FFFFF));
                else
                    ch += static_cast<char>(static_cast<unsigned char>(v));
                AppendPadded(out, ch, width, left);
                break;
            }
            case 's':
            case 'S': {
                const FormatArg* a = take();
                std::string_view text;
                // Only a null text or a null pointer prints "(null)". Numbers and non-null
                // pointers passed to %s leave the text empty, as no address is ever read as a
                // string.
                if (a && a->kind == FormatArg::Kind::Text)
                    text = a->nullText ? std::string_view("(null)") : a->text;
                else if (a && a->kind == FormatArg::Kind::Pointer && !a->ptr)
                    text = "(null)";
                if (prec >= 0) text = ly::Utf8Prefix(text, static_cast<size_t>(prec));
                AppendPadded(out, text, width, left);
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                const double v = AsDouble(take());
                addPrecision();
                spec += conv;
                AppendPrintf(out, spec, v);
                break;
            }
            case 'p': {
                const FormatArg* a = take();
                // An argument that is not a pointer prints as a null pointer, since its bits are
                // not an address.
                const void* v = a && a->kind == FormatArg::Kind::Pointer ? a->ptr : nullptr;
                spec += 'p';
                AppendPrintf(out, spec, v);
                break;
            }
            // The argument is still used up, so the conversions after it keep their own.
            case 'n':
                take();  // writes nothing anywhere
                break;
            // An unknown letter is copied together with its flags and sizes, and takes no argument
            // of its own.
            default:
                out.append(start, static_cast<size_t>(p - start));
                break;
        }
    }
    return out;
}

CString CString::Left(int count) const {
    if (count <= 0) return {};
    // substr cuts the count at the end of the text, so a count beyond the length returns all of
    // it.
    return CString(std::string_view(*this).substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // A negative start moves to 0 but count stays as given: Mid(-2, 3) of "hello" is "hel".
    if (first < 0) first = 0;
    if (count <= 0 || first >= GetLength()) return {};
    return CString(std::string_view(*this).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    if (count <= 0) return {};
    // Must come before the subtraction below, which would wrap around for a count larger than
    // size().
    if (count >= GetLength()) return *this;
    return CString(std::string_view(*this).substr(size() - static_cast<size_t>(count)));
}

// The run is measured on the C string, so it also ends at an embedded NUL. A null set matches
// nothing here, while SpanExcluding then returns the whole text.
CString CString::SpanIncluding(const char* set) const {
    if (!set) return {};
    return Left(static_cast<int>(std::strspn(c_str(), set)));
}

CString CString::SpanExcluding(const char* set) const {
    if (!set) return *this;
    return Left(static_cast<int>(std::strcspn(c_str(), set)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    const size_t at = find(ch, static_cast<size_t>(start));
    return at == npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    // Unlike the char version, start may equal the length, where an empty sub is still found:
    // Find("", 5) in "hello" gives 5.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const size_t at = find(sub, static_cast<size_t>(start));
    return at == npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    const size_t at = rfind(ch);
    return at == npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char* set) const {
    if (!set || !*set) return -1;
    const size_t at = find_first_of(set);
    return at == npos ? -1 : static_cast<int>(at);
}

int CString::Compare(const char* s) const { return Sign(str().compare(s ? s : "")); }

// Both sides are folded to lower case and then compared by bytes. That decides the order against
// signs between the two ASCII cases: '_' (0x5F) sorts before "A", which is compared as 0x61.
int CString::CompareNoCase(const char* s) const {
    return Sign(FoldCase(*this, false).compare(FoldCase(s ? s : "", false)));
}

CString& CString::MakeUpper() {
    assign(FoldCase(*this, true));
    return *this;
}

CString& CString::MakeLower() {
    assign(FoldCase(*this, false));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(begin(), end());
    return *this;
}

// The right end is cut first, which leaves fewer bytes for TrimLeft to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeft(kBlanks); }
CString& CString::TrimRight() { return TrimRight(kBlanks); }
CString& CString::TrimLeft(char ch) {
    const char set[2] = {ch, 0};
    // A NUL cannot be a member of a C-string set, so trimming it leaves the text unchanged.
    return ch ? TrimLeft(set) : *this;
}
CString& CString::TrimRight(char ch) {
    const char set[2] = {ch, 0};
    return ch ? TrimRight(set) : *this;
}

CString& CString::TrimLeft(const char* set) {
    if (!set || !*set) return *this;
    const size_t at = find_first_not_of(set);
    // npos means that the whole text consists of bytes from set, and all of it goes.
    erase(0, at == npos ? size() : at);
    return *this;
}

CString& CString::TrimRight(const char* set) {
    if (!set || !*set) return *this;
    const size_t at = find_last_not_of(set);
    erase(at == npos ? 0 : at + 1);
    return *this;
}

int CString::Replace(char oldCh, char newCh) {
    int n = 0;
    for (char& c : *this) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

// The search goes on behind each match in the old text, so inserted text is not searched again:
// replacing "aa" by "b" in "aaa" gives "ba" and returns 1. A null newText deletes the matches.
int CString::Replace(const char* oldText, const char* newText) {
    if (!oldText || !*oldText) return 0;
    const std::string_view from(oldText), to(newText ? newText : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (size_t at; (at = find(from, pos)) != npos; pos = at + from.size()) {
        out.append(*this, pos, at - pos);
        out.append(to);
        ++n;
    }
    if (n == 0) return 0;
    out.append(*this, pos);
    // The text changes only here, so oldText and newText may point into this object while the loop
    // runs.
    assign(std::move(out));
    return n;
}

int CString::Remove(char ch) {
    const size_t before = size();
    erase(std::remove(begin(), end(), ch), end());
    return static_cast<int>(before - size());
}

int CString::Insert(int index, char ch) {
    index = std::clamp(index, 0, GetLength());
    insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    index = std::clamp(index, 0, GetLength());
    if (text) insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    // A negative index becomes 0 without shortening count. erase stops at the end of the text:
    // Delete(3, 10) on "hello" leaves "hel".
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// Callers begin with start at 0 and repeat until it is -1, not until the result is empty. For
// "a,,b" with "," the calls return "a" (start 2), "b" (start 5), then an empty text with start -1.
CString CString::Tokenize(const char* set, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return {};
    }
    if (!set || !*set) {
        CString rest = Mid(start);
        start = GetLength();
        return rest;
    }
    const size_t from = find_first_not_of(set, static_cast<size_t>(start));
    if (from == npos) {
        start = -1;
        return {};
    }
    size_t to = find_first_of(set, from);
    if (to == npos) to = size();
    // Skips the delimiter that ended the token. After a last token without one, start is length +
    // 1, which the first check of the next call catches.
    start = static_cast<int>(to) + 1;
    return CString(std::string_view(*this).substr(from, to - from));
}

// Grows the text with NUL bytes if needed and does not shrink it. The pointer is valid until the
// next change of length, and writes must stay within GetLength() bytes.
char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) resize(static_cast<size_t>(minLength));
    return data();
}

char* CString::GetBufferSetLength(int length) {
    resize(static_cast<size_t>(std::max(length, 0)));
    return data();
}

// With -1 the text ends at the first NUL: after GetBuffer(260) and writing "abc", the length drops
// from 260 to 3. A length beyond the current size is ignored.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        resize(std::strlen(c_str()));
    else if (static_cast<size_t>(newLength) < size())
        resize(static_cast<size_t>(newLength));
}

// The text is cleared before formatting, so neither fmt nor the arguments may point into this
// object.
void CString::FormatV(const char* fmt, va_list args) {
    clear();
    AppendFormatV(fmt, args);
}

void CString::AppendFormatV(const char* fmt, va_list args) {
    if (!fmt) return;
    const CLocaleScope cLocale;
    // Formatting consumes a va_list, so the measuring pass and the writing pass each get their own
    // copy.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    va_copy(copy, args);
    std::vsnprintf(buf.data(), buf.size(), fmt, copy);
    va_end(copy);
    append(buf.data(), static_cast<size_t>(n));
}

BOOL CString::LoadString(UINT id) {
    std::string text;
    if (!ly::LoadString(id, text)) return FALSE;
    assign(std::move(text));
    return TRUE;
}

// Makes one pass, so a "%2" inside an inserted argument stays as it is. With two arguments "2" and
// "5", "%1 of %3" becomes "2 of ?". A null entry inserts nothing, and '%' before anything but 1 to
// 9 is copied.
void AfxFormatStrings(CString& result, const char* fmt, const char* const* args, int count) {
    std::string out;
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            const int i = p[1] - '1';
            if (i < count && args) {
                if (args[i]) out += args[i];
            } else {
                out += '?';
            }
            ++p;
        } else {
            out += *p;
        }
    }
    // Assigned last, so fmt and args may point into result.
    result.assign(std::move(out));
}

void AfxFormatStrings(CString& result, UINT id, const char* const* args, int count) {
    std::string fmt;
    if (!ly::LoadString(id, fmt)) return;
    AfxFormatStrings(result, fmt.c_str(), args, count);
}

void AfxFormatString1(CString& result, UINT id, const char* arg1) {
    const char* args[] = {arg1};
    AfxFormatStrings(result, id, args, 1);
}

void AfxFormatString2(CString& result, UINT id, const char* arg1, const char* arg2) {
    const char* args[] = {arg1, arg2};
    AfxFormatStrings(result, id, args, 2);
}
