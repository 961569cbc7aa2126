// Files with spanning symbols whose records do not fit together: each either fails to load
// cleanly or loads with the bad link dropped, and what loads saves and loads again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/midichunks.h"
#include "score/objectfactory.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/long_chunk.h"
#include "symbols/ossia.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/undo_bytes.h"

namespace longfiles_test {

using Bytes = std::vector<std::uint8_t>;

// A native file as its header and records, to be taken apart and put together again.
struct File {
    // A record keeps no length of its own. Join works it out from the body, so a case may cut,
    // empty or grow a body and the file still splits into records at the right places.
    struct Record {
        std::string tag;
        std::uint32_t id = 0;
        Bytes body;
    };
    Bytes header;
    std::vector<Record> records;

    // The first six bytes are kept unread as the header. After them each record is a
    // four-character tag, a two-byte length, a four-byte id and the body, numbers with the high
    // byte first. Give it only bytes that a save has just made, because the lengths are taken as
    // they stand.
    explicit File(const Bytes& bytes) : header(bytes.begin(), bytes.begin() + 6) {
        std::size_t at = 6;
        while (at + kRecordHeaderSize <= bytes.size()) {
            // The length counts the record's own header too, which is why the loop can step on by
            // it: bytes 0x01 0x2C mean that the next tag starts 300 bytes after this one.
            const std::size_t length = (std::size_t(bytes[at + 4]) << 8) | bytes[at + 5];
            Record r;
            r.tag.assign(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
            for (int i = 6; i < 10; ++i) r.id = (r.id << 8) | bytes[at + std::size_t(i)];
            r.body.assign(bytes.begin() + long(at + kRecordHeaderSize), bytes.begin() + long(at + length));
            records.push_back(r);
            at += length;
        }
    }
    // The inverse of the constructor: undamaged records give the same bytes again. The length has
    // two bytes, so header and body together must stay below 65536.
    Bytes Join() const {
        lytest::Out o;
        o.raw(header);
        for (const Record& r : records)
            o.tag(r.tag.c_str()).u16(std::uint32_t(kRecordHeaderSize + r.body.size())).u32(r.id).raw(r.body);
        return o.b;
    }
    // The N-th record of TAG.
    Record& Find(const char* tag, int n = 0) {
        // N goes down only at a record whose tag matches, because && skips the second test
        // otherwise. Find("staf", 1) therefore passes the first staff and returns the second.
        for (Record& r : records)
            if (r.tag == tag && n-- == 0) return r;
        // The test is marked as failed, but the caller still needs a valid reference, so it gets
        // the first record. The file must therefore hold at least one record.
        ADD_FAILURE() << "no record " << tag;
        return records.front();
    }
    // The measure whose chunk list ends with ID as its only entry lists nothing.
    void DropLastChunkId(std::uint32_t id) {
        // The bytes to look for are those of a whole one-entry list: a two-byte count of 1 and the
        // four-byte id. Matching the count along with the id is what ties this to a list with one
        // entry.
        lytest::Out list;
        list.ids({id});
        for (Record& r : records) {
            if (r.tag != "meas" || r.body.size() < list.b.size() ||
                !std::equal(list.b.begin(), list.b.end(), r.body.end() - long(list.b.size())))
                continue;
            // The six bytes give way to a two-byte count of 0, so the body still reads to its end
            // as an empty list. The record of the chunk itself stays in the file, and that is the
            // point of the cases that use this.
            r.body.resize(r.body.size() - list.b.size());
            r.body.push_back(0);
            r.body.push_back(0);
        }
    }
    // Overwrites four bytes in place, high byte first, so 0xDEAD is written as 00 00 DE AD. The
    // body keeps its size, and offset + 4 must not go past its end.
    static void Put(Bytes& body, std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) body[offset + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
    }
};

// The ids of the built score's objects, as saved (a save keeps the model's ids).
struct Ids {
    // ossiaStaff is staff 0, otherStaff staff 1, and measure is staff 0's measure in bar 2. The
    // three ids of the ossia stay 0 if building it gave null.
    std::uint32_t ossiaStaff = 0, otherStaff = 0, ossia = 0, start = 0, end = 0, measure = 0;
};

// A part of an ossia staff and a normal staff over three bars; BUILD places the ossia (by default
// from bar 0 to bar 1 on the ossia staff).
struct Original {
    // The staff is made an ossia staff before the ossia is built on it. The ids are read after the
    // edit is closed and are the ones that the records in the saved bytes carry.
    explicit Original(const std::function<COssiaChunkData*(Original&)>& build) : g(2, 3) {
        g.grid->GetStaff(0)->SetOssiaKind(CStaff::kOssiaAbove);
        direct.Begin(0);
        COssiaChunkData* ossia = build ? build(*this) : Ossia(0, 0, 0x1000, 0, 1, 0x8000);
        direct.End();
        ids.ossiaStaff = g.grid->GetStaff(0)->GetObjectId();
        ids.otherStaff = g.grid->GetStaff(1)->GetObjectId();
        ids.measure = g.grid->GetSystem(2)->GetMeasure(0)->GetObjectId();
        if (ossia) {
            ids.ossia = ossia->GetObjectId();
            ids.start = ossia->GetStartAnchor()->GetObjectId();
            ids.end = ossia->GetEndAnchor()->GetObjectId();
        }
    }
    // Takes staff before bar, while the grid is asked the other way round: the bar picks the
    // system and the staff picks the measure in it. Swapped arguments would still compile.
    COssiaChunkData* Ossia(int startStaff, int startBar, std::int32_t start, int endStaff, int endBar,
                           std::int32_t end) {
        return CreateOssia(direct, g.grid->GetSystem(startBar)->GetMeasure(startStaff), start,
                           g.grid->GetSystem(endBar)->GetMeasure(endStaff), end);
    }
    // Members are built in this order and destroyed in reverse, so the creator service outlives
    // the grid, and direct, which points into g.doc, is made after g and goes before it.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    gridtest::Grid g;
    CEditTransaction direct{&g.doc, nullptr, &g.doc.counter};
    Ids ids;
};

// A loaded score.
struct Loaded {
    // The document is pointed at this score before anything is read, because both the reader and
    // the score's Load are handed the document.
    bool Load(const Bytes& bytes) {
        doc.score = &score;
        RecordReader reader(bytes, &doc);
        return score.Load(&doc, reader);
    }
    CStaff* Staff(int s) { return score.GetPart(0)->GetGrid()->GetStaff(s); }
    CMeasure* Measure(int s, int b) { return score.GetPart(0)->GetGrid()->GetSystem(b)->GetMeasure(s); }
    // Null unless staff 0 lists exactly one symbol and that symbol is an ossia, so the ASSERT_NE
    // checks in the cases also catch a symbol listed twice.
    COssiaChunkData* Ossia() {
        const auto& symbols = Staff(0)->GetLongChunks();
        return symbols.size() == 1 ? dynamic_cast<COssiaChunkData*>(symbols.front()) : nullptr;
    }
    // The markers of a measure and whether each is linked.
    std::string Markers(int s, int b) {
        // Each marker adds its tag, a plus if it has its symbol or a minus if not, and a space, in
        // the order of the measure's list. A linked start marker alone gives "oss[+ " with the
        // space at the end; a measure without markers gives an empty string.
        std::string out;
        for (CMeasureChunk* chunk : Measure(s, b)->GetChunks())
            if (auto* marker = dynamic_cast<CLongChunkEnd*>(chunk))
                out += TypeTagText(marker->GetTypeTag()) + (marker->GetData() ? "+" : "-") + " ";
        return out;
    }
    // The service comes first so that it is in place when Load has to create symbol objects, and
    // the score comes last so that it is destroyed before the document it was loaded with.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    gridtest::Document doc;
    CScore score;
};

// One row of the first test, used from top to bottom: build makes the score, damage changes its
// saved records, loads is the result that Load must give, and check looks at the score. check is
// not called when loads is false, so it may be null there.
struct Case {
    const char* name;
    std::function<COssiaChunkData*(Original&)> build;  // null: the default ossia
    std::function<void(File&, const Ids&)> damage;     // null: the file as saved
    bool loads;
    std::function<void(Loaded&)> check;  // on a loaded score
};

// The offsets used below: an ossia's body starts with the ids of its staff (0), start marker (4)
// and end marker (8), and a marker's body holds its symbol's id at 8. A link is written on both
// sides, so a case can break one side and leave the other as it was.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"the file as saved", nullptr, nullptr, true,
         [](Loaded& l) {
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Markers(0, 0), "oss[+ ");
             EXPECT_EQ(l.Markers(0, 1), "oss]+ ");
             // The ossia runs over bars 0 and 1, hence two pieces.
             EXPECT_EQ(l.Ossia()->GetPieces().size(), 2u);
         }},
        {"start anchor naming a measure", nullptr,
         [](File& f, const Ids& ids) { File::Put(f.Find("oss-").body, 4, ids.measure); }, true,
         [](Loaded& l) {
             // The id belongs to a real object, but of the wrong type. The ossia loses only its
             // start: the start marker stays in bar 0 unlinked, the end stays linked, and without
             // a start there are no pieces.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetStartAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 0), "oss[- ");
             EXPECT_EQ(l.Markers(0, 1), "oss]+ ");
             EXPECT_TRUE(l.Ossia()->GetPieces().empty());
         }},
        {"end anchor naming a staff", nullptr,
         [](File& f, const Ids& ids) { File::Put(f.Find("oss-").body, 8, ids.ossiaStaff); }, true,
         [](Loaded& l) {
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 1), "oss]- ");
         }},
        {"start anchor naming the end marker", nullptr,
         [](File& f, const Ids& ids) { File::Put(f.Find("oss-").body, 4, ids.end); }, true,
         [](Loaded& l) {
             // A marker is named here, but one for the other end. The end link must survive,
             // although the same marker was also claimed as the start.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetStartAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 1), "oss]+ ");
         }},
        {"two start markers naming one ossia", nullptr,
         [](File& f, const Ids&) { f.Find("oss]").tag = "oss["; }, true,
         [](Loaded& l) {
             // Only the tag changes, so the ossia's end field now names a start marker. The marker
             // that the start field names keeps the link; the other stays in bar 1 unlinked.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_NE(l.Ossia()->GetStartAnchor(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 0), "oss[+ ");
             EXPECT_EQ(l.Markers(0, 1), "oss[- ");
         }},
        {"marker naming a missing symbol", nullptr,
         [](File& f, const Ids&) { File::Put(f.Find("oss]").body, 8, 0xDEAD); }, true,
         [](Loaded& l) {
             // No object in this small score has the id 0xDEAD. The ossia still names the marker,
             // but that alone does not make a link.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 1), "oss]- ");
         }},
        {"marker naming a staff as its symbol", nullptr,
         [](File& f, const Ids& ids) { File::Put(f.Find("oss[").body, 8, ids.ossiaStaff); }, true,
         [](Loaded& l) {
             // The ossia's own record still names this marker as its start, yet the start is
             // dropped because the marker names something else.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetStartAnchor(), nullptr);
         }},
        {"marker with an empty body", nullptr, [](File& f, const Ids&) { f.Find("oss]").body.clear(); }, true,
         [](Loaded& l) {
             // The measure finds the marker by the id in the record header, which is untouched, so
             // the marker is still in bar 1, only without a symbol.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 1), "oss]- ");
         }},
        {"marker with a cut body", nullptr, [](File& f, const Ids&) { f.Find("oss[").body.resize(5); }, true,
         [](Loaded& l) {
             // Five bytes end before the symbol's id at offset 8, so the marker names no ossia.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetStartAnchor(), nullptr);
         }},
        {"ossia with a cut body", nullptr, [](File& f, const Ids&) { f.Find("oss-").body.resize(3); }, true,
         [](Loaded& l) {
             // Three bytes do not even hold the staff's id. The ossia exists all the same, because
             // the staff lists it by the id in the record header, but both of its anchors are
             // null.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetStartAnchor(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
         }},
        {"ossia that no staff lists", nullptr, [](File& f, const Ids&) { f.Find("oss-").id = 0x7777; }, true,
         [](Loaded& l) {
             // With a new id on the record, the staff's list and both markers name an id that no
             // record has. The staff ends up with no symbol and the marker with no link.
             EXPECT_TRUE(l.Staff(0)->GetLongChunks().empty());
             EXPECT_EQ(l.Markers(0, 0), "oss[- ");
         }},
        {"end marker that no measure lists", nullptr,
         [](File& f, const Ids& ids) { f.DropLastChunkId(ids.end); }, true,
         [](Loaded& l) {
             // The end marker was bar 1's only chunk, so its list becomes empty. The ossia's
             // record still names the marker, and the anchor has to be null and not point to a
             // chunk outside every measure.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(0, 1), "");
         }},
        {"ossia listed by two staves", nullptr,
         [](File& f, const Ids& ids) {
             // Relies on the staves being saved in order, so that the second "staf" record is
             // staff 1. The assertion on the id checks this before the body is changed.
             File::Record& staff = f.Find("staf", 1);
             ASSERT_EQ(staff.id, ids.otherStaff);
             staff.body.resize(staff.body.size() - 2);  // its empty list of spanning symbols
             // The two-byte empty count at the end of the body is replaced by a list with one id,
             // so both staves now claim the ossia. This is not mended by dropping a link: the
             // whole load is refused.
             lytest::Out list;
             list.ids({ids.ossia});
             staff.body.insert(staff.body.end(), list.b.begin(), list.b.end());
         },
         false, nullptr},
        {"two markers with one id", nullptr,
         [](File& f, const Ids&) { f.Find("oss]").id = f.Find("oss[").id; }, false, nullptr},
        {"end marker in a measure before the start's",
         [](Original& o) { return o.Ossia(0, 2, 0x1000, 0, 0, 0x2000); }, nullptr, true,
         [](Loaded& l) {
             // The start is in bar 2 and the end in bar 0, and both links are kept. Bar 2 is the
             // last of the three bars, so running on to the staff's end gives just one piece.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_NE(l.Ossia()->GetEndAnchor(), nullptr);
             // The pieces run from the start to the staff's end.
             EXPECT_EQ(l.Ossia()->GetPieces().size(), 1u);
         }},
        {"end marker in a measure of another staff",
         [](Original& o) { return o.Ossia(0, 0, 0x1000, 1, 1, 0x2000); }, nullptr, true,
         [](Loaded& l) {
             // The score is built this way and saved undamaged. Loading cuts the end link because
             // the marker lies on staff 1, but leaves the marker there, and an ossia without an
             // end gets no pieces.
             ASSERT_NE(l.Ossia(), nullptr);
             EXPECT_NE(l.Ossia()->GetStartAnchor(), nullptr);
             EXPECT_EQ(l.Ossia()->GetEndAnchor(), nullptr);
             EXPECT_EQ(l.Markers(1, 1), "oss]- ");
             EXPECT_TRUE(l.Ossia()->GetPieces().empty());
             // The other staff must not be left with pieces of an ossia that is not its own, so
             // each of its bars is searched.
             for (int b = 0; b < 3; ++b)
                 for (CMeasureChunk* chunk : l.Measure(1, b)->GetChunks()) EXPECT_FALSE(chunk->IsLongPiece());
         }},
    };
    return cases;
}

