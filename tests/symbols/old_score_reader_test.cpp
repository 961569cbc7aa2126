// Score files of the old layout: styles, bars and barlines of a line, measure spacing of the
// staff rows, barlines shared between lines, a load and save round, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/part_images.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/textstyle.h"
#include "symbols/note.h"
#include "symbols/old_score_reader.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/page_image_file.h"
#include "tests/support/test_support.h"
#include "tests/support/undo_bytes.h"
#include "tests/symbols/old_file_writer.h"

namespace {

using namespace oldfile;

class OldFiles : public ::testing::Test {
protected:
    void SetUp() override { ly::RegisterSymbolClasses(); }

    bool Load(const Bytes& bytes, CScore& score) {
        doc.score = &score;
        RecordReader reader(bytes, &doc);
        return score.Load(&doc, reader);
    }

    gridtest::Document doc;
};

// One part of STAVES staves, one page at 300 dpi, with LINES.
File OnePart(int staves, std::vector<Line> lines) {
    File f;
    Part part;
    part.name = "Piano";
    part.staves.resize(std::size_t(staves));
    Page page;
    page.lines = std::move(lines);
    part.pages.push_back(page);
    f.parts.push_back(part);
    return f;
}

// A line of one row over staff 0: an opening barline, a slice, a barline at 300 and the end.
Line OneBarLine() {
    Line line;
    line.entries.push_back({0, 0, 100});
    line.rows.push_back(MakeRow({Plain("sbeg"), Slice(60), Barline(300), Plain("send")}));
    return line;
}

// A "stem" record at X of TYPE with DOTS, a chord (S3 8) or a rest (S3 0), in the layout of
// version 297.
Record StemRecord(std::int32_t x, int type, int dots, bool rest = false) {
    Record stem{"stem"};
    stem.left = x;
    stem.top = 0;
    stem.right = x + 10;
    stem.bottom = 40;
    stem.body = Out().u8(type).u8(dots).u8(rest ? 0 : 8).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).b;
    stem.body.resize(20, 0);
    return stem;
}

// A "not~" record of a head at STEP.
Record HeadRecord(int step) {
    Record note{"not~"};
    note.body = Out().u8(0).u8(step).u8(0).u8(0).u8(0).u16(0).u8(0).u8(0).b;
    return note;
}

// A row of a chord of two heads (the higher first) and a text, in the layout of version 297.
Row ChordRow() {
    const Record stem = StemRecord(60, 4, 0);
    const Record note1 = HeadRecord(0x84);
    const Record note2 = HeadRecord(0x82);
    Record text{"text"};
    text.left = 100;
    text.top = 50;
    text.body = Out().u16(12).u16(0).b;
    Row row = MakeRow({Plain("sbeg"), Slice(60), stem, note1, note2, text, Barline(300, 146), Slice(400),
                       Barline(900, 132, 0x12, 3), Plain("send")});
    row.text = Out().u16(0).u16(0).u16(0).b;
    for (char c : std::string("Hello")) row.text.push_back(std::uint8_t(c));
    row.text.push_back(0);
    return row;
}

CSystem* Bar(CScore& score, int index) { return score.GetPart(0)->GetGrid()->GetSystem(index); }

TEST_F(OldFiles, StylesOfOlderFilesMakeRoomForTheThreeFixedOnes) {
    const std::vector<Style> stored = {{"A", 10, 7}, {"B", -20, 7}, {"C", 30, 7}, {"D", 40, 7}};
    const CETextStyleMgr fixed;
    struct Case {
        std::uint16_t version;
        std::vector<std::string> names;
        std::vector<std::int32_t> heights;
    };
    const std::string n2(fixed.GetAt(2).GetName()), n3(fixed.GetAt(3).GetName()),
        n4(fixed.GetAt(4).GetName());
    for (const Case& c :
         {Case{297, {"Default", "Lyric", n2, n3, n4, "C", "D"}, {-10, -20, -32, -18, -12, -30, -40}},
          Case{298, {"A", "B", "C", "D"}, {-10, -20, -30, -40}}}) {
        File f;
        f.version = c.version;
        f.styles = stored;
        CScore score;
        ASSERT_TRUE(Load(Write(f), score)) << c.version;
        const CETextStyleMgr& styles = score.GetTextStyles();
        ASSERT_EQ(styles.GetSize(), int(c.names.size())) << c.version;
        for (int i = 0; i < styles.GetSize(); ++i) {
            EXPECT_EQ(styles.GetAt(i).GetName(), c.names[std::size_t(i)]) << c.version << " " << i;
            EXPECT_EQ(styles.GetAt(i).font.lfHeight, c.heights[std::size_t(i)]) << c.version << " " << i;
            EXPECT_EQ(styles.GetAt(i).font.lfWidth, 0) << c.version << " " << i;
        }
    }
}

