// NIFF and FFIN files of laid-out scores: the chunks of pages, systems, staves, time slices,
// barlines, notes, rests, spanning symbols, signatures, marks, texts, lyrics and chord symbols.
// Every file a test exports is read again by the independent walker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interchange/niff/emf_fin.h"
#include "interchange/niff/rational.h"
#include "platform/interaction.h"
#include "score/barline.h"
#include "score/voicetable.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/octave_line.h"
#include "symbols/signatures.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/interchange/musicxml_piece.h"
#include "tests/interchange/niff_file.h"

namespace niff_export_test {

using nifftest::Chunk;
using nifftest::File;
using nifftest::Sequence;
using xmlpiece::Piece;
using xmlpiece::Step;

struct NiffExport : ::testing::Test {
    File Export(Piece& piece, int type = CEMF_FIN::kNiff6a) {
        piece.Refresh();
        piece.score.Paginate(nullptr);
        const std::string path = (dir / ("piece" + std::to_string(files.size()) + ".nif")).string();
        CEMF_FIN exporter;
        result = exporter.Export(&piece.score, path, type);
        files.push_back(path);
        return nifftest::ReadFile(path);
    }
    void TearDown() override {
        if (files.empty()) return;
        std::string report;
        EXPECT_TRUE(nifftest::WalksClean(files, dir, report)) << report;
    }
    lytest::TempDir dir;
    std::vector<std::string> files;
    int result = -1;
};

// The time slices of a staff: "k:n/d" (kind, reduced time) for each.
std::string Slices(const std::vector<const Chunk*>& staff) {
    std::string s;
    for (const Chunk* c : staff) {
        if (c->id != "tmsl") continue;
        niff::Rational t(c->U16(1), c->U16(3));
        t.Reduce();
        s += (s.empty() ? "" : " ") + std::to_string(c->U8(0)) + ":" + std::to_string(t.num) + "/" +
             std::to_string(t.den);
    }
    return s;
}

// The chunks of a staff from its first time slice on, with their fixed data in hex and their
// tag numbers: "note(04 02 0001 0004)[22]".
std::string Dump(const std::vector<const Chunk*>& staff, const std::string& only = "") {
    std::string s;
    for (const Chunk* c : staff) {
        if (!only.empty() && only.find(c->id) == std::string::npos) continue;
        char hex[4];
        std::string data;
        for (std::uint8_t b : c->data) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            data += hex;
        }
        s += (s.empty() ? "" : " ") + c->id + (data.empty() ? "" : "(" + data + ")");
        if (!c->tags.empty()) s += "[" + c->TagNumbers() + "]";
    }
    return s;
}

// Spanning symbol DATA made by CREATE between two positions of measures of P.
template <class Create>
auto Span(Piece& p, Create create, CMeasure* from, std::int32_t start, CMeasure* to, std::int32_t end) {
    p.direct.Begin(0);
    auto* data = create(p.direct, from, start, to, end);
    p.direct.End();
    if (data) {
        data->RebuildPieces();
        data->CollectMembers();
    }
    return data;
}

void Beam(Piece& p, const std::vector<CStemChunk*>& stems) {
    CBeamChunkData* beam = CreateBeamData(p.direct, p.Staff(0));
    for (CStemChunk* stem : stems) AssociateWithLongChunk(p.direct, beam, stem);
}

const nifftest::Tag* TagOf(const Chunk* c, int number) { return c ? c->Find(number) : nullptr; }
int TagValue(const Chunk* c, int number) {
    const nifftest::Tag* t = TagOf(c, number);
    return !t ? -99999 : t->value.size() == 1 ? t->U8() : t->S16();
}

// The time signature of every bar of P becomes N/D.
void SetTime(Piece& p, int n, int d) {
    if (auto* time = dynamic_cast<CTimeSignatureChunk*>(p.Bar(0)->GetTimeSignatureChunk()))
        time->Set(n, d, true);
}

// In 3/4, three quarter notes give event slices at 0, 1/4 and 1/2; the barline gives a slice at
// 3/4 and the next measure starts at 3/4.
TEST_F(NiffExport, TimeSlicesInThreeFour) {
    Piece p(1, 2);
    SetTime(p, 3, 4);
    for (std::int32_t x : {0x400, 0x2C00, 0x5400}) p.Chord(p.Slice(p.M(0, 0), x), 4, {Step(2)});
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Slices(f.InStaff(0, 0, 0)), "1:0/1 2:0/1 2:1/4 2:1/2 2:3/4 1:3/4 2:3/4 1:3/2");
    const std::string time = Dump(f.InStaff(0, 0, 0), "time");
    EXPECT_EQ(time, "time(0304)[1]");
}