TEST(LongSymbolFiles, DamagedFilesFailCleanlyOrLoadWithTheBadLinkDropped) {
    ly::ScriptedInteractions quiet;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        Ids ids;
        {
            // The block ends the original score's life before anything is loaded. Only the ids and
            // the bytes go on, so what the loaded score holds can come from the bytes alone.
            Original original(c.build);
            ids = original.ids;
            bytes = lytest::SaveScore(original.g.score);
        }
        File file(bytes);
        if (c.damage) c.damage(file, ids);
        const Bytes damaged = file.Join();
        Loaded loaded;
        // A wrong result ends the whole test and not just this case; the trace above says which
        // case it was.
        ASSERT_EQ(loaded.Load(damaged), c.loads);
        if (!c.loads) {
            // A refused load must not leave a half-read part behind.
            EXPECT_EQ(loaded.score.GetPartCount(), 0);
            continue;
        }
        // A failing ASSERT inside check returns from the lambda only, so the saving and loading
        // below still run for that case.
        c.check(loaded);
        // What loaded saves, loads and saves the same again.
        const Bytes saved = lytest::SaveScore(loaded.score);
        // Loading may settle something that was damaged, so the first save is only required to
        // load. The comparison is between the second save and the third, by which time nothing may
        // change any more.
        Loaded again;
        ASSERT_TRUE(again.Load(saved));
        Loaded third;
        const Bytes resaved = lytest::SaveScore(again.score);
        ASSERT_TRUE(third.Load(resaved));
        EXPECT_EQ(lytest::Differences(resaved, lytest::SaveScore(third.score)), "");
    }
}

