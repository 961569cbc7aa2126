// The chord's edits: mark zones, ornaments, splitting, the beam tools and the flip through a beam,
// multiple ties, dragging the stem tip, pasting and the palette's tool ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/paste_map.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "tests/symbols/symbol_fixture.h"

namespace chord_edit_test {

using A = StemArticulations;
using symtest::Own;

// One staff of two bars; the chords of the first bar are quarters (or VALUE) in voice 1.
struct Bar : symtest::Score {
    // Start places are 0x1800 apart, so the indexes of the returned vector run in time order:
    // chord 0 stands at 0x1000, chord 1 at 0x2800, chord 2 at 0x4000. The tests use these indexes
    // to name beam members.
    std::vector<CStemChunk*> Chords(int count, int type,
                                    std::initializer_list<std::int32_t> steps = {Own(4)}) {
        std::vector<CStemChunk*> chords;
        for (int i = 0; i < count; ++i)
            chords.push_back(AddChord(AddSlice(Measure(0, 0), 0x1000 + 0x1800 * i), type, steps, 0, 0));
        return chords;
    }
    CStaff* Staff() const { return dynamic_cast<CStaff*>(Measure(0, 0)->GetStaff()); }
    // The beams of the staff, each as the indexes of its chords in CHORDS.
    std::vector<std::vector<int>> Beams(const std::vector<CStemChunk*>& chords) const {
        // Chords are matched by pointer. A stem that is not in the list is left out, and a null
        // entry matches no stem, so a caller can blank a chord without changing the indexes of the
        // others.
        std::vector<std::vector<int>> beams;
        for (CScoreObject* object : Staff()->GetLongChunks())
            if (auto* beam = dynamic_cast<CBeamChunkData*>(object)) {
                std::vector<int> members;
                for (CStemChunk* stem : beam->GetStems())
                    for (std::size_t i = 0; i < chords.size(); ++i)
                        if (chords[i] == stem) members.push_back(int(i));
                beams.push_back(members);
            }
        return beams;
    }
    // Beams the chords of each group of CHORDS directly.
    void Beam(const std::vector<CStemChunk*>& chords, const std::vector<std::vector<int>>& groups) {
        // The setup goes through the direct transaction and not through the recorded one, so
        // building beams adds no undo group. The tests that count groups afterwards rely on that.
        // A beam is positioned once, after its last chord has joined.
        for (const std::vector<int>& group : groups) {
            CBeamChunkData* beam = CreateBeamData(direct, Staff());
            for (int i : group) AssociateWithLongChunk(direct, beam, chords[std::size_t(i)]);
            beam->AutoPosition(direct);
        }
    }

