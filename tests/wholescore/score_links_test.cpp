// The score's spacing values over every part, its bars' MIDI flags, its link to a MIDI document
// with the port levels, and the page images of its parts.
#include <filesystem>

#include <gtest/gtest.h>

#include "midi/model/midi.h"
#include "midi/model/score_link.h"
#include "score/interchange_seams.h"
#include "score/midi_seams.h"
#include "score/part_images.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/page_image_file.h"
#include "tests/support/test_support.h"
#include "tests/wholescore/edited_score.h"

namespace fs = std::filesystem;

namespace {

using edited::Edited;

// Every measure of every part of SCORE.
std::vector<CMeasure*> AllMeasures(CScore& score) {
    std::vector<CMeasure*> all;
    for (int p = 0; p < score.GetPartCount(); ++p)
        for (CSystem* bar : score.GetPart(p)->GetGrid()->GetSystems())
            for (CMeasure* m : bar->GetMeasures())
                if (m) all.push_back(m);
    return all;
}

TEST(ScoreSpacing, TheTwoSpacingValuesReachEveryMeasureOfEveryPartDirectly) {
    Edited e;
    const std::vector<CMeasure*> all = AllMeasures(e.Score());
    ASSERT_GT(all.size(), 12u);
    std::vector<std::int32_t> lines;
    for (CMeasure* m : all) lines.push_back(m->GetParamValue(2));

    e.Score().ApplySpacingValue(1234);
    e.Score().ApplySecondSpacingValue(-56);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->GetParamValue(0), 1234) << i;
        EXPECT_EQ(all[i]->GetParamValue(1), -56) << i;
        EXPECT_EQ(all[i]->GetParamValue(2), lines[i]) << i;
    }
    // Stored without an operation: nothing to undo.
    EXPECT_FALSE(e.undo.CanUndo());
}

TEST(ScoreSpacing, AStaffSetsOneSpacingValueOfEachOfItsMeasures) {
    gridtest::Grid g(2, 3);
    const struct {
        int which;
        std::int32_t top, bottom, line;
    } table[] = {
        {CStaff::kSpacingTop, 100, 2286, 609},
        {CStaff::kSpacingBottom, 2286, 100, 609},
        {CStaff::kSpacingLine, 2286, 2286, 100},
        {3, 2286, 2286, 609},  // the placement flags are not a spacing value
        {-1, 2286, 2286, 609},
    };
    for (const auto& row : table) {
        gridtest::Grid fresh(2, 3);
        const std::int32_t flags = fresh.Staff(0)->GetFirstMeasure()->GetParamValue(3);
        fresh.Staff(0)->SetSpacingValueAll(row.which, 100);
        for (CMeasure* m : fresh.Staff(0)->GetMeasures()) {
            EXPECT_EQ(m->GetParamValue(0), row.top) << row.which;
            EXPECT_EQ(m->GetParamValue(1), row.bottom) << row.which;
            EXPECT_EQ(m->GetParamValue(2), row.line) << row.which;
            EXPECT_EQ(m->GetParamValue(3), flags) << row.which;
        }
        for (CMeasure* m : fresh.Staff(1)->GetMeasures()) EXPECT_EQ(m->GetParamValue(0), 2286);
    }
    // A bar sets the value in each of its measures, the other bars keep theirs.
    g.Bar(1)->SetSpacingValueAll(CStaff::kSpacingLine, 777);
    EXPECT_EQ(g.Bar(1)->GetMeasure(0)->GetParamValue(2), 777);
    EXPECT_EQ(g.Bar(1)->GetMeasure(1)->GetParamValue(2), 777);
    EXPECT_EQ(g.Bar(0)->GetMeasure(0)->GetParamValue(2), 609);
    EXPECT_EQ(g.Bar(2)->GetMeasure(1)->GetParamValue(2), 609);
}

// ---------------------------------------------------------------- a duration parameter on every chord or rest

// Every chord and rest of every part of SCORE.
std::vector<CDurationChunk*> AllDurations(CScore& score) {
    std::vector<CDurationChunk*> all;
    for (CMeasure* m : AllMeasures(score))
        for (CMeasureChunk* chunk : m->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < 4; ++slot)
                    if (auto* d = dynamic_cast<CDurationChunk*>(slice->GetVoiceChunk(slot))) all.push_back(d);
    return all;
}

TEST(ScoreStaffOperation, ADurationParameterReachesTheChordsOrTheRestsOfEveryPart) {
    const struct {
        bool stems, rests;
    } table[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& row : table) {
        Edited e;
        const std::vector<CDurationChunk*> all = AllDurations(e.Score());
        int chords = 0, rests = 0;
        std::vector<int> before;
        for (CDurationChunk* d : all) {
            (dynamic_cast<CStemChunk*>(d) ? chords : rests)++;
            before.push_back(d->GetFermata());
        }
        ASSERT_GT(chords, 1);
        ASSERT_GT(rests, 0);
        ASSERT_TRUE(edited::Record(e, [&](Edited& x) {
                        x.Score().ApplyStaffOperationFourValues(x.txn, CDurationChunk::kParamFermata, 1,
                                                                row.stems, row.rests);
                    }) == (row.stems || row.rests));
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool chord = dynamic_cast<CStemChunk*>(all[i]) != nullptr;
            EXPECT_EQ(all[i]->GetFermata(), (chord ? row.stems : row.rests) ? 1 : before[i])
                << row.stems << row.rests << i;
        }
    }
}