// A column of a half and a quarter moves the next column on by the quarter; dotted values last
// 3/8 and 7/8; a whole rest fills a 6/8 measure.
TEST_F(NiffExport, Durations) {
    Piece p(1, 2);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 3, {Step(2)}, 0, 0);
    p.Chord(p.M(0, 0)->GetChunks().back() ? dynamic_cast<CVerticalEventChunk*>(p.M(0, 0)->GetChunks().back())
                                          : nullptr,
            4, {Step(-2)}, 0, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x2000), 4, {Step(2)}, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x4000), 3, {Step(2)}, 2);
    SetTime(p, 6, 8);
    p.Rest(p.Slice(p.M(0, 1), 0x400), 2);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto staff = f.InStaff(0, 0, 0);
    EXPECT_EQ(Slices(staff), "1:0/1 2:0/1 2:1/4 2:5/8 2:3/4 1:3/4 2:0/1 2:3/4 1:3/2");
    // A whole rest hangs from the fourth line (step 6).
    EXPECT_EQ(Dump(staff, "note rest"),
              "note(030200010002)[22] note(04FE00010004)[22] note(040200030008)[22] "
              "note(030200070008)[22] rest(020600030004)[1 47]");
}

// A bar standing for four (a multi-measure rest) moves the next measure on by four measures.
TEST_F(NiffExport, MultiMeasureRestsMoveTheMeasureStart) {
    Piece p(1, 3);
    p.Bar(1)->SetMultiRestCount(4);
    p.part->RenumberBars();
    p.Rest(p.Slice(p.M(0, 1), 0x400), 2);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Slices(f.InStaff(0, 0, 0)), "1:0/1 2:1/1 1:1/1 2:0/1 2:4/1 1:5/1 2:1/1 1:6/1");
}

// First and second endings: the second starts where the first began; after the last ending the
// measure start is the later of the running time and the longest ending's end.
TEST_F(NiffExport, EndingsShareTheirStart) {
    Piece p(1, 5);
    // Ending 1 over bars 1 and 2, ending 2 over bar 3.
    p.Bar(1)->GetStartBarline()->SetEndingNumbersValue(1);
    p.Bar(2)->GetEndBarline()->SetEndingEndValue(true);
    p.Bar(3)->GetStartBarline()->SetEndingNumbersValue(2);
    p.Bar(3)->GetEndBarline()->SetEndingEndValue(true);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    std::string starts;
    for (const Chunk* c : f.WithId("tmsl"))
        if (c->U8(0) == 1 && c->staff == 0)
            starts += std::to_string(c->U16(1) / std::max(c->U16(3), 1)) + " ";
    // Bars 0 to 4 start at 0, 1, 2, 1 and 3 (the longer first ending's end); a line that starts
    // again repeats its measure start.
    std::string unique;
    for (std::size_t i = 0; i < starts.size(); i += 2)
        if (unique.size() < 2 || unique.substr(unique.size() - 2) != starts.substr(i, 2))
            unique += starts.substr(i, 2);
    EXPECT_EQ(unique, "0 1 2 1 3 4 ");
}

// Barline styles: lines thin (1) and thick (2), repeat dots before (placement 2) and after (1);
// a final barline is thin and thick; the first barline of a line is one thin line whatever it is.
TEST_F(NiffExport, BarlineStyles) {
    const struct {
        int kind;
        const char* chunks;
    } table[] = {
        {CBarlineChunk::kSingle, "barl(01020001)"},
        {CBarlineChunk::kDouble, "barl(02020001) barl(02020001)"},
        {CBarlineChunk::kFinal, "barl(01020001) barl(02020001)"},
        {CBarlineChunk::kRepeatStart, "barl(02020001) barl(01020001) rept(000A01)"},
        {CBarlineChunk::kRepeatEnd, "rept(000A02) barl(01020001) barl(02020001)"},
        {CBarlineChunk::kRepeatEndStart,
         "rept(000A02) barl(01020001) barl(02020001) barl(01020001) rept(000A01)"},
        {CBarlineChunk::kRepeatStartDouble, "barl(02020001) barl(01020001) rept(000A01)"},
        {CBarlineChunk::kRepeatStartFinal, "barl(02020001) barl(01020001) rept(000A01)"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.kind);
        Piece p(1, 2);
        p.Bar(0)->GetStartBarline()->SetKind(CBarlineChunk::kRepeatStart);
        p.Bar(0)->GetEndBarline()->SetKind(row.kind);
        const File f = Export(p);
        ASSERT_EQ(f.error, "");
        const std::string all = Dump(f.InStaff(0, 0, 0), "barl rept tmsl");
        EXPECT_EQ(all.substr(0, all.find(" tmsl")), "barl(01020001)");
        const std::size_t first = all.find("tmsl", all.find("tmsl") + 1);
        const std::string middle = all.substr(all.find(' ', first) + 1);
        EXPECT_EQ(middle.substr(0, middle.find(" tmsl")), row.chunks);
    }
}