TEST_F(OldFiles, ALineTakesItsBarsWidthsAndBarlinesFromTheFirstRow) {
    // sbeg, slice, barline, slice, barline, send: two bars, the send after the barline ends them.
    Line line;
    line.entries.push_back({0, 0, 100});
    line.rows.push_back(MakeRow({Plain("sbeg"), Slice(60), Barline(300, 146), Slice(400),
                                 Barline(900, 132, 0x12, 3), Plain("send")}));
    CScore score;
    ASSERT_TRUE(Load(Write(OnePart(1, {line})), score));
    ASSERT_EQ(score.GetPartCount(), 1);
    ASSERT_EQ(score.GetPart(0)->GetSystemCount(), 2);
    CSystem* first = Bar(score, 0);
    CSystem* second = Bar(score, 1);
    // 300 pixels at 300 dpi are one inch.
    EXPECT_EQ(first->GetNominalWidth(), 9144);
    EXPECT_EQ(second->GetNominalWidth(), 18288);
    ASSERT_TRUE(first->GetStartBarline() && first->GetEndBarline() && second->GetEndBarline());
    EXPECT_EQ(first->GetStartBarline()->GetKind(), CBarlineChunk::kSingle);
    EXPECT_EQ(first->GetEndBarline(), second->GetStartBarline());
    EXPECT_EQ(first->GetEndBarline()->GetKind(), 2);  // double
    CBarlineChunk* last = second->GetEndBarline();
    EXPECT_EQ(last->GetKind(), 3);  // final
    EXPECT_TRUE(last->HasEndingEnd());
    EXPECT_EQ(last->GetEndingNumbers(), 0x0Eu);  // endings 2 to 4
}

TEST_F(OldFiles, EveryMeasureOfARowTakesHalfTheDistancesToItsNeighbourRows) {
    Line line;
    line.entries = {{0, 0, 150}, {1, 0, 90}};
    for (int k = 0; k < 2; ++k)
        line.rows.push_back(
            MakeRow({Plain("sbeg"), Slice(60), Barline(300), Slice(400), Barline(600), Plain("send")}));
    CScore score;
    ASSERT_TRUE(Load(Write(OnePart(2, {line})), score));
    ASSERT_EQ(score.GetPart(0)->GetSystemCount(), 2);
    // 150 and 90 pixels: 4572 and 2743; a staff size of 80 is a space of 20 pixels: 609.
    const std::int32_t expected[2][3] = {{0, 2286, 609}, {2286, 1371, 609}};
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 2; ++k) {
            CMeasure* measure = Bar(score, b)->GetMeasure(k);
            ASSERT_TRUE(measure) << b << " " << k;
            EXPECT_TRUE(measure->IsShown());
            for (int p = 0; p < 3; ++p) EXPECT_EQ(measure->GetParamValue(p), expected[k][p]) << b << k << p;
        }
}

TEST_F(OldFiles, TheLastBarlineOfALineStartsTheNextLineOfThePart) {
    CScore score;
    ASSERT_TRUE(Load(Write(OnePart(1, {OneBarLine(), OneBarLine()})), score));
    ASSERT_EQ(score.GetPart(0)->GetSystemCount(), 2);
    CSystem* first = Bar(score, 0);
    CSystem* second = Bar(score, 1);
    ASSERT_TRUE(first->GetEndBarline());
    EXPECT_EQ(first->GetEndBarline(), second->GetStartBarline());
    EXPECT_NE(first->GetStartBarline(), first->GetEndBarline());
    EXPECT_EQ(first->GetEndBarline()->GetBarBefore(), first);
    EXPECT_EQ(first->GetEndBarline()->GetBarAfter(), second);
}