// ---------------------------------------------------------------- beams, slurs and ties

// The ids of the spanning symbols' records and of what they name.
struct SpanIds {
    std::uint32_t upper = 0, lower = 0;  // the staves
    std::uint32_t stems[3] = {};         // the beamed eighths: bar 0, bar 1, bar 1
    std::uint32_t heads[3] = {};         // their heads
    std::uint32_t lowerStem = 0, lowerHead = 0;
};

// Two staves of three bars: in the upper staff a beam from the last eighth of bar 0 over the
// barline to two eighths of bar 1, a slur over them and a tie from the first to the second head
// (one pitch); an eighth in the lower staff's bar 1.
struct Spans {
    Spans() : g(2, 3) {
        // A reference to the document's counter, which direct takes its ids from too, so ids given
        // by hand here and ids of the symbols created later do not clash.
        std::uint32_t& id = g.doc.counter;
        auto chord = [&](int staff, int bar, std::int32_t position, std::int32_t step) {
            auto* slice = new CVerticalEventChunk(++id);
            slice->SetPosition(position);
            slice->AttachToMeasure(g.grid->GetSystem(bar)->GetMeasure(staff));
            auto* c = new CStemChunk(++id, 5, 0);
            c->AttachToSlice(slice);
            c->CreateNote(++id, step);
            return c;
        };
        // A bar is 0x8000 long, so 0x7000 is its last eighth. The first two chords have the same
        // step, 0x88004, which lets the tie join them; the third is on another step.
        CStemChunk* stems[3] = {chord(0, 0, 0x7000, 0x88004), chord(0, 1, 0x0400, 0x88004),
                                chord(0, 1, 0x2000, 0x88006)};
        CStemChunk* lower = chord(1, 1, 0x0400, 0x88002);
        direct.Begin(0);
        CBeamChunkData* beam = CreateBeamData(direct, g.grid->GetStaff(0));
        for (CStemChunk* stem : stems) AssociateWithLongChunk(direct, beam, stem);
        beam->AutoPosition(direct);
        // The slur starts a little before the first chord (0x6F00 against 0x7000) and ends a
        // little after the last (0x2100 against 0x2000), so it covers all three.
        if (CSlurChunkData* slur = CreateSlur(direct, g.grid->GetSystem(0)->GetMeasure(0), 0x6F00,
                                              g.grid->GetSystem(1)->GetMeasure(0), 0x2100))
            slur->SetPlacement(direct, false);
        // The tie is the third and last symbol on the staff. The case with two beams counts on
        // exactly three ids in the staff's saved list, so another symbol made here would break its
        // arithmetic.
        stems[0]->GetNotes()[0]->CreateTie(direct, stems[1]->GetNotes()[0], false);
        direct.End();
        ids.upper = g.grid->GetStaff(0)->GetObjectId();
        ids.lower = g.grid->GetStaff(1)->GetObjectId();
        for (int i = 0; i < 3; ++i) {
            ids.stems[i] = stems[i]->GetObjectId();
            ids.heads[i] = stems[i]->GetNotes()[0]->GetObjectId();
        }
        ids.lowerStem = lower->GetObjectId();
        ids.lowerHead = lower->GetNotes()[0]->GetObjectId();
    }
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    gridtest::Grid g;
    CEditTransaction direct{&g.doc, nullptr, &g.doc.counter};
    SpanIds ids;
};

