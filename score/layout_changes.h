#pragma once
// What the operations applied since a part's last layout changed in it: the bars whose content
// changed, or the whole part.
#include <cstdint>
#include <unordered_set>
#include <vector>

class CSystem;

namespace ly {

struct LayoutChanges {
    // False: nothing was recorded, and the next layout lays out every line.
    bool recorded = false;
    bool wholePart = false;
    // Set by the layout that follows an edit: only that layout takes lines over; any other
    // layout of the part is full, whatever was recorded.
    bool afterEdit = false;
    std::unordered_set<const CSystem*> bars;

    void MarkBar(const CSystem* bar) {
        recorded = true;
        bars.insert(bar);
    }
    void MarkWholePart() {
        recorded = true;
        wholePart = true;
    }
    bool HasBar(const CSystem* bar) const { return wholePart || bars.count(bar) != 0; }
    void Clear() { *this = LayoutChanges(); }
};

}  // namespace ly

namespace ly {

// What the last layout of a score changed on its pages, for the views: the areas of the lines
// built anew or moved (old and new places), or everything.
struct LayoutDamage {
    // An area of page PAGE (its index in the score's list of pages), in page units.
    struct Area {
        int page = -1;
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };
    // The score's layout serial before and after the layout: the areas are what changed between
    // the two.
    std::int32_t fromSerial = 0;
    std::int32_t toSerial = 0;
    bool everything = true;
    std::vector<Area> areas;
    // Lines the page flow built anew, and lines it took over from the layout before.
    int linesBuilt = 0;
    int linesKept = 0;
};

}  // namespace ly
