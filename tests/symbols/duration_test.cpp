// Durations: written values and lengths, parameters, voices, fermatas and the common record body.
#include <gtest/gtest.h>

#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Own;

// Exercises the behaviour chords and rests share as durations: length arithmetic, clamped
// parameters, voice slots, fermatas and the bytes of the record. Lengths start from the written
// type, grow with the dots and are then scaled by tuplets or a grace slice. Edits go through a
// transaction, either the fixture's direct one or one with an undo list, where byte snapshots
// check the edit, its undo and its redo. The fermata test also needs a performance service and a
// measure with a MIDI peer, both of which must be in place before the value changes.
TEST(DurationLength, WrittenValuesDotsTupletsAndGrace) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* quarter = s.AddChord(slice, 4, {Own(4)}, 2);
    // A quarter is 43008 units and each dot adds half of the previous part, giving 75264 for two
    // dots.
    EXPECT_EQ(quarter->GetDuration(true), 43008 + 21504 + 10752);
    CRestChunk* breve = s.AddRest(slice, 1, 6);
    // Type 1 is eight quarters, 344064, and each higher type halves that. The sixth dot still
    // divides evenly, 344064 / 64 = 5376.
    EXPECT_EQ(breve->GetDuration(true), 344064 + 172032 + 86016 + 43008 + 21504 + 10752 + 5376);

    CStemChunk* eighth = s.AddChord(slice, 5, {Own(2)});
    symtest::FakeTuplet triplet(3, 2);
    triplet.Add(eighth);
    // An eighth is 21504, and three in the time of two gives 21504 * 2 / 3 = 14336.
    EXPECT_EQ(eighth->GetDuration(true), 14336);
    // Nested tuplets divide one after the other.
    symtest::FakeTuplet quintuplet(5, 4);
    quintuplet.Add(eighth);
    // The exact value is 11468.8, and integer division drops the fraction to 11468.
    EXPECT_EQ(eighth->GetDuration(true), 14336 * 4 / 5);
    std::int32_t actual = 0, normal = 0;
    ASSERT_TRUE(eighth->GetTupletRatio(actual, normal));
    // The ratios multiply across the nested tuplets: 3 * 5 actual notes in the time of 2 * 4
    // normal ones.
    EXPECT_EQ(actual, 15);
    EXPECT_EQ(normal, 8);
    EXPECT_EQ(eighth->GetDivisionCount(), 2 * 3 * 5);
    // A tuplet without a count divides nothing.
    symtest::FakeTuplet empty(0, 2);
    empty.Add(quarter);
    EXPECT_EQ(quarter->GetDuration(true), 75264);

    CVerticalEventChunk* grace = s.AddSlice(s.Measure(0, 0), 0x800, true);
    CStemChunk* graceEighth = s.AddChord(grace, 5, {Own(4)});
    // A grace chord lasts a third of its written value, 21504 / 3 = 7168, whichever way the
    // argument is given.
    EXPECT_EQ(graceEighth->GetDuration(true), 7168);
    EXPECT_EQ(graceEighth->GetDuration(false), 7168);
}

TEST(DurationLength, DivisionsOfTheWrittenValue) {
    struct Case {
        int type, dots;
        std::int32_t divisions, expected;
    };
    // The divisions are counted per quarter. Type 5 with a dot gives 240 + 120 = 360, and type 6
    // with two dots gives 120 + 60 + 30 = 210. Type 9 is a 32nd part of a quarter, so four
    // divisions leave 4 / 32, which truncates to 0.
    const Case cases[] = {
        {4, 0, 480, 480}, {2, 0, 480, 1920}, {5, 1, 480, 360}, {6, 2, 480, 210}, {9, 0, 4, 0}};
    for (const Case& c : cases) {
        CStemChunk chord(1, c.type, c.dots);
        EXPECT_EQ(chord.GetLengthInDivisions(c.divisions), c.expected) << c.type << "/" << c.dots;
    }
}

// A type outside 1 to 9 from a file would shift by a negative amount or by 32 bits and more.
TEST(DurationLength, ATypeOutsideTheTableLastsNothing) {
    for (int type : {0, 10, 40, 0xFFFF}) {
        CRestChunk rest(1, type, 6);
        // The six dots must not add any length either. The division count falls back to 1 instead
        // of 0, so it stays usable as a divisor or factor.
        EXPECT_EQ(rest.GetDuration(true), 0) << type;
        EXPECT_EQ(rest.GetDivisionCount(), 1) << type;
        EXPECT_EQ(rest.GetLengthInDivisions(480), 0) << type;
        EXPECT_EQ(rest.GetToolId(), 16425) << type;
    }
}

