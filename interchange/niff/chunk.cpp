/*
 * Writes chunk headers, sets fixed data and carries each change of size up the chain of parents.
 */
#include "interchange/niff/chunk.h"

#include "interchange/niff/finlist.h"
#include "interchange/niff/tag.h"

namespace niff {

void chunk::Write(OutFile& file) const { WriteHeader(file); }

void chunk::WriteHeader(OutFile& file) const {
    WriteWord(file, id_);
    WriteWord(file, size_);
}

tag* chunk::AddTag(std::unique_ptr<tag> tag) { return nullptr; }

void chunk::Set(std::size_t offset, std::uint32_t value, std::size_t width) {
    // A write that would pass the end is dropped whole, so a chunk without fixed data ignores Set.
    if (offset + width > FixedLength()) return;
    PutBigEndian(FixedData() + offset, value, width);
}

void chunk::Grow(std::int64_t d) {
    size_ = std::uint32_t(std::int64_t(size_) + d);
    GrowAncestors(d);
}

void chunk::GrowAncestors(std::int64_t d) {
    for (chunk* c = parent_; c; c = c->parent_) c->size_ = std::uint32_t(std::int64_t(c->size_) + d);
}

}  // namespace niff