// Stems: up with its height and no flags for a quarter; flags for an unbeamed sixteenth, none
// when beamed; a whole note's height is 0.
TEST_F(NiffExport, Stems) {
    Piece p(1, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 4, {Step(2)});
    p.Chord(p.Slice(p.M(0, 0), 0x1400), 6, {Step(2)});
    CStemChunk* a = p.Chord(p.Slice(p.M(0, 0), 0x2400), 6, {Step(2)});
    CStemChunk* b = p.Chord(p.Slice(p.M(0, 0), 0x3400), 6, {Step(3)});
    Beam(p, {a, b});
    p.Chord(p.Slice(p.M(0, 0), 0x5400), 2, {Step(2)});
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto stems = f.WithId("stem");
    ASSERT_EQ(stems.size(), 5u);
    EXPECT_EQ(stems[0]->TagNumbers(), "1 17 22 47");
    EXPECT_GT(TagValue(stems[0], 17), 0);
    EXPECT_EQ(TagOf(stems[0], 22)->U8(1), 1);
    EXPECT_EQ(TagValue(stems[1], 27), 2);
    EXPECT_FALSE(stems[2]->Has(27));
    EXPECT_EQ(TagValue(stems[4], 17), 0);
    EXPECT_EQ(Dump(f.InStaff(0, 0, 0), "note").substr(Dump(f.InStaff(0, 0, 0), "note").rfind("note")),
              "note(020200010001)[22]");
}

// A sharp in parentheses: "acdl" 4, then "pren" 7; flat, natural, double sharp and double flat.
TEST_F(NiffExport, AccidentalsAndDots) {
    Piece p(1, 1);
    const struct {
        int code;
        const char* chunks;
    } table[] = {{128 | 4, "acdl(04) pren(07)"},
                 {32, "acdl(02)"},
                 {8, "acdl(03)"},
                 {192, "acdl(05)"},
                 {48, "acdl(01)"}};
    std::int32_t x = 0x400;
    for (const auto& row : table) {
        CStemChunk* c = p.Chord(p.Slice(p.M(0, 0), x), 4, {Step(2)}, 1);
        c->GetNotes()[0]->SetParam(CNoteChunk::kParamAccidental, row.code);
        x += 0x1000;
    }
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Dump(f.InStaff(0, 0, 0), "acdl pren augd"),
              "acdl(04) pren(07) augd acdl(02) augd acdl(03) augd acdl(05) augd acdl(01) augd");
}

// A dotted half tied to the next bar: "note", "augd", then "tie " of two nodes; the end note
// writes its "tie " with the same id. Across a line break the start writes a second piece at
// x 60 that ends the system, the end one at x -60 that starts it, then its own.
TEST_F(NiffExport, Ties) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        Piece p(1, 2);
        if (broken) p.SetBreakMark(0, CBarlineChunk::kPageBreak);
        CStemChunk* from = p.Chord(p.Slice(p.M(0, 0), 0x4000), 3, {Step(2)}, 1);
        CStemChunk* to = p.Chord(p.Slice(p.M(0, 1), 0x400), 4, {Step(2)});
        ASSERT_TRUE(from->GetNotes()[0]->CreateTie(p.direct, to->GetNotes()[0], false, true));
        const File f = Export(p);
        ASSERT_EQ(f.error, "");
        const auto ties = f.WithId("tie ");
        ASSERT_EQ(ties.size(), broken ? 4u : 2u);
        EXPECT_EQ(TagValue(ties[0], 28), broken ? 4 : 2);
        EXPECT_EQ(TagValue(ties[0], 44), 2);
        for (const Chunk* t : ties) EXPECT_EQ(TagValue(t, 18), TagValue(ties[0], 18));
        if (broken) {
            EXPECT_EQ(ties[1]->TagNumbers(), "1 18 25");
            EXPECT_EQ(TagOf(ties[1], 1)->S16(0), 60);
            EXPECT_EQ(ties[2]->TagNumbers(), "1 18 26");
            EXPECT_EQ(TagOf(ties[2], 1)->S16(0), -60);
            EXPECT_EQ(ties[3]->TagNumbers(), "1 18");
        }
        const std::string first = Dump(f.InStaff(0, 0, 0), "note augd tie ");
        EXPECT_EQ(first.substr(0, first.find("]", first.find("tie")) + 1),
                  "note(030200030004)[22] augd tie [1 18 28 44]");
    }
}

// Three beamed eighths: three "beam" chunks, the first with the id and three nodes.
TEST_F(NiffExport, Beams) {
    Piece p(1, 1);
    std::vector<CStemChunk*> stems;
    for (std::int32_t x : {0x400, 0x1400, 0x2400})
        stems.push_back(p.Chord(p.Slice(p.M(0, 0), x), 5, {Step(2)}));
    Beam(p, stems);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto beams = f.WithId("beam");
    ASSERT_EQ(beams.size(), 3u);
    EXPECT_EQ(Dump(f.InStaff(0, 0, 0), "beam"), "beam(0001)[18 28] beam(0101)[18] beam(0100)[18]");
    EXPECT_EQ(TagValue(beams[0], 28), 3);
    EXPECT_EQ(TagValue(beams[1], 18), TagValue(beams[0], 18));
    EXPECT_EQ(TagValue(beams[2], 18), TagValue(beams[0], 18));
}

