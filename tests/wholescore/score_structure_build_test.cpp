// The score structure over the whole score of the round-trip test: the grid filled from open
// documents, the lists of new documents built from an edited grid, and new scores built from
// them, the sources left as they were.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/interaction.h"
#include "score/score_structure.h"
#include "score/voicetable.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;
using G = CScrStrucGrid;

// A second open document: an empty score waiting for its parts.
struct NewDocument {
    NewDocument() {
        doc.score = &score;
        score.SetDocument(&doc);
        score.GetTextStyles().SetDefaults();
    }
    gridtest::Document doc;
    CScore score;
};

std::vector<std::string> Names(const G& grid, int column) {
    std::vector<std::string> out;
    for (const CScrStrucItem& item : grid.Items(column)) out.push_back(item.DisplayName());
    return out;
}

// Bits 0-3: the voices the staff's measure of bar B holds.
int VoicesAt(CStaff* staff, int b) {
    CMeasure* m = staff ? staff->GetMeasureAt(b) : nullptr;
    std::array<bool, 4> used{};
    if (m) m->GetUsedVoices(used);
    int mask = 0;
    for (int v = 0; v < 4; ++v) mask |= used[std::size_t(v)] ? 1 << v : 0;
    return mask;
}

// The number of chunks of each measure of a staff, bar by bar; the track name that a named
// staff carries is not counted.
std::vector<std::size_t> ChunkCounts(CStaff* staff) {
    std::vector<std::size_t> out;
    for (int b = 0; b < staff->GetMeasureCount(); ++b) {
        std::size_t n = 0;
        for (CMeasureChunk* chunk :
             staff->GetMeasureAt(b) ? staff->GetMeasureAt(b)->GetChunks() : std::vector<CMeasureChunk*>()) {
            auto* meta = dynamic_cast<CMetaEvChunk*>(chunk);
            n += meta && meta->GetValues().type == 3 ? 0 : 1;
        }
        out.push_back(n);
    }
    return out;
}

struct ScoreStructureBuild : ::testing::Test {
    Edited e;
    G grid;
    std::unique_ptr<CScrStrucBuilder> builder;

    void Fill() {
        builder =
            std::make_unique<CScrStrucBuilder>(grid, std::vector<ScrStrucSource>{{&e.grid.doc, "Sonata"}});
    }
    CMyList<CScrStrucDoc> Build() {
        grid.SortAll();
        CMyList<CScrStrucDoc> out;
        EXPECT_EQ(builder->Build(grid, out), 1);
        return out;
    }
    // Builds the first document of the list into TARGET.
    void Make(const CMyList<CScrStrucDoc>& list, NewDocument& target, std::size_t n = 0) {
        ASSERT_LT(n, list.size());
        CScoreStructure4 structure;
        structure.GetCurrent() = list[n];
        ASSERT_EQ(CScoreStructure4::GetLive(), &structure);
        structure.BuildDocument(&target.doc);
    }
};

// One document of two parts: the piano's ossia staff is left out, every item is its own source
// and ids run 0, 1, 2 ... per column; parents link the columns.
TEST_F(ScoreStructureBuild, FillingListsDocumentsPartsStavesAndUsedVoices) {
    Fill();
    EXPECT_EQ(Names(grid, G::kDocuments), std::vector<std::string>({"Sonata"}));
    EXPECT_EQ(Names(grid, G::kScoreParts), std::vector<std::string>({"Piano", "Flute"}));
    const std::vector<std::string> staves = {"Right", e.Staff(e.Piano(), 2)->GetName(),
                                             e.Staff(e.Flute(), 0)->GetName()};
    EXPECT_EQ(Names(grid, G::kParts), staves);
    for (int c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < grid.Items(c).size(); ++i) {
            const CScrStrucItem& item = grid.Items(c)[i];
            EXPECT_EQ(item.id, int(i));
            EXPECT_EQ(item.sources, std::vector<std::int16_t>({std::int16_t(i)}));
        }
    EXPECT_EQ(grid.Items(G::kScoreParts)[1].parent, 0);
    EXPECT_EQ(grid.Items(G::kParts)[2].parent, 1);
    // One voice item per used voice of each staff, under its staff.
    std::uint16_t masks[2] = {};
    e.Piano()->GetVoiceUsage(masks, 2);
    std::uint16_t flute = 0;
    e.Flute()->GetVoiceUsage(&flute, 1);
    const std::uint16_t all[3] = {masks[0], masks[1], flute};
    std::size_t expected = 0;
    for (int s = 0; s < 3; ++s)
        for (int v = 0; v < 4; ++v) expected += (all[s] >> v) & 1;
    ASSERT_GT(expected, 0u);
    ASSERT_EQ(grid.Items(G::kVoices).size(), expected);
    std::size_t next = 0;
    for (int s = 0; s < 3; ++s)
        for (int v = 0; v < 4; ++v)
            if ((all[s] >> v) & 1) EXPECT_EQ(grid.Items(G::kVoices)[next++].parent, s);
}

