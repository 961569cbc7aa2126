#pragma once
// CString: the program's text type, a std::string of UTF-8 bytes with the Windows members.
//
// A CString is a std::string (it derives from it and adds no data), so both pass where the
// other is expected. Every index and length is in bytes, not characters. Format follows
// printf with the Windows sizes (%ld and %lu are 32 bits) and takes its arguments type-safely:
// CString and std::string arguments may be passed to %s, and a missing argument prints as 0
// or an empty text instead of reading garbage.
#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/wintypes.h"

class CString;

namespace ly {

// One printf argument, converted from its C++ type.
struct FormatArg {
    enum class Kind { Int, UInt, Double, Text, Pointer };
    Kind kind = Kind::Int;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::string_view text;
    bool nullText = false;
    const void* ptr = nullptr;

    FormatArg(bool v) : kind(Kind::Int), i(v) {}
    FormatArg(char v) : kind(Kind::Int), i(v) {}
    FormatArg(signed char v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned char v) : kind(Kind::UInt), u(v) {}
    FormatArg(short v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned short v) : kind(Kind::UInt), u(v) {}
    FormatArg(int v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned v) : kind(Kind::UInt), u(v) {}
    FormatArg(long v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned long v) : kind(Kind::UInt), u(v) {}
    FormatArg(long long v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned long long v) : kind(Kind::UInt), u(v) {}
    FormatArg(float v) : kind(Kind::Double), d(v) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(long double v) : kind(Kind::Double), d(static_cast<double>(v)) {}
    FormatArg(const char* v)
        : kind(Kind::Text), text(v ? std::string_view(v) : std::string_view()), nullText(!v) {}
    FormatArg(char* v) : FormatArg(static_cast<const char*>(v)) {}
    FormatArg(const std::string& v) : kind(Kind::Text), text(v) {}
    FormatArg(std::string_view v) : kind(Kind::Text), text(v) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer) {}
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
    template <class T, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>, int> = 0>
    FormatArg(T* v) : kind(Kind::Pointer), ptr(v) {}
};

// printf over FMT with ARGS (see the header comment).
std::string FormatArgs(const char* fmt, std::span<const FormatArg> args);

// OUT = string ID of the built-in string table; false (OUT unchanged) when ID does not exist.
bool LoadString(UINT id, std::string& out);

}  // namespace ly

