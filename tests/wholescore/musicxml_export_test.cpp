// MusicXML export read by outside readers: every exported test score is valid against the
// MusicXML 1.1 DTD (xmllint), and MuseScore 3 imports it and plays it as a MIDI file whose notes
// (read with python3-mido) are the score's notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/musicxml/musicxml_exporter.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/musicxml_validation.h"
#include "tests/support/outside_readers.h"
#include "tests/support/test_support.h"
#include "tests/wholescore/whole_score.h"

namespace musicxml_export {

using lytest::MissingReaders;
using lytest::PlayedNote;
using lytest::PlayThroughMuseScore;

// ---------------------------------------------------------------- a piece with known notes

// A piano in two staves over three bars of 4/4: a dotted rhythm, an accidental, a triplet, a
// chord tied over the barline, a second voice, and a bar of rest in the left hand.
struct Piece {
    Piece() : g(2, 3) {
        g.Staff(0)->SetBracketingValue(0x300 | 7);
        g.Staff(1)->SetBracketingValue(0x500 | 7);
        g.Staff(0)->StoreName("Piano");
        Clef(0, CClefChunk::kTreble);
        Clef(1, CClefChunk::kBass);
        auto* time = new CTimeSignatureChunk(++Id());
        time->Set(4, 4, true);
        for (int b = 0; b < 3; ++b) time->AddMeasure(g.Bar(b), true);

        // Right hand; steps count from the bottom line (E4 in the treble clef).
        Slice(0, 0, 0x0400).Chord(4, {-2});
        Slice(0, 0, 0x1400).Chord(5, {-1}, 1);
        Slice(0, 0, 0x2400).Chord(6, {0});
        Slice(0, 0, 0x3400).Chord(3, {1}).Accidental(0, 128);
        Slice(0, 1, 0x0400).Chord(5, {2});
        Slice(0, 1, 0x0C00).Chord(5, {3});
        Slice(0, 1, 0x1400).Chord(5, {4});
        Slice(0, 1, 0x2400).Chord(4, {5});
        CStemChunk* tiedFrom = Slice(0, 1, 0x3400).Chord(3, {-2, 0, 2}).stem;
        CStemChunk* tiedTo = Slice(0, 2, 0x0400).Chord(2, {2}, 0, 0).Rest(4, 1).stem;
        Slice(0, 2, 0x2000).Chord(4, {0}, 0, 1);
        Slice(0, 2, 0x4000).Chord(3, {-1}, 0, 1);
        // Left hand; steps count from the bottom line (G2 in the bass clef).
        Slice(1, 0, 0x0400).Chord(2, {3});
        Slice(1, 1, 0x0400).Chord(3, {0});
        Slice(1, 1, 0x3400).Chord(3, {3});
        Slice(1, 2, 0x0400).Rest(2);

        CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
        plain.Begin(0);
        CTupletChunkData* triplet =
            CreateTuplet(plain, g.Staff(0)->GetMeasureAt(1), 0x0300, g.Staff(0)->GetMeasureAt(1), 0x1500);
        if (triplet) triplet->ChangeData(plain, 3, 2, "3");
        tiedFrom->GetNotes()[2]->CreateTie(plain, tiedTo->GetNotes()[0], false);
        plain.End();
        tupletMade = triplet != nullptr;
        g.score.Paginate(nullptr);
    }

    std::uint32_t& Id() { return g.doc.counter; }

    void Clef(int staff, int kind) {
        auto* c = new CClefChunk(++Id());
        c->SetKind(kind);
        c->SetPosition(0);
        c->AttachToMeasure(g.Staff(staff)->GetMeasureAt(0));
    }