TEST_F(OldFiles, APageImageThatMovedWithTheScoreIsFoundBesideIt) {
    lytest::TempDir dir;
    lytest::SaveTestPage(dir / "page1.tif");
    File f = OnePart(1, {OneBarLine()});
    f.parts[0].pages[0].imagePath = "D:\\Scans\\page1.tif";
    // The file as it stands beside the image.
    const std::string song = (dir / "Song.enf").string();
    ASSERT_TRUE(ly::AtomicWriteFile(song, Write(f)));
    CScore score;
    doc.score = &score;
    RecordReader reader(song, &doc);
    ASSERT_TRUE(reader.LoadFile());
    ASSERT_TRUE(score.Load(&doc, reader));
    const PageImage* image = score.GetPart(0)->GetPageImages().GetSlot(0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->IsLoaded());
    EXPECT_EQ(image->GetPath(), (dir / "page1.tif").string());
}

TEST_F(OldFiles, AnOldFileSavesAsACurrentFileThatLoadsAndSavesTheSame) {
    File f = OnePart(2, {OneBarLine(), OneBarLine()});
    f.title = "Old";
    f.parts[0].staves[0].programs[0] = 41;
    CScore score;
    ASSERT_TRUE(Load(Write(f), score));
    EXPECT_EQ(score.GetTitle(), "Old");
    EXPECT_EQ(score.GetPart(0)->GetName(), "Piano");
    const lytest::FileBytes saved = lytest::SaveScore(score);
    ASSERT_GE(saved.size(), 6u);
    EXPECT_GE(saved[4] << 8 | saved[5], 512);

    // Loading numbers the objects afresh in record order and saving writes them in score order:
    // from the second save on, a load and a save change nothing.
    lytest::FileBytes previous = saved;
    lytest::FileBytes again;
    for (int round = 0; round < 2; ++round) {
        gridtest::Document document;
        CScore reloaded;
        document.score = &reloaded;
        RecordReader reader(previous, &document);
        ASSERT_TRUE(reloaded.Load(&document, reader)) << round;
        EXPECT_EQ(reloaded.GetPart(0)->GetSystemCount(), 2) << round;
        again = lytest::SaveScore(reloaded);
        if (round == 0) previous = again;
    }
    EXPECT_EQ(again, previous);
}

TEST_F(OldFiles, TheHeadsOfAChordAreInStepOrderAfterTheLoad) {
    Line line;
    line.entries.push_back({0, 0, 100});
    line.rows.push_back(ChordRow());
    CScore score;
    ASSERT_TRUE(Load(Write(OnePart(1, {line})), score));
    CMeasure* measure = Bar(score, 0)->GetMeasure(0);
    ASSERT_TRUE(measure);
    CStemChunk* stem = nullptr;
    for (auto* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
            for (int v = 0; v < 4 && !stem; ++v) stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v));
    ASSERT_TRUE(stem);
    ASSERT_EQ(stem->GetNotes().size(), 2u);
    // Stored as steps 0x84 and 0x82 above 0x7F80: the lower comes first.
    EXPECT_EQ(stem->GetNotes()[0]->GetStep() & 0xFFFF, 0x7F80 + 0x82);
    EXPECT_EQ(stem->GetNotes()[1]->GetStep() & 0xFFFF, 0x7F80 + 0x84);
}

// Values outside the table from an old file, a chord of type 12 and a rest of type 0, each with
// 200 dots: as from a current file, the type is kept and lasts nothing, the dots stop at 6.
TEST_F(OldFiles, DurationValuesOutsideTheTableLastNothingAndStayAsRead) {
    const Record chord = StemRecord(60, 12, 200);
    const Record head = HeadRecord(0x84);
    const Record rest = StemRecord(400, 0, 200, true);
    Line line;
    line.entries.push_back({0, 0, 100});
    line.rows.push_back(MakeRow({Plain("sbeg"), Slice(60), chord, head, Barline(300), Slice(400), rest,
                                 Barline(900), Plain("send")}));
    CScore score;
    ASSERT_TRUE(Load(Write(OnePart(1, {line})), score));
    const struct {
        int bar;
        bool stem;
        int type;
    } expected[] = {{0, true, 12}, {1, false, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.bar);
        CMeasure* measure = Bar(score, e.bar)->GetMeasure(0);
        ASSERT_TRUE(measure);
        CDurationChunk* symbol = nullptr;
        for (auto* chunk : measure->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int v = 0; v < 4 && !symbol; ++v)
                    symbol = dynamic_cast<CDurationChunk*>(slice->GetVoiceChunk(v));
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->IsStem(), e.stem);
        EXPECT_EQ(symbol->GetDurationType(), e.type);
        EXPECT_EQ(symbol->GetDots(), 6);
        EXPECT_EQ(symbol->GetDuration(true), 0);
        EXPECT_EQ(symbol->GetDivisionCount(), 1);
        EXPECT_EQ(symbol->GetLengthInDivisions(12), 0);
    }
}