TEST(ScoreStaffOperation, UndoAndRedoGiveBackTheFileBytes) {
    Edited e;
    edited::ExpectUndoRedoBytes(e, [](Edited& x) {
        x.Score().ApplyStaffOperationFourValues(x.txn, CDurationChunk::kParamFermata, 1, true, true);
    });
}

// ---------------------------------------------------------------- MIDI columns

TEST(ScoreMidi, EveryBarWithAColumnHandsItsFlagAsTheSettingMakesIt) {
    gridtest::Grid g(1, 3);
    // A second part whose only bar has a column too.
    const std::uint32_t n = g.doc.counter;
    g.doc.counter += 6;
    CPart* second = g.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
    ASSERT_TRUE(second);
    CMidiSyncObject c0, c2, c3;
    g.Bar(0)->SetPeer(&c0);
    g.Bar(2)->SetPeer(&c2);
    second->GetGrid()->GetSystem(0)->SetPeer(&c3);
    g.Bar(2)->SetParam(CSystem::kParamMidiFlag, 0);  // told to nobody yet

    gridtest::ColumnBuilder builder;
    ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};
    const struct {
        std::int32_t playAsWritten;
        bool bar0, bar2, other;
    } table[] = {{0, true, false, true}, {1, false, false, false}};
    for (const auto& row : table) {
        g.doc.SetPreference(CSystem::kTimeSignatureModeSetting, row.playAsWritten);
        builder.flags.clear();
        g.score.UpdateMidiSystems();
        // Bar 1 has no column and tells nobody.
        const std::vector<std::pair<CMidiSyncObject*, bool>> expected = {
            {&c0, row.bar0}, {&c2, row.bar2}, {&c3, row.other}};
        EXPECT_EQ(builder.flags, expected) << row.playAsWritten;
    }
    for (CSystem* bar : {g.Bar(0), g.Bar(2), second->GetGrid()->GetSystem(0)}) bar->UnlinkMidiPeer();
}

TEST(ScoreMidi, LinkingAMidiDocumentBuildsItFromTheScoreWithItsPortLevels) {
    gridtest::Grid g(1, 2);
    ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
    g.score.SetPortLevel(0, 3, 0x1234);
    g.score.SetPortLevel(1, 31, 0x0042);
    CMidi midi;
    g.score.LinkMidi(&midi, true);
    EXPECT_EQ(g.score.GetPeer(), &midi);
    EXPECT_EQ(midi.GetPeer(), &g.score);
    EXPECT_EQ(midi.GetPortVolume(3), 0x1234u);
    EXPECT_EQ(midi.GetPortVolume2(31), 0x42u);
    EXPECT_EQ(midi.GetPortVolume(4), CMidi::kDefaultPortLevel);

    // Linking the peer again does nothing: the levels it took since stay.
    midi.SetPortVolume(7, 3);
    g.score.LinkMidi(&midi, true);
    g.score.LinkMidi(&midi, false);
    EXPECT_EQ(midi.GetPortVolume(3), 7u);

    // Another MIDI document takes the link over, with or without the score linking first.
    CMidi other;
    g.score.LinkMidi(&other, false);
    EXPECT_EQ(g.score.GetPeer(), &other);
    EXPECT_EQ(midi.GetPeer(), nullptr);
    EXPECT_EQ(other.GetPortVolume(3), 0x1234u);

    // A null MIDI document with the peer switch drops the score's side; without it nothing.
    g.score.LinkMidi(nullptr, false);
    EXPECT_EQ(g.score.GetPeer(), &other);
    g.score.LinkMidi(nullptr, true);
    EXPECT_EQ(g.score.GetPeer(), nullptr);
    other.UnlinkScorePeer();
}

TEST(ScoreMidi, WithoutTheMidiModelOnlyThePeerSwitchLinks) {
    gridtest::Grid g(1, 1);
    ly::ScopedService<ly::ScoreMidiLinkService> none{nullptr};
    CMidiSyncObject midi;
    g.score.LinkMidi(&midi, false);
    EXPECT_EQ(g.score.GetPeer(), nullptr);
    g.score.LinkMidi(&midi, true);
    EXPECT_EQ(g.score.GetPeer(), &midi);
    EXPECT_EQ(midi.GetPeer(), &g.score);
    g.score.CopyPortVolumesTo(&midi);  // nothing to copy into
    g.score.LinkMidi(nullptr, true);
    EXPECT_EQ(g.score.GetPeer(), nullptr);
    midi.UnlinkScorePeer();
}

