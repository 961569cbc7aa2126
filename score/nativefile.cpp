#include "score/nativefile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "records/recordstream.h"
#include "records/typetags.h"
#include "score/objectfactory.h"

namespace {

// Values kept per object during one pass over a list of objects, in one block with open
// addressing: a load checks tens of thousands of objects, and a node per object would cost
// more than the checks themselves.
template <class V>
class ObjectTable {
public:
    explicit ObjectTable(std::size_t expected) { Grow(expected * 2); }

    // The value of OBJECT (not null), value-initialised when OBJECT is new; INSERTED tells which.
    V& At(const CScoreObject* object, bool* inserted = nullptr) {
        if ((count_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
        Slot& slot = slots_[Place(object)];
        if (inserted) *inserted = slot.key == nullptr;
        if (!slot.key) {
            slot.key = object;
            ++count_;
        }
        return slot.value;
    }
    const V* Find(const CScoreObject* object) const {
        const Slot& slot = slots_[Place(object)];
        return slot.key ? &slot.value : nullptr;
    }

private:
    struct Slot {
        const CScoreObject* key = nullptr;
        V value{};
    };

    // The slot holding OBJECT, or the empty one where it would go.
    std::size_t Place(const CScoreObject* object) const {
        const std::size_t mask = slots_.size() - 1;
        // The high bits of a multiplicative hash: objects lie at regular distances in memory.
        std::size_t i =
            std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) * kGolden) >> shift_);
        while (slots_[i].key && slots_[i].key != object) i = (i + 1) & mask;
        return i;
    }
    void Grow(std::size_t wanted) {
        std::size_t size = 16;
        shift_ = 60;
        while (size < wanted) {
            size *= 2;
            --shift_;
        }
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.key) slots_[Place(slot.key)] = slot;
    }

    static constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    std::vector<Slot> slots_;
    int shift_ = 60;
    std::size_t count_ = 0;
};

// The objects of an id map numbered 0 .. size() - 1, so that a pass over them keeps its values in
// plain arrays. Ids of a file are dense: an object's number is then its id, found without a
// lookup; sparse ids number the objects through a table.
class ObjectSlots {
public:
    static constexpr std::size_t npos = SIZE_MAX;

    explicit ObjectSlots(const IdMap& map) : map_(map) {
        std::uint32_t highest = 0;
        bool keyed = true;  // every object under its own id
        for (const auto& [id, object] : map) {
            highest = std::max(highest, id);
            keyed = keyed && object && object->GetObjectId() == id;
        }
        dense_ = keyed && highest <= 4 * map.size() + 1024;
        if (dense_) {
            objects_.assign(std::size_t(highest) + 1, nullptr);
            for (const auto& [id, object] : map) objects_[id] = object;
            return;
        }
        table_.emplace(map.size());
        objects_.reserve(map.size());
        for (const auto& [id, object] : map) {
            bool inserted = false;
            std::size_t& slot = table_->At(object, &inserted);
            if (!inserted) continue;
            slot = objects_.size() + 1;
            objects_.push_back(object);
        }
    }

    std::size_t size() const { return objects_.size(); }
    const CScoreObject* operator[](std::size_t slot) const { return objects_[slot]; }
    // The number of OBJECT; npos for an object the map does not hold.
    std::size_t SlotOf(const CScoreObject* object) const {
        if (dense_) {
            const std::uint32_t id = object->GetObjectId();
            return id < objects_.size() && objects_[id] == object ? id : npos;
        }
        const std::size_t* slot = table_->Find(object);
        return slot ? *slot - 1 : npos;
    }
    // The number of the object under ID; npos when none is.
    std::size_t SlotOfId(std::uint32_t id) const {
        if (dense_) return id < objects_.size() && objects_[id] ? id : npos;
        auto found = map_.find(id);
        return found == map_.end() ? npos : SlotOf(found->second);
    }

private:
    const IdMap& map_;
    bool dense_ = false;
    std::vector<const CScoreObject*> objects_;
    std::optional<ObjectTable<std::size_t>> table_;  // sparse ids: object -> number + 1
};

}  // namespace

