#pragma once
// Helpers of the native file's record loop and of in-memory copies through the record stream.
#include <cstdint>
#include <functional>
#include <vector>

#include "score/scoreobject.h"

class RecordReader;
class RecordWriter;

namespace ly {
class IScoreDocument;
}

// The record loop of the native file: creates an object for each record of a tag the reader
// knows, reads its body within the record and moves on to the record's end. A body that reads
// past its record's end gets zeros there and the loop goes on. False (and the reader failed)
// when a record's length is below its header or runs past the data; the objects read so far
// stay in the list.
bool ReadObjects(RecordReader& reader, ObjectList& list);

// Checks, before anything is linked, that every object named in a reference table is of a
// kind its row may hold, and that no object is owned through more than one owner or owns
// itself (directly or in a cycle). PARTOWNER, when given, owns the ids in PARTIDS.
bool CheckReferences(const ObjectList& list, const IdMap& map, const CScoreObject* partOwner = nullptr,
                     const std::vector<std::uint32_t>* partIds = nullptr);

// Objects of the list that nothing will hold after linking and that can be destroyed safely:
// each is the root of a group of objects that no reference joins to the rest of the score (nor
// to the parts in PARTIDS) and that it owns entirely (through rows it owns). Objects of other
// unreachable groups are left alone, since destroying them could leave pointers behind; TANGLED,
// when given, tells whether there are such groups, or whether a part not in PARTIDS is joined to
// the listed parts by references only.
ObjectList FindUnheldObjects(const ObjectList& list, const IdMap& map,
                             const std::vector<std::uint32_t>& partIds, bool* tangled = nullptr);

// Destroys every object of the list (for objects that nothing owns yet) and empties it.
void DeleteObjects(ObjectList& list);

// What a load or a copy adds to linking the objects it read (see LinkObjects).
struct LinkSteps {
    // Gives a container its target before anything is linked (a part its score).
    std::function<void(CScoreObject*)> attach;
    // Fix-ups over the linked objects while they still carry their stored ids.
    std::function<void(ObjectList&)> fixUp;
    // The owner of the ids in PARTIDS (the score of a whole file), for CheckReferences.
    const CScoreObject* partOwner = nullptr;
    const std::vector<std::uint32_t>* partIds = nullptr;
    // The id map of the list when the caller has built it already (BuildIdMap over the same
    // list); otherwise LinkObjects builds it.
    const IdMap* map = nullptr;
};

// Links the objects that a load or a copy read, in the one order of every load and copy:
//   1. CheckReferences (with the part owner and ids of STEPS); when it refuses, false at once
//      and nothing is attached, linked or renumbered;
//   2. STEPS.attach on every object, in list order;
//   3. every object resolves its references through the id map, in list order;
//   4. STEPS.fixUp over the list;
//   5. every object takes a fresh id from COUNTER, in list order (without a counter the objects
//      keep their stored ids);
//   6. every object's AfterLoad, in list order.
bool LinkObjects(ObjectList& list, std::uint32_t* counter, const LinkSteps& steps = {});

// The whole in-memory copy: WRITE saves the objects' records into a memory writer; the records
// are read back in type order and linked by LinkObjects with ATTACH and fresh ids from COUNTER.
// False when the records do not read back or link badly: then no copy is left and the counter
// is unchanged.
bool CopyThroughStream(const std::function<void(RecordWriter&)>& write, ly::IScoreDocument* document,
                       std::uint32_t& counter, ObjectList& copies,
                       const std::function<void(CScoreObject*)>& attach = {});

// Asks every object of LIST whether it discards itself as empty; those that do leave the list,
// and so do the objects they held.
void DiscardEmptyObjects(ObjectList& list);

// Reads back the records a memory writer holds (a reader made from the writer) and sorts
// them by type order. False when the records are damaged or the writer cut a field to fit;
// the list is then empty.
bool ReadCopiedObjects(const RecordWriter& writer, ly::IScoreDocument* document, ObjectList& list);
