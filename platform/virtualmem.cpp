/*
 * Provides Windows-style page blocks on top of mmap, mprotect and munmap. VirtualAlloc enters each
 * block into a map by its start address, and VirtualProtect and VirtualFree act on nothing that is
 * not found there. One mutex guards the map and the failure counter, and it is held across the
 * system calls so that the map and the real mappings change together.
 */
#include "platform/virtualmem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
// Every live block by its address, with its length in bytes (whole pages) and protection.
struct Block {
    std::size_t length = 0;
    DWORD protect = PAGE_NOACCESS;
};
// Built on first use, so it also serves allocations made while other global objects are being
// constructed.
std::map<std::uintptr_t, Block>& Blocks() {
    static std::map<std::uintptr_t, Block> blocks;
    return blocks;
}
// -1 is off, 0 fails each call, and a positive number counts the calls that may still succeed.
int g_failAfter = -1;

std::size_t PageSize() {
    static const std::size_t size = [] {
        const long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? std::size_t(s) : std::size_t(4096);
    }();
    return size;
}

// The mmap protection of a page protection; -1 for one that is not supported.
int ProtectionOf(DWORD protect) {
    switch (protect) {
        case PAGE_NOACCESS:
            return PROT_NONE;
        case PAGE_READONLY:
            return PROT_READ;
        case PAGE_READWRITE:
            return PROT_READ | PROT_WRITE;
        default:
            return -1;
    }
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    if (address || size == 0 || !(type & (MEM_RESERVE | MEM_COMMIT))) return nullptr;
    const int prot = ProtectionOf(protect);
    if (prot < 0) return nullptr;
    const std::size_t page = PageSize();
    // Keeps the sum in the rounding below from wrapping. With pages of 4096 bytes, a size of 5000
    // gives 2 pages, or 8192 bytes.
    if (size > SIZE_MAX - page) return nullptr;
    const std::size_t length = (size + page - 1) / page * page;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Reached after the argument checks, so a call refused for its arguments does not use up the
    // count.
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    const bool committed = (type & MEM_COMMIT) != 0;
    void* block = ::mmap(nullptr, length, committed ? prot : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    Blocks()[reinterpret_cast<std::uintptr_t>(block)] = Block{length, committed ? protect : PAGE_NOACCESS};
    return block;
}

BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, DWORD* oldProtect) {
    const int prot = ProtectionOf(newProtect);
    if (!address || size == 0 || prot < 0) return FALSE;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& blocks = Blocks();
    // Finds the first block that begins after the address; the one before it is the only block
    // that can contain it.
    auto it = blocks.upper_bound(at);
    if (it == blocks.begin()) return FALSE;
    --it;
    const std::uintptr_t begin = it->first, end = begin + it->second.length;
    // Comparing with the bytes left avoids computing at + size, which could wrap.
    if (at >= end || size > end - at) return FALSE;
    const std::size_t page = PageSize();
    // mprotect wants a start on a page boundary, so the range is widened downwards and its length
    // grows by the same amount.
    const std::uintptr_t from = at / page * page;
    if (::mprotect(reinterpret_cast<void*>(from), at + size - from, prot) != 0) return FALSE;
    if (oldProtect) *oldProtect = it->second.protect;
    it->second.protect = newProtect;
    return TRUE;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type) {
    if (!address || size != 0 || type != MEM_RELEASE) return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& blocks = Blocks();
    // Finds exact start addresses alone, so an address inside a block or one already released
    // gives FALSE.
    auto it = blocks.find(reinterpret_cast<std::uintptr_t>(address));
    if (it == blocks.end()) return FALSE;
    ::munmap(address, it->second.length);
    blocks.erase(it);
    return TRUE;
}

namespace ly {

void SetVirtualAllocFailureAfter(int n) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failAfter = n < 0 ? -1 : n;
}

std::size_t VirtualBlockCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Blocks().size();
}

}  // namespace ly
