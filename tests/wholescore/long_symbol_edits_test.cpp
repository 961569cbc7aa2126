// Spanning symbols of the whole score of the round-trip test going along when their staff is
// copied: the ossia of the piano's ossia staff lands on the bars its measures went to; one undo
// step gives back the file's bytes.
#include <gtest/gtest.h>

#include "score/paste_map.h"
#include "symbols/long_chunk.h"
#include "symbols/ossia.h"
#include "tests/wholescore/edited_score.h"

namespace long_symbol_edits_test {

using namespace edited;

// The ossia staff (an ossia from a quarter into bar 0 to the end of bar 1) copied into the
// flute's staff from bar 0 or from bar 1 on.
TEST(LongSymbolEdits, ACopiedStaffTakesItsOssiaToTheBarsItsMeasuresWentTo) {
    for (int from : {0, 1}) {
        SCOPED_TRACE(from);
        Edited e;
        CStaff* ossiaStaff = e.Staff(e.Piano(), 0);
        CStaff* flute = e.Staff(e.Flute(), 0);
        ASSERT_EQ(ossiaStaff->GetLongChunks().size(), 1u);
        ASSERT_TRUE(flute->GetLongChunks().empty());
        CPasteAssociationsMap map;
        ExpectUndoRedoBytes(
            e, [&](Edited& x) { ossiaStaff->CopyInto(flute, x.txn, map, nullptr, nullptr, from, 0, false); });
        ASSERT_TRUE(e.undo.Redo());
        ASSERT_EQ(flute->GetLongChunks().size(), 1u);
        auto* copy = dynamic_cast<COssiaChunkData*>(flute->GetLongChunks()[0]);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->GetStartAnchor(), nullptr);
        ASSERT_NE(copy->GetEndAnchor(), nullptr);
        EXPECT_EQ(copy->GetStartAnchor()->GetMeasure(), flute->GetMeasureAt(from));
        EXPECT_EQ(copy->GetStartAnchor()->GetPosition(), 0x2000);
        EXPECT_EQ(copy->GetEndAnchor()->GetMeasure(), flute->GetMeasureAt(from + 1));
        EXPECT_EQ(copy->GetEndAnchor()->GetPosition(), 0x8000);
        // The source keeps its own.
        EXPECT_EQ(ossiaStaff->GetLongChunks().size(), 1u);
    }
}

}  // namespace long_symbol_edits_test
