#pragma once
// Small platform services used by the style and voice tables until the shared platform layer
// offers them.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace ly::shim {

// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; a character that code page cannot hold becomes '?'.
std::string Utf8ToCp1252(std::string_view text);

// TEXT cut to at most MAX bytes without splitting a UTF-8 character.
std::string_view FitUtf8(std::string_view text, std::size_t max);

// Folder of the running program file.
std::filesystem::path ProgramFolder();

// Writes BYTES to a temporary file beside PATH and renames it over PATH. False on failure
// (PATH is then untouched).
bool ReplaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Text of string id ID from the built-in string table, empty when missing.
std::string LoadStringId(unsigned id);

}  // namespace ly::shim
