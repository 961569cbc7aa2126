#pragma once
// A list: "LIST", its size, the list type and its child chunks in order. The form is a list
// with the id "RIFX" whose list type is the form type.
#include <cstdint>
#include <memory>
#include <vector>

#include "interchange/niff/chunk.h"

namespace niff {

class finlist : public chunk {
public:
    explicit finlist(std::uint32_t listType, std::uint32_t id = kList) : chunk(id, 4), listType_(listType) {}

    static constexpr std::uint32_t kList = 0x4C495354;  // "LIST"

    // Header, list type, every child; a pad byte when the size is odd.
    void Write(OutFile& file) const override;

    // Takes CHILD as the last child; this list and its ancestors grow by its footprint.
    chunk* Append(std::unique_ptr<chunk> child);

    std::uint32_t GetListType() const { return listType_; }
    const std::vector<std::unique_ptr<chunk>>& GetChildren() const { return children_; }

private:
    std::uint32_t listType_;
    std::vector<std::unique_ptr<chunk>> children_;
};

}  // namespace niff