TEST(DurationParams, DotsAreClampedAndVoiceFollowsTheSlot) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* rest = s.AddRest(slice, 4, 0, 2);
    EXPECT_EQ(rest->GetSlotIndex(), 2);
    EXPECT_EQ(rest->GetVoiceNumber(), 3);
    // Dots stay within 0 to 6 on each way in: 9 is cut to 6 and -3 ends at 0 here, and SetParam
    // cuts 200 to 6 below.
    rest->ChangeDots(s.direct, 9, false);
    EXPECT_EQ(rest->GetDots(), 6);
    rest->ChangeDots(s.direct, 2, false);
    rest->ChangeDots(s.direct, -3, true);
    EXPECT_EQ(rest->GetDots(), 0);
    rest->SetParam(CDurationChunk::kParamDots, 200);
    EXPECT_EQ(rest->GetParam(CDurationChunk::kParamDots), 6);
    // Index 17 reads as 0. Nothing is checked after the write that follows; it only has to return.
    EXPECT_EQ(rest->GetParam(17), 0);
    rest->SetParam(17, 5);
}

TEST(DurationParams, ChangeDotsIsOneUndoStepWhenRecorded) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(4)});
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    // The snapshot helper is created before the edit, and its checks then follow the edit, the
    // undo and the redo in that order.
    lytest::UndoBytes bytes(s.score);
    // No Begin or End surrounds this call, yet it must leave exactly one step on the list.
    chord->ChangeDots(transaction, 1, true);
    EXPECT_EQ(chord->GetDots(), 1);
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(undo.UndoCount(), 1u);
    EXPECT_TRUE(undo.Undo());
    EXPECT_EQ(chord->GetDots(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The voice tool: the chord takes the slot and keeps it, the rest there gives up the slot and a
// permanent voice it no longer holds, and the chord it is tied to follows; one undo step.
TEST(DurationVoices, AChordTakesAVoiceWithItsTiedChord) {
    symtest::Score s;
    CVerticalEventChunk* first = s.AddSlice(s.Measure(0, 0), 0x1000);
    CVerticalEventChunk* second = s.AddSlice(s.Measure(0, 0), 0x3000);
    CStemChunk* chord = s.AddChord(first, 4, {Own(4)});
    CRestChunk* rest = s.AddRest(first, 4, 0, 1);
    rest->SetPermanentVoice(1);
    CStemChunk* tied = s.AddChord(second, 4, {Own(4)});
    // The tie joins heads on different slices, which is how the voice change reaches the second
    // chord.
    symtest::FakeTie tie(chord->GetNotes()[0], tied->GetNotes()[0]);
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    lytest::UndoBytes bytes(s.score);
    // Begin and End gather the changes to the chord, the displaced rest and the tied chord, so the
    // single Undo below reverts all three.
    transaction.Begin(0);
    chord->SetVoice(transaction, 1);
    transaction.End();
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(first->GetVoiceChunk(1), chord);
    // The two chunks trade slots: the rest moves to the slot the chord left, and -1 marks that it
    // has no permanent voice any more.
    EXPECT_EQ(first->GetVoiceChunk(0), rest);
    EXPECT_EQ(chord->GetPermanentVoice(), 1);
    EXPECT_EQ(rest->GetPermanentVoice(), -1);
    EXPECT_EQ(second->GetVoiceChunk(1), tied);
    EXPECT_EQ(tied->GetPermanentVoice(), 1);
    // Already there: nothing more is recorded.
    const std::size_t steps = undo.UndoCount();
    chord->SetVoice(transaction, 1);
    EXPECT_EQ(undo.UndoCount(), steps);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(first->GetVoiceChunk(0), chord);
    EXPECT_EQ(first->GetVoiceChunk(1), rest);
    EXPECT_EQ(rest->GetPermanentVoice(), 1);
    EXPECT_EQ(chord->GetPermanentVoice(), -1);
    EXPECT_EQ(second->GetVoiceChunk(0), tied);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
    ASSERT_TRUE(undo.Undo());  // undone again

    chord->ChangePermanentVoice(transaction, 2);
    EXPECT_EQ(chord->GetPermanentVoice(), 2);
    // The result tells whether there was a voice to clear, so the second call returns false.
    EXPECT_TRUE(chord->ClearPermanentVoice(transaction));
    EXPECT_FALSE(chord->ClearPermanentVoice(transaction));
    EXPECT_EQ(chord->GetPermanentVoice(), -1);
}

// A measure with a MIDI peer and a performance side that makes fermata groups.
struct Performance : ly::IScoreMidiPerformance {
    // Each group counts itself in a counter it holds by reference, so the Performance must outlive
    // its groups. The score in the test below is declared earlier and dies later, so the fermata
    // has to be removed before the test ends.
    struct Group : ly::IMidiPerformanceGroup {
        explicit Group(int& alive) : alive(alive) { ++alive; }
        ~Group() override { --alive; }
        int& alive;
    };
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateGroup(ly::PerformanceGroupKind kind, int,
                                                           ly::IDurationChunk&) override {
        // Only fermata groups are counted here, while alive covers groups of every kind.
        if (kind == ly::PerformanceGroupKind::kFermata) ++fermatas;
        return std::make_unique<Group>(alive);
    }
    int fermatas = 0;
    int alive = 0;
};

TEST(DurationFermata, OneMidiFermataOnlyWithAMidiMeasure) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* rest = s.AddRest(slice, 4);
    // Without a MIDI measure only the value is stored.
    rest->ChangeFermata(s.direct, -1);
    EXPECT_EQ(rest->GetFermata(), -1);
    EXPECT_EQ(rest->GetMidiFermata(), nullptr);
    rest->ChangeFermata(s.direct, 0);
    EXPECT_EQ(rest->GetFermata(), 0);

    Performance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject midiMeasure;
    s.Measure(0, 0)->SetPeer(&midiMeasure);
    rest->ChangeFermata(s.direct, 1);
    // Going from 1 to -1 keeps the group that exists, so the count stays at one. Only the value 0
    // removes it.
    rest->ChangeFermata(s.direct, -1);
    EXPECT_EQ(performance.fermatas, 1);
    EXPECT_NE(rest->GetMidiFermata(), nullptr);
    rest->ChangeFermata(s.direct, 0);
    EXPECT_EQ(rest->GetMidiFermata(), nullptr);
    EXPECT_EQ(performance.alive, 0);
    // The peer is a local object that dies before the score does, so the measure must let go of it
    // here.
    s.Measure(0, 0)->SetPeer(nullptr);
}

TEST(DurationRecord, RestBodyFromTheTable) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* rest = s.AddRest(slice, 6, 1, 1);
    rest->SetPermanentVoice(1);
    rest->SetParam(CDurationChunk::kParamFermata, -1);
    rest->SetParam(CDurationChunk::kParamFermataTempo, 40);
    rest->SetFlagged(1);
    rest->SetBasePitch(0x88006);
    ImageRegion region;
    region.Set(2, 10, 20, 30, 40);
    rest->SetImageRegion(region);
    gridtest::Out expected;
    // After the object id come the slot, the permanent voice and the type in two bytes, then the
    // dots. The fermata value -1 is stored as 0xFF, followed by the tempo 40 and the flag.
    expected.u32(slice->GetObjectId()).u8(1).u8(1).u16(6).u8(1).u8(2).u8(0xFF).u8(40).u8(1);
    // The region's numbers were set as 10, 20, 30, 40 but are stored as 10, 30, 20, 40, so the
    // middle pair changes places in the record.
    expected.u16(2).u32(10).u32(30).u32(20).u32(40).u32(0x88006);
    EXPECT_EQ(symtest::RecordBody(*rest), expected.b);
}