// Applied unchanged, the list describes the document exactly as it is.
TEST_F(ScoreStructureBuild, AnUnchangedGridBuildsOneEntryPerPartAndStaff) {
    Fill();
    const CMyList<CScrStrucDoc> list = Build();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sourceDocument, &e.grid.doc);
    EXPECT_EQ(list[0].name, "Sonata");
    ASSERT_EQ(list[0].scoreParts.size(), 2u);
    const CScrStrucScorePart& piano = list[0].scoreParts[0];
    EXPECT_EQ(piano.name, "Piano");
    EXPECT_EQ(piano.partIndexes, std::vector<std::int32_t>({0}));
    ASSERT_EQ(piano.parts.size(), 2u);
    EXPECT_EQ(piano.parts[1].id, 1);
    EXPECT_EQ(piano.parts[1].staffIndexes, std::vector<std::int32_t>({1}));
    EXPECT_EQ(piano.parts[1].partIndexes, std::vector<std::int32_t>({0}));
    EXPECT_EQ(piano.parts[1].documents, std::vector<ly::IScoreDocument*>({&e.grid.doc}));
    const CScrStrucScorePart& flute = list[0].scoreParts[1];
    EXPECT_EQ(flute.partIndexes, std::vector<std::int32_t>({1}));
    ASSERT_EQ(flute.parts.size(), 1u);
    for (const CScrStrucVoice& voice : flute.parts[0].voices) {
        EXPECT_EQ(voice.staffIndex, 0);
        EXPECT_EQ(voice.partIndex, 1);
        EXPECT_EQ(voice.document, &e.grid.doc);
        EXPECT_EQ(voice.reserved, -1);
    }
}

// A joined part with a padded segment, an item without source, three documents in row order, and
// voices that take part while the voices column is hidden.
TEST_F(ScoreStructureBuild, JoinedPaddedNewAndHiddenItemsBuildTheirSegments) {
    Fill();
    ASSERT_EQ(grid.GetVisibleColumns(), 3);
    // The flute's staff gets a first segment without source ("---", -1).
    CScrStrucItem& fluteStaff = grid.Items(G::kParts)[2];
    fluteStaff.sources.insert(fluteStaff.sources.begin(), CScrStrucItem::kNoSource);
    fluteStaff.names.insert(fluteStaff.names.begin(), CScrStrucItem::kNoSourceName);
    // The right hand takes the flute as its second segment.
    CScrStrucItem& right = grid.Items(G::kParts)[0];
    right.sources.push_back(2);
    right.names.push_back("Flute");
    // Two more documents: a new one above the source, another below.
    CScrStrucItem top;
    top.row = 0;
    top.names = {"First"};
    top.sources = {CScrStrucItem::kNoSource};
    grid.AppendWithNewId(G::kDocuments, top);
    grid.Items(G::kDocuments)[0].row = 1;
    CScrStrucItem last = top;
    last.row = 9;
    last.names = {"Last"};
    grid.AppendWithNewId(G::kDocuments, last);
    const CMyList<CScrStrucDoc> list = Build();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "First");
    EXPECT_EQ(list[0].sourceDocument, nullptr);
    EXPECT_TRUE(list[0].scoreParts.empty());
    EXPECT_EQ(list[1].name, "Sonata");
    EXPECT_EQ(list[2].name, "Last");
    const CScrStrucPart& joined = list[1].scoreParts[0].parts[0];
    EXPECT_EQ(joined.name, "Right / Flute");
    EXPECT_EQ(joined.staffIndexes, std::vector<std::int32_t>({0, 0}));
    EXPECT_EQ(joined.partIndexes, std::vector<std::int32_t>({0, 1}));
    EXPECT_EQ(joined.documents, std::vector<ly::IScoreDocument*>({&e.grid.doc, &e.grid.doc}));
    const CScrStrucPart& padded = list[1].scoreParts[1].parts[0];
    EXPECT_EQ(padded.staffIndexes, std::vector<std::int32_t>({-1, 0}));
    EXPECT_EQ(padded.partIndexes, std::vector<std::int32_t>({-1, 1}));
    EXPECT_EQ(padded.documents, std::vector<ly::IScoreDocument*>({nullptr, &e.grid.doc}));
    EXPECT_FALSE(padded.voices.empty());
    for (const CScrStrucVoice& voice : padded.voices) EXPECT_GE(voice.voiceIndex, 0);
    // The padded part finds its score through its voices; a part of no source has none.
    int partIndex = 7, staffIndex = 7;
    EXPECT_EQ(padded.FindSource(partIndex, staffIndex, 0), &e.Score());
    EXPECT_EQ(partIndex, 1);
    EXPECT_EQ(staffIndex, 0);
    CScrStrucPart none;
    none.staffIndexes = {-1};
    none.partIndexes = {-1};
    none.documents = {nullptr};
    EXPECT_EQ(none.FindSource(partIndex, staffIndex, 0), nullptr);
    EXPECT_EQ(partIndex, -1);
    EXPECT_EQ(staffIndex, -1);
}

