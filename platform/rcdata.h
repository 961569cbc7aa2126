#pragma once
// Raw-data resources: resources/rcdata/<id>.bin, the bytes as they are (for instance the
// filter lists of file dialogs: text parts separated by zero bytes and ended by two).
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

class CRCDataResource {
public:
    CRCDataResource() = default;
    // Load(ID, BUFFER, SIZE).
    CRCDataResource(UINT id, void* buffer = nullptr, UINT size = 0) { Load(id, buffer, size); }
    CRCDataResource(const CRCDataResource&) = delete;
    CRCDataResource& operator=(const CRCDataResource&) = delete;

    // Frees what the holder held and finds the resource ID; with a BUFFER, fills it with zeros
    // and copies min(SIZE, resource size) bytes into it. Returns the resource's size (0 when it
    // does not exist).
    UINT Load(UINT id, void* buffer = nullptr, UINT size = 0);
    void Free();

    const BYTE* GetData() const { return data_; }
    UINT GetSize() const { return size_; }

private:
    const BYTE* data_ = nullptr;
    UINT size_ = 0;
};

// The filter list held by raw-data resource ID ("text\0pattern\0...\0\0") in the form a file
// dialog takes ("text|pattern|...||"); "" when the resource does not exist.
std::string FileDialogFilter(UINT id);