// Two grace eighths before a quarter: the grace scale is 1/4, so each lasts 1/32, at offsets 0
// and 1/32, slashed and small; one time slice stands for the grace notes and their main note.
TEST_F(NiffExport, GraceNotes) {
    Piece p(1, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x400, true), 5, {Step(2)});
    p.Chord(p.Slice(p.M(0, 0), 0x800, true), 5, {Step(3)});
    p.Chord(p.Slice(p.M(0, 0), 0x1400), 4, {Step(4)});
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto staff = f.InStaff(0, 0, 0);
    EXPECT_EQ(Slices(staff), "1:0/1 2:0/1 2:1/1 1:1/1");
    const auto stems = f.WithId("stem");
    ASSERT_EQ(stems.size(), 3u);
    EXPECT_TRUE(stems[0]->Has(37) && stems[0]->Has(38));
    EXPECT_EQ(TagOf(stems[0], 14)->S16(0), 0);
    EXPECT_EQ(TagOf(stems[1], 14)->S16(0), 1);
    EXPECT_EQ(TagOf(stems[1], 14)->S16(2), 32);
    EXPECT_FALSE(stems[2]->Has(14));
    EXPECT_EQ(Dump(staff, "note"), "note(040200010020)[22] note(040300010020)[22] note(040400010004)[22]");
}

// A slur is written right after the first stem that follows its start, placed from that stem's
// end; its end at its end marker, placed from the stem current there, with the same id.
TEST_F(NiffExport, Slurs) {
    Piece p(1, 1);
    for (std::int32_t x : {0x400, 0x2400, 0x4400}) p.Chord(p.Slice(p.M(0, 0), x), 4, {Step(2)});
    ASSERT_TRUE(Span(p, CreateSlur, p.M(0, 0), 0x300, p.M(0, 0), 0x4500));
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const std::string seq = Dump(f.InStaff(0, 0, 0), "stem slur");
    EXPECT_EQ(seq, "stem[1 17 22 47] slur[1 18 28 44 6] stem[1 17 22 47] stem[1 17 22 47] slur[1 18 5]");
    const auto slurs = f.WithId("slur");
    EXPECT_EQ(TagValue(slurs[0], 18), TagValue(slurs[1], 18));
    EXPECT_EQ(TagValue(slurs[0], 28), 2);
}

// A trill with a wavy line over two notes: "ornm" 10 with its width and two nodes; its end writes
// "ornm" 10 with the same id.
TEST_F(NiffExport, TrillWithALine) {
    Piece p(1, 1);
    for (std::int32_t x : {0x400, 0x2400, 0x4400}) p.Chord(p.Slice(p.M(0, 0), x), 4, {Step(2)});
    ASSERT_TRUE(Span(p, CreateTrill, p.M(0, 0), 0x400, p.M(0, 0), 0x2400));
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto ornaments = f.WithId("ornm");
    ASSERT_EQ(ornaments.size(), 2u);
    EXPECT_EQ(ornaments[0]->U16(0), 10);
    EXPECT_GT(TagValue(ornaments[0], 48), 0);
    EXPECT_EQ(TagValue(ornaments[0], 28), 2);
    EXPECT_EQ(ornaments[1]->U16(0), 10);
    EXPECT_EQ(TagValue(ornaments[1], 18), TagValue(ornaments[0], 18));
}

// A triplet: its members count two thirds of their value in the time of the columns; the
// tuplet chunks carry 3 in the time of 2.
TEST_F(NiffExport, Tuplets) {
    Piece p(1, 1);
    for (std::int32_t x : {0x400, 0x1000, 0x1C00, 0x2800}) p.Chord(p.Slice(p.M(0, 0), x), 5, {Step(2)});
    CTupletChunkData* triplet = p.Tuplet(p.M(0, 0), 0x300, 0x1D00);
    ASSERT_TRUE(triplet);
    triplet->SetData(3, 2, "3");
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Slices(f.InStaff(0, 0, 0)), "1:0/1 2:0/1 2:1/12 2:1/6 2:1/4 2:1/1 1:1/1");
    const auto tuplets = f.WithId("tupl");
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->TagNumbers(), "45 22 18 28");
    const nifftest::Tag* description = TagOf(tuplets[0], 45);
    EXPECT_EQ(description->value, (nifftest::Bytes{0, 3, 0, 1, 0, 2, 0, 1, 0, 0}));
    EXPECT_EQ(TagValue(tuplets[0], 28), 3);
    EXPECT_EQ(TagValue(tuplets[1], 18), TagValue(tuplets[0], 18));
}

