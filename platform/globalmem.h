#pragma once
// Global and local memory blocks with handles and lock counts.
//
// A movable block is reached through an opaque handle: GlobalLock gives its address and counts
// up, GlobalUnlock counts down; while unlocked the block may move when it is resized. A fixed
// block's handle is its address. Every function checks its handle: an unknown or freed handle
// fails cleanly (null, 0 or false as the function reports failure) instead of crashing.
// Allocation failures can be injected for tests. All functions are thread-safe; memory is made,
// copied and freed outside the table's lock, and a block that another thread is moving is
// waited for.
#include <cstddef>
#include <functional>

#include "platform/wintypes.h"

using HANDLE = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using SIZE_T = std::size_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags results.
inline constexpr UINT GMEM_DISCARDED = 0x4000;
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LMEM_MODIFY = 0x0080;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// A new block of BYTES bytes (zero-filled with GMEM_ZEROINIT); null on failure. A movable block
// of 0 bytes is allowed: it has a handle but no memory until it is resized.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// The address of the block; counts a lock on a movable block. Null for a bad handle and for a
// movable block without memory.
LPVOID GlobalLock(HGLOBAL mem);

// Counts one lock off a movable block. Nonzero when the block is still locked afterwards;
// FALSE when it is now unlocked, was not locked, is fixed, or the handle is bad.
BOOL GlobalUnlock(HGLOBAL mem);

// Resizes the block to BYTES (new bytes zero-filled with GMEM_ZEROINIT) and returns its handle
// (unchanged for a movable block; a fixed block's new address). A locked movable block or a fixed
// block moves only when FLAGS holds GMEM_MOVEABLE; otherwise it may only shrink. A movable,
// unlocked block resized to 0 bytes keeps its handle and loses its memory. GMEM_MODIFY changes
// nothing and returns the handle. Null on failure: the block is then unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);

// The size of the block in bytes; 0 for a bad handle.
SIZE_T GlobalSize(HGLOBAL mem);

// Frees the block (also when locked). Null on success; MEM itself when the handle is bad.
HGLOBAL GlobalFree(HGLOBAL mem);

// The lock count (low byte, at most 255) plus GMEM_DISCARDED for a block without memory;
// GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL mem);

// The handle of the block whose address is MEM; null when none.
HGLOBAL GlobalHandle(LPCVOID mem);

// Local memory: the same blocks under the local names.
inline HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
inline LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
inline BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
inline HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
inline SIZE_T LocalSize(HLOCAL mem) { return GlobalSize(mem); }
inline HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }
inline UINT LocalFlags(HLOCAL mem) { return GlobalFlags(mem); }
inline HLOCAL LocalHandle(LPCVOID mem) { return GlobalHandle(mem); }

namespace ly {

// Blocks above this size are refused (as an allocation failure).
inline constexpr SIZE_T kMaxGlobalBlockBytes = SIZE_T(1) << 32;

// Lets the next N allocations (GlobalAlloc and growing GlobalReAlloc) succeed and fails every
// one after them; a negative N ends the injection. For tests.
void SetGlobalAllocFailureAfter(int n);

// Fails every allocation for which PREDICATE(bytes) is true (an empty function ends it).
void SetGlobalAllocFailurePredicate(std::function<bool(SIZE_T bytes)> predicate);

// The number of live blocks (for leak checks in tests).
std::size_t GlobalBlockCount();

// Ends any failure injection when it goes away.
struct ScopedGlobalAllocFailure {
    explicit ScopedGlobalAllocFailure(int succeedFirst) { SetGlobalAllocFailureAfter(succeedFirst); }
    ~ScopedGlobalAllocFailure() {
        SetGlobalAllocFailureAfter(-1);
        SetGlobalAllocFailurePredicate({});
    }
    ScopedGlobalAllocFailure(const ScopedGlobalAllocFailure&) = delete;
    ScopedGlobalAllocFailure& operator=(const ScopedGlobalAllocFailure&) = delete;
};

}  // namespace ly