    struct SliceRef {
        Piece& piece;
        CVerticalEventChunk* slice;
        CStemChunk* stem = nullptr;
        SliceRef& Chord(int type, std::vector<int> steps, int dots = 0, int voice = -1) {
            stem = new CStemChunk(++piece.Id(), type, dots);
            stem->SetSlotIndex(voice);
            stem->AttachToSlice(slice);
            for (int step : steps) stem->CreateNote(++piece.Id(), ly::kOwnStaffBit | (0x8000 + step));
            return *this;
        }
        SliceRef& Rest(int type, int voice = -1) {
            auto* rest = new CRestChunk(++piece.Id(), type, 0);
            rest->SetSlotIndex(voice);
            rest->AttachToSlice(slice);
            return *this;
        }
        SliceRef& Accidental(int head, int code) {
            stem->GetNotes()[std::size_t(head)]->SetParam(CNoteChunk::kParamAccidental, code);
            return *this;
        }
    };
    SliceRef Slice(int staff, int bar, std::int32_t position) {
        auto* v = new CVerticalEventChunk(++Id());
        v->SetPosition(position);
        v->AttachToMeasure(g.Staff(staff)->GetMeasureAt(bar));
        return {*this, v};
    }

    gridtest::Grid g;
    bool tupletMade = false;
};

TEST(MusicXmlExport, MuseScorePlaysThePiecesNotes) {
    const std::string missing = MissingReaders();
    if (!missing.empty()) GTEST_SKIP() << "outside readers unavailable: " << missing;
    Piece piece;
    ASSERT_TRUE(piece.tupletMade);
    lytest::TempDir dir;
    // Kept in the test output, to be opened in any notation program.
    const std::string xml = (lytest::OutputDir() / "musicxml_piece.xml").string();
    ASSERT_TRUE(CMusicXmlExporter(&piece.g.score, xml).ExportPart(nullptr, 0));
    EXPECT_EQ(lytest::MusicXmlFileProblems(xml), "");

    std::string error;
    std::vector<PlayedNote> played = PlayThroughMuseScore(xml, dir, error);
    ASSERT_EQ(error, "");
    // Written out by hand: key, onset and length in ticks of 480 per quarter. The tied G4 sounds
    // once over both bars.
    const std::vector<PlayedNote> expected = {
        {48, 0, 1920},   {60, 0, 480},     {62, 480, 360},  {64, 840, 120},  {66, 960, 960},  {43, 1920, 960},
        {67, 1920, 160}, {69, 2080, 160},  {71, 2240, 160}, {72, 2400, 480}, {48, 2880, 960}, {60, 2880, 960},
        {64, 2880, 960}, {67, 2880, 2880}, {64, 4320, 480}, {62, 4800, 960},
    };
    auto order = [](const PlayedNote& a, const PlayedNote& b) {
        return a.onset != b.onset ? a.onset < b.onset : a.pitch < b.pitch;
    };
    std::sort(played.begin(), played.end(), order);
    ASSERT_EQ(played.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].pitch, expected[i].pitch);
        EXPECT_EQ(played[i].onset, expected[i].onset);
        // MuseScore lets a note go a tick or two before its end.
        EXPECT_NEAR(played[i].duration, expected[i].duration, 4);
    }
}

// The whole score of the round-trip test, with every kind of symbol: each score part's file is
// valid, and MuseScore takes it and plays notes from it.
TEST(MusicXmlExport, EverySymbolKindIsValidMusicXml) {
    const std::string missing = MissingReaders();
    if (!missing.empty()) GTEST_SKIP() << "outside readers unavailable: " << missing;
    gridtest::Grid g(3, 4);
    wholescore::BuildScore(g);
    wholescore::BuildSpans(g);
    g.score.Paginate(nullptr);
    ASSERT_EQ(g.score.GetPartCount(), 2);
    lytest::TempDir dir;
    const std::string chosen = (lytest::OutputDir() / "musicxml_sonata.xml").string();
    for (int part = 0; part < g.score.GetPartCount(); ++part) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(CMusicXmlExporter(&g.score, chosen).ExportPart(nullptr, part));
        const std::string xml = CMusicXmlExporter::PartPath(chosen, 2, part);
        EXPECT_EQ(lytest::MusicXmlFileProblems(xml), "");
        std::string error;
        const std::vector<PlayedNote> played = PlayThroughMuseScore(xml, dir, error);
        EXPECT_EQ(error, "");
        EXPECT_FALSE(played.empty());
    }
}

}  // namespace musicxml_export
