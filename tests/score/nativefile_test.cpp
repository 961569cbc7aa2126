/*
 * Builds score files byte by byte, loads and saves them through CScore, and checks the object
 * tree, the ids, the errors and the user messages that result. Small part, staff, measure and note
 * classes, installed by the NativeFile fixture, read the record bodies; each keeps its ids in
 * references_, and LinkObject later turns accepted ids into child pointers. LoadBytes carries the
 * bytes from memory through a RecordReader into CScore::Load, with new ids drawn from doc.counter.
 * Later tests run the same linking on copies made in memory and on objects that log their calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/nativefile.h"
#include "score/objectfactory.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "tests/support/record_bytes.h"
#include "tests/support/score_document.h"
#include "tests/support/test_support.h"

namespace nativefile_test {

using Bytes = std::vector<std::uint8_t>;

// ------------------------------------------------------------ hand-written file bytes

using lytest::Out;

// A file header is 6 bytes: four of magic, then the version with its high byte first. The default
// 530 is 0x0212, so bytes 4 and 5 are 02 12, the two that the version tests overwrite.
Bytes Header(const char* magic = "ENF ", std::uint16_t version = 530) {
    return Out().tag(magic).u16(version).b;
}

// A record: tag, length (10 + body unless given), id, body.
Bytes Record(const char* tag, std::uint32_t id, const Bytes& body, int length = -1) {
    // The length field counts the whole record: 4 bytes of tag, 2 of length and 4 of id, hence the
    // 10, plus the body. A 4-byte measure body gives 14. Passing a length of 0 or more writes that
    // number unchecked, which is how the tests make records that lie about their size.
    return Out()
        .tag(tag)
        .u16(length < 0 ? std::uint32_t(10 + body.size()) : std::uint32_t(length))
        .u32(id)
        .raw(body)
        .b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A "scor" record listing PARTS.
Bytes ScoreRecord(std::vector<std::uint32_t> parts, int length = -1);

// ------------------------------------------------------------ stand-in classes

// Part: u16 marker, then the ids of its staves (owned).
class TPart : public CPart {
public:
    using CPart::CPart;
    // Children arrive through LinkObject or are pushed by a test, and either way this object frees
    // them. An object linked under two parents would be deleted twice, so the load has to refuse
    // such files.
    ~TPart() override {
        for (auto* s : children) delete s;
    }
    // Reads the ids into reference row 0 and creates no pointers yet, because the records they
    // name may come later in the file. The thread id is kept so that a test can tell where the
    // body was read.
    void LoadBody(RecordReader& r) override {
        loadThread = std::this_thread::get_id();
        marker = r.ReadU16();
        references_.resize(1);
        r.ReadIdList(references_[0]);
    }
    // Receives a child once its id has been resolved. The pointer is owned from here on, in step
    // with OwnsReferenceRow answering true.
    void LinkObject(CScoreObject* o) override { children.push_back(o); }
    // A part takes staves and nothing else, so a file whose part lists a measure or another part
    // is refused when references are checked.
    bool AcceptsReference(std::size_t, const CScoreObject& o) const override {
        return o.GetTypeTag() == tags::kStaff;
    }
    // Replaces the check of CPart, so the outcome of these tests rests on AcceptsReference and the
    // ownership rules alone.
    bool CheckLinks(const IdMap&) const override { return true; }
    std::thread::id loadThread;
    bool OwnsReferenceRow(std::size_t) const override { return true; }
    void AfterLoad() override { ++afterLoads; }
    // Remembers the context instead of measuring, so a test can see which CDC the load handed
    // over. It stays null if the call is not made.
    void UpdateTextMetrics(CDC* dc) override { measuredWith = dc; }
    CDC* measuredWith = nullptr;
    void CollectObjects(ObjectList& l) override;
    void SaveRecord(RecordWriter& w, bool markedOnly) override;
    std::uint16_t marker = 0;
    int afterLoads = 0;
    std::vector<CScoreObject*> children;
};

// Staff: u16 marker, then the ids of its measures or nested staves (owned).
class TStaff : public CScoreObject {
public:
    // The type tag given to the base is what AcceptsReference of a parent looks at, so it has to
    // match the tag under which StandIns creates the class.
    explicit TStaff(std::uint32_t id) : CScoreObject(tags::kStaff, id) {}
    ~TStaff() override {
        for (auto* c : children) delete c;
    }
    // Same layout as a part body: a marker, then one list in row 0. The marker is read first, so
    // it survives when the list behind it is cut short.
    void LoadBody(RecordReader& r) override {
        marker = r.ReadU16();
        references_.resize(1);
        r.ReadIdList(references_[0]);
    }
    void LinkObject(CScoreObject* o) override { children.push_back(o); }
    // Staves may hold staves, which is what lets the tests write a staff owning itself or two
    // staves owning each other. Parts are not accepted, so a staff naming one is an id of the
    // wrong kind.
    bool AcceptsReference(std::size_t, const CScoreObject& o) const override {
        return o.GetTypeTag() == tags::kMeasure || o.GetTypeTag() == tags::kStaff ||
               o.GetTypeTag() == tags::kNote;
    }
    bool OwnsReferenceRow(std::size_t) const override { return true; }
    // Puts the staff before its children, while TPart puts itself after them. Callers that only
    // count the objects do not depend on the order.
    void CollectObjects(ObjectList& l) override {
        l.push_back(this);
        for (auto* c : children) c->CollectObjects(l);
    }
    void Save(RecordWriter& w);
    std::uint16_t marker = 0;
    std::vector<CScoreObject*> children;
};

// Measure: a 4-byte value.
class TMeas : public CScoreObject {
public:
    explicit TMeas(std::uint32_t id) : CScoreObject(tags::kMeasure, id) {}
    // Takes 4 bytes whatever the record length says. A longer body leaves the rest unread, and a
    // shorter one yields 0.
    void LoadBody(RecordReader& r) override { value = r.ReadU32(); }
    std::uint32_t value = 0;
};

// Note: the id of an object it names without owning it.
class TNote : public CScoreObject {
public:
    explicit TNote(std::uint32_t id) : CScoreObject(tags::kNote, id) {}
    // Makes one row holding one id. OwnsReferenceRow is not overridden here as it is in TPart and
    // TStaff, and LinkObject is not either, so the note keeps no pointer of its own.
    void LoadBody(RecordReader& r) override { references_.assign(1, {r.ReadU32()}); }
};

// Picks the writer by dynamic type, since the children are held as plain CScoreObject pointers.
// Staves recurse through TStaff::Save; an object of another class, such as a TNote, is skipped
// without a record.
void SaveAny(CScoreObject* o, RecordWriter& w) {
    if (auto* s = dynamic_cast<TStaff*>(o)) {
        s->Save(w);
    } else if (auto* m = dynamic_cast<TMeas*>(o)) {
        w.BeginRecord(tags::kMeasure, m->GetObjectId());
        w.WriteBE(m->value, 4);
        w.EndRecord();
    }
}

// The record is closed before the children are written, so records follow one another and are not
// nested. The tree survives only in the id lists, from which linking rebuilds it.
void TStaff::Save(RecordWriter& w) {
    w.BeginRecord(tags::kStaff, id_);
    w.WriteBE(marker, 2);
    std::vector<std::uint32_t> ids;
    for (auto* c : children) ids.push_back(c->GetObjectId());
    w.WriteIdList(ids);
    w.EndRecord();
    for (auto* c : children) SaveAny(c, w);
}

void TPart::CollectObjects(ObjectList& l) {
    for (auto* c : children) c->CollectObjects(l);
    l.push_back(this);
}

// Writes the part and then everything below it, ignoring the marked-only flag, so copies made
// through it are always of the whole part.
void TPart::SaveRecord(RecordWriter& w, bool) {
    w.BeginRecord(tags::kPart, id_);
    w.WriteBE(marker, 2);
    std::vector<std::uint32_t> ids;
    for (auto* c : children) ids.push_back(c->GetObjectId());
    w.WriteIdList(ids);
    w.EndRecord();
    for (auto* c : children) SaveAny(c, w);
}

// Stands in for the real creator. The caller owns the returned object, and null means that the tag
// has no class here: GoodFile's "clef" and "zzzz" records end up in the default branch or are
// skipped before it, and the load continues.
CScoreObject* StandIns(TypeTag tag, std::uint32_t id) {
    switch (tag) {
        case tags::kPart:
            return new TPart(id);
        case tags::kStaff:
            return new TStaff(id);
        case tags::kMeasure:
            return new TMeas(id);
        case tags::kNote:
            return new TNote(id);
        default:
            return nullptr;
    }
}

// A document that counts how often the measuring context is taken and given back, so a test can
// check that the two balance.
struct FakeDocument : lytest::ScoreDocument {
    CDC* GetMeasureDC() override {
        ++dcTaken;
        return dc;
    }
    // Counts the release only when the same context comes back; returning a different one leaves
    // the two counters unequal.
    void ReleaseMeasureDC(CDC* given) override {
        if (given == dc) ++dcReleased;
    }
    CDC* dc = nullptr;
    int dcTaken = 0;
    int dcReleased = 0;
};

class NativeFile : public ::testing::Test {
protected:
    // Loads BYTES into a fresh score.
    bool LoadBytes(const Bytes& bytes, CScore& score) {
        // Copies the bytes into a writer because the reader can be built on a writer's buffer,
        // which avoids a real file. The result is that of CScore::Load; the reason for a failure
        // is read afterwards from GetLoadError.
        RecordWriter w;
        for (auto byte : bytes) w.WriteBE(byte, 1);
        RecordReader r(w, &doc);
        r.SetHeader(0, 0);  // read from the bytes, as from a file
        return score.Load(&doc, r);
    }

    FakeDocument doc;
    // Installs StandIns for the lifetime of the fixture, so each TEST_F loads the small classes
    // above. The plain TEST cases at the end run without it.
    ly::ScopedService<ly::ScoreObjectCreatorService> standIns_{&StandIns};
};

// The scor record has id 1 and a body made of the part id list followed by the bytes of a new
// score. A given length replaces the true one, as in Record.
Bytes ScoreRecord(std::vector<std::uint32_t> parts, int length) {
    return Record("scor", 1, Out().ids(std::move(parts)).raw(lytest::NewScoreBody()).b, length);
}

// An empty score, as the stand-in tests save it.
void MakeEmpty(CScore& score) {
    // Clears the voices and text styles so that the saved score body matches
    // lytest::NewScoreBody() byte for byte in the save test.
    score.GetVoiceTable() = VoiceTable(VoiceTable::Empty{});
    score.GetTextStyles().RemoveAll();
}

TPart* PartAt(const CScore& s, int i) { return dynamic_cast<TPart*>(s.GetPart(i)); }

// Two parts (5 and 9, part 9's record first), a staff with two measures under part 5, an
// unknown record between them, a factory tag without a class, a measure record 6 bytes longer
// than its body.
Bytes GoodFile(const char* magic = "ENF ") {
    // Record order differs from the tree on purpose. Staff 20 lists measure 12, whose record comes
    // before it, and measure 14, whose record comes after, so linking cannot rely on children
    // preceding or following their parent.
    return Cat({Header(magic), ScoreRecord({5, 9}), Record("part", 9, Out().u16(0x0909).ids({}).b),
                Record("zzzz", 77, Out().u32(0xDEADBEEF).b),
                Record("meas", 12, Out().u32(0x1212).u16(0xFFFF).u32(0xFFFFFFFF).b),
                Record("part", 5, Out().u16(0x0505).ids({20}).b), Record("clef", 13, Out().u32(1).b),
                Record("staf", 20, Out().u16(0x2020).ids({12, 14}).b),
                Record("meas", 14, Out().u32(0x1414).b)});
}

// Both magics have to give the same result, so the whole check runs once for each with the counter
// set back to 100.
TEST_F(NativeFile, LoadsLinksAndRenumbers) {
    for (const char* magic : {"ENF ", "EMNF"}) {
        doc.counter = 100;
        CScore score;
        ASSERT_TRUE(LoadBytes(GoodFile(magic), score)) << magic;
        EXPECT_EQ(score.GetLoadError(), ScoreLoadError::kNone);
        ASSERT_EQ(score.GetPartCount(), 2);
        TPart* p5 = PartAt(score, 0);
        TPart* p9 = PartAt(score, 1);
        ASSERT_TRUE(p5 && p9);
        EXPECT_EQ(p5->marker, 0x0505);  // stored order, not record order
        EXPECT_EQ(p9->marker, 0x0909);
        EXPECT_EQ(p5->GetPartIndex(), 0);
        EXPECT_EQ(p9->GetPartIndex(), 1);
        EXPECT_EQ(p5->GetScore(), &score);
        EXPECT_EQ(p5->afterLoads, 1);
        ASSERT_EQ(p5->children.size(), 1u);
        // The cast is checked before use because everything below dereferences the staff.
        auto* staff = dynamic_cast<TStaff*>(p5->children[0]);
        ASSERT_TRUE(staff);
        EXPECT_EQ(staff->marker, 0x2020);
        ASSERT_EQ(staff->children.size(), 2u);
        // Measure 12 reads 0x1212 although its record carries 6 more bytes, which shows that the
        // reader moves on by record length and not by what the class consumed.
        EXPECT_EQ(dynamic_cast<TMeas*>(staff->children[0])->value, 0x1212u);
        EXPECT_EQ(dynamic_cast<TMeas*>(staff->children[1])->value, 0x1414u);
        // Fresh ids in record order: part 9, meas 12, part 5, staf 20, meas 14.
        EXPECT_EQ(p9->GetObjectId(), 101u);
        EXPECT_EQ(staff->children[0]->GetObjectId(), 102u);
        EXPECT_EQ(p5->GetObjectId(), 103u);
        EXPECT_EQ(staff->GetObjectId(), 104u);
        EXPECT_EQ(staff->children[1]->GetObjectId(), 105u);
        // Five objects took five ids, 101 to 105. The "zzzz" and "clef" records produced no object
        // and so used none.
        EXPECT_EQ(doc.counter, 105u);
        EXPECT_EQ(score.GetObjectId(), 0u);  // the score keeps its own id
        ObjectList all;
        score.CollectObjects(all);
        EXPECT_EQ(all.size(), 5u);
    }
}

// Versions 512 to 530 are read directly. 531 and above are refused as newer, and 511 as old, since
// no old-file reader is installed in this test.
TEST_F(NativeFile, VersionGates) {
    struct Case {
        std::uint16_t version;
        bool loads;
        ScoreLoadError error;
    };
    for (Case c :
         {Case{530, true, ScoreLoadError::kNone}, Case{512, true, ScoreLoadError::kNone},
          Case{531, false, ScoreLoadError::kNewerVersion}, Case{0xFFFF, false, ScoreLoadError::kNewerVersion},
          Case{511, false, ScoreLoadError::kOldVersion}}) {
        Bytes file = GoodFile();
        // The version sits right after the 4-byte magic, high byte first: 531 becomes 02 13 in
        // bytes 4 and 5.
        file[4] = std::uint8_t(c.version >> 8);
        file[5] = std::uint8_t(c.version);
        CScore score;
        EXPECT_EQ(LoadBytes(file, score), c.loads) << c.version;
        EXPECT_EQ(score.GetLoadError(), c.error) << c.version;
        EXPECT_EQ(score.GetPartCount(), c.loads ? 2 : 0) << c.version;
    }
}

// Old files here: a 16-bit part count, then per part its marker; each part gets one staff.
class TOldReader : public IOldScoreReader {
public:
    // Fills the list with unlinked objects that carry ids of its own choosing, parts from 200 and
    // staves from 300, and names the parts in partIds. Linking, fix-ups and renumbering are then
    // done by the load, as for a current file.
    bool Read(RecordReader& r, CScore& score, ObjectList& list,
              std::vector<std::uint32_t>& partIds) override {
        const std::uint16_t count = r.ReadU16();
        // The count comes from the file, so the loop also ends at the first read error instead of
        // creating up to 65535 objects from missing data.
        for (std::uint32_t i = 0; i < count && !r.HasError(); ++i) {
            auto* part = new TPart(200 + i);
            part->marker = r.ReadU16();
            part->AttachToScore(&score);
            // Sets row 0 directly, where LoadBody would have filled it from the stream. Part 200
            // thereby names staff 300, and part 201 names 301.
            part->GetReferences() = {{300 + i}};
            list.push_back(part);
            list.push_back(new TStaff(300 + i));
            partIds.push_back(part->GetObjectId());
        }
        // False makes the load fail even though objects are already in the list; the caller has to
        // dispose of them.
        return !r.HasError();
    }
    // Takes a snapshot of ids and child counts at the moment of the call, from which the test
    // learns whether linking has happened and whether renumbering has not. Staves are logged with
    // 0 because only a TPart is asked for its children.
    void FixUp(ObjectList& list) override {
        fixedUp.clear();
        for (auto* o : list) {
            auto* part = dynamic_cast<TPart*>(o);
            fixedUp.push_back({o->GetObjectId(), part ? part->children.size() : 0});
        }
    }
    // Static because the load obtains its reader from the service, so the test has no instance to
    // ask.
    static inline std::vector<std::pair<std::uint32_t, std::size_t>> fixedUp;  // id, children linked
};

TEST_F(NativeFile, OldFilesGoToTheOldReader) {
    // The plus sign turns the lambda into a plain function pointer, and the scoped object
    // withdraws the reader when the test ends.
    ly::ScopedService<ly::OldScoreReaderService> oldReader(
        +[]() -> std::unique_ptr<IOldScoreReader> { return std::make_unique<TOldReader>(); });
    doc.counter = 10;
    CScore score;
    EXPECT_TRUE(LoadBytes(Cat({Header("EMNF", 511), Out().u16(2).u16(0x0A).u16(0x0B).b}), score));
    ASSERT_EQ(score.GetPartCount(), 2);
    EXPECT_EQ(PartAt(score, 0)->marker, 0x0A);
    EXPECT_EQ(PartAt(score, 1)->marker, 0x0B);
    EXPECT_EQ(PartAt(score, 1)->children.size(), 1u);
    // Fix-ups run on linked objects that still carry the reader's ids; fresh ids follow.
    EXPECT_EQ(TOldReader::fixedUp,
              (std::vector<std::pair<std::uint32_t, std::size_t>>{{200, 1}, {300, 0}, {201, 1}, {301, 0}}));
    EXPECT_EQ(PartAt(score, 0)->GetObjectId(), 11u);
    // Four objects in list order, part, staff, part, staff, take ids 11 to 14.
    EXPECT_EQ(doc.counter, 14u);

    CScore cut;
    // The count promises two parts but only one marker follows. The second pass runs into the end
    // of the data, Read returns false, and the score stays without parts.
    EXPECT_FALSE(LoadBytes(Cat({Header("ENF ", 264), Out().u16(2).u16(0x0A).b}), cut));
    EXPECT_EQ(cut.GetLoadError(), ScoreLoadError::kDamaged);
    EXPECT_EQ(cut.GetPartCount(), 0);
}

// A wrong magic has an error of its own, apart from kDamaged, since the file may simply be of
// another kind.
TEST_F(NativeFile, WrongMagicIsNotAScoreFile) {
    CScore score;
    Bytes file = GoodFile();
    file[0] = 'X';
    EXPECT_FALSE(LoadBytes(file, score));
    EXPECT_EQ(score.GetLoadError(), ScoreLoadError::kNotScoreFile);
}

TEST_F(NativeFile, HostileFilesFailCleanly) {
    // These four records together form a sound file: part 5 owns staff 20, which owns measure 12.
    // Most cases below change or drop one piece of it, so the failure can be traced to that piece.
    const Bytes scor = ScoreRecord({5});
    const Bytes part = Record("part", 5, Out().u16(0).ids({20}).b);
    const Bytes staff = Record("staf", 20, Out().u16(0).ids({12}).b);
    const Bytes meas = Record("meas", 12, Out().u32(1).b);
    struct Case {
        const char* name;
        Bytes file;
    };
    // Lengths are chosen close to the limits. 9 is one less than a bare record header, 0 would
    // keep a reader that steps by length on the same spot, and 15 for a measure of 14 bytes at the
    // end of the file reaches one byte too far. The cases with ids are well formed as records and
    // fail only when the references are checked.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"header cut", {'E', 'N', 'F', ' ', 0x02}},
        {"no scor record", Header()},
        {"scor header cut", Cat({Header(), Bytes{'s', 'c', 'o', 'r', 0x00}})},
        {"first record not scor", Cat({Header(), part, scor, staff, meas})},
        {"scor length below 10", Cat({Header(), ScoreRecord({5}, 9), part})},
        {"scor length past end", Cat({Header(), ScoreRecord({5}, 500)})},
        {"record length 0", Cat({Header(), scor, part, Record("meas", 12, Out().u32(1).b, 0), staff})},
        {"record length 9", Cat({Header(), scor, part, Record("zzzz", 12, Out().u32(1).b, 9), staff})},
        {"record length past end",
         Cat({Header(), scor, part, staff, Record("meas", 12, Out().u32(1).b, 15)})},
        {"unknown record past end",
         Cat({Header(), scor, part, staff, meas, Record("zzzz", 3, Out().u32(1).b, 60)})},
        {"record header cut", Cat({Header(), scor, part, staff, meas, Bytes{'m', 'e', 'a'}})},
        {"id of the wrong kind",
         Cat({Header(), scor, part, Record("staf", 20, Out().u16(0).ids({12, 5}).b), meas})},
        {"part list names a measure", Cat({Header(), ScoreRecord({5, 12}), part, staff, meas})},
        {"two owners of one object",
         Cat({Header(), ScoreRecord({5}), Record("part", 5, Out().u16(0).ids({20, 21}).b), staff,
              Record("staf", 21, Out().u16(0).ids({12}).b), meas})},
        {"object owning itself", Cat({Header(), scor, part, Record("staf", 20, Out().u16(0).ids({20}).b)})},
        {"ownership cycle",
         Cat({Header(), scor, Record("part", 5, Out().u16(0).ids({}).b),
              Record("staf", 20, Out().u16(0).ids({21}).b), Record("staf", 21, Out().u16(0).ids({20}).b)})},
        {"part listed twice", Cat({Header(), ScoreRecord({5, 5}), part, staff, meas})},
        // Note 50 under part 5 names, without owning it, unlisted part 8 or its staff: freeing
        // that part would leave the note pointing into it.
        {"unlisted part named from a listed one",
         Cat({Header(), scor, Record("part", 5, Out().u16(0).ids({20}).b),
              Record("staf", 20, Out().u16(0).ids({50}).b), Record("note", 50, Out().u32(8).b),
              Record("part", 8, Out().u16(0).ids({30}).b), Record("staf", 30, Out().u16(0).ids({40}).b),
              Record("meas", 40, Out().u32(4).b)})},
        {"staff of an unlisted part named from a listed one",
         Cat({Header(), scor, Record("part", 5, Out().u16(0).ids({20}).b),
              Record("staf", 20, Out().u16(0).ids({50}).b), Record("note", 50, Out().u32(30).b),
              Record("part", 8, Out().u16(0).ids({30}).b), Record("staf", 30, Out().u16(0).ids({40}).b),
              Record("meas", 40, Out().u32(4).b)})},
    };
    for (const auto& c : cases) {
        CScore score;
        // Starting each case from 0 makes the last check meaningful: a load that failed after
        // handing out ids would leave the counter above it.
        doc.counter = 0;
        EXPECT_FALSE(LoadBytes(c.file, score)) << c.name;
        EXPECT_EQ(score.GetLoadError(), ScoreLoadError::kDamaged) << c.name;
        EXPECT_EQ(score.GetPartCount(), 0) << c.name;
        EXPECT_EQ(score.GetCurrentPart(), nullptr) << c.name;
        EXPECT_EQ(doc.counter, 0u) << c.name;  // nothing renumbered
    }
}

// Ids far above the number of records are checked as closely as near ones: a good file loads
// and frees a stray part, two owners and a cycle fail.
TEST_F(NativeFile, FarApartIdsCheckLikeNearOnes) {
    // With ids around 2 to the power of 30 and a handful of records, the checks cannot use a table
    // indexed directly by id without an enormous allocation.
    const std::uint32_t far = 0x40000000;
    const Bytes scor = ScoreRecord({5});
    const Bytes part = Record("part", 5, Out().u16(0).ids({far + 20}).b);
    const Bytes meas = Record("meas", far + 12, Out().u32(1).b);
    // A part that the score record does not list, together with the staff it owns. Nothing in the
    // listed part names either of them, so they are dropped and the load succeeds.
    const Bytes stray = Cat({Record("part", far + 8, Out().u16(0).ids({far + 30}).b),
                             Record("staf", far + 30, Out().u16(0).ids({}).b)});
    {
        CScore score;
        ASSERT_TRUE(LoadBytes(Cat({Header(), scor, part,
                                   Record("staf", far + 20, Out().u16(0).ids({far + 12}).b), meas, stray}),
                              score));
        ASSERT_EQ(score.GetPartCount(), 1);
        ASSERT_EQ(PartAt(score, 0)->children.size(), 1u);
        auto* staff = dynamic_cast<TStaff*>(PartAt(score, 0)->children[0]);
        ASSERT_TRUE(staff);
        EXPECT_EQ(staff->children.size(), 1u);
    }
    // The same two faults as in HostileFilesFailCleanly, now with large ids: measure 12 above the
    // base listed by two staves, and two staves owning each other.
    const std::vector<std::pair<const char*, Bytes>> hostile = {
        {"two owners", Cat({Header(), scor, Record("part", 5, Out().u16(0).ids({far + 20, far + 21}).b),
                            Record("staf", far + 20, Out().u16(0).ids({far + 12}).b),
                            Record("staf", far + 21, Out().u16(0).ids({far + 12}).b), meas})},
        {"cycle", Cat({Header(), scor, Record("part", 5, Out().u16(0).ids({}).b),
                       Record("staf", far + 20, Out().u16(0).ids({far + 21}).b),
                       Record("staf", far + 21, Out().u16(0).ids({far + 20}).b)})},
    };
    for (const auto& [name, file] : hostile) {
        CScore score;
        EXPECT_FALSE(LoadBytes(file, score)) << name;
        EXPECT_EQ(score.GetLoadError(), ScoreLoadError::kDamaged) << name;
    }
}

TEST_F(NativeFile, ShortBodiesReadZerosAndTheLoadGoesOn) {
    // This score record ends after the part list, with none of the score body behind it, so the
    // score's own fields are cut short here as well.
    const Bytes scor = Record("scor", 1, Out().ids({5}).b);
    const Bytes part = Record("part", 5, Out().u16(0x0505).ids({20}).b);
    {
        // A measure body of 2 bytes where 4 are read: the value is 0, never the next record's
        // bytes, and the next record is read in step.
        const Bytes file =
            Cat({Header(), scor, part, Record("staf", 20, Out().u16(0x2020).ids({12, 13}).b),
                 Record("meas", 12, Out().u16(0x1234).b), Record("meas", 13, Out().u32(0x1313).b)});
        CScore score;
        ASSERT_TRUE(LoadBytes(file, score));
        auto* staff = dynamic_cast<TStaff*>(PartAt(score, 0)->children.at(0));
        ASSERT_TRUE(staff);
        ASSERT_EQ(staff->children.size(), 2u);
        // The two bytes 12 34 are not taken as half a number: the read gives 0 and not 0x12340000.
        // Measure 13 still has its value because the reader resumes at the next record.
        EXPECT_EQ(dynamic_cast<TMeas*>(staff->children[0])->value, 0u);
        EXPECT_EQ(dynamic_cast<TMeas*>(staff->children[1])->value, 0x1313u);
    }
    {
        // An id list longer than its record reads as empty; the fields before it keep their
        // values; the measures nothing names are dropped.
        const Bytes file = Cat({Header(), scor, part, Record("staf", 20, Out().u16(0x2020).u16(4).u32(12).b),
                                Record("meas", 12, Out().u32(1).b), Record("meas", 13, Out().u32(1).b)});
        CScore score;
        ASSERT_TRUE(LoadBytes(file, score));
        ASSERT_EQ(score.GetPartCount(), 1);
        auto* staff = dynamic_cast<TStaff*>(PartAt(score, 0)->children.at(0));
        ASSERT_TRUE(staff);
        EXPECT_EQ(staff->marker, 0x2020);
        // The count says 4 ids, which need 16 bytes, but only 4 bytes follow. The list is dropped
        // as a whole, so id 12 is not kept even though it is there.
        EXPECT_TRUE(staff->children.empty());
    }
    {
        // A part list longer than the score record: no parts are listed.
        CScore score;
        // The count says 3 and one id follows, so the list reads as empty. Part 5 has a record but
        // no slot and is dropped, and this still counts as a good load.
        ASSERT_TRUE(LoadBytes(Cat({Header(), Record("scor", 1, Out().u16(3).u32(5).b), part}), score));
        EXPECT_EQ(score.GetPartCount(), 0);
        EXPECT_EQ(score.GetLoadError(), ScoreLoadError::kNone);
    }
}

TEST_F(NativeFile, IdZeroNamesNoObject) {
    // A staff whose list names id 0 (as a body cut short reads it) and a measure stored with id 0:
    // nothing links them, and the measure is freed with the load (the leak checker watches).
    const Bytes file =
        Cat({Header(), Record("scor", 1, Out().ids({5}).b), Record("part", 5, Out().u16(0).ids({20}).b),
             Record("staf", 20, Out().u16(0).ids({0}).b), Record("meas", 0, Out().u32(7).b)});
    CScore score;
    ASSERT_TRUE(LoadBytes(file, score));
    auto* staff = dynamic_cast<TStaff*>(PartAt(score, 0)->children.at(0));
    ASSERT_TRUE(staff);
    // Without the rule for 0 the staff would have picked up the measure, since a record with that
    // id does exist in the file.
    EXPECT_TRUE(staff->children.empty());

    // Zeros in the part list name no part, however many; a part stored with id 0 takes no slot.
    const Bytes parts =
        Cat({Header(), Record("scor", 1, Out().ids({0, 5, 0}).b), Record("part", 0, Out().u16(0).ids({}).b),
             Record("part", 5, Out().u16(0x55).ids({}).b)});
    CScore other;
    // Listing 0 twice is accepted, whereas listing a real id such as 5 twice makes a file damaged.
    ASSERT_TRUE(LoadBytes(parts, other));
    ASSERT_EQ(other.GetPartCount(), 1);
    EXPECT_EQ(PartAt(other, 0)->marker, 0x55);
}

// Asks for little on purpose: a changed byte may still leave a readable file, so either result is
// fine, but a refused load must leave no parts behind.
TEST_F(NativeFile, CutAndCorruptedFilesNeverCrash) {
    const Bytes good = GoodFile();
    auto check = [&](const Bytes& file, const std::string& what) {
        CScore score;
        if (!LoadBytes(file, score)) {
            EXPECT_EQ(score.GetPartCount(), 0) << what;
        }
    };
    // Tries each length from 0 up to one byte short of the whole file, so the cuts fall inside the
    // header, inside record headers and inside bodies.
    for (std::size_t n = 0; n < good.size(); ++n)
        check(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)), "cut " + std::to_string(n));
    // Every byte set to a few telling values (lengths, counts, ids, tags); of the score body's
    // fixed-size tail (drum set, port levels) only every 16th byte.
    const std::size_t tail = 6 + 20 + 9 + 4 + 4 + 8 + 2 + 4;
    // Starts behind the 6-byte header, whose magic and version have tests of their own.
    for (std::size_t i = 6; i < good.size(); ++i) {
        // tail is 57, so the thinned stretch covers offsets 57 to 209 and the loop tests 57, 73,
        // 89 and so on there. Outside it no byte is skipped.
        if (i >= tail && i < tail + 25 + 128 && (i - tail) % 16 != 0) continue;
        // 0x09 is the id of part 9 and also a length too small for a record, and 0x14 is 20, the
        // id of the staff. Such values can turn one reference into another that exists.
        for (std::uint8_t v : {0x00, 0x09, 0x14, 0xFF}) {
            Bytes file = good;
            file[i] = v;
            check(file, "byte " + std::to_string(i) + "=" + std::to_string(v));
        }
    }
}

TEST_F(NativeFile, PartSlotsFollowTheStoredList) {
    // Part 7 has no record: its slot is dropped. Part 8's record is not listed: it is dropped
    // with everything it owns. A staff and a measure that nothing names are dropped as well
    // (the leak checker watches).
    const Bytes file = Cat({Header(), ScoreRecord({7, 5}), Record("part", 8, Out().u16(8).ids({30}).b),
                            Record("staf", 30, Out().u16(0).ids({}).b),
                            Record("staf", 31, Out().u16(0).ids({40}).b), Record("meas", 40, Out().u32(4).b),
                            Record("meas", 41, Out().u32(4).b), Record("part", 5, Out().u16(5).ids({}).b)});
    CScore score;
    ASSERT_TRUE(LoadBytes(file, score));
    // A listed part without a record is not damage, unlike a part listed twice. The list {7, 5}
    // shrinks to one entry.
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(PartAt(score, 0)->marker, 5);
    // Part 5 stood second in the list, yet its index is 0: indexes are given after empty slots are
    // removed.
    EXPECT_EQ(PartAt(score, 0)->GetPartIndex(), 0);
}

TEST_F(NativeFile, SaveWritesHeaderScoreRecordAndParts) {
    // The id 3 given here appears in the scor record as 00 00 00 03.
    CScore score(3);
    MakeEmpty(score);
    auto* p = new TPart(5);
    p->marker = 0x0102;
    auto* s = new TStaff(20);
    auto* m = new TMeas(12);
    m->value = 0xA0B0C0D0;
    s->children.push_back(m);
    p->children.push_back(s);
    score.AddPart(p);
    // A part without children, to show that an empty list is still written as a count of 0.
    score.AddPart(new TPart(6));
    RecordWriter w;
    score.Save(w);
    // The lengths can be checked by hand. Part 5 has 10 bytes of header, 2 of marker, 2 of count
    // and 4 for one id, which is 18 or 0x12. Part 6 has no id and comes to 14 or 0x0E, the same as
    // a measure with its 4-byte value. The score's 0xD5 is 213: the header, 10 bytes of part list
    // and the score body.
    const Bytes expected = Cat({
        Bytes{'E',  'N',  'F',  ' ',  0x02, 0x12, 's',  'c',  'o',  'r',  0x00, 0xD5, 0x00,
              0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06},
        lytest::NewScoreBody(),
        Bytes{'p',  'a',  'r',  't',  0x00, 0x12, 0x00, 0x00, 0x00, 0x05, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00,
              0x00, 0x14, 's',  't',  'a',  'f',  0x00, 0x12, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x01,
              0x00, 0x00, 0x00, 0x0C, 'm',  'e',  'a',  's',  0x00, 0x0E, 0x00, 0x00, 0x00, 0x0C, 0xA0, 0xB0,
              0xC0, 0xD0, 'p',  'a',  'r',  't',  0x00, 0x0E, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00},
    });
    EXPECT_EQ(Bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength()), expected);
}

TEST_F(NativeFile, SaveAndReloadThroughAFile) {
    lytest::TempDir dir;
    const std::string path = (dir / "song.enf").string();
    {
        // The saved score lives in its own scope and is gone before the reload, so nothing read
        // back can come from it.
        CScore score;
        auto* p = new TPart(5);
        auto* s = new TStaff(20);
        for (std::uint32_t i = 0; i < 3; ++i) {
            auto* m = new TMeas(30 + i);
            m->value = 1000 + i;
            s->children.push_back(m);
        }
        p->children.push_back(s);
        score.AddPart(p);
        RecordWriter w(path);
        score.Save(w);
        ASSERT_TRUE(w.WriteFile());
    }
    // Set above the stored ids 5, 20 and 30 to 32, so any id greater than 50 must be a fresh one.
    doc.counter = 50;
    RecordReader r(path, &doc);
    // The bytes are fetched here; Load then works on what the reader holds.
    ASSERT_TRUE(r.LoadFile());
    CScore back;
    ASSERT_TRUE(back.Load(&doc, r));
    ASSERT_EQ(back.GetPartCount(), 1);
    auto* s = dynamic_cast<TStaff*>(PartAt(back, 0)->children.at(0));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->children.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dynamic_cast<TMeas*>(s->children[i])->value, 1000 + i);
        EXPECT_GT(s->children[i]->GetObjectId(), 50u);
    }
    // One part, one staff and three measures make five new ids.
    EXPECT_EQ(doc.counter, 55u);
}

// Goes through the two steps of a copy by hand: ReadCopiedObjects creates unlinked objects, then
// LinkObjects joins and renumbers them. CopyThroughStream is tested further down.
TEST_F(NativeFile, InMemoryCopySortsByTypeOrderAndLinks) {
    // On the stack, with children on the heap that its destructor frees.
    TPart original(5);
    auto* s = new TStaff(20);
    auto* m = new TMeas(12);
    m->value = 77;
    s->children.push_back(m);
    original.children.push_back(s);

    RecordWriter w;
    original.SaveRecord(w, false);
    ObjectList copies;
    // After this call the list holds three separate objects with no links between them, so until
    // linking succeeds each has to be freed on its own.
    ASSERT_TRUE(ReadCopiedObjects(w, &doc, copies));
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0]->GetTypeTag(), tags::kPart);
    EXPECT_EQ(copies[1]->GetTypeTag(), tags::kStaff);
    EXPECT_EQ(copies[2]->GetTypeTag(), tags::kMeasure);
    doc.counter = 9;
    ASSERT_TRUE(LinkObjects(copies, &doc.counter));
    auto* copy = dynamic_cast<TPart*>(copies[0]);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 1u);
    // The part is first in the list and so gets the first id after 9.
    EXPECT_EQ(copy->GetObjectId(), 10u);
    EXPECT_EQ(dynamic_cast<TMeas*>(dynamic_cast<TStaff*>(copy->children[0])->children.at(0))->value, 77u);
    EXPECT_EQ(original.GetObjectId(), 5u);
    // After linking the part owns the staff and the staff owns the measure, so this one delete
    // frees all three. Deleting the entries of copies as well would free them twice.
    delete copy;

    // A body shorter than its reader expects reads zeros, as in a file.
    RecordWriter shortBody;
    shortBody.BeginRecord(tags::kMeasure, 1);
    shortBody.WriteBE(1, 2);
    shortBody.EndRecord();
    ObjectList one;
    ASSERT_TRUE(ReadCopiedObjects(shortBody, &doc, one));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(dynamic_cast<TMeas*>(one[0])->value, 0u);
    // Nothing links or owns this object, so the list itself has to be emptied.
    DeleteObjects(one);
    // Damaged records: nothing comes back.
    RecordWriter bad;
    bad.BeginRecord(tags::kMeasure, 1);
    bad.WriteBE(1, 2);
    bad.EndRecord();
    bad.WriteBE(0x6D656173, 4);  // a record header cut off
    ObjectList none;
    // The first record is complete and could be read, but the four stray bytes behind it spoil the
    // whole copy, and the list stays empty.
    EXPECT_FALSE(ReadCopiedObjects(bad, &doc, none));
    EXPECT_TRUE(none.empty());

    // A writer that cut a field to fit: the record reads well but is not what was written.
    RecordWriter cut;
    cut.BeginRecord(tags::kMeasure, 1);
    // A block size is stored in 16 bits, where 65540 wraps to 4. The record then holds a size of 4
    // and four bytes, which makes 10 + 2 + 4 = 16 in all.
    const std::vector<std::uint8_t> big(65536 + 4, 0);
    cut.WriteDataBlock(big.data(), big.size());  // stored as 00 04 00 00 00 00
    cut.EndRecord();
    // The shortened record looks sound to a reader, so this flag on the writer is the only sign
    // that data was lost, and ReadCopiedObjects has to heed it.
    ASSERT_TRUE(cut.HasOverflow());
    ASSERT_EQ(cut.GetLength(), 16);
    EXPECT_FALSE(ReadCopiedObjects(cut, &doc, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(NativeFile, LoadRunsOnAWorkerBehindTheProgressWindow) {
    lytest::TempDir dir;
    const std::string path = (dir / "song.enf").string();
    {
        std::ofstream out(path, std::ios::binary);
        const Bytes file = GoodFile();
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Records the windows that would have been shown, so the test runs without a user and can
    // inspect them afterwards.
    ly::ScriptedInteractions script;
    RecordReader r(path, &doc);
    ASSERT_TRUE(r.LoadFile());
    CScore score;
    ASSERT_TRUE(score.Load(&doc, r));
    EXPECT_TRUE(script.Records("MessageBox").empty());
    auto runs = script.Records("Progress");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Loading file\n" + path + "\nplease wait...");
    EXPECT_EQ(runs[0].result, 1);
    // One stage is opened and closed once, and the steps taken inside it add up to the 8 it was
    // opened with, however they are grouped.
    int pushes = 0, steps = 0, pops = 0;
    for (const auto& e : runs[0].progress) {
        if (e.op == "PushStage") {
            ++pushes;
            EXPECT_EQ(e.n, 8);
        }
        if (e.op == "Step") steps += e.n;
        if (e.op == "PopStage") ++pops;
    }
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(pops, 1);
    // The part noted its thread in LoadBody. A different id from that of the test shows that
    // bodies are read on another thread, so LoadBody must not rely on running on the caller's.
    EXPECT_NE(PartAt(score, 0)->loadThread, std::this_thread::get_id());
}

TEST_F(NativeFile, LoadedPartsMeasureTextsWithTheViewContext) {
    CDC dc;
    // The address of this context serves as its identity; nothing is drawn or measured with it.
    doc.dc = &dc;
    CScore score;
    ASSERT_TRUE(LoadBytes(GoodFile(), score));
    EXPECT_EQ(PartAt(score, 0)->measuredWith, &dc);
    EXPECT_EQ(PartAt(score, 1)->measuredWith, &dc);
    // One context is fetched for both parts together, and it goes back once to the document.
    EXPECT_EQ(doc.dcTaken, 1);
    EXPECT_EQ(doc.dcReleased, 1);
}

TEST_F(NativeFile, LoadErrorsAreReported) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Each file differs from GoodFile in one respect, so the message belongs to that change.
    Bytes newer = GoodFile();
    newer[5] = 0x13;  // 531
    Bytes old = GoodFile();
    old[4] = 0x01;
    old[5] = 0xFF;  // 511
    Bytes damaged = GoodFile();
    // The last record, measure 14, is 14 bytes long; with 2 bytes gone its length reaches past the
    // end of the file.
    damaged.resize(damaged.size() - 2);
    Bytes foreign = GoodFile();
    foreign[1] = 'X';
    // A null message means that no box may appear: a file of another kind is reported through the
    // return value and the error code alone. The readers here are built from memory without a
    // path, and the middle line of the damage message is empty.
    const std::vector<Case> cases = {
        {"newer", newer, "Incorrect file version"},
        {"old", old, "Incorrect file version"},
        {"damaged", damaged, "The score file\n\nis damaged and cannot be read."},
        {"cut header", Bytes{'E', 'N'}, "The score file\n\nis damaged and cannot be read."},
        {"not a score file", foreign, nullptr},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so boxes from an earlier one are not counted.
        ly::ScriptedInteractions script;
        CScore score;
        EXPECT_FALSE(LoadBytes(c.file, score)) << c.name;
        auto boxes = script.Records("MessageBox");
        if (!c.message) {
            EXPECT_TRUE(boxes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.message) << c.name;
        // Masks out all but the icon bits, so the buttons in the same flag word do not affect the
        // comparison.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR) << c.name;
    }
}

// Uses the real CPart, as nothing is loaded from bytes here.
TEST_F(NativeFile, ScoreAnswersPartsByIdPath) {
    CScore score;
    auto* p = new CPart(5);
    score.AddPart(p);
    EXPECT_EQ(score.FindPathChild(ly::kScoreLevelPart, 5), p);
    EXPECT_EQ(score.FindPathChild(ly::kScoreLevelPart, 6), nullptr);
    // The level has to fit too: id 5 exists as a part but is not found when asked for as a bar.
    EXPECT_EQ(score.FindPathChild(ly::kScoreLevelBar, 5), nullptr);
    EXPECT_EQ(score.GetPathId(), 0u);
    EXPECT_EQ(p->GetPathId(), 5u);
}

TEST_F(NativeFile, CopyThroughStreamGivesLinkedCopiesWithFreshIds) {
    TPart original(5);
    auto* s = new TStaff(20);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto* m = new TMeas(30 + i);
        m->value = 500 + i;
        s->children.push_back(m);
    }
    original.children.push_back(s);
    CScore target;
    // The copy draws its ids from the counter passed in, not from the document's own.
    std::uint32_t counter = 70;
    ObjectList copies;
    ASSERT_TRUE(CopyThroughStream([&](RecordWriter& w) { original.SaveRecord(w, false); }, &doc, counter,
                                  copies,
                                  [&](CScoreObject* o) {
                                      // Attaches parts to the target score while the copies are
                                      // being linked. Staves and measures do not pass the cast and
                                      // are left alone.
                                      if (auto* p = dynamic_cast<CPart*>(o)) p->AttachToScore(&target);
                                  }));
    ASSERT_EQ(copies.size(), 4u);
    auto* copy = dynamic_cast<TPart*>(copies[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetScore(), &target);
    EXPECT_EQ(copy->afterLoads, 1);
    EXPECT_EQ(copy->GetObjectId(), 71u);
    // Part, staff and two measures take 71 to 74.
    EXPECT_EQ(counter, 74u);
    auto* staff = dynamic_cast<TStaff*>(copy->children.at(0));
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->children.size(), 2u);
    EXPECT_EQ(dynamic_cast<TMeas*>(staff->children[1])->value, 501u);
    EXPECT_NE(staff, s);
    // Hands the copied tree to the target score. The copies list still holds the same pointers and
    // must not be freed as well.
    target.AddPart(copy);
    EXPECT_EQ(target.GetPartCount(), 1);

    // A source whose records name an object of the wrong kind copies nothing.
    std::uint32_t unchanged = 3;
    ObjectList none;
    // Both records are well formed, so reading succeeds. The refusal comes from linking, because
    // staff 1 lists id 2, which is a part, and TStaff does not accept parts.
    EXPECT_FALSE(CopyThroughStream(
        [](RecordWriter& w) {
            w.BeginRecord(tags::kStaff, 1);
            w.WriteBE(0, 2);
            w.WriteIdList({2});
            w.EndRecord();
            w.BeginRecord(tags::kPart, 2);
            w.WriteBE(0, 2);
            w.WriteIdList({});
            w.EndRecord();
        },
        &doc, unchanged, none));
    EXPECT_TRUE(none.empty());
    // The counter is untouched, so a refused copy uses up no ids.
    EXPECT_EQ(unchanged, 3u);
}

// The one linking order of loads and copies.
TEST(NativeFileLinking, StepsRunInTheWrittenOrder) {
    // Static because a local class and lambdas without captures cannot reach an ordinary local
    // variable of the function.
    static std::vector<std::string> log;
    struct Logged : CScoreObject {
        explicit Logged(std::uint32_t id) : CScoreObject(tags::kStaff, id) {}
        void LinkObject(CScoreObject* o) override {
            log.push_back("link " + std::to_string(GetObjectId()) + "->" + std::to_string(o->GetObjectId()));
        }
        void AfterLoad() override { log.push_back("after " + std::to_string(GetObjectId())); }
    };
    log.clear();
    // The objects live on the stack, so this works only because LinkObjects leaves them to their
    // owner.
    Logged a(5), b(6);
    a.GetReferences() = {{6}};
    ObjectList list{&a, &b};
    LinkSteps steps;
    steps.attach = [](CScoreObject* o) { log.push_back("attach " + std::to_string(o->GetObjectId())); };
    steps.fixUp = [](ObjectList&) { log.push_back("fix-up"); };
    std::uint32_t counter = 10;
    ASSERT_TRUE(LinkObjects(list, &counter, steps));
    // The ids tell the order as well. Attaching and linking still see 5 and 6, while AfterLoad
    // sees 11 and 12, so renumbering falls between the link step and AfterLoad.
    EXPECT_EQ(log, (std::vector<std::string>{"attach 5", "attach 6", "link 5->6", "fix-up", "after 11",
                                             "after 12"}));
    EXPECT_EQ(counter, 12u);

    // Refused references: nothing else happens.
    log.clear();
    struct Owning : Logged {
        using Logged::Logged;
        // Owning the row is what makes the self reference a fault to be refused.
        bool OwnsReferenceRow(std::size_t) const override { return true; }
    } d(8);
    d.GetReferences() = {{8}};  // owns itself
    ObjectList refused{&d};
    EXPECT_FALSE(LinkObjects(refused, &counter, steps));
    // Not even attach was logged, so references are checked before the first step runs and a
    // refused list is left as it was.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(counter, 12u);
}

// A plain TEST without the fixture, so the creator is not replaced by StandIns and a real CPart
// comes back.
TEST(NativeFileFactory, BuiltInClasses) {
    CScoreObject* part = CreateScoreObjectByTag(tags::kPart, 4);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(dynamic_cast<CPart*>(part), nullptr);
    EXPECT_EQ(part->GetObjectId(), 4u);
    // The factory hands over ownership, and a part that was not added to a score has to be deleted
    // by its caller.
    delete part;
    // The score is read by CScore itself and is not made by tag. This tag, the slur piece tag and
    // an unknown one all give null, so callers have to test the result.
    EXPECT_EQ(CreateScoreObjectByTag(tags::kScore, 1), nullptr);
    EXPECT_EQ(CreateScoreObjectByTag(tags::kSlurPiece, 1), nullptr);
    EXPECT_EQ(CreateScoreObjectByTag(MakeTypeTag("zzzz"), 1), nullptr);
}

}  // namespace nativefile_test
