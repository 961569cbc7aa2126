// NIFF files written by the export and read again: every score part of the test scores comes back
// with its staves, bars and music (compared through the MIDI the score renders: pitches,
// durations, ties, slurs, tuplets) and its lyrics; one undo step takes an import back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/barline_drawing.h"
#include "interchange/niff/emf_fin.h"
#include "interchange/niff/niff_import.h"
#include "layout/page_flow.h"
#include "layout/page_output.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/clef.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/pedal_line.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"
#include "tests/midi/midi_tree_shape.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"
#include "tests/wholescore/edited_score.h"
#include "tests/wholescore/whole_score.h"

namespace niff_import_whole {

// The notes of every track of part P as the MIDI side renders them: per note its measure, its
// written and performed start and length and its key.
std::vector<std::string> Notes(gridtest::Document& doc, CScore& score, int p) {
    CMidi midi;
    miditest::MidiSideOf side{doc};
    doc.midi = &midi;
    midi.SetScore(&score);
    midi.SetDocument(&side);
    ly::GetScoreMidiRenderer().BuildMidiTree(score, midi);
    std::vector<std::string> out;
    CMidiPart* part = p < midi.GetPartCount() ? midi.GetPart(p) : nullptr;
    CSystemManager* grid = score.GetPart(p)->GetGrid();
    for (int t = 0; part && t < part->GetTrackCount(); ++t) {
        // Tracks by their staves: an ossia staff, which a NIFF file does not tell apart, has none.
        const int staff = grid->IndexOfStaff(dynamic_cast<CStaff*>(part->GetTrack(t)->GetPeer()));
        int bar = 0;
        for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext(), ++bar)
            for (CMidiTrackEvent* e : m->GetEvents()) {
                const CMidiNote* note = NoteCast(e);
                if (!note || note->GetStatusField() != kStatusNoteOn) continue;
                out.push_back("s" + std::to_string(staff) + " m" + std::to_string(bar) + " @" +
                              std::to_string(note->GetWrittenOffset()) + "/" +
                              std::to_string(note->GetOffset()) + " k" + std::to_string(note->GetKey()) +
                              " d" + std::to_string(note->GetWrittenDuration()) + "/" +
                              std::to_string(note->GetDuration()));
            }
    }
    midi.SetScore(nullptr);
    midi.RemoveAllParts();
    doc.midi = nullptr;
    return out;
}

// The lyrics of part P, staff by staff in bar order: verse, text and separator.
std::vector<std::string> Lyrics(CScore& score, int p) {
    std::vector<std::string> out;
    CSystemManager* grid = score.GetPart(p)->GetGrid();
    for (int s = 0; s < grid->GetStaffCount(); ++s)
        for (CSystem* bar : grid->GetSystems()) {
            CMeasure* m = bar->GetMeasure(s);
            if (!m) continue;
            for (CMeasureChunk* chunk : m->GetChunks())
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                    for (const LyricSyllable& l : slice->GetLyrics())
                        if (!l.empty)
                            out.push_back(std::to_string(s) + ":" + std::to_string(l.verse) + " " + l.text +
                                          l.separator);
        }
    return out;
}

// A score document that a file is imported into, laid out as the program lays it out.
struct Target {
    Target() {
        doc.score = &score;
        score.SetDocument(&doc);
    }
    int Import(const std::string& path) {
        CNiffImport import(&score);
        return import.Import(txn, path);
    }
    gridtest::Document doc;
    CScore score;
    CEditTransaction txn{&doc, nullptr, &doc.counter};
};

struct NiffRoundTrip : ::testing::Test {
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    ly::BarlinePainter painter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> chunks{&painter};
    miditest::InstalledRenderer renderer;
    ly::ScriptedInteractions quiet;
    lytest::TempDir dir;
};

// What a NIFF file cannot carry taken out of a score built for the test: the export leaves hidden
// symbols out (the hidden clef and time signature are shown), NIFF has no measured tremolo,
// glissando or arpeggio that the import reads, a pedal line comes back as its pedal marks, and a
// slur as one that lengthens its notes as new slurs do.
void KeepWhatNiffCarries(CScore& score, gridtest::Document& doc) {
    CEditTransaction plain(&doc, nullptr, &doc.counter);
    plain.Begin(0);
    for (int p = 0; p < score.GetPartCount(); ++p) {
        for (CStaff* staff : score.GetPart(p)->GetGrid()->GetStaves())
            for (CScoreObject* symbol : std::vector<CScoreObject*>(staff->GetLongChunks()))
                if (auto* pedal = dynamic_cast<CLongPedalChunkData*>(symbol)) {
                    pedal->Delete(plain);
                } else if (auto* slur = dynamic_cast<CSlurChunkData*>(symbol)) {
                    const CSlurChunkData plainSlur(0);
                    slur->ChangeExtendDuration(plain, plainSlur.GetExtendValue(), !plainSlur.IsExtendOff());
                }
        for (CSystem* bar : score.GetPart(p)->GetGrid()->GetSystems()) {
            if (CChunk* time = bar->GetTimeSignatureChunk()) time->SetFlagged(0);
            for (CMeasure* m : bar->GetMeasures())
                for (CMeasureChunk* chunk : ChunkList(m->GetChunks())) {
                    if (m->IndexOf(chunk) < 0) continue;
                    if (chunk->GetTypeTag() == tags::kClef) chunk->SetFlagged(0);
                    auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                    if (!slice) continue;
                    if (CArpeggioChunk* arpeggio = slice->GetArpeggio()) arpeggio->Delete(plain);
                    for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
                        if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v))) {
                            if (auto* tremolo = dynamic_cast<CLongChunkData*>(
                                    const_cast<ly::ILongChunkData*>(chord->GetTremoloData())))
                                tremolo->Delete(plain);
                            for (CNoteChunk* head : chord->GetNotes()) head->DeleteOutgoingGlissando(plain);
                        }
                }
        }
    }
    plain.End();
}

