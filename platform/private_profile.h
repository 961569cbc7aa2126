#pragma once
// Initialisation files of the Windows private-profile form, as other programs write them:
// "[section]" lines, each followed by "key=value" lines. Section and key names compare ignoring
// ASCII case; a value is read without its leading and trailing blanks and without one pair of
// quotes around it; lines starting with ';' and lines of no known form are kept as they are but
// mean nothing. The file holds Windows-1252 text; in memory it is UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ly {

class PrivateProfileFile {
public:
    // Longest value read, as the Windows functions read them.
    static constexpr std::size_t kMaxValue = 1023;
    // Files larger than this are not initialisation files.
    static constexpr std::size_t kMaxFileSize = 4u << 20;

    // Reads PATH; false (and an empty file) when it cannot be read.
    bool Load(std::string_view path);
    // Replaces the content by TEXT (the file's bytes).
    void Parse(std::string_view text);

    // The value of KEY in SECTION, or nullopt.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Sets KEY in SECTION to VALUE (line breaks become blanks): in place when the key is there,
    // else at the end of its section, which is added at the end when missing.
    void Write(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes.
    std::string Serialize() const;
    // Writes the file atomically; false with the reason in *ERROR when it cannot.
    bool Save(std::string_view path, std::string* error = nullptr) const;

private:
    struct Line {
        std::string text;   // the line as it stands in the file
        std::string key;    // a key line's key
        std::string value;  // a key line's value as read
        bool isKey = false;
    };
    struct Section {
        std::string name;
        std::string header;      // the "[name]" line as it stands in the file
        bool hasHeader = false;  // false for the lines before the first section
        std::vector<Line> lines;
    };
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> sections_;
};

}  // namespace ly