bool ReadObjects(RecordReader& reader, ObjectList& list) {
    const std::int32_t size = reader.GetSize();
    while (reader.GetPosition() < size) {
        const std::int32_t start = reader.GetPosition();
        if (size - start < kRecordHeaderSize) {  // a record header cut off by the end of the data
            reader.SetError();
            return false;
        }
        const TypeTag tag = reader.ReadU32();
        const std::int32_t length = reader.ReadU16();
        const std::uint32_t id = reader.ReadU32();
        // A length below the header cannot advance the loop; one past the end is cut short.
        if (length < kRecordHeaderSize || length > size - start) {
            reader.SetError();
            return false;
        }
        const std::int32_t end = start + length;
        if (CScoreObject* object = CreateScoreObjectByTag(tag, id)) {
            list.push_back(object);
            reader.SetLimit(end);
            object->LoadBody(reader);
            reader.ClearLimit();
            // A body shorter than its reader expects has read zeros past the record's end (never
            // the next record's bytes); the load goes on.
            reader.ClearError();
        }
        // Unread bytes of a body are skipped.
        reader.SetPosition(end);
    }
    return !reader.HasError();
}

bool CheckReferences(const ObjectList& list, const IdMap& map, const CScoreObject* partOwner,
                     const std::vector<std::uint32_t>* partIds) {
    const ObjectSlots slots(map);
    std::vector<const CScoreObject*> ownerOf(slots.size(), nullptr);  // by slot
    auto claim = [&](const CScoreObject* owner, std::size_t child) {
        if (owner == slots[child]) return false;
        const CScoreObject*& known = ownerOf[child];
        if (!known) known = owner;
        return known == owner;
    };
    if (partOwner && partIds) {
        for (std::uint32_t id : *partIds) {
            const std::size_t child = slots.SlotOfId(id);
            if (child != ObjectSlots::npos && !claim(partOwner, child)) return false;
        }
    }
    for (const CScoreObject* object : list) {
        const ReferenceTable& table = object->GetReferences();
        for (std::size_t row = 0; row < table.size(); ++row) {
            const bool owning = object->OwnsReferenceRow(row);
            for (std::uint32_t id : table[row]) {
                const std::size_t child = slots.SlotOfId(id);
                if (child == ObjectSlots::npos) continue;
                if (!object->AcceptsReference(row, *slots[child])) return false;
                if (owning && !claim(object, child)) return false;
            }
        }
    }
    for (const CScoreObject* object : list)
        if (!object->CheckLinks(map)) return false;
    // No ownership cycles: every chain of owners ends (at an object nobody owns, or at one the
    // map does not hold, which nobody can own).
    std::vector<std::uint8_t> state(slots.size(), 0);  // 1 on the current chain, 2 done
    std::vector<std::size_t> chain;
    for (std::size_t start = 0; start < slots.size(); ++start) {
        if (!ownerOf[start]) continue;
        chain.clear();
        std::size_t at = start;
        while (at != ObjectSlots::npos && state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            at = ownerOf[at] ? slots.SlotOf(ownerOf[at]) : ObjectSlots::npos;
        }
        if (at != ObjectSlots::npos && state[at] == 1) return false;
        for (std::size_t c : chain) state[c] = 2;
    }
    return true;
}

