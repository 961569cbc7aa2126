#pragma once
// Helpers of the native file's record loop and of in-memory copies through the record stream.
#include "score/scoreobject.h"

class RecordWriter;

namespace ly {
class IScoreDocument;
}

// Checks, before anything is linked, that every object named in a reference table is of a
// kind its row may hold, and that no object is owned through more than one owner or owns
// itself (directly or in a cycle). PARTOWNER, when given, owns the ids in PARTIDS.
bool CheckReferences(const ObjectList& list, const IdMap& map, const CScoreObject* partOwner = nullptr,
                     const std::vector<std::uint32_t>* partIds = nullptr);

// Objects of the list that nothing holds after linking: no object's reference table (nor the
// part list PARTIDS) names them, and every object they name stands in a row they own, so that
// destroying them frees what they linked and touches nothing else. Parts are left out.
ObjectList FindUnheldObjects(const ObjectList& list, const IdMap& map, const std::vector<std::uint32_t>& partIds);

// Destroys every object of the list (for objects that nothing owns yet) and empties it.
void DeleteObjects(ObjectList& list);

// Reads back the records a memory writer holds (a reader made from the writer) and sorts
// them by type order. False when the records are damaged; the list is then empty.
bool ReadCopiedObjects(const RecordWriter& writer, ly::IScoreDocument* document, ObjectList& list);
