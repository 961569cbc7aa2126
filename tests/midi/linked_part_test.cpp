/*
 * Checks what a MIDI part, track and instrument draw from the score objects they are linked to:
 * play order, relayout, names and voices. A grid fixture supplies the score side and a MIDI
 * document the performance side, and SetPeer joins the two. Tests that link a MIDI part or a staff
 * break that link again at the end, while both sides still exist.
 */
#include <gtest/gtest.h>

#include "../score/grid_fixture.h"
#include "midi/model/instruments.h"
#include "midi/model/midinote.h"
#include "midi/model/playorder.h"
#include "midi_fixture.h"

namespace {

using gridtest::Grid;

// Turns bar indexes into letters, index 0 becoming A, so that a whole order compares as one
// string.
std::string Letters(const PlayOrder& order) {
    std::string out;
    for (const PlayOrderEntry& e : order.GetEntries()) out += static_cast<char>('A' + e.barIndex);
    return out;
}

TEST(LinkedPart, PlayOrderFromTheScoresBarlinesAndJumps) {
    Grid g(1, 4);
    // |: A B :| C, D.C. al Fine after D, Fine after A.
    g.Bar(0)->GetStartBarline()->SetKind(CBarlineChunk::kRepeatStart);
    g.Bar(1)->GetEndBarline()->SetKind(CBarlineChunk::kRepeatEnd);
    auto* fine = new CJumpChunk(++g.doc.counter, CJumpChunk::kFine);
    g.Bar(0)->GetEndBarline()->AttachJump(fine);
    auto* dc = new CJumpChunk(++g.doc.counter, CJumpChunk::kDaCapoAlFine);
    g.Bar(3)->GetEndBarline()->AttachJump(dc);
    // Expected walk: A B, the repeat A B, then C D. The da capo returns to A, where Fine now stops
    // playback, although it was passed over twice before.
    PlayOrder order;
    BuildPartPlayOrder(*g.part, order);
    // The repeated section ends at Fine on its second visit.
    EXPECT_EQ(Letters(order), "ABABCDA");
    EXPECT_EQ(order.GetEntry(0).bar, g.Bar(0));
}

TEST(LinkedPart, MidiPartPlaysTheSelectedBarsOnly) {
    Grid g(1, 4);
    miditest::Document doc;
    CMidiPart* free = doc.MakePart(1, 4);
    EXPECT_EQ(free->BuildPlayOrder(), nullptr);
    free->SetPeer(g.part);
    auto full = free->BuildPlayOrder();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Letters(*full), "ABCD");
    // With no selection all four bars play. Selecting measures in bars 1 and 2 narrows the next
    // build to these, giving BC.
    g.Bar(1)->GetMeasure(0)->SetWholeSelected();
    g.Bar(2)->GetMeasure(0)->SetWholeSelected();
    auto selected = free->BuildPlayOrder();
    EXPECT_EQ(Letters(*selected), "BC");
    free->UnlinkScorePeer();
}

CPart* g_laidOut = nullptr;

TEST(LinkedPart, RelayoutLaysOutTheLinkedScorePartOnly) {
    Grid g(1, 2);
    ly::ScopedService<ly::PartLayoutService> flow{[](CPart& part, bool) { g_laidOut = &part; }};
    miditest::Document doc;
    CMidiPart* part = doc.MakePart(1, 2);
    // Cleared after the part is made, so that what is seen below comes from RelayoutScorePart.
    g_laidOut = nullptr;
    part->RelayoutScorePart();
    EXPECT_EQ(g_laidOut, nullptr);
    part->SetPeer(g.part);
    part->RelayoutScorePart();
    EXPECT_EQ(g_laidOut, g.part);
    part->UnlinkScorePeer();
}

TEST(LinkedPart, TrackOfAStaffTakesTheStaffsNameAndVoices) {
    Grid g(2, 1);
    miditest::Document doc;
    CMidiPart* part = doc.MakePart(2, 1);
    CMidiTrack* track = part->GetTrack(1);
    CStaff* staff = g.Staff(0);
    staff->SetPeer(track);
    staff->StoreName("Violin");
    EXPECT_EQ(track->GetName(), "Violin");
    track->SetOwnName("Viola");
    EXPECT_EQ(staff->GetName(), "Viola");
    EXPECT_TRUE(track->IsLinked());
    EXPECT_EQ(track->GetDefaultInstrument(), staff->GetVoiceInstrument(0));
    doc.transaction.Begin(1);
    // Voice numbers outside the staff's range go to the nearest voice: 9 gives voice 3 and -2
    // gives voice 0.
    CMidiInstrument* v3 = FindInstrumentForTrackVoice(doc.transaction, doc.instruments, track, 9, 0, false);
    CMidiInstrument* v0 = FindInstrumentForTrackVoice(doc.transaction, doc.instruments, track, -2, 0, false);
    doc.transaction.End();
    EXPECT_EQ(v3, staff->GetVoiceInstrument(3));
    EXPECT_EQ(v0, staff->GetVoiceInstrument(0));
    staff->UnlinkMidiPeer();
}

TEST(LinkedPart, StaffInstrumentsOrderByPartStaffAndVoice) {
    Grid g(2, 1);
    CMidiInstrument* s0v1 = g.Staff(0)->GetVoiceInstrument(1);
    CMidiInstrument* s0v0 = g.Staff(0)->GetVoiceInstrument(0);
    CMidiInstrument* s1v0 = g.Staff(1)->GetVoiceInstrument(0);
    // An instrument without a staff sorts after the linked ones.
    CMidiInstrument free(99, nullptr);
    EXPECT_TRUE(InstrumentLess(s0v0, s0v1));
    EXPECT_FALSE(InstrumentLess(s0v1, s0v0));
    EXPECT_TRUE(InstrumentLess(s0v1, s1v0));
    EXPECT_TRUE(InstrumentLess(s1v0, &free));
    EXPECT_FALSE(InstrumentLess(&free, s0v0));
}

}  // namespace