template <class T>
T* FirstLong(CStaff* staff) {
    // Returns the first symbol that the cast accepts, in list order, or null if there is none.
    for (CScoreObject* object : staff->GetLongChunks())
        if (auto* t = dynamic_cast<T*>(object)) return t;
    return nullptr;
}

// Offsets in the bodies: the framework's 13 bytes (staff, two anchors, flag); a beam's stem count
// and ids follow; an arc's eight 32-bit values, then a tie's two head ids and its below flag.
constexpr std::size_t kBeamStems = 15;
// 45: the first head's id is at 45, the second's at 49.
constexpr std::size_t kTieHeads = 13 + 32;

// Unlike Case, this has no expected result of the load. A damaged file may load or be refused;
// what is asked is that a refusal leaves nothing behind and that a loaded score settles.
struct SpanCase {
    const char* name;
    std::function<void(File&, const SpanIds&)> damage;  // null: the file as saved
    std::function<void(Loaded&)> check;                 // on a loaded score; null: none
};

const std::vector<SpanCase>& SpanCases() {
    static const std::vector<SpanCase> cases = {
        {"spans as saved", nullptr,
         [](Loaded& l) {
             // The beam crosses one barline, so its three stems are drawn in two pieces, one on
             // each side.
             auto* beam = FirstLong<CBeamChunkData>(l.Staff(0));
             ASSERT_NE(beam, nullptr);
             EXPECT_EQ(beam->GetStems().size(), 3u);
             EXPECT_EQ(beam->GetPieces().size(), 2u);
             auto* tie = FirstLong<CTieChunkData>(l.Staff(0));
             ASSERT_NE(tie, nullptr);
             ASSERT_NE(tie->GetFirstNote(), nullptr);
             EXPECT_EQ(tie->GetFirstNote()->GetTieOut(), tie);
             // Only the slur's markers show up, although a beam and a tie cross the same bars:
             // those two find their place by the stems and heads they name and put no markers in
             // the measures.
             EXPECT_EQ(l.Markers(0, 0), "slu[+ ");
             EXPECT_EQ(l.Markers(0, 1), "slu]+ ");
         }},
        // A beam keeps only stems: a head named among its stems is left out.
        {"beam naming a head as its stem",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("bea-").body, kBeamStems + 4, ids.heads[1]); },
         [](Loaded& l) {
             // Offset 19 is the second of the three stem ids; the first and the third are left.
             auto* beam = FirstLong<CBeamChunkData>(l.Staff(0));
             ASSERT_NE(beam, nullptr);
             EXPECT_EQ(beam->GetStems().size(), 2u);
         }},
        {"beam naming a missing stem",
         [](File& f, const SpanIds&) { File::Put(f.Find("bea-").body, kBeamStems + 4, 0xDEAD); }, nullptr},
        {"beam naming a stem of another staff",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("bea-").body, kBeamStems + 8, ids.lowerStem); },
         nullptr},
        {"beam naming one stem twice",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("bea-").body, kBeamStems + 8, ids.stems[1]); },
         nullptr},
        {"beam counting more stems than it names",
         [](File& f, const SpanIds&) { f.Find("bea-").body[kBeamStems - 1] = 0x40; }, nullptr},
        {"beam with a cut body", [](File& f, const SpanIds&) { f.Find("bea-").body.resize(kBeamStems + 2); },
         nullptr},
        {"two beams naming the same stems",
         [](File& f, const SpanIds&) {
             // Copied by value, because push_back may move the records and make references from
             // Find invalid. For the same reason the staff is looked up only after the push.
             File::Record copy = f.Find("bea-");
             copy.id = 0x7001;
             f.records.push_back(copy);
             // The staff lists both: its list of spanning symbols (a count and the ids of the
             // beam, the slur and the tie) is the last thing it writes.
             File::Record& staff = f.Find("staf");
             // Cuts the two-byte count and three four-byte ids, 14 bytes, to make room for a list
             // of four. The copy was added at the end, so Find("bea-") still returns the first
             // beam.
             staff.body.resize(staff.body.size() - 2 - 3 * 4);
             lytest::Out list;
             list.ids({f.Find("bea-").id, f.Find("slu-").id, f.Find("tie-").id, 0x7001});
             staff.body.insert(staff.body.end(), list.b.begin(), list.b.end());
         },
         nullptr},
        {"tie naming a missing head",
         [](File& f, const SpanIds&) { File::Put(f.Find("tie-").body, kTieHeads + 4, 0xDEAD); }, nullptr},
        {"tie naming a stem as its head",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("tie-").body, kTieHeads, ids.stems[0]); },
         nullptr},
        {"tie from a head to itself",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("tie-").body, kTieHeads + 4, ids.heads[0]); },
         nullptr},
        {"tie to a head of another staff",
         [](File& f, const SpanIds& ids) { File::Put(f.Find("tie-").body, kTieHeads + 4, ids.lowerHead); },
         nullptr},
        {"tie with a cut body", [](File& f, const SpanIds&) { f.Find("tie-").body.resize(kTieHeads + 2); },
         nullptr},
        {"slur marker naming the tie",
         [](File& f, const SpanIds&) { File::Put(f.Find("slu]").body, 8, f.Find("tie-").id); }, nullptr},
        {"slur with a cut body", [](File& f, const SpanIds&) { f.Find("slu-").body.resize(20); }, nullptr},
        {"slur end marker that no measure lists",
         [](File& f, const SpanIds&) { f.DropLastChunkId(f.Find("slu]").id); }, nullptr},
    };
    return cases;
}

