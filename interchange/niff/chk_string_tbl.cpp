/*
 * Collects the texts of a file while its tree is built and writes them in one go. AddString
 * converts a text, looks it up among the stored ones and appends it when new, passing the growth
 * on to the ancestors. Write must keep the order of adding, since the offsets already given out
 * depend on it.
 */
#include "interchange/niff/chk_string_tbl.h"

#include <new>

#include "platform/encoding.h"

namespace niff {

void chk_StringTbl::Write(OutFile& file) const {
    WriteHeader(file);
    for (const std::string& s : strings_) {
        file.Write(s.data(), s.size());
        WriteZero(file);
    }
    if (GetPad()) WriteZero(file);
}

std::int32_t chk_StringTbl::AddString(std::string_view text, bool longForm) {
    try {
        std::string bytes = ly::Utf8ToCp1252(text);
        // A stored text ends at its first zero byte.
        if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
        if (const auto it = offsets_.find(bytes); it != offsets_.end())
            return longForm || it->second < kShortLimit ? std::int32_t(it->second) : -1;
        const std::uint32_t offset = total_;
        if (!longForm && offset >= kShortLimit) return -1;
        // Keeps each offset within a positive int32, so that -1 stays free for failure.
        if (std::uint64_t(offset) + bytes.size() + 1 > 0x7FFFFFF0u) return -1;
        const std::uint32_t added = std::uint32_t(bytes.size() + 1);
        offsets_.emplace(bytes, offset);
        strings_.push_back(std::move(bytes));
        total_ += added;
        Grow(added);
        // The pad byte after the table follows the parity of its total.
        const bool odd = (total_ & 1u) != 0;
        // After 3 bytes the ancestors count 4; 2 more keep the total odd at 5, and they count 6.
        if (odd != odd_) GrowAncestors(odd ? 1 : -1);
        odd_ = odd;
        return std::int32_t(offset);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace niff
