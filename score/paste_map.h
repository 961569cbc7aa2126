#pragma once
// What pasting hands the pasted chunks: the map from source object ids to their pasted copies,
// and the text styles of a copy between scores.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

class CMeasure;
class CScoreObject;

class CPasteAssociationsMap {
public:
    // The pasted copy of the object SOURCEID is OBJECT (a later entry replaces an earlier one).
    void MapToPastedObject(std::uint32_t sourceId, CScoreObject* object) { map_[sourceId] = object; }
    // The copy of SOURCEID, or null.
    CScoreObject* FindPastedObject(std::uint32_t sourceId) const {
        auto it = map_.find(sourceId);
        return it == map_.end() ? nullptr : it->second;
    }
    std::size_t GetCount() const { return map_.size(); }
    // SOURCEID has no pasted copy (any more).
    void ForgetPastedObject(std::uint32_t sourceId) { map_.erase(sourceId); }

    // The part of the source measure SOURCEID from POSITION (0..0x8000) on went to TARGET.
    void RegisterMeasure(std::uint32_t sourceId, std::int32_t position, CMeasure* target) {
        measures_[sourceId][position] = target;
    }
    // The target of the part of SOURCEID from POSITION on, or null.
    CMeasure* FindMeasure(std::uint32_t sourceId, std::int32_t position) const {
        auto it = measures_.find(sourceId);
        if (it == measures_.end()) return nullptr;
        auto at = it->second.find(position);
        return at == it->second.end() ? nullptr : at->second;
    }
    // Forgets every association.
    void Clear() {
        map_.clear();
        measures_.clear();
    }
    const std::map<std::uint32_t, std::map<std::int32_t, CMeasure*>>& GetMeasures() const {
        return measures_;
    }

private:
    std::unordered_map<std::uint32_t, CScoreObject*> map_;
    std::map<std::uint32_t, std::map<std::int32_t, CMeasure*>> measures_;
};

inline void MapToPastedObject(CPasteAssociationsMap& map, std::uint32_t sourceId, CScoreObject* object) {
    map.MapToPastedObject(sourceId, object);
}

// The options of a measure copy: the option bytes of the paste, the source score's text-style
// indexes mapped to the target's, and the set of target styles the pasted texts use.
// The number of voice-table entries a paste maps.
constexpr int kPasteTemplateCount = 256;

// Each template index mapped to itself.
inline std::array<std::int32_t, kPasteTemplateCount> IdentityTemplateMap() {
    std::array<std::int32_t, kPasteTemplateCount> map{};
    for (int i = 0; i < kPasteTemplateCount; ++i) map[std::size_t(i)] = i;
    return map;
}

struct PasteOptions {
    std::uint8_t beforeBarline = 1;  // option 1: paste before the barline
    std::uint8_t insertNewBars = 0;  // option 2: the fragment becomes new bars
    std::uint8_t pasteFlag = 0;      // option 3: set by the paste routines
    std::uint8_t barPaste = 0;       // option 4: a paste of whole bars through the part
    // A bar's paste: hidden measures are copied too; inserted bars also take the time signature
    // and the line values; bars pasted over first lose their content; existing bars take the
    // source's width and values (with barPaste).
    std::uint8_t copyHiddenMeasures = 0;
    std::uint8_t withBarValues = 0;
    std::uint8_t replaceBars = 0;
    std::uint8_t replaceFormats = 0;
    // The source's template indexes mapped to the target's, and how many measures of each target
    // template one bar's paste has used.
    std::array<std::int32_t, kPasteTemplateCount> templateMap = IdentityTemplateMap();
    std::array<std::int32_t, kPasteTemplateCount> templateUses{};
    std::map<std::int32_t, std::int32_t> styleMap;
    std::set<std::int32_t> usedStyles;
};
