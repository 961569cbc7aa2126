#pragma once
// The string table "stbl": every text of the file once, each followed by a zero byte; a text is
// named by the number of bytes before it. The table keeps the pad byte it may need accounted in
// its ancestors as its total changes parity.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interchange/niff/chunk.h"

namespace niff {

class chk_StringTbl : public chunk {
public:
    static constexpr std::uint32_t kId = 0x7374626C;  // "stbl"
    // A text in the short form must start below this offset.
    static constexpr std::uint32_t kShortLimit = 32768;

    chk_StringTbl() : chunk(kId, 0) {}

    void Write(OutFile& file) const override;

    // The offset of TEXT (UTF-8, stored as Windows-1252): that of an equal stored text, else of
    // the text appended now. In the short form (2-byte offsets) only offsets below 32768 are
    // answered; a text that would start beyond gets -1, as does a text that cannot be stored.
    std::int32_t AddString(std::string_view text, bool longForm);

    std::uint32_t GetTotal() const { return total_; }

private:
    std::vector<std::string> strings_;
    std::unordered_map<std::string, std::uint32_t> offsets_;
    std::uint32_t total_ = 0;
    bool odd_ = false;
};

}  // namespace niff
