/*
 * Turns recorded drawing calls into single lines of text such as Name(a,b). Call streams its
 * arguments one by one through the AppendArg overloads, which put strings in quotes and write Raw
 * tokens and other values bare. The helpers for alignment flags, drawing modes and raster
 * operations return Raw, so their symbolic names come out unquoted. ColourText returns a plain
 * string, so its result has to be wrapped in Raw to appear without quotes. No state is kept
 * between calls.
 */
#pragma once
// Text of recorded drawing calls (platform/*.cpp only).
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace ly {

// A token written without quotes.
struct Raw {
    std::string text;
    explicit Raw(std::string t) : text(std::move(t)) {}
};

// The lowest byte is red, so 0x000080FF gives RGB(255,128,0).
inline std::string ColourText(COLORREF c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "RGB(%u,%u,%u)", unsigned(GetRValue(c)), unsigned(GetGValue(c)),
                  unsigned(GetBValue(c)));
    return buf;
}

inline void AppendArg(std::ostringstream& o, const Raw& r) { o << r.text; }
inline void AppendArg(std::ostringstream& o, const char* s) { o << '"' << s << '"'; }
inline void AppendArg(std::ostringstream& o, const std::string& s) { o << '"' << s << '"'; }
inline void AppendArg(std::ostringstream& o, std::string_view s) { o << '"' << s << '"'; }
// Fallback for numbers and other streamable values; a string literal prefers the const char*
// overload and is quoted. Pass a BYTE as int, because a stream writes it as a character.
template <class T>
void AppendArg(std::ostringstream& o, T v) {
    o << v;
}

// "Name(a,b,...)"
template <class... A>
std::string Call(const char* name, const A&... args) {
    std::ostringstream o;
    o << name << '(';
    // Counts arguments so that the first gets no comma before it; the fold runs left to right,
    // keeping their order.
    int i = 0;
    ((o << (i++ ? "," : ""), AppendArg(o, args)), ...);
    o << ')';
    return o.str();
}

// Each group of bits is compared as a whole, because TA_CENTER (6) contains the bit of TA_RIGHT
// (2). Flags 30 give 6 and 24, hence TA_CENTER|TA_BASELINE.
inline Raw AlignText(unsigned flags) {
    std::string s;
    unsigned h = flags & 6u;
    s = h == 6u ? "TA_CENTER" : h == 2u ? "TA_RIGHT" : "TA_LEFT";
    unsigned v = flags & 24u;
    s += v == 24u ? "|TA_BASELINE" : v == 8u ? "|TA_BOTTOM" : "|TA_TOP";
    if (flags & 1u) s += "|TA_UPDATECP";
    return Raw(s);
}

inline Raw Rop2Text(int mode) {
    // Slot 0 is a filler so that the mode is the index itself: 7 gives R2_XORPEN.
    static const char* kNames[] = {"0",
                                   "R2_BLACK",
                                   "R2_NOTMERGEPEN",
                                   "R2_MASKNOTPEN",
                                   "R2_NOTCOPYPEN",
                                   "R2_MASKPENNOT",
                                   "R2_NOT",
                                   "R2_XORPEN",
                                   "R2_NOTMASKPEN",
                                   "R2_MASKPEN",
                                   "R2_NOTXORPEN",
                                   "R2_NOP",
                                   "R2_MERGENOTPEN",
                                   "R2_COPYPEN",
                                   "R2_MERGEPENNOT",
                                   "R2_MERGEPEN",
                                   "R2_WHITE"};
    if (mode >= 1 && mode <= 16) return Raw(kNames[mode]);
    return Raw(std::to_string(mode));
}

inline Raw RopText(unsigned long rop) {
    switch (rop) {
        case 0x00CC0020:
            return Raw("SRCCOPY");
        case 0x00EE0086:
            return Raw("SRCPAINT");
        case 0x008800C6:
            return Raw("SRCAND");
        case 0x00660046:
            return Raw("SRCINVERT");
        case 0x00330008:
            return Raw("NOTSRCCOPY");
        case 0x005A0049:
            return Raw("PATINVERT");
        case 0x00F00021:
            return Raw("PATCOPY");
        case 0x00550009:
            return Raw("DSTINVERT");
        case 0x00000042:
            return Raw("BLACKNESS");
        case 0x00FF0062:
            return Raw("WHITENESS");
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08lX", rop);
            return Raw(buf);
        }
    }
}

}  // namespace ly
