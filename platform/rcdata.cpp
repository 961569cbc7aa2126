/*
 * Finds raw-data resources by number and turns stored filter lists into the text form file dialogs
 * take.
 */
#include "platform/rcdata.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/resources.h"

UINT CRCDataResource::Load(UINT id, void* buffer, UINT size) {
    Free();
    if (auto bytes = ly::FindResource("rcdata/" + std::to_string(id) + ".bin")) {
        // Points at the resource's own bytes without copying, so Free only forgets them.
        data_ = bytes->data();
        size_ = static_cast<UINT>(bytes->size());
    }
    if (buffer) {
        std::memset(buffer, 0, size);
        if (data_) std::memcpy(buffer, data_, std::min(size, size_));
    }
    return size_;
}

void CRCDataResource::Free() {
    data_ = nullptr;
    size_ = 0;
}

std::string FileDialogFilter(UINT id) {
    CRCDataResource resource(id);
    if (!resource.GetData() || !resource.GetSize()) return {};
    std::string list(reinterpret_cast<const char*>(resource.GetData()), resource.GetSize());
    while (!list.empty() && list.back() == '\0') list.pop_back();
    // With the end zeros gone, "A\0*.a\0\0" becomes "A|*.a" before the closing bars.
    for (char& c : list)
        if (c == '\0') c = '|';
    return list + "||";
}
