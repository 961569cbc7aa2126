#pragma once
// Files compiled into the program from resources/ (see cmake/Resources.cmake).
#include <span>

namespace ly {

struct ResourceEntry {
    const char* name;  // path relative to resources/, '/' separated
    const unsigned char* begin;
    const unsigned char* end;  // one past the last byte
};

std::span<const ResourceEntry> BuiltInResources();

}  // namespace ly