// Clefs by the table (with the small size of a change inside a measure), an empty key after a
// clef that has none, three flats, common and cut time (which also set the meter).
TEST_F(NiffExport, ClefsAndSignatures) {
    Piece p(1, 3);
    auto* bass = new CClefChunk(++p.doc.counter);
    bass->SetKind(9);
    bass->SetPosition(0x4000);
    bass->AttachToMeasure(p.M(0, 0));
    p.Key(0, 1, 3, CKeySignatureChunk::kFlats);
    auto* cut = new CTimeSignatureChunk(++p.doc.counter);
    cut->Set(2, 0, true);
    cut->AddMeasure(p.Bar(1), true);
    cut->AddMeasure(p.Bar(2), true);
    p.grid->RelinkAllStaves();
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const std::string marks = Dump(f.InStaff(0, 0, 0), "clef keys time");
    EXPECT_EQ(marks.substr(0, marks.find(" clef(020602)")), "clef(010200)[1] keys(00)[1] time(0404)[1]");
    EXPECT_NE(marks.find("clef(020602)[1 38] keys(00)[1] keys(0A)[1] time(FEFF)[1]"), std::string::npos)
        << marks;
    // Cut time makes a measure of 2/2: the third bar starts at 1 + 1.
    EXPECT_NE(Slices(f.InStaff(0, 0, 0)).find("1:2/1"), std::string::npos);
}

// Marks by their tables: jumps, dynamics, pedals, fingerings, breath marks, tempo marks and words.
TEST_F(NiffExport, MarksByTheirTables) {
    Piece p(1, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 2, {Step(2)});
    auto place = [&](CMeasureChunk* mark, std::int32_t x) {
        mark->SetPosition(x);
        mark->AttachToMeasure(p.M(0, 0));
    };
    auto* dynamic = new CDynaSymbolChunk(++p.doc.counter, 15);
    dynamic->SetPlacement(ly::kPlacementBelow);
    place(dynamic, 0x1000);
    place(new CPedalChunk(++p.doc.counter, 1), 0x1800);
    place(new CPedalChunk(++p.doc.counter, 0), 0x2000);
    place(new CRehearsalChunk(++p.doc.counter, 2), 0x2800);
    place(new CBreathChunk(++p.doc.counter), 0x3000);
    auto* metronome = new CTempoMarkChunk(++p.doc.counter);
    metronome->SetTempo(4, 1, 88, true);
    place(metronome, 0x3800);
    (new CJumpChunk(++p.doc.counter, CJumpChunk::kDalSegnoAlFine))
        ->AttachToBarline(p.Bar(0)->GetEndBarline());
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Dump(f.InStaff(0, 0, 0), "dynm pdlp fing rest tmpo rept"),
              "dynm(14)[1] pdlp(01)[1] pdlp(02)[1] fing(03)[3 1] rest(0E0C00000001)[1] tmpo(FFFF0003000800"
              "58)[1] rept(001006)[1]");
    EXPECT_EQ(TagOf(f.WithId("fing")[0], 3)->Text(), "tmsl");
}

// A text of two lines: one "text" chunk per line, the lines spaced evenly down the text's box,
// each with its style as the font id.
TEST_F(NiffExport, TextLines) {
    Piece p(1, 1);
    auto* text = new CTextChunk(++p.doc.counter);
    TextBlock block;
    block.lines = {"Allegro", "con brio"};
    block.styleIndex = 3;
    text->SetText(nullptr, block);
    // A box 90 / 300 inch high.
    text->SetMeasuredSize(3000, 2744);
    text->SetPosition(0x1000);
    text->AttachToMeasure(p.M(0, 0));
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto texts = f.WithId("text");
    // The staff's name, then the two lines.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->TagNumbers(), "41");
    EXPECT_EQ(f.String(texts[1]->U16(0)), "Allegro");
    EXPECT_EQ(f.String(texts[2]->U16(0)), "con brio");
    EXPECT_EQ(TagValue(texts[1], 13), 3);
    const int y1 = TagOf(texts[1], 1)->S16(2);
    const int y2 = TagOf(texts[2], 1)->S16(2);
    // The box's top + 30 and + 60.
    EXPECT_NEAR(y2 - y1, 30, 1);
    EXPECT_EQ(TagOf(texts[1], 1)->S16(0), TagOf(texts[2], 1)->S16(0));
}

// Hal-le-lu-jah: in NIFF one "lyrc" with the joined syllables and no id, then textless chunks
// with id -1; every chunk of the word carries verse 1. In FFIN the first also carries a new id
// and four nodes, the others that id, and the verse is 0.
TEST_F(NiffExport, HyphenatedLyrics) {
    for (int type : {CEMF_FIN::kNiff6a, CEMF_FIN::kFfin}) {
        SCOPED_TRACE(type);
        Piece p(1, 1);
        const struct {
            const char* text;
            char separator;
        } syllables[] = {{"Hal", '-'}, {"le", '-'}, {"lu", '-'}, {"jah", ' '}};
        std::int32_t x = 0x400;
        for (const auto& s : syllables) {
            CVerticalEventChunk* slice = p.Slice(p.M(0, 0), x);
            p.Chord(slice, 4, {Step(2)});
            slice->SetLyric(LyricSyllable(s.text, s.separator, 0), 0);
            x += 0x1800;
        }
        const File f = Export(p, type);
        ASSERT_EQ(f.error, "");
        const auto lyrics = f.WithId("lyrc");
        ASSERT_EQ(lyrics.size(), 4u);
        const bool ffin = type == CEMF_FIN::kFfin;
        EXPECT_EQ(f.String(lyrics[0]->U16(0)), "Hal\\-le\\-lu\\-jah");
        EXPECT_EQ(lyrics[0]->TagNumbers(), ffin ? "3 18 28 13" : "3 13");
        if (ffin) EXPECT_EQ(TagValue(lyrics[0], 28), 4);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(lyrics[std::size_t(i)]->U16(0), 0xFFFF);
            EXPECT_EQ(lyrics[std::size_t(i)]->TagNumbers(), "3 18");
            EXPECT_EQ(TagValue(lyrics[std::size_t(i)], 18), ffin ? TagValue(lyrics[0], 18) : -1);
        }
        for (const Chunk* l : lyrics) EXPECT_EQ(l->U8(2), ffin ? 0 : 1);
    }
}