// Each damaged file fails cleanly or loads and settles; each goes to the native-file fuzz
// target's seeds in the test output (native_file_seeds/seed-<name>).
TEST(LongSymbolFiles, DamagedBeamSlurAndTieFilesFailCleanlyOrSettle) {
    ly::ScriptedInteractions quiet;
    Bytes bytes;
    SpanIds ids;
    {
        Spans original;
        ids = original.ids;
        bytes = lytest::SaveScore(original.g.score);
    }
    // Every damaged file first, so that each becomes a seed whatever the loads below do.
    std::vector<Bytes> files;
    const std::filesystem::path seeds = lytest::OutputDir() / "native_file_seeds";
    std::filesystem::create_directories(seeds);
    for (const SpanCase& c : SpanCases()) {
        File file(bytes);
        if (c.damage) c.damage(file, ids);
        files.push_back(file.Join());
        // Spaces become hyphens: "tie naming a missing head" is written as
        // seed-tie-naming-a-missing-head. Case names must therefore be usable as file names and
        // differ from each other.
        std::string slug = std::string("seed-") + c.name;
        std::replace(slug.begin(), slug.end(), ' ', '-');
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement. Binary mode keeps the bytes as they are on every platform.
        std::ofstream(seeds / slug, std::ios::binary)
            .write(reinterpret_cast<const char*>(files.back().data()), std::streamsize(files.back().size()));
    }
    // files was filled in the order of SpanCases, so the same index gives the file and its case.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SpanCase& c = SpanCases()[i];
        SCOPED_TRACE(c.name);
        const Bytes& damaged = files[i];
        Loaded loaded;
        if (!loaded.Load(damaged)) {
            // Refusal is fine for a damaged file if the score is left empty. The undamaged one has
            // a null damage and has to load.
            EXPECT_EQ(loaded.score.GetPartCount(), 0);
            EXPECT_NE(c.damage, nullptr) << "the file as saved does not load";
            continue;
        }
        if (c.check) c.check(loaded);
        const Bytes saved = lytest::SaveScore(loaded.score);
        Loaded again;
        ASSERT_TRUE(again.Load(saved));
        Loaded third;
        const Bytes resaved = lytest::SaveScore(again.score);
        ASSERT_TRUE(third.Load(resaved));
        EXPECT_EQ(lytest::Differences(resaved, lytest::SaveScore(third.score)), "");
    }
}

