#include "platform/globalmem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    unsigned char* data = nullptr;  // null for a movable block of 0 bytes
    SIZE_T size = 0;
    bool moveable = false;
    unsigned lockCount = 0;
};

std::mutex g_mutex;
std::unordered_map<std::uintptr_t, Block> g_blocks;
// Movable handles are 4 modulo 16, so they never equal an allocated (aligned) address.
std::uintptr_t g_nextToken = 0x1000;
int g_failAfter = -1;
std::function<bool(SIZE_T)> g_failPredicate;

std::uintptr_t Key(LPCVOID p) { return reinterpret_cast<std::uintptr_t>(p); }

Block* FindLocked(HGLOBAL mem) {
    if (!mem) return nullptr;
    auto it = g_blocks.find(Key(mem));
    return it == g_blocks.end() ? nullptr : &it->second;
}

// New memory of BYTES bytes (at least one is reserved), or null when refused or unavailable.
unsigned char* AllocateLocked(SIZE_T bytes, bool zero) {
    if (bytes > ly::kMaxGlobalBlockBytes) return nullptr;
    if (g_failPredicate && g_failPredicate(bytes)) return nullptr;
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    SIZE_T n = std::max<SIZE_T>(bytes, 1);
    return static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block block;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    block.size = bytes;
    if (!block.moveable || bytes > 0) {
        block.data = AllocateLocked(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block.data) return nullptr;
    }
    std::uintptr_t key;
    if (block.moveable) {
        key = (g_nextToken++ << 4) | 0x4;
    } else {
        key = Key(block.data);
    }
    g_blocks.emplace(key, block);
    return reinterpret_cast<HGLOBAL>(key);
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* b = FindLocked(mem);
    if (!b || !b->data) return nullptr;
    if (b->moveable) ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* b = FindLocked(mem);
    if (!b || !b->moveable || b->lockCount == 0) return FALSE;
    --b->lockCount;
    return b->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* b = FindLocked(mem);
    if (!b) return nullptr;
    if (flags & GMEM_MODIFY) return mem;
    const bool zero = (flags & GMEM_ZEROINIT) != 0;

    if (b->moveable && bytes == 0) {
        if (b->lockCount > 0) return nullptr;
        std::free(b->data);
        b->data = nullptr;
        b->size = 0;
        return mem;
    }
    if (b->data && bytes <= b->size) {
        b->size = bytes;  // shrinks in place
        return mem;
    }
    const bool mayMove = (b->moveable && b->lockCount == 0) || (flags & GMEM_MOVEABLE) != 0;
    if (b->data && !mayMove) return nullptr;
    unsigned char* data = AllocateLocked(bytes, false);
    if (!data) return nullptr;
    if (b->data) std::memcpy(data, b->data, b->size);
    if (zero) std::memset(data + b->size, 0, bytes - b->size);
    std::free(b->data);
    b->data = data;
    b->size = bytes;
    if (b->moveable) return mem;
    Block moved = *b;
    g_blocks.erase(Key(mem));
    g_blocks.emplace(Key(data), moved);
    return data;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* b = FindLocked(mem);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_blocks.find(Key(mem));
    if (it == g_blocks.end()) return mem;
    std::free(it->second.data);
    g_blocks.erase(it);
    return nullptr;
}

UINT GlobalFlags(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* b = FindLocked(mem);
    if (!b) return GMEM_INVALID_HANDLE;
    UINT flags = std::min<UINT>(b->lockCount, GMEM_LOCKCOUNT);
    if (b->moveable && !b->data) flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalHandle(LPCVOID mem) {
    if (!mem) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& [key, block] : g_blocks)
        if (block.data == mem) return reinterpret_cast<HGLOBAL>(key);
    return nullptr;
}

namespace ly {

void SetGlobalAllocFailureAfter(int n) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failAfter = n < 0 ? -1 : n;
}

void SetGlobalAllocFailurePredicate(std::function<bool(SIZE_T)> predicate) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failPredicate = std::move(predicate);
}

std::size_t GlobalBlockCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_blocks.size();
}

}  // namespace ly