// The unchanged structure rebuilds both parts: the piano with its ossia staff above the right
// hand, every measure's content, staff names and the voice-table entries; the source keeps its
// bytes.
TEST_F(ScoreStructureBuild, AnUnchangedStructureRebuildsThePartsAndLeavesTheSource) {
    Fill();
    const lytest::FileBytes before = lytest::SaveScore(e.Score());
    const CMyList<CScrStrucDoc> list = Build();
    NewDocument target;
    Make(list, target);
    EXPECT_EQ(lytest::SaveScore(e.Score()), before);
    ASSERT_EQ(target.score.GetPartCount(), 2);
    CPart* piano = target.score.GetPart(0);
    CPart* flute = target.score.GetPart(1);
    EXPECT_EQ(piano->GetName(), "Piano");
    EXPECT_EQ(flute->GetName(), "Flute");
    ASSERT_EQ(piano->GetGrid()->GetStaffCount(), 3);
    EXPECT_EQ(piano->GetGrid()->GetStaff(0)->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(piano->GetGrid()->GetSystemCount(), 4);
    EXPECT_EQ(flute->GetGrid()->GetSystemCount(), 2);
    for (int s = 1; s < 3; ++s) {
        SCOPED_TRACE(s);
        CStaff* made = piano->GetGrid()->GetStaff(s);
        CStaff* source = e.Staff(e.Piano(), s);
        EXPECT_EQ(made->GetName(), source->GetName());
        EXPECT_EQ(ChunkCounts(made), ChunkCounts(source));
        for (int b = 0; b < 4; ++b) EXPECT_EQ(VoicesAt(made, b), VoicesAt(source, b)) << b;
    }
    EXPECT_EQ(ChunkCounts(flute->GetGrid()->GetStaff(0)), ChunkCounts(e.Staff(e.Flute(), 0)));
    // The metronome mark and the MIDI events keep their values.
    CMeasure* right = piano->GetGrid()->GetStaff(1)->GetMeasureAt(0);
    std::int32_t unit[2], dots[2], bpm[2];
    ASSERT_NE(e.Nth<CTempoMarkChunk>(right), nullptr);
    e.Nth<CTempoMarkChunk>(right)->GetTempo(unit[0], dots[0], bpm[0]);
    e.Nth<CTempoMarkChunk>(e.M(e.Piano(), 1, 0))->GetTempo(unit[1], dots[1], bpm[1]);
    EXPECT_EQ(std::vector<std::int32_t>({unit[0], dots[0], bpm[0]}),
              std::vector<std::int32_t>({unit[1], dots[1], bpm[1]}));
    auto* control = e.Nth<CControlEvChunk>(piano->GetGrid()->GetStaff(1)->GetMeasureAt(1));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetController(), 7);
    EXPECT_EQ(control->GetEventValue(0), 90);
    // The staves' entries went into the new voice table: the flute's entry 1 is "Flauto".
    const std::int32_t entry = flute->GetGrid()->GetStaff(0)->GetTemplateIndex();
    EXPECT_EQ(target.score.GetVoiceTable().GetName(entry), "Flauto");
    // Spacing of every new part.
    CMeasure* m = piano->GetGrid()->GetStaff(1)->GetMeasureAt(0);
    EXPECT_EQ(m->GetParam(0), 2743);
    EXPECT_EQ(m->GetParam(1), 2743);
    EXPECT_EQ(m->GetParam(2), 457);
    EXPECT_EQ(piano->GetGrid()->GetSystem(0)->GetParamValue(0), 914);
    // The new score saves and reads back.
    EXPECT_FALSE(lytest::SaveScore(target.score).empty());
}