// A chunk that only a measure's list holds, named by no measure, is freed with the load going on.
TEST(LoadedChunks, AChunkThatNoMeasureListsIsDropped) {
    ly::ScriptedInteractions quiet;
    Bytes bytes;
    std::uint32_t id = 0;
    {
        Original original(nullptr);
        // The id is taken beforehand so that the chunk's entry can be found in the file later. Bar
        // 2 of staff 1 holds nothing else, as DropLastChunkId needs the chunk to be the only
        // entry.
        id = original.direct.NextObjectId();
        original.direct.Begin(0);
        InsertControlEvChunk(original.direct, original.g.grid->GetSystem(2)->GetMeasure(1), id, 0x1000, 0, 7,
                             90);
        original.direct.End();
        bytes = lytest::SaveScore(original.g.score);
    }
    File file(bytes);
    file.DropLastChunkId(id);
    Loaded loaded;
    ASSERT_TRUE(loaded.Load(file.Join()));
    EXPECT_TRUE(loaded.Measure(1, 2)->GetChunks().empty());
    Loaded again;
    EXPECT_TRUE(again.Load(lytest::SaveScore(loaded.score)));
}

TEST(LoadedChunks, ASliceThatNoMeasureListsGoesWithItsVoices) {
    ly::ScriptedInteractions quiet;
    Bytes bytes;
    std::uint32_t id = 0;
    {
        Original original(nullptr);
        std::uint32_t& counter = original.g.doc.counter;
        // The slice holds a chord and the chord two heads. With the slice unlisted, all four
        // objects have records in the file but no way to them from a measure.
        auto* slice = new CVerticalEventChunk(id = ++counter);
        slice->SetPosition(0x1000);
        slice->AttachToMeasure(original.g.grid->GetSystem(2)->GetMeasure(1));
        auto* chord = new CStemChunk(++counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++counter, 0x88002);
        chord->CreateNote(++counter, 0x88004);
        bytes = lytest::SaveScore(original.g.score);
    }
    File file(bytes);
    file.DropLastChunkId(id);
    Loaded loaded;
    ASSERT_TRUE(loaded.Load(file.Join()));
    EXPECT_TRUE(loaded.Measure(1, 2)->GetChunks().empty());
    Loaded again;
    EXPECT_TRUE(again.Load(lytest::SaveScore(loaded.score)));
}

