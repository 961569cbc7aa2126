/*
 * Exercises the CString class: printf-style formatting, clamped substrings, searching, comparison,
 * in-place editing, tokenizing, raw buffer access and its mixing with std::string and C strings.
 * The formatting table runs through a small helper that builds a fresh string for each case, so
 * its rows do not influence one another. Several later tests edit one string step by step, and
 * there the order of the lines matters, because an expectation starts from the text the previous
 * call left behind.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/cstring.h"

namespace {

// The arguments travel as const references with their own types, so a row can pass a CString, a
// std::string, a bool or nothing at all. The result leaves through the implicit conversion to
// std::string.
template <class... A>
std::string F(const char* fmt, const A&... args) {
    CString s;
    s.Format(fmt, args...);
    return s;
}

TEST(CStringFormat, Table) {
    const CString name("Flute");
    const std::string stdName("Oboe");
    // The value lies above 2147483647, so reading it as a signed 32-bit number would print a minus
    // sign.
    const DWORD big = 4000000000u;
    // All conversions run while this array is initialised, before the first comparison. The less
    // obvious rows: 70000 - 65536 = 4464 for %hd; the double nearest 2.35 lies just above it and
    // rounds up to 2.4, while the one nearest 1.005 lies just below and gives 1.00; a width is a
    // minimum, so %02X leaves 1FF whole.
    struct {
        std::string got, want;
    } cases[] = {
        {F("%d", -42), "-42"},
        {F("%i", 7), "7"},
        {F("%u", 3000000000u), "3000000000"},
        {F("%u", -1), "4294967295"},
        {F("%s", "abc"), "abc"},
        {F("%s", name), "Flute"},
        {F("%s", stdName), "Oboe"},
        {F("%s", static_cast<const char*>(nullptr)), "(null)"},
        {F("%c%s-%d", 'C', "#", 4), "C#-4"},
        {F("%x", 255), "ff"},
        {F("%X", 0xBEEF), "BEEF"},
        {F("%02X ", 10), "0A "},
        {F("%02X", 0x1FF), "1FF"},
        {F("%lu", big), "4000000000"},
        {F("%ld", -5L), "-5"},
        {F("%hd", 70000), "4464"},  // 16-bit conversion
        {F("%hd", -2), "-2"},
        {F("%02i", 5), "05"},
        {F("%02d", 123), "123"},
        {F("%04d", 7), "0007"},
        {F("%04i", -7), "-007"},
        {F("%2u", 3u), " 3"},
        {F("%2d", 3), " 3"},
        {F("%3d", 45), " 45"},
        {F("%3d%%", 50), " 50%"},
        {F("%-3i|", 5), "5  |"},
        {F("%+d", 5), "+5"},
        {F("%+d", -5), "-5"},
        {F("%d %%", 12), "12 %"},
        {F("%.1f", 2.25), "2.2"},  // binary 2.25 is exact: round half to even
        {F("%.1f", 2.35), "2.4"},
        {F("%.1lf", 3.14159), "3.1"},
        {F("%.2lf", 2.5), "2.50"},
        {F("%.02f", 1.005), "1.00"},
        {F("%.1lf x %.1lf mm", 210.0, 297.0), "210.0 x 297.0 mm"},
        {F("%e", 12345.678), "1.234568e+04"},
        {F("%g", 0.0001), "0.0001"},
        {F("%g", 1e20), "1e+20"},
        {F("%.15g", 0.1), "0.1"},
        {F("%u:%u:%04u", 1u, 2u, 3u), "1:2:0003"},
        {F("Score Part %2u: %s", 3u, name), "Score Part  3: Flute"},
        {F(" at position %X", 0x1A2Bu), " at position 1A2B"},
        {F("%5s|%-5s|", "ab", "cd"), "   ab|cd   |"},
        {F("%.3s", "abcdef"), "abc"},
        {F("%.2s", "\xC3\xA9t\xC3\xA9"), "\xC3\xA9"},  // precision never splits a character
        {F("%*d", 4, 9), "   9"},
        {F("%d"), "0"},  // missing argument
        {F("%s|%d"), "|0"},
        {F("100%"), "100%"},  // lone percent at the end
        {F("%d", 3.9), "3"},  // a double for %d is truncated, not misread
        {F("%I64d", 1234567890123LL), "1234567890123"},
        {F("no conversions"), "no conversions"},
        {F("%d", true), "1"},
        {F("%c", 65), "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CStringFormat, AppendAndVaList) {
    CString s("a");
    // AppendFormat keeps the existing text: "a" becomes "a-1-", then "a-1-b".
    s.AppendFormat("-%d-", 1);
    s.AppendFormat("%s", CString("b"));
    EXPECT_EQ(s, "a-1-b");
    // A va_list carries no types, so FormatV has to read each argument as the format names it.
    // Only plain C values such as an int or a char pointer belong in this call.
    auto viaList = [](const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        CString r;
        r.FormatV(fmt, args);
        va_end(args);
        return r;
    };
    EXPECT_EQ(viaList("%d/%s", 3, "x"), "3/x");
}

TEST(CString, SubstringsClampTheirArguments) {
    const CString s("Hello");
    EXPECT_EQ(s.Left(2), "He");
    EXPECT_EQ(s.Left(99), "Hello");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Mid(1), "ello");
    EXPECT_EQ(s.Mid(1, 3), "ell");
    // The negative start becomes 0 and the count stays 2, so two characters come back instead of
    // none.
    EXPECT_EQ(s.Mid(-2, 2), "He");
    EXPECT_EQ(s.Mid(5), "");
    // A start at or beyond the end gives an empty string, not an error.
    EXPECT_EQ(s.Mid(9, 2), "");
    EXPECT_EQ(s.Right(3), "llo");
    EXPECT_EQ(s.Right(9), "Hello");
    EXPECT_EQ(s.Right(0), "");
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.GetAt(1), 'e');
    EXPECT_EQ(s[4], 'o');
    // SpanExcluding stops at the first character that is in the set, SpanIncluding at the first
    // that is not.
    EXPECT_EQ(CString("a.b.c").SpanExcluding("."), "a");
    EXPECT_EQ(CString("123abc").SpanIncluding("0123456789"), "123");
}

TEST(CString, Searching) {
    const CString s("C:\\Music\\Song.enf");
    EXPECT_EQ(s.Find('\\'), 2);
    // The search begins at index 3, just behind the first backslash, and the result still counts
    // from the start of the string.
    EXPECT_EQ(s.Find('\\', 3), 8);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("Song"), 9);
    EXPECT_EQ(s.Find("Song", 10), -1);
    EXPECT_EQ(s.Find("", 0), 0);
    // Unlike Mid, Find does not clamp its start: a position outside the string on either side
    // reports -1.
    EXPECT_EQ(s.Find('C', 99), -1);
    EXPECT_EQ(s.Find('C', -1), -1);
    EXPECT_EQ(s.ReverseFind('\\'), 8);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    // The earliest position wins, not the order of the set: the colon stands at 1, the dot at 13.
    EXPECT_EQ(s.FindOneOf(".:"), 1);
    EXPECT_EQ(s.FindOneOf("#"), -1);
}

TEST(CString, CompareAndCase) {
    // Compare is held to exactly -1, 0 or 1, not just to the sign.
    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_EQ(CString("b").Compare("a"), 1);
    EXPECT_EQ(CString("Tempo").CompareNoCase("TEMPO"), 0);
    // Without case, l sorts before n. A plain byte comparison would say 1, since 'a' is 97 and 'A'
    // is 65.
    EXPECT_EQ(CString("allegro").CompareNoCase("Andante"), -1);
    EXPECT_EQ(CString("\xC3\x89t\xC3\xA9").CompareNoCase("\xC3\xA9T\xC3\x89"), 0);  // Été / éTÉ
    CString up("forte \xC3\xA0 \xC5\x93");                                          // à œ
    EXPECT_EQ(up.MakeUpper(), "FORTE \xC3\x80 \xC5\x92");
    // MakeUpper changed the string itself, so this line starts from the capitals.
    EXPECT_EQ(up.MakeLower(), "forte \xC3\xa0 \xC5\x93");
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE("a" == CString("a"));
    EXPECT_TRUE(CString("a") != std::string("b"));
}

TEST(CString, TrimReplaceInsertDelete) {
    CString s("  \t pp \r\n");
    EXPECT_EQ(s.Trim(), "pp");
    EXPECT_EQ(CString("xxabxx").Trim('x'), "ab");
    // The argument is a set of characters, not a prefix, so both the minus and the plus go.
    EXPECT_EQ(CString("-+ab+-").TrimLeft("+-"), "ab+-");
    EXPECT_EQ(CString("-+ab+-").TrimRight("+-"), "-+ab");
    EXPECT_EQ(CString("   ").TrimLeft(), "");

    CString r("a.b.c");
    EXPECT_EQ(r.Replace(".", "::"), 2);
    EXPECT_EQ(r, "a::b::c");
    // An empty search text matches nowhere and leaves the string as it was.
    EXPECT_EQ(r.Replace("", "x"), 0);
    EXPECT_EQ(r.Replace(':', '-'), 4);
    EXPECT_EQ(r.Remove('-'), 4);
    EXPECT_EQ(r, "abc");
    // Insert and Delete return the new length: 3 + 2 = 5 here, then 6 after the position 99 is
    // clamped to the end.
    EXPECT_EQ(r.Insert(1, "XY"), 5);
    EXPECT_EQ(r.Insert(99, '!'), 6);
    EXPECT_EQ(r, "aXYbc!");
    EXPECT_EQ(r.Delete(1, 2), 4);
    // The count is cut to what is left: from index 3 of "abc!" only the last character goes.
    EXPECT_EQ(r.Delete(3, 50), 3);
    EXPECT_EQ(r.Delete(10), 3);
    EXPECT_EQ(r, "abc");
}

TEST(CString, Tokenize) {
    const CString s(" one, two,,three ");
    std::vector<std::string> tokens;
    int pos = 0;
    // Tokenize moves pos forward and makes it negative once no token is left, so pos must be
    // tested after each call and before the token is used. Comma and space each separate on their
    // own, and a run of them yields no empty token.
    for (CString t = s.Tokenize(", ", pos); pos >= 0; t = s.Tokenize(", ", pos)) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CString, BufferAccess) {
    CString s;
    char* buf = s.GetBuffer(16);
    std::snprintf(buf, 16, "%s", "abc");
    // Without an argument the length is taken from the terminating null, so the buffer has to be
    // terminated before this call.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(s.GetLength(), 3);
}

void TakesStd(const std::string& s, std::string* out) { *out = s; }
void TakesC(const char* s, std::string* out) { *out = s; }

TEST(CString, InterchangeableWithStdString) {
    std::string out;
    CString c("notes");
    TakesStd(c, &out);
    EXPECT_EQ(out, "notes");
    TakesC(c, &out);
    EXPECT_EQ(out, "notes");
    std::string s = c;
    s = c;
    s += c;
    EXPECT_EQ(s, "notesnotes");
    CString fromStd = s;
    fromStd = std::string("x");
    fromStd += std::string("y");
    EXPECT_EQ(fromStd, "xy");
    EXPECT_EQ(c + "!", "notes!");
    EXPECT_EQ("(" + c + ')', "(notes)");
    EXPECT_EQ(std::string("<") + c, "<notes");
    // The map orders its keys by their text through operator<, so "a" comes first although it was
    // added second.
    std::map<CString, int> byName{{"b", 2}, {"a", 1}};
    EXPECT_EQ(byName.begin()->first, "a");
    EXPECT_STREQ(static_cast<LPCTSTR>(c), "notes");
    EXPECT_STREQ(c.GetString(), "notes");
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
}

TEST(CString, PercentNumberSubstitution) {
    CString s;
    const char* args[] = {"Flute", "Oboe"};
    // %1 stands for args[0] and may be repeated. %3 lies beyond the count of 2 and becomes a
    // question mark, and the double percent is copied unchanged.
    AfxFormatStrings(s, "%1 and %2, %1; %3%%", args, 2);
    EXPECT_EQ(s, "Flute and Oboe, Flute; ?%%");
    AfxFormatStrings(s, "%1!\\nok", args, 1);
    EXPECT_EQ(s, "Flute!\\nok");
}

}  // namespace

namespace {

TEST(CString, IndexingWithAnyIntegerType) {
    CString s("abc");
    // CString also converts to const char*, so an index type other than int could make built-in
    // pointer indexing an equally good match and the call ambiguous.
    const long i = 1;
    const size_t z = 2;
    const short h = 0;
    EXPECT_EQ(s[i], 'b');
    EXPECT_EQ(s[z], 'c');
    EXPECT_EQ(s[h], 'a');
    s[0u] = 'A';
    EXPECT_EQ(s, "Abc");
    EXPECT_THROW(s[-1], std::out_of_range);
    CString f;
    f.Format(std::string("%d-%s"), 4, s);
    EXPECT_EQ(f, "4-Abc");
}

}  // namespace

namespace {

TEST(CStringFormat, MalformedFormatsAreSafe) {
    const char* formats[] = {"%",
                             "%-",
                             "%5",
                             "%.",
                             "%.*",
                             "%hh",
                             "%I6",
                             "%I64",
                             "%n%d",
                             "%lld%s%p%c",
                             "%*.*f",
                             "%99999999999d",
                             "%.99999999999s",
                             "%q",
                             "%#o",
                             "%-+ #0d",
                             "%ls",
                             "%C"};
    for (const char* fmt : formats) {
        CString s;
        // Each format runs once without arguments and once with text where many expect a number;
        // neither may crash.
        s.Format(fmt);
        s.Format(fmt, "text", 1);
        // One format asks for a width of 99999999999, so this bound holds only if widths are
        // capped.
        EXPECT_LE(s.GetLength(), 70000) << fmt;
    }
    CString s;
    s.Format("%n|%d", 5);
    EXPECT_EQ(s, "|0");  // %n writes nothing and still takes its argument
    s.Format("%q|%d", 5);
    EXPECT_EQ(s, "%q|5");  // an unknown conversion is copied and takes no argument
    // %C takes a code point and writes it as UTF-8, three bytes for 0x20AC.
    s.Format("%ls|%C", "wide", 0x20AC);
    EXPECT_EQ(s, "wide|\xE2\x82\xAC");
}

}  // namespace
