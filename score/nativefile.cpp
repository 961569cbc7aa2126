#include "score/nativefile.h"

#include <unordered_map>
#include <unordered_set>

#include "score/objectfactory.h"
#include "score/recordstream.h"

bool RecordReader::ReadObjects(ObjectList& list) {
    while (position_ < size_) {
        const std::int32_t start = position_;
        if (size_ - start < kRecordHeaderSize) {  // a record header cut off by the end of the data
            error_ = true;
            return false;
        }
        const TypeTag tag = ReadU32();
        const std::int32_t length = ReadU16();
        const std::uint32_t id = ReadU32();
        // A length below the header cannot advance the loop; one past the end is cut short.
        if (length < kRecordHeaderSize || length > size_ - start) {
            error_ = true;
            return false;
        }
        const std::int32_t end = start + length;
        if (CScoreObject* object = CreateScoreObjectByTag(tag, id)) {
            list.push_back(object);
            SetLimit(end);
            object->LoadBody(*this);
            ClearLimit();
            if (error_) return false;
        }
        // Unread bytes of a body are skipped.
        position_ = end;
    }
    return !error_;
}

bool CheckReferences(const ObjectList& list, const IdMap& map, const CScoreObject* partOwner,
                     const std::vector<std::uint32_t>* partIds) {
    std::unordered_map<const CScoreObject*, const CScoreObject*> ownerOf;
    auto claim = [&](const CScoreObject* owner, const CScoreObject* child) {
        if (owner == child) return false;
        auto [it, inserted] = ownerOf.emplace(child, owner);
        return inserted || it->second == owner;
    };
    if (partOwner && partIds) {
        for (std::uint32_t id : *partIds) {
            auto found = map.find(id);
            if (found != map.end() && !claim(partOwner, found->second)) return false;
        }
    }
    for (const CScoreObject* object : list) {
        const ReferenceTable& table = object->GetReferences();
        for (std::size_t row = 0; row < table.size(); ++row) {
            const bool owning = object->OwnsReferenceRow(row);
            for (std::uint32_t id : table[row]) {
                auto found = map.find(id);
                if (found == map.end()) continue;
                if (!object->AcceptsReference(row, *found->second)) return false;
                if (owning && !claim(object, found->second)) return false;
            }
        }
    }
    // No ownership cycles: every chain of owners ends.
    std::unordered_map<const CScoreObject*, int> state;  // 1 on the current chain, 2 done
    for (const auto& entry : ownerOf) {
        std::vector<const CScoreObject*> chain;
        const CScoreObject* o = entry.first;
        while (o && state[o] == 0) {
            state[o] = 1;
            chain.push_back(o);
            auto up = ownerOf.find(o);
            o = up == ownerOf.end() ? nullptr : up->second;
        }
        if (o && state[o] == 1) return false;
        for (const CScoreObject* c : chain) state[c] = 2;
    }
    return true;
}

ObjectList FindUnheldObjects(const ObjectList& list, const IdMap& map, const std::vector<std::uint32_t>& partIds) {
    std::unordered_set<const CScoreObject*> named;
    for (std::uint32_t id : partIds) {
        auto found = map.find(id);
        if (found != map.end()) named.insert(found->second);
    }
    for (const CScoreObject* object : list) {
        for (const auto& row : object->GetReferences()) {
            for (std::uint32_t id : row) {
                auto found = map.find(id);
                if (found != map.end() && found->second != object) named.insert(found->second);
            }
        }
    }
    ObjectList unheld;
    for (CScoreObject* object : list) {
        if (object->GetTypeTag() == tags::kPart || named.count(object)) continue;
        bool onlyOwned = true;
        const ReferenceTable& table = object->GetReferences();
        for (std::size_t row = 0; row < table.size() && onlyOwned; ++row) {
            if (object->OwnsReferenceRow(row)) continue;
            for (std::uint32_t id : table[row]) {
                if (map.count(id)) {
                    onlyOwned = false;
                    break;
                }
            }
        }
        if (onlyOwned) unheld.push_back(object);
    }
    return unheld;
}

void DeleteObjects(ObjectList& list) {
    for (CScoreObject* o : list) delete o;
    list.clear();
}

bool ReadCopiedObjects(const RecordWriter& writer, ly::IScoreDocument* document, ObjectList& list) {
    RecordReader reader(writer, document);
    if (!reader.ReadObjects(list)) {
        DeleteObjects(list);
        return false;
    }
    SortObjectsByTypeOrder(list);
    return true;
}
