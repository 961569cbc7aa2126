/*
 * Tests CMeasure in four areas: the order and lookup of its chunks, the conversion between time
 * and position, the "meas" record, and its links to bar, staff, key and clefs. Many tests start
 * from a Cell, change a few public fields of the fakes and read the answer from the measure. The
 * record tests build bytes by hand, so they check the format without relying on the writer.
 * LoadMeasure reads a single record body, while Loaded runs the full way from records to objects:
 * read, sort by type, link. Objects that are on the stack have to be unhooked from a longer-lived
 * measure before they go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "measure_fakes.h"
#include "score/nativefile.h"
#include "score/objectfactory.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using lytest::Written;

// Joins byte lists in the order given, so that an expected file reads as a measure record followed
// by its chunk records.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using mfakes::Cell;

// ---------------------------------------------------------------- order and lookups

TEST(Measure, DefaultsOfANewMeasure) {
    CMeasure m(3);
    EXPECT_EQ(m.GetTypeTag(), tags::kMeasure);
    EXPECT_EQ(m.GetParamValue(0), 2286);
    EXPECT_EQ(m.GetParamValue(1), 2286);
    EXPECT_EQ(m.GetParamValue(2), 609);
    EXPECT_EQ(m.GetParamValue(3), 0x87FF900);
    EXPECT_TRUE(m.IsShown());
    EXPECT_FALSE(m.IsRepeatLast());
    EXPECT_EQ(m.GetImageRegion().pageIndex, -1);
    // This measure has no bar to ask, and the length still reads 0x2A000, the value the fake bar
    // starts with too.
    EXPECT_EQ(m.GetBarLength(), 0x2A000);
}

TEST(Measure, PositionOrderIsStable) {
    Cell cell;
    auto* a = cell.Add(tags::kText, 1, 0x100);
    auto* b = cell.Add(tags::kText, 2, 0x50);
    auto* c = cell.Add(tags::kText, 3, 0x100);
    auto* d = cell.Add(tags::kText, 4, 0x100);
    auto* e = cell.Add(tags::kText, 5, 0x0);
    // b goes before a because 0x50 is less than 0x100; c and d have a's position and queue up
    // behind it; e at 0 goes to the front.
    EXPECT_EQ(cell.measure->GetChunks(), (ChunkList{e, b, a, c, d}));
    // One recompute for each of the five insertions.
    EXPECT_EQ(cell.bar.recomputes, 5);
    a->SetPosition(0x50);  // moved onto b's position: after b
    cell.measure->SortChunks();
    EXPECT_EQ(cell.measure->GetChunks(), (ChunkList{e, b, a, c, d}));
    // b now has the same position as c and d. It stood before them in the list, so the sort leaves
    // it there, and only a at 0x50 passes it.
    b->SetPosition(0x100);
    cell.measure->SortChunks();
    EXPECT_EQ(cell.measure->GetChunks(), (ChunkList{e, a, b, c, d}));
}

TEST(Measure, FindByIdTagAndReference) {
    Cell cell;
    auto* t1 = cell.Add(tags::kText, 11, 0x10);
    auto* s1 = cell.AddSlice(12, 0x20, 0);
    auto* t2 = cell.Add(tags::kText, 13, 0x30);
    auto* s2 = cell.AddSlice(14, 0x30, 0x100);
    auto* key = new mfakes::Key(20);
    key->AddMeasure(cell.measure);
    const CMeasure& m = *cell.measure;

    // The key is found by its id although it is not in the list of chunks by position, as the
    // searches for the first and last chunk below show.
    EXPECT_EQ(m.FindChunkById(20), key);
    EXPECT_EQ(m.FindChunkById(13), t2);
    EXPECT_EQ(m.FindChunkById(99), nullptr);
    EXPECT_EQ(m.FindFirstChunk(tags::kText), t1);
    EXPECT_EQ(m.FindLastChunk(tags::kText), t2);
    // Tag 0 matches any chunk. t2 and s2 are both at 0x30, and s2 went in later, so it is the last
    // one.
    EXPECT_EQ(m.FindFirstChunk(0), t1);
    EXPECT_EQ(m.FindLastChunk(0), s2);
    EXPECT_EQ(m.FindFirstChunk(tags::kClef), nullptr);
    // A null start means from the beginning for the next chunk and from the end for the previous
    // one.
    EXPECT_EQ(m.FindNextChunk(nullptr, tags::kVertical), s1);
    EXPECT_EQ(m.FindPrevChunk(nullptr, tags::kVertical), s2);
    EXPECT_EQ(m.FindNextChunk(s1, tags::kText), t2);
    EXPECT_EQ(m.FindNextChunk(t2, tags::kText), nullptr);  // the last one
    EXPECT_EQ(m.FindPrevChunk(t1, 0), nullptr);            // the first one
    EXPECT_EQ(m.FindPrevChunk(s2, 0), t2);                 // equal positions keep their order
    // A chunk that was not inserted has no neighbours: the answer is null, not a search from one
    // end as with a null start.
    mfakes::Chunk stranger(tags::kText, 50);
    EXPECT_EQ(m.FindNextChunk(&stranger, 0), nullptr);
    EXPECT_EQ(m.FindPrevChunk(&stranger, 0), nullptr);

    s1->grace = true;
    EXPECT_EQ(m.FindNextVertical(nullptr), s2);  // grace slices are passed over
    // s1 is the one slice before s2, and it is a grace slice now, so nothing is left to find.
    EXPECT_EQ(m.FindPrevVertical(s2), nullptr);
    EXPECT_EQ(m.FindSliceAtTime(0, false), s1);  // grace or not
    EXPECT_EQ(m.FindSliceAtTime(0x100, true), s2);
    // The time has to match exactly: 0x80 lies between the slices at 0 and 0x100 and finds
    // neither.
    EXPECT_EQ(m.FindSliceAtTime(0x80, false), nullptr);
}

TEST(Measure, NearestSliceAndClefAtPosition) {
    Cell cell;
    auto* s1 = cell.AddSlice(1, 0x1000, 0);
    auto* s2 = cell.AddSlice(2, 0x3000, 0x100);
    auto* clef = cell.AddClef(3, 0x3800);
    const CMeasure& m = *cell.measure;
    EXPECT_EQ(m.FindNearestVertical(0x2000, 0), s1);  // equal distances: the earlier
    // 0x2001 is 0x1001 away from s1 but 0xFFF from s2.
    EXPECT_EQ(m.FindNearestVertical(0x2001, 0), s2);
    // Direction -1 looks only backwards: s2 is nearer, 0x800 against 0x1800, yet s1 is the answer.
    // Direction 1 does the reverse in the next line.
    EXPECT_EQ(m.FindNearestVertical(0x2800, -1), s1);
    EXPECT_EQ(m.FindNearestVertical(0x1800, 1), s2);
    // The clef at 0x3800 lies further on but is not a slice, so it does not count.
    EXPECT_EQ(m.FindNearestVertical(0x3001, 1), nullptr);

    EXPECT_EQ(m.GetClefAt(0x3000), clef);  // just before the clef, the next chunk
    // The chunk that follows 0x0800 is a slice, and no start clef has been set, so there is
    // nothing to fall back on. Once one is set, the same position gives that clef.
    EXPECT_EQ(m.GetClefAt(0x0800), nullptr);
    mfakes::Clef carried(40);
    cell.measure->SetStartClef(&carried);
    EXPECT_EQ(m.GetClefAt(0x0800), &carried);
    EXPECT_EQ(carried.lists[0], std::vector<CMeasure*>{cell.measure});
    // The carried clef is on the stack and is destroyed before the cell. Clearing it takes the
    // measure off the clef's list and leaves no pointer to a dead object.
    cell.measure->SetStartClef(nullptr);
    EXPECT_TRUE(carried.lists[0].empty());
}

TEST(Measure, VoiceLookups) {
    Cell cell;
    fakes::Pool pool;
    auto* s1 = cell.AddSlice(1, 0x1000, 0);
    auto* s2 = cell.AddSlice(2, 0x2000, 0x100);
    auto* s3 = cell.AddSlice(3, 0x3000, 0x200);
    fakes::Duration* a = pool.Stem(0, 0, 0);
    fakes::Duration* b = pool.Stem(0, 0, 0);
    fakes::Duration* c = pool.Stem(1, 0, 0);
    s1->slots[0] = a;
    s3->slots[0] = b;
    s2->slots[1] = c;
    const CMeasure& m = *cell.measure;
    // s2 has nothing in slot 0, so the search passes over it and reaches b on s3.
    EXPECT_EQ(m.FindNextInVoice(a, 0), b);
    EXPECT_EQ(m.FindPrevInVoice(b, 0), a);
    EXPECT_EQ(m.FindNextInVoice(nullptr, 1), c);
    // Voices run from 0 to 3; 4 gives null and must not reach the slot array of the slice.
    EXPECT_EQ(m.FindNextInVoice(a, 4), nullptr);
    ly::IDurationChunk *prev = nullptr, *next = nullptr;
    // c is in voice 1 on the middle slice, but the neighbours are asked for in voice 0, so its own
    // slot plays no part: a lies before that slice and b after it.
    m.FindVoiceNeighbours(c, 0, prev, next);
    EXPECT_EQ(prev, a);
    EXPECT_EQ(next, b);
    EXPECT_TRUE(m.HasVoice(1));
    EXPECT_FALSE(m.HasVoice(2));
    EXPECT_FALSE(m.HasVoice(-1));
    EXPECT_EQ(m.CountUsedVoices(), 2);
    EXPECT_EQ(m.GetWholeBarRest(), nullptr);
}

TEST(Measure, WholeBarRestAndEmptiness) {
    Cell cell;
    EXPECT_TRUE(cell.measure->IsEmpty());
    cell.AddClef(1, 0);
    cell.Add(tags::kMetaEvent, 2, 0x10);
    // A clef and a meta event do not count as content; the slice with a rest added below does.
    EXPECT_TRUE(cell.measure->IsEmpty());
    fakes::Pool pool;
    auto* s = cell.AddSlice(3, 0x1000, 0);
    fakes::Duration* rest = pool.Rest(2, 2, 0);
    s->slots[2] = rest;
    EXPECT_FALSE(cell.measure->IsEmpty());
    EXPECT_EQ(cell.measure->GetWholeBarRest(), rest);
    // The same rest in the same slot, with nothing but its type changed, no longer passes as a
    // whole bar rest.
    rest->type = 3;
    EXPECT_EQ(cell.measure->GetWholeBarRest(), nullptr);
}

// ---------------------------------------------------------------- time and position

TEST(Measure, TimeToPositionWithoutSlices) {
    Cell cell;
    // The position is time x 0x8000 / length with the fraction cut off. 0xA800 is a quarter of
    // 0x2A000 and gives 0x2000; 0x29FFF gives 32767.8 and so 32767. The rows near the bar's end
    // show that the result reaches 0x8000 at the end itself and not one tick earlier.
    const struct {
        std::int32_t length, time, position;
    } table[] = {
        {0x2A000, 0, 0},
        {0x2A000, 0xA800, 0x2000},
        {0x2A000, 0x15000, 0x4000},
        {0x2A000, 0x29FFF, 32767},   // 0x8000 x 0x29FFF overflows 32 bits
        {0x2A000, 0x2A000, 0x8000},  // the bar's end
        {0x1F800, 0x1F7FF, 32767},
        {0x1F800, 0x1F800, 0x8000},
        {0x2A000 * 100, 0x2A000 * 100 - 1, 32767},
        {0x7FFFFFFF, 0x7FFFFFFE, 32767},
        {0x7FFFFFFF, 0x40000000, 0x4000},
    };
    for (const auto& row : table) {
        // The length changes under the same measure, so the conversion has to ask the bar again
        // for each row.
        cell.bar.length = row.length;
        EXPECT_EQ(cell.measure->TimeToPosition(row.time), row.position) << row.length << " " << row.time;
        // With no slices to bend the line, both conversions agree.
        EXPECT_EQ(cell.measure->TimeToFraction(row.time), row.position) << row.length << " " << row.time;
    }
}

TEST(Measure, TimeToPositionBetweenSlices) {
    Cell cell;
    cell.AddSlice(1, 0x1000, 0);
    cell.AddSlice(2, 0x3000, 0x15000);
    // Between two points the result is p0 + (p1 - p0) x (t - t0) / (t1 - t0), with the fraction
    // cut off. For 0xA800 that is 0x1000 + 0x2000 x 0xA800 / 0x15000 = 0x2000. After the last
    // slice the second point is the bar's end at 0x8000.
    const struct {
        std::int32_t time, position;
    } table[] = {
        {0, 0},            // the first slice starts at 0: no earlier point, equal times
        {0xA800, 0x2000},  // halfway between the slices
        {0x15000, 0x2000 + 0x1000},
        {0x15001, 0x3000},  // 0x5000 x 1 / 0x15000 truncates to 0
        {0x20000, 23015},   // 0x3000 + 0x5000 x 0xB000 / 0x15000 = 12288 + 10727.6
        {0x2A000, 0x8000},  // the bar's end
        {-5, 0},            // negative result gives 0
    };
    for (const auto& row : table) EXPECT_EQ(cell.measure->TimeToPosition(row.time), row.position) << row.time;
}

TEST(Measure, TimeToPositionWithFarOutValuesFromAFile) {
    Cell cell;
    // The differences come to almost 2^32, too large for 32 bits, and their product to almost
    // 2^64, beyond the signed 64-bit range. Both steps need wider arithmetic than the values
    // themselves.
    cell.AddSlice(1, -0x7FFFFFFF, -0x7FFFFFFF);
    cell.AddSlice(2, 0x7FFFFFFF, 0x7FFFFFFF);
    // -0x7FFFFFFF + 0xFFFFFFFE x 0xFFFFFFFD / 0xFFFFFFFE: the product needs more than 64 bits.
    EXPECT_EQ(cell.measure->TimeToPosition(0x7FFFFFFE), 0x7FFFFFFE);
}

TEST(Measure, InterpolatePosition) {
    Cell cell;
    // The first slice starts at 0x100 rather than 0, which leaves a stretch before it to
    // interpolate in.
    cell.AddSlice(1, 0x1000, 0x100);
    cell.AddSlice(2, 0x3000, 0x15000);
    const CMeasure& m = *cell.measure;
    EXPECT_EQ(m.InterpolatePosition(0x15000), 0x3000);  // on a slice
    EXPECT_EQ(m.InterpolatePosition(0x80), 0x800);      // from (0, 0) to the first slice
    // 0xA880 is midway between the slice times, (0x100 + 0x15000) / 2, so the result is midway
    // between 0x1000 and 0x3000.
    EXPECT_EQ(m.InterpolatePosition(0xA880), 0x2000);
    EXPECT_EQ(m.InterpolatePosition(0x2A000), 0x8000);
    cell.AddSlice(3, 0x5000, 0x15000);  // two slices at one time: the midpoint
    // (0x3000 + 0x5000) / 2 = 0x4000.
    EXPECT_EQ(m.InterpolatePosition(0x15000), 0x4000);
}

TEST(Measure, FractionToTimeAndSpacing) {
    Cell cell;
    const struct {
        // The reverse conversion, position x length / 0x8000, also cuts the fraction off: 1 x
        // 0x1F800 / 0x8000 = 3.9 gives 3. A negative position gives a negative time here, whereas
        // TimeToPosition turns a negative result into 0.
        std::int32_t length, position, time;
    } table[] = {{0x2A000, 0x8000, 0x2A000},
                 {0x2A000, 0x4000, 0x15000},
                 {0x1F800, 1, 3},
                 {0x7FFFFFFF, 0x8000, 0x7FFFFFFF},
                 {0x2A000, -0x4000, -0x15000}};
    for (const auto& row : table) {
        cell.bar.length = row.length;
        EXPECT_EQ(cell.measure->FractionToTime(row.position), row.time) << row.position;
    }
    // A bar of length 0 must not lead to a division by zero; the answer is 0.
    cell.bar.length = 0;
    EXPECT_EQ(cell.measure->TimeToFraction(100), 0);

    cell.bar.width = 1000;
    cell.bar.left = 100;
    cell.bar.right = 100;
    // The 900 is 100 x 9 from the unit space, and the 800 is the content width, 1000 - 100 - 100.
    // The division by 8 drops its fraction before the next step: 112, not 112.5.
    cell.measure->SetUnitSpace(100);  // (900 / 8 = 112) / 800 x 32768 = 4587.5
    EXPECT_EQ(cell.measure->GetMinSliceGapPos(), 4587);
    // This distance is measured against the nominal width, not the content width, and starts from
    // 609, the default value of parameter 2, not from the 100 just set.
    cell.bar.nominal = 1218;  // (609 x 9 / 8 = 685) / 1218 x 32768 = 18428.7
    EXPECT_EQ(cell.measure->GetMinSpacePos(), 18428);
    // 1000 - 900 - 100 leaves 0, which would otherwise be the divisor.
    cell.bar.left = 900;
    EXPECT_EQ(cell.measure->GetMinSliceGapPos(), 0);  // no content width
}

// ---------------------------------------------------------------- the "meas" record

// Hand-written: "meas", length, id 7; bar 0x32, staff 0x3C, key, 2286, 2286, 609, flags,
// region, shown, repeat last, ids.
Bytes MeasRecord(std::uint8_t length, std::uint32_t key, const Bytes& region, const Bytes& ids,
                 bool withFlags = true, std::uint8_t shown = 1) {
    // The length byte is the caller's to supply. With flags and without an image region the record
    // has 42 bytes plus 4 for each id, so 50 for two ids. A full region takes 18 bytes instead of
    // 2, and leaving out the flags saves 4. Numbers have their high byte first.
    Bytes b = {'m',
               'e',
               'a',
               's',
               0x00,
               length,
               0x00,
               0x00,
               0x00,
               0x07,
               0x00,
               0x00,
               0x00,
               0x32,
               0x00,
               0x00,
               0x00,
               0x3C,
               std::uint8_t(key >> 24),
               std::uint8_t(key >> 16),
               std::uint8_t(key >> 8),
               std::uint8_t(key),
               0x00,
               0x00,
               0x08,
               0xEE,
               0x00,
               0x00,
               0x08,
               0xEE,
               0x02,
               0x61};
    // The flags begin at index 32, right after the line distance at 30 and 31. Tests below patch
    // these bytes by index, so a change of the layout above has to be followed there.
    if (withFlags) b.insert(b.end(), {0x08, 0x7F, 0xF9, 0x00});
    b.insert(b.end(), region.begin(), region.end());
    b.insert(b.end(), {shown, 0x00});
    b.insert(b.end(), ids.begin(), ids.end());
    return b;
}

// 18 bytes, or 0x12: ten of header, four for the measure id and four for the position. The upper
// half of the position is fixed at 0, so it can reach 0xFFFF at most.
Bytes TextRecord(std::uint8_t id, std::uint8_t measure, std::uint16_t position) {
    return {'t',
            'e',
            'x',
            't',
            0x00,
            0x12,
            0x00,
            0x00,
            0x00,
            id,
            0x00,
            0x00,
            0x00,
            measure,
            0x00,
            0x00,
            std::uint8_t(position >> 8),
            std::uint8_t(position)};
}

TEST(MeasureRecord, NormalModeBytes) {
    Cell cell;
    // Inserted in the reverse of their position order. Both the id list and the chunk records must
    // come out with 0x0C at 0x100 first.
    cell.Add(tags::kText, 0x0B, 0x200);
    cell.Add(tags::kText, 0x0C, 0x100);
    RecordWriter w;
    cell.measure->SaveRecord(w, false);
    const Bytes expected = Cat({MeasRecord(50, 0, {0xFF, 0xFF}, {0x00, 0x02, 0, 0, 0, 0x0C, 0, 0, 0, 0x0B}),
                                TextRecord(0x0C, 0x07, 0x100), TextRecord(0x0B, 0x07, 0x200)});
    EXPECT_EQ(Written(w), expected);
}

TEST(MeasureRecord, OwnedKeyRegionAndLineDistance) {
    Cell cell;
    auto* key = new mfakes::Key(0x20);
    key->AddMeasure(cell.measure);
    ImageRegion region;
    region.Set(2, 1, 3, 2, 4);  // page, left, top, right, bottom
    cell.measure->SetImageRegion(region);
    RecordWriter w;
    cell.measure->SaveRecord(w, false);
    // The file order is page, left, right, top, bottom, which is not the order of the arguments to
    // Set: right (2) comes before top (3).
    const Bytes regionBytes = {0x00, 0x02, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    // The fake key adds no body, so its record is the ten header bytes. It follows the measure
    // that owns the key.
    const Bytes keyRecord = {'k', 'y', 's', 'g', 0x00, 0x0A, 0x00, 0x00, 0x00, 0x20};
    EXPECT_EQ(Written(w), Cat({MeasRecord(58, 0x20, regionBytes, {0x00, 0x00}), keyRecord}));

    // A key in force that the measure does not own: id 0 and no key record.
    CMeasure second(8);
    // The second measure is behind the first in the key's list, so the key is in force for it
    // without being its own.
    key->AddMeasure(&second);
    RecordWriter w2;
    second.SaveRecord(w2, false);
    EXPECT_EQ(w2.GetLength(), 10 + 32);
    // The four bytes of the key id combined: the result is 0 only if all of them are.
    EXPECT_EQ(w2.GetBuffer()[18] | w2.GetBuffer()[19] | w2.GetBuffer()[20] | w2.GetBuffer()[21], 0);
    // The second measure is a local, so it has to leave the key's list before it is destroyed.
    // Discard is false, and the first measure still uses the key. The fake does not clear the
    // measure's pointer, hence the next line.
    key->RemoveMeasure(&second, false, nullptr);
    second.SetKeySignatureChunk(nullptr);
}

TEST(MeasureRecord, SelectionModeWritesOwnStartClefFirst) {
    Cell cell;
    auto* text = cell.Add(tags::kText, 0x0B, 0x100);
    // Marked like the text and the clef, yet absent from the expected bytes: a selection does not
    // include meta events.
    auto* meta = cell.Add(tags::kMetaEvent, 0x0D, 0x80);
    cell.Add(tags::kText, 0x0E, 0x300);  // not marked
    auto* clef = cell.AddClef(0x0C, 0);
    cell.measure->SetStartClef(clef);
    cell.measure->SetEndClef(clef);
    text->SetMarked(true);
    meta->SetMarked(true);
    clef->SetMarked(true);
    RecordWriter w;
    cell.measure->SaveRecord(w, true);
    const Bytes clefRecord = {'c', 'l', 'e', 'f', 0x00, 0x12, 0, 0, 0, 0x0C, 0, 0, 0, 0x07, 0, 0, 0, 0};
    // Two ids remain, the clef 0x0C and the text 0x0B. The clef record comes before the text
    // record, as in the id list.
    EXPECT_EQ(Written(w), Cat({MeasRecord(50, 0, {0xFF, 0xFF}, {0x00, 0x02, 0, 0, 0, 0x0C, 0, 0, 0, 0x0B}),
                               clefRecord, TextRecord(0x0B, 0x07, 0x100)}));

    // A start clef carried from the previous measure is not written.
    mfakes::Clef carried(0x30);
    // The measure is moved to the carried clef before its own one is taken out, so it does not
    // keep pointing to a removed chunk.
    cell.measure->SetStartClef(&carried);
    cell.measure->SetEndClef(&carried);
    cell.measure->RemoveChunk(clef, true, nullptr);
    RecordWriter w2;
    cell.measure->SaveRecord(w2, true);
    // The carried clef appears neither as an id nor as a record: one id, 42 + 4 = 46 bytes.
    EXPECT_EQ(Written(w2), Cat({MeasRecord(46, 0, {0xFF, 0xFF}, {0x00, 0x01, 0, 0, 0, 0x0B}),
                                TextRecord(0x0B, 0x07, 0x100)}));
    // The carried clef is destroyed before the cell, so the measure must let go of it here.
    cell.measure->SetStartClef(nullptr);
    cell.measure->SetEndClef(nullptr);
}

// Reads one record body into a measure without linking anything. The version goes into the
// reader's header because it decides which fields LoadBody expects.
void LoadMeasure(CMeasure& m, const Bytes& record, std::uint16_t version, bool expectError = false) {
    RecordWriter w;
    mfakes::Pour(w, record);
    RecordReader r(w, nullptr);
    r.SetHeader(kFileMagic, version);
    // LoadBody starts behind the tag, length and id, so these ten bytes are skipped and the
    // measure keeps the id from its constructor.
    r.SetPosition(kRecordHeaderSize);
    m.LoadBody(r);
    EXPECT_EQ(r.HasError(), expectError);
    if (!expectError) {
        // The body must be used up to the last byte; a field read with the wrong width would stop
        // short or run past this point.
        EXPECT_EQ(r.GetPosition(), std::int32_t(record.size()));
    }
}

TEST(MeasureRecord, VersionGates) {
    const Bytes ids = {0x00, 0x02, 0, 0, 0, 0x0B, 0, 0, 0, 0x0C};
    {
        CMeasure m(7);
        // The value in the record equals the default, so without this change a load that skipped
        // the flags would go unnoticed.
        m.SetParamValue(3, 5);
        LoadMeasure(m, MeasRecord(50, 0x20, {0xFF, 0xFF}, ids), 530);
        EXPECT_EQ(m.GetParamValue(3), 0x87FF900);
        EXPECT_EQ(m.GetParamValue(2), 609);
        // Before linking, the references are plain id numbers, one row for each kind of object.
        EXPECT_EQ(m.GetReferences()[CMeasure::kRowBar], std::vector<std::uint32_t>{0x32});
        EXPECT_EQ(m.GetReferences()[CMeasure::kRowStaff], std::vector<std::uint32_t>{0x3C});
        EXPECT_EQ(m.GetReferences()[CMeasure::kRowKey], std::vector<std::uint32_t>{0x20});
        EXPECT_EQ(m.GetReferences()[CMeasure::kRowChunks], (std::vector<std::uint32_t>{0x0B, 0x0C}));
    }
    {
        // Version 517: no flags field, 4 bytes shorter; any non-zero byte is true.
        CMeasure m(7);
        const Bytes region = {0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
        LoadMeasure(m, MeasRecord(62, 0, region, ids, false, 0x05), 517);
        // The record has no flags, so the value from the constructor stays.
        EXPECT_EQ(m.GetParamValue(3), 0x87FF900);
        EXPECT_TRUE(m.IsShown());
        EXPECT_EQ(m.GetImageRegion().pageIndex, 1);
        EXPECT_EQ(m.GetImageRegion().left, 1);
        EXPECT_EQ(m.GetImageRegion().right, 2);
        EXPECT_EQ(m.GetImageRegion().top, 3);
        EXPECT_EQ(m.GetImageRegion().bottom, 4);
    }
    {
        // Version 518 has the field: flags read from the file.
        CMeasure m(7);
        Bytes rec = MeasRecord(50, 0, {0xFF, 0xFF}, ids);
        rec[32] = 0x01;  // flags 0x017FF900
        LoadMeasure(m, rec, 518);
        EXPECT_EQ(m.GetParamValue(3), 0x017FF900);
    }
    {
        // Line distance is read back unsigned.
        CMeasure m(7);
        Bytes rec = MeasRecord(50, 0, {0xFF, 0xFF}, ids);
        // 0xFFFE would be -2 as a signed 16-bit number; the expected value is 65534.
        rec[30] = 0xFF;
        rec[31] = 0xFE;
        LoadMeasure(m, rec, 530);
        EXPECT_EQ(m.GetParamValue(2), 0xFFFE);
    }
}

// ---------------------------------------------------------------- loading and linking

CScoreObject* Create(TypeTag tag, std::uint32_t id) {
    // Makes the fakes for the tags used in these tests and returns null for others. A vertical
    // becomes a plain Chunk here, not a Slice, and bars and staves get index 0.
    if (tag == tags::kMeasure) return new CMeasure(id);
    if (tag == tags::kClef) return new mfakes::Clef(id);
    if (tag == tags::kText || tag == tags::kVertical) return new mfakes::Chunk(tag, id);
    if (tag == tags::kSystem) return new mfakes::Bar(id);
    if (tag == tags::kStaff) return new mfakes::Staff(id);
    if (tag == tags::kKeySignature) return new mfakes::Key(id);
    return nullptr;
}

// Reads the records and links them as the native file does; false when the records are refused.
struct Loaded {
    ObjectList list;
    bool ok = false;
    explicit Loaded(const Bytes& records, std::uint16_t version = 530) {
        RecordWriter w;
        mfakes::Pour(w, records);
        RecordReader r(w, nullptr);
        r.SetHeader(kFileMagic, version);
        {
            // Create is the object creator inside these braces, while ReadObjects turns records
            // into objects. Sorting and linking below work on what is already in the list.
            ly::ScopedService<ly::ScoreObjectCreatorService> creator(Create);
            ok = ReadObjects(r, list);
        }
        // When reading fails nothing is linked, and the destructor deletes the listed objects one
        // by one.
        if (!ok) return;
        SortObjectsByTypeOrder(list);
        ok = LinkObjects(list, nullptr);  // the stored ids stay, for the tests to find objects by
    }
    ~Loaded() {
        // Owned objects go with their owners; the rest are deleted here.
        ObjectList owners;
        // The owners are picked out before anything is deleted. Once a measure is gone its chunks
        // are gone too, and asking such an entry for its type would read freed memory.
        for (CScoreObject* o : list) {
            const TypeTag t = o->GetTypeTag();
            if (t == tags::kMeasure || t == tags::kSystem || t == tags::kStaff) owners.push_back(o);
        }
        if (!ok) {
            for (CScoreObject* o : list) delete o;
            return;
        }
        for (CScoreObject* o : owners) delete o;
    }
    CMeasure* Measure(std::uint32_t id) const {
        for (CScoreObject* o : list)
            if (o->GetTypeTag() == tags::kMeasure && o->GetObjectId() == id) return static_cast<CMeasure*>(o);
        return nullptr;
    }
};

// A record with nothing but its header: four letters of the tag, the length 10 and the id.
Bytes Simple(const char* tag, std::uint8_t id) {
    return {std::uint8_t(tag[0]),
            std::uint8_t(tag[1]),
            std::uint8_t(tag[2]),
            std::uint8_t(tag[3]),
            0x00,
            0x0A,
            0,
            0,
            0,
            id};
}

TEST(MeasureLoad, LinksBarStaffKeyAndChunksInPositionOrder) {
    const Bytes ids = {0x00, 0x03, 0, 0, 0, 0x0B, 0, 0, 0, 0x0C, 0, 0, 0, 0x0B};  // 0x0B twice
    const Bytes clef = {'c', 'l', 'e', 'f', 0x00, 0x12, 0, 0, 0, 0x0C, 0, 0, 0, 0x07, 0, 0, 0, 0};
    Loaded l(Cat({Simple("syst", 0x32), Simple("staf", 0x3C), MeasRecord(54, 0x20, {0xFF, 0xFF}, ids),
                  TextRecord(0x0B, 0x07, 0x300), clef, Simple("kysg", 0x20)}));
    ASSERT_TRUE(l.ok);
    CMeasure* m = l.Measure(7);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetChunks().size(), 2u);  // the duplicated id links once
    // The id list names 0x0B first, but the clef is at 0 and the text at 0x300, so linking has put
    // them in position order.
    EXPECT_EQ(m->GetChunks()[0]->GetObjectId(), 0x0Cu);
    EXPECT_EQ(m->GetChunks()[1]->GetObjectId(), 0x0Bu);
    EXPECT_EQ(m->GetChunks()[1]->GetMeasure(), m);
    ASSERT_NE(m->GetBar(), nullptr);
    // The bar is held through an interface that has no object id, so the test casts across to the
    // other base class.
    EXPECT_EQ(dynamic_cast<CScoreObject*>(m->GetBar())->GetObjectId(), 0x32u);
    ASSERT_NE(m->GetStaff(), nullptr);
    ASSERT_NE(m->GetKeySignatureChunk(), nullptr);
    EXPECT_TRUE(m->OwnsKeySignature());
    // The key belongs to the measure now; the test's owners list does not hold it.
    auto* key = static_cast<mfakes::Key*>(m->GetKeySignatureChunk());
    // One entry: linking has not added the measure to the key a second time.
    EXPECT_EQ(key->measures, std::vector<CMeasure*>{m});
}

TEST(MeasureLoad, MissingChunkIdIsLeftOut) {
    const Bytes ids = {0x00, 0x02, 0, 0, 0, 0x0B, 0, 0, 0, 0x63};  // 0x63 has no record
    // The bar 0x32 and the staff 0x3C named in the measure have no records either, and the load
    // still succeeds. An id without an object is tolerated, unlike an id of the wrong kind.
    Loaded l(Cat({MeasRecord(50, 0, {0xFF, 0xFF}, ids), TextRecord(0x0B, 0x07, 0x300)}));
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.Measure(7)->GetChunks().size(), 1u);
}

TEST(MeasureLoad, ChunkIdOfTheWrongKindFails) {
    const Bytes ids = {0x00, 0x02, 0, 0, 0, 0x0B, 0, 0, 0, 0x3C};  // 0x3C is a staff
    // The id does lead to an object, but a staff cannot be a chunk of a measure, so linking
    // refuses the whole list.
    Loaded l(
        Cat({Simple("staf", 0x3C), MeasRecord(50, 0, {0xFF, 0xFF}, ids), TextRecord(0x0B, 0x07, 0x300)}));
    EXPECT_FALSE(l.ok);
}

TEST(MeasureLoad, ChunkListedByTwoMeasuresFails) {
    const Bytes ids = {0x00, 0x01, 0, 0, 0, 0x0B};
    Bytes second = MeasRecord(46, 0, {0xFF, 0xFF}, ids);
    // Index 9 is the low byte of the id. Both measures now list the text 0x0B, which can have one
    // owner only.
    second[9] = 0x08;  // measure 8
    Loaded l(Cat({MeasRecord(46, 0, {0xFF, 0xFF}, ids), second, TextRecord(0x0B, 0x07, 0x300)}));
    EXPECT_FALSE(l.ok);
}

TEST(MeasureLoad, KeyIdOfTheWrongKindFails) {
    // The key field holds 0x3C, the id of the staff.
    Loaded l(Cat({Simple("staf", 0x3C), MeasRecord(42, 0x3C, {0xFF, 0xFF}, {0x00, 0x00})}));
    EXPECT_FALSE(l.ok);
}

TEST(MeasureLoad, CutRecordReadsOn) {
    // Five ids need 20 bytes and the record has 4 left for them. The list is dropped as a whole,
    // including the id that is there, while the load itself goes through.
    const Bytes ids = {0x00, 0x05, 0, 0, 0, 0x0B};  // five ids announced, one present
    Loaded l(MeasRecord(46, 0, {0xFF, 0xFF}, ids));
    ASSERT_TRUE(l.ok);
    CMeasure* m = l.Measure(7);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsShown());            // the fields before the cut keep their values
    EXPECT_TRUE(m->GetChunks().empty());  // the list that does not fit reads as empty
}

TEST(MeasureLoad, SaveAndReloadKeepsTheOrder) {
    Cell cell;
    // Three texts share the position 0x100. Their order after loading can come only from the order
    // in which the record lists them: 0x0B, 0x0D, 0x0E behind 0x0C at 0x80.
    cell.Add(tags::kText, 0x0B, 0x100);
    cell.Add(tags::kText, 0x0C, 0x080);
    cell.Add(tags::kText, 0x0D, 0x100);
    cell.Add(tags::kText, 0x0E, 0x100);
    RecordWriter w;
    cell.measure->SaveRecord(w, false);
    Loaded l(Written(w));
    ASSERT_TRUE(l.ok);
    std::vector<std::uint32_t> order;
    for (const CMeasureChunk* c : l.Measure(7)->GetChunks()) order.push_back(c->GetObjectId());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0x0C, 0x0B, 0x0D, 0x0E}));
}

// ---------------------------------------------------------------- the grid

TEST(Measure, AttachCarriesKeyAndEndClef) {
    // The count is compared with this starting value, so chunks alive before the test do not
    // disturb it.
    const int alive = mfakes::Chunk::alive;
    mfakes::Staff staff(0x3C);
    mfakes::Bar bar0(0x32, 0), bar1(0x33, 1);
    auto* first = new CMeasure(7);
    first->AttachToSystem(&bar0, &staff);
    EXPECT_FALSE(first->IsShown());
    auto* key = new mfakes::Key(0x20);
    key->AddMeasure(first);
    auto* clefStart = new mfakes::Clef(1, 0);
    auto* clefMiddle = new mfakes::Clef(2, 0x4000);
    first->InsertChunk(clefStart);
    first->InsertChunk(clefMiddle);
    first->SetStartClef(clefStart);
    first->SetEndClef(clefMiddle);

    auto* next = new CMeasure(8);
    // Attaching looks at the measure before it in the staff: its key stays in force, and its end
    // clef becomes both start and end clef of the new measure.
    next->AttachToSystem(&bar1, &staff);
    EXPECT_EQ(staff.GetMeasureAt(1), next);
    EXPECT_EQ(bar1.measures[0], next);
    EXPECT_EQ(next->GetPrevInStaff(), first);
    EXPECT_EQ(first->GetNextInStaff(), next);
    EXPECT_EQ(next->GetKeySignatureChunk(), key);
    // The first measure was added to the key earlier and remains the owner.
    EXPECT_FALSE(next->OwnsKeySignature());
    EXPECT_EQ(next->GetStartClef(), clefMiddle);
    EXPECT_EQ(next->GetEndClef(), clefMiddle);
    // List 0 has the measures that begin with this clef, list 1 those that end with it. The first
    // measure begins with another clef, so it is in list 1 only.
    EXPECT_EQ(clefMiddle->lists[0], std::vector<CMeasure*>{next});
    EXPECT_EQ(clefMiddle->lists[1], (std::vector<CMeasure*>{first, next}));

    ObjectList removed;
    // Detaching undoes the links made above, in the staff, the clef lists and the key. The key
    // survives because the first measure still uses it. The test does not use next after this
    // call.
    next->Detach(&removed);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(staff.GetMeasureAt(1), nullptr);
    EXPECT_EQ(clefMiddle->lists[1], std::vector<CMeasure*>{first});
    EXPECT_EQ(key->measures, std::vector<CMeasure*>{first});
    delete first;  // its chunks, its clefs and its key go with it
    EXPECT_EQ(mfakes::Chunk::alive, alive);
}

}  // namespace

namespace {

TEST(MeasureLoad, TheFactoryMakesMeasures) {
    // This goes through the program's own factory rather than the Create function that Loaded puts
    // in place.
    CScoreObject* o = CreateScoreObjectByTag(tags::kMeasure, 9);
    ASSERT_NE(dynamic_cast<CMeasure*>(o), nullptr);
    EXPECT_EQ(o->GetObjectId(), 9u);
    delete o;
}

}  // namespace

namespace {

// A slice with a settable lyric count and a selected part. A selectedTag of 0 means no selection,
// so a query for tag 0 is answered with false as well.
struct LyricSlice : mfakes::Slice {
    using mfakes::Slice::Slice;
    int GetLyricCount() const override { return lyrics; }
    bool HasSelectedParts(std::uint32_t tag) const override { return selectedTag != 0 && tag == selectedTag; }
    int lyrics = 0;
    std::uint32_t selectedTag = 0;
};

TEST(Measure, NextInSlicesVersesAndSelection) {
    Cell cell;
    fakes::Pool pool;
    auto* s1 = new LyricSlice(1, 0x1000, 0);
    auto* s2 = new LyricSlice(2, 0x2000, 0x100);
    cell.measure->InsertChunk(s1);
    cell.measure->InsertChunk(s2);
    fakes::Duration* a = pool.Stem(0, 0, 0);
    fakes::Duration* b = pool.Stem(2, 0, 0);
    fakes::Duration* c = pool.Stem(1, 0, 0);
    s1->slots[0] = a;
    s1->slots[2] = b;
    s2->slots[1] = c;
    // The walk goes slice by slice and, within a slice, by slot: a in slot 0 and b in slot 2 of
    // s1, then c in slot 1 of s2. Null starts at the front, and the last one has no successor.
    EXPECT_EQ(cell.measure->FindNextInSlices(nullptr), a);
    EXPECT_EQ(cell.measure->FindNextInSlices(a), b);
    EXPECT_EQ(cell.measure->FindNextInSlices(b), c);
    EXPECT_EQ(cell.measure->FindNextInSlices(c), nullptr);

    s1->lyrics = 2;
    s2->lyrics = 3;
    // The largest count of a slice, not the sum: 2 and 3 give 3.
    EXPECT_EQ(cell.measure->CountLyricVerses(), 3);
    EXPECT_EQ(cell.measure->GetLyricVerseCount(), 3);

    EXPECT_FALSE(cell.measure->HasSelection(tags::kStem));
    // Here the selection is inside a slice, which is asked for its parts by tag. The text below is
    // selected as a chunk of its own.
    s2->selectedTag = tags::kStem;
    EXPECT_TRUE(cell.measure->HasSelection(tags::kStem));
    auto* text = cell.Add(tags::kText, 5, 0x10);
    EXPECT_FALSE(cell.measure->HasSelection(tags::kText));
    text->Select();
    EXPECT_TRUE(cell.measure->HasSelection(tags::kText));
}

}  // namespace

namespace {

TEST(Measure, AChunkLivesInOneMeasureAtATime) {
    Cell cell;
    CMeasure other(8);
    auto* c = cell.Add(tags::kText, 1, 0x100);
    other.InsertChunk(c);  // moves: the first measure lets it go
    EXPECT_TRUE(cell.measure->GetChunks().empty());
    ASSERT_EQ(other.GetChunks().size(), 1u);
    EXPECT_EQ(c->GetMeasure(), &other);
    // Inserting a chunk again must not add a second entry, or the measure would own it twice.
    other.InsertChunk(c);  // already there: one entry
    EXPECT_EQ(other.GetChunks().size(), 1u);
    // The call returns true although the chunk is in another measure, so the result does not tell
    // whether anything was removed. The chunk itself stays where it is.
    EXPECT_TRUE(cell.measure->RemoveChunk(c, true, nullptr));  // not its chunk: left alone
    ASSERT_EQ(other.GetChunks().size(), 1u);
    EXPECT_TRUE(other.RemoveChunk(c, true, nullptr));
    EXPECT_TRUE(other.GetChunks().empty());
}

}  // namespace

namespace {

TEST(Measure, NeighboursThroughBarAndStaff) {
    mfakes::Bar bar(0x32, 0);
    mfakes::Staff top(0x3C, 0), bottom(0x3D, 1);
    // Declared after the bar and the staves, so the measures are destroyed first and what they
    // point to is still there.
    CMeasure upper(7), lower(8);
    upper.AttachToSystem(&bar, &top);
    lower.AttachToSystem(&bar, &bottom);
    // Above and below follow the staff index within the bar: top is 0 and bottom is 1.
    EXPECT_EQ(upper.GetMeasureBelow(false), &lower);
    EXPECT_EQ(lower.GetMeasureAbove(false), &upper);
    EXPECT_EQ(upper.GetMeasureAbove(false), nullptr);
    EXPECT_FALSE(upper.IsOnOssiaStaff());
    bottom.ossia = 1;
    EXPECT_TRUE(lower.IsOnOssiaStaff());
    // The answer is the staff's own: the fake returns 2 for below and 1 for above.
    EXPECT_EQ(lower.CountOssiaBelow(), 2);
    mfakes::Chunk barline(MakeTypeTag("brln"), 9);
    bar.endBarline = &barline;
    EXPECT_EQ(upper.GetBarline(false), &barline);
    EXPECT_EQ(upper.GetBarline(true), nullptr);
    EXPECT_EQ(upper.GetBarTimeSignature(), nullptr);
    // With neither bar nor staff the lookups have nobody to ask and give null, or -1 for the
    // index, instead of following a null pointer.
    CMeasure loose(9);
    EXPECT_EQ(loose.GetMeasureBelow(true), nullptr);
    EXPECT_EQ(loose.GetIndexInStaff(), -1);
    EXPECT_EQ(loose.GetNextInStaff(), nullptr);
    EXPECT_EQ(loose.GetBarline(true), nullptr);
}

}  // namespace

namespace {

TEST(Measure, WithoutAStaffTheIndexInTheBarStandsForTheStaffIndex) {
    // Measures that a bar builds for itself have a bar but no staff.
    mfakes::Bar first(0x32, 0), second(0x33, 1);
    first.next = &second;
    second.prev = &first;
    CMeasure a0(7), a1(8), b0(9), b1(10);
    // This sets the measure's side only. The bars do not know their measures until the maps are
    // filled by hand below.
    a0.SetBarAndShown(&first, true);
    a1.SetBarAndShown(&first, true);
    b0.SetBarAndShown(&second, true);
    b1.SetBarAndShown(&second, true);
    first.measures = {{0, &a0}, {1, &a1}};
    second.measures = {{0, &b0}, {1, &b1}};
    EXPECT_EQ(a1.GetIndexInStaff(), 1);
    EXPECT_EQ(b0.GetIndexInStaff(), 0);
    // a1 has index 1 in the first bar, so its successor is the measure under index 1 in the second
    // bar. The two measures do not point to each other.
    EXPECT_EQ(a1.GetNextInStaff(), &b1);
    EXPECT_EQ(b0.GetPrevInStaff(), &a0);
    EXPECT_EQ(a0.GetPrevInStaff(), nullptr);  // no bar before
    EXPECT_EQ(b1.GetNextInStaff(), nullptr);  // no bar after
    // b1 still points to the second bar, but the bar no longer lists it.
    second.measures.erase(1);                 // not in its bar: index -1 gives null
    EXPECT_EQ(b1.GetPrevInStaff(), nullptr);
    EXPECT_EQ(b1.GetIndexInStaff(), -1);
}

TEST(MeasureRecord, EveryCutOfTheBodyIsReportedNotOverread) {
    const Bytes region = {0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    const Bytes full = MeasRecord(68, 0x20, region, {0x00, 0x02, 0, 0, 0, 0x0B, 0, 0, 0, 0x0C});
    // Tries each shorter version of the record, from the bare header up to one byte less than the
    // whole, so a cut falls inside each field once. All of them must be reported as errors.
    for (std::size_t cut = kRecordHeaderSize; cut < full.size(); ++cut) {
        // A fresh measure for each cut, so ids from an earlier round cannot be mistaken for read
        // ones.
        CMeasure m(7);
        LoadMeasure(m, Bytes(full.begin(), full.begin() + std::ptrdiff_t(cut)), 530, true);
        // Even when the id list itself is cut, the measure ends up with no more than the two ids
        // announced.
        EXPECT_LE(m.GetReferences()[CMeasure::kRowChunks].size(), 2u) << cut;
    }
    CMeasure whole(7);
    // The uncut record is the counterpart: the same bytes load without an error and are used up
    // completely.
    LoadMeasure(whole, full, 530);
}

}  // namespace
