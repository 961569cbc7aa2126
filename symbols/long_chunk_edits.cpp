// The marker edits of spanning symbols: moving a marker, following the anchors to another staff,
// and the paste of the kinds with markers.
#include "operations/edit_transaction.h"
#include "score/paste_map.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"

// filled in by the marker edits
void CLongChunkEnd::MoveToRowX(std::int32_t x, LineStaff& row, CEditTransaction& transaction) {}

// filled in by the marker edits
void CLongChunkEnd::MoveToPosition(LineStaff& row, std::int32_t position, CEditTransaction& transaction) {}

// filled in by the marker edits
void CLongChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {}

// filled in by the marker edits
void CLongChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               std::int32_t offset) {}

// filled in by the marker edits
void CLongChunkData::PasteInto(CStaff& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               int barIndex, std::int32_t argument) {}