TEST(LoadedChunks, AChordOrHeadThatNothingHoldsGoes) {
    ly::ScriptedInteractions quiet;
    Bytes bytes;
    std::uint32_t sliceId = 0, chordId = 0, headId = 0;
    {
        Original original(nullptr);
        // One chord with two heads, so that an owner can lose its only entry (the slice) or one of
        // two (the chord).
        std::uint32_t& counter = original.g.doc.counter;
        auto* slice = new CVerticalEventChunk(sliceId = ++counter);
        slice->SetPosition(0x1000);
        slice->AttachToMeasure(original.g.grid->GetSystem(2)->GetMeasure(1));
        auto* chord = new CStemChunk(chordId = ++counter, 4, 0);
        chord->AttachToSlice(slice);
        chord->CreateNote(++counter, 0x88002);
        chord->CreateNote(headId = ++counter, 0x88004);
        bytes = lytest::SaveScore(original.g.score);
    }
    // The slice lists no chord; the chord lists one head of two.
    for (auto [owner, id] : {std::pair{sliceId, chordId}, std::pair{chordId, headId}}) {
        File file(bytes);
        for (File::Record& r : file.records) {
            if (r.id != owner) continue;
            // Tries every byte offset, since the place of the list inside the body is not assumed.
            // Writing 0 over the id keeps the list's count and the body's size, so the entry stays
            // but no longer names the object.
            for (std::size_t at = 0; at + 4 <= r.body.size(); ++at) {
                const std::uint32_t v = (std::uint32_t(r.body[at]) << 24) | (r.body[at + 1] << 16) |
                                        (r.body[at + 2] << 8) | r.body[at + 3];
                if (v == id) File::Put(r.body, at, 0);
            }
        }
        Loaded loaded;
        // No particular shape is asked of the loaded score, only that it loads and that what it
        // saves loads again.
        ASSERT_TRUE(loaded.Load(file.Join()));
        Loaded again;
        EXPECT_TRUE(again.Load(lytest::SaveScore(loaded.score)));
    }
}

}  // namespace longfiles_test
