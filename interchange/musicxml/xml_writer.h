#pragma once
// Builds one XML document as UTF-8 text in memory: TAB indents, CR LF line ends, a stack of
// open elements; the whole text is written to the file in one piece at the end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CXmlWriter {
public:
    static constexpr std::uint32_t kGrowth = 10240;

    CXmlWriter();

    void WriteProlog(bool standalone);
    // "<!DOCTYPE " TEXT ">" and a line end.
    void WriteDoctype(std::string_view text);
    // The fixed comment banner, at the current position.
    void WriteCommentBanner();
    // Starts element NAME on a new line; unless WITH_ATTRIBUTES its start tag is closed at once.
    // An EMPTY element is complete once its start tag is closed.
    void BeginElement(std::string_view name, bool empty, bool withAttributes);
    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteIntAttribute(std::string_view name, std::int32_t value);
    void CloseStartTag();
    // TEXT is UTF-8; it is escaped, and characters that XML cannot hold are left out.
    void WriteText(std::string_view text);
    void WriteIntText(std::int32_t value);
    void EndElement();
    void WriteTextElement(std::string_view name, std::string_view text);
    void WriteIntElement(std::string_view name, std::int32_t value);
    // The value with two digits after the decimal point.
    void WriteDoubleElement(std::string_view name, double value);
    // Writes the document; false when the file could not be written whole.
    bool SaveToFile(const std::string& path) const;

    std::string_view GetText() const { return {buffer_.data(), length_}; }
    std::uint32_t GetCapacity() const { return std::uint32_t(buffer_.size()); }
    int GetDepth() const { return int(stack_.size()); }

private:
    struct Entry {
        std::string name;
        bool empty = false;
        bool hasChildren = false;
    };

    void Append(std::string_view bytes);
    void LineBreak(std::size_t depth);

    std::vector<char> buffer_;
    std::uint32_t length_ = 0;
    std::vector<Entry> stack_;
};