ObjectList FindUnheldObjects(const ObjectList& list, const IdMap& map,
                             const std::vector<std::uint32_t>& partIds, bool* tangled) {
    // Groups of objects joined by any reference, either way; the score (node n) joins the
    // parts it lists. A group apart from the score is freed through its root when it is one
    // ownership tree: one object that nobody owns, owning the rest.
    const std::size_t n = list.size();
    const ObjectSlots slots(map);
    std::vector<std::size_t> index(slots.size(), SIZE_MAX);  // place in the list by slot
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = slots.SlotOf(list[i]);
        if (slot != ObjectSlots::npos && index[slot] == SIZE_MAX) index[slot] = i;
    }
    std::vector<std::size_t> parent(n + 1);
    for (std::size_t i = 0; i <= n; ++i) parent[i] = i;
    auto find = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    auto join = [&](std::size_t a, std::size_t b) { parent[find(a)] = find(b); };
    auto indexOf = [&](std::uint32_t id) -> std::size_t {
        const std::size_t slot = slots.SlotOfId(id);
        return slot == ObjectSlots::npos ? SIZE_MAX : index[slot];
    };
    std::vector<bool> owned(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const ReferenceTable& table = list[i]->GetReferences();
        for (std::size_t row = 0; row < table.size(); ++row) {
            for (std::uint32_t id : table[row]) {
                std::size_t j = indexOf(id);
                if (j == SIZE_MAX || j == i) continue;
                join(i, j);
                if (list[i]->OwnsReferenceRow(row)) owned[j] = true;
                if (list[i]->IsHeldThroughRow(row)) owned[i] = true;
            }
        }
    }
    for (std::uint32_t id : partIds) {
        std::size_t j = indexOf(id);
        if (j == SIZE_MAX) continue;
        join(n, j);
        owned[j] = true;
    }
    const std::size_t held = find(n);
    std::unordered_map<std::size_t, std::vector<std::size_t>> roots;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t group = find(i);
        if (group != held && !owned[i]) roots[group].push_back(i);
    }
    if (tangled) *tangled = false;
    ObjectList unheld;
    for (std::size_t i = 0; i < n; ++i) {
        auto it = roots.find(find(i));
        if (tangled && (it == roots.end() ? find(i) != held : it->second.size() != 1)) *tangled = true;
        // A part the score does not list, joined to the listed ones by references only: nothing
        // would hold it, and freeing it could leave pointers behind.
        if (tangled && find(i) == held && !owned[i] && list[i]->GetTypeTag() == tags::kPart) *tangled = true;
        if (it != roots.end() && it->second.size() == 1 && it->second[0] == i) unheld.push_back(list[i]);
    }
    return unheld;
}

void DeleteObjects(ObjectList& list) {
    for (CScoreObject* o : list) delete o;
    list.clear();
}

void DiscardEmptyObjects(ObjectList& list) {
    // An object that discards itself frees what it holds too: those are passed over.
    std::unordered_set<CScoreObject*> discarded;
    ObjectList kept;
    kept.reserve(list.size());
    ObjectList family;
    for (CScoreObject* object : list) {
        if (discarded.count(object)) continue;
        family.clear();
        object->CollectObjects(family);
        if (object->DiscardIfEmpty(nullptr))
            discarded.insert(family.begin(), family.end());
        else
            kept.push_back(object);
    }
    std::erase_if(kept, [&](CScoreObject* object) { return discarded.count(object) != 0; });
    list.swap(kept);
}

bool ReadCopiedObjects(const RecordWriter& writer, ly::IScoreDocument* document, ObjectList& list) {
    // Fields cut to fit, or nested records, do not read back as written.
    if (writer.HasOverflow()) return false;
    RecordReader reader(writer, document);
    if (!ReadObjects(reader, list)) {
        DeleteObjects(list);
        return false;
    }
    SortObjectsByTypeOrder(list);
    return true;
}

bool LinkObjects(ObjectList& list, std::uint32_t* counter, const LinkSteps& steps) {
    IdMap built;
    if (!steps.map) BuildIdMap(list, built);
    const IdMap& map = steps.map ? *steps.map : built;
    if (!CheckReferences(list, map, steps.partOwner, steps.partIds)) return false;
    if (steps.attach)
        for (CScoreObject* object : list) steps.attach(object);
    for (CScoreObject* object : list) object->ResolveReferences(map);
    if (steps.fixUp) steps.fixUp(list);
    if (counter) AssignFreshIds(list, *counter);
    for (CScoreObject* object : list) object->AfterLoad();
    return true;
}

bool CopyThroughStream(const std::function<void(RecordWriter&)>& write, ly::IScoreDocument* document,
                       std::uint32_t& counter, ObjectList& copies,
                       const std::function<void(CScoreObject*)>& attach) {
    copies.clear();
    RecordWriter writer;
    write(writer);
    if (!ReadCopiedObjects(writer, document, copies)) return false;
    LinkSteps steps;
    steps.attach = attach;
    if (!LinkObjects(copies, &counter, steps)) {
        DeleteObjects(copies);
        return false;
    }
    return true;
}
