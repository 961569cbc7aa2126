/*
 * Writes a list and its children in order, and takes ownership of appended children.
 */
#include "interchange/niff/finlist.h"

namespace niff {

void finlist::Write(OutFile& file) const {
    WriteHeader(file);
    WriteWord(file, listType_);
    for (const auto& child : children_) child->Write(file);
    if (GetPad()) WriteZero(file);
}

chunk* finlist::Append(std::unique_ptr<chunk> child) {
    // Kept because the move below empties child.
    chunk* raw = child.get();
    children_.push_back(std::move(child));
    raw->SetParent(this);
    Grow(raw->GetFootprint());
    return raw;
}

}  // namespace niff