// The right hand joined with the flute: four bars of the piano, then the flute's two; a removed
// voice item takes its voice out of the copy.
TEST_F(ScoreStructureBuild, AJoinedStaffFollowsItsSegmentsInTimeAndKeepsOnlyListedVoices) {
    Fill();
    CScrStrucItem& right = grid.Items(G::kParts)[0];
    right.sources.push_back(2);
    right.names.push_back("Flute");
    // The right hand's voices: keep the first one only.
    std::vector<int> rightVoices;
    for (std::size_t i = 0; i < grid.Items(G::kVoices).size(); ++i)
        if (grid.Items(G::kVoices)[i].parent == 0) rightVoices.push_back(int(i));
    std::uint16_t masks[2] = {};
    e.Piano()->GetVoiceUsage(masks, 2);
    ASSERT_GE(rightVoices.size(), 1u);
    for (std::size_t k = rightVoices.size(); k-- > 1;)
        grid.Items(G::kVoices).erase(grid.Items(G::kVoices).begin() + rightVoices[k]);
    int keptVoice = 0;
    while (!((masks[0] >> keptVoice) & 1)) ++keptVoice;
    const CMyList<CScrStrucDoc> list = Build();
    NewDocument target;
    Make(list, target);
    CPart* piano = target.score.GetPart(0);
    ASSERT_EQ(piano->GetGrid()->GetSystemCount(), 6);
    CStaff* made = piano->GetGrid()->GetStaff(1);
    // A joined staff keeps its first source's name.
    EXPECT_EQ(made->GetName(), "Right");
    for (int b = 0; b < 4; ++b) EXPECT_EQ(VoicesAt(made, b) & ~(1 << keptVoice), 0) << b;
    for (int b = 0; b < 2; ++b)
        EXPECT_EQ(VoicesAt(made, 4 + b), VoicesAt(e.Staff(e.Flute(), 0), b) & (1 << keptVoice)) << b;
    // The left hand ends after bar 4: the bars the right hand added hold nothing of it.
    CStaff* left = piano->GetGrid()->GetStaff(2);
    ASSERT_NE(left->GetMeasureAt(5), nullptr);
    EXPECT_EQ(VoicesAt(left, 4), 0);
}

// The piano joined with the flute as Join leaves them: the score part has both sources, the
// right hand is padded at its end and the flute's staff at its front. Each stretch lasts as long
// as its source part, so the flute comes in at bar 5 and a stretch without music is hidden.
TEST_F(ScoreStructureBuild, PaddedStretchesKeepTheJoinedStavesInTime) {
    Fill();
    CScrStrucItem& piano = grid.Items(G::kScoreParts)[0];
    piano.sources.push_back(1);
    piano.names.push_back("Flute");
    for (CScrStrucItem& part : grid.Items(G::kParts)) {
        const bool flute = part.parent == 1;
        part.parent = piano.id;
        part.sources.insert(flute ? part.sources.begin() : part.sources.end(), CScrStrucItem::kNoSource);
        part.names.insert(flute ? part.names.begin() : part.names.end(), CScrStrucItem::kNoSourceName);
    }
    grid.Items(G::kScoreParts).pop_back();
    const CMyList<CScrStrucDoc> list = Build();
    NewDocument target;
    Make(list, target);
    ASSERT_EQ(target.score.GetPartCount(), 1);
    CSystemManager* made = target.score.GetPart(0)->GetGrid();
    ASSERT_EQ(made->GetSystemCount(), 6);
    ASSERT_EQ(made->CountNormalStaves(), 3);
    CStaff* right = made->GetNormalStaff(0);
    CStaff* flute = made->GetNormalStaff(2);
    for (int b = 0; b < 6; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(right->GetMeasureAt(b)->IsShown(),
                  b < 4 ? e.Staff(e.Piano(), 1)->GetMeasureAt(b)->IsShown() : false);
        EXPECT_EQ(flute->GetMeasureAt(b)->IsShown(), b >= 4);
        EXPECT_EQ(VoicesAt(flute, b), b < 4 ? 0 : VoicesAt(e.Staff(e.Flute(), 0), b - 4));
    }
}

// Without a document, or one without a score, nothing is built.
TEST_F(ScoreStructureBuild, BuildingNeedsADocumentWithAScore) {
    CScoreStructure4 structure;
    EXPECT_EQ(structure.BuildDocument(nullptr), 0);
    gridtest::Document empty;
    EXPECT_EQ(structure.BuildDocument(&empty), 0);
}

TEST_F(ScoreStructureBuild, TheLiveStructureIsTheOneThatExists) {
    EXPECT_EQ(CScoreStructure4::GetLive(), nullptr);
    {
        CScoreStructure4 structure;
        EXPECT_EQ(CScoreStructure4::GetLive(), &structure);
    }
    EXPECT_EQ(CScoreStructure4::GetLive(), nullptr);
}

}  // namespace