TEST_F(NiffRoundTrip, TheWholeScoreComesBack) {
    gridtest::Grid g(3, 4);
    wholescore::BuildScore(g);
    wholescore::BuildSpans(g);
    KeepWhatNiffCarries(g.score, g.doc);
    g.score.Paginate(nullptr);
    const std::string path = (dir / "whole.nif").string();
    CEMF_FIN exporter;
    ASSERT_EQ(exporter.Export(&g.score, path, CEMF_FIN::kNiff6b), CEMF_FIN::kWritten);
    Target back;
    for (int p = 0; p < g.score.GetPartCount(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(back.Import(CEMF_FIN::MakePartFileName(path, p)), 1);
        CPart* original = g.score.GetPart(p);
        CPart* imported = back.score.GetPart(p);
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->GetGrid()->GetStaffCount(), original->GetGrid()->GetStaffCount());
        EXPECT_EQ(imported->GetGrid()->GetSystemCount(), original->GetGrid()->GetSystemCount());
        // The first page as written and as read back, for people to compare (before the MIDI
        // side is built here: it gives the staves their instruments' names).
        if (p == 0) {
            EXPECT_TRUE(ly::WritePagePng(*original, 0, 100,
                                         (lytest::OutputDir() / "niff_whole_written.png").string()));
            EXPECT_TRUE(
                ly::WritePagePng(*imported, 0, 100, (lytest::OutputDir() / "niff_whole_read.png").string()));
        }
        const std::vector<std::string> notes = Notes(g.doc, g.score, p);
        EXPECT_FALSE(notes.empty());
        EXPECT_EQ(Notes(back.doc, back.score, p), notes);
        EXPECT_EQ(Lyrics(back.score, p), Lyrics(g.score, p));
    }
    EXPECT_TRUE(quiet.Records("MessageBox").empty());
    // Kept in the test output for people to look at (and to seed the reader's fuzzing).
    for (int p = 0; p < g.score.GetPartCount(); ++p)
        std::filesystem::copy_file(
            CEMF_FIN::MakePartFileName(path, p),
            lytest::OutputDir() / ("niff_round_trip_part" + std::to_string(p + 1) + ".nif"),
            std::filesystem::copy_options::overwrite_existing);
}

