#include "platform/resources.h"

#include "platform/resource_data.h"

namespace ly {

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name) {
    for (const ResourceEntry& e : BuiltInResources()) {
        if (name == e.name) {
            return std::span<const std::uint8_t>(e.begin, static_cast<std::size_t>(e.end - e.begin));
        }
    }
    return std::nullopt;
}

std::vector<std::string> ListResources(std::string_view prefix) {
    std::vector<std::string> out;
    for (const ResourceEntry& e : BuiltInResources()) {
        std::string_view n(e.name);
        if (n.substr(0, prefix.size()) == prefix) out.emplace_back(n);
    }
    return out;
}

}  // namespace ly
