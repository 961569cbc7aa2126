#pragma once
// Every concrete tag class is this template over its number and its value length.
#include <array>
#include <cstddef>
#include <cstdint>

#include "interchange/niff/tag.h"

namespace niff {

template <std::uint8_t Number, std::size_t N>
class fintag : public tag {
public:
    static constexpr std::uint8_t kNumber = Number;
    static constexpr std::size_t kLength = N;

    fintag() : tag(Number, std::uint8_t(N)) {}

    std::uint8_t* Value() override { return value_.data(); }
    const std::uint8_t* Value() const override { return value_.data(); }

private:
    std::array<std::uint8_t, N> value_{};
};

}  // namespace niff
