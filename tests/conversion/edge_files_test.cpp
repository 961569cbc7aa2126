// Every MIDI file of the shared collection of awkward files that the reader takes becomes a
// score with the options dialog's defaults, lays out into pages, and plays back as MIDI again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/score_pools.h"
#include "layout/bar_spacing.h"
#include "layout/page_flow.h"
#include "midi/conversion/midi_conversion.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system_manager.h"
#include "score/voicetable.h"
#include "tests/conversion/conversion_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace convtest;

std::vector<fs::path> EdgeFiles() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(LYRANO_SHARED_DIR) / "data" / "midi-edge-cases" / "midi";
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".mid") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every note of MIDI starts inside its measure and has a length.
void ExpectNotesInsideMeasures(CMidi& midi, const std::string& name) {
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t)
            for (CMidiMeasure* m = midi.GetPart(p)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents())
                    if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn) {
                        EXPECT_GE(n->GetOffset(), 0) << name;
                        EXPECT_LE(n->GetOffset(), m->GetLength()) << name;
                        EXPECT_GE(n->GetDuration(), 0) << name;
                    }
}

TEST(EdgeFiles, EveryReadableFileConvertsLaysOutAndPlays) {
    Symbols symbols;
    ly::ScopedService<ly::PartLayoutService> layout{&ly::LayoutPages};
    ly::ScopedService<ly::BarSpacingService> spacing{&ly::SpaceBar};
    perftest::RendererScope renderer;
    int converted = 0;
    for (const fs::path& path : EdgeFiles()) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        MidiFile file(ReadBytes(path));
        if (!file.ok) continue;
        CMidi& source = file.doc.midi;
        // The options dialog's defaults: starts and ends on sixteenths, one voice, split by
        // channel, four bars a line.
        MidiQuantizeOptions options;
        options.noteOnGrid = options.durationGrid = source.NoteValueTicks(6);
        options.byChannel = true;
        PrepareMidiForConversion(source, options);

        ScorePools pools;
        perftest::Document doc;
        CScore score;
        doc.score = &score;
        score.SetDocument(&doc);
        {
            CMidiConversion context(&source);
            context.SetMaxVoice(0);
            context.SetMeasuresPerLine(4);
            ASSERT_TRUE(context.ConvertToScore(score));
        }
        ASSERT_EQ(score.GetPartCount(), source.GetPartCount());
        for (int p = 0; p < score.GetPartCount(); ++p)
            EXPECT_EQ(score.GetPart(p)->GetGrid()->GetSystemCount(), source.GetPart(p)->GetSystemCount());
        score.Paginate(nullptr);
        for (int p = 0; p < score.GetPartCount(); ++p) EXPECT_GT(score.GetPart(p)->GetPageCount(), 0);

        CMidi played;
        doc.midi = &played;
        played.SetScore(&score);
        played.FlushAllUpdates(true);
        ExpectNotesInsideMeasures(played, name);
        played.RemoveAllParts();
        played.SetScore(nullptr);
        ++converted;
    }
    // Most of the collection reads; the broken files are the reader's to refuse.
    EXPECT_GE(converted, 60);
}

}  // namespace