// Two staves over many lines and pages: eighths and quarters in 3/4, a tie from every bar into
// the next (also over line breaks), a slur over every other barline, a triplet every fourth bar,
// a key change and a hyphenated word in every bar.
TEST_F(NiffRoundTrip, ALongPieceComesBack) {
    constexpr int kBars = 48;
    gridtest::Grid g(2, kBars);
    std::uint32_t& id = g.doc.counter;
    for (int s = 0; s < 2; ++s) {
        auto* clef = new CClefChunk(++id);
        clef->SetKind(s == 0 ? CClefChunk::kTreble : CClefChunk::kBass);
        clef->AttachToMeasure(g.Staff(s)->GetMeasureAt(0));
        auto* key = new CKeySignatureChunk(++id);
        key->AddMeasure(g.Staff(s)->GetMeasureAt(24));
        key->Set(2, CKeySignatureChunk::kSharps, false);
        g.Staff(s)->RelinkKeySignatures();
        g.Staff(s)->RelinkMeasureChain();
    }
    auto* time = new CTimeSignatureChunk(++id);
    time->Set(3, 4, true);
    for (int b = 0; b < kBars; ++b) time->AddMeasure(g.Bar(b), true);
    CEditTransaction plain(&g.doc, nullptr, &id);
    plain.Begin(0);
    std::vector<CStemChunk*> lasts[2];
    const char* words[] = {"Al", "le", "lu", "ja"};
    for (int b = 0; b < kBars; ++b)
        for (int s = 0; s < 2; ++s) {
            CMeasure* m = g.Bar(b)->GetMeasure(s);
            auto slice = [&](std::int32_t at) {
                auto* v = new CVerticalEventChunk(++id);
                v->SetPosition(at);
                v->AttachToMeasure(m);
                return v;
            };
            auto chord = [&](CVerticalEventChunk* v, int type, std::int32_t step) {
                auto* c = new CStemChunk(++id, type, 0);
                c->AttachToSlice(v);
                c->CreateNote(++id, step);
                return c;
            };
            const std::int32_t low = 0x88000 + (b * 3 + s) % 7;
            CVerticalEventChunk* first = slice(0x0400);
            CStemChunk* head =
                chord(first, 4, lasts[s].empty() ? low : lasts[s].back()->GetNotes()[0]->GetStep());
            std::vector<CStemChunk*> eighths;
            if (b % 4 == 1 && s == 0) {
                for (int e = 0; e < 3; ++e) eighths.push_back(chord(slice(0x3000 + e * 0x1000), 5, low + e));
                if (CTupletChunkData* t = CreateTuplet(plain, m, 0x2FFF, m, 0x5001)) {
                    t->ChangeData(plain, 3, 2, CTupletChunkData::DefaultText(3, 2));
                    t->ChangeVoice(plain, 0);
                }
            } else {
                for (int e = 0; e < 4; ++e) eighths.push_back(chord(slice(0x2C00 + e * 0x1200), 5, low + e));
            }
            if (!lasts[s].empty())
                lasts[s].back()->GetNotes()[0]->CreateTie(plain, head->GetNotes()[0], false, false);
            if (b % 2 == 1 && !lasts[s].empty())
                CreateSlur(plain, lasts[s].back()->GetMeasure(), lasts[s].back()->GetSlicePosition() - 1, m,
                           head->GetSlicePosition() + 1);
            lasts[s] = {eighths.back()};
            // A word of four syllables under the first four notes of every bar of the upper staff
            // (a NIFF file keeps a word whole only within a line).
            int syllable = 0;
            if (s == 0)
                for (CMeasureChunk* c : m->GetChunks())
                    if (auto* v = dynamic_cast<CVerticalEventChunk*>(c); v && syllable < 4) {
                        v->SetLyric(LyricSyllable(words[syllable], syllable == 3 ? ' ' : '-', 0), 0);
                        ++syllable;
                    }
        }
    plain.End();
    for (int s = 0; s < 2; ++s) g.Staff(s)->RefreshLongChunks();
    g.score.Paginate(nullptr);
    ASSERT_GT(g.score.GetPages().size(), 1u);
    const std::string path = (dir / "long.nif").string();
    CEMF_FIN exporter;
    ASSERT_EQ(exporter.Export(&g.score, path, CEMF_FIN::kNiff6a), CEMF_FIN::kWritten);
    Target back;
    ASSERT_EQ(back.Import(path), 1);
    CPart* imported = back.score.GetPart(0);
    EXPECT_EQ(imported->GetGrid()->GetStaffCount(), 2);
    EXPECT_EQ(imported->GetGrid()->GetSystemCount(), kBars);
    EXPECT_EQ(back.score.GetPages().size(), g.score.GetPages().size());
    const std::vector<std::string> notes = Notes(g.doc, g.score, 0);
    EXPECT_EQ(notes.size(), std::size_t(kBars * 2 * 5 - kBars / 4));
    EXPECT_EQ(Notes(back.doc, back.score, 0), notes);
    EXPECT_EQ(Lyrics(back.score, 0), Lyrics(g.score, 0));
    EXPECT_TRUE(quiet.Records("MessageBox").empty());
    std::filesystem::copy_file(path, lytest::OutputDir() / "niff_round_trip_long.nif",
                               std::filesystem::copy_options::overwrite_existing);
    // The first page as written and as read back, for people to compare.
    EXPECT_TRUE(ly::WritePagePng(*g.score.GetPart(0), 0, 72,
                                 (lytest::OutputDir() / "niff_long_written.png").string()));
    EXPECT_TRUE(ly::WritePagePng(*imported, 0, 72, (lytest::OutputDir() / "niff_long_read.png").string()));
}

TEST_F(NiffRoundTrip, OneUndoStepTakesAnImportBack) {
    edited::Edited e;
    e.Score().Paginate(nullptr);
    const std::string path = (dir / "piano.nif").string();
    CEMF_FIN exporter;
    ASSERT_EQ(exporter.Export(&e.Score(), path, CEMF_FIN::kNiff6a), CEMF_FIN::kWritten);
    const lytest::FileBytes before = lytest::SaveScore(e.Score());
    const std::size_t steps = e.undo.GetGroupCount();
    {
        CNiffImport import(&e.Score());
        ASSERT_EQ(import.Import(e.txn, CEMF_FIN::MakePartFileName(path, 0)), 1);
    }
    EXPECT_EQ(e.undo.GetGroupCount(), steps + 1);
    ASSERT_EQ(e.Score().GetPartCount(), 3);
    EXPECT_GT(e.Score().GetVoiceTable().count, 0);
    const lytest::FileBytes after = lytest::SaveScore(e.Score());
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(e.Score())), "");
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Score().GetPartCount(), 3);
    std::filesystem::copy_file(CEMF_FIN::MakePartFileName(path, 0),
                               lytest::OutputDir() / "niff_round_trip_6a.nif",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace niff_import_whole
