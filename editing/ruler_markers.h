#pragma once
// The markers the two rulers of a score view show: layout positions the user can drag, each with
// the id that tells the editor which adjustment a moved marker asks for.
#include <cstdint>
#include <vector>

namespace ly {

// Marker ids: the high byte picks the adjustment, the low byte carries a staff row index.
enum RulerMarkerId : int {
    kMarkerLeftEdge = 0x100,
    kMarkerRightEdge = 0x200,
    kMarkerNameIndent = 0x300,
    kMarkerLineTop = 0x400,
    kMarkerRowTop = 0x500,
    kMarkerRowBottom = 0x600,
    kMarkerSpaceBelow = 0x700,
    kMarkerPageTop = 0x800,
    kMarkerPageBottom = 0x900,
    kMarkerTitleArea = 0xA00,
    kMarkerCreditsArea = 0xB00,
};

}  // namespace ly

struct RulerMarker {
    // Page units from the page's origin along the ruler, never below 0.
    std::int32_t position = 0;
    int id = 0;
    // 1 the upper row (left half of the vertical ruler), 0 the lower row (right half).
    std::uint8_t row = 0;
    // Drawn as a bar rather than a pointer (vertical ruler only).
    std::uint8_t barStyle = 0;
};

class RulerMarkerList {
public:
    void Clear() { markers_.clear(); }
    // A negative position is stored as 0.
    void AddMarker(std::int32_t position, int id, std::uint8_t row, std::uint8_t barStyle) {
        markers_.push_back({position < 0 ? 0 : position, id, row, barStyle});
    }
    const std::vector<RulerMarker>& GetMarkers() const { return markers_; }
    std::vector<RulerMarker>& GetMarkers() { return markers_; }
    // The first marker with ID, or null.
    const RulerMarker* Find(int id) const {
        for (const RulerMarker& m : markers_)
            if (m.id == id) return &m;
        return nullptr;
    }
    bool IsEmpty() const { return markers_.empty(); }

private:
    std::vector<RulerMarker> markers_;
};
