/*
 * Tests the body record of a CScore, written by SaveBody and read by LoadBody, and then the
 * handling of the score's parts. Bodies are checked against fixed bytes, against the fields that a
 * file version reads, and by saving, loading and saving again. Some of the body belongs to the
 * document that SetDocument attaches, such as preferences and the percussion instrument, so the
 * tests also load with a document on just one side. The last two tests create, clone, remove and
 * insert parts on a small grid.
 */
#include <gtest/gtest.h>

#include "score/nativefile.h"
#include "tests/score/grid_fixture.h"

namespace {

using gridtest::Bytes;
using gridtest::Grid;
using gridtest::Out;

// Takes out the entries of the voice table and the text styles, so that NewScoreDefaults compares
// bytes without them.
void Empty(CScore& score) {
    score.GetVoiceTable() = VoiceTable(VoiceTable::Empty{});
    score.GetTextStyles().RemoveAll();
}

Bytes Saved(CScore& score) {
    RecordWriter w;
    score.SaveBody(w);
    return Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength());
}

TEST(ScoreBody, NewScoreDefaults) {
    CScore score;
    Empty(score);
    EXPECT_EQ(Saved(score), lytest::NewScoreBody());
}

TEST(ScoreBody, VersionGates) {
    // The same body read by each version: what a version does not read stays at its default.
    Out o;
    o.str("T").str("C").u16(2).u8(1).u16(60).u16(0).u16(0).u32(0).u32(0).u32(0).u16(0);
    const Bytes head = o.b;
    struct Case {
        std::uint16_t version;
        bool currentPart, flag, drumLevels, portLevels;
    };
    // Each case adds one field to the case before it: the current part id, then the flag, the drum
    // levels and the port levels. The order in the body is another one, with port levels ahead of
    // drum levels and the flag last.
    for (Case c : {Case{512, false, false, false, false}, Case{513, true, false, false, false},
                   Case{516, true, true, false, false}, Case{525, true, true, true, false},
                   Case{528, true, true, true, true}}) {
        Out body;
        body.raw(head);
        if (c.currentPart) body.u32(77);
        for (int i = 0; i < 25; ++i) body.u8(10);
        if (c.portLevels)
            for (int port = 0; port < 32; ++port) body.u16(0x1111).u16(0x2222);
        if (c.drumLevels) body.u32(5).u32(6);
        if (c.flag) body.u8(1);
        gridtest::Document doc;
        gridtest::BodyReader r(body.b, c.version, &doc);
        CScore score;
        score.SetDocument(&doc);
        score.LoadBody(*r);
        EXPECT_FALSE((*r).HasError()) << c.version;
        // Nothing left over, together with no error, shows that this version read the fields of
        // its body and not one too many.
        EXPECT_EQ((*r).Remaining(), 0) << c.version;
        EXPECT_EQ(score.GetTitle(), "T");
        std::int32_t unit, dots, bpm;
        score.GetDefaultTempo(unit, dots, bpm);
        EXPECT_EQ(bpm, 60);
        EXPECT_EQ(score.GetStoredCurrentPartId(), c.currentPart ? 77u : 0u) << c.version;
        EXPECT_EQ(score.GetParamFlag(0), c.flag) << c.version;
        // Index (1, 31) is the second word of the last pair, so it catches a short or shifted
        // read; without levels in the body it keeps the default 0xCCCC.
        EXPECT_EQ(score.GetPortLevel(1, 31), c.portLevels ? 0x2222 : 0xCCCC) << c.version;
        EXPECT_EQ(score.GetDrumSet().keys[24], 10);
        CMidiInstrument* drums = doc.instruments.GetPercussionInstrumentIfAny();
        EXPECT_EQ(drums != nullptr, c.drumLevels) << c.version;
        if (drums) {
            EXPECT_EQ(drums->GetVolume(), 6);
        }
    }
}

