#pragma once
// Text encodings at file boundaries: in memory text is UTF-8; 8-bit file text is
// Windows-1252. Every one of the 256 bytes has a character (0x81, 0x8D, 0x8F, 0x90 and 0x9D
// map to the control characters U+0081... of the same value), so any byte string survives
// Cp1252ToUtf8 followed by Utf8ToCp1252 unchanged.
#include <cstdint>
#include <string>
#include <string_view>

namespace ly {

// The Unicode character of a Windows-1252 byte.
char32_t Cp1252ToCodePoint(std::uint8_t byte);

// The Windows-1252 byte of a Unicode character, or '?' when it has none.
std::uint8_t CodePointToCp1252(char32_t cp);

// Windows-1252 bytes to UTF-8 text.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 text to Windows-1252 bytes. A character Windows-1252 cannot hold becomes '?', and so
// does every byte of malformed UTF-8 (stray continuation bytes, truncated or overlong sequences,
// surrogates, values above U+10FFFF). LOSSY (when given) tells whether any '?' was substituted.
std::string Utf8ToCp1252(std::string_view utf8, bool* lossy = nullptr);

// True when TEXT is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// UTF-8 to UTF-16 and back; malformed input and unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The longest prefix of TEXT of at most MAX_BYTES bytes that does not split a character
// (for fixed-size text fields).
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

// Number of characters in TEXT (each malformed byte counts as one).
size_t Utf8Length(std::string_view text);

// Appends the UTF-8 form of CP (U+FFFD when CP is not a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t cp);

// Decodes one character at TEXT[POS]: returns its value and moves POS past it, or returns
// -1 and moves POS one byte on when the bytes there are not well-formed UTF-8.
std::int32_t DecodeUtf8(std::string_view text, size_t& pos);

// TEXT with the five characters XML reserves written as entities (&amp; &lt; &gt; &quot; &apos;).
std::string XmlEscaped(std::string_view text);

}  // namespace ly
