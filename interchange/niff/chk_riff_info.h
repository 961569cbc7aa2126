#pragma once
// A text chunk of the list "INFO" ("ICOP", "IENG", "ISFT", "IART", "INAM"): the text and its
// terminating zero, padded to an even size.
#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/niff/chunk.h"
#include "platform/encoding.h"

namespace niff {

template <std::uint32_t Id>
class chk_RiffInfo : public chunk {
public:
    static constexpr std::uint32_t kId = Id;

    chk_RiffInfo() : chunk(Id, 0) {}

    void Write(OutFile& file) const override {
        WriteHeader(file);
        file.Write(text_.data(), text_.size());
        WriteZero(file);
        if (GetPad()) WriteZero(file);
    }
    // Stores TEXT (UTF-8, kept as Windows-1252) once; the chunk grows by it and its zero, the
    // ancestors also by the pad byte when that length is odd.
    void SetText(std::string_view text) {
        if (set_) return;
        set_ = true;
        text_ = ly::Utf8ToCp1252(text);
        if (const std::size_t zero = text_.find('\0'); zero != std::string::npos) text_.resize(zero);
        const std::uint32_t added = std::uint32_t(text_.size() + 1);
        Grow(added);
        if (added & 1u) GrowAncestors(1);
    }
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
    bool set_ = false;
};

}  // namespace niff