    CUndoList undo;
    // It holds a pointer to the undo list and is declared after it, so it is destroyed first and
    // never outlives the list.
    CEditTransaction recorded{&doc, &undo, &doc.counter};
};

// An empty list gives 0 instead of an index below zero, so an edit that recorded nothing shows up
// as a wrong name and not as a crash.
std::int32_t LastName(const CUndoList& undo) {
    return undo.UndoCount() ? undo.GetGroup(undo.UndoCount() - 1)->GetNameId() : 0;
}

// ---------------------------------------------------------------- marks

TEST(ChordEdit, AMarkZoneLosesOnlyTheMarksOnItsSide) {
    // Part 0x200 is the zone above the chord and 0x400 the zone below. A fermata of -1 sits above
    // and one of 1 below, so deleting 0x200 clears -1 but keeps 1, and 0x400 does the reverse. The
    // bow and the sforzato go with the upper zone whatever the fermata does.
    struct Case {
        std::uint32_t part;
        int fermata;
        int fermataAfter;
        std::uint8_t staccato, tenuto, bowing, sforzato;  // after the delete
    };
    // Staccato above, tenuto below, a down bow and a sforzato (both drawn above).
    const Case cases[] = {
        {0x200, -1, 0, 0, 1, 0, 0},
        {0x200, 1, 1, 0, 1, 0, 0},
        {0x400, 1, 0, 255, 0, 255, 1},
        {0x400, -1, -1, 255, 0, 255, 1},
    };
    for (const Case& c : cases) {
        Bar s;
        CStemChunk* chord = s.Chords(1, 4)[0];
        A block = chord->GetArticulations();
        block.bytes[A::kStaccato] = 255;
        block.bytes[A::kTenuto] = 1;
        block.bytes[A::kBowing] = 255;
        block.bytes[A::kSforzato] = 1;
        chord->SetArticulations(block);
        chord->SetParam(CDurationChunk::kParamFermata, c.fermata);
        // The snapshot is taken once the marks are in place, so the undo has to return to the
        // marked chord and not to a bare one.
        lytest::UndoBytes bytes(s.score);
        ASSERT_TRUE(chord->DeleteAt(s.recorded, c.part));
        const A& after = chord->GetArticulations();
        EXPECT_EQ(after.bytes[A::kStaccato], c.staccato) << c.part;
        EXPECT_EQ(after.bytes[A::kTenuto], c.tenuto) << c.part;
        EXPECT_EQ(after.bytes[A::kBowing], c.bowing) << c.part;
        EXPECT_EQ(after.bytes[A::kSforzato], c.sforzato) << c.part;
        EXPECT_EQ(chord->GetFermata(), c.fermataAfter) << c.part;
        // One delete clears up to four marks here (staccato, bow, sforzato and fermata), yet it
        // must stay a single undo step.
        EXPECT_EQ(s.undo.UndoCount(), 1u);
        EXPECT_EQ(LastName(s.undo), 44042);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(ChordEdit, AMordentReplacesATurnWithItsAccidentals) {
    Bar s;
    CStemChunk* chord = s.Chords(1, 4)[0];
    A block = chord->GetArticulations();
    block.bytes[A::kTurn] = 255;
    block.bytes[A::kOrnamentAccidental1] = 32;
    block.bytes[A::kOrnamentAccidental2] = 128;
    block.bytes[A::kStaccato] = 1;
    chord->SetArticulations(block);
    // Tool number 14 sets the mordent. The accidentals belong to the turn, so they must go with it
    // or they would hang on the new ornament; the staccato is not an ornament and stays.
    chord->ChangeArticulation(s.recorded, 14, false);
    const A& after = chord->GetArticulations();
    EXPECT_EQ(after.bytes[A::kTurn], 0);
    EXPECT_EQ(after.bytes[A::kMordent], 1);
    EXPECT_EQ(after.bytes[A::kOrnamentAccidental1], 0);
    EXPECT_EQ(after.bytes[A::kOrnamentAccidental2], 0);
    EXPECT_EQ(after.bytes[A::kStaccato], 1);
    EXPECT_EQ(LastName(s.undo), 44041);
}

// The performance side records the groups a chord asks for.
struct Performance : ly::IScoreMidiPerformance {
    // It makes no real group and returns null, so the code that asks for a group has to cope with
    // getting none. The argument is kept for accents and mordents, where it tells groups of one
    // kind apart; for the other kinds 0 is stored so that the expected list need not depend on it.
    std::unique_ptr<ly::IMidiPerformanceGroup> CreateGroup(ly::PerformanceGroupKind kind, int argument,
                                                           ly::IDurationChunk&) override {
        const bool kept =
            kind == ly::PerformanceGroupKind::kAccent || kind == ly::PerformanceGroupKind::kMordent;
        made.emplace_back(kind, kept ? argument : 0);
        return nullptr;
    }
    std::vector<std::pair<ly::PerformanceGroupKind, int>> made;
};

TEST(ChordEdit, TheMarksMakeTheirMidiGroupsAccentsFirstAndTheTurnLast) {
    using K = ly::PerformanceGroupKind;
    Bar s;
    CStemChunk* chord = s.Chords(1, 4)[0];
    Performance performance;
    // The guard is declared after the performance, so the service is released before the object it
    // points to is destroyed.
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject midiMeasure;
    // The peer must be set before the marks. SetArticulations is the last call before the list is
    // checked, so the groups have to be made while it runs.
    s.Measure(0, 0)->SetPeer(&midiMeasure);
    A block = chord->GetArticulations();
    // The loop sets the whole run of marks from staccato to inverted mordent by index, so it
    // depends on those enumerators being consecutive. Tremolo and sforzato get their own values
    // afterwards.
    for (int i = A::kStaccato; i <= A::kInvertedMordent; ++i) block.bytes[std::size_t(i)] = 1;
    block.bytes[A::kTremolo] = 2;
    block.bytes[A::kSforzato] = 100;  // any value from 2 on is a sforzando
    chord->SetArticulations(block);
    // The comparison is ordered. Accents 6, 5 and 4 come first, the two mordents differ by
    // argument 0 and 1, and the turn closes the list although its mark was set together with the
    // others.
    const std::vector<std::pair<K, int>> expected = {
        {K::kAccent, 6},  {K::kAccent, 5},  {K::kAccent, 4},  {K::kStaccato, 0}, {K::kTenuto, 0},
        {K::kMordent, 0}, {K::kMordent, 1}, {K::kTremolo, 0}, {K::kTurn, 0},
    };
    EXPECT_EQ(performance.made, expected);
    // The sync object is declared after the score and so dies first. Without this reset the
    // measure would keep a pointer to a destroyed peer while the score is torn down.
    s.Measure(0, 0)->SetPeer(nullptr);
}

// ---------------------------------------------------------------- splitting

TEST(ChordEdit, AnEvenChordSplitsIntoAnUpperStemUpAndALowerStemDownChord) {
    {
        // Three heads cannot be halved, so the split does nothing: the chord keeps its heads, no
        // second voice appears and no undo group is recorded.
        Bar s;
        CStemChunk* chord = s.Chords(1, 4, {Own(0), Own(2), Own(4)})[0];
        chord->SplitChord(s.recorded);
        EXPECT_EQ(chord->GetNotes().size(), 3u);
        EXPECT_EQ(chord->GetSlice()->CountVoices(false), 1);
        EXPECT_EQ(s.undo.UndoCount(), 0u);
    }
    // With four heads the upper two stay in the original chord and the lower two move to a new
    // chord in voice slot 1 of the same slice. Pointers to the original therefore still lead to
    // the upper half.
    Bar s;
    CStemChunk* chord = s.Chords(1, 4, {Own(0), Own(2), Own(4), Own(6)})[0];
    chord->SetParam(CDurationChunk::kParamDots, 1);
    // The stem starts downwards so that the positive length checked later can only come from the
    // split itself.
    chord->SetStemLength(-CStemChunk::kDefaultStemLength);
    lytest::UndoBytes bytes(s.score);
    chord->SplitChord(s.recorded);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    EXPECT_EQ(chord->GetNotes()[0]->GetStep(), Own(4));
    EXPECT_EQ(chord->GetNotes()[1]->GetStep(), Own(6));
    EXPECT_EQ(chord->GetOwnStemLength(), CStemChunk::kDefaultStemLength);
    auto* lower = dynamic_cast<CStemChunk*>(chord->GetSlice()->GetVoiceChunk(1));
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->GetNotes().size(), 2u);
    EXPECT_EQ(lower->GetNotes()[0]->GetStep(), Own(0));
    EXPECT_EQ(lower->GetNotes()[1]->GetStep(), Own(2));
    EXPECT_EQ(lower->GetOwnStemLength(), -CStemChunk::kDefaultStemLength);
    // The new chord takes its value and dots from the original. Without them the lower voice would
    // last a different time from the upper one.
    EXPECT_EQ(lower->GetDurationType(), 4);
    EXPECT_EQ(lower->GetDots(), 1);
    EXPECT_EQ(s.undo.UndoCount(), 1u);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- beams

TEST(ChordEdit, OnlyTheFirstChordOfABeamFlipsItAndForceFlipsTheStemItself) {
    Bar s;
    std::vector<CStemChunk*> chords = s.Chords(3, 5);
    s.Beam(chords, {{0, 1, 2}});
    auto* beam = dynamic_cast<CBeamChunkData*>(chords[0]->GetBeam());
    ASSERT_NE(beam, nullptr);
    // Both heights are read before any flip, since they serve twice: to show that the refused flip
    // changed nothing, and as the values that are mirrored.
    const std::int32_t start = beam->GetStartHeight(), end = beam->GetEndHeight();

    // Without force, a chord inside the beam refuses: the call returns false, neither the beam nor
    // the stem changes and no undo group is left behind.
    EXPECT_FALSE(chords[1]->FlipStemDirection(s.recorded, false));
    EXPECT_EQ(beam->GetStartHeight(), start);
    EXPECT_EQ(beam->GetEndHeight(), end);
    EXPECT_EQ(chords[1]->GetOwnStemLength(), CStemChunk::kDefaultStemLength);
    EXPECT_EQ(s.undo.UndoCount(), 0u);

    // Each end is mirrored about the middle of its chord, a single head on the middle line.
    EXPECT_TRUE(chords[0]->FlipStemDirection(s.recorded, false));
    // Mirroring a height h about a middle m gives 2m - h. Here m is Own(4) * 256, so an end 1792
    // above the head lands 1792 below it.
    EXPECT_EQ(beam->GetStartHeight(), 2 * Own(4) * 256 - start);
    EXPECT_EQ(beam->GetEndHeight(), 2 * Own(4) * 256 - end);

    // With force set, the place in the beam no longer matters. The middle chord turns its own stem
    // length from plus to minus the default.
    EXPECT_TRUE(chords[1]->FlipStemDirection(s.recorded, true));
    EXPECT_EQ(chords[1]->GetOwnStemLength(), -CStemChunk::kDefaultStemLength);
}

TEST(ChordEdit, TheBeamToolsStartEndOrJoinBeamsAndUndoToTheFileBytes) {
    enum Tool { kNext, kPrevious, kBoth };
    // The groups are chord indexes, BEFORE as the setup and AFTER as the result. The beam that
    // holds the edited chord is listed first in AFTER.
    struct Case {
        std::vector<std::vector<int>> before;
        int chord;
        Tool tool;
        std::vector<std::vector<int>> after;
    };
    // A beam may consist of one chord here: the next tool on an unbeamed chord 0 gives {0}, and
    // cutting {0, 1, 2} at chord 1 leaves {0} as a beam of its own beside {1, 2}.
    const Case cases[] = {
        // A beam starts at the chord; the next chord's beam takes it; the chords before it leave.
        {{}, 0, kNext, {{0}}},
        {{{1, 2}}, 0, kNext, {{0, 1, 2}}},
        {{{0, 1, 2}}, 1, kNext, {{1, 2}, {0}}},
        // A beam ends at the chord; the previous chord's beam takes it; the chords after it leave.
        {{{0}}, 1, kPrevious, {{0, 1}}},
        {{{0, 1, 2}}, 1, kPrevious, {{0, 1}, {2}}},
        // Both neighbours' beams become one with the chord between them.
        {{{0}, {2}}, 1, kBoth, {{0, 1, 2}}},
        {{{2}}, 1, kBoth, {{1, 2}}},
        {{}, 1, kBoth, {{1}}},
    };
    for (const Case& c : cases) {
        Bar s;
        std::vector<CStemChunk*> chords = s.Chords(3, 5);
        s.Beam(chords, c.before);
        lytest::UndoBytes bytes(s.score);
        CStemChunk* chord = chords[std::size_t(c.chord)];
        if (c.tool == kNext) chord->BeamWithNext(s.recorded);
        if (c.tool == kPrevious) chord->BeamWithPrevious(s.recorded);
        if (c.tool == kBoth) chord->BeamWithBoth(s.recorded);
        std::vector<std::vector<int>> beams = s.Beams(chords);
        // The order in which the staff lists its beams is not part of the check, so the beam with
        // the edited chord is moved to the front. After the next tool on chord 1 of {0, 1, 2} the
        // result reads {1, 2}, {0} whichever was stored first.
        std::sort(beams.begin(), beams.end(), [&](const auto& a, const auto& b) {
            return std::find(a.begin(), a.end(), c.chord) != a.end() &&
                   std::find(b.begin(), b.end(), c.chord) == b.end();
        });
        EXPECT_EQ(beams, c.after) << c.chord << " " << c.tool;
        // Joining {0} and {2} through chord 1 changes two beams and a chord, but the user must be
        // able to take it back in one step.
        EXPECT_EQ(s.undo.UndoCount(), 1u);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << c.chord << " " << c.tool;
        ASSERT_TRUE(s.undo.Redo());
        EXPECT_TRUE(bytes.Redone()) << c.chord << " " << c.tool;
    }
}

TEST(ChordEdit, ADeletedChordLeavesItsBeamAndABeamOfOneChordGoes) {
    // From three chords, deleting the middle one leaves the beam {0, 2}. From two, a single chord
    // would remain, and the beam is removed with the deleted chord.
    struct Case {
        int count;
        int deleted;
        std::vector<std::vector<int>> after;
    };
    const Case cases[] = {
        {3, 1, {{0, 2}}},
        {2, 1, {}},
    };
    for (const Case& c : cases) {
        Bar s;
        std::vector<CStemChunk*> chords = s.Chords(c.count, 5);
        std::vector<int> all;
        for (int i = 0; i < c.count; ++i) all.push_back(i);
        s.Beam(chords, {all});
        // Undo brings back the hook side and the percentages that a new chord would not have.
        CStemChunk* deleted = chords[std::size_t(c.deleted)];
        deleted->SetParam(CStemChunk::kParamBeamletRight, 0);
        deleted->SetParam(CStemChunk::kParamStaccato, 77);
        lytest::UndoBytes bytes(s.score);
        ASSERT_TRUE(deleted->Delete(s.recorded));
        // The deleted chord's slot is replaced by null instead of being closed up. Chord 2 so
        // keeps index 2 and the surviving beam reads {0, 2} and not {0, 1}.
        chords.erase(chords.begin() + c.deleted);
        chords.insert(chords.begin() + c.deleted, nullptr);
        EXPECT_EQ(s.Beams(chords), c.after) << c.count;
        EXPECT_EQ(s.undo.UndoCount(), 1u);
        EXPECT_EQ(LastName(s.undo), 44048);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << c.count;
    }
}

TEST(ChordEdit, BeamToolIdsFollowThePlaceInTheBeam) {
    Bar s;
    std::vector<CStemChunk*> chords = s.Chords(4, 5);
    s.Beam(chords, {{0, 1, 2}});
    // The id tells the first chord of the beam, an inner one and the last apart. The fourth chord
    // is outside the beam and gives 0.
    EXPECT_EQ(chords[0]->GetModifierToolId1(), 16410);
    EXPECT_EQ(chords[1]->GetModifierToolId1(), 16411);
    EXPECT_EQ(chords[2]->GetModifierToolId1(), 16412);
    EXPECT_EQ(chords[3]->GetModifierToolId1(), 0);
    // Nothing of it on the zone above.
    EXPECT_EQ(chords[0]->GetModifierToolIdAt(1, 0x200), 0);
    // The same modifier asked for through the zone below gives the beam id again, so the two zones
    // are not treated alike.
    EXPECT_EQ(chords[0]->GetModifierToolIdAt(1, 0x400), 16410);
}

// ---------------------------------------------------------------- ties and tremolo partners

TEST(ChordEdit, MultipleTiesGoFromEveryHeadWithATargetAndTurnOverWhenAsked) {
    for (const bool flip : {false, true}) {
        Bar s;
        // The middle line (tied below) and two steps above it (tied above); the top head has no
        // partner in the next chord.
        CStemChunk* first =
            s.AddChord(s.AddSlice(s.Measure(0, 0), 0x1000), 4, {Own(4), Own(6), Own(9)}, 0, 0);
        CStemChunk* second = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x3000), 4, {Own(4), Own(6)}, 0, 0);
        // One head with a partner is enough for a candidate: Own(4) and Own(6) have one in the
        // next chord, Own(9) has none.
        EXPECT_TRUE(first->HasTieCandidate());
        EXPECT_FALSE(first->HasOutgoingTie());
        lytest::UndoBytes bytes(s.score);
        first->InsertMultipleTie(s.recorded, flip);
        EXPECT_EQ(s.undo.UndoCount(), 1u);
        EXPECT_EQ(LastName(s.undo), 44051);
        for (int i = 0; i < 2; ++i) {
            auto* tie = dynamic_cast<CTieChunkData*>(first->GetNotes()[std::size_t(i)]->GetTieOut());
            ASSERT_NE(tie, nullptr) << i;
            EXPECT_EQ(tie->GetSecondNote(), second->GetNotes()[std::size_t(i)]);
            // Unflipped, head 0 is tied below and head 1 above. With flip set both turn over: for
            // i = 0 the expression becomes true != true, so the tie is above.
            EXPECT_EQ(tie->IsBelow(), (i == 0) != flip) << i << " " << flip;
        }
        EXPECT_EQ(first->GetNotes()[2]->GetTieOut(), nullptr);
        EXPECT_TRUE(first->HasOutgoingTie());
        // The top head is still untied, but it has no target, so nothing is left to tie and the
        // chord stops being a candidate.
        EXPECT_FALSE(first->HasTieCandidate());
        ASSERT_TRUE(bytes.Edited());

        // Deleting the ties is a second undo group and needs its own snapshot. The first undo must
        // return to the tied state and the second to the state before the ties.
        lytest::UndoBytes tied(s.score);
        first->DeleteMultipleTie(s.recorded);
        EXPECT_FALSE(first->HasOutgoingTie());
        EXPECT_EQ(LastName(s.undo), 44053);
        ASSERT_TRUE(tied.Edited());
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(tied.Undone());
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

TEST(ChordEdit, ATremoloPartnerIsTheNextChordOfTheSameValueUnbeamedFromTheEighthOn) {
    // The first chord has no dots, so one dot on the next chord is enough to make the values
    // differ.
    struct Case {
        int type;
        int dots;  // of the next chord
        bool beamed;
        bool found;
    };
    // A common beam does not matter to quarters (type 4) but rules out a pair of eighths (type 5).
    const Case cases[] = {
        {4, 0, false, true}, {4, 1, false, false}, {4, 0, true, true},
        {5, 0, false, true}, {5, 0, true, false},
    };
    for (const Case& c : cases) {
        Bar s;
        std::vector<CStemChunk*> chords = s.Chords(2, c.type);
        chords[1]->SetParam(CDurationChunk::kParamDots, c.dots);
        if (c.beamed) s.Beam(chords, {{0, 1}});
        EXPECT_EQ(chords[0]->FindTremoloPartnerCandidate(), c.found ? chords[1] : nullptr)
            << c.type << " " << c.dots << " " << c.beamed;
        // The palette tool must be accepted exactly when a partner exists; otherwise it could be
        // dropped on a chord that has nothing to join.
        EXPECT_EQ(chords[0]->AcceptsTool(0x10, 0x10, 16564), c.found);
        // The second chord has no chord after it, and the search does not look backwards.
        EXPECT_EQ(chords[1]->FindTremoloPartnerCandidate(), nullptr);
    }
    // A rest is no partner, nor is a chord of another value.
    Bar s;
    CStemChunk* chord = s.Chords(1, 4)[0];
    s.AddRest(s.AddSlice(s.Measure(0, 0), 0x3000), 4, 0, 0);
    EXPECT_EQ(chord->FindTremoloPartnerCandidate(), nullptr);
}

// ---------------------------------------------------------------- stem tip, paste, tool ids

TEST(ChordEdit, TheStemTipDraggedBeyondTheHeadsSetsTheStemLength) {
    // Kind 5 drags the stem tip. Kind 6 leaves the length alone even at a height that would change
    // it with kind 5.
    struct Case {
        int kind;
        std::int32_t y;
        std::int32_t length;
    };
    // Heads on the second line and the middle line.
    const Case cases[] = {
        {5, Own(12) * 256, 8 * 256},                        // eight steps above the middle line
        {5, Own(-6) * 256, -8 * 256},                       // eight steps below the second line
        {5, Own(3) * 256, CStemChunk::kDefaultStemLength},  // inside: nothing
        {6, Own(12) * 256, CStemChunk::kDefaultStemLength},
    };
    for (const Case& c : cases) {
        Bar s;
        CStemChunk* chord = s.Chords(1, 4, {Own(2), Own(4)})[0];
        ChunkDrag drag;
        drag.kind = c.kind;
        // The length runs from the outermost head on the dragged side to the pointer. At Own(12)
        // it is 12 - 4 = 8 steps above the upper head, or 8 * 256; at Own(-6) it is 8 steps below
        // the lower head at Own(2), and the sign turns the stem down.
        chord->DragTo(drag, 0, c.y, s.recorded);
        EXPECT_EQ(chord->GetOwnStemLength(), c.length) << c.kind << " " << std::hex << c.y;
    }
}

TEST(ChordEdit, APastedChordKeepsItsValueStemMarksAndHeads) {
    Bar s;
    CStemChunk* chord = s.Chords(1, 5, {Own(1), Own(5)})[0];
    chord->SetParam(CDurationChunk::kParamDots, 2);
    chord->SetParam(CDurationChunk::kParamFermata, 1);
    chord->SetParam(CDurationChunk::kParamFermataTempo, 70);
    // An odd length, unlike the default in size and sign, shows that the paste copies the stem and
    // does not compute a new one.
    chord->SetStemLength(-1500);
    A block = chord->GetArticulations();
    block.bytes[A::kAccent] = 255;
    block.bytes[A::kStaccatoPercent] = 40;
    chord->SetArticulations(block);
    CVerticalEventChunk* target = s.AddSlice(s.Measure(0, 1), 0x2000);
    CPasteAssociationsMap map;
    lytest::UndoBytes bytes(s.score);
    auto* copy = dynamic_cast<CStemChunk*>(chord->PasteCopy(*target, 0, s.recorded, map, nullptr));
    ASSERT_NE(copy, nullptr);
    // The map leads from the id of the source chord to its copy, so whatever is pasted later can
    // find the new chord through the old id.
    EXPECT_EQ(map.FindPastedObject(chord->GetObjectId()), copy);
    EXPECT_EQ(copy->GetDurationType(), 5);
    EXPECT_EQ(copy->GetDots(), 2);
    EXPECT_EQ(copy->GetFermata(), 1);
    EXPECT_EQ(copy->GetFermataTempo(), 70);
    EXPECT_EQ(copy->GetOwnStemLength(), -1500);
    EXPECT_EQ(copy->GetVoiceNumber(), chord->GetVoiceNumber());
    EXPECT_TRUE(copy->GetArticulations() == block);
    ASSERT_EQ(copy->GetNotes().size(), 2u);
    EXPECT_EQ(copy->GetNotes()[0]->GetStep(), Own(1));
    EXPECT_EQ(copy->GetNotes()[1]->GetStep(), Own(5));
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

TEST(ChordEdit, AZoneGivesItsFirstMarkAndTheBodyItsNoteAndModifiers) {
    // The fermata column uses -1 for above and 1 for below. A case with a fermata on the asked
    // side checks which of two marks wins: sforzato 1 with a fermata above gives the fermata's
    // 16439, while sforzato 2 without one gives its own 16517.
    struct Case {
        std::uint32_t part;
        int field;
        std::uint8_t value;
        int fermata;
        int tool;
    };
    const Case cases[] = {
        {0x200, A::kTenuto, 255, -1, 16435},  // a placed mark before the fermata
        {0x200, A::kBowing, 254, -1, 16550},  // the bow before the fermata
        {0x200, A::kSforzato, 1, -1, 16439},  // the fermata before the sforzato
        {0x200, A::kSforzato, 2, 0, 16517},
        {0x400, A::kTurn, 1, 1, 16548},
        {0x400, A::kInvertedMordent, 1, 0, 16442},
        {0x400, A::kBowing, 255, 1, 16439},  // below, the fermata comes last
        {0, A::kStaccato, 255, 0, 16403},
    };
    for (const Case& c : cases) {
        // The chord belongs to no slice or score, so these ids have to come from its own fields
        // alone.
        CStemChunk chord(1, 4, 0);
        A block = chord.GetArticulations();
        block.bytes[std::size_t(c.field)] = c.value;
        chord.SetArticulations(block);
        chord.SetParam(CDurationChunk::kParamFermata, c.fermata);
        EXPECT_EQ(chord.GetToolIdAt(c.part), c.tool) << c.part << " " << c.field;
    }
    for (int type = 0; type <= 10; ++type) {
        CStemChunk chord(1, type, 0);
        // Types 1 to 9 map to 16400 to 16408. The types outside, 0 and 10, fall back to 16403, the
        // id of type 4.
        EXPECT_EQ(chord.GetToolId(), type >= 1 && type <= 9 ? 16399 + type : 16403) << type;
    }
    struct Dots {
        int dots;
        int tool;
    };
    // Three dots give the same id as one; two dots have an id of their own, and no dots give 0.
    for (const Dots& d : {Dots{0, 0}, Dots{1, 16432}, Dots{2, 16433}, Dots{3, 16432}}) {
        CStemChunk chord(1, 4, d.dots);
        EXPECT_EQ(chord.GetModifierToolId3(), d.tool) << d.dots;
        EXPECT_EQ(chord.GetModifierToolIdAt(3, 0x200), 0);
    }
    Bar s;
    // The last argument makes a grace slice. The same eighth in an ordinary slice gives 0 below,
    // so the id depends on the slice and not on the value.
    CStemChunk* grace = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x1000, true), 5, {Own(4)});
    EXPECT_EQ(grace->GetModifierToolId2(), 16413);
    EXPECT_EQ(s.Chords(1, 5)[0]->GetModifierToolId2(), 0);
}

}  // namespace chord_edit_test
