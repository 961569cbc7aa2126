#include "score/nativefile.h"

#include <cstdint>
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
    template <class F>
    void ForEach(F visit) const {
        for (const Slot& slot : slots_)
            if (slot.key) visit(slot.key, slot.value);
    }
    std::size_t size() const { return count_; }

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
    ObjectTable<const CScoreObject*> ownerOf(list.size());
    auto claim = [&](const CScoreObject* owner, const CScoreObject* child) {
        if (owner == child) return false;
        bool inserted = false;
        const CScoreObject*& known = ownerOf.At(child, &inserted);
        if (inserted) known = owner;
        return known == owner;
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
    for (const CScoreObject* object : list)
        if (!object->CheckLinks(map)) return false;
    // No ownership cycles: every chain of owners ends.
    ObjectTable<int> state(ownerOf.size());  // 1 on the current chain, 2 done
    std::vector<const CScoreObject*> chain;
    bool cycle = false;
    ownerOf.ForEach([&](const CScoreObject* child, const CScoreObject*) {
        if (cycle) return;
        chain.clear();
        const CScoreObject* o = child;
        while (o && state.At(o) == 0) {
            state.At(o) = 1;
            chain.push_back(o);
            const CScoreObject* const* up = ownerOf.Find(o);
            o = up ? *up : nullptr;
        }
        if (o && state.At(o) == 1) cycle = true;
        for (const CScoreObject* c : chain) state.At(c) = 2;
    });
    return !cycle;
}

ObjectList FindUnheldObjects(const ObjectList& list, const IdMap& map,
                             const std::vector<std::uint32_t>& partIds, bool* tangled) {
    // Groups of objects joined by any reference, either way; the score (node n) joins the
    // parts it lists. A group apart from the score is freed through its root when it is one
    // ownership tree: one object that nobody owns, owning the rest.
    const std::size_t n = list.size();
    ObjectTable<std::size_t> index(n);  // place in the list + 1
    for (std::size_t i = 0; i < n; ++i) {
        bool inserted = false;
        std::size_t& at = index.At(list[i], &inserted);
        if (inserted) at = i + 1;
    }
    std::vector<std::size_t> parent(n + 1);
    for (std::size_t i = 0; i <= n; ++i) parent[i] = i;
    auto find = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    auto join = [&](std::size_t a, std::size_t b) { parent[find(a)] = find(b); };
    auto indexOf = [&](std::uint32_t id) -> std::size_t {
        auto found = map.find(id);
        if (found == map.end()) return SIZE_MAX;
        const std::size_t* at = index.Find(found->second);
        return at ? *at - 1 : SIZE_MAX;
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
