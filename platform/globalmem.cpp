#include "platform/globalmem.h"

#include <algorithm>
#include <condition_variable>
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
    // Its memory is being moved outside the table's mutex: it is left alone until then.
    bool moving = false;
};

// The table's mutex guards the table only: memory is allocated, copied, filled and freed outside
// it, so one thread's large block does not hold up every other thread.
std::mutex g_mutex;
std::condition_variable g_moved;
std::unordered_map<std::uintptr_t, Block> g_blocks;
// Movable handles are 4 modulo 16, so they never equal an allocated (aligned) address.
std::uintptr_t g_nextToken = 0x1000;
int g_failAfter = -1;
std::function<bool(SIZE_T)> g_failPredicate;

std::uintptr_t Key(LPCVOID p) { return reinterpret_cast<std::uintptr_t>(p); }

// The block of MEM once it is not being moved; null for a bad handle.
Block* FindLocked(std::unique_lock<std::mutex>& lock, HGLOBAL mem) {
    if (!mem) return nullptr;
    for (;;) {
        auto it = g_blocks.find(Key(mem));
        if (it == g_blocks.end()) return nullptr;
        if (!it->second.moving) return &it->second;
        g_moved.wait(lock);
    }
}

// New memory of BYTES bytes (at least one is reserved), or null when refused or unavailable.
// Called without the mutex.
unsigned char* Allocate(SIZE_T bytes, bool zero) {
    if (bytes > ly::kMaxGlobalBlockBytes) return nullptr;
    std::function<bool(SIZE_T)> predicate;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        predicate = g_failPredicate;
    }
    if (predicate && predicate(bytes)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_failAfter == 0) return nullptr;
        if (g_failAfter > 0) --g_failAfter;
    }
    SIZE_T n = std::max<SIZE_T>(bytes, 1);
    return static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    Block block;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    block.size = bytes;
    if (!block.moveable || bytes > 0) {
        block.data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!block.data) return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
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
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
    if (!b || !b->data) return nullptr;
    if (b->moveable) ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
    if (!b || !b->moveable || b->lockCount == 0) return FALSE;
    --b->lockCount;
    return b->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
    if (!b) return nullptr;
    if (flags & GMEM_MODIFY) return mem;
    const bool zero = (flags & GMEM_ZEROINIT) != 0;

    if (b->moveable && bytes == 0) {
        if (b->lockCount > 0) return nullptr;
        unsigned char* old = b->data;
        b->data = nullptr;
        b->size = 0;
        lock.unlock();
        std::free(old);
        return mem;
    }
    if (b->data && bytes <= b->size) {
        b->size = bytes;  // shrinks in place
        return mem;
    }
    const bool mayMove = (b->moveable && b->lockCount == 0) || (flags & GMEM_MOVEABLE) != 0;
    if (b->data && !mayMove) return nullptr;

    // The new memory is made and filled without the mutex; the block waits for it.
    b->moving = true;
    unsigned char* const old = b->data;
    const SIZE_T oldSize = b->size;
    lock.unlock();
    unsigned char* data = Allocate(bytes, false);
    if (data) {
        if (old) std::memcpy(data, old, oldSize);
        if (zero) std::memset(data + oldSize, 0, bytes - oldSize);
    }
    lock.lock();
    b = &g_blocks.find(Key(mem))->second;
    b->moving = false;
    g_moved.notify_all();
    if (!data) return nullptr;
    b->data = data;
    b->size = bytes;
    HGLOBAL result = mem;
    if (!b->moveable) {
        Block moved = *b;
        g_blocks.erase(Key(mem));
        g_blocks.emplace(Key(data), moved);
        result = data;
    }
    lock.unlock();
    std::free(old);
    return result;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
    if (!b) return mem;
    unsigned char* data = b->data;
    g_blocks.erase(Key(mem));
    lock.unlock();
    std::free(data);
    return nullptr;
}

UINT GlobalFlags(HGLOBAL mem) {
    std::unique_lock<std::mutex> lock(g_mutex);
    Block* b = FindLocked(lock, mem);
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