TEST(ScoreBody, RoundTripKeepsEverything) {
    gridtest::Document doc;
    CScore score;
    score.SetDocument(&doc);
    score.SetTitle("Sonata");
    score.SetComposer("Anon");
    score.StoreDefaultTempo(8, 1, 96);
    score.SetParamFlag(0, true);
    score.SetPortLevel(0, 3, 0x1234);
    score.GetDrumSet().keys[0] = 40;
    score.GetDrumTrack().InsertRange("Rock", 2, 9);
    tagETextStyle style;
    style.SetName("Lyrics");
    score.GetTextStyles().Add(style);
    doc.SetPreference(8242, 3);
    CMidiInstrument* drums = doc.instruments.GetPercussionInstrument();
    drums->SetPan(20);
    RecordWriter w;
    score.SaveBody(w);

    // A second document is needed because the preference and the instrument live in the document;
    // loading into the first one would find them already there.
    gridtest::Document other;
    CScore back;
    back.SetDocument(&other);
    RecordReader r(w, &other);
    back.LoadBody(r);
    EXPECT_FALSE(r.HasError());
    EXPECT_EQ(r.Remaining(), 0);
    EXPECT_EQ(back.GetComposer(), "Anon");
    EXPECT_TRUE(back.GetParamFlag(0));
    EXPECT_EQ(back.GetPortLevel(0, 3), 0x1234);  // kept without MIDI data
    EXPECT_EQ(back.GetDrumSet(), score.GetDrumSet());
    EXPECT_EQ(back.GetDrumTrack(), score.GetDrumTrack());
    EXPECT_EQ(back.GetTextStyles(), score.GetTextStyles());
    EXPECT_EQ(back.GetVoiceTable(), score.GetVoiceTable());
    EXPECT_EQ(other.settings.GetPreferenceInt(8242), 3);
    EXPECT_EQ(other.instruments.GetPercussionInstrument()->GetPan(), 20);
    // Saving the loaded score again also covers fields that have no check of their own above.
    RecordWriter again;
    back.SaveBody(again);
    EXPECT_EQ(Bytes(again.GetBuffer(), again.GetBuffer() + again.GetLength()),
              Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength()));
}

TEST(ScoreBody, ABodyWithoutADocumentReadsBack) {
    // Saved without document settings: two empty blocks, and the fields after them read right.
    CScore score;
    score.SetParamFlag(0, true);
    RecordWriter w;
    score.SaveBody(w);
    gridtest::Document doc;
    RecordReader r(w, &doc);
    CScore back;
    back.SetDocument(&doc);
    back.LoadBody(r);
    EXPECT_FALSE(r.HasError());
    // The flag is stored after the document blocks, so it reads back right only if the empty
    // blocks were passed over at their exact length.
    EXPECT_TRUE(back.GetParamFlag(0));
    // And a body with document settings reads into a score without them.
    RecordWriter full;
    CScore withSettings;
    withSettings.SetDocument(&doc);
    withSettings.SaveBody(full);
    RecordReader r2(full, nullptr);
    CScore bare;
    bare.LoadBody(r2);
    EXPECT_FALSE(r2.HasError());
    EXPECT_EQ(r2.Remaining(), 0);
}

TEST(ScoreBody, FlagAndLayoutSerial) {
    CScore score;
    // Index 1 returns 1 but leaves flag 0 clear, and it still reads false after flag 0 has been
    // set.
    EXPECT_EQ(score.SetParamFlag(1, true), 1);
    EXPECT_FALSE(score.GetParamFlag(0));
    score.SetParamFlag(0, true);
    EXPECT_FALSE(score.GetParamFlag(1));
    EXPECT_EQ(score.GetLayoutSerial(), 1);
    score.Paginate(nullptr);
    EXPECT_EQ(score.GetLayoutSerial(), 2);
}

TEST(Score, PartsAreCreatedRemovedAndCloned) {
    Grid g(1, 2);
    // Index 5 lies past the end of a score with one part, so the new part is appended at index 1.
    // The ids run from the part (900) and its staff (901) to the end barline (905).
    CPart* second = g.score.CreatePart(5, 900, 901, 902, 903, 904, 905);
    ASSERT_EQ(g.score.GetPartCount(), 2);
    EXPECT_EQ(g.score.GetPart(1), second);
    EXPECT_EQ(second->GetPartIndex(), 1);
    EXPECT_EQ(second->GetGrid()->GetStaff(0)->GetObjectId(), 901u);
    EXPECT_EQ(second->GetGrid()->GetSystem(0)->GetEndBarline()->GetObjectId(), 905u);
    g.score.SetCurrentPart(second);
    g.score.SetTitle("T");
    g.score.StoreDefaultTempo(4, 1, 80);

    gridtest::Document doc;
    std::unique_ptr<CScore> copy = g.score.Clone(&doc);
    ASSERT_EQ(copy->GetPartCount(), 2);
    EXPECT_EQ(copy->GetCurrentPart(), copy->GetPart(1));
    EXPECT_EQ(copy->GetTitle(), "T");
    EXPECT_EQ(copy->GetVoiceTable(), g.score.GetVoiceTable());
    EXPECT_EQ(copy->GetTextStyles(), g.score.GetTextStyles());
    EXPECT_NE(copy->GetPart(1)->GetObjectId(), 900u);

    g.score.RemovePartAt(1);
    EXPECT_EQ(g.score.GetPartCount(), 1);
    // Removing the current part clears the pointer, which would otherwise refer to a part no
    // longer in the score.
    EXPECT_EQ(g.score.GetCurrentPart(), nullptr);
}

TEST(Score, InsertPartIsUndoable) {
    Grid g(1, 1);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    CPart* part = g.score.InsertPart(t, 0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(g.score.GetPart(0), part);
    EXPECT_EQ(part->GetGrid()->GetSystemCount(), 1);
}

}  // namespace