class CString : public std::string {
public:
    CString() = default;
    CString(const char* s) : std::string(s ? s : "") {}
    CString(const char* s, int length) : std::string(s ? s : "", s && length > 0 ? length : 0) {}
    CString(const std::string& s) : std::string(s) {}
    CString(std::string&& s) : std::string(std::move(s)) {}
    CString(std::string_view s) : std::string(s) {}
    CString(char ch, int repeat = 1) : std::string(repeat > 0 ? repeat : 0, ch) {}
    CString(const CString&) = default;
    CString(CString&&) = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) = default;
    CString& operator=(const char* s) {
        assign(s ? s : "");
        return *this;
    }
    CString& operator=(const std::string& s) {
        assign(s);
        return *this;
    }
    CString& operator=(std::string&& s) {
        std::string::operator=(std::move(s));
        return *this;
    }
    CString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    CString& operator=(char ch) {
        assign(1, ch);
        return *this;
    }

    operator LPCTSTR() const { return c_str(); }
    LPCTSTR GetString() const { return c_str(); }
    const std::string& str() const { return *this; }

    int GetLength() const { return static_cast<int>(size()); }
    BOOL IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    char GetAt(int i) const { return at(static_cast<size_t>(i)); }
    void SetAt(int i, char ch) { at(static_cast<size_t>(i)) = ch; }
    // Any integer index (a negative or too large one throws std::out_of_range).
    template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    char operator[](I i) const {
        return at(static_cast<size_t>(i));
    }
    template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    char& operator[](I i) {
        return at(static_cast<size_t>(i));
    }

    // Out-of-range counts are clamped.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Leading run of bytes in SET / not in SET.
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    // Index of the first match at or after START, or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    // <0, 0, >0 by bytes.
    int Compare(const char* s) const;
    // Case-insensitive over ASCII and the Latin letters of Windows-1252.
    int CompareNoCase(const char* s) const;
    int Collate(const char* s) const { return Compare(s); }
    int CollateNoCase(const char* s) const { return CompareNoCase(s); }

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Without arguments: blanks (space, \t, \n, \r, \f, \v).
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);

    // Number of replacements / removals.
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    // New length.
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // The next token after START (delimiters in SET skipped); START moves past it, or
    // becomes -1 with an empty result when no token is left.
    CString Tokenize(const char* set, int& start) const;

    // Buffer access for code that fills a fixed-size buffer; ReleaseBuffer(-1) cuts at the NUL.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    template <class... A>
    void Format(const char* fmt, const A&... args) {
        const ly::FormatArg list[] = {ly::FormatArg(args)..., ly::FormatArg(0)};
        assign(ly::FormatArgs(fmt, std::span<const ly::FormatArg>(list, sizeof...(A))));
    }
    template <class... A>
    void Format(const std::string& fmt, const A&... args) {
        Format(fmt.c_str(), args...);
    }
    // The format string comes from the string table (empty when ID is missing).
    template <class... A>
    void Format(UINT id, const A&... args) {
        std::string fmt;
        ly::LoadString(id, fmt);
        Format(fmt.c_str(), args...);
    }
    template <class... A>
    void AppendFormat(const char* fmt, const A&... args) {
        const ly::FormatArg list[] = {ly::FormatArg(args)..., ly::FormatArg(0)};
        append(ly::FormatArgs(fmt, std::span<const ly::FormatArg>(list, sizeof...(A))));
    }
    // For callers holding a va_list (not type-checked: arguments must match FMT exactly).
    void FormatV(const char* fmt, va_list args);
    void AppendFormatV(const char* fmt, va_list args);

    // Replaces the text with string ID; FALSE (text unchanged) when ID does not exist.
    BOOL LoadString(UINT id);

    CString& operator+=(const CString& s) {
        append(s);
        return *this;
    }
    CString& operator+=(const std::string& s) {
        append(s);
        return *this;
    }
    CString& operator+=(std::string_view s) {
        append(s);
        return *this;
    }
    CString& operator+=(const char* s) {
        if (s) append(s);
        return *this;
    }
    CString& operator+=(char ch) {
        push_back(ch);
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, const char* b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const char* a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, const std::string& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const std::string& a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(std::string&& a, const CString& b) {
        CString r(std::move(a));
        r += b;
        return r;
    }
    friend CString operator+(CString&& a, const CString& b) {
        a += b;
        return std::move(a);
    }
    friend CString operator+(CString&& a, const char* b) {
        a += b;
        return std::move(a);
    }
    friend CString operator+(CString&& a, char b) {
        a += b;
        return std::move(a);
    }
    friend CString operator+(const CString& a, char b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(char a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
    friend bool operator==(const CString& a, const char* b) { return a.str() == (b ? b : ""); }
    friend bool operator==(const CString& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const CString& a, std::string_view b) { return std::string_view(a) == b; }
    friend auto operator<=>(const CString& a, const CString& b) { return a.str() <=> b.str(); }
    friend auto operator<=>(const CString& a, const char* b) {
        return a.str() <=> std::string_view(b ? b : "");
    }
    friend auto operator<=>(const CString& a, const std::string& b) { return a.str() <=> b; }
};

// RESULT = FMT (or string ID) with "%1".."%9" replaced by the matching entry of ARGS; a
// number past COUNT becomes "?". With an ID that does not exist RESULT is left unchanged.
void AfxFormatStrings(CString& result, const char* fmt, const char* const* args, int count);
void AfxFormatStrings(CString& result, UINT id, const char* const* args, int count);
void AfxFormatString1(CString& result, UINT id, const char* arg1);
void AfxFormatString2(CString& result, UINT id, const char* arg1, const char* arg2);