// A word that goes on past the end of a line keeps its syllables: the next line writes them.
TEST_F(NiffExport, AWordGoesOnOnTheNextLine) {
    Piece p(1, 2);
    p.SetBreakMark(0, CBarlineChunk::kPageBreak);
    CVerticalEventChunk* a = p.Slice(p.M(0, 0), 0x400);
    p.Chord(a, 2, {Step(2)});
    a->SetLyric(LyricSyllable("Hal", '-', 0), 0);
    CVerticalEventChunk* b = p.Slice(p.M(0, 1), 0x400);
    p.Chord(b, 3, {Step(2)});
    b->SetLyric(LyricSyllable("le", '-', 0), 0);
    CVerticalEventChunk* c = p.Slice(p.M(0, 1), 0x4000);
    p.Chord(c, 3, {Step(2)});
    c->SetLyric(LyricSyllable("lu", ' ', 0), 0);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto lyrics = f.WithId("lyrc");
    ASSERT_EQ(lyrics.size(), 3u);
    EXPECT_EQ(f.String(lyrics[0]->U16(0)), "Hal");
    EXPECT_EQ(f.String(lyrics[1]->U16(0)), "le\\-lu");
    EXPECT_EQ(lyrics[2]->U16(0), 0xFFFF);
}

// Chord symbols: B flat seven is written B@7; without a diagram anchored to its time slice, with
// one after its guitar grid. The grid text: fret numbers (9 for an open string, 0 for one not
// played); in FFIN also 10 for a muted string, the finger items and the top fret.
TEST_F(NiffExport, ChordSymbols) {
    for (int type : {CEMF_FIN::kNiff6a, CEMF_FIN::kFfin}) {
        SCOPED_TRACE(type);
        Piece p(1, 1);
        p.Chord(p.Slice(p.M(0, 0), 0x400), 2, {Step(2)});
        auto chord = [&](std::uint8_t size, std::vector<std::uint16_t> strings, std::int32_t x) {
            auto* c = new CGuitarChordChunk(++p.doc.counter);
            CGuitarChunkData& r = c->GetRecord();
            r.Clear();
            r.root = 0x80 | 7;
            std::strncpy(r.extension, "7", sizeof r.extension - 1);
            r.size = size;
            r.baseFret = 3;
            for (std::size_t i = 0; i < strings.size(); ++i) r.strings[i] = strings[i];
            c->SetPosition(x);
            c->AttachToMeasure(p.M(0, 0));
        };
        chord(0, {}, 0x1000);
        chord(0x45, {0x20, 0x10, 0x13, 0x0000 | 0x80 | 0x200 | 0x3000}, 0x3000);
        const File f = Export(p, type);
        ASSERT_EQ(f.error, "");
        const auto symbols = f.WithId("chrd");
        const auto grids = f.WithId("gtgr");
        ASSERT_EQ(symbols.size(), 2u);
        ASSERT_EQ(grids.size(), 1u);
        EXPECT_EQ(Sequence(f.InStaff(0, 0, 0)).substr(Sequence(f.InStaff(0, 0, 0)).find("chrd")),
                  "chrd gtgr chrd tmsl barl tmsl");
        EXPECT_EQ(symbols[0]->TagNumbers(), "3 1");
        EXPECT_EQ(symbols[1]->TagNumbers(), "3");
        EXPECT_EQ(grids[0]->U8(0), 5);
        EXPECT_EQ(grids[0]->U8(1), 4);
        EXPECT_EQ(f.String(symbols[0]->U16(0)), "B@7");
        EXPECT_EQ(f.String(symbols[1]->U16(0)), "B@7");
        EXPECT_EQ(TagOf(symbols[0], 3)->Text(), "tmsl");
        EXPECT_EQ(TagOf(symbols[1], 3)->Text(), "gtgr");
        EXPECT_EQ(f.String(grids[0]->U16(2)), type == CEMF_FIN::kFfin ? "10930\\332/3" : "0930");
    }
}