TEST(ScoreMidi, PortLevelsAreCopiedIntoTheMidiDocument) {
    gridtest::Grid g(1, 1);
    ly::ScopedService<ly::ScoreMidiLinkService> link{ly::GetMidiScoreLink()};
    for (int port = 0; port < CScore::kPorts; ++port) {
        g.score.SetPortLevel(0, port, std::uint16_t(0x100 + port));
        g.score.SetPortLevel(1, port, std::uint16_t(0x8000 - port));
    }
    CMidi midi;  // not linked: the copy needs no link
    g.score.CopyPortVolumesTo(&midi);
    for (int port = 0; port < CScore::kPorts; ++port) {
        EXPECT_EQ(midi.GetPortVolume(port), std::uint32_t(0x100 + port)) << port;
        EXPECT_EQ(midi.GetPortVolume2(port), std::uint32_t(0x8000 - port)) << port;
    }
    g.score.CopyPortVolumesTo(nullptr);
    EXPECT_EQ(midi.GetPeer(), nullptr);
}

// ---------------------------------------------------------------- page images

TEST(ScorePageImages, EveryPartsImagesAreCheckedListedAndSet) {
    lytest::TempDir dir;
    lytest::SaveTestPage(dir / "scan.tif");
    const std::string scan = (dir / "scan.tif").string();
    gridtest::Grid g(1, 1);
    const std::uint32_t n = g.doc.counter;
    g.doc.counter += 6;
    ASSERT_TRUE(g.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6));

    // No images at all: nothing to fail.
    EXPECT_TRUE(g.score.CheckAllPageImages());
    std::vector<PageImageEntry> list;
    g.score.RefreshPageBitmaps(list);
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(g.score.SetPartPageImage(1, 1, scan, 1));
    EXPECT_FALSE(g.score.SetPartPageImage(2, 0, scan, 1));  // no such part
    EXPECT_FALSE(g.score.SetPartPageImage(-1, 0, scan, 1));
    EXPECT_FALSE(g.score.GetPart(0)->HasPageImages());
    EXPECT_TRUE(g.score.CheckAllPageImages());
    EXPECT_TRUE(g.score.HasPageBitmaps());

    // A page beyond the file's pages stays unloaded: the check fails at that part.
    EXPECT_FALSE(g.score.SetPartPageImage(0, 0, scan, 2));
    EXPECT_FALSE(g.score.CheckAllPageImages());
    g.score.RefreshPageBitmaps(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, scan);
    EXPECT_EQ(list[0].pageNumber, 2);
    EXPECT_EQ(list[0].partIndex, 0);
    EXPECT_EQ(list[1].path, "");  // the second part's empty first slot
    EXPECT_EQ(list[1].partIndex, 1);
    EXPECT_EQ(list[1].pageIndex, 0);
    EXPECT_EQ(list[2].path, scan);
    EXPECT_EQ(list[2].pageNumber, 1);
    EXPECT_EQ(list[2].pageCount, 1);
    EXPECT_EQ(list[2].pageIndex, 1);

    // An empty path empties the slot again.
    EXPECT_TRUE(g.score.SetPartPageImage(0, 0, "", 0));
    EXPECT_TRUE(g.score.CheckAllPageImages());
}

// ---------------------------------------------------------------- importing

// An importer that adds one part (or fails) and remembers how it was called.
struct FakeImporter : ly::IScoreImporter {
    bool Import(CEditTransaction& transaction, CScore& score, const std::string& path) override {
        calls.push_back(path);
        withUndo = transaction.HasUndoList();
        if (!succeed) return false;
        return score.InsertPart(transaction, score.GetPartCount()) != nullptr;
    }
    bool succeed = true;
    bool withUndo = true;
    std::vector<std::string> calls;
};

int g_layouts = 0;

TEST(ScoreImport, TheImporterFillsTheScoreWhichIsThenLaidOutTwice) {
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    FakeImporter importer;
    ly::ScopedService<ly::ScoreImporterService> service{&importer};
    ly::ScopedService<ly::PartLayoutService> layout{[](CPart&, bool) { ++g_layouts; }};

    g_layouts = 0;
    const std::uint32_t before = doc.counter;
    EXPECT_TRUE(score.ImportFile(&doc, "/music/piece.nif"));
    EXPECT_EQ(score.GetDocument(), &doc);
    EXPECT_EQ(importer.calls, std::vector<std::string>{"/music/piece.nif"});
    EXPECT_FALSE(importer.withUndo);
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_GT(doc.counter, before);  // the ids came from the document
    // The part's insertion lays it out once; the import then twice more.
    const int afterInsert = g_layouts;
    g_layouts = 0;
    importer.succeed = false;
    EXPECT_FALSE(score.ImportFile(&doc, "/music/broken.nif"));
    EXPECT_EQ(g_layouts, 0);
    EXPECT_EQ(afterInsert, 3);
}

TEST(ScoreImport, WithoutAnImporterNothingIsImported) {
    gridtest::Document doc;
    CScore score;
    ly::ScopedService<ly::ScoreImporterService> none{nullptr};
    EXPECT_FALSE(score.ImportFile(&doc, "/music/piece.nif"));
    EXPECT_EQ(score.GetPartCount(), 0);
}

}  // namespace
