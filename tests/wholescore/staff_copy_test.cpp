// Copying a whole staff into another part's staff on the whole score of the round-trip test:
// the measures with their clefs and keys, bars made where the target part has none, the bar
// formats, and the staff's names and template; one undo step gives back the file's bytes.
#include <gtest/gtest.h>

#include "score/paste_map.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

// The clef kinds of a measure, in order.
std::vector<int> ClefKinds(CMeasure* m) {
    std::vector<int> kinds;
    for (CMeasureChunk* chunk : m->GetChunks())
        if (auto* clef = dynamic_cast<CClefChunk*>(chunk)) kinds.push_back(clef->GetKind());
    return kinds;
}

// The piano's left hand (four bars: bass clef, two flats, an alto clef and three sharps in bar 2)
// into the flute's staff of two bars: two bars are made, and every measure takes its clefs and key.
TEST(StaffCopy, MeasuresClefsAndKeysGoIntoTheTargetAndUndoGivesBackTheBytes) {
    Edited e;
    CStaff* left = e.Staff(e.Piano(), 2);
    CStaff* flute = e.Staff(e.Flute(), 0);
    CPasteAssociationsMap map;
    ExpectUndoRedoBytes(e, [&](Edited& x) {
        left->CopyInto(e.Staff(e.Flute(), 0), x.txn, map, nullptr, nullptr, 0, 0, false);
    });
    ASSERT_TRUE(e.undo.Redo());
    ASSERT_EQ(e.Flute()->GetGrid()->GetSystemCount(), 4);
    const std::vector<int> clefs[] = {{CClefChunk::kTreble, CClefChunk::kBass}, {}, {CClefChunk::kAlto}, {}};
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        if (b >= 2) EXPECT_EQ(e.Bar(e.Flute(), b)->GetNominalWidth(), e.Bar(e.Piano(), b)->GetNominalWidth());
        CMeasure* m = flute->GetMeasureAt(b);
        ASSERT_NE(m, nullptr);
        if (b == 0 || b == 2) {
            auto* key = e.Key(m);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->GetKeyCount(), b == 0 ? 2 : 3);
            EXPECT_EQ(key->GetKeyKind(), b == 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps);
        }
        if (b > 0) EXPECT_EQ(ClefKinds(m), clefs[b]);
    }
    EXPECT_EQ(flute->GetTemplateIndex(), left->GetTemplateIndex());
    EXPECT_EQ(flute->GetName(), left->GetName());
    EXPECT_EQ(flute->GetBracketing(), left->GetBracketing());
    EXPECT_EQ(map.FindPastedObject(left->GetObjectId()), flute);
}

// An existing bar takes the source bar's width only when the options ask for a whole-bar copy
// that replaces formats; without a target nothing is recorded.
TEST(StaffCopy, ExistingBarsTakeTheSourceFormatOnlyWhenAsked) {
    struct Row {
        bool options;
        bool barPaste;
        bool replaceFormats;
        bool takesWidth;
    };
    const Row rows[] = {{false, false, false, false},
                        {true, true, false, false},
                        {true, false, true, false},
                        {true, true, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.options << r.barPaste << r.replaceFormats);
        Edited e;
        const std::int32_t own = e.Bar(e.Flute(), 1)->GetNominalWidth();
        const std::int32_t source = e.Bar(e.Piano(), 1)->GetNominalWidth();
        ASSERT_NE(own, source);
        PasteOptions options;
        options.barPaste = r.barPaste;
        options.replaceFormats = r.replaceFormats;
        CPasteAssociationsMap map;
        ASSERT_TRUE(Record(e, [&](Edited& x) {
            e.Staff(e.Piano(), 2)
                ->CopyInto(e.Staff(e.Flute(), 0), x.txn, map, r.options ? &options : nullptr, nullptr, 0, 0,
                           false);
        }));
        EXPECT_EQ(e.Bar(e.Flute(), 1)->GetNominalWidth(), r.takesWidth ? source : own);
    }
    Edited e;
    CPasteAssociationsMap map;
    EXPECT_FALSE(Record(e, [&](Edited& x) {
        e.Staff(e.Piano(), 2)->CopyInto(nullptr, x.txn, map, nullptr, nullptr, 0, 0, false);
    }));
}

}  // namespace