TEST_F(OldFiles, DamagedFilesNeverCrashOrHang) {
    const Bytes whole = Write(OnePart(2, {OneBarLine(), OneBarLine()}));
    for (std::size_t n = 0; n < whole.size(); ++n) {
        CScore score;
        Load(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)), score);
    }

    // Counts far beyond the data.
    Bytes parts = Write(File{});
    const std::size_t partCountAt = parts.size() - 2 - 6 * 2 - 518 - 33;
    parts[partCountAt] = 0xFF;
    parts[partCountAt + 1] = 0xFF;
    CScore manyParts;
    Load(parts, manyParts);

    // A staff-size index outside the table and a staff index outside the part: those rows make
    // nothing and leave their measures hidden.
    Line line = OneBarLine();
    line.entries = {{0, 9, 100}, {7, 0, 100}};
    line.rows.push_back(line.rows[0]);
    CScore badIndexes;
    ASSERT_TRUE(Load(Write(OnePart(1, {line})), badIndexes));
    EXPECT_FALSE(Bar(badIndexes, 0)->GetMeasure(0)->IsShown());

    // A line asking for more measures than any score holds is refused.
    Line wide;
    wide.entries.push_back({0, 0, 100});
    Row row = MakeRow({Plain("sbeg"), Slice(1)});
    for (int b = 0; b < 520; ++b) row.records.push_back(Barline(2 + b));
    wide.rows.push_back(row);
    CScore tooWide;
    EXPECT_FALSE(Load(Write(OnePart(520, {wide})), tooWide));
    EXPECT_EQ(tooWide.GetPartCount(), 0);
}

}  // namespace

namespace {

// Writes the seeds of the old-file fuzz target into the folder LY_OLD_SEED_DIR names: each
// seed is the version less 264 in two bytes, then the file after its header.
TEST(OldFileSeeds, DISABLED_Write) {
    ly::RegisterSymbolClasses();
    const char* folder = std::getenv("LY_OLD_SEED_DIR");
    ASSERT_TRUE(folder);
    int n = 0;
    for (std::uint16_t version : {264, 266, 270, 272, 275, 276, 280, 285, 288, 292, 297, 298}) {
        Line line;
        line.entries = {{0, 0, 150}, {1, 0, 90}};
        if (version == 297 || version == 298) {
            line.rows = {ChordRow(), ChordRow()};
        } else {
            line.rows.push_back(MakeRow({Plain("sbeg"), Slice(60), Barline(300), Slice(400), Plain("send")}));
            line.rows.push_back(line.rows[0]);
        }
        File f = OnePart(2, {line, line});
        f.version = version;
        f.styles = {{"A", 10, 7}, {"B", -20, 7}, {"C", 30, 7}};
        f.title = "T";
        f.parts[0].staves[0].name = "S";
        if (version == 280) f.parts.push_back(f.parts[0]);
        const Bytes file = Write(f);
        {
            gridtest::Document doc;
            CScore score;
            doc.score = &score;
            RecordReader reader(file, &doc);
            EXPECT_TRUE(score.Load(&doc, reader)) << version;
            EXPECT_EQ(score.GetPartCount(), version == 280 ? 2 : 1) << version;
            if (score.GetPartCount() > 0) EXPECT_EQ(score.GetPart(0)->GetSystemCount(), 4) << version;
        }
        Bytes seed = {std::uint8_t((version - 264) >> 8), std::uint8_t(version - 264)};
        seed.insert(seed.end(), file.begin() + 6, file.end());
        char name[64];
        std::snprintf(name, sizeof name, "%s/seed-%02d-v%u", folder, ++n, unsigned(version));
        std::FILE* out = std::fopen(name, "wb");
        ASSERT_TRUE(out);
        std::fwrite(seed.data(), 1, seed.size(), out);
        std::fclose(out);
    }
}

}  // namespace