// Staff groups: a brace over two staves gives "grup" with kind 3, a grand staff kind 2; a line
// without groups has no "grup".
TEST_F(NiffExport, StaffGroups) {
    const struct {
        std::int32_t first, second;
        const char* groups;
    } table[] = {
        {7, 7, ""}, {0x30 | 7, 0x50 | 7, "stfg(0300000001)"}, {0x300 | 7, 0x500 | 7, "stfg(0200000001)"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.groups);
        Piece p(2, 1);
        p.Staff(0)->SetBracketingValue(row.first);
        p.Staff(1)->SetBracketingValue(row.second);
        const File f = Export(p);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(Dump(f.WithId("stfg")), row.groups);
        for (const Chunk& c : f.chunks)
            if (c.id == "syhd") EXPECT_EQ(c.TagNumbers(), "1 48 17");
    }
}

// Export type 7: a staff that a line does not show is written as an empty staff (its header, its
// barlines and time slices) where it belongs; each staff of a voice used twice becomes a part of
// its own, after the message that says so.
TEST_F(NiffExport, TheVariantWritesMissingStaves) {
    ly::ScriptedInteractions script;
    Piece p(3, 1);
    VoiceTable& voices = p.score.GetVoiceTable();
    voices.count = 2;
    for (int i = 0; i < 2; ++i) {
        voices.entries[i] = VoiceTemplate{};
        voices.entries[i].index = std::uint16_t(i);
        voices.entries[i].SetName(i ? "Bass" : "Voice");
    }
    p.Staff(0)->SetTemplateIndex(0);
    p.Staff(1)->SetTemplateIndex(1);
    p.Staff(2)->SetTemplateIndex(1);
    p.Chord(p.Slice(p.M(0, 0), 0x400), 2, {Step(2)});
    p.Chord(p.Slice(p.M(2, 0), 0x400), 2, {Step(2)});
    p.M(1, 0)->SetShown(false);
    p.M(1, 0)->SetShownInLine(false);
    const File plain = Export(p, CEMF_FIN::kNiff6b);
    ASSERT_EQ(plain.error, "");
    ASSERT_EQ(Sequence(plain.InStaff(0, 0, 2)), "") << "staff 1 must be hidden in the line for this test";
    const File f = Export(p, CEMF_FIN::kNiffVariant);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Sequence(f.InStaff(0, 0, 1)), "sthd barl tmsl tmsl barl tmsl");
    std::string ids;
    for (int s = 0; s < 3; ++s) ids += std::to_string(TagValue(f.InStaff(0, 0, s).front(), 18));
    EXPECT_EQ(ids, "012");
    std::string parts;
    for (const Chunk* c : f.WithId("part"))
        parts += std::to_string(c->U16(0)) + ":" + std::to_string(c->U8(10)) + " ";
    EXPECT_EQ(parts, "0:1 1:1 2:1 ");
    std::string partIds;
    for (int s = 0; s < 3; ++s) partIds += std::to_string(TagValue(f.InStaff(0, 0, s).front(), 32));
    EXPECT_EQ(partIds, "012");
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Some of your instruments have more than one stave per system and they will be converted to "
              "different instuments with the same name.");
}

// FFIN of two score parts: one file, the first page of each part names it.
TEST_F(NiffExport, FfinNamesTheFirstPageOfEachScorePart) {
    Piece p(1, 1);
    p.part->StoreName("Flute");
    auto* second = p.part->Clone(&p.score);
    ASSERT_TRUE(second);
    second->StoreName("");
    p.score.AddPart(second);
    const File f = Export(p, CEMF_FIN::kFfin);
    ASSERT_EQ(f.error, "");
    const auto headers = f.WithId("pghd");
    ASSERT_EQ(headers.size(), 2u);
    ASSERT_TRUE(headers[0]->Has(161));
    EXPECT_EQ(TagOf(headers[0], 161)->S16(0), 0);
    EXPECT_EQ(f.String(std::uint16_t(TagOf(headers[0], 161)->S16(2))), "Flute");
    EXPECT_EQ(TagOf(headers[1], 161)->S16(0), 1);
    EXPECT_EQ(TagOf(headers[1], 161)->S16(2), -1);
}

// Every dynamics kind and every clef kind by its table.
TEST_F(NiffExport, DynamicsAndClefTables) {
    Piece p(1, 1);
    p.Chord(p.Slice(p.M(0, 0), 0x200), 2, {Step(2)});
    for (int kind = 0; kind < 16; ++kind) {
        auto* mark = new CDynaSymbolChunk(++p.doc.counter, kind);
        mark->SetPosition(0x400 + kind * 0x300);
        mark->AttachToMeasure(p.M(0, 0));
    }
    for (int kind = 2; kind <= 10; ++kind) {
        auto* clef = new CClefChunk(++p.doc.counter);
        clef->SetKind(kind);
        clef->SetPosition(0x400 + kind * 0x600);
        clef->AttachToMeasure(p.M(0, 0));
    }
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    std::string codes;
    for (const Chunk* c : f.WithId("dynm")) codes += std::to_string(c->U8(0)) + " ";
    EXPECT_EQ(codes, "0 17 19 2 3 4 5 6 7 8 9 12 13 1 10 20 ");
    EXPECT_EQ(
        Dump(f.InStaff(0, 0, 0), "clef"),
        "clef(010200)[1] clef(020600)[1 38] clef(030200)[1 38] clef(030400)[1 38] clef(030600)[1 38] "
        "clef(010201)[1 38] clef(010202)[1 38] clef(020601)[1 38] clef(020602)[1 38] clef(040400)[1 38]");
}

