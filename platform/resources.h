#pragma once
// Lookup of built-in resource files by name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ly {

// The bytes of the built-in resource at NAME (relative to resources/), or nullopt.
std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name);

// Names of the built-in resources whose path starts with PREFIX, sorted.
std::vector<std::string> ListResources(std::string_view prefix);

}  // namespace ly
