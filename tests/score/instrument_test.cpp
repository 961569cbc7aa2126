/*
 * Checks the instruments of a score: which program and transposition apply, whom mute and solo
 * reach, and how an instrument is tied to its list and its staff. Special stored values (255 for
 * the program, 100 for the transposition, -1 for id and voice) mean that nothing of its own is
 * set, and the getters then fall back to the staff's template or to 0. The list hands out the ids
 * and holds the solo. A staff and its instruments point at each other, so linking, moving or
 * removing one has to update both sides.
 */
#include <gtest/gtest.h>

#include "score/midi_instrument.h"
#include "tests/score/grid_fixture.h"

namespace {

using gridtest::Grid;

TEST(Instrument, NewInstrumentHasTheDefaults) {
    CMidiInstrument in;
    EXPECT_EQ(in.GetObjectId(), -1);
    EXPECT_EQ(in.GetProgramOverride(), 255);
    EXPECT_EQ(in.GetCurrentProgram(), 255);
    EXPECT_EQ(in.GetStoredTransposition(), 100);
    EXPECT_EQ(in.GetPan(), 64);
    EXPECT_EQ(in.GetVolume(), 100);
    EXPECT_EQ(in.GetVoice(), -1);
    EXPECT_FALSE(in.IsPanChanged());
    EXPECT_FALSE(in.IsVolumeChanged());
    // A free instrument without program plays program 0 and no transposition.
    EXPECT_EQ(in.GetEffectiveProgram(), 0);
    EXPECT_EQ(in.GetTransposition(), 0);
    // Compared with no instrument at all, the answer is yes.
    EXPECT_TRUE(in.SameChannelAndPort(nullptr));
}

TEST(Instrument, StaffInstrumentFollowsItsTemplate) {
    Grid g(1, 1);
    VoiceTable& table = g.score.GetVoiceTable();
    ASSERT_GT(table.count, 0);
    table.entries[0].program = 41;
    table.entries[0].transpose = -3;
    CMidiInstrument* in = g.Staff(0)->GetVoiceInstrument(0);
    ASSERT_NE(in, nullptr);
    // No program was set on the instrument itself, so 41 comes from the template of its staff.
    EXPECT_EQ(in->GetAssignedProgram(), 41);
    EXPECT_EQ(in->GetEffectiveProgram(), 41);
    in->SetCurrentProgram(7);
    EXPECT_EQ(in->GetEffectiveProgram(), 7);  // the program in force wins
    EXPECT_EQ(in->GetTransposition(), -3);
    in->SetTransposition(-3);  // the template's value is stored as "the template's"
    EXPECT_EQ(in->GetStoredTransposition(), 100);
    // A value other than the template's -3 is stored as it is and wins over the template.
    in->SetTransposition(2);
    EXPECT_EQ(in->GetStoredTransposition(), 2);
    EXPECT_EQ(in->GetTransposition(), 2);

    // Without a staff there is no template to compare with, so the same -3 is stored literally and
    // not as 100.
    CMidiInstrument free;
    free.SetTransposition(-3);
    EXPECT_EQ(free.GetStoredTransposition(), -3);
}

TEST(Instrument, PercussionInstrumentIsMadeOnce) {
    gridtest::Document doc;
    CMidiInstrument* drums = doc.instruments.GetPercussionInstrument();
    ASSERT_NE(drums, nullptr);
    // The second request must find the first instrument; the count of 1 confirms that no other was
    // added.
    EXPECT_EQ(drums, doc.instruments.GetPercussionInstrument());
    EXPECT_EQ(doc.instruments.GetCount(), 1);
    EXPECT_EQ(drums->GetName(), "Percussion");
    EXPECT_TRUE(drums->IsPercussion());
    EXPECT_EQ(drums->GetProgramOverride(), 0);
    EXPECT_EQ(drums->GetStoredTransposition(), 0);
    EXPECT_EQ(drums->GetObjectId(), 1);

    // This list belongs to no document, and such a list gives no percussion instrument.
    CMidiInstrumentList freeList;
    EXPECT_EQ(freeList.GetPercussionInstrument(), nullptr);
}

TEST(Instrument, MuteAndSoloGoByChannelAndPort) {
    gridtest::Document doc;
    CMidiInstrument* a = doc.instruments.CreateInstrument();
    CMidiInstrument* b = doc.instruments.CreateInstrument();
    CMidiInstrument* c = doc.instruments.CreateInstrument();
    a->SetChannel(3);
    b->SetChannel(3);
    c->SetChannel(4);
    // A and B share channel 3 and the port they were created with, so the mute set on one is seen
    // on the other. C on channel 4 is not touched.
    a->SetMute(true);
    EXPECT_TRUE(b->GetMuteFlag());
    EXPECT_FALSE(c->GetMuteFlag());
    EXPECT_TRUE(b->IsSilenced());

    // A solo silences the instruments on other channels and spares its own.
    c->SetSolo(true);
    EXPECT_TRUE(c->IsSolo());
    EXPECT_FALSE(c->IsSilenced());
    EXPECT_TRUE(a->IsSilenced());
    a->SetSolo(false);  // another channel: the solo stays
    EXPECT_EQ(doc.instruments.GetSoloInstrument(), c);
    c->SetSolo(false);
    EXPECT_EQ(doc.instruments.GetSoloInstrument(), nullptr);
    // C is audible with and without the solo, since it was never muted itself.
    EXPECT_FALSE(c->IsSilenced());
}

TEST(Instrument, ListMembership) {
    gridtest::Document doc;
    // Allocated here but not deleted in this test: Add hands it over to the list. Its id is given
    // on joining, so the instrument made later gets 1 and this one 2.
    auto* loose = new CMidiInstrument();
    loose->SetChannel(9);
    loose->SetPort(1);
    CMidiInstrument* made = doc.instruments.CreateInstrument();
    made->SetChannel(9);
    doc.instruments.Add(loose);
    doc.instruments.Add(loose);  // once only
    EXPECT_EQ(doc.instruments.GetCount(), 2);
    EXPECT_EQ(loose->GetObjectId(), 2);  // took the next id
    EXPECT_EQ(loose->GetList(), &doc.instruments);
    // Both members use channel 9 on different ports; the search by channel ignores the port and
    // takes the one that joined first.
    EXPECT_EQ(doc.instruments.FindByChannel(9), made);  // the first of the channel, whatever port
    EXPECT_EQ(doc.instruments.FindById(2), loose);
    CMidiInstrument stranger;
    doc.instruments.SetSoloInstrument(&stranger);  // not a member: ignored
    EXPECT_EQ(doc.instruments.GetSoloInstrument(), nullptr);
    doc.instruments.SetSoloInstrument(loose);
    // Removing the solo instrument must also end the solo, or the list would keep pointing at it
    // and the others would stay silenced. The pointer is not used after this.
    doc.instruments.Remove(loose);
    EXPECT_EQ(doc.instruments.GetSoloInstrument(), nullptr);
    EXPECT_EQ(doc.instruments.GetCount(), 1);
}

TEST(Instrument, DestroyedInstrumentLeavesItsStaff) {
    Grid g(1, 1);
    CMidiInstrument* in = g.Staff(0)->GetVoiceSlot(2);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetStaff(), g.Staff(0));
    g.doc.instruments.Remove(in);
    // The staff has to empty the slot when the instrument goes, otherwise it would hold a dangling
    // pointer.
    EXPECT_EQ(g.Staff(0)->GetVoiceSlot(2), nullptr);
}

TEST(Instrument, AnInstrumentLinkedElsewhereLeavesItsFormerVoice) {
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    CMidiInstrument* second = staff->GetVoiceSlot(2);
    CMidiInstrument* third = staff->GetVoiceSlot(3);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    // Unlinked: both sides forget the link.
    third->SetStaff(nullptr, 3);
    EXPECT_EQ(third->GetStaff(), nullptr);
    EXPECT_EQ(third->GetVoice(), -1);
    EXPECT_EQ(staff->GetVoiceSlot(3), nullptr);
    // Moved to the free voice: the voice it leaves is empty.
    second->SetStaff(staff, 3);
    EXPECT_EQ(staff->GetVoiceSlot(3), second);
    EXPECT_EQ(staff->GetVoiceSlot(2), nullptr);
    EXPECT_EQ(second->GetVoice(), 3);
    // Freed, neither is held by the staff any more.
    g.doc.instruments.Remove(third);
    g.doc.instruments.Remove(second);
    EXPECT_EQ(staff->GetVoiceSlot(2), nullptr);
    EXPECT_EQ(staff->GetVoiceSlot(3), nullptr);
}

}  // namespace