// Hairpins (2 crescendo, 1 decrescendo, 0 at the end) and octave lines (1 above with "8va", 2
// below with "8vb"; the end without text), each end with its start's id.
TEST_F(NiffExport, HairpinsAndOctaveLines) {
    Piece p(1, 2);
    for (int bar : {0, 1})
        for (std::int32_t x : {0x400, 0x4400}) p.Chord(p.Slice(p.M(0, bar), x), 3, {Step(2)});
    p.direct.Begin(0);
    CHairpinChunkData* cresc =
        CreateHairpin(p.direct, p.M(0, 0), 0x500, p.M(0, 0), 0x4000, CDynamicsChunkData::kCrescendo);
    CHairpinChunkData* dim =
        CreateHairpin(p.direct, p.M(0, 1), 0x500, p.M(0, 1), 0x4000, CDynamicsChunkData::kDecrescendo);
    CAll8ChunkData* alta =
        CreateOctaveLine(p.direct, p.M(0, 0), 0x500, p.M(0, 1), 0x500, CAll8ChunkData::kAlta);
    CAll8ChunkData* bassa =
        CreateOctaveLine(p.direct, p.M(0, 1), 0x600, p.M(0, 1), 0x4500, CAll8ChunkData::kBassa);
    p.direct.End();
    ASSERT_TRUE(cresc && dim && alta && bassa);
    for (CLongChunkData* d : std::initializer_list<CLongChunkData*>{cresc, dim, alta, bassa})
        d->RebuildPieces();
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto hairpins = f.WithId("hrpn");
    ASSERT_EQ(hairpins.size(), 4u);
    std::string kinds;
    for (const Chunk* c : hairpins) kinds += std::to_string(c->U8(0));
    EXPECT_EQ(kinds, "2010");
    EXPECT_EQ(hairpins[0]->TagNumbers(), "18 48 17 1 28");
    EXPECT_EQ(TagValue(hairpins[1], 18), TagValue(hairpins[0], 18));
    EXPECT_EQ(TagValue(hairpins[3], 18), TagValue(hairpins[2], 18));
    const auto lines = f.WithId("octv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]->U8(0), 1);
    EXPECT_EQ(lines[0]->U8(2), 1);
    EXPECT_EQ(lines[0]->TagNumbers(), "18 1 48 28");
    EXPECT_EQ(f.String(lines[0]->U16(3)), "8va");
    std::string directions;
    for (const Chunk* c : lines) directions += std::to_string(c->U8(1)) + (c->U16(3) == 0xFFFF ? "- " : "+ ");
    EXPECT_EQ(directions, "1+ 0- 2+ 0- ");
    EXPECT_EQ(f.String(lines[2]->U16(3)), "8vb");
    EXPECT_EQ(TagValue(lines[1], 18), TagValue(lines[0], 18));
    EXPECT_EQ(TagValue(lines[3], 18), TagValue(lines[2], 18));
}

// Bars numbered from 0 (a pickup bar) still start the score part at time 0.
TEST_F(NiffExport, BarNumbersFromZero) {
    Piece p(1, 2);
    std::int32_t n = 0;
    p.Bar(0)->GetStartBarline()->SetBarNumber(n);
    for (int b = 0; b < 2; ++b) p.Bar(b)->GetEndBarline()->SetBarNumber(++n);
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(Slices(f.InStaff(0, 0, 0)), "1:0/1 2:1/1 1:1/1 2:1/1 1:2/1");
}

// Lyric lines beyond the eighth are written syllable by syllable, each with its own text.
TEST_F(NiffExport, LyricLinesBeyondTheEighth) {
    Piece p(1, 1);
    for (std::int32_t x : {0x400, 0x2400}) {
        CVerticalEventChunk* slice = p.Slice(p.M(0, 0), x);
        p.Chord(slice, 3, {Step(2)});
        slice->SetLyric(LyricSyllable(x == 0x400 ? "ten" : "der", '-', 9), 9);
    }
    const File f = Export(p);
    ASSERT_EQ(f.error, "");
    const auto lyrics = f.WithId("lyrc");
    ASSERT_EQ(lyrics.size(), 2u);
    EXPECT_EQ(f.String(lyrics[0]->U16(0)), "ten");
    EXPECT_EQ(f.String(lyrics[1]->U16(0)), "der");
    EXPECT_EQ(lyrics[1]->U8(2), 10);
}

}  // namespace niff_export_test
