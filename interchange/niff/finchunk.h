#pragma once
// Every concrete chunk class with fixed data is this template over its id and the length of its
// fixed data: the data bytes (zero after construction), then its tags in the order they were
// added.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interchange/niff/chunk.h"
#include "interchange/niff/tag.h"

namespace niff {

template <std::uint32_t Id, std::size_t N>
class finchunk : public chunk {
public:
    static constexpr std::uint32_t kId = Id;
    static constexpr std::size_t kLength = N;

    finchunk() : chunk(Id, std::uint32_t(N)) {}

    // Header, data, tags; a pad byte when the size is odd.
    void Write(OutFile& file) const override {
        WriteHeader(file);
        if (N != 0) file.Write(data_.data(), N);
        for (const auto& t : tags_) t->Write(file);
        if (GetPad()) WriteZero(file);
    }
    // Appends the tag; the chunk and its ancestors grow by the tag's total.
    tag* AddTag(std::unique_ptr<tag> t) override {
        tag* raw = t.get();
        tags_.push_back(std::move(t));
        Grow(raw->GetTotal());
        return raw;
    }

    std::uint8_t* FixedData() override { return data_.data(); }
    std::size_t FixedLength() const override { return N; }
    const std::vector<std::unique_ptr<tag>>& GetTags() const { return tags_; }

private:
    std::array<std::uint8_t, N> data_{};
    std::vector<std::unique_ptr<tag>> tags_;
};

}  // namespace niff
