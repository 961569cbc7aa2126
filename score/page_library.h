#pragma once
// The user's library of named page layouts, "Pages/pages.lyp": paper size, orientation and
// margins, from which a part's page setup takes its front, centred, left and right pages.
//
// The file: a 16-bit length and the version text "VER 007", one count byte, then the layouts as
// page-template records (big-endian, four-byte margins, both extras).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score/page_template.h"

class PageLayoutLibrary {
public:
    static constexpr const char* kFileName = "Pages/pages.lyp";
    static constexpr const char* kVersionText = "VER 007";
    // The count is one byte in the file.
    static constexpr std::size_t kMaxLayouts = 255;

    // The file to read: the user's copy, else the one shipped with the program.
    static std::string GetLoadPath();
    // The file to write: always the user's copy.
    static std::string GetSavePath();

    // Replaces the contents from the file at GetLoadPath (or PATH); the 24 built-in layouts when
    // it cannot be read or holds another version.
    void LoadPageLibrary();
    void LoadPageLibrary(const std::string& path);
    // The same from the bytes of a file.
    void LoadFromBytes(const std::vector<std::uint8_t>& bytes);
    // Writes the library atomically to GetSavePath (or PATH), its folder made; false when the
    // write failed (the file then stays as it was).
    bool SavePageLibrary() const;
    bool SavePageLibrary(const std::string& path) const;
    // The bytes SavePageLibrary writes.
    std::vector<std::uint8_t> ToBytes() const;

    // The 24 built-in layouts, in their order.
    void ResetToBuiltIns();
    // The first layout whose display name (PageTemplate::GetDescription) is TEXT, or null.
    const PageTemplate* FindByDisplayName(const std::string& text) const;
    PageTemplate* FindByDisplayName(const std::string& text);
    // Removes every layout equal to LAYOUT (the fixed-template index is not compared).
    void RemoveEqual(const PageTemplate& layout);
    // Appends LAYOUT; false (nothing added) when the library is full.
    bool Add(const PageTemplate& layout);
    bool IsFull() const { return layouts_.size() >= kMaxLayouts; }

    const std::vector<PageTemplate>& GetLayouts() const { return layouts_; }
    std::size_t GetCount() const { return layouts_.size(); }

private:
    std::vector<PageTemplate> layouts_;
};
