/*
 * Builds the document by appending to one growing buffer while a stack tracks the open elements.
 * BeginElement pushes an entry, CloseStartTag pops an empty one and EndElement pops the others;
 * the stack depth gives the indent. Attributes have to come between a BeginElement that leaves the
 * tag open and CloseStartTag, and the prolog before anything else. SaveToFile then writes the used
 * bytes in one go.
 */
#include "interchange/musicxml/xml_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/encoding.h"

namespace {

// Characters XML 1.0 cannot hold at all: the C0 controls but TAB, LF and CR, the surrogates
// and the two non-characters U+FFFE and U+FFFF.
bool IsXmlChar(std::int32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

CXmlWriter::CXmlWriter() : buffer_(kGrowth) {}

void CXmlWriter::Append(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // length_ stays below buffer_.size(). With 10000 of 10240 bytes used, appending 300 grows the
    // buffer to 20480, appending 30000 to 40240. BYTES must not point into buffer_, whose old
    // storage is released before the copy below.
    if (length_ + n >= buffer_.size()) {
        // At least one step of 10240 bytes (or the whole append), and at least double: a document
        // of megabytes grows in a few dozen copies, not in hundreds.
        const std::size_t grown = std::max(buffer_.size() + (n >= kGrowth ? n : kGrowth), 2 * buffer_.size());
        std::vector<char> bigger(grown);
        std::memcpy(bigger.data(), buffer_.data(), length_);
        buffer_.swap(bigger);
    }
    std::memcpy(buffer_.data() + length_, bytes.data(), n);
    length_ += std::uint32_t(n);
}

void CXmlWriter::LineBreak(std::size_t depth) {
    Append("\r\n");
    for (std::size_t i = 0; i < depth; ++i) Append("\t");
}

void CXmlWriter::WriteProlog(bool standalone) {
    Append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"");
    Append(standalone ? "yes" : "no");
    Append("\"?>\r\n");
}

void CXmlWriter::WriteDoctype(std::string_view text) {
    Append("<!DOCTYPE ");
    Append(text);
    Append(">\r\n");
}

void CXmlWriter::WriteCommentBanner() {
    Append("<!--\r\n");
    Append(std::string(59, '='));
    Append("\r\n-->\r\n");
}

void CXmlWriter::BeginElement(std::string_view name, bool empty, bool withAttributes) {
    // The parent is marked before the push, while it is still on top; its end tag then goes on a
    // line of its own.
    if (!stack_.empty()) stack_.back().hasChildren = true;
    LineBreak(stack_.size());
    Append("<");
    Append(name);
    stack_.push_back({std::string(name), empty, false});
    if (!withAttributes) CloseStartTag();
}

void CXmlWriter::WriteAttribute(std::string_view name, std::string_view value) {
    Append(" ");
    Append(name);
    Append("=\"");
    WriteText(value);
    Append("\"");
}

void CXmlWriter::WriteIntAttribute(std::string_view name, std::int32_t value) {
    WriteAttribute(name, std::to_string(value));
}

void CXmlWriter::CloseStartTag() {
    if (stack_.empty()) return;
    if (!stack_.back().empty) {
        Append(">");
        return;
    }
    // The entry is popped here, so an empty element needs no EndElement.
    Append("/>");
    stack_.pop_back();
}

void CXmlWriter::WriteText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // DecodeUtf8 moves pos on, as the loop itself does not. A negative result becomes U+FFFD;
        // IsXmlChar alone would drop it without a trace.
        const std::int32_t c = ly::DecodeUtf8(text, pos);
        if (c < 0)
            ly::AppendUtf8(clean, 0xFFFD);
        else if (IsXmlChar(c))
            ly::AppendUtf8(clean, char32_t(c));
    }
    Append(ly::XmlEscaped(clean));
}

void CXmlWriter::WriteIntText(std::int32_t value) { WriteText(std::to_string(value)); }

void CXmlWriter::EndElement() {
    if (stack_.empty()) return;
    // A copy, because pop_back destroys the entry. An element that holds only text keeps its end
    // tag on the same line.
    const Entry top = stack_.back();
    stack_.pop_back();
    if (top.hasChildren) LineBreak(stack_.size());
    Append("</");
    Append(top.name);
    Append(">");
}

void CXmlWriter::WriteTextElement(std::string_view name, std::string_view text) {
    BeginElement(name, false, false);
    WriteText(text);
    EndElement();
}

void CXmlWriter::WriteIntElement(std::string_view name, std::int32_t value) {
    WriteTextElement(name, std::to_string(value));
}

void CXmlWriter::WriteDoubleElement(std::string_view name, double value) {
    // Not printf: the user's locale may write a decimal comma.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    WriteTextElement(name, std::string_view(text, std::size_t(result.ptr - text)));
}

bool CXmlWriter::SaveToFile(const std::string& path) const {
    // Binary mode keeps the CR LF line ends as they are in the buffer.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) return false;
    const std::size_t written = std::fwrite(buffer_.data(), 1, length_, file);
    // fclose writes what is still buffered and can fail too, so its result counts; the file is
    // closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (written == length_ && closed) return true;
    // A document cut short is of no use to any reader.
    std::remove(path.c_str());
    return false;
}
