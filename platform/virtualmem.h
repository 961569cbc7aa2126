#pragma once
// Page-granular memory blocks under the Windows names: a block is reserved and committed in one
// call, its protection changed (for instance to read-only once it is filled) and released whole.
// Only blocks the system places are supported (the address argument of VirtualAlloc must be
// null). A write into a read-only page faults. Allocation failures can be injected for tests.
// All functions are thread-safe.
#include <cstddef>

#include "platform/wintypes.h"

using SIZE_T = std::size_t;

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// A new block of SIZE bytes (rounded up to whole pages), zeroed; TYPE must hold MEM_RESERVE or
// MEM_COMMIT (a reserved block that is not committed has no access). Null when ADDRESS is not
// null, SIZE is 0, the protection is unknown or the system has no memory.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
// Changes the protection of the pages of [ADDRESS, ADDRESS + SIZE), which must lie in one block;
// OLDPROTECT (when given) gets the block's former protection.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, DWORD* oldProtect);
// Releases the block that begins at ADDRESS; TYPE must be MEM_RELEASE and SIZE 0.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);

namespace ly {

// Lets the next N calls of VirtualAlloc succeed and fails every one after them; a negative N
// ends the injection. For tests.
void SetVirtualAllocFailureAfter(int n);
// The number of live blocks (for leak checks in tests).
std::size_t VirtualBlockCount();

// Ends the injection when it goes away.
struct ScopedVirtualAllocFailure {
    explicit ScopedVirtualAllocFailure(int succeedFirst) { SetVirtualAllocFailureAfter(succeedFirst); }
    ~ScopedVirtualAllocFailure() { SetVirtualAllocFailureAfter(-1); }
    ScopedVirtualAllocFailure(const ScopedVirtualAllocFailure&) = delete;
    ScopedVirtualAllocFailure& operator=(const ScopedVirtualAllocFailure&) = delete;
};

}  // namespace ly
