// The pitch of a note head marked for the staff above or below its own, on the whole score of the
// round-trip test: it takes the clef of that staff, and where there is no such staff it has no
// clef at all.
#include <gtest/gtest.h>

#include "symbols/pitch.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

TEST(CrossStaffPitch, AHeadForAStaffThatIsNotThereSoundsItsPlainStep) {
    // Staff 0 of the piano is an ossia staff without a clef above the right hand; both hands have
    // two flats, the right hand in the treble clef and the left hand in the bass clef; the flute
    // has one staff.
    struct Row {
        const char* name;
        bool flute;
        int staff;
        std::int32_t bit;
        std::int32_t pitch;
    };
    const std::int32_t step = 0x8000;  // the bottom line: E4 in the treble clef, G2 in the bass clef
    const Row rows[] = {
        {"right hand, for the staff below", false, 1, ly::kStaffBelowBit, 43},
        {"right hand, its own staff (E flat)", false, 1, ly::kOwnStaffBit, 63},
        {"ossia at the top, for the staff above", false, 0, ly::kStaffAboveBit, step},
        {"flute, for the staff below", true, 0, ly::kStaffBelowBit, step},
        {"flute, for the staff above", true, 0, ly::kStaffAboveBit, step},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edited e;
        std::uint32_t& id = e.grid.doc.counter;
        CMeasure* m = e.M(row.flute ? e.Flute() : e.Piano(), row.staff, 1);
        auto* slice = new CVerticalEventChunk(++id);
        slice->SetPosition(0x6000);
        slice->AttachToMeasure(m);
        auto* chord = new CStemChunk(++id, 4, 0);
        chord->AttachToSlice(slice);
        CNoteChunk* head = chord->CreateNote(++id, step | row.bit);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetPitch(), row.pitch);
    }
}

}  // namespace