TEST(DurationRecord, UnattachedSlotAndDotsReadBackClamped) {
    gridtest::Out body;
    // With 0xFFFF in the region field no coordinates follow, and the base pitch comes next.
    // Reading four more numbers here would run past the end of the body.
    body.u32(7).u8(0xFF).u8(0xFF).u16(12).u8(0xFF).u8(0).u8(1).u8(50).u8(3).u16(0xFFFF).u32(0x88004);
    gridtest::BodyReader reader(body.b);
    CRestChunk rest(1, 4, 0);
    rest.LoadBody(*reader);
    EXPECT_FALSE((*reader).HasError());
    // The voice bytes are read as signed, so 0xFF becomes -1. The dots byte has the same 0xFF but
    // ends at the upper limit of 6.
    EXPECT_EQ(rest.GetSlotIndex(), -1);
    EXPECT_EQ(rest.GetPermanentVoice(), -1);
    EXPECT_EQ(rest.GetDots(), 6);
    EXPECT_EQ(rest.GetDurationType(), 12);
    EXPECT_EQ(rest.GetDuration(true), 0);
    EXPECT_EQ(rest.GetFermata(), 1);
    EXPECT_TRUE(rest.IsFlagged());
    // The stored type is written back unchanged.
    gridtest::Bytes saved = symtest::RecordBody(rest);
    // Four id bytes and two voice bytes come first, so the type starts at offset 6 with its high
    // byte. The dots at offset 8 are written as clamped, not as they were read.
    EXPECT_EQ(saved[6], 0);
    EXPECT_EQ(saved[7], 12);
    EXPECT_EQ(saved[8], 6);
}

}  // namespace
